// The tile reveal: the start, the shuffled block order and the patch walk
// of a burst, the row-order fill, the V-int flush, placing a piece's tiles
// (and refusing a tile once the list is full), and a piece's drawing window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

// Entry addresses of the routines under test; k_flush is also the handler that init passes to
// VIntObj_New, as the init test checks through g_vint_handler.
constexpr std::uint32_t k_init = 0x03CC82, k_flush = 0x03CCD4, k_burst = 0x03CCEC, k_next = 0x03CD9C;
constexpr std::uint32_t k_place = 0x03CEF8, k_draw = 0x03CF72, k_director = 0x03CB84;
// The map holds 40 two-byte cells per row, and init clears 1760 bytes of it, which is 880 cells or
// 22 rows; the cursor word keeps only the low half of a map address, $9000 at the start.
constexpr std::uint32_t k_map = 0xFFFF9000, k_cursor = 0xFFFFF4F4, k_cell_x = 0xFFFFF4F6, k_cell_y = 0xFFFFF4F8;
// The list holds 6-byte entries, each a long video command followed by a word, and k_length counts
// bytes rather than entries, so a full list of 42 entries is 252.
constexpr std::uint32_t k_block = 0xFFFFF4FA, k_flusher = 0xFFFFF4FC, k_length = 0xFFFFF4FE, k_list = 0xFFFFF500;
constexpr std::uint32_t k_camera_x = 0xFFFFDFC4, k_camera_y = 0xFFFFDFC8;
// The director block is A4 for a burst and the piece record is A5 or A6. VIntObj_New hands back
// k_flusher_job in A6, and init keeps its low word at k_flusher.
constexpr std::uint32_t k_director_block = 0xFFFF8200, k_piece = 0xFFFF8300, k_flusher_job = 0xFFFF8400;
constexpr std::uint32_t k_piece_script = 0x03CE3E;

// Rand_Next returns these values front first.
std::deque<std::uint16_t> g_draws;
// When set, VIntObj_New fails with D0 = -1 and leaves A1 and A6 alone.
bool g_pool_empty = false;
// Set on every VIntObj_New call, failed ones included.
std::uint32_t g_vint_handler = 0;
// The registers at each Fx_RunScript call: x and y from the low words of D4 and D5, b and d from
// D6 and D7, and D0 and A0 in full.
struct Piece {
    std::uint16_t x, y, b, d;
    std::uint32_t d0, a0;
};
std::vector<Piece> g_pieces;
// X and Y from D4 and D5 and the script address from A2, once per Obj_SpawnBoss call.
struct Spawn {
    std::uint16_t x, y;
    std::uint32_t script;
};
std::vector<Spawn> g_spawns;

}  // namespace

// One draw a call; 0 once the planted draws run out.
QZ_ROUTINE_R_NZ(0x00995A, Rand_Next, (), u32, d0)
{
    if (g_draws.empty()) return 0;
    const std::uint16_t r = g_draws.front();
    g_draws.pop_front();
    return r;
}

// Clears D7.w bytes from A0.
QZ_ROUTINE(0x00999E, Mem_Clear, (u16* d6, u16* d7, u32 a0))
{
    for (u32 i = 0; i < *d7; ++i) *at<qz::mem<u8>>(a0 + i) = 0;
    *d6 = *d7 & 1;
    *d7 = 0xFFFF;
}

// Only A0 is read and kept. On success it returns D0 = 0 with fixed A1 and A6 values, so init
// stores the low word of k_flusher_job.
QZ_ROUTINE_NZ(0x008B7E, VIntObj_New, (u32* d0, u32 a0, u32* a1, u32* a6))
{
    g_vint_handler = a0;
    if (g_pool_empty) {
        *d0 = 0xFFFFFFFF;
        return;
    }
    *a1 = 0xFFFFDEA4;
    *a6 = k_flusher_job;
    *d0 = 0;
}

// Each call appends one Piece, so the size of g_pieces counts the pieces a routine started.
QZ_ROUTINE(0x0091F2, Fx_RunScript,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d1, (void)d2, (void)d3, (void)a1, (void)a2, (void)a3, (void)a4, (void)a5, (void)a6;
    g_pieces.push_back(Piece{u16(*d4), u16(*d5), u16(*d6), u16(*d7), *d0, *a0});
    // The piece script's own work: registers that the caller must not rely on.
    *d4 = *d5 = *d6 = *d7 = 0xDEAD;
}

