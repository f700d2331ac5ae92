// Block-map collision: the mover's step order and stops, the cell pointer
// clamped into the map, the shape's column ranges, the hand-over to the
// walker; the walker's climbs, walls, falls and probe; the terrain routines
// that wrap them.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/game/world/map_fixture.h"

using namespace vt::test;

namespace {

// Entry points of the routines these tests run directly, and of the walkers whose calls calls_of
// counts.
constexpr std::uint32_t k_move = 0x011D5E, k_step = 0x011E2C, k_result = 0x011E36, k_walk = 0x0120A2,
                        k_walk_end = 0x01211C, k_walk_probe = 0x01211E, k_walk_right = 0x0121D4,
                        k_walk_left = 0x01238A, k_on_block_map = 0x010DDC, k_airborne = 0x010DE2;
// Scratch words the mover writes. The two longs hold the step routines it picked, and k_move_dx
// holds the signed horizontal move. The terrain code word keeps its old value when nothing moves
// (0x4321 stays), and after a walk it holds the last block's code.
constexpr std::uint32_t k_step_x = 0xFFFFED90, k_step_y = 0xFFFFED94, k_terrain_code = 0xFFFFED98,
                        k_move_dx = 0xFFFFED9A;
// A collision entry stores a shape as an offset from k_map_shapes, so the shapes written here get
// offsets from $200 up, 34 bytes apart.
constexpr std::uint32_t k_shape_area = k_map_shapes + 0x200;  // past the animated-tile table
// The flags byte the terrain routines are given through A3; its values here are 0x00 for airborne
// and 0x01 for grounded.
constexpr std::uint32_t k_motion = 0xFFFFB000;

constexpr int none = 16;  // a column top past the block: no solid pixel

// A shape: solidity bits, then each pixel column's first and last solid row.
struct Shape {
    // Bits ANDed with the wall mask (D6) or floor mask (D7); a solid block whose bits miss the
    // mask is passed, and going up only bit 0 stops a move.
    std::uint16_t solidity;
    // Inclusive row range per pixel column; rows outside it are free, so top 16 with bottom -1 (or
    // 15) is an empty column.
    std::array<int, 16> top, bottom;
};
// All 16 columns get the same range; columns(0x0001, 8) in map row 1 is a floor whose first solid
// pixel is at Y 16 + 8 = 24.
Shape columns(std::uint16_t solidity, int top, int bottom = 15)
{
    Shape s{solidity, {}, {}};
    s.top.fill(top);
    s.bottom.fill(bottom);
    return s;
}
// Pixel columns from `first` on solid from top to bottom, the others free.
Shape wall_from(std::uint16_t solidity, int first)
{
    // Every column starts solid over rows 0-15; setting top to 16 with bottom still 15 empties a
    // column. So wall_from(0x0006, 8) leaves only pixel columns 8-15 solid.
    Shape s = columns(solidity, 0);
    for (int x = 0; x < first; ++x) s.top[std::size_t(x)] = none;
    return s;
}

class BlockMap : public MapTest {
protected:
    // Shapes written so far, and so the index the next add_shape returns; SetUp zeroes it so each
    // case rewrites the area from the start.
    int shapes = 0;

