// Terrain dispatch and the terrain routines without a map: the choice by
// the grounded flag, no terrain, the flat floor and its set-up, the street's
// floors and the arena's floor, with the register words each one writes.
#include <gtest/gtest.h>

#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

// k_flat and k_flat_rest are also the values the set-up routines store into the two terrain slots.
constexpr std::uint32_t k_move_scene = 0x010DCA, k_no_terrain = 0x010DFE, k_script_set_flat = 0x010E08,
                        k_set_flat = 0x010E0A, k_flat = 0x010E20, k_flat_rest = 0x010E46, k_street = 0x010E72,
                        k_arena = 0x010F04;
// The terrain slot pair holds two longs: the routine for bit 0 clear first, then the one for bit 0
// set. Next come the flat floor's Y word and the motion object, whose first byte's bit 0 the
// dispatch tests.
constexpr std::uint32_t k_terrain = 0xFFFFEA1A, k_flat_y = 0xFFFFEA22, k_motion = 0xFFFFB000;

class Terrain : public GameTest {
protected:
    // The contract's registers, with marked high words.
    static Cpu at(int x, int y, int dx, int dy, std::uint16_t floor_mask)
    {
        Cpu in;
        in.d[0] = 0xD0D0D0D0;
        in.d[1] = 0x11110000u | std::uint16_t(dx);
        in.d[2] = 0x22220000u | std::uint16_t(dy);
        in.d[3] = 0x33333333;
        in.d[4] = 0x44440000u | std::uint16_t(x);
        in.d[5] = 0x55550000u | std::uint16_t(y);
        // The low word of D6 starts as all ones so that its clearing to 0 is visible.
        in.d[6] = 0x6666FFFF;
        in.d[7] = 0x77770000u | floor_mask;
        in.a[3] = k_motion;
        return in;
    }
    // The registers a terrain routine leaves: the point reached, the floor
    // bits, D3 and D6 cleared, the rest as they went in.
    static Cpu reached(const Cpu& in, int x, int y, std::uint32_t d7)
    {
        // reached() starts from the input, so D0-D2 and the address registers must come back
        // unchanged unless a test overrides D0. D7 is given whole, so a test states whether its
        // high word survives.
        Cpu want = in;
        want.d[3] = want.d[6] = 0;
        want.d[4] = 0x44440000u | std::uint16_t(x);
        want.d[5] = 0x55550000u | std::uint16_t(y);
        want.d[7] = d7;
        return want;
    }
};

// One move: the start point, the move, the floor mask, the expected Y and the whole of D7, which
// is 0 when nothing lands and otherwise the floor's bit.
struct Landing {
    const char* what;
    int x, y, dx, dy;
    // Bit 0 enables the floor at 200, or the arena's floor at 212. On the street, bit 1 enables
    // the raised floor at 96 and bit 2 the one at 108.
    std::uint16_t mask;
    int want_y;
    std::uint32_t want_d7;
};

}  // namespace

TEST_F(Terrain, FlatFloorLandsOnlyFromAboveMovingDown)
{
    // A landing needs bit 0, a downward move, a start at or above the floor and an end at or below
    // it. 190 + 15 = 205 is clamped to 200 with D7 = 1. A start at 201, or a move of 0, keeps the
    // computed Y and leaves D7 at 0.
    const Landing cases[] = {
        {"falls past the floor and lands", 10, 190, 3, 15, 1, 200, 1},
        {"without bit 0 falls through", 10, 190, 3, 15, 0, 205, 0},
        {"on the floor without moving: no landing", 10, 200, 3, 0, 1, 200, 0},
        {"on the floor moving down lands again", 10, 200, 3, 1, 1, 200, 1},
        {"below the floor never lands", 10, 201, 3, 5, 1, 206, 0},
        {"moving up", 10, 195, 3, -4, 1, 191, 0},
    };
    ram.put16(k_flat_y, 200);
    for (const Landing& c : cases) {
        SCOPED_TRACE(c.what);
        const Cpu in = at(c.x, c.y, c.dx, c.dy, c.mask);
        const RunResult r = run(k_flat, in);
        Cpu want = reached(in, c.x + c.dx, c.want_y, c.want_d7);
        // D0.w takes the floor's 200 in every case, landing or not, and its high word keeps the
        // marker.
        want.d[0] = 0xD0D00000u | 200;
        EXPECT_TRUE(same_cpu(want, r.cpu));
    }
}

