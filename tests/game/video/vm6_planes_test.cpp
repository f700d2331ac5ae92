// The job scripts' plane and map operations: layer A's set-up, move and
// redraw, and the clears and map copies, at once and as row jobs bounded
// by the DMA budget.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "qz_routines.h"
#include "tests/game/video/vm6_fixture.h"

using namespace vt::test;
using namespace vm6_test;

namespace {

constexpr std::uint32_t k_layer = 0xFFED9C;
constexpr std::uint32_t k_budget_left = 0xFF9916, k_frame_busy = 0xFFF6FB, k_pool_count = 0xFFF4B0;
constexpr std::uint16_t k_plane_a_word = 0xEE34, k_plane_b_word = 0xEE36;

struct LayerCall {
    std::uint32_t d0, d1, d2, d3, a0, a6;
};
std::vector<LayerCall>& layer_calls()
{
    static std::vector<LayerCall> c;
    return c;
}

std::uint16_t field(std::uint32_t layer, std::uint32_t offset) { return mem_read16(layer + offset); }
void set_field(std::uint32_t layer, std::uint32_t offset, std::uint16_t v) { mem_write16(layer + offset, v); }

}  // namespace

// The layer routines as their callers may rely on them: the set-up zeroes
// the position and copies the plane geometry; the moves are relative and
// keep the counters in step; a queued column steps both column counters.
QZ_ROUTINE(0x0127D0, Layer_Init,
           (u16* d0, u16* d1, u32* d2, u16* d6, u32 a0, u32* a1, u32* a2, u32* a3, u32* a4, u32 a6))
{
    layer_calls().push_back({*d0, 0, 0, 0, a0, a6});
    for (std::uint32_t o : {0u, 2u, 4u, 6u}) set_field(a6, o, 0);
    mem_write32(a6 + 8, std::uint32_t(*d0) << 16 | *d0);
    set_field(a6, 58, mem_read16(0xFFEE3C));
    set_field(a6, 60, mem_read16(0xFFEE3E));
    set_field(a6, 62, mem_read16(0xFFEE38));
    *d1 = 0x1111;
    *d2 = 0x22222222;
    *d6 = 0x6666;
    *a1 = *a2 = *a3 = *a4 = 0x00FF0A0A;
}
QZ_ROUTINE(0x01289C, Layer_MoveX, (u16 d0, u32 a6))
{
    set_field(a6, 0, std::uint16_t(field(a6, 0) + d0));
    set_field(a6, 38, std::uint16_t(field(a6, 0) >> 3));
}
QZ_ROUTINE(0x0128F0, Layer_MoveY, (u16* d0, u16* d1, u16* d2, u32 a6))
{
    set_field(a6, 2, std::uint16_t(field(a6, 2) + *d0));
    set_field(a6, 40, std::uint16_t(field(a6, 2) >> 3));
    *d1 = 0xAAAA;
    *d2 = 0xBBBB;
}
QZ_ROUTINE(0x012A84, Layer_QueueColumn,
           (u16 d0, u32* d1, u16* d2, u32* d3, u16* d4, u32* d5, u16* d6, u16* d7, u32* a0, u32* a2, u32* a3,
            u32 a6))
{
    (void)d4, (void)d5, (void)d6, (void)d7, (void)a2, (void)a3;
    layer_calls().push_back({d0, *d1, *d2, *d3, *a0, a6});
    set_field(a6, 38, std::uint16_t(field(a6, 38) + d0));
    set_field(a6, 50, std::uint16_t(field(a6, 50) + *d2));
    *a0 = 0x00FF0B0B;
}