    // A 4 x 3 map of empty blocks, each with its own terrain code 100 + i.
    void SetUp() override
    {
        MapTest::SetUp();
        shapes = 0;
        width = 4;
        height = 3;
        init_layer();
        // Shape 0 has no solidity and no solid column, and every block gets it, so each block has
        // a collision entry and a terrain code before put_shape replaces one.
        const int empty = add_shape(columns(0, none, -1));
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c) put_block(c, r, empty);
    }
    int add_shape(const Shape& s)
    {
        // 34 bytes a shape: the solidity word, then a top byte and a bottom byte for each of 16
        // columns; shape 2 starts at k_shape_area + 68.
        const std::uint32_t at = k_shape_area + 34u * std::uint32_t(shapes);
        rom.put16(at, s.solidity);
        for (int x = 0; x < 16; ++x) {
            // The byte cast stores bottom -1 as 0xFF and none as 16.
            rom.put8(at + 2 + 2 * std::uint32_t(x), std::uint8_t(s.top[std::size_t(x)]));
            rom.put8(at + 3 + 2 * std::uint32_t(x), std::uint8_t(s.bottom[std::size_t(x)]));
        }
        // Post-increment returns the index just written, so the first shape is 0.
        return shapes++;
    }
    // Block (c, r) gets the shape; its terrain code is 100 + its index.
    void put_block(int c, int r, int shape)
    {
        // Blocks are row-major: (1, 1) in the 4-wide map is index 5, terrain code 105, entry at
        // k_map_collision + 20.
        const std::uint32_t i = std::uint32_t(r * width + c);
        // Each 4-byte entry is the shape's offset from k_map_shapes, then the terrain code word.
        rom.put16(k_map_collision + 4 * i, std::uint16_t(k_shape_area - k_map_shapes + 34u * std::uint32_t(shape)));
        rom.put16(k_map_collision + 4 * i + 2, std::uint16_t(100 + i));
    }
    // Each call writes a new shape, even one equal to an earlier shape.
    void put_shape(int c, int r, const Shape& s) { put_block(c, r, add_shape(s)); }

    // The low words carry the move's inputs. The high words are marker patterns, so a result can
    // show whether a routine cleared a whole register (0) or just its low word (e.g. 0x66660000).
    static Cpu move(int x, int y, int dx, int dy, std::uint16_t wall, std::uint16_t floor)
    {
        Cpu in;
        in.d[1] = 0x11110000u | std::uint16_t(dx);
        in.d[2] = 0x22220000u | std::uint16_t(dy);
        in.d[4] = 0x44440000u | std::uint16_t(x);
        in.d[5] = 0x55550000u | std::uint16_t(y);
        in.d[6] = 0x66660000u | wall;
        in.d[7] = 0x77770000u | floor;
        return in;
    }
    // Only the signed low word is read, so a position-form high word is dropped; D4 0xFFFFFFFC
    // gives -4.
    static int x_of(const RunResult& r) { return std::int16_t(r.cpu.d[4]); }
    static int y_of(const RunResult& r) { return std::int16_t(r.cpu.d[5]); }
};

}  // namespace

// Every pixel a wrong order would enter first is solid for both masks, so
// only the right order reaches the end of the line.
TEST_F(BlockMap, StepsFollowTheLineWithTheVerticalAxisMajorOnATie)
{
    struct Case {
        int dx, dy;
        const char* order;
    } cases[] = {{3, 1, "RDRR"}, {2, 2, "RDRD"}, {0, 4, "DDDD"}, {4, 1, "RRDRR"}, {1, 3, "DRDD"}};
    const int x0 = 2, y0 = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        SetUp();
        // Grids are indexed [column][row] over one 16 x 16 block.
        std::vector<std::vector<bool>> solid(16, std::vector<bool>(16, false)), path = solid;
        int x = x0, y = y0, rights = c.dx, downs = c.dy;
        path[x][y] = true;
        for (const char* s = c.order; *s; ++s) {
            if (*s == 'R') {
                if (downs) solid[x][y + 1] = true;  // a down step here is wrong
                path[++x][y] = true;
                --rights;
            } else {
                if (rights) solid[x + 1][y] = true;  // a right step here is wrong
                path[x][++y] = true;
                --downs;
            }
        }
        // Solidity 3 matches both the wall mask 1 and the floor mask 2 passed below.
        Shape shape = columns(0x0003, none, -1);
        for (int col = 0; col < 16; ++col)
            for (int row = 0; row < 16; ++row) {
                // A path pixel stays free even when an earlier step marked it as a wrong turn.
                if (path[col][row]) solid[col][row] = false;
                if (!solid[col][row]) continue;
                if (shape.top[col] == none) shape.top[col] = row;
                shape.bottom[col] = row;
            }
        // A shape keeps only a top and a bottom per column, so any gap between solid pixels turns
        // solid; this check makes sure no such filled row covers the path.
        for (int col = 0; col < 16; ++col)
            for (int row = shape.top[col]; row <= shape.bottom[col]; ++row) ASSERT_FALSE(path[col][row]);
        put_shape(0, 0, shape);
        const RunResult r = run(k_move, move(x0, y0, c.dx, c.dy, 0x0001, 0x0002));
        EXPECT_EQ(x_of(r), x0 + c.dx);
        EXPECT_EQ(y_of(r), y0 + c.dy);
        // An axis that ran out clears its register whole; one that never
        // moved only its low word.
        EXPECT_EQ(r.cpu.d[6], c.dx ? 0u : 0x66660000u);
        // The floor axis always ran out here, and D3 is block 0's terrain code 100 with a clear
        // high word; no floor met with steps left means no walker call.
        EXPECT_EQ(r.cpu.d[7], 0u);
        EXPECT_EQ(r.cpu.d[3], 100u);
        EXPECT_EQ(calls_of(k_walk_right), 0);
    }
}

