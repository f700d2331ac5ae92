// A powered-on machine with the 16:9-gameplay option on, chip registers of
// a stage (plane A $C000, plane B $E000, per-line horizontal scroll at
// $AC00, 64 x 32 cells, sprite table $F800, 40 cells) and helpers that plant
// the game variables the wide view reads: the section word, the layer
// record of plane A, the camera, objects.
#pragma once
#include <cstdlib>

#include "enhance/enh_report.h"
#include "enhance/widescreen.h"
#include "enhance/ws_view.h"
#include "host/options.h"
#include "tests/machine/machine_fixture.h"

namespace vt::test {

inline constexpr std::uint32_t k_plane_a = 0xC000, k_plane_b = 0xE000, k_hscroll = 0xAC00;
inline constexpr std::uint32_t k_layer = 0xFFED9C;
inline constexpr std::uint32_t k_stage_scene = 0x01A000;  // a key of no table row

class WideTest : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        keep_ = g_opt;
        g_opt.widescreen = 1;
        g_opt.wide_gameplay = 1;
        g_enh = EnhCounters{};
        ws::forget_switches();
        std::uint8_t* r = g_machine.vdp.regs;
        r[1] = 0x44;
        r[2] = 0x30;
        r[4] = 0x07;
        r[5] = 0x7C;
        r[11] = 0x03;
        r[12] = 0x81;
        r[13] = 0x2B;
        r[16] = 0x01;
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
    }

    // A stage section (gameplay: no fade) set up from a scene descriptor
    // that is not in the scene table.
    void stage(std::uint16_t section = 0x1100)
    {
        ws_scene_begin(k_stage_scene);
        ram.put16(0xFFF602, section);
    }
    // Plane A's layer record: a map of map_w x map_h blocks at x, drawn on
    // plane A with the chip's plane width.
    void layer(int x, int map_w, int map_h = 14)
    {
        ram.put16(k_layer + 0, std::uint16_t(x));
        ram.put32(k_layer + 12, 0xFF8000);  // block map
        ram.put32(k_layer + 16, 0xFF8800);  // block table
        ram.put16(k_layer + 36, k_plane_a);
        ram.put16(k_layer + 46, std::uint16_t(map_w));
        ram.put16(k_layer + 48, std::uint16_t(map_h));
        ram.put16(k_layer + 58, 64);
    }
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
    std::uint16_t vram16(std::uint32_t a) const
    {
        return std::uint16_t(g_machine.vdp.vram[a & 0xFFFF] << 8 | g_machine.vdp.vram[(a + 1) & 0xFFFF]);
    }
    void set_vram16(std::uint32_t a, std::uint16_t w) { kvdp_store_vram_word(&g_machine.vdp, a, w); }

private:
    OptApplied keep_{};
};

}  // namespace vt::test