namespace {

class Vm6Planes : public Vm6Test {
protected:
    void SetUp() override
    {
        Vm6Test::SetUp();
        layer_calls().clear();
        // A map of 48 x 40 cells (cell of column x, row y: $1000 + 64 y + x)
        // as entry 0 of the blob in slot 6.
        rom.put32(0x022000, 4).put16(0x022004, 48).put16(0x022006, 40);
        for (std::uint32_t y = 0; y < 40; ++y)
            for (std::uint32_t x = 0; x < 48; ++x) rom.put16(0x022008 + 2 * (48 * y + x), std::uint16_t(0x1000 + 64 * y + x));
        ram.put32(k_slots + 24, 0x022000);
    }
    // Rows starting at base, a row's stride apart, whose first cell is no
    // longer 0.
    static int rows_written(std::uint32_t base, int most = 32)
    {
        int n = 0;
        while (n < most && vram_word(base + 128 * std::uint32_t(n)) != 0) ++n;
        return n;
    }
    void budget(std::int16_t b) { ram.put16(k_budget_left, std::uint16_t(b)); }
    std::vector<std::uint16_t> plane(std::uint32_t from = 0xC000, std::uint32_t to = 0xE000)
    {
        std::vector<std::uint16_t> v;
        for (std::uint32_t a = from; a < to; a += 2) v.push_back(vram_word(a));
        return v;
    }
    // A copy of the map's (sx, sy) corner, w x h, to (dx, dy) of plane A.
    static std::vector<std::uint16_t> rect(std::uint16_t op, int sx, int sy, int dx, int dy, int w, int h, std::uint16_t add)
    {
        return {op, std::uint16_t(2 * sx), std::uint16_t(sy), std::uint16_t(2 * dx), std::uint16_t(dy), std::uint16_t(w),
                std::uint16_t(h), 24, 0, k_plane_a_word, add, k_op_marker, k_op_end};
    }
    // V-ints until the job hands itself back (at most n).
    int vints_until_done(int n = 100)
    {
        int i = 0;
        while (i < n && hook() == 0) {
            vint();
            ++i;
        }
        return i;
    }
};

}  // namespace

TEST_F(Vm6Planes, LayerAOnAPlaneThenMovedToTheCamera)
{
    struct Row {
        std::uint16_t op;
        std::uint16_t nt;
    };
    for (const Row row : {Row{0x71CC, 0xC000}, Row{0x71DA, 0xE000}}) {
        SCOPED_TRACE(row.op);
        SetUp();
        ram.put32(k_slots + 20, 0x023000);
        ram.put32(0xFFDFC4, 0x0123C000).put32(0xFFDFC8, 0x0045FFFF);
        script(k_script, {row.op, 20, 0x2100, 0x737C, 3, 0xFFFE, k_op_marker, k_op_end});
        const RunResult r = job(k_script);
        EXPECT_EQ(r.end, End::returned);
        EXPECT_EQ(marks().hooks.size(), 1u);
        EXPECT_EQ(field(k_layer, 36), row.nt);
        ASSERT_FALSE(layer_calls().empty());
        EXPECT_EQ(layer_calls()[0].d0, 0x2100u);
        EXPECT_EQ(layer_calls()[0].a0, 0x023000u);
        EXPECT_EQ(layer_calls()[0].a6 & 0xFFFFFF, k_layer);
        EXPECT_EQ(field(k_layer, 0), 0x0123 + 3);
        EXPECT_EQ(field(k_layer, 2), 0x0045 - 2);
        EXPECT_EQ(field(k_layer, 38), (0x0123 + 3) >> 3);
    }
}

TEST_F(Vm6Planes, ARedrawQueuesOneColumnAFrameEndAndRestoresTheCounters)
{
    set_field(k_layer, 38, 5);
    set_field(k_layer, 50, 10);
    set_field(k_layer, 62, 22);
    script(k_script, {0x73EE, k_op_marker, k_op_end});
    job(k_script);
    for (int f = 1; f <= 22; ++f) {
        EXPECT_EQ(hook(), 0x00743Au) << "frame end " << f;
        frame_end();
        ASSERT_EQ(layer_calls().size(), std::size_t(f));
        const LayerCall& c = layer_calls().back();
        EXPECT_EQ(c.d0, 1u);
        EXPECT_EQ(c.d1, 0u);
        EXPECT_EQ(c.d2, 2u);
        EXPECT_EQ(c.d3, 0u);
        EXPECT_EQ(c.a6 & 0xFFFFFF, k_layer);
    }
    EXPECT_EQ(hook(), 0x0070A8u);
    EXPECT_EQ(field(k_layer, 38), 5);
    EXPECT_EQ(field(k_layer, 50), 10);
    EXPECT_TRUE(marks().frames.empty());
    frame_end();
    EXPECT_EQ(marks().frames, std::vector<int>{23});
    EXPECT_EQ(layer_calls().size(), 22u);
}

