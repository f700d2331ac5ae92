// The section exit's start, the control bits $0300 of the section mode and
// the present players, and the push back from the players' area edges.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/players/players.h"
#include "qz_routines.h"
#include "tests/game/players/player_stand_ins.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_start_exit = 0x010528, k_start_exit_n = 0x010530, k_set_exit_flag = 0x01054A;
constexpr std::uint32_t k_p1 = 0xFFF650, k_p2 = 0xFFF690;
constexpr std::uint32_t k_obj[2] = {0xFFFF8000, 0xFFFF8200}, k_block[2] = {0xFFFF8100, 0xFFFF8300};
constexpr std::uint32_t k_operand = 0x020000;
constexpr std::uint32_t k_callback = 0x00ABCDEF;

class ExitTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        reset_stand_ins();
        const std::uint32_t recs[2] = {k_p1, k_p2};
        for (int p = 0; p < 2; ++p) {
            ram.put16(recs[p] + 44, std::uint16_t(k_obj[p])).put16(k_obj[p] + 10, std::uint16_t(k_block[p]));
            ram.put16(k_block[p] + 36, 0x1041);
        }
        ram.put16(0xFFEA08, 0x0002).put32(0xFFF604, k_callback).put16(0xFFEA06, 7);
    }
    void present(bool p1, bool p2)
    {
        ram.put8(k_p1 + 37, p1 ? 0x03 : 0x02).put8(k_p2 + 37, p2 ? 0x01 : 0x80);
    }
    std::uint16_t control(int p) const { return ram.get16(k_block[p] + 36); }
};

