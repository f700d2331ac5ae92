// Effect operations on the world: the script timer against the view
// update, the screen-clear test, a sound, the random flash and shake, the
// line crossing, the three terrain moves and the heading switch.
#include <gtest/gtest.h>

#include "game/effects/effects.h"
#include "qz_routines.h"
#include "tests/game/effects/vm4_fixture.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t S = 0x060000;
constexpr std::uint16_t branch_script_timer_zero = 0x646E, add_script_timer = 0x647C, play_sound = 0x6486,
                        flash_random = 0x6492, shake_random = 0x64A8, shake = 0x64B0, branch_cross_y = 0x64BA,
                        terrain_move = 0x64E4, terrain_move_default = 0x6518, alt_terrain_move_or_fall = 0x6576,
                        switch_heading = 0x6744, branch_screen_clear = 0x675E;
constexpr std::uint32_t k_update_view = 0x0093DC, k_shake_start = 0x0095A2;
constexpr std::uint32_t k_script_timer = 0xFFFFDFBA, k_hold_timer = 0xFFFFDFBC;
constexpr std::uint32_t k_airborne = 0xFFFFEA1A, k_grounded = 0xFFFFEA1E, k_floor = 0xFFFFEA22;
constexpr std::uint32_t k_probe_terrain = 0x000180, k_flat_rest = 0x000182;

std::vector<std::uint16_t> g_sounds;
Cpu g_terrain_in;
std::uint16_t g_contact6 = 0, g_contact7 = 0;

}  // namespace

QZ_ROUTINE(0x1E5F88, Snd_PlaySfx, (u32* d0)) { g_sounds.push_back(u16(*d0)); }

// A terrain that notes what it is handed and moves the point freely,
// answering the contact words the test sets.
QZ_ROUTINE(0x000180, T_ProbeTerrain, (u16 d1, u16 d2, u16* d4, u16* d5, u32* d6, u32* d7))
{
    g_terrain_in = cpu_now();
    *d4 = u16(*d4 + d1);
    *d5 = u16(*d5 + d2);
    *d6 = g_contact6;
    *d7 = g_contact7;
}

// The resting flat floor as the grounded routine behaves: a point asked to
// stay grounded (D7 bit 0) that starts on or above the floor and ends at
// most one pixel above it or lower is put on the floor (D7.w = 1); any
// other point moves freely with D7 = 0. D6 = 0.
QZ_ROUTINE(0x000182, T_FlatFloorRest, (u16 d1, u16 d2, u16* d4, u16* d5, u32* d6, u32* d7))
{
    const s16 floor = s16(mem_read16(0xFFEA22));
    *d4 = u16(*d4 + d1);
    const s16 from = s16(*d5);
    *d5 = u16(*d5 + d2);
    *d6 = 0;
    if ((*d7 & 1) && from <= floor && s16(*d5) >= floor - 1) {
        *d5 = u16(floor);
        *d7 = (*d7 & 0xFFFF0000u) | 1;
    } else {
        *d7 = 0;
    }
}

namespace {

class Vm4WorldTest : public Vm4Test {
protected:
    void SetUp() override
    {
        Vm4Test::SetUp();
        g_sounds.clear();
        g_contact6 = g_contact7 = 0;
        self = effect(0);
    }
    // The operation at S with its operands, then note 1 where it goes on and
    // note 2 at its branch target.
    void plant(std::uint16_t code, std::initializer_list<std::uint16_t> operands, bool has_branch = true)
    {
        Script s(S);
        s.op(code).ops(operands);
        if (has_branch) s.rel("hit");
        s.ops({op4::note, 1, op4::ret}).label("hit").ops({op4::note, 2, op4::ret}).plant(rom);
    }
    RunResult run_planted(std::uint16_t code, Cpu in = {}) { return run_op(code, S + 2, self, in); }
    std::uint32_t self = 0;
};

}  // namespace