// Rows of a 3-cell clear per V-int: 1.5 x the budget left in cells.
TEST_F(Vm6Planes, AClearWritesRowsWithinTheBudgetThenResumesTheScript)
{
    struct Row {
        std::int16_t budget;
        bool frame_busy;
        int rows;
    };
    const Row rows[] = {{1, false, 0}, {10, true, 0}, {2, false, 1}, {10, false, 5}};
    const std::uint32_t first = 0xC000 + 2 * 128 + 4;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.budget);
        SetUp();
        script(k_script, {0x724A, 4, 2, 3, 12, k_plane_a_word, k_op_marker, k_op_end});
        const RunResult r = job(k_script);
        EXPECT_EQ(r.cpu.sr & 0x0F, 0);
        EXPECT_EQ(hook(), 0u);
        EXPECT_EQ(ram.get8(k_pool_count), 3);
        budget(row.budget);
        ram.put8(k_frame_busy, row.frame_busy ? 0xFF : 0);
        vint();
        EXPECT_EQ(rows_written(first), row.rows);
        EXPECT_EQ(vram_word(first + 6), 0) << "three cells a row";
    }
    // Budget 10: 5, 5 and the last 2 rows, then the frame end frees the
    // object and the script goes on.
    ram.put8(k_frame_busy, 0);
    budget(10);
    EXPECT_EQ(vints_until_done(), 2);  // after the 5 rows above
    EXPECT_EQ(rows_written(first), 12);
    EXPECT_EQ(hook(), 0x0072F4u);
    vint();  // idle now
    EXPECT_EQ(rows_written(first), 12);
    EXPECT_TRUE(marks().frames.empty());
    frame_end();
    EXPECT_EQ(marks().frames, std::vector<int>{1});
    EXPECT_EQ(ram.get8(k_pool_count), 4);
    EXPECT_EQ(ram.get8(k_busy), 0);
}

TEST_F(Vm6Planes, SizesOfZeroMeanTheWholePlaneOrMap)
{
    // The whole of plane B, in rows of 64 cells.
    script(k_script, {0x723A, k_plane_b_word, k_op_marker, k_op_end});
    job(k_script);
    budget(1000);
    EXPECT_EQ(vints_until_done(), 2);
    EXPECT_EQ(vram_first_not(0xE000, 0xF000, 0x05FC), 0xF000u);
    EXPECT_EQ(vram_word(0xF000), 0);
    frame_end();
    EXPECT_EQ(marks().frames.size(), 1u);

    // The whole map at the plane's top-left corner, cell words plus $F100;
    // its 40 rows cut at the plane's 32.
    script(0x020100, {0x7468, 24, 0, k_plane_a_word, 0xF100, k_op_marker, k_op_end});
    job(0x020100);
    for (std::uint32_t y = 0; y < 32; ++y)
        for (std::uint32_t x = 0; x < 48; ++x)
            ASSERT_EQ(vram_word(0xC000 + 128 * y + 2 * x), std::uint16_t(0x1000 + 64 * y + x + 0xF100)) << x << "," << y;
    EXPECT_EQ(vram_word(0xC000 + 96), 0) << "the width is the map's";
    EXPECT_EQ(vram_word(0xD000), 0) << "nothing past the plane's last row";
    EXPECT_EQ(marks().frames.size(), 2u);
}

