// Toy chain steering: the speed-up after a lost link, the swing pointed at
// the targeted player, the flip onto the tip, the activation window with
// its widenings; and the push of a blow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/game/stage3/chain_fixture.h"
#include "tests/support/vm2_fixture.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_steer = 0x037A6A, k_push = 0x037BB4;
constexpr std::uint32_t k_camera_x = 0xFFFFDFC4, k_struck_box = 0xFFFFDEC6;
constexpr std::uint32_t k_player1 = 0xFFFFF650;

std::uint32_t g_script_a2 = 0;

class ChainSteerTest : public ChainTest {
protected:
    // A chain anchored at (anchor_x, 400) with its tip at (tip_x, tip_y),
    // cruise $40000, acceleration -3, target speed $1234, camera at 0.
    Chain chain(std::int16_t anchor_x, std::int16_t tip_x, std::int16_t tip_y)
    {
        const Chain c = spawn(ChainParams{}, 0);
        ram.put16(c.obj + 78, std::uint16_t(anchor_x)).put16(c.obj + 80, 400);
        ram.put16(c.cb + 48, std::uint16_t(tip_x)).put16(c.cb + 50, std::uint16_t(tip_y));
        ram.put32(c.motion + 48, 0x40000).put32(c.motion + 32, 0xFFFFFFFD).put32(c.motion + 36, 0x1234);
        ram.put32(k_camera_x, 0);
        return c;
    }
    void target_player(const Chain& c, std::int16_t x, std::int16_t y)
    {
        ram.put16(c.block + 16, std::uint16_t(k_player1));
        ram.put32(k_player1 + 46, std::uint32_t(std::uint16_t(x)) << 16).put32(k_player1 + 50, std::uint32_t(std::uint16_t(y)) << 16);
    }
    bool window_asked() const
    {
        const auto names = hooks.names();
        return std::count(names.begin(), names.end(), std::string("ws_win_left")) +
                   std::count(names.begin(), names.end(), std::string("ws_win_right")) >
               0;
    }
};

}  // namespace

// A lost link (flag bit 4, then cleared) speeds the swing up by a quarter:
// acceleration and cruise by an arithmetic shift, and a nonzero target
// speed takes the new cruise with its own sign.
TEST_F(ChainSteerTest, LostLinkSpeedsTheSwingUp)
{
    struct Case {
        std::uint16_t flags;
        std::uint32_t target, target_after, accel_after, cruise_after;
    };
    const Case cases[] = {
        {0x0013, 0xFFFFFFFF, 0xFFFB0000, 0xFFFFFFFC, 0x50000},
        {0x0010, 7, 0x50000, 0xFFFFFFFC, 0x50000},
        {0x0010, 0, 0, 0xFFFFFFFC, 0x50000},
        {0x0003, 7, 7, 0xFFFFFFFD, 0x40000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.flags * 100 + k.target);
        SetUp();
        const Chain c = chain(100, 100, 400);
        ram.put16(c.block + 34, k.flags).put32(c.motion + 36, k.target);
        run(k_steer, chain_cpu(c));
        EXPECT_EQ(ram.get16(c.block + 34), k.flags & 0xFFEF);
        EXPECT_EQ(ram.get32(c.motion + 36), k.target_after);
        EXPECT_EQ(ram.get32(c.motion + 32), k.accel_after);
        EXPECT_EQ(ram.get32(c.motion + 48), k.cruise_after);
    }
}

// Once the tip hangs at or below the player, the target speed is the
// cruise toward the player's side: negative when the tip is at or right of
// the player. A tip above the player, or no target, changes nothing.
TEST_F(ChainSteerTest, SteersTheSwingAtThePlayer)
{
    struct Case {
        bool target;
        std::int16_t tip_x, tip_y;
        std::uint32_t target_after;
    };
    const Case cases[] = {
        {true, 400, 299, 0x1234}, {true, 400, 300, 0x40000},     {true, 500, 301, 0xFFFC0000},
        {true, 600, 350, 0xFFFC0000}, {false, 400, 350, 0x1234},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.target << " " << k.tip_x << " " << k.tip_y);
        SetUp();
        const Chain c = chain(450, k.tip_x, k.tip_y);
        if (k.target) target_player(c, 500, 300);
        Cpu in = chain_cpu(c);
        in.a[1] = 0xA1A1A1A1;
        const RunResult r = run(k_steer, in);
        EXPECT_EQ(ram.get32(c.motion + 36), k.target_after);
        EXPECT_EQ(r.cpu.a[1], k.target ? k_player1 : 0xA1A1A1A1);
        EXPECT_TRUE(window_asked());
    }
}