TEST_F(BlockMap, NoMovementChangesOnlyTheResultRegisters)
{
    ram.put16(k_terrain_code, 0x4321);
    Cpu in = move(20, 30, 0, 0, 0xFFFF, 0xFFFF);
    in.d[0] = 0xABCD1234;
    in.d[3] = 0x12345678;
    const RunResult r = run(k_move, in);
    Cpu want = in;
    // Only D0's low word is cleared; D3, D6 and D7 are cleared whole, and all other registers come
    // back unchanged.
    want.d[0] = 0xABCD0000;
    want.d[3] = want.d[6] = want.d[7] = 0;
    EXPECT_TRUE(same_cpu(want, r.cpu));
    EXPECT_EQ(ram.get16(k_terrain_code), 0x4321);
    EXPECT_EQ(ram.get16(k_move_dx), 0);
}

TEST_F(BlockMap, ScratchHoldsTheMoveAndTheResultsCarryTheCellAndRow)
{
    // From (20, 40) by (-3, 5): the end point (17, 45) is column 17 >> 4 = 1, row 45 >> 4 = 2,
    // block 2 x 4 + 1 = 9.
    const RunResult r = run(k_move, move(20, 40, -3, 5, 0, 0));
    // The step routines stored for a leftward, downward move.
    EXPECT_EQ(ram.get32(k_step_x), 0x011EDAu);
    EXPECT_EQ(ram.get32(k_step_y), 0x011F66u);
    EXPECT_EQ(std::int16_t(ram.get16(k_move_dx)), -3);
    EXPECT_EQ(r.cpu.d[4], 0x00010011u);  // column 1 : X 17
    EXPECT_EQ(r.cpu.d[5], 0x0002002Du);  // row 2 : Y 45
    EXPECT_EQ(r.cpu.d[0], 0x000D0020u);  // Y AND 15 : row x 16
    EXPECT_EQ(r.cpu.d[3] & 0xFFFF, 100u + 2 * 4 + 1);
}