TEST_F(Terrain, FlatFloorRestKeepsAGroundedObjectWithinAPixel)
{
    // With bit 0 set, an end within a pixel above the floor goes back onto it: 199 returns to 200,
    // but 198 does not. A downward move from the floor (206) is put back too; a start below the
    // floor (210 + 3) is not.
    struct Case {
        const char* what;
        int y, dy;
        std::uint16_t mask;
        int want_y, want_d0;
        std::uint32_t want_d7;
    } cases[] = {
        {"a pixel up snaps back", 200, -1, 1, 200, 200, 0x77770001},
        {"two pixels up leaves the floor", 200, -2, 1, 198, 199, 0},
        {"down is snapped back too", 200, 6, 1, 200, 200, 0x77770001},
        {"below the floor", 210, 3, 1, 213, 200, 0},
        {"without bit 0", 200, -1, 0, 199, 200, 0},
    };
    ram.put16(k_flat_y, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // X moves 50 - 7 = 43 in every case, so only Y, D0 and D7 vary.
        const Cpu in = at(50, c.y, -7, c.dy, c.mask);
        const RunResult r = run(k_flat_rest, in);
        Cpu want = reached(in, 43, c.want_y, c.want_d7);
        want.d[0] = 0xD0D00000u | std::uint16_t(c.want_d0);
        EXPECT_TRUE(same_cpu(want, r.cpu));
    }
}

TEST_F(Terrain, StreetFloorsByLevelAndPlace)
{
    // The raised floors depend on X after the move. Places 16 through 336 are on them, while 10,
    // 15 and 337 are not. X 400 falls on the next floor, at place 78.
    const Landing cases[] = {
        {"street level lands at 200", 40, 190, 0, 20, 1, 200, 0x77770001},
        {"street level without bit 0", 40, 190, 0, 20, 6, 210, 0},
        {"X 0 (h 0) falls through the raised level", 0, 90, 0, 30, 7, 120, 0},
        {"X 100 (h 109): the floor at 96", 100, 90, 0, 30, 7, 96, 0x77770002},
        {"X 100 below 96 lands at 108 under bit 2", 100, 100, 0, 30, 7, 108, 0x77770004},
        {"X 100 above 96 without reaching it", 100, 80, 0, 10, 2, 90, 0},
        {"X 308 (h 337) is past the floors", 308, 90, 0, 30, 7, 120, 0},
        {"X 307 (h 336) is on them", 307, 90, 0, 30, 7, 96, 0x77770002},
        {"X 9 (h 10) is before them", 9, 90, 0, 30, 7, 120, 0},
        {"X 14 (h 15) too", 14, 90, 0, 30, 7, 120, 0},
        {"X 15 (h 16) is on them", 15, 90, 0, 30, 7, 96, 0x77770002},
        {"X 400 (h 438, the next floor's 78)", 400, 90, 0, 30, 7, 96, 0x77770002},
    };
    for (const Landing& c : cases) {
        SCOPED_TRACE(c.what);
        const Cpu in = at(c.x, c.y, c.dx, c.dy, c.mask);
        const RunResult r = run(k_street, in);
        // Only Y, D7, D3 and D6 are compared here, so a case need not spell out D0.
        EXPECT_EQ(std::int16_t(r.cpu.d[5]), c.want_y);
        EXPECT_EQ(r.cpu.d[7], c.want_d7);
        EXPECT_EQ(r.cpu.d[3], 0u);
        EXPECT_EQ(r.cpu.d[6], 0u);
        // Only the street-level cases start below 108, so D0 is compared just for them.
        if (c.y > 108) {
            EXPECT_EQ(r.cpu.d[0], in.d[0]);  // D0 only on the raised level
        }
    }
    // D0 = the floor's number : the place on it.
    EXPECT_EQ(run(k_street, at(400, 90, 0, 0, 0)).cpu.d[0], 0x0001004Eu);
    // D0 reflects the point after the move, X 95 + 5 = 100, which is place 109 ($6D) on floor 0,
    // as in the X 100 case.
    EXPECT_EQ(run(k_street, at(95, 90, 5, 0, 0)).cpu.d[0], 0x0000006Du);
}

