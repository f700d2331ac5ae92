// Effect scripts run at once for an actor or native code: the spawn
// registers of the offset, aimed, snapped and given-heading starters, the
// spawn block as the script's parent, the registers the runs give back,
// the run without a parent, the screen centre and the knockback.
#include <gtest/gtest.h>

#include "tests/game/effects/vm4_fixture.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t S = 0x060000, OPS = 0x061000;
constexpr std::uint32_t k_aimed_n = 0x00905E, k_aimed = 0x0090AA, k_at_ofs = 0x0090C8, k_at_ofs_with_angle = 0x0090CA,
                        k_at_ofs_angle = 0x009010, k_knockback = 0x00915C, k_run_script_arg = 0x0091F0,
                        k_run_script = 0x0091F2, k_screen_centre = 0x009220, k_run_no_parent = 0x00923C;
constexpr std::uint32_t k_motion = 0xFFFF9000, k_sprite = 0xFFFF9100, k_actor = 0xFFFF9200;
constexpr std::uint32_t B = k_spawn_block;

std::uint32_t px(std::int32_t whole) { return std::uint32_t(whole) << 16; }

// n spawns of a child whose script only returns (no fail word, no motion),
// then note 1 and the end.
Script& spawn_then_note(Script& s, std::uint16_t spawn_op, int n)
{
    for (int k = 0; k < n; ++k) s.op(spawn_op).rel("").rel("child").rel("");
    return s.ops({op4::note, 1, op4::ret}).label("child").op(op4::ret);
}

class FxStarterTest : public Vm4Test {
protected:
    void SetUp() override
    {
        Vm4Test::SetUp();
        Script(S).ops({op4::note, 1, op4::ret}).plant(rom);
        ram.put16(k_actor + 62, 100).put16(k_actor + 64, 0x8000);
        ram.put16(k_actor + 66, 50).put16(k_actor + 68, 0x4000);
        ram.put32(k_motion + 24, 0x00018000).put32(k_motion + 28, 0xFFFF0000);
    }
    // The caller's registers: the actor's records, A2 at the operands.
    Cpu caller()
    {
        Cpu in;
        in.a[1] = 0xFFFF1111;
        in.a[2] = OPS;
        in.a[3] = k_motion;
        in.a[4] = 0xFFFF4444;
        in.a[5] = k_sprite;
        in.a[6] = k_actor;
        in.d[0] = 0xD0D0D0D0;
        in.d[2] = in.d[3] = in.d[4] = in.d[5] = 0xEEEEEEEE;
        return in;
    }
    // The operand words at OPS followed by the script's address.
    void operands(const std::vector<std::uint16_t>& words)
    {
        std::uint32_t a = OPS;
        for (std::uint16_t w : words) {
            rom.put16(a, w);
            a += 2;
        }
        rom.put32(a, S);
    }
    // The caller's A1-A6 came back; A2 past `bytes` of operands.
    void expect_kept(const RunResult& r, const Cpu& in, std::uint32_t bytes)
    {
        EXPECT_EQ(r.cpu.a[1], in.a[1]);
        EXPECT_EQ(r.cpu.a[2], in.a[2] + bytes);
        for (int k = 3; k <= 6; ++k) EXPECT_EQ(r.cpu.a[k], in.a[k]) << "A" << k;
        EXPECT_EQ(r.cpu.a[7], in.a[7]);
    }
};

}  // namespace