QZ_ROUTINE(0x008E58, Obj_SpawnBoss,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32 a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d0, (void)d1, (void)d7, (void)a0, (void)a3, (void)a4, (void)a5, (void)a6;
    g_spawns.push_back(Spawn{d4, d5, a2});
}

// Does nothing; the draw test stops at this address, so reaching it marks a piece that left the
// window or the table.
QZ_ROUTINE(0x005406, Op4_Kill, (u32* d0, u32* d2, u32* a0, u32 a6)) { (void)d0, (void)d2, (void)a0, (void)a6; }

namespace {

// SetUp calls GameTest::SetUp first and then resets every global above, so planted draws and logs
// never carry over from one test to the next.
class RevealTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        g_draws.clear();
        g_pool_empty = false;
        g_vint_handler = 0;
        g_pieces.clear();
        g_spawns.clear();
    }
    // Plants the draws and runs one burst with A4 at the director block. The draws are copied, so
    // the caller's vector is left as it was.
    RunResult burst(std::vector<std::uint16_t> draws)
    {
        g_draws.assign(draws.begin(), draws.end());
        Cpu in;
        in.a[4] = k_director_block;
        return run(k_burst, in);
    }
    // For example, cell(33, 20) reads k_map + 2 * 833.
    std::uint16_t cell(int x, int y) const { return ram.get16(k_map + 2 * std::uint32_t(x + 40 * y)); }
};

}  // namespace

TEST_F(RevealTest, InitClearsTheMapAndStartsTheFlusher)
{
    // Fills all 880 cells and plants a word just past them, so the test shows that init clears
    // exactly 1760 bytes.
    for (std::uint32_t a = k_map; a < k_map + 1760; a += 2) ram.put16(a, 1);
    ram.put16(k_map + 1760, 0x7777);
    g_draws = {0x1234};
    const RunResult r = run(k_init);
    EXPECT_EQ(r.cpu.d[0], 0u);
    EXPECT_EQ(ram.get16(k_map), 0);
    EXPECT_EQ(ram.get16(k_map + 1758), 0);
    EXPECT_EQ(ram.get16(k_map + 1760), 0x7777);
    // Column -1, so the first next-cell call lands on column 0, as the row-order test shows.
    EXPECT_EQ(std::int16_t(ram.get16(k_cell_x)), -1);
    EXPECT_EQ(ram.get16(k_cell_y), 0);
    EXPECT_EQ(ram.get16(k_cursor), 0x9000);
    EXPECT_EQ(ram.get16(k_block), 0x1234);
    EXPECT_EQ(g_vint_handler, k_flush);
    EXPECT_EQ(ram.get16(k_flusher), std::uint16_t(k_flusher_job));

    // A second init with the pool empty must return -1 and keep the planted flusher word.
    ram.put16(k_flusher, 0x5555);
    g_pool_empty = true;
    EXPECT_EQ(run(k_init).cpu.d[0], 0xFFFFFFFFu);
    EXPECT_EQ(ram.get16(k_flusher), 0x5555);
}

TEST_F(RevealTest, DirectorStubHandsItsScriptToTheBossSpawner)
{
    Cpu in;
    in.d[4] = 0x64;
    in.d[5] = 0x32;
    run(k_director, in);
    ASSERT_EQ(g_spawns.size(), 1u);
    EXPECT_EQ(g_spawns[0].script, 0x03CB90u);
    EXPECT_EQ(g_spawns[0].x, 0x64);
}