TEST_F(Terrain, ArenaFloorSpansX148To518)
{
    // The test uses X after the move: 140 + 7 = 147 falls to 220, while 140 + 8 = 148 lands at
    // 212. At 519, reaching exactly 212 still does not land.
    const Landing cases[] = {
        {"X 147 falls", 140, 200, 7, 20, 1, 220, 0},     {"X 148 lands", 140, 200, 8, 20, 1, 212, 1},
        {"X 518 lands", 518, 200, 0, 12, 1, 212, 1},     {"X 519 falls", 519, 200, 0, 12, 1, 212, 0},
        {"below the floor falls", 300, 213, 0, 5, 1, 218, 0},
    };
    for (const Landing& c : cases) {
        SCOPED_TRACE(c.what);
        const Cpu in = at(c.x, c.y, c.dx, c.dy, c.mask);
        const RunResult r = run(k_arena, in);
        EXPECT_TRUE(same_cpu(reached(in, c.x + c.dx, c.want_y, c.want_d7), r.cpu));
    }
}

TEST_F(Terrain, NoTerrainMovesFreelyAndKeepsD3)
{
    // The no-terrain routine keeps D3, unlike the floor routines. It zeroes all of D6 and D7 and
    // adds the move: (10 - 3, 20 + 7) = (7, 27).
    const Cpu in = at(10, 20, -3, 7, 0xFFFF);
    const RunResult r = run(k_no_terrain, in);
    Cpu want = in;
    want.d[4] = 0x44440000u | 7;
    want.d[5] = 0x55550000u | 27;
    want.d[6] = want.d[7] = 0;
    EXPECT_TRUE(same_cpu(want, r.cpu));
}

TEST_F(Terrain, SettingAFlatFloorInstallsBothRoutinesAndDispatchPicksByTheFlag)
{
    // The floor Y word that the script form reads at A2.
    rom.put16(0x030000, 150);
    Cpu in;
    in.a[2] = 0x030000;
    in.cc("XNZVC");
    const RunResult set = run(k_script_set_flat, in);
    EXPECT_EQ(set.cpu.a[2], 0x030002u);
    EXPECT_EQ(set.cpu.d[0], 150u);
    // These are the low five bits of SR; $10 is X alone.
    EXPECT_EQ(set.cpu.sr & 0x1F, 0x10);  // X kept, the others clear
    EXPECT_EQ(ram.get16(k_flat_y), 150);
    EXPECT_EQ(ram.get32(k_terrain), 0x00010E20u);
    EXPECT_EQ(ram.get32(k_terrain + 4), 0x00010E46u);

    struct Case {
        std::uint8_t flags;
        std::uint32_t routine;
    } cases[] = {{0xFE, k_flat}, {0x01, k_flat_rest}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        ram.put8(k_motion, c.flags);
        // From Y 150 moving up one: k_flat_rest puts 149 back onto the floor.
        const RunResult r = run(k_move_scene, at(0, 150, 0, -1, 1));
        EXPECT_EQ(calls_of(c.routine), 1);
        // A0 is left holding the address of the routine that was called.
        EXPECT_EQ(r.cpu.a[0], c.routine);
        // Grounded snaps back onto the floor; airborne goes up.
        EXPECT_EQ(std::int16_t(r.cpu.d[5]), c.flags & 1 ? 150 : 149);
    }
}

TEST_F(Terrain, SetFlatFloorReplacesAnotherTerrain)
{
    // The slots are preloaded with other addresses to show that both are overwritten.
    ram.put32(k_terrain, 0x0247C6).put32(k_terrain + 4, 0x0247F8);
    Cpu in;
    // D0.w $FFF0 stores -16 as the floor Y, and D0 comes back whole.
    in.d[0] = 0x1234FFF0;
    const RunResult r = run(k_set_flat, in);
    EXPECT_EQ(std::int16_t(ram.get16(k_flat_y)), -16);
    EXPECT_EQ(ram.get32(k_terrain), 0x00010E20u);
    EXPECT_EQ(ram.get32(k_terrain + 4), 0x00010E46u);
    EXPECT_EQ(r.cpu.d[0], in.d[0]);
}

TEST_F(Terrain, AMissingTerrainRoutineIsFatal)
{
    // A slot pointing at an address with no C routine ends the process with exit code 5; the $ is
    // escaped for the regex.
    ram.put32(k_terrain, 0x00031000);
    EXPECT_EXIT(run(k_move_scene, at(0, 0, 0, 0, 0)), ::testing::ExitedWithCode(5),
                ::testing::ContainsRegex("no C for code address \\$031000"));
}