// The registers each starter sets before the script runs on the block:
// offsets mirrored by attribute bits 11 and 12 (not for the given-heading
// starter), D3 the heading the starter gives, D2 = 0; the block takes the
// actor's velocity and attribute word.
TEST_F(FxStarterTest, StartersSetTheSpawnRegistersAtTheActorsOffsets)
{
    struct Case {
        const char* what;
        std::uint32_t routine;
        std::vector<std::uint16_t> ops;
        std::uint16_t attr;
        std::uint32_t heading, d3_in;  // actor's heading long, D3 on entry
        std::uint32_t d3;
        std::int16_t x, y, y_used;
    };
    const Case cases[] = {
        {"offset, mirrored", k_at_ofs, {12, std::uint16_t(-8)}, 0x0800, 0x01234567, 0, 0, 88, 42, -8},
        {"offset, both flips", k_at_ofs, {12, std::uint16_t(-8)}, 0x1800, 0, 0, 0, 88, 58, 8},
        {"offset, no flip", k_at_ofs, {12, std::uint16_t(-8)}, 0x0000, 0, 0, 0, 112, 42, -8},
        {"offset, other bits", k_at_ofs, {12, std::uint16_t(-8)}, 0xE7FF, 0, 0, 0, 112, 42, -8},
        {"offset and D3", k_at_ofs_with_angle, {12, 3}, 0x1000, 0, 0x00550000, 0x00550000, 112, 47, -3},
        {"aimed", k_aimed, {12, std::uint16_t(-8)}, 0x0800, 0x01234567, 0, 0x01234567, 88, 42, -8},
        {"given heading", k_at_ofs_angle, {0x0100, 12, std::uint16_t(-8)}, 0x1800, 0, 0, 0x01000000, 112, 42, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        notes().clear();
        operands(c.ops);
        ram.put16(k_sprite + 56, c.attr).put32(k_motion + 12, c.heading);
        ram.put32(B + 54, 1).put32(B + 58, 2);
        Cpu in = caller();
        in.d[3] = c.d3_in;
        const RunResult r = run(c.routine, in);
        ASSERT_EQ(notes().size(), 1u);
        const Cpu& seen = notes()[0].cpu;
        EXPECT_EQ(seen.d[2], 0u);
        EXPECT_EQ(seen.d[3], c.d3);
        EXPECT_EQ(seen.d[4], px(c.x));
        EXPECT_EQ(seen.d[5], px(c.y));
        if (c.routine != k_at_ofs_angle) {
            EXPECT_EQ(seen.d[0], 0xD0D00000u | std::uint16_t(c.y_used));
        }
        EXPECT_EQ(seen.a[6], B);
        EXPECT_EQ(seen.a[4], S + 2);
        EXPECT_EQ(seen.a[5], k_sprite);
        EXPECT_EQ(seen.a[0] & 0xFFFF, 0x0100u);  // the dispatch's
        EXPECT_EQ(ram.get16(B + 34), c.attr);
        EXPECT_EQ(ram.get32(B + 54), 0u);
        EXPECT_EQ(ram.get32(B + 58), 0u);
        EXPECT_EQ(ram.get32(B + 62), 0x00018000u);
        EXPECT_EQ(ram.get32(B + 66), 0xFFFF0000u);
        expect_kept(r, in, 2 * std::uint32_t(c.ops.size()) + 4);
    }
}

// The actor's whole heading to the nearest of n directions (halves up, not
// taken to one turn first), through a step of $40000 / n in 8.8 heading
// units; n of 1 to 4 overflows the divide and gives 0.
TEST_F(FxStarterTest, AimedNSnapsTheHeadingToOneOfNDirections)
{
    struct Case {
        std::uint16_t n, heading;
        std::uint32_t d3;
    };
    const Case cases[] = {
        {16, 0, 0},          {16, 1023, px(1024)}, {16, 31, 0},       {16, 32, px(64)},  {8, 300, px(256)},
        {4, 700, 0},         {1, 1023, 0},         {5, 300, 0xCCCC00}, {1024, 5, px(5)}, {16, 0xFFFF, 0},  // direction 1,024 of 16: the product wraps
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " " << c.heading);
        notes().clear();
        operands({c.n, 12, std::uint16_t(-8)});
        ram.put16(k_sprite + 56, 0).put16(k_motion + 12, c.heading).put16(k_motion + 14, 0xFFFF);
        const Cpu in = caller();
        const RunResult r = run(k_aimed_n, in);
        ASSERT_EQ(notes().size(), 1u);
        EXPECT_EQ(notes()[0].cpu.d[3], c.d3);
        EXPECT_EQ(notes()[0].cpu.d[4], px(112));
        expect_kept(r, in, 10);
    }
}

TEST_F(FxStarterTest, AimedNWithACountOfZeroEndsTheRun)
{
    operands({0, 12, std::uint16_t(-8)});
    EXPECT_EXIT(run(k_aimed_n, caller()), ::testing::ExitedWithCode(5),
                fatal_exactly("Fx_SpawnAimedN: divu.w by zero (the 68000 traps)", k_aimed_n));
}

// A1-A6 come back as the caller had them even when the script spawned
// children (A5 then names the last child inside the script); D2-D5 come
// back as the script left them. The script long at A2 is read by the
// argument form; A0 names the script for the plain one.
TEST_F(FxStarterTest, RunScriptKeepsTheCallersAddressRegisters)
{
    Script s(S);
    s.op(op4::set_spawn_regs).lng(1).lng(2).lng(px(3)).lng(px(4));
    spawn_then_note(s, op4::spawn, 2).plant(rom);
    operands({});
    for (const std::uint32_t routine : {k_run_script, k_run_script_arg}) {
        SCOPED_TRACE(routine);
        notes().clear();
        const std::size_t before = list().size();
        Cpu in = caller();
        in.a[0] = S;
        const RunResult r = run(routine, in);
        const std::vector<std::uint32_t> children = list();
        ASSERT_EQ(children.size(), before + 2);
        ASSERT_EQ(notes().size(), 1u);
        EXPECT_EQ(notes()[0].cpu.a[5], children.back());
        EXPECT_EQ(notes()[0].cpu.a[6], B);
        expect_kept(r, in, routine == k_run_script_arg ? 4 : 0);
        EXPECT_EQ(r.cpu.d[2], 1u);
        EXPECT_EQ(r.cpu.d[3], 2u);
        EXPECT_EQ(r.cpu.d[4], px(3));
        EXPECT_EQ(r.cpu.d[5], px(4));
    }
}