// The timer counts down once per view update: the test waits 60 updates
// after 60 is added, then branches.
TEST_F(Vm4WorldTest, ScriptTimerBranchesOnceTheViewUpdatesHaveRunItDown)
{
    Script(S).ops({add_script_timer, 60, branch_script_timer_zero})
        .rel("zero")
        .ops({op4::note, 1, op4::ret})
        .label("zero")
        .ops({op4::note, 2, op4::ret})
        .plant(rom);
    const std::uint32_t test = S + 4;
    Cpu in;
    in.d[0] = 0xABCD0000;
    run_op(add_script_timer, S + 2, self, in);
    EXPECT_EQ(tags(), (std::vector<std::uint16_t>{1}));
    EXPECT_EQ(notes()[0].cpu.d[0], 0xABCD003Cu);
    EXPECT_EQ(ram.get16(k_script_timer), 60);
    for (int frame = 1; frame <= 60; ++frame) {
        run(k_update_view);
        notes().clear();
        run_op(branch_script_timer_zero, test + 2, self);
        EXPECT_EQ(tags(), (std::vector<std::uint16_t>{std::uint16_t(frame < 60 ? 1 : 2)})) << frame;
    }
}

// The addition wraps at 16 bits and leaves its condition codes.
TEST_F(Vm4WorldTest, AddScriptTimerWrapsWithTheFlagsOfTheAddition)
{
    struct Case {
        std::uint16_t before, add, after;
        const char* flags;
    };
    const Case cases[] = {
        {0, 60, 60, "-----"},
        {0xFFF0, 0x0020, 0x0010, "X---C"},
        {0x0010, 0xFFF0, 0x0000, "X-Z-C"},
        {0x7FFF, 1, 0x8000, "-N-V-"},
    };
    Script(S).ops({add_script_timer, 0, op4::ret}).plant(rom);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.add);
        rom.put16(S + 2, c.add);
        ram.put16(k_script_timer, c.before);
        const RunResult r = run_op(add_script_timer, S + 2, self, Cpu{}.cc("X----"));
        EXPECT_EQ(ram.get16(k_script_timer), c.after);
        Cpu want = r.cpu;
        want.cc(c.flags);
        EXPECT_EQ(r.cpu.sr & 0x1F, want.sr & 0x1F);
    }
}

TEST_F(Vm4WorldTest, ScreenClearTestBranchesWhileTheHoldTimerRuns)
{
    plant(branch_screen_clear, {});
    for (const std::uint16_t timer : {0, 1, 15, 0x8000}) {
        SCOPED_TRACE(timer);
        notes().clear();
        ram.put16(k_hold_timer, timer);
        run_planted(branch_screen_clear);
        EXPECT_EQ(tags(), (std::vector<std::uint16_t>{std::uint16_t(timer ? 2 : 1)}));
    }
}

// The number goes to the sound routine in D0's low word; the high word
// stays.
TEST_F(Vm4WorldTest, PlaySoundHandsTheNumberOverInD0)
{
    plant(play_sound, {0x0123}, false);
    Cpu in;
    in.d[0] = 0x55550000;
    run_planted(play_sound, in);
    EXPECT_EQ(g_sounds, (std::vector<std::uint16_t>{0x0123}));
    ASSERT_EQ(notes().size(), 1u);
    EXPECT_EQ(notes()[0].cpu.d[0], 0x55550123u);
}

// One draw each, whether or not they act: a negative draw flashes (both
// writes, all flags clear) or shakes; any other draw does nothing, and the
// flash leaves only Z, for a draw of 0.
TEST_F(Vm4WorldTest, RandomFlashAndShakeActOnNegativeDrawsWithOneDrawEach)
{
    struct Case {
        std::uint16_t draw;
        bool acts;
        const char* flash_flags;
    };
    const Case cases[] = {{0x8000, true, "-----"}, {0xFFFF, true, "-----"}, {0x0001, false, "-----"},
                          {0x0000, false, "--Z--"}, {0x7FFF, false, "-----"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.draw);
        plant(flash_random, {}, false);
        ram.put8(0xFFF4C0, 0x11).put8(0xFFF4C1, 0x22);
        draws() = {c.draw};
        draw_count() = 0;
        const RunResult f = run_planted(flash_random, Cpu{}.cc("XNZVC"));
        EXPECT_EQ(draw_count(), 1);
        EXPECT_EQ(ram.get8(0xFFF4C0), c.acts ? 0xFF : 0x11);
        EXPECT_EQ(ram.get8(0xFFF4C1), c.acts ? 4 : 0x22);
        EXPECT_EQ(f.cpu.d[0], std::uint32_t(std::int32_t(std::int16_t(c.draw))));
        Cpu want;
        want.cc(c.flash_flags);
        EXPECT_EQ(f.cpu.sr & 0x1F, want.sr & 0x1F);

        plant(shake_random, {}, false);
        draws() = {c.draw};
        draw_count() = 0;
        run_planted(shake_random);
        EXPECT_EQ(draw_count(), 1);
        EXPECT_EQ(calls_of(k_shake_start), c.acts ? 1 : 0);
    }
    plant(shake, {}, false);
    draw_count() = 0;
    run_planted(shake);
    EXPECT_EQ(calls_of(k_shake_start), 1);
    EXPECT_EQ(draw_count(), 0);
}

