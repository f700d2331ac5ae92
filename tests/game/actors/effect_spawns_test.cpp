// Effect spawns from actors: the spawn registers the position, offset and
// heading operations build, the heading snap, the arc mark, and the run of
// a setup script, seen by a test setup routine that notes what it gets.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/actors/actors.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/support/vm2_fixture.h"

using namespace vt::test;
using qz::flow::g_regs;

namespace {

constexpr u32 S = k_script_rom;
constexpr u32 k_setup_script = S + 0x300;
constexpr u16 k_setup = 0x0150;
constexpr u32 k_block = 0xFFFFDEE2;

namespace op {
constexpr u16 impulse34 = 0x515E, impulse = 0x5172, off = 0x517A, here = 0x518C, regs = 0x5198, off_abs = 0x51F2,
              here_abs = 0x5204, regs_abs = 0x5210, centre = 0x524C, pos_here = 0x5264, anchor = 0x5274,
              drawn = 0x5284, add_b = 0x5294, add_w = 0x52A4, add_flip = 0x52AC, heading_here = 0x52F0,
              heading = 0x5306, by_facing = 0x530E, snap = 0x5320, snap_clamp = 0x5340, mark = 0x5378,
              probe = 0x8010;
}  // namespace op

// What the setup routine saw: the registers and the spawn block's fields.
struct SetupSeen {
    Cpu cpu;
    u32 vel_r, vel_h, vel_x, vel_y;
    u16 attr, depth;
};
std::vector<SetupSeen> g_setups;

}  // namespace

// A setup script's code: notes, then changes D4 and every address register
// before it returns.
QZ_ROUTINE(0x000150, T_Setup, ())
{
    Ram ram;
    g_setups.push_back({cpu_now(), ram.get32(k_block + 54), ram.get32(k_block + 58), ram.get32(k_block + 62),
                        ram.get32(k_block + 66), ram.get16(k_block + 34), ram.get16(k_block + 36)});
    g_regs.d[4] += 1;
    for (int k = 0; k <= 6; ++k) g_regs.a[k] = 0x00C0FFEEu + u32(k);
}

namespace {

class FxSpawnTest : public Vm2Test {
protected:
    void SetUp() override
    {
        Vm2Test::SetUp();
        g_setups.clear();
        rom.put16(k_setup_script, k_setup);
        vm2_ram_op(0xFF8010, [this] { seen.push_back(cpu_now()); });
        ram.put16(actor.obj + 62, 100).put16(actor.obj + 66, 200);
        ram.put32(actor.motion + 2, u32(-5)).put32(actor.motion + 6, 5);
        ram.put32(actor.motion + 24, 0x00012345).put32(actor.motion + 28, 0xFFFF8000);
        ram.put16(actor.sprite + 56, 0x0800).put16(actor.sprite + 58, 3);
    }
    Cpu in() const
    {
        Cpu c = actor_cpu();
        for (int k = 0; k < 8; ++k) c.d[k] = 0x11111111u * u32(k + 1);
        c.d[4] = 0xAAAA0005;
        c.d[5] = 0xBBBB0006;
        c.a[1] = 0x00A1A1A1;
        return c;
    }
    // The words, a probe and a Yield; the registers at the probe.
    Cpu go(std::vector<u16> words, const Cpu& with)
    {
        words.push_back(op::probe);
        seen.clear();
        EXPECT_TRUE(run_script(words, with).yielded());
        EXPECT_EQ(seen.size(), 1u);
        return seen.empty() ? Cpu{} : seen[0];
    }
    Cpu go(std::vector<u16> words) { return go(std::move(words), in()); }
    std::vector<Cpu> seen;
};

u16 hi(u32 v) { return u16(v >> 16); }

}  // namespace

