// The player's turn (the pad word, attack releases, the record after the
// script's turn, rapid and shot charge) and the natives of the players'
// scripts (the case selectors and the pad copies).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "qz_routines.h"
#include "tests/game/players/player_stand_ins.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_run = 0x010322, k_run_script = 0x01036E;
constexpr std::uint32_t k_p1 = 0xFFF650;
constexpr std::uint32_t k_obj = 0xFFFF8000, k_motion = 0xFFFF8100, k_state = 0xFFFF8200, k_sprite = 0xFFFF8300;
constexpr std::uint32_t k_rates = 0x0103CE;

// Rate of weapon kind k at table entry e (0 rapid, 1-7 levels 0-6).
std::uint16_t rate(int kind, int entry) { return std::uint16_t(0x0100 * (kind + 1) + 0x11 * entry); }

class TurnTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        reset_stand_ins();
        ram.put32(k_obj, k_run).put16(k_obj + 8, std::uint16_t(k_motion)).put16(k_obj + 10, std::uint16_t(k_state));
        ram.put16(k_obj + 12, std::uint16_t(k_sprite)).put32(k_obj + 30, k_p1).put16(k_obj + 88, 1);
        ram.put32(k_obj + 62, 0x01000800).put32(k_obj + 66, 0x00500080);
        for (int kind = 0; kind < 3; ++kind)
            for (int e = 0; e < 8; ++e) rom.put16(k_rates + 16 * kind + 2 * e, rate(kind, e));
    }
    RunResult turn()
    {
        Cpu in;
        in.a[6] = k_obj;
        return run(k_run, in);
    }
};