// Blocks come in a fixed shuffled order from any start, each once in 36
// bursts; a burst's figure flies from the block cell and its patch stays
// in rows 0-17.
TEST_F(RevealTest, BurstsTakeEveryBlockOnceInShuffledOrder)
{
    // The high words, $100 and $20, are what the spawn position adds to the block cell's pixel
    // position.
    ram.put32(k_camera_x, 0x01000000).put32(k_camera_y, 0x00200000);
    ram.put16(k_director_block + 28, 40).put16(k_director_block + 30, 3);
    std::vector<std::uint16_t> order;
    std::set<std::uint16_t> seen;
    int max_row = 0;
    for (int i = 0; i < 36; ++i) {
        g_pieces.clear();
        g_spawns.clear();
        // Each burst gets the same draws, so the block order comes from the routine and not from
        // the draws.
        const RunResult r = burst({3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
        const std::uint16_t x = ram.get16(k_block);
        order.push_back(x);
        seen.insert(x);
        // Blocks 0 to 35 lie 9 across and 4 down. For block 22, w = 4 * 4 + 3 = 19 and u = 4 * 2 +
        // 1 = 9, so the spawn X is 152 + 256 + 20 = 428.
        const std::uint16_t w = std::uint16_t(4 * (x % 9) + 3), u = std::uint16_t(4 * (x / 9) + 1);
        EXPECT_EQ(r.cpu.d[4] & 0xFFFF, w);
        EXPECT_EQ(r.cpu.d[5] & 0xFFFF, u);
        EXPECT_EQ(r.cpu.d[7] & 0xFFFF, 5u);
        ASSERT_EQ(g_spawns.size(), 1u);
        EXPECT_EQ(g_spawns[0].x, 8 * w + 0x100 + 20);
        EXPECT_EQ(g_spawns[0].y, 8 * u + 0x20 + 20);
        EXPECT_EQ(g_spawns[0].script, 0x03CDEAu);
        for (const Piece& p : g_pieces) max_row = std::max<int>(max_row, p.y);
    }
    const std::vector<std::uint16_t> first = {1, 22, 15, 27, 25, 14, 5, 6, 29, 34};
    EXPECT_EQ(std::vector<std::uint16_t>(order.begin(), order.begin() + 10), first);
    EXPECT_EQ(seen.size(), 36u);
    EXPECT_EQ(max_row, 17);
    // Both timers became timer 1 less timer 2, each burst again.
    EXPECT_EQ(std::int16_t(ram.get16(k_director_block + 26)), 40 - 36 * 3);
    // Both timers hold the same value after each burst: 40 less 36 lots of 3 is -68.
    EXPECT_EQ(ram.get16(k_director_block + 28), ram.get16(k_director_block + 26));
}

TEST_F(RevealTest, PatchWalkStepsOneOrTwoCells)
{
    struct Case {
        std::uint16_t first, rest;
        std::size_t pieces;
    } cases[] = {{1, 0, 24}, {1, 1, 12}, {0, 0, 25}};
    for (const Case& c : cases) {
        g_pieces.clear();
        ram.put16(k_block, 0);  // the next block is 1: cells (4, 0) on
        std::vector<std::uint16_t> draws = {0, 0, c.first};
        draws.resize(40, c.rest);
        burst(draws);
        ASSERT_EQ(g_pieces.size(), c.pieces) << c.first << c.rest;
        std::uint16_t b = c.first, d = 0;
        std::uint32_t r = c.first;
        for (const Piece& p : g_pieces) {
            EXPECT_EQ(p.b, b);
            EXPECT_EQ(p.d, d);
            EXPECT_EQ(p.x, 4 + b);
            EXPECT_EQ(p.y, d);
            EXPECT_EQ(p.d0, r);
            EXPECT_EQ(p.a0, k_piece_script);
            r = c.rest;
            b = std::uint16_t(b + 1 + c.rest);
            if (b > 4) b = std::uint16_t(b - 5), ++d;
        }
    }
}

TEST_F(RevealTest, NextCellFillsTheFreeCellsInRowOrder)
{
    g_draws = {0};
    run(k_init);
    Cpu in;
    RunResult r = run(k_next, in);
    EXPECT_EQ(r.cpu.d[0], 0u);
    ASSERT_EQ(g_pieces.size(), 1u);
    EXPECT_EQ(g_pieces[0].x, 0);
    EXPECT_EQ(g_pieces[0].y, 0);
    // One free cell is taken, and the cursor moves on one word.
    EXPECT_EQ(ram.get16(k_cursor), 0x9002);

    // Revealed cells are passed over, across the end of a row.
    for (int x = 1; x < 40; ++x) ram.put16(k_map + 2 * std::uint32_t(x), 1);
    // Columns 1 to 39 of row 0 and cell (0, 1) are marked, so the next free cell is (1, 1), 42
    // cells in.
    ram.put16(k_map + 80, 1);
    in.d[4] = 0x12340000;  // the wrap to a new row clears the whole register
    r = run(k_next, in);
    // Exactly 1 shows that the row wrap cleared the high word of D4.
    EXPECT_EQ(r.cpu.d[4], 1u);
    EXPECT_EQ(r.cpu.d[5] & 0xFFFF, 1u);
    EXPECT_EQ(g_pieces.back().x, 1);
    EXPECT_EQ(g_pieces.back().y, 1);
    EXPECT_EQ(ram.get16(k_cursor), 0x9000 + 2 * 42);
    EXPECT_EQ(ram.get16(k_cell_x), 1);
    EXPECT_EQ(ram.get16(k_cell_y), 1);

    // A full map: 1, nothing stored, no piece.
    for (std::uint32_t a = k_map; a < k_map + 1760; a += 2) ram.put16(a, 1);
    g_pieces.clear();
    r = run(k_next, in);
    EXPECT_EQ(r.cpu.d[0], 1u);
    EXPECT_TRUE(g_pieces.empty());
    // On a full map the cursor and the cell position keep the values from the last call that found
    // a cell.
    EXPECT_EQ(ram.get16(k_cursor), 0x9000 + 2 * 42);
    EXPECT_EQ(ram.get16(k_cell_x), 1);
    EXPECT_EQ(ram.get16(k_cell_y), 1);
}

TEST_F(RevealTest, FlushSendsEveryQueuedEntryOnce)
{
    // Only bytes / 6 entries are sent: none, then one, then two, which leaves the third entry
    // planted. Each sends its long to A0 and its word to A1, and the length is then reset to 0.
    for (std::uint16_t bytes : {0, 6, 12}) {
        for (int k = 0; k < 3; ++k)
            ram.put32(k_list + 6 * std::uint32_t(k), 0x40000003u + (std::uint32_t(k) << 16))
                .put16(k_list + 6 * std::uint32_t(k) + 4, std::uint16_t(0x6300 + k));
        ram.put16(k_length, bytes);
        Cpu in;
        in.a[0] = 0xC00004;
        in.a[1] = 0xC00000;
        run(k_flush, in);
        std::string want;
        for (int k = 0; k < bytes / 6; ++k) {
            char line[64];
            std::snprintf(line, sizeof line, "W32 C00004 4%03X0003\nW16 C00000 %04X\n", k, 0x6300 + k);
            want += line;
        }
        EXPECT_EQ(port_lines(), want) << bytes;
        EXPECT_EQ(ram.get16(k_length), 0);
    }
}

// The piece moves onto its cell and shows the old tile; the new tile is
// queued for plane B with its video write command; the list holds 42.
TEST_F(RevealTest, PlaceTileQueuesTheNewTileUntilTheListIsFull)
{
    constexpr std::uint32_t k_old = 0xFFFF0000, k_new = 0xFFFF4000;
    ram.put32(0xFFFFE096, k_old).put32(0xFFFFE0A2, k_new).put16(0xFFFFEE36, 0xE000);
    ram.put32(k_camera_x, 0x00500000).put32(k_camera_y, 0x00100000);
    const int x = 33, y = 20;
    // The old map has 256 bytes per row after a 4-byte lead, while the new map has 40 cells per
    // row. Here o = 66 + 5120 = $1442.
    const std::uint16_t o = 2 * x + 256 * y;
    ram.put16(k_old + 4 + o, 0x0100).put16(k_new + 4 + 2 * (x + 40 * y), 0x0007);
    ram.put16(k_piece + 48, x).put16(k_piece + 52, y);
    Cpu in;
    in.a[5] = k_piece;
    const RunResult r = run(k_place, in);
    EXPECT_EQ(r.cpu.d[0] & 0xFFFF, o);
    // 8 * 33 + $50 = 344, and the Y check below gives 8 * 20 + $10 = 176.
    EXPECT_EQ(ram.get16(k_piece + 46), 8 * x + 0x50);
    EXPECT_EQ(ram.get16(k_piece + 50), 8 * y + 0x10);
    EXPECT_EQ(r.cpu.d[4] & 0xFFFF, 8u * x + 0x50);
    EXPECT_EQ(cell(x, y), 1);
    EXPECT_EQ(ram.get16(k_piece + 18), 0x0100 + 1226);
    // a = $E000 + $1442 = $F442: $40000000 + ($3442 << 16) + 3.
    const std::uint32_t command = 0x74420003;
    EXPECT_EQ(ram.get32(k_list), command);
    EXPECT_EQ(ram.get16(k_list + 4), 0x6383);
    EXPECT_EQ(ram.get16(k_length), 6);
    EXPECT_EQ(r.cpu.d[1], 0x6383u);
    EXPECT_EQ(r.cpu.d[2], command);

    // 41 entries queued: one more fits, which makes 42.
    ram.put16(k_length, 41 * 6);
    run(k_place, in);
    EXPECT_EQ(ram.get16(k_length), 42 * 6);
    EXPECT_EQ(ram.get32(k_list + 41 * 6), command);
    // This word lies inside where a 43rd entry would start at k_list + 252, so it shows that
    // nothing was written past the full list.
    ram.put16(0xFFFFF600, 0xA5A5);
    testing::internal::CaptureStderr();
    // The cell is cleared so the test can see that a refused call still marks it.
    ram.put16(k_map + 2 * (x + 40 * y), 0);
    run(k_place, in);
    run(k_place, in);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ram.get16(k_length), 42 * 6);
    EXPECT_EQ(ram.get16(0xFFFFF600), 0xA5A5);
    EXPECT_EQ(cell(x, y), 1);  // refused, still marked revealed
    EXPECT_EQ(r.cpu.d[1], 0x6383u);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;  // reported once
}

// The vertical window is screen Y -128 to 239; the 60th sprite is the last.
TEST_F(RevealTest, DrawTileKeepsThePieceInsideTheWindowAndTheTable)
{
    struct Case {
        std::int16_t screen_y;
        std::uint16_t count;
        bool drawn;
    } cases[] = {{239, 3, true}, {-128, 3, true}, {240, 3, false}, {-129, 3, false}, {10, 59, true}, {10, 60, false}};
    ram.put32(k_camera_x, 0x00400000).put32(k_camera_y, 0x00300000);
    ram.put16(k_piece + 18, 0x4567);
    for (const Case& c : cases) {
        // The sprite count sits at $FFFF9DD6 and the next-entry pointer at $FFFF9B54, over 8-byte
        // entries that start at $FFFF9B56.
        ram.put16(0xFFFF9DD6, c.count).put16(0xFFFF9B54, 0x9B56 + 8 * c.count);
        const std::uint32_t e = 0xFFFF9B56 + 8u * c.count;
        Cpu in;
        in.a[6] = k_piece;
        // The camera is subtracted, so screen X is 5 and screen Y is c.screen_y.
        in.d[4] = 0x40 + 5;
        in.d[5] = std::uint16_t(0x30 + c.screen_y);
        // A piece that ends leaves through the kill in place of its caller.
        const RunResult r = run(k_draw, in, stop_at(0x005406));
        EXPECT_EQ(r.end == End::address, !c.drawn) << c.screen_y << " " << c.count;
        if (!c.drawn) continue;
        // The entry stores Y and X plus 128, so screen Y -128 is written as 0. The byte at +3
        // links to the next sprite as count + 1, and the tile word comes from piece + 18.
        EXPECT_EQ(ram.get16(e), std::uint16_t(c.screen_y + 128));
        EXPECT_EQ(ram.get8(e + 3), c.count + 1);
        EXPECT_EQ(ram.get16(e + 4), 0x4567);
        EXPECT_EQ(ram.get16(e + 6), 5 + 128);
        EXPECT_EQ(ram.get8(0xFFFF9DD7), c.count + 1);
        EXPECT_EQ(ram.get16(0xFFFF9B54), 0x9B56 + 8 * (c.count + 1));
        EXPECT_EQ(r.cpu.a[0], e + 8);
    }
}
