// Terrain probe boxes and their branches, and the move with terrain
// collision: which boxes reach the scene's terrain routine, what they hand
// it, and how its results place the actor and stop its velocity.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/world/world.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/game/motion/motion_test_kit.h"

using namespace vt::test;

namespace {

constexpr u32 k_counting_terrain = 0x000140;  // a free address
constexpr u32 k_flat_floor = 0x010E20;

namespace op {
constexpr u16 box_a_touching = 0x1DD0, set_box_a = 0x1DF8, enable_a = 0x1E14, disable_a = 0x1E1C,
              masks_a = 0x1E24, set_box_b = 0x1E66, box_b_keep = 0x1E72, enable_b = 0x1E82,
              disable_b = 0x1E8A, masks_b = 0x1E92, branch_wall_mask = 0x1EAC, branch_floor_mask = 0x1EEA,
              branch_on_floor = 0x1EFA, branch_no_wall = 0x1F38, branch_not_floor_mask = 0x1F66,
              branch_off_floor = 0x1F76, branch_terrain_code = 0x1FB4, use_main = 0x1FC4, use_alt = 0x1FCC,
              move_terrain = 0x4CDA;
}

// What the counting terrain routine answers to one call.
struct Answer {
    bool stop_x = false;  // the probe point keeps its X (a wall)
    u16 code = 0, wall = 0, floor = 0;
};

std::vector<Cpu> g_terrain_in;  // the registers at each call
std::vector<Answer> g_answers;  // one per call, in order

}  // namespace

// The scene's terrain routine, chosen by bit 0 of the motion block's flags.
QZ_ROUTINE(0x010DCA, Coll_MoveScene,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a0, (void)a1, (void)a2,
        (void)a4, (void)a5, (void)a6;
    qz::flow::jump(TerrainRoutines()[(mem_read16(*a3) >> 8) & 1]);
}

// A floor at FlatFloorY for probes whose floor mask has bit 0: a probe that
// passes it this move lands on it.
QZ_ROUTINE(0x010E20, Coll_FlatFloor, (u16* d0, u16 d1, u16 d2, u32* d3, u16* d4, u16* d5, u32* d6, u32* d7))
{
    const s16 floor = FlatFloorY();
    *d0 = u16(floor);
    *d4 = u16(*d4 + d1);
    *d3 = 0;
    *d6 = 0;
    if ((*d7 & 1) && floor >= s16(*d5) && floor < s16(u16(*d5 + d2))) {
        *d5 = u16(floor);
        *d7 = 1;
    } else {
        *d5 = u16(*d5 + d2);
        *d7 = 0;
    }
}

// Notes its registers, moves the probe point (unless stopped at a wall) and
// reports the next answer. It also changes D0 and A1, which pass back to
// the script.
QZ_ROUTINE(0x000140, Test_CountingTerrain,
           (u32* d0, u32 d1, u32 d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a1))
{
    g_terrain_in.push_back(cpu_now());
    const Answer a = g_answers.size() >= g_terrain_in.size() ? g_answers[g_terrain_in.size() - 1] : Answer{};
    if (!a.stop_x) *d4 = (*d4 & 0xFFFF0000) | u16(*d4 + d1);
    *d5 = (*d5 & 0xFFFF0000) | u16(*d5 + d2);
    *d3 = (*d3 & 0xFFFF0000) | a.code;
    *d6 = a.wall;
    *d7 = a.floor;
    *d0 = 0xD0D0D0D0;
    *a1 = 0xA1A1A1A1;
}