TEST_F(Vm6Planes, AnEmptyPoolRetriesTheStartAtEveryFrameEnd)
{
    pool(0);
    script(k_script, {0x724A, 0, 0, 3, 2, k_plane_a_word, k_op_marker, k_op_end});
    job(k_script);
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(hook(), 0x0072D2u);
        frame_end();
    }
    EXPECT_TRUE(marks().frames.empty());
    EXPECT_EQ(vram_word(0xC000), 0);
    pool(1);
    frame_end();
    EXPECT_EQ(hook(), 0u);
    budget(100);
    vint();
    EXPECT_EQ(rows_written(0xC000), 2);
    frame_end();
    EXPECT_EQ(marks().frames, std::vector<int>{5});
}

// A copy row job writes whole rows while fewer cells than the budget have
// gone.
TEST_F(Vm6Planes, ACopyRowJobStaysBelowTheBudget)
{
    struct Row {
        std::int16_t budget;
        bool frame_busy;
        int rows;
    };
    for (const Row row : {Row{100, false, 2}, Row{40, false, 0}, Row{41, false, 1}, Row{121, false, 3}, Row{100, true, 0}}) {
        SCOPED_TRACE(row.budget);
        SetUp();
        script(k_script, rect(0x749C, 0, 0, 0, 0, 40, 10, 0));
        job(k_script);
        budget(row.budget);
        ram.put8(k_frame_busy, row.frame_busy ? 0xFF : 0);
        vint();
        EXPECT_EQ(rows_written(0xC000), row.rows);
        EXPECT_EQ(vram_word(0xC000 + 80), 0) << "forty cells a row";
    }
}

// The same copy at once and as a row job leaves the same video memory,
// cut at the plane's last row; one wholly below it writes nothing.
TEST_F(Vm6Planes, ACopyRowJobMatchesTheImmediateCopy)
{
    struct Row {
        int sx, sy, dx, dy, w, h;
    };
    const Row rows[] = {{3, 5, 10, 2, 7, 9}, {0, 0, 0, 30, 5, 5}, {1, 1, 60, 0, 8, 3}, {0, 0, 0, 32, 4, 4}, {2, 3, 4, 5, 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.dx << "," << row.dy);
        SetUp();
        script(k_script, rect(0x747C, row.sx, row.sy, row.dx, row.dy, row.w, row.h, 0x0200));
        job(k_script);
        EXPECT_EQ(marks().frames.size(), 1u);
        const std::vector<std::uint16_t> now = plane(0xC000, 0xE100);

        SetUp();
        script(k_script, rect(0x749C, row.sx, row.sy, row.dx, row.dy, row.w, row.h, 0x0200));
        job(k_script);
        budget(50);
        vints_until_done();
        EXPECT_EQ(hook(), 0x007590u);
        frame_end();
        EXPECT_EQ(marks().frames.size(), 1u);
        EXPECT_EQ(plane(0xC000, 0xE100), now);
        EXPECT_EQ(ram.get8(k_pool_count), 4);
    }
    // Rows 30 and 31 only for a 5-row copy at row 30.
    SetUp();
    script(k_script, rect(0x747C, 0, 0, 0, 30, 5, 5, 0));
    job(k_script);
    EXPECT_EQ(rows_written(0xC000 + 30 * 128, 8), 2);
    EXPECT_EQ(vram_word(0xC000 + 30 * 128), 0x1000);
    EXPECT_EQ(vram_word(0xC000 + 31 * 128 + 8), 0x1000 + 64 + 4);

    // One wholly below the last row writes nothing at all, and goes on.
    SetUp();
    script(k_script, rect(0x747C, 0, 0, 0, 32, 4, 4, 0));
    job(k_script);
    EXPECT_EQ(vram_first_not(0, 0x10000, 0), 0x10000u);
    EXPECT_EQ(marks().frames.size(), 1u);
}

// A plane of width 0 gives rows of 0 cells: the row count's division is
// refused rather than taken.
TEST_F(Vm6Planes, AClearOfRowsOfNoCellsIsFatal)
{
    ram.put16(0xFFEE3C, 0);
    script(k_script, {0x723A, k_plane_a_word, k_op_end});
    job(k_script);
    budget(100);
    EXPECT_EXIT(vint(), ::testing::ExitedWithCode(5),
                fatal_exactly("VM6_VIntClearRows: a clear of rows of 0 cells divides by zero", 0x007302));
}