// What each spawn hands the setup script: the velocity in D6, D7 (and the
// block), the X and Y words swapped into the integer halves of D4 and D5,
// D0 the offset or the address; A1-A6 come back, D4 as the script left it.
TEST_F(FxSpawnTest, SpawnsRunTheSetupScriptWithTheSpawnRegisters)
{
    const u16 rel2 = rel(S + 2, k_setup_script), rel4 = rel(S + 4, k_setup_script);
    const u16 sa = hi(k_setup_script), sb = u16(k_setup_script);
    struct Case {
        const char* what;
        std::vector<u16> words;
        u32 d6, d7;
        u16 x, y;  // the pixel words given to the script
        bool cleared;  // D2 and D3 set to 0
        u32 d0;
    };
    const u32 keep0 = 0x11110000;
    const Case cases[] = {
        {"impulse 3/4", {op::impulse34, rel2}, u32(-3), 4, 5, 6, false, keep0 | rel2},
        {"impulse", {op::impulse, rel2}, u32(-5), 5, 5, 6, false, keep0 | rel2},
        {"off", {op::off, 0x04FE, rel4}, 0x00012345, 0xFFFF8000, 104, 198, true, keep0 | rel4},
        {"here", {op::here, rel2}, 0x00012345, 0xFFFF8000, 100, 200, true, keep0 | rel2},
        {"regs", {op::regs, rel2}, 0x00012345, 0xFFFF8000, 5, 6, false, keep0 | rel2},
        {"off abs", {op::off_abs, 0xFC02, sa, sb}, 0x00012345, 0xFFFF8000, 96, 202, true, k_setup_script},
        {"here abs", {op::here_abs, sa, sb}, 0x00012345, 0xFFFF8000, 100, 200, true, k_setup_script},
        {"regs abs", {op::regs_abs, sa, sb}, 0x00012345, 0xFFFF8000, 5, 6, false, k_setup_script},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_setups.clear();
        ram.put32(k_block + 54, 0x77777777).put32(k_block + 58, 0x77777777);
        const Cpu r = go(c.words);
        ASSERT_EQ(g_setups.size(), 1u);
        const SetupSeen& s = g_setups[0];
        EXPECT_EQ(s.cpu.d[6], c.d6);
        EXPECT_EQ(s.cpu.d[7], c.d7);
        EXPECT_EQ(s.vel_x, c.d6);
        EXPECT_EQ(s.vel_y, c.d7);
        EXPECT_EQ(s.vel_r, 0u);
        EXPECT_EQ(s.vel_h, 0u);
        EXPECT_EQ(s.attr, 0x0800);
        EXPECT_EQ(s.depth, 3);
        EXPECT_EQ(s.cpu.d[4], u32(c.x) << 16 | 0xAAAA);
        EXPECT_EQ(s.cpu.d[5], u32(c.y) << 16 | 0xBBBB);
        EXPECT_EQ(s.cpu.d[2], c.cleared ? 0u : in().d[2]);
        EXPECT_EQ(s.cpu.d[3], c.cleared ? 0u : in().d[3]);
        EXPECT_EQ(s.cpu.d[0], c.d0);
        EXPECT_EQ(s.cpu.a[6], k_block);
        EXPECT_EQ(s.cpu.a[4], k_setup_script + 2);
        EXPECT_EQ(s.cpu.a[5], actor.sprite);
        EXPECT_EQ(s.cpu.a[3], actor.motion);
        EXPECT_EQ(s.cpu.a[2], S + 2 * u32(c.words.size()));
        // Back in the actor's script: not swapped back, A1-A6 restored.
        EXPECT_EQ(r.d[4], s.cpu.d[4] + 1);
        EXPECT_EQ(r.a[1], in().a[1]);
        EXPECT_EQ(r.a[3], actor.motion);
        EXPECT_EQ(r.a[4], actor.block);
        EXPECT_EQ(r.a[5], actor.sprite);
        EXPECT_EQ(r.a[6], actor.obj);
        EXPECT_EQ(r.a[2], S + 2 * u32(c.words.size()) + 2);
    }
}

// A second spawn swaps again what the first setup script left.
TEST_F(FxSpawnTest, TwoSpawnsInARowSwapTwice)
{
    const Cpu r = go({op::regs, rel(S + 2, k_setup_script), op::regs, rel(S + 6, k_setup_script)});
    ASSERT_EQ(g_setups.size(), 2u);
    EXPECT_EQ(g_setups[0].cpu.d[4], 0x0005AAAAu);
    EXPECT_EQ(g_setups[1].cpu.d[4], 0xAAAB0005u);
    EXPECT_EQ(r.d[4], 0xAAAB0006u);
}