TEST_F(BlockMap, MoverStopsEachAxisAtTheFirstSolidPixel)
{
    struct Case {
        const char* what;
        Shape shape;
        int x, y, dx, dy;
        std::uint16_t wall, floor;
        int want_x, want_y;
        std::uint32_t want_d6, want_d7;
    } cases[] = {
        {"a wall stops X on the last free pixel, the fall goes on", wall_from(0x0006, 8), 4, 2, 6, 3, 0x0002, 0x0008,
         7, 5, 0x66660002, 0},
        {"a floor stops a fall above it; no wall mask without dx", columns(0x0005, 10), 5, 2, 0, 12, 0xFFFF, 0x0001,
         5, 9, 0x66660000, 0x77770001},
        {"a ceiling stops a rise below it", columns(0x0001, 0, 3), 5, 9, 0, -8, 0, 0xFFFF, 5, 4, 0x66660000,
         0x77770001},
        {"going up only bit 0 counts: a block without it is passed", columns(0x0006, 0), 5, 9, 0, -5, 0xFFFF, 0xFFFF,
         5, 4, 0x66660000, 0},
        {"the same masks stop a rise through a bit-0 block at once", columns(0x0007, 0), 5, 9, 0, -5, 0xFFFF, 0xFFFF,
         5, 9, 0x66660000, 0x77770001},
        {"a mask that matches no bit passes a solid block", columns(0x0010, 0), 5, 2, 3, 3, 0x000F, 0x000F, 8, 5, 0,
         0},
        {"a start inside a solid pixel is not tested", columns(0x0001, 0, 1), 5, 1, 0, 6, 0, 0x0001, 5, 7,
         0x66660000, 0},
    };
    // Each case starts from an empty map with its shape in block (0, 0). In the first, X from 4 by
    // 6 stops at 7, before pixel column 8.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        put_shape(0, 0, c.shape);
        const RunResult r = run(k_move, move(c.x, c.y, c.dx, c.dy, c.wall, c.floor));
        EXPECT_EQ(x_of(r), c.want_x);
        EXPECT_EQ(y_of(r), c.want_y);
        EXPECT_EQ(r.cpu.d[6], c.want_d6);
        EXPECT_EQ(r.cpu.d[7], c.want_d7);
    }
}

TEST_F(BlockMap, AShapeColumnIsSolidFromItsTopToItsBottomOnly)
{
    // Only pixel column 5 is solid, rows 4-9; in block (1, 1) that is X 21, Y 20-25.
    Shape s = columns(0x0001, none, -1);
    s.top[5] = 4;
    s.bottom[5] = 9;
    put_shape(1, 1, s);
    struct Case {
        int y, dy, want_y;
        std::uint16_t want_bits;
    } cases[] = {
        {16, 8, 19, 1},   // falls onto row 4
        {26, 4, 30, 0},   // row 10 and below are free
        {28, -5, 26, 1},  // rises into row 9
        {16, 2, 18, 0},   // rows 0-3 are free
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        // The map is the same for every case, so there is no reset. Falling from 16 by 8 stops at
        // 19, above Y 20.
        const RunResult r = run(k_move, move(21, c.y, 0, c.dy, 0, 0x0001));
        EXPECT_EQ(y_of(r), c.want_y);
        EXPECT_EQ(r.cpu.d[7] & 0xFFFF, c.want_bits);
    }
}