namespace {

class TerrainTest : public MotionTest {
protected:
    void SetUp() override
    {
        MotionTest::SetUp();
        g_terrain_in.clear();
        g_answers.clear();
        TerrainRoutines()[0] = k_counting_terrain;
        TerrainRoutines()[1] = k_counting_terrain;
    }
    u32 m32(u32 offset) const { return ram.get32(actor.motion + offset); }
    u16 m16(u32 offset) const { return ram.get16(actor.motion + offset); }
    u8 flags() const { return ram.get8(actor.motion); }
    void set_flags(u8 v) { ram.put8(actor.motion, v); }
    void box(int n, u16 dx, u16 dy, u16 wall, u16 floor)
    {
        const u32 at = actor.motion + 64 + 8 * u32(n);
        ram.put16(at, dx).put16(at + 2, dy).put16(at + 4, wall).put16(at + 6, floor);
    }
    void results(u16 code, u16 wall, u16 floor)
    {
        ram.put16(actor.motion + 80, code).put16(actor.motion + 82, wall).put16(actor.motion + 84, floor);
    }
    // Whether the branch operation `words` (its offset last) branches: the
    // offset skips a Yield to reach a probe.
    bool branches(std::vector<u16> words)
    {
        words.push_back(4);
        words.push_back(op2::yield);
        words.push_back(probe);
        EXPECT_TRUE(go(words).yielded());
        return seen.size() == 1;
    }
};

constexpr u32 px(int p) { return u32(p) << 16; }

}  // namespace