// The exit bit in the mode and in each present player's control word, the
// countdown (130, or the script's word), and the exit callback once anyone
// present was marked. The condition codes are the last player's test: Z
// set when player 2 is absent, the others as player 1's left them.
TEST_F(ExitTest, StartExit)
{
    struct Case {
        const char* what;
        std::uint32_t routine;
        std::uint16_t operand;
        bool p1, p2;
        std::uint16_t want_countdown;
        const char* cc;
    };
    for (const Case& c : {Case{"only player 2", k_start_exit, 0, false, true, 130, "X----"},
                          {"only player 1", k_start_exit, 0, true, false, 130, "X-Z--"},
                          {"both", k_start_exit, 0, true, true, 130, "X----"},
                          {"nobody", k_start_exit, 0, false, false, 130, "XNZVC"},
                          {"given countdown", k_start_exit_n, 300, true, true, 300, "X----"},
                          {"countdown 0", k_start_exit_n, 0, true, false, 0, "X-Z--"}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        present(c.p1, c.p2);
        rom.put16(k_operand, c.operand);
        Cpu in;
        in.a[0] = 0x11111111;
        in.a[2] = k_operand;
        in.cc("XN-VC");
        const RunResult r = run(c.routine, in);
        EXPECT_EQ(ram.get16(0xFFEA08), 0x0802);
        EXPECT_EQ(ram.get16(0xFFEA06), c.want_countdown);
        EXPECT_EQ(control(0), c.p1 ? 0x1841 : 0x1041);
        EXPECT_EQ(control(1), c.p2 ? 0x1841 : 0x1041);
        EXPECT_EQ(ram.get32(0xFFF604), c.p1 || c.p2 ? 0x009D96u : k_callback);
        EXPECT_EQ(r.cpu.a[0], k_p2);
        EXPECT_EQ(r.cpu.a[2], c.routine == k_start_exit_n ? k_operand + 2 : k_operand);
        EXPECT_EQ(r.cpu.sr & 0x1F, ccr_of(c.cc));
        EXPECT_EQ(calls(), (std::vector<std::uint32_t>{c.routine, k_set_exit_flag, k_set_exit_flag}));
    }
}

// $0300 set or cleared in the mode and in the present players' control
// words, every other bit kept; the one-player forms leave an absent player
// alone.
TEST_F(ExitTest, Bits300)
{
    struct Case {
        const char* what;
        std::uint32_t routine, a0;
        std::uint16_t mode, ctl;
        bool p1, p2;
        std::uint16_t want_mode, want_ctl1, want_ctl2;
    };
    for (const Case& c : {Case{"set all", 0x01056A, 0, 0x0002, 0x0041, true, true, 0x0302, 0x0341, 0x0341},
                          {"set all, player 2 absent", 0x01056A, 0, 0x0102, 0x0041, true, false, 0x0302, 0x0341, 0x0041},
                          {"clear all", 0x010598, 0, 0x0B02, 0x0B02, true, true, 0x0802, 0x0802, 0x0802},
                          {"clear all, player 1 absent", 0x010598, 0, 0x0B02, 0x0B02, false, true, 0x0802, 0x0B02, 0x0802},
                          {"set one", 0x010580, k_p2, 0x0002, 0x0041, true, true, 0x0002, 0x0041, 0x0341},
                          {"set one, absent", 0x010580, k_p1, 0x0002, 0x0041, false, true, 0x0002, 0x0041, 0x0041},
                          {"clear one", 0x0105AE, k_p1, 0x0B02, 0x0B02, true, true, 0x0B02, 0x0802, 0x0B02},
                          {"clear one, absent", 0x0105AE, k_p2, 0x0B02, 0x0B02, true, false, 0x0B02, 0x0B02, 0x0B02}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        present(c.p1, c.p2);
        ram.put16(0xFFEA08, c.mode).put16(k_block[0] + 36, c.ctl).put16(k_block[1] + 36, c.ctl);
        Cpu in;
        in.a[0] = c.a0;
        const RunResult r = run(c.routine, in);
        EXPECT_EQ(ram.get16(0xFFEA08), c.want_mode);
        EXPECT_EQ(control(0), c.want_ctl1);
        EXPECT_EQ(control(1), c.want_ctl2);
        EXPECT_EQ(r.cpu.a[0], c.a0 ? c.a0 : k_p2);
    }
}

// The box centre's screen X against 48 and 272 (widened by the display
// enhancements), inclusive: at the left bound the speed stays, at the
// right it is negated; either way a quarter (rounded down) is added. The
// centre is a 16-bit sum halved by an arithmetic shift, less the camera's
// whole pixels.
TEST_F(ExitTest, EdgePush)
{
    struct Case {
        const char* what;
        std::int16_t left, right;
        int widen;
        std::uint32_t d0;
        bool applied;
        std::uint32_t want_d0, want_d1;
        std::int16_t want_x;
    };
    for (const Case& c : {Case{"left of the area", 20, 60, 0, 0x00030000, true, 0x0003C000, 0x0000C000, 40},
                          {"right of the area", 260, 300, 0, 0x00030000, true, 0xFFFC4000, 0xFFFF4000, 280},
                          {"inside", 140, 180, 0, 0x00030000, false, 0x00030000, 0x99999999, 160},
                          {"at 48", 28, 68, 0, 0x00030000, true, 0x0003C000, 0x0000C000, 48},
                          {"at 49", 28, 70, 0, 0x00030000, false, 0x00030000, 0x99999999, 49},
                          {"at 272", 252, 292, 0, 0x00030000, true, 0xFFFC4000, 0xFFFF4000, 272},
                          {"at 271", 252, 291, 0, 0x00030000, false, 0x00030000, 0x99999999, 271},
                          {"negative speed at the left", 20, 60, 0, 0xFFFD0000, true, 0xFFFC4000, 0xFFFF4000, 40},
                          {"a quarter rounds down", 20, 60, 0, 0x00000003, true, 0x00000003, 0x00000000, 40},
                          {"negated quarter rounds down", 260, 300, 0, 0x00000003, true, 0xFFFFFFFC, 0xFFFFFFFF, 280},
                          {"odd sum, left of the screen", -11, 0, 0, 0x00010000, true, 0x00014000, 0x00004000, -6},
                          {"widened: 48 inside", 28, 68, 53, 0x00030000, false, 0x00030000, 0x99999999, 48},
                          {"widened: -5", -25, 15, 53, 0x00030000, true, 0x0003C000, 0x0000C000, -5},
                          {"widened: -4", -24, 16, 53, 0x00030000, false, 0x00030000, 0x99999999, -4},
                          {"widened: 325", 305, 345, 53, 0x00030000, true, 0xFFFC4000, 0xFFFF4000, 325},
                          {"widened: 324", 304, 344, 53, 0x00030000, false, 0x00030000, 0x99999999, 324}}) {
        SCOPED_TRACE(c.what);
        hooks.area_left = hooks.area_right = c.widen;
        // The camera at world X 1000 and a half: the box lies 1000 further on.
        ram.put32(0xFFDFC4, 0x03E88000);
        ram.put16(0xFFFF9012, std::uint16_t(c.left + 1000)).put16(0xFFFF9016, std::uint16_t(c.right + 1000));
        std::uint32_t d0 = c.d0, d1 = 0x99999999, d2 = 0x55550000;
        EXPECT_EQ(edge_push(&d0, &d1, &d2, 0xFFFF9000), c.applied);
        EXPECT_EQ(d0, c.want_d0);
        EXPECT_EQ(d1, c.want_d1);
        EXPECT_EQ(d2, 0x55550000u | std::uint16_t(c.want_x));
    }
}

}  // namespace
