// The display-enhancement hooks around the video model: with the widescreen
// option off the wide view gives the plain picture back once after a wide
// frame and leaves the model's settings alone otherwise; at power-on the
// host sprite table starts empty and the margin drawing's line callback is
// installed only with the widescreen option on.
#include "enhance/spr_host.h"
#include "enhance/widescreen.h"
#include "enhance/ws_draw.h"
#include "host/config/options.h"
#include "machine/machine.h"
#include "runtime/arena.h"
#include "tests/vdp/vdp_fixture.h"

using namespace vdptest;

namespace {

TEST_F(Vdp, WidescreenOffGivesThePlainPictureOnceAfterAWideFrame) {
    qz_arena_init();  // the set-up reads game variables
    kvdp_init(&g_machine.vdp);
    ws_power_on();
    const OptApplied keep = g_opt;
    std::uint8_t out[512];

    g_opt.widescreen = 1;
    ws_frame_setup();  // not a wide scene: the game's 320 pixels between 40-pixel bars
    ws_line(0);
    EXPECT_EQ(kvdp_active_width(v), 400);
    EXPECT_EQ(kvdp_render_scanline(v, 0, out), 400);
    EXPECT_EQ(out[0], k_kvdp_black_bar);
    ws_frame_check();

    kvdp_set_ws_extra(40);
    kvdp_set_ws_vscroll_column(-1, 8, 8);
    g_opt.widescreen = 0;
    ws_frame_setup();
    ws_line(0);
    EXPECT_EQ(kvdp_active_width(v), 320);
    EXPECT_EQ(kvdp_render_scanline(v, 0, out), 320);
    ws_frame_check();

    // The column override went with it: a margin column of a per-column
    // scroll falls back to column 0.
    v->regs[11] = 0x04;
    kvdp_set_ws_extra(40);
    kvdp_reset_stats();
    kvdp_render_scanline(v, 0, out);
    KVDPStats st;
    kvdp_get_stats(&st);
    EXPECT_GT(st.column_lookups, 0u);
    EXPECT_EQ(st.column_fallbacks, st.column_lookups);

    // Once: settings made while the option stays off are left alone.
    ws_frame_setup();
    EXPECT_EQ(kvdp_active_width(v), 400);
    ws_frame_check();
    g_opt = keep;
}

TEST_F(Vdp, PowerOnEmptiesTheHostTableAndInstallsMarginsOnlyWithTheOption) {
    const OptApplied keep = g_opt;
    SprHostPiece piece{128, 0, 0, 0, 128};
    kvdp_set_host_sat(&piece, 1);
    int calls = 0;
    kvdp_set_host_sprites([](void* u, KVDP*, KVDPSpriteLayer*) { ++*static_cast<int*>(u); }, &calls);

    g_opt.unlimited_sprites = 1;
    g_opt.widescreen = 0;
    spr_host_power_on();
    ws_draw_power_on();
    EXPECT_EQ(kvdp_host_sat_count(), 0);
    std::uint8_t out[512];
    EXPECT_EQ(kvdp_render_scanline(v, 0, out), 320);
    EXPECT_EQ(calls, 0);
    g_opt = keep;
    kvdp_set_host_sprites(nullptr, nullptr);
}

} // namespace