// Setting a box stores its four words and enables it; the plain forms clear
// the three results, Touching presets them to the masks, KeepResults leaves
// them. Only the box's enable bit changes.
TEST_F(TerrainTest, SettingBoxes)
{
    struct Case {
        const char* what;
        std::vector<u16> words;
        int box;
        u8 flags_after;  // from $F9 (A and B off)
        u16 code, wall, floor;  // the results after, from $1234, $5555, $AAAA
    };
    const Case cases[] = {
        {"SetTerrainBoxA", {op::set_box_a, 0xFFF8, 12, 0x8003, 0x0001}, 0, 0xFB, 0, 0, 0},
        {"SetTerrainBoxATouching", {op::box_a_touching, 0xFFF8, 12, 0x8003, 0x0001}, 0, 0xFB, 0, 0x8003, 1},
        {"SetTerrainBoxB", {op::set_box_b, 0xFFF8, 12, 0x8003, 0x0001}, 1, 0xFD, 0, 0, 0},
        {"SetTerrainBoxBKeepResults", {op::box_b_keep, 0xFFF8, 12, 0x8003, 0x0001}, 1, 0xFD, 0x1234, 0x5555,
         0xAAAA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        set_flags(0xF9);
        results(0x1234, 0x5555, 0xAAAA);
        std::vector<u16> words = c.words;
        words.push_back(probe);
        ASSERT_TRUE(go(words).yielded());
        const u32 at = 64 + 8 * u32(c.box);
        EXPECT_EQ(m16(at), 0xFFF8);
        EXPECT_EQ(m16(at + 2), 12);
        EXPECT_EQ(m16(at + 4), 0x8003);
        EXPECT_EQ(m16(at + 6), 1);
        EXPECT_EQ(flags(), c.flags_after);
        EXPECT_EQ(m16(80), c.code);
        EXPECT_EQ(m16(82), c.wall);
        EXPECT_EQ(m16(84), c.floor);
        EXPECT_EQ(seen[0].a[2], k_script_rom + 2 * u32(c.words.size()) + 2);
    }
}

// Each enable, disable and terrain choice changes one bit of the flags;
// the masks alone change neither the flags nor the offsets.
TEST_F(TerrainTest, EnableDisableAndChoiceChangeOneBit)
{
    struct Case {
        u16 op;
        u8 from_ff, from_00;
    };
    const Case cases[] = {
        {op::enable_a, 0xFF, 0x02}, {op::disable_a, 0xFD, 0x00}, {op::enable_b, 0xFF, 0x04},
        {op::disable_b, 0xFB, 0x00}, {op::use_main, 0xFE, 0x00}, {op::use_alt, 0xFF, 0x01},
    };
    for (const Case& c : cases) {
        for (u8 from : {u8(0xFF), u8(0x00)}) {
            SCOPED_TRACE(testing::Message() << std::hex << c.op << " from " << int(from));
            SetUp();
            set_flags(from);
            box(0, 1, 2, 3, 4);
            ASSERT_TRUE(go({c.op}).yielded());
            EXPECT_EQ(flags(), from ? c.from_ff : c.from_00);
            EXPECT_EQ(m16(64), 1);  // a disabled box keeps its words
            EXPECT_EQ(m16(70), 4);
        }
    }
    for (int b = 0; b < 2; ++b) {
        SetUp();
        set_flags(0x00);
        box(b, 7, 8, 9, 10);
        ASSERT_TRUE(go({b ? op::masks_b : op::masks_a, 0x0011, 0x0022}).yielded());
        const u32 at = 64 + 8 * u32(b);
        EXPECT_EQ(m16(at), 7);
        EXPECT_EQ(m16(at + 2), 8);
        EXPECT_EQ(m16(at + 4), 0x0011);
        EXPECT_EQ(m16(at + 6), 0x0022);
        EXPECT_EQ(flags(), 0x00);
    }
}

// The branches on the stored results, and D0.w = the masked bits.
TEST_F(TerrainTest, BranchesOnResults)
{
    struct Case {
        const char* what;
        std::vector<u16> words;  // without the offset
        u16 code, wall, floor;
        bool taken;
        int d0;  // D0.w after, -1 not checked
    };
    const Case cases[] = {
        {"wall mask 0 never", {op::branch_wall_mask, 0}, 0, 0xFFFF, 0xFFFF, false, 0},
        {"wall mask hits", {op::branch_wall_mask, 0x0006}, 0, 0x0004, 0, true, 4},
        {"wall mask misses", {op::branch_wall_mask, 0x0003}, 0, 0x0004, 0xFFFF, false, 0},
        {"floor mask 0 never", {op::branch_floor_mask, 0}, 0, 0xFFFF, 0xFFFF, false, 0},
        {"floor mask hits", {op::branch_floor_mask, 0x8001}, 0, 0, 0x8000, true, 0x8000},
        {"not floor mask 0 always", {op::branch_not_floor_mask, 0}, 0, 0xFFFF, 0xFFFF, true, 0},
        {"not floor mask, touching", {op::branch_not_floor_mask, 1}, 0, 0, 3, false, 1},
        {"on floor", {op::branch_on_floor}, 0, 0, 0x0100, true, -1},
        {"on floor, none", {op::branch_on_floor}, 0, 1, 0, false, -1},
        {"off floor", {op::branch_off_floor}, 0, 1, 0, true, -1},
        {"off floor, on it", {op::branch_off_floor}, 0, 0, 2, false, -1},
        {"no wall", {op::branch_no_wall}, 0, 0, 1, true, -1},
        {"no wall, at one", {op::branch_no_wall}, 0, 0x8000, 0, false, -1},
        {"code $05xx", {op::branch_terrain_code, 0x0005}, 0x05A7, 0, 0, true, 0x0005},
        {"code $0005", {op::branch_terrain_code, 0x0005}, 0x0005, 0, 0, false, 0x0005},
        {"code: the operand's high byte ignored", {op::branch_terrain_code, 0xFF05}, 0x0500, 0, 0, true, 0xFF05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        results(c.code, c.wall, c.floor);
        EXPECT_EQ(branches(c.words), c.taken);
        if (c.d0 >= 0 && c.taken) {
            EXPECT_EQ(u16(seen[0].d[0]), u16(c.d0));
            EXPECT_EQ(seen[0].d[0] >> 16, 0u);
        }
    }
}

// Branches run right after a box is set see what the setting left.
TEST_F(TerrainTest, BranchesAfterSettingABox)
{
    results(0x0300, 1, 1);
    EXPECT_TRUE(branches({op::set_box_a, 0, 0, 1, 1, op::branch_off_floor}));
    EXPECT_TRUE(branches({op::set_box_b, 0, 0, 1, 1, op::branch_no_wall}));
    EXPECT_FALSE(branches({op::set_box_a, 0, 0, 1, 1, op::branch_on_floor}));
    EXPECT_TRUE(branches({op::box_a_touching, 0, 0, 0, 1, op::branch_on_floor}));
    EXPECT_FALSE(branches({op::box_a_touching, 0, 0, 0, 1, op::branch_wall_mask, 0xFFFF}));
}

// With no box the move is plain: the fractions and the whole pixels (with
// the carry) are added, the terrain code is 0 and the contact bits stay.
TEST_F(TerrainTest, NoBoxIsAPlainMove)
{
    set_flags(0xF9);
    set_x(0x00054000);  // 5.25
    set_y(0xFFFFC000);  // -0.25
    move_x = 0x00008000;
    move_y = 0x00014000;
    results(0x1234, 0x0011, 0x0022);
    ASSERT_TRUE(go({load, op::move_terrain, probe}).yielded());
    EXPECT_TRUE(g_terrain_in.empty());
    EXPECT_EQ(x(), 0x0005C000u);
    EXPECT_EQ(y(), 0x00010000u);
    EXPECT_EQ(m16(80), 0);
    EXPECT_EQ(m16(82), 0x0011);
    EXPECT_EQ(m16(84), 0x0022);
    const Cpu& r = seen[0];
    EXPECT_EQ(r.d[1], 0xC0000000u);  // the new fraction over the whole-pixel move 0
    EXPECT_EQ(r.d[2], 0x00000002u);  // -1 to 1: the carry counts
    EXPECT_EQ(r.d[4], 0x40000005u);  // the old position, halves exchanged
    EXPECT_EQ(r.d[5], 0xC000FFFFu);
    EXPECT_EQ(r.a[0], 0xFF8010u);
}

// The passes, with a terrain routine that counts its calls and answers as
// the case says. Box A at (+2, -4), box B at (-3, +6); the actor at
// (100.5, 50.75) moves by (+2.75, -1.5); velocity (7 px, 9 px).
TEST_F(TerrainTest, PassesOfTheBoxes)
{
    struct Case {
        const char* what;
        u8 flags;
        std::vector<Answer> answers;
        int calls;
        u32 x, y;            // after
        u16 code, wall, floor;
        u32 vel_x, vel_y;    // after
    };
    const Answer none{}, floor_b{false, 0x0B00, 0, 1}, wall_b{true, 0x0B01, 4, 0}, floor_a{false, 0x0A00, 0, 2},
        wall_a{true, 0x0A01, 8, 0};
    // Moved whole pixels: X 100.5 + 2.75 = 103.25 (+3), Y 50.75 - 1.5 = 49.25 (-1).
    const u32 moved_x = 0x00674000, moved_y = 0x00314000, stopped_x = 0x00644000;
    const Case cases[] = {
        {"A only, no contact", 0x02, {none}, 1, moved_x, moved_y, 0, 0, 0, px(7), px(9)},
        {"A only, floor", 0x02, {floor_a}, 1, moved_x, moved_y, 0x0A00, 0, 2, px(7), 0},
        {"A only, wall", 0x02, {wall_a}, 1, stopped_x, moved_y, 0x0A01, 8, 0, 0, px(9)},
        {"B finds floor, A not tried", 0x06, {floor_b}, 1, moved_x, moved_y, 0x0B00, 0, 1, px(7), px(9)},
        {"B wall without floor, no A", 0x04, {wall_b}, 1, stopped_x, moved_y, 0x0B01, 4, 0, px(7), px(9)},
        {"B no floor, A replaces", 0x06, {wall_b, floor_a}, 2, moved_x, moved_y, 0x0A00, 0, 2, px(7), 0},
        {"B no floor, A at a wall", 0x06, {none, wall_a}, 2, stopped_x, moved_y, 0x0A01, 8, 0, 0, px(9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        set_flags(c.flags);
        box(0, 2, 0xFFFC, 0x8001, 0x0003);
        box(1, 0xFFFD, 6, 0x0004, 0xFFFF);
        results(0x7777, 0x7777, 0x7777);
        ram.put32(actor.motion + 24, px(7)).put32(actor.motion + 28, px(9));
        set_x(0x00648000);
        set_y(0x0032C000);
        move_x = 0x0002C000;
        move_y = 0xFFFE8000;
        g_answers = c.answers;
        Cpu in = actor_cpu();
        ASSERT_TRUE(run_script({load, op::move_terrain, probe}, in).yielded());
        ASSERT_EQ(int(g_terrain_in.size()), c.calls);
        EXPECT_EQ(x(), c.x);
        EXPECT_EQ(y(), c.y);
        EXPECT_EQ(m16(80), c.code);
        EXPECT_EQ(m16(82), c.wall);
        EXPECT_EQ(m16(84), c.floor);
        EXPECT_EQ(m32(24), c.vel_x);
        EXPECT_EQ(m32(28), c.vel_y);
        // Every pass starts from the old position plus its box, with the
        // whole-pixel move and the box's masks sign-extended.
        for (int n = 0; n < c.calls; ++n) {
            const bool b = (c.flags & 0x04) && n == 0;
            const Cpu& t = g_terrain_in[size_t(n)];
            EXPECT_EQ(u16(t.d[1]), 3);
            EXPECT_EQ(u16(t.d[2]), 0xFFFF);
            EXPECT_EQ(u16(t.d[4]), b ? 97 : 102);
            EXPECT_EQ(u16(t.d[5]), b ? 56 : 46);
            EXPECT_EQ(t.d[6], b ? 0x00000004u : 0xFFFF8001u);
            EXPECT_EQ(t.d[7], b ? 0xFFFFFFFFu : 0x00000003u);
        }
        // The routine's registers pass on; A2, A3 and A6 are the script's.
        const Cpu& r = seen[0];
        EXPECT_EQ(r.d[0], 0xD0D0D0D0u);
        EXPECT_EQ(r.a[1], 0xA1A1A1A1u);
        EXPECT_EQ(r.a[2], k_script_rom + 6);
        EXPECT_EQ(r.a[3], actor.motion);
        EXPECT_EQ(r.a[6], actor.obj);
        EXPECT_EQ(r.d[1] >> 16, 0x4000u);  // the new fractions over the whole-pixel moves
        EXPECT_EQ(r.d[2] >> 16, 0x4000u);
        EXPECT_EQ(r.d[4] >> 16, 0x8000u);  // the old fractions over the new position
        EXPECT_EQ(u16(r.d[4]), u16(c.x >> 16));
        EXPECT_EQ(u16(r.d[5]), u16(c.y >> 16));
    }
}

// A fraction that does not carry hands a move of 0 to the terrain routine;
// the new fraction is stored all the same.
TEST_F(TerrainTest, MoveWithoutCarryHandsZero)
{
    set_flags(0x02);
    set_x(0x00054000);  // 5.25 + 0.5
    set_y(0x00050000);
    move_x = 0x00008000;
    ASSERT_TRUE(go({load, op::move_terrain}).yielded());
    ASSERT_EQ(g_terrain_in.size(), 1u);
    EXPECT_EQ(u16(g_terrain_in[0].d[1]), 0);
    EXPECT_EQ(x(), 0x0005C000u);
}

// Bit 0 of the flags picks the alternative routine.
TEST_F(TerrainTest, FlagBitZeroPicksTheAlternative)
{
    TerrainRoutines()[0] = k_flat_floor;
    set_flags(0x03);
    ASSERT_TRUE(go({op::move_terrain}).yielded());
    EXPECT_EQ(g_terrain_in.size(), 1u);
    EXPECT_EQ(calls_of(k_flat_floor), 0);
}

// On a flat floor at Y 100 a falling probe (box A 10 px below the actor)
// that passes the floor lands on it: floor bits 1, velocity Y 0. One that
// ends exactly on the floor height does not land this move.
TEST_F(TerrainTest, FallingOntoAFlatFloor)
{
    struct Case {
        u32 move_y;
        u16 y_after, floor;
        u32 vel_y;
    };
    const Case cases[] = {
        {px(8), 90, 1, 0},        // probe 95 -> 103 passes 100: lands at 100
        {px(5), 90, 0, px(5)},    // probe 95 -> 100 exactly: no landing yet
        {px(4), 89, 0, px(5)},    // short of it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move_y);
        SetUp();
        TerrainRoutines()[0] = k_flat_floor;
        FlatFloorY() = 100;
        set_flags(0x02);
        box(0, 0, 10, 0, 1);
        set_y(px(85));
        ram.put32(actor.motion + 28, px(5));
        move_y = c.move_y;
        ASSERT_TRUE(go({load, op::move_terrain}).yielded());
        EXPECT_EQ(y(), u32(c.y_after) << 16);
        EXPECT_EQ(m16(84), c.floor);
        EXPECT_EQ(m32(28), c.vel_y);
    }
}
