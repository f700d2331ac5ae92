// The display-enhancement hooks as they stand: a 4:3 picture.
#include "enhance/spr_host.h"
#include "enhance/widescreen.h"
#include "enhance/ws_draw.h"
#include "tests/vdp/vdp_fixture.h"

using namespace vdptest;

namespace {

TEST_F(Vdp, EnhancementHooksLeaveThePlainPicture) {
    kvdp_set_ws_extra(40);
    kvdp_set_ws_canvas(400);
    kvdp_set_ws_vscroll_column(-1, 8, 8);
    SprHostPiece piece{128, 0, 0, 0, 128};
    kvdp_set_host_sat(&piece, 1);
    int calls = 0;
    kvdp_set_host_sprites([](void* u, KVDP*, KVDPSpriteLayer*) { ++*static_cast<int*>(u); }, &calls);

    spr_host_power_on();
    ws_draw_power_on();
    ws_frame_setup();
    ws_line(0);
    EXPECT_EQ(kvdp_host_sat_count(), 0);
    EXPECT_EQ(kvdp_active_width(v), 320);
    std::uint8_t out[512];
    EXPECT_EQ(kvdp_render_scanline(v, 0, out), 320);
    EXPECT_EQ(calls, 0);
    ws_frame_check();
}

} // namespace