// The pad word (new << 8 | held) and bit 5 on a release of A or C, of B
// too while control bit 1 or 2 is set; control bit 10 leaves both alone.
TEST_F(TurnTest, PadWordAndAttackReleases)
{
    struct Case {
        const char* what;
        std::uint16_t id, control;
        std::uint8_t held, pressed, released;
        std::uint16_t want_pad, want_control;
    };
    for (const Case& c : {Case{"A released", 1, 0x0000, 0x0C, 0x08, 0x40, 0x080C, 0x0020},
                          {"C released", 1, 0x0001, 0x00, 0x00, 0x20, 0x0000, 0x0021},
                          {"B released", 1, 0x0000, 0x01, 0x81, 0x10, 0x8101, 0x0000},
                          {"B released, bit 1", 1, 0x0002, 0x00, 0x00, 0x10, 0x0000, 0x0022},
                          {"B released, bit 2", 1, 0x0004, 0x00, 0x00, 0x10, 0x0000, 0x0024},
                          {"directions released", 1, 0x0006, 0x00, 0x00, 0x8F, 0x0000, 0x0006},
                          {"pad off", 1, 0x0400, 0xFF, 0xFF, 0x70, 0xAAAA, 0x0400},
                          {"player 2's pad", 2, 0x0000, 0x30, 0x10, 0x40, 0x1030, 0x0020}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        ram.put16(k_obj + 88, c.id).put16(k_state + 34, 0xAAAA).put16(k_state + 36, c.control);
        const std::uint32_t pad = c.id == 1 ? 0xFFF624 : 0xFFF628, other = c.id == 1 ? 0xFFF628 : 0xFFF624;
        ram.bytes(pad, {c.held, 0, c.pressed, c.released}).bytes(other, {0xFF, 0, 0xFF, 0xFF});
        RunResult r = turn();
        EXPECT_EQ(r.cpu.a[7], k_test_stack);
        EXPECT_EQ(ram.get16(k_state + 34), c.want_pad);
        EXPECT_EQ(ram.get16(k_state + 36), c.want_control);
        EXPECT_EQ(calls(), (std::vector<std::uint32_t>{k_run, k_run_script, 0x0007D2}));
    }
}

// After the script's turn: the place copied, the targeting counts latched
// by control bit 6, this frame's count cleared.
TEST_F(TurnTest, RecordFollowsTheTurn)
{
    for (const bool targetable : {true, false}) {
        SCOPED_TRACE(targetable);
        SetUp();
        ram.put16(k_state + 36, targetable ? 0x0040 : 0xFFBF).put16(k_p1 + 54, 9).put16(k_p1 + 56, 3);
        ram.put8(k_p1 + 58, targetable ? 0 : 0xFF);
        turn();
        EXPECT_EQ(ram.get32(k_p1 + 46), 0x01050800u);  // after the stand-in turn's (5, 1)
        EXPECT_EQ(ram.get32(k_p1 + 50), 0x00510080u);
        EXPECT_EQ(ram.get8(k_p1 + 58), targetable ? 0xFF : 0);
        EXPECT_EQ(ram.get16(k_p1 + 54), targetable ? 3 : 0);
        EXPECT_EQ(ram.get16(k_p1 + 56), 0);
    }
}

// The shot charge grows by the kind's rate at its level, or by the rapid
// rate at any level while a rapid charge counts down; it wraps at 16 bits,
// with the add's condition codes.
TEST_F(TurnTest, ShotChargeRates)
{
    struct Case {
        const char* what;
        std::uint16_t kind, level, rapid, charge;
        std::uint16_t want_rapid, want_charge;
        const char* cc;
    };
    for (const Case& c : {Case{"kind 0, level 0", 0, 0, 0, 0x0100, 0, std::uint16_t(0x0100 + rate(0, 1)), "-----"},
                          {"kind 1, level 3", 1, 3, 0, 0x2000, 0, std::uint16_t(0x2000 + rate(1, 4)), "-----"},
                          {"kind 2, level 6", 2, 6, 0, 0, 0, rate(2, 7), "-----"},
                          {"rapid at level 6", 2, 6, 720, 0, 719, rate(2, 0), "-----"},
                          {"rapid, last frame", 1, 2, 1, 0, 0, rate(1, 0), "-----"},
                          {"wraps", 0, 0, 0, std::uint16_t(65536 + 64 - rate(0, 1)), 0, 64, "X---C"},
                          {"overflows into the sign", 0, 0, 0, 0x7FFF, 0, std::uint16_t(0x7FFF + rate(0, 1)), "-N-V-"}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        ram.put16(k_p1 + 40, c.kind).put16(k_p1 + 42, c.level).put16(k_p1 + 38, c.rapid).put16(k_p1 + 8, c.charge);
        RunResult r = turn();
        EXPECT_EQ(ram.get16(k_p1 + 38), c.want_rapid);
        EXPECT_EQ(ram.get16(k_p1 + 8), c.want_charge);
        EXPECT_EQ(r.cpu.sr & 0x1F, Cpu{}.cc(c.cc).sr & 0x1F);
    }
}

TEST_F(TurnTest, ShotChargeOf65500Plus100Is64)
{
    rom.put16(k_rates + 2, 100);
    ram.put16(k_p1 + 8, 65500);
    turn();
    EXPECT_EQ(ram.get16(k_p1 + 8), 64);
}

// The walk-cycle frame: forward is the facing's bit ($0200 facing right,
// $0100 facing left, so $0300 is forward either way).
TEST_F(TurnTest, CaseStepFrame)
{
    struct Case {
        std::uint16_t control, attr, phase, want_phase, want_d0;
    };
    for (const Case& c : {Case{0x0000, 0x0000, 40, 40, 0}, {0x0200, 0x0000, 92, 0, 1}, {0x0100, 0x0800, 92, 0, 1},
                          {0x0200, 0x0000, 60, 64, 5}, {0x0200, 0x0000, 88, 92, 6}, {0x0100, 0x0000, 76, 0, 7},
                          {0x0200, 0x0800, 76, 0, 7}, {0x0080, 0x0000, 60, 64, 11}, {0x0300, 0x0000, 92, 0, 1},
                          {0x0300, 0x0800, 92, 0, 1}, {0x0200, 0x0000, 0xFFF0, 0xFFF4, 0x1000}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.control << " " << c.attr << " " << std::dec << c.phase);
        ram.put16(k_state + 36, c.control).put16(k_sprite + 56, c.attr).put16(k_sprite + 34, c.phase);
        Cpu in;
        in.d[0] = 0xABCD9999;
        in.a[4] = k_state;
        in.a[5] = k_sprite;
        RunResult r = run(0x0104C0, in);
        EXPECT_EQ(ram.get16(k_sprite + 34), c.want_phase);
        EXPECT_EQ(r.cpu.d[0], 0xABCD0000u | c.want_d0);
    }
}

TEST_F(TurnTest, CaseCycle5AndSprVar26)
{
    ram.put16(k_sprite + 36, 9);
    Cpu in;
    in.a[5] = k_sprite;
    std::vector<std::uint32_t> got;
    for (int k = 0; k < 12; ++k) {
        in.d[0] = 0xFFFFFFFF;
        got.push_back(run(0x010512, in).cpu.d[0]);
    }
    EXPECT_EQ(got, (std::vector<std::uint32_t>{0, 0xFFFF0000, 0xFFFF0001, 0xFFFF0001, 0xFFFF0002, 0xFFFF0002,
                                               0xFFFF0003, 0xFFFF0003, 0xFFFF0004, 0xFFFF0004, 0, 0xFFFF0000}));
    EXPECT_EQ(ram.get16(k_sprite + 36), 1);

    ram.put16(k_sprite + 38, 0x8003);
    in.d[0] = 0x12345678;
    EXPECT_EQ(run(0x0104BA, in).cpu.d[0], 0x12348003u);
}

// Variable 2 = variable 0, and the script goes on just after the native.
TEST_F(TurnTest, PadCopyNativesContinueAsScript)
{
    for (const auto& [native, next] : {std::pair{0x04D342u, 0x04D34Cu}, {0x04FE7Eu, 0x04FE88u}}) {
        SCOPED_TRACE(native);
        g_seen.clear();
        ram.put16(k_state + 34, 0x8042).put16(k_state + 36, 0x1111).put16(k_state + 38, 0);
        Cpu in;
        in.a[4] = k_state;
        RunResult r = run(native, in);
        EXPECT_EQ(ram.get16(k_state + 38), 0x8042);
        EXPECT_EQ(ram.get16(k_state + 36), 0x1111);
        EXPECT_EQ(g_seen, (std::vector<Seen>{{"enter", next}}));
        EXPECT_EQ(r.cpu.a[7], k_test_stack);
    }
}

}  // namespace