// Reaching the line from either side (or staying on it without moving
// down) puts D5 and the saved Y on it and branches; otherwise the saved Y
// is the new one. The saved X is D4 either way.
TEST_F(Vm4WorldTest, CrossYBranchesWhenTheLineIsReachedFromEitherSide)
{
    struct Case {
        std::int16_t old_y, new_y;
        bool reached;
    };
    const Case cases[] = {{190, 205, true},  {210, 205, false}, {200, 195, true}, {200, 201, false},
                          {150, 160, false}, {200, 200, true},  {230, 200, true}, {-5, 300, true}};
    plant(branch_cross_y, {200});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.old_y << " -> " << c.new_y);
        notes().clear();
        ram.put16(self + 86, 0x1111).put16(self + 88, std::uint16_t(c.old_y));
        Cpu in;
        in.d[0] = 0x77770000;
        in.d[4] = 0x00AA0042;
        in.d[5] = 0x00BB0000u | std::uint16_t(c.new_y);
        run_planted(branch_cross_y, in);
        ASSERT_EQ(notes().size(), 1u);
        const Cpu& seen = notes()[0].cpu;
        EXPECT_EQ(notes()[0].tag, c.reached ? 2 : 1);
        EXPECT_EQ(ram.get16(self + 86), 0x0042);
        EXPECT_EQ(std::int16_t(ram.get16(self + 88)), c.reached ? 200 : c.new_y);
        EXPECT_EQ(seen.d[5], 0x00BB0000u | std::uint16_t(c.reached ? 200 : c.new_y));
        EXPECT_EQ(seen.d[0], 0x777700C8u);
    }
}

// The terrain is handed the saved point plus the probe and the movement
// since the save, with the request words; the point it reaches less the
// probe is saved and kept in D4/D5. Contact on either side branches.
TEST_F(Vm4WorldTest, TerrainMoveProbesOffTheSavedPointAndSavesTheDrawPosition)
{
    ram.put32(k_airborne, k_probe_terrain);
    plant(terrain_move, {0x0003, 0x0005, 0, 16});
    struct Case {
        std::uint16_t contact6, contact7;
        std::uint16_t tag;
    };
    const Case cases[] = {{0, 0, 1}, {0, 1, 2}, {4, 0, 2}, {0x8000, 0x8000, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.contact6 << " " << c.contact7);
        notes().clear();
        g_contact6 = c.contact6;
        g_contact7 = c.contact7;
        ram.put16(self + 86, 100).put16(self + 88, std::uint16_t(-20));
        Cpu in;
        in.d[1] = 0x11110000;
        in.d[2] = 0x22220000;
        in.d[4] = 0x44440000 | 103;  // 3 px right
        in.d[5] = 0x55550000 | std::uint16_t(-18);
        in.d[6] = 0x66660000;
        in.d[7] = 0x77770000;
        run_planted(terrain_move, in);
        EXPECT_EQ(g_terrain_in.d[1], 0x11110003u);
        EXPECT_EQ(g_terrain_in.d[2], 0x22220002u);
        EXPECT_EQ(g_terrain_in.d[4], 100u);
        EXPECT_EQ(g_terrain_in.d[5], 0xFFFF0000u | std::uint16_t(-20 + 16));
        EXPECT_EQ(g_terrain_in.d[6], 0x66660003u);
        EXPECT_EQ(g_terrain_in.d[7], 0x77770005u);
        EXPECT_EQ(ram.get16(self + 86), 103);
        EXPECT_EQ(std::int16_t(ram.get16(self + 88)), -18);
        ASSERT_EQ(notes().size(), 1u);
        EXPECT_EQ(notes()[0].tag, c.tag);
        EXPECT_EQ(std::uint16_t(notes()[0].cpu.d[4]), 103);
        EXPECT_EQ(std::int16_t(notes()[0].cpu.d[5]), -18);
        EXPECT_EQ(std::uint16_t(notes()[0].cpu.d[7]), std::uint16_t(c.contact6 | c.contact7));
    }
}

