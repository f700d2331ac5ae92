// A powered-on machine with the high frame rate on (120 Hz, no wide view),
// the chip registers of a stage, a solid 8 x 8 sprite tile and a plane A of
// varied tiles; helpers that give the owner hooks one logic frame's sprites
// (RAM and VRAM sprite tables alike) and render a frame around the capture
// hooks as the machine's V-int wait does. The enhancements' records start as
// in a fresh process, and the switches a test sets are removed after it.
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "enhance/enh_check.h"
#include "enhance/enh_report.h"
#include "enhance/enhance.h"
#include "enhance/hf_capture.h"
#include "enhance/hf_display.h"
#include "enhance/present.h"
#include "enhance/spr_host.h"
#include "host/config/options.h"
#include "runtime/arena.h"
#include "tests/machine/machine_fixture.h"
#include "tests/support/enh_reset.h"
#include "tests/support/wide_stage.h"

namespace vt::test {

inline constexpr std::uint32_t k_sat = 0xF800;      // register 5 = $7C
inline constexpr std::uint32_t k_ram_sat = 0xFF9B56;
inline constexpr std::uint32_t k_white = 0x0EEE;

// One sprite of a logic frame: its node, the object running when it was
// added, an optional piece key, its screen place.
struct Spr {
    std::uint16_t node;
    std::uint32_t owner;
    int x, y;
    std::uint32_t piece = 0;
};

class HfTest : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        keep_ = g_opt;
        g_opt.high_fps = 120;
        g_opt.widescreen = 0;
        reset_enh_records();
        stage_registers();
        KVDP& v = g_machine.vdp;
        kvdp_store_cram(&v, 2, k_white);  // colour 1
        for (int c = 2; c < 16; ++c) kvdp_store_cram(&v, std::uint32_t(2 * c), std::uint16_t(c * 0x0102 & 0x0EEE));
        for (int b = 0; b < 32; ++b) v.vram[32 + b] = 0x11;  // tile 1: solid colour 1
        // Tiles 2-5: each pixel column its own colour (2..15).
        for (int t = 2; t < 6; ++t)
            for (int row = 0; row < 8; ++row)
                for (int b = 0; b < 4; ++b) {
                    const int c0 = 2 + (t * 3 + b * 2) % 14, c1 = 2 + (t * 3 + b * 2 + 1) % 14;
                    v.vram[32 * t + 4 * row + b] = std::uint8_t(c0 << 4 | c1);
                }
        for (int cell = 0; cell < 64 * 32; ++cell)
            kvdp_store_vram_word(&v, k_plane_a + 2 * std::uint32_t(cell), std::uint16_t(2 + (cell * 7 / 3) % 4));
        ram.put16(0xFFF602, 0x1100);  // a stage section, no fade: gameplay
    }
    void TearDown() override
    {
        g_opt = keep_;
        spr_host_power_on();
        unset_enh_switches();
        kvdp_clear_ws_vscroll_columns();
    }

    static void render_line(int y) { render_framebuffer_line(y); }

    // One rendered frame with its capture; before_line runs before each
    // line's capture (a raster change).
    void frame(int lines = 224, const std::function<void(int)>& before_line = {})
    {
        hf_display_begin();
        enh_sat_begin();
        for (int y = 0; y < lines; ++y) {
            if (before_line) before_line(y);
            hf_display_line(y);
            enh_sat_line(&g_machine.vdp);
            render_line(y);
        }
        enh_sat_end();
        hf_display_end();
    }

    // Sprite-table entry g in the RAM table and in VRAM alike.
    static void entry(int g, int x, int y, int link, int size = 0)
    {
        const std::uint16_t words[4] = {std::uint16_t(128 + y), std::uint16_t(size << 8 | link), 1,
                                        std::uint16_t(128 + x)};
        for (int i = 0; i < 4; ++i) {
            nm_ram_write16(k_ram_sat + 8 * std::uint32_t(g) + 2 * std::uint32_t(i), words[i]);
            kvdp_store_vram_word(&g_machine.vdp, k_sat + 8 * std::uint32_t(g) + 2 * std::uint32_t(i), words[i]);
        }
    }

    // One game frame's sprites through the owner hooks and the tables, then
    // its rendered frame; done: presented (hf_frame_done).
    void logic(const std::vector<Spr>& sprites, bool done = true)
    {
        const int n = int(sprites.size());
        for (int g = 0; g < std::max(n, 1); ++g)
            if (g < n)
                entry(g, sprites[std::size_t(g)].x, sprites[std::size_t(g)].y, g + 1 < n ? g + 1 : 0);
            else
                entry(0, -128, -128, 0);
        for (const Spr& s : sprites) {
            hf_spr_owner(s.owner);
            if (s.piece) hf_spr_piece(s.piece);
            hf_spr_add(s.node);
            if (s.piece) hf_spr_piece(0);
        }
        hf_spr_owner(0);
        for (int g = 0; g < n; ++g)
            hf_spr_node(sprites[std::size_t(g)].node, std::int16_t(sprites[std::size_t(g)].x),
                        std::int16_t(sprites[std::size_t(g)].y), g);
        hf_spr_walk_end(n);
        frame();
        if (done) hf_frame_done();
    }

    static const SprTag& tag(int g) { return hf_cap_latest()->tags[g]; }

    // The machine's framebuffer rows as a picture of stride 512.
    static std::vector<std::uint32_t> framebuffer()
    {
        int stride = 0, w = 0, h = 0;
        const std::uint32_t* fb = nm_framebuffer(&stride, &w, &h);
        return std::vector<std::uint32_t>(fb, fb + std::size_t(stride) * std::size_t(h));
    }

    // hf_interpolate into a 512-wide picture of the machine's size.
    bool between(std::vector<std::uint32_t>& out, double t, int height = -1, std::uint64_t frame_no = 1)
    {
        int stride = 0, w = 0, h = 0;
        nm_framebuffer(&stride, &w, &h);
        out.assign(512 * 480, 0);
        return hf_interpolate(frame_no, out.data(), 512, w, height < 0 ? h : height, t);
    }

    // Leftmost column of colour 1 (white) on a row, or -1.
    static int white_x(const std::vector<std::uint32_t>& picture, int row)
    {
        const std::uint32_t white = nm_palette()[1];
        for (int x = 0; x < 320; ++x)
            if (picture[std::size_t(row) * 512 + std::size_t(x)] == white) return x;
        return -1;
    }

private:
    OptApplied keep_{};
};

}  // namespace vt::test