// The position operations set the low words of D4, D5 and clear D2, D3;
// the offsets add with a 16-bit wrap; A0 is left alone.
TEST_F(FxSpawnTest, PositionAndOffsetOperations)
{
    ram.put32(0xFFFFDFC4, 0x01238000).put32(0xFFFFDFC8, 0xFFF00000);  // camera X 291.5, Y -16
    ram.put32(actor.obj + 70, 0x00320000).put32(actor.obj + 74, 0x00400000);
    ram.put16(actor.obj + 78, 7).put16(actor.obj + 80, 8);
    struct Case {
        const char* what;
        std::vector<u16> words;
        u16 attr;
        u16 x, y;
        bool cleared;
        int d1;  // D1.w after, -1 unchanged
    };
    const Case cases[] = {
        {"screen centre", {op::centre}, 0, 451, 96, true, -1},
        {"here", {op::pos_here}, 0, 100, 200, true, -1},
        {"anchor", {op::anchor}, 0, 50, 64, true, -1},
        {"drawn", {op::drawn}, 0, 7, 8, true, -1},
        {"heading then position: the heading is lost", {op::heading, 100, op::pos_here}, 0, 100, 200, true, -1},
        {"add bytes", {op::add_b, 0x04FE}, 0, 9, 4, false, 0xFFFE},
        {"add words wrap", {op::add_w, 0xFFFA, 0x8000}, 0, 0xFFFF, 0x8006, false, -1},
        {"add flip: none", {op::add_flip, 0x04FE}, 0, 9, 4, false, 0xFFFE},
        {"add flip: h", {op::add_flip, 0x04FE}, 0x0800, 1, 4, false, 0xFFFE},
        {"add flip: v", {op::add_flip, 0x04FE}, 0x1000, 9, 8, false, 2},
        {"add flip: both", {op::add_flip, 0x04FE}, 0x1800, 1, 8, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ram.put16(actor.sprite + 56, c.attr);
        const Cpu with = in();
        const Cpu r = go(c.words, with);
        EXPECT_EQ(r.d[4], 0xAAAA0000u | c.x);
        EXPECT_EQ(r.d[5], 0xBBBB0000u | c.y);
        EXPECT_EQ(r.d[2], c.cleared ? 0u : with.d[2]);
        EXPECT_EQ(r.d[3], c.cleared ? 0u : with.d[3]);
        EXPECT_EQ(r.d[1], c.d1 < 0 ? with.d[1] : (with.d[1] & 0xFFFF0000u) | u32(c.d1));
        EXPECT_EQ(r.a[0], u32(c.words[0]));  // as the turn's first dispatch left it
    }
}

TEST_F(FxSpawnTest, HeadingOperations)
{
    ram.put32(actor.motion + 12, 0x01230000);
    struct Case {
        const char* what;
        std::vector<u16> words;
        u16 attr;
        u32 d3;
    };
    const Case cases[] = {
        {"here: the old high word moves down", {op::heading_here}, 0, 0x01234444},
        {"operand", {op::heading, 0x0300}, 0, 0x03004444},
        {"by facing: left", {op::by_facing, 512, 0}, 0x0800, 0x02000000},
        {"by facing: right", {op::by_facing, 512, 16}, 0, 0x00100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ram.put16(actor.sprite + 56, c.attr);
        EXPECT_EQ(go(c.words).d[3], c.d3);
    }
}

// The nearest of N directions, a half going up; the heading is not reduced
// first. N of 1 to 4 overflow the division and snap everything to 0.
TEST_F(FxSpawnTest, HeadingSnap)
{
    struct Case {
        u16 heading;
        std::vector<u16> operands;
        u32 d3, d0;
    };
    const Case cases[] = {
        {100, {8}, 0x00800000, 0x00008000},
        {64, {8}, 0x00800000, 0x00008000},
        {63, {8}, 0, 0x00008000},
        {1020, {8}, 0x04000000, 0x00008000},
        {2000, {8}, 0x08000000, 0x00008000},  // two turns are not reduced
        {500, {4}, 0, 0x00040000},
        {500, {1}, 0, 0x00040000},
        {300, {12}, 0x01555400, 0x00045555},  // the remainder in the high word
        {0, {8, 2, 5}, 0x01000000, 0x00008000},
        {1000, {8, 2, 5}, 0x02800000, 0x00008000},
        {400, {8, 6, 3}, 0x01800000, 0x00008000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        ram.put32(actor.motion + 12, u32(c.heading) << 16 | 0x1234);
        std::vector<u16> words = {c.operands.size() == 1 ? op::snap : op::snap_clamp};
        words.insert(words.end(), c.operands.begin(), c.operands.end());
        const Cpu r = go(words);
        EXPECT_EQ(r.d[3], c.d3);
        EXPECT_EQ(r.d[0], c.d0);
        EXPECT_EQ(r.a[2], S + 2 * u32(words.size()) + 2);
    }
}

TEST_F(FxSpawnTest, HeadingSnapOfNoDirectionsIsFatal)
{
    EXPECT_EXIT(go({op::snap, 0}), ::testing::ExitedWithCode(5),
                fatal_exactly("Op2_FxHeadingSnap: divu.w by zero (a direction count of 0)", op::snap));
    EXPECT_EXIT(go({op::snap_clamp, 0, 0, 7}), ::testing::ExitedWithCode(5),
                fatal_exactly("Op2_FxHeadingSnapClamp: divu.w by zero (a direction count of 0)", op::snap_clamp));
}

// The target player's position words; without a target the mark stays and
// four bytes are stepped over.
TEST_F(FxSpawnTest, MarkPlayerTarget)
{
    ram.put32(0xFFFFF690 + 46, 0x01408000).put32(0xFFFFF690 + 50, 0x00A0FFFF);
    ram.put16(0xFFFFDF96, 1).put16(0xFFFFDF9A, 2);
    ram.put16(actor.block + 16, 0);
    Cpu r = go({op::mark, 0xEEEE, 0xEEEE});
    EXPECT_EQ(ram.get16(0xFFFFDF96), 1);
    EXPECT_EQ(ram.get16(0xFFFFDF9A), 2);
    EXPECT_EQ(r.a[2], S + 8);

    ram.put16(actor.block + 16, 0xF690);
    r = go({op::mark});
    EXPECT_EQ(ram.get16(0xFFFFDF96), 0x0140);
    EXPECT_EQ(ram.get16(0xFFFFDF9A), 0x00A0);
    EXPECT_EQ(r.a[2], S + 4);
}