// A script that kills its object, here the spawn block, changes neither
// the main list nor the pool, and the caller goes on.
TEST_F(FxStarterTest, ScriptKillingTheSpawnBlockLeavesListAndPool)
{
    const std::uint32_t other = effect(0);
    Script(S).op(op4::kill).plant(rom);
    const std::uint8_t free_before = free_count();
    Cpu in = caller();
    in.a[0] = S;
    const RunResult r = run(k_run_script, in);
    EXPECT_EQ(r.end, End::returned);
    EXPECT_EQ(list(), (std::vector<std::uint32_t>{other}));
    EXPECT_EQ(free_count(), free_before);
    expect_kept(r, in, 0);
}

// Without a parent the block takes the scene's attribute word and keeps
// the velocities of the last run: children spawned with the block's
// velocity added move 2 px a frame after a run for an actor moving so.
// The script's own return is the routine's.
TEST_F(FxStarterTest, RunWithoutParentKeepsTheLastRunsVelocity)
{
    ram.put32(k_motion + 24, px(2)).put32(k_motion + 28, 0);
    ram.put16(k_sprite + 56, 0x2222).put16(0xFFFFDFBE, 0x6000);
    Cpu in = caller();
    in.a[0] = S;
    run(k_run_script, in);
    Script s(S + 0x100);
    spawn_then_note(s, op4::spawn_add_vel, 1).plant(rom);
    notes().clear();
    Cpu np = caller();
    np.a[4] = S + 0x100;
    const RunResult r = run(k_run_no_parent, np);
    EXPECT_EQ(r.end, End::returned);
    EXPECT_EQ(ram.get16(B + 34), 0x6000);
    EXPECT_EQ(ram.get32(B + 62), px(2));
    const std::vector<std::uint32_t> children = list();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(ram.get32(children[0] + 62), px(2));
    EXPECT_EQ(ram.get16(children[0] + 34), 0x6000);
    ASSERT_EQ(notes().size(), 1u);
    EXPECT_EQ(notes()[0].cpu.a[6], B);
    EXPECT_EQ(r.cpu.a[6], B);  // no register save without a parent
    EXPECT_EQ(r.cpu.a[7], np.a[7]);
}

// The screen centre is the camera plus (160, 112), fraction kept.
TEST_F(FxStarterTest, ScreenCentreIsTheCameraPlusHalfTheView)
{
    ram.put32(0xFFFFDFC4, 0x03E88000).put32(0xFFFFDFC8, 0);
    Cpu in = caller();
    in.a[4] = S;
    const RunResult r = run(k_screen_centre, in);
    EXPECT_EQ(r.end, End::returned);
    ASSERT_EQ(notes().size(), 1u);
    const Cpu& seen = notes()[0].cpu;
    EXPECT_EQ(seen.d[2], 0u);
    EXPECT_EQ(seen.d[3], 0u);
    EXPECT_EQ(seen.d[4], 0x04888000u);  // 1,160.5
    EXPECT_EQ(seen.d[5], px(112));
    EXPECT_EQ(seen.a[6], B);
}

// The block moves with the knockback impulse less its quarter rounded
// down; the spawn registers stand at the mirrored offsets, D6/D7 hold the
// quarters.
TEST_F(FxStarterTest, KnockbackGivesTheBlockThreeQuartersOfTheImpulse)
{
    struct Case {
        std::int32_t ix, iy;
        std::int32_t vx, vy;
    };
    const Case cases[] = {
        {-5 * 65536, 8 * 65536, -245760, 6 * 65536},  // -3.75 and 6 px a frame
        {-5, 5, -3, 4},
        {0, -1, 0, 0},
    };
    operands({12, std::uint16_t(-8)});
    ram.put16(k_sprite + 56, 0x0800);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ix);
        notes().clear();
        ram.put32(k_motion + 2, std::uint32_t(c.ix)).put32(k_motion + 6, std::uint32_t(c.iy));
        ram.put32(B + 54, 1).put32(B + 58, 2);
        const Cpu in = caller();
        const RunResult r = run(k_knockback, in);
        EXPECT_EQ(std::int32_t(ram.get32(B + 62)), c.vx);
        EXPECT_EQ(std::int32_t(ram.get32(B + 66)), c.vy);
        EXPECT_EQ(ram.get32(B + 54), 0u);
        EXPECT_EQ(ram.get32(B + 58), 0u);
        EXPECT_EQ(ram.get16(B + 34), 0x0800);
        ASSERT_EQ(notes().size(), 1u);
        const Cpu& seen = notes()[0].cpu;
        EXPECT_EQ(seen.d[2], 0u);
        EXPECT_EQ(seen.d[3], 0u);
        EXPECT_EQ(seen.d[4], px(88));
        EXPECT_EQ(seen.d[5], px(42));
        EXPECT_EQ(seen.d[6], std::uint32_t(c.ix >> 2));
        EXPECT_EQ(seen.d[7], std::uint32_t(c.iy >> 2));
        EXPECT_EQ(seen.a[6], B);
        expect_kept(r, in, 8);
    }
}