// With no terrain the point moves freely frame after frame and nothing
// ever branches; the requests are 9 and 9.
TEST_F(Vm4WorldTest, TerrainMoveDefaultOnNoTerrainNeverBranches)
{
    ram.put32(k_airborne, k_probe_terrain);
    plant(terrain_move_default, {});
    ram.put16(self + 86, 10).put16(self + 88, 10);
    for (int frame = 1; frame <= 4; ++frame) {
        notes().clear();
        Cpu in;
        in.d[4] = std::uint32_t(10 + 7 * frame);
        in.d[5] = std::uint32_t(10 - 3 * frame);
        in.d[6] = in.d[7] = 0xFFFFFFFF;
        run_planted(terrain_move_default, in);
        EXPECT_EQ(g_terrain_in.d[6], 9u);
        EXPECT_EQ(g_terrain_in.d[7], 9u);
        ASSERT_EQ(notes().size(), 1u);
        EXPECT_EQ(notes()[0].tag, 1);
        EXPECT_EQ(notes()[0].cpu.d[6], 0u);
        EXPECT_EQ(notes()[0].cpu.d[7], 0u);
        EXPECT_EQ(ram.get16(self + 86), 10 + 7 * frame);
        EXPECT_EQ(std::int16_t(ram.get16(self + 88)), 10 - 3 * frame);
    }
}

// On the resting flat floor at 100 a point starting on or above it goes
// on (put on the floor) while it ends at most one pixel above it or
// lower, and falls (branches) otherwise. The grounded routine is used,
// with requests 9 and 11.
TEST_F(Vm4WorldTest, AltTerrainMoveOrFallBranchesWhenThePointLeavesTheFloor)
{
    ram.put32(k_airborne, k_probe_terrain);
    ram.put32(k_grounded, k_flat_rest);
    ram.put16(k_floor, 100);
    plant(alt_terrain_move_or_fall, {});
    struct Case {
        std::int16_t from, to;
        bool falls;
        std::int16_t saved;
    };
    const Case cases[] = {{100, 100, false, 100}, {100, 99, false, 100}, {100, 98, true, 98},
                          {100, 130, false, 100}, {90, 99, false, 100},  {90, 95, true, 95},
                          {101, 104, true, 104}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        notes().clear();
        ram.put16(self + 86, 40).put16(self + 88, std::uint16_t(c.from));
        Cpu in;
        in.d[4] = 41;
        in.d[5] = std::uint16_t(c.to);
        in.d[6] = 0xAAAA0000;
        in.d[7] = 0xBBBB0000;
        run_planted(alt_terrain_move_or_fall, in);
        ASSERT_EQ(notes().size(), 1u);
        EXPECT_EQ(notes()[0].tag, c.falls ? 2 : 1);
        EXPECT_EQ(ram.get16(self + 86), 41);
        EXPECT_EQ(std::int16_t(ram.get16(self + 88)), c.saved);
        EXPECT_EQ(std::int16_t(notes()[0].cpu.d[5]), c.saved);
    }
    EXPECT_EQ(calls_of(k_probe_terrain), 0);
}

// n = 8 sectors of 128 units with the heading turned on by 64: -64 .. 63
// take entry 0, 64 .. 191 entry 1, and so on round the turn; D0 = the
// entry's byte offset.
TEST_F(Vm4WorldTest, SwitchHeadingTakesTheEntryOfTheHeadingsSector)
{
    Script s(S);
    s.ops({switch_heading, 64, 8});
    for (int k = 0; k < 8; ++k) s.rel("e" + std::to_string(k));
    for (int k = 0; k < 8; ++k) s.label("e" + std::to_string(k)).ops({op4::note, std::uint16_t(k), op4::ret});
    s.plant(rom);
    struct Case {
        std::int16_t heading;
        std::uint16_t entry;
    };
    const Case cases[] = {{-64, 0}, {63, 0}, {64, 1}, {191, 1}, {192, 2},  {-65, 7},
                          {959, 7}, {960, 0}, {1087, 0}, {1088, 1}, {512, 4}, {0x7FC0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        notes().clear();
        ram.put16(self + 42, std::uint16_t(c.heading)).put16(self + 44, 0xFFFF);
        Cpu in;
        in.d[0] = 0x12340000;
        run_planted(switch_heading, in);
        ASSERT_EQ(notes().size(), 1u);
        EXPECT_EQ(notes()[0].tag, c.entry);
        EXPECT_EQ(notes()[0].cpu.d[0], 0x12340000u | (2u * c.entry));
    }
}