// A wall of some pixel columns in map column 0 or 3 (the last): points left
// of and right of the map test those blocks.
TEST_F(BlockMap, PointsOutsideTheMapUseTheNearestColumn)
{
    struct Case {
        const char* what;
        int column, first, last;  // the wall's map column and pixel columns
        int x, dx, want_x;
        std::uint32_t want_d4;
    } cases[] = {
        {"left of the map: column 0's wall", 0, 13, 15, -5, 6, -4, 0xFFFFFFFC},
        {"far left: the same wall", 0, 13, 15, -37, 10, -36, 0xFFFDFFDC},
        {"crossing from column -1 to 0 keeps the pointer on column 0", 0, 6, 6, -5, 20, 5, 0x00000005},
        {"at 16 x width: the last column's wall", 3, 0, 1, 66, -4, 66, 0x00040042},
        {"past the map moving right: still the last column", 3, 0, 1, 82, 18, 95, 0x0005005F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Shape s = columns(0x0001, none, -1);
        // Pixel columns first to last are solid full height; the others stay empty.
        for (int x = c.first; x <= c.last; ++x) s.top[std::size_t(x)] = 0, s.bottom[std::size_t(x)] = 15;
        put_shape(c.column, 0, s);
        // Y 5 keeps the point in map row 0.
        const RunResult r = run(k_move, move(c.x, 5, c.dx, 0, 0x0001, 0));
        EXPECT_EQ(x_of(r), c.want_x);
        EXPECT_EQ(r.cpu.d[4], c.want_d4);
        // D6 keeps its high word and gets the wall bit, so every case meets the wall.
        EXPECT_EQ(r.cpu.d[6], 0x66660001u);
    }
}

TEST_F(BlockMap, AFloorMetWithStepsLeftIsWalkedByTheWalker)
{
    // Blocks (0, 1) and (1, 1) give a floor at Y 24 over X 0-31.
    put_shape(0, 1, columns(0x0001, 8));  // floor at Y 24
    put_shape(1, 1, columns(0x0001, 8));
    struct Case {
        int x, dx, dy;
        std::uint32_t walker;
        int want_x;
    } cases[] = {
        {10, 6, 10, k_walk_right, 16},
        {20, -6, 10, k_walk_left, 14},
        {10, 2, 6, k_walk_right, 12},  // the floor meets the line with D1.w = 0: one pixel walked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        // From Y 20 with dy 10 the fall stops at 23. In the first case the walker then takes the
        // rest of X from 10 to 16.
        const RunResult r = run(k_move, move(c.x, 20, c.dx, c.dy, 0x0001, 0x0001));
        EXPECT_EQ(calls_of(c.walker), 1);
        EXPECT_EQ(x_of(r), c.want_x);
        EXPECT_EQ(y_of(r), 23);
        EXPECT_EQ(r.cpu.d[6], 0u);
        EXPECT_EQ(r.cpu.d[7], 0x77770001u);  // the probe under the foot
        // Terrain code of the map row 1 block holding the end X: 100 + 4 + X >> 4.
        EXPECT_EQ(r.cpu.d[3] & 0xFFFF, 100u + 4 + std::uint32_t(c.want_x >> 4));
    }
}

TEST_F(BlockMap, AnUnknownStepRoutineIsFatal)
{
    Cpu in = move(5, 5, 0, 0, 0, 0);
    // A4 and A5 name $012346 as the step routine; the fatal message names that address.
    in.a[6] = k_layer;
    in.a[3] = k_map_cells + 4;
    in.a[4] = in.a[5] = 0xFF012346;
    in.d[1] = in.d[2] = 3;
    EXPECT_EXIT(run(k_step, in), ::testing::ExitedWithCode(5),
                fatal_exactly("Coll_BlockMapStep: step routine $012346", k_step));
}

TEST_F(BlockMap, ALayerNeverSetUpIsANullRead)
{
    // Block 2's entry at offset 8 of a collision table at 0.
    ram.put32(k_layer + f_coll, 0);
    // X 40 is in map column 2, so the mover reads block 2's entry from a table at address 0; the
    // message names $000A.
    EXPECT_EXIT(run(k_move, move(40, 5, 1, 0, 0, 0)), ::testing::ExitedWithCode(5),
                fatal_exactly("a read through a null reference (+$000A)", k_move));
}

TEST_F(BlockMap, ResultConvertsThePositionForm)
{
    // The low word of D4 here is twice the pixel offset, so 0x1C is offset 14. Column -1 gives X
    // -16 + 14 = -2, or 0xFFFFFFFE.
    Cpu in;
    in.d[3] = 0xAAAA0000;
    in.d[4] = 0xFFFF001C;  // column -1, offset 14
    in.d[5] = 0x00030009;
    ram.put16(k_terrain_code, 77);
    const RunResult r = run(k_result, in);
    EXPECT_EQ(r.cpu.d[4], 0xFFFFFFFEu);
    // D5 keeps its row 3 and gets Y 3 x 16 + 9 = 57 ($39); D0 is 9 : 48, and D3's low word gets
    // code 77 ($4D) with its high word kept.
    EXPECT_EQ(r.cpu.d[5], 0x00030039u);
    EXPECT_EQ(r.cpu.d[0], 0x00090030u);
    EXPECT_EQ(r.cpu.d[3], 0xAAAA004Du);
}

// ---- The walker ----------------------------------------------------------

// From X 4, Y 9 on a floor at row 10: the case's ground begins at pixel
// column 5, its last top repeated to column 15.
TEST_F(BlockMap, WalkerFollowsTheFloor)
{
    struct Case {
        const char* what;
        // Pixel columns 0-4 keep top 10; column 12's top is repeated to column 15.
        std::array<int, 8> tops;  // of pixel columns 5-12
        int dx;
        int want_x, want_y;
        std::uint32_t want_d6, want_d7;
    } cases[] = {
        {"dx 0 keeps the point", {10, 10, 10, 10, 10, 10, 10, 10}, 0, 4, 9, 0, 0x77770003},
        {"flat ground", {10, 10, 10, 10, 10, 10, 10, 10}, 6, 10, 9, 0, 0x77770003},
        {"a 1 px rise is climbed", {9, 9, 9, 9, 9, 9, 9, 9}, 6, 10, 8, 0, 0x77770003},
        {"a 1 px per pixel climb", {9, 8, 7, 6, 5, 5, 5, 5}, 4, 8, 5, 0, 0x77770003},
        {"a 2 px rise is a wall", {8, 8, 8, 8, 8, 8, 8, 8}, 6, 4, 9, 0x66660003, 0x77770003},
        {"a 1 px per pixel slope down is followed", {11, 12, 13, 14, 15, 15, 15, 15}, 4, 8, 13, 0, 0x77770003},
        {"a 2 px per pixel slope down is followed", {12, 14, 15, 15, 15, 15, 15, 15}, 2, 6, 13, 0, 0x77770003},
        {"a 3 px per pixel slope leaves the point in the air", {13, 15, 15, 15, 15, 15, 15, 15}, 1, 5, 11, 0, 0},
        {"leftwards on flat ground", {10, 10, 10, 10, 10, 10, 10, 10}, -3, 1, 9, 0, 0x77770003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Shape s = columns(0x0003, 10);
        for (int x = 5; x < 16; ++x) s.top[std::size_t(x)] = c.tops[std::size_t(x < 13 ? x - 5 : 7)];
        put_shape(0, 0, s);
        // dy 0x7FFF and floor mask 0xFFFF. The result bits 3 are the shape's solidity, and the A
        // registers get markers to show the walk leaves them alone.
        Cpu in = move(4, 9, c.dx, 0x7FFF, 0x0003, 0xFFFF);
        in.a[0] = 0xA0A0A0A0;
        in.a[3] = 0xA3A3A3A3;
        in.a[6] = 0xA6A6A6A6;
        const RunResult r = run(k_walk, in);
        EXPECT_EQ(x_of(r), c.want_x);
        EXPECT_EQ(y_of(r), c.want_y);
        EXPECT_EQ(r.cpu.d[6], c.want_d6);
        EXPECT_EQ(r.cpu.d[7], c.want_d7);
        // The walk moves only its own copies.
        EXPECT_EQ(r.cpu.d[1], in.d[1]);
        EXPECT_EQ(r.cpu.d[2], in.d[2]);
        EXPECT_EQ(r.cpu.a[0], in.a[0]);
        EXPECT_EQ(r.cpu.a[3], in.a[3]);
        EXPECT_EQ(r.cpu.a[6], in.a[6]);
    }
}

TEST_F(BlockMap, WalkerSinksTwoPixelsAPixelPastALedge)
{
    Shape s = columns(0x0001, 10);
    for (int x = 8; x < 16; ++x) s.top[std::size_t(x)] = none;
    put_shape(0, 0, s);
    // The floor ends after pixel column 7; X 8, 9 and 10 are past it, and each lowers Y by 2, from
    // 9 to 15, with no floor under the foot.
    const RunResult r = run(k_walk, move(6, 9, 4, 0, 0x0001, 0x0001));
    EXPECT_EQ(x_of(r), 10);
    EXPECT_EQ(y_of(r), 9 + 2 * 3);
    EXPECT_EQ(r.cpu.d[7], 0u);
}

TEST_F(BlockMap, AWallOnTheFirstStepKeepsThePointAndTheBlock)
{
    put_shape(0, 0, columns(0x0001, 10));
    Shape wall = columns(0x0001, 4);
    // Block 1's top at row 4 is 6 px above the foot's floor row 10, so it is a wall.
    put_shape(1, 0, wall);
    // The first step, to X 16, is into block 1, so X stays 15 and the terrain code stays block 0's
    // 100.
    const RunResult r = run(k_walk, move(15, 9, 5, 0, 0x0001, 0x0001));
    EXPECT_EQ(x_of(r), 15);
    EXPECT_EQ(y_of(r), 9);
    EXPECT_EQ(r.cpu.d[6], 0x66660001u);
    EXPECT_EQ(r.cpu.d[7], 0x77770001u);
    EXPECT_EQ(r.cpu.d[3] & 0xFFFF, 100u);
    EXPECT_EQ(ram.get16(k_terrain_code), 100);
}

TEST_F(BlockMap, WalkingAcrossAColumnBoundaryLoadsTheNextBlock)
{
    put_shape(0, 0, columns(0x0001, 10));
    put_shape(1, 0, columns(0x0001, 10));
    // X 14 + 4 = 18 crosses into map column 1, and block 1's code 101 is loaded.
    const RunResult r = run(k_walk, move(14, 9, 4, 0, 0x0001, 0x0001));
    EXPECT_EQ(x_of(r), 18);
    EXPECT_EQ(r.cpu.d[3] & 0xFFFF, 101u);
    EXPECT_EQ(r.cpu.d[7], 0x77770001u);
}

TEST_F(BlockMap, PositionFormEntriesProbeAndConvert)
{
    put_shape(0, 0, columns(0x0005, 10));
    Cpu in;
    // The position form's low word is twice the offset: 8 is X 4, and both entries return it as 4.
    in.d[4] = 0x00000008;  // X 4
    in.d[5] = 0x00000009;
    in.d[6] = 0x66660005;
    in.d[7] = 0x77770004;
    in.a[6] = k_layer;
    in.a[3] = k_map_cells + 4;
    // Shape 1 is the one just added; shape 0 is the empty one from SetUp.
    in.a[0] = k_shape_area + 34 * 1;
    struct Case {
        std::uint32_t routine;
        std::uint32_t want_d6;
    } cases[] = {{k_walk_end, 0}, {k_walk_probe, 0x66660005}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routine);
        const RunResult r = run(c.routine, in);
        EXPECT_EQ(r.cpu.d[4], 0x00000004u);
        EXPECT_EQ(r.cpu.d[5], 0x00000009u);
        EXPECT_EQ(r.cpu.d[6], c.want_d6);
        EXPECT_EQ(r.cpu.d[7], 0x77770004u);
        EXPECT_EQ(r.cpu.a[0], in.a[0]);
    }
}

// ---- The block-map terrain routines ---------------------------------------

TEST_F(BlockMap, BlockMapTerrainChoosesByTheGroundedFlagAndRestoresScratch)
{
    put_shape(0, 1, columns(0x0001, 8));
    struct Case {
        std::uint32_t routine;
        std::uint8_t flags;
        int want_y;
    } cases[] = {
        {k_on_block_map, 0x00, 23},  // airborne: falls 10 onto the floor at 24
        {k_on_block_map, 0x01, 20},  // grounded: walks, dy ignored, and stays in the air
        {k_airborne, 0x01, 23},
    };
    for (const Case& c : cases) {
        // Routine plus flags gives each case its own trace value.
        SCOPED_TRACE(c.routine + c.flags);
        ram.put8(k_motion, c.flags);
        Cpu in = move(4, 20, 0, 10, 0x0001, 0x0001);
        // A0-A6 get distinct markers, with A3 pointing at the flags byte, so a register not
        // restored would show.
        for (int k = 0; k < 7; ++k) in.a[k] = 0x00FF1000u + std::uint32_t(k);
        in.a[3] = k_motion;
        const RunResult r = run(c.routine, in);
        // An airborne fall from Y 20 by 10 stops at 23, above the floor at 24; grounded, the walk
        // ignores dy and Y stays 20.
        EXPECT_EQ(y_of(r), c.want_y);
        EXPECT_EQ(r.cpu.d[1], in.d[1]);
        EXPECT_EQ(r.cpu.d[2], in.d[2]);
        for (int k = 0; k < 7; ++k) EXPECT_EQ(r.cpu.a[k], in.a[k]) << k;
    }
}
