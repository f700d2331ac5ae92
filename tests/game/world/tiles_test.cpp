// Tile streaming: the scroll steps and the columns and rows they queue,
// the wraps in the map and in the plane, the queue's reset and flush, the
// writer's count check, and the whole-window redraw. Queued segments are
// checked where they land: in VRAM, through the chip model.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "runtime/flow.h"
#include "runtime/kestron_platform.h"
#include "tests/game/world/map_fixture.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_draw_screen = 0x012942, k_scroll_step = 0x012A28, k_step_x = 0x012A30,
                        k_queue_column = 0x012A84, k_step_y = 0x012B74, k_flush_if_idle = 0x012CBE,
                        k_reset_queue = 0x012CC6, k_flush = 0x012CDA;
constexpr std::uint32_t k_ctrl = 0xC00004, k_data = 0xC00000, k_frame_busy = 0xFFFFF6FB;

class TilesTest : public MapTest {
protected:
    // The queue as the scene start leaves it.
    void empty_queue() { ram.put32(k_queue_ptr, k_queue).put16(k_queue, 0); }
    std::uint32_t queue_end() const { return ram.get32(k_queue_ptr); }

    static Cpu ports()
    {
        Cpu in = on_layer();
        in.a[0] = k_ctrl;
        in.a[1] = k_data;
        return in;
    }
    // The chip in its game mode (two-word commands) with the V-int's
    // auto-increment of 2.
    static void vdp_ready()
    {
        hw::port_write16(k_ctrl, 0x8134);
        hw::port_write16(k_ctrl, 0x8F02);
    }
    RunResult flush()
    {
        vdp_ready();
        return run(k_flush, ports());
    }

    // The four name-table words of map block (mc, mr) at plane tile (tc, tr).
    void expect_block(int mc, int mr, int tc, int tr)
    {
        const std::uint32_t name = field(f_name), stride = field(f_pstride);
        for (int k = 0; k < 4; ++k) {
            const std::uint32_t a = name + 2 * std::uint32_t(tc + (k & 1)) + std::uint32_t(tr + (k >> 1)) * stride;
            const std::uint16_t want = std::uint16_t(block_tile(width, mc, mr, k) + first_tile);
            if (vram_word(a) != want) {
                ADD_FAILURE() << "block (" << mc << ", " << mr << ") corner " << k << " at tile (" << tc << ", "
                              << tr << "): VRAM $" << std::hex << a << " holds $" << vram_word(a);
                return;
            }
        }
    }
    // 16 blocks of map column mc from map row top, at plane column tc from
    // plane row pr, both wrapping.
    void expect_column(int mc, int top, int tc, int pr)
    {
        SCOPED_TRACE("column " + std::to_string(mc));
        const int ph = field(f_pheight);
        for (int j = 0; j < 16; ++j) expect_block(mc, (top + j) % height, tc, (pr + 2 * j) % ph);
    }
    // 22 blocks of map row mr from map column left, at plane row tr from
    // plane column pc.
    void expect_row(int mr, int left, int pc, int tr)
    {
        SCOPED_TRACE("row " + std::to_string(mr));
        const int pw = field(f_pwidth);
        for (int j = 0; j < 22; ++j) expect_block((left + j) % width, mr, (pc + 2 * j) % pw, tr);
    }
};

}  // namespace

