// A powered-on machine with the 16:9-gameplay option on, the chip registers
// of a stage (tests/support/wide_stage.h) and helpers that plant the game
// variables the wide view reads: the section word, the layer record of
// plane A, the camera, objects.
#pragma once
#include <cstdlib>

#include "enhance/enh_report.h"
#include "enhance/widescreen.h"
#include "enhance/ws_draw.h"
#include "enhance/ws_view.h"
#include "host/config/options.h"
#include "tests/machine/machine_fixture.h"
#include "tests/support/enh_reset.h"
#include "tests/support/wide_stage.h"

namespace vt::test {

inline constexpr std::uint32_t k_stage_scene = 0x01A000;  // a key of no table row

class WideTest : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        keep_ = g_opt;
        g_opt.widescreen = 1;
        g_opt.wide_gameplay = 1;
        reset_enh_records();
        ws::forget_switches();
        stage_registers();
    }
    void TearDown() override
    {
        for (const char* v : {"VQ_WS_ALLWIDE", "VQ_WS_PLAY_OFF", "VQ_WS_PLAY_LOG", "VQ_WS_PLAY_TRACE",
                              "VQ_WS_PLANT_VCOL"})
            unsetenv(v);
        ws::forget_switches();
        g_opt = keep_;
        kvdp_set_ws_canvas(0);
        kvdp_set_ws_extra(0);
        kvdp_set_ws_bar_black(0);
        kvdp_clear_ws_vscroll_columns();
        reset_enh_records();
    }

    // A stage section (gameplay: no fade) set up from a scene descriptor
    // that is not in the scene table.
    void stage(std::uint16_t section = 0x1100)
    {
        ws_scene_begin(k_stage_scene);
        ram.put16(0xFFF602, section);
    }
    void layer(int x, int map_w, int map_h = 14) { stage_layer(x, map_w, map_h); }
    void sync(std::uint64_t n) { g_platform.sync_count = n; }
    void camera(int x, bool locked = false)
    {
        ram.put16(0xFFDFC4, std::uint16_t(x));
        ram.put32(0xFFDFC0, locked ? 1 : 0);
    }
    // An object at a work-RAM address with its handler, link, serial, X, Y.
    void object(std::uint32_t at, std::uint32_t handler, std::uint16_t serial, int x, int y = 0)
    {
        ram.put32(at, handler);
        ram.put16(at + 4, 1);
        ram.put16(at + 86, serial);
        ram.put16(at + 62, std::uint16_t(x));
        ram.put16(at + 66, std::uint16_t(y));
    }
    // The six hooks: place, area and window, left then right.
    std::vector<int> hooks()
    {
        return {ws_place_left(), ws_place_right(), ws_area_left(), ws_area_right(), ws_win_left(), ws_win_right()};
    }
    // One rendered frame's hooks without the rendering.
    void frame()
    {
        ws_frame_setup();
        for (int y = 0; y < 224; ++y) ws_line(y);
        ws_frame_check();
    }
    // One frame rendered into the framebuffer around the wide view's hooks.
    void rendered()
    {
        ws_frame_setup();
        const int lines = (g_machine.vdp.regs[1] & 0x08) ? 240 : 224;
        for (int y = 0; y < lines; ++y) {
            ws_line(y);
            render_framebuffer_line(y);
        }
        ws_frame_check();
    }
    std::uint16_t vram16(std::uint32_t a) const
    {
        return std::uint16_t(g_machine.vdp.vram[a & 0xFFFF] << 8 | g_machine.vdp.vram[(a + 1) & 0xFFFF]);
    }
    void set_vram16(std::uint32_t a, std::uint16_t w) { kvdp_store_vram_word(&g_machine.vdp, a, w); }

private:
    OptApplied keep_{};
};

inline constexpr std::uint32_t k_sat = 0xF800;  // register 5 = $7C
inline constexpr std::uint16_t k_panel1 = 0x2410, k_panel2 = 0x4420;

// A wide stage whose cartridge gives each HUD panel one attribute word, and
// the chip's sprite table entries to fill.
class WideHudTest : public WideTest {
protected:
    void SetUp() override
    {
        WideTest::SetUp();
        for (int i = 0; i < 7; ++i) {
            rom.put16(0x011974 + 8 * i + 4, k_panel1);
            rom.put16(0x0119AC + 8 * i + 4, k_panel2);
        }
        rom.install();
        ws_power_on();
        ws_draw_cleared();
    }
    // Sprite-table entry n: size 0 (one cell) unless given, linked to n + 1
    // unless last.
    void entry(int n, std::uint16_t attributes, std::uint16_t x, bool last = false, int y = 0, std::uint8_t size = 0)
    {
        const std::uint32_t a = k_sat + 8 * std::uint32_t(n);
        set_vram16(a, std::uint16_t(y + 128));
        set_vram16(a + 2, std::uint16_t(size << 8 | (last ? 0 : n + 1)));
        set_vram16(a + 4, attributes);
        set_vram16(a + 6, x);
    }
};

}  // namespace vt::test