// A tip below the anchor flips the chain onto it: the anchor moves to the
// tip's X (its Y stays), the swing changes sign, the frames turn by half a
// turn, and the answer is 1 without the window test. A tip level with the
// anchor does not flip.
TEST_F(ChainSteerTest, TipBelowTheAnchorFlipsTheChain)
{
    for (std::uint16_t turn : {0x0000, 0x0200}) {
        SCOPED_TRACE(turn);
        SetUp();
        const Chain c = chain(100, 160, 401);
        ram.put16(c.cb + 46, turn).put32(c.obj + 62, 0x00031000);
        const RunResult r = run(k_steer, chain_cpu(c));
        EXPECT_EQ(r.cpu.d[0], 1u);
        EXPECT_EQ(ram.get16(c.cb + 46), turn ^ 0x0200);
        EXPECT_EQ(ram.get32(c.obj + 62), 0xFFFCF000u);
        EXPECT_EQ(ram.get16(c.obj + 78), 160);
        EXPECT_EQ(ram.get16(c.obj + 80), 400);
        EXPECT_FALSE(window_asked());
    }
    const Chain c = chain(100, 160, 400);
    const RunResult r = run(k_steer, chain_cpu(c));
    EXPECT_EQ(r.cpu.d[0], 0u);
    EXPECT_EQ(ram.get16(c.obj + 78), 100);
    EXPECT_EQ(ram.get16(c.cb + 46), 0);
}

// Outside (2) only when all of the chain, anchor to tip whichever way it
// lies, is more than 100 px left of the screen or 100 px right of it, each
// side widened by its 16:9 extent.
TEST_F(ChainSteerTest, WindowTestTakesTheWholeChain)
{
    struct Case {
        std::int16_t anchor_x, tip_x, camera;
        int win_left, win_right;
        std::uint32_t d0;
    };
    const Case cases[] = {
        {1000, 1100, 1200, 0, 0, 0},  {999, 1099, 1200, 0, 0, 2},  {1100, 999, 1200, 0, 0, 0},
        {1099, 999, 1200, 0, 0, 2},   {970, 1070, 1200, 30, 0, 0}, {969, 1069, 1200, 30, 0, 2},
        {500, 420, 0, 0, 0, 0},       {500, 421, 0, 0, 0, 2},      {421, 600, 0, 0, 0, 2},
        {600, 470, 0, 0, 50, 0},      {600, 471, 0, 0, 50, 2},     {-200, 700, 300, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.anchor_x << " " << k.tip_x << " " << k.camera << " " << k.win_left
                                        << " " << k.win_right);
        SetUp();
        hooks.win_left = k.win_left;
        hooks.win_right = k.win_right;
        const Chain c = chain(k.anchor_x, k.tip_x, 300);
        ram.put32(k_camera_x, std::uint32_t(std::uint16_t(k.camera)) << 16 | 0xFFFF);
        const RunResult r = run(k_steer, chain_cpu(c));
        EXPECT_EQ(r.cpu.d[0], k.d0);
    }
}

// The push of the box struck last goes onto the swing speed and the script
// goes on at the words behind the routine.
TEST_F(ChainSteerTest, PushByHitAddsThePushAndGoesOnInTheScript)
{
    const Chain c = spawn(ChainParams{}, 0);
    const std::uint32_t box = 0xFFFF9100;
    ram.put32(box + 34, 0xFFFF8000).put32(k_struck_box, box).put32(c.motion + 24, 0x00010000);
    rom.put16(0x037BC4, std::uint16_t(k_vm2_free_op));
    g_script_a2 = 0;
    Cpu in = chain_cpu(c);
    in.d[1] = 0xD1D1D1D1;
    const RunResult r = run(k_push, in);
    EXPECT_EQ(ram.get32(c.motion + 24), 0x00008000u);
    EXPECT_EQ(r.cpu.d[0], 0xFFFF8000u);
    EXPECT_EQ(r.cpu.d[1], in.d[1]);
    EXPECT_EQ(g_script_a2, 0x037BC6u);
    EXPECT_EQ(calls_of(k_vm2_free_op), 1);
    EXPECT_EQ(r.cpu.a[7], in.a[7]);
}

// The script word after the push: notes where the script goes on.
QZ_ROUTINE(0x000100, Test_ChainScriptWord, (u32 a2)) { g_script_a2 = a2; }