TEST_F(TilesTest, StepXTakesAtMost16PxAndQueuesOnACrossing)
{
    struct Case {
        const char* what;
        std::int16_t pending;
        std::uint16_t x;
        std::uint16_t want_x;
        std::int16_t want_pending, want_d1;
        int want_d0;  // the column counter step queued, 0 for none
    } cases[] = {
        {"nothing pending", 0, 10, 10, 0, 0, 0},
        {"+5 from 10: no boundary", 5, 10, 15, 0, 5, 0},
        {"+5 from 12: one column", 5, 12, 17, 0, 21, 1},
        {"-5 from 20: one left column", -5, 20, 15, 0, 0, -1},
        {"-5 from 26: no boundary", -5, 26, 21, 0, -5, 0},
        {"+40: 16 px now", 40, 0, 16, 24, 21, 1},
        {"-40: 16 px now", -40, 40, 24, -24, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        init_layer();
        empty_queue();
        set_field(f_pend_x, std::uint16_t(c.pending));
        set_field(f_x, c.x);
        Cpu in = on_layer();
        in.d[0] = in.d[1] = 0x55550000;
        const RunResult r = run(k_step_x, in);
        EXPECT_EQ(field(f_x), c.want_x);
        EXPECT_EQ(std::int16_t(field(f_pend_x)), c.want_pending);
        EXPECT_EQ(queue_end(), c.want_d0 ? k_queue + 196 : k_queue);
        if (c.want_d0) {
            EXPECT_EQ(r.cpu.d[0], std::uint32_t(c.want_d0));
            EXPECT_EQ(r.cpu.d[7] & 0xFFFF, 0xFFFFu);
        } else {
            EXPECT_EQ(r.cpu.d[1], 0x55550000u | std::uint16_t(c.want_d1));
            EXPECT_EQ(r.cpu.d[0], 0x55550000u);
        }
    }
}

TEST_F(TilesTest, PendingMovementIsConsumedOverFrames)
{
    init_layer();
    empty_queue();
    set_field(f_pend_x, 40);
    const std::uint16_t want[][2] = {{16, 24}, {32, 8}, {40, 0}};
    for (const auto& w : want) {
        run(k_scroll_step, on_layer());
        EXPECT_EQ(field(f_x), w[0]);
        EXPECT_EQ(field(f_pend_x), w[1]);
        flush();
    }
    EXPECT_EQ(field(f_col), 1);  // two crossings
}

// From the set-up's state (column counter W - 1, plane column 62) the
// first right crossing draws map column 21 at plane column 42, from the
// row counter (H - 1) and plane row 62 down, wrapping at both bottoms.
TEST_F(TilesTest, TheFirstRightCrossingQueuesColumn21)
{
    init_layer();
    empty_queue();
    set_field(f_pend_x, 16);
    run(k_step_x, on_layer());
    EXPECT_EQ(field(f_col), 0);
    EXPECT_EQ(field(f_pcol), 0);
    // The segment's head: the count and the full command of its first address.
    const std::uint32_t a = 0xC000 + 2 * 42 + 62 * 128;
    EXPECT_EQ(ram.get16(k_queue), 0xFF80);
    EXPECT_EQ(ram.get16(k_queue + 2), 0x4000 | (a & 0x3FFF));
    EXPECT_EQ(ram.get16(k_queue + 4), a >> 14);
    flush();
    expect_column(21, height - 1, 42, 62);
}

TEST_F(TilesTest, ColumnsAndRowsWrapInTheMapAndThePlane)
{
    struct Case {
        const char* what;
        bool wide;
        std::uint16_t name;
        bool row;
        std::uint16_t col, map_row, pcol, prow;
    } cases[] = {
        {"a column from row H - 3", false, 0xC000, false, 7, std::uint16_t(20 - 3), 10, 20},
        {"a column crossing the plane's bottom", false, 0xE000, false, 7, 2, 10, 50},
        {"a row from column W - 5, plane column 62", false, 0xC000, true, std::uint16_t(30 - 5), 4, 62, 10},
        {"a row in the wide layout", true, 0xE000, true, 20, 4, 120, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        init_layer(c.wide, c.name);
        empty_queue();
        set_field(f_col, c.col);
        set_field(f_row, c.map_row);
        set_field(f_pcol, c.pcol);
        set_field(f_prow, c.prow);
        const int ph = field(f_pheight);
        if (c.row) {
            set_field(f_pend_y, 16);
            run(k_step_y, on_layer());
            EXPECT_EQ(queue_end(), k_queue + 268);
            flush();
            // Moving down: the row 15 below the new row counter, at the plane
            // row 30 below the new plane row.
            expect_row((c.map_row + 1 + 15) % height, c.col, c.pcol, (c.prow + 2 + 30) % ph);
        } else {
            Cpu in = on_layer();  // counter step 0, offset 0, plane step 0, offset 0
            run(k_queue_column, in);
            flush();
            expect_column(c.col, c.map_row, c.pcol, c.prow);
        }
    }
}

// A cell is a signed offset from the block table: -8 takes the 8 bytes
// just before it.
TEST_F(TilesTest, ANegativeCellReadsBeforeTheBlockTable)
{
    init_layer();
    rom.put16(k_map_cells + 4 + 2 * (19 * 30 + 21), 0xFFF8);
    rom.put32(k_map_blocks - 8, 0x11112222).put32(k_map_blocks - 4, 0x33334444);
    empty_queue();
    set_field(f_pend_x, 16);
    run(k_step_x, on_layer());
    flush();
    const std::uint16_t t = first_tile;
    const std::uint32_t top = 0xC000 + 2 * 42 + 62 * 128;
    EXPECT_EQ(vram_word(top), 0x1111 + t);
    EXPECT_EQ(vram_word(top + 2), 0x2222 + t);
    EXPECT_EQ(vram_word(top + 128), 0x3333 + t);
    EXPECT_EQ(vram_word(top + 130), 0x4444 + t);
}

// Diagonally across both boundaries on plane B: a column and a row, 464
// bytes, written out in one flush; every later address of a segment is a
// lone first command word, keeping the segment's upper address bits.
TEST_F(TilesTest, ADiagonalStepQueuesAColumnAndARow)
{
    init_layer(false, 0xE000);
    empty_queue();
    set_field(f_pend_x, 20);
    set_field(f_pend_y, 16);
    run(k_scroll_step, on_layer());
    EXPECT_EQ(queue_end(), k_queue + 464);
    EXPECT_EQ(std::int16_t(field(f_pend_x)), 4);
    flush();
    EXPECT_EQ(ram.get16(k_queue), 0);
    EXPECT_EQ(queue_end(), k_queue);
    // The column takes the plane rows of the window before the row step.
    expect_column(21, height - 1, 42, 62);
    expect_row(15, 0, 0, 30);
}

TEST_F(TilesTest, ResetEndsTheOldQueueAndStartsAnew)
{
    struct Case {
        std::uint32_t ptr;
    } cases[] = {{0}, {0xFFFFEF00}};
    for (const Case& c : cases) {
        SetUp();
        ram.put32(k_queue_ptr, c.ptr).put16(k_queue, 0xFF80).put16(0xFFFFEF00, 0x1234);
        const RunResult r = run(k_reset_queue);
        EXPECT_EQ(r.cpu.a[4], c.ptr);
        EXPECT_EQ(ram.get16(0xFFFFEF00), c.ptr ? 0 : 0x1234);
        EXPECT_EQ(queue_end(), k_queue);
        EXPECT_EQ(ram.get16(k_queue), 0);
    }
}

TEST_F(TilesTest, FlushingAnEmptyQueueWritesNothing)
{
    empty_queue();
    Cpu in = ports();
    in.d[0] = 0x77777777;
    in.a[4] = 0x12345678;
    const RunResult r = run(k_flush, in);
    EXPECT_TRUE(port_trace().empty());
    EXPECT_EQ(r.cpu.d[0], 0x77770000u);
    EXPECT_EQ(r.cpu.a[3], k_queue);
    EXPECT_EQ(r.cpu.a[4], 0x12345678u);
}

// A segment of two entries followed by one of one: the port writes in
// order, D0.w the first count, A3 past the end word, A4 the old end.
TEST_F(TilesTest, FlushSendsEachSegmentsEntries)
{
    const std::uint16_t q[] = {0xFFF8, 0x4100, 0x0003, 0xAAAA, 0xBBBB, 0x4180, 0xCCCC, 0xDDDD,
                               0xFFFC, 0x6000, 0x0002, 0xEEEE, 0xFFFF};
    for (std::uint32_t i = 0; i < 13; ++i) ram.put16(k_queue + 2 * i, q[i]);
    ram.put32(k_queue_ptr, k_queue + 26).put16(k_queue + 26, 0x5555);
    const RunResult r = run(k_flush, ports());
    EXPECT_EQ(port_lines(), "W16 C00004 4100\nW16 C00004 0003\nW32 C00000 AAAABBBB\nW16 C00004 4180\n"
                            "W32 C00000 CCCCDDDD\nW16 C00004 6000\nW16 C00004 0002\nW32 C00000 EEEEFFFF\n");
    EXPECT_EQ(r.cpu.d[0] & 0xFFFF, 0xFFF8u);
    EXPECT_EQ(r.cpu.a[3], k_queue + 28);
    EXPECT_EQ(r.cpu.a[4], k_queue + 26);
    EXPECT_EQ(queue_end(), k_queue);
    EXPECT_EQ(ram.get16(k_queue), 0);
}

// The writer's full run: 44 entries from A3, then the segments after it.
TEST_F(TilesTest, WriteTilesSendsAFullRowThenTheRest)
{
    const std::uint32_t at = 0xFFFFEF00;
    for (std::uint32_t i = 0; i < 44; ++i) ram.put16(at + 6 * i, std::uint16_t(0x4000 + 4 * i)).put32(at + 6 * i + 2, i);
    ram.put16(at + 264, 0xFFFC).put16(at + 266, 0x4200).put16(at + 268, 0).put32(at + 270, 0xABCD).put16(at + 274, 0);
    Cpu in = ports();
    in.a[3] = at;
    const RunResult r = run(0x012D06, in);
    ASSERT_EQ(port_trace().size(), 44u * 2 + 3);
    EXPECT_EQ(port_line(port_trace()[86]), "W16 C00004 40AC");
    EXPECT_EQ(port_line(port_trace()[87]), "W32 C00000 0000002B");
    EXPECT_EQ(port_line(port_trace()[90]), "W32 C00000 0000ABCD");
    EXPECT_EQ(r.cpu.a[3], at + 276);
}

TEST_F(TilesTest, TheIdleFlushWaitsWhileAFrameRuns)
{
    for (const bool busy : {true, false}) {
        SetUp();
        init_layer();
        empty_queue();
        set_field(f_pend_x, 16);
        run(k_step_x, on_layer());
        ram.put8(k_frame_busy, busy ? 0xFF : 0);
        vdp_ready();
        run(k_flush_if_idle, ports());
        EXPECT_EQ(port_trace().empty(), busy);
        EXPECT_EQ(queue_end(), busy ? k_queue + 196 : k_queue);
        EXPECT_EQ(ram.get16(k_queue), busy ? 0xFF80 : 0);
    }
}

TEST_F(TilesTest, DrawScreenDrawsTheWholeWindowAndKeepsTheCounters)
{
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "128 x 32" : "64 x 64");
        SetUp();
        init_layer(wide, wide ? 0xE000 : 0xC000);
        empty_queue();
        set_field(f_col, 3);
        set_field(f_pcol, 8);
        vdp_ready();
        run(k_draw_screen, on_layer());
        EXPECT_EQ(field(f_col), 3);
        EXPECT_EQ(field(f_pcol), 8);
        EXPECT_EQ(queue_end(), k_queue);
        const int pw = field(f_pwidth), ph = field(f_pheight);
        for (int j = 0; j < 22; ++j) expect_column((3 + 1 + j) % width, height - 1, (8 + 2 + 2 * j) % pw, ph - 2);
    }
}

namespace {
void print_port_writes() { std::fprintf(stderr, "port writes %zu\n", port_trace().size()); }
}  // namespace

// A count word outside 0, -4, ..., -176 ends the run after the segment's
// first control word.
TEST_F(TilesTest, ABadCountWordIsFatal)
{
    for (const std::uint16_t count : {std::uint16_t(0xFF4C), std::uint16_t(0xFFFA), std::uint16_t(4)}) {
        ram.put16(k_queue, count).put16(k_queue + 2, 0x4000).put32(k_queue_ptr, k_queue + 64);
        char message[96];
        std::snprintf(message, sizeof message, "tile queue: count word $%04X lands outside the unrolled writer", count);
        EXPECT_DEATH(
            {
                qz::g_fatal_hook = print_port_writes;
                run(k_flush, ports());
            },
            fatal_line(message) + "(.|\n)*port writes 1\n");
    }
}
