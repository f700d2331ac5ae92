// Map layers: the plane layouts, the set-up from a map header, the moves
// that keep the block counters in step, the layer-A camera step, and the
// animated tiles' timing and DMA entries.
#include <gtest/gtest.h>

#include <vector>

#include "tests/game/world/map_fixture.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_move_x = 0x01289C, k_move_y = 0x0128F0, k_move_y_camera = 0x0128EA,
                        k_track_layer_a = 0x012790, k_set_anim = 0x0126D2, k_animate = 0x0126F2;
constexpr std::uint32_t k_camera_x = 0xFFFFDFC4, k_camera_y = 0xFFFFDFC8, k_view_x = 0xFFFFDFF0,
                        k_view_y = 0xFFFFDFF4;
// The DMA queue's state: a budget and a free-slot count as signed words, and the low word of the
// next entry's address; entries are seven words, 14 bytes, from k_dma_entries.
constexpr std::uint32_t k_dma_left = 0xFFFF9916, k_dma_free = 0xFFFF9918, k_dma_ptr = 0xFFFF991A,
                        k_dma_entries = 0xFFFF991C;

using LayerTest = MapTest;

}  // namespace

TEST_F(LayerTest, PlaneLayoutsWriteTheWholeGeometry)
{
    struct Case {
        std::uint32_t routine;
        std::uint16_t want[8];
    } cases[] = {
        {k_set_planes_64, {0xC000, 0xE000, 22, 16, 64, 64, 128, 0x2000}},
        {k_set_planes_128, {0xC000, 0xE000, 22, 16, 128, 32, 256, 0x2000}},
    };
    for (const Case& c : cases) {
        run(c.routine);
        // In the last four words the stride is twice the plane width and the size is stride times
        // height: 64 x 64 gives 128 and 64 x 128 = $2000, while 128 x 32 gives 256 and 32 x 256 =
        // $2000.
        for (std::uint32_t k = 0; k < 8; ++k) EXPECT_EQ(ram.get16(0xFFEE34 + 2 * k), c.want[k]) << k;
    }
}

TEST_F(LayerTest, InitFillsTheRecordAndRegisters)
{
    // Filling with $BEEF first makes any field the set-up leaves unwritten fail its check.
    for (std::uint32_t k = 0; k < 76; k += 2) ram.put16(k_layer + k, 0xBEEF);
    const RunResult r = init_layer(false, 0xE000, 3);
    // From the 30 x 20 map the stride is 2 x 30 = 60 bytes and the size 60 x 20 = 1200. The block
    // counters start at width - 1 and height - 1, the plane counters at 64 - 2 = 62, and the tile
    // address is the first tile $0123 shifted left 5, $2460.
    const std::uint16_t want[][2] = {
        {f_x, 0},          {f_y, 0},           {f_pend_x, 0},       {f_pend_y, 0},          {f_name, 0xE000},
        {f_col, 29},       {f_row, 19},        {f_stride, 60},      {f_size, 1200},         {f_width, 30},
        {f_height, 20},    {f_pcol, 62},       {f_prow, 62},        {f_pstride, 128},       {f_psize, 0x2000},
        {f_pwidth, 64},    {f_pheight, 64},    {f_cols, 22},        {f_rows, 16},           {f_anim_n, 3},
        {f_anim_i, 0},     {f_anim_count, 0},  {f_anim_reload, 0},  {f_tile_vram, 0x2460},
    };
    for (const auto& w : want) EXPECT_EQ(field(w[0]), w[1]) << "+" << w[0];
    // The base long repeats the first tile word in both halves; the cell and animation pointers
    // skip the count words in front of their tables (4 and 2 bytes).
    EXPECT_EQ(ram.get32(k_layer + f_base), 0x01230123u);
    EXPECT_EQ(ram.get32(k_layer + f_cells), k_map_cells + 4);
    EXPECT_EQ(ram.get32(k_layer + f_blocks), k_map_blocks);
    EXPECT_EQ(ram.get32(k_layer + f_coll), k_map_collision);
    EXPECT_EQ(ram.get32(k_layer + f_shapes), k_map_shapes);
    EXPECT_EQ(ram.get32(k_layer + f_anim_entries), k_map_anim + 2);
    EXPECT_EQ(ram.get32(k_layer + f_anim_art), k_map_art);
    EXPECT_EQ(r.cpu.d[0] & 0xFFFF, 0x2460u);
    EXPECT_EQ(r.cpu.d[1] & 0xFFFF, 60u);
    EXPECT_EQ(r.cpu.d[2], 1200u);
    EXPECT_EQ(r.cpu.d[6] & 0xFFFF, 0x0123u);
    // a1 to a4 come back holding resolved header targets, a3 and a4 the same as the record's cells
    // and art pointers.
    EXPECT_EQ(r.cpu.a[1], k_map_extra0);
    EXPECT_EQ(r.cpu.a[2], k_map_extra1);
    EXPECT_EQ(r.cpu.a[3], k_map_cells + 4);
    EXPECT_EQ(r.cpu.a[4], k_map_art);
}

// A header entry before its target (a negative offset), a 128 x 32 layout
// and a map size whose product overflows the low word.
TEST_F(LayerTest, InitResolvesBackwardEntriesAndKeepsTheSizesLowWord)
{
    // The stride 600 times 250 rows is 150,000; d2 keeps the full long while the size word keeps
    // only its low word, 150,000 - 131,072 = $49F0.
    width = 300;
    height = 250;  // 2 x 300 x 250 = 150,000: low word $49F0
    plant_map();
    // Header entries are offsets from their own address, so this second entry, pointing back to
    // $010000, is negative and comes back resolved in a2.
    rom.put32(k_map_header + 4, 0x010000 - (k_map_header + 4));
    run(k_set_planes_128);
    Cpu in;
    in.d[0] = 0xFFFF0001;
    in.a[0] = k_map_header;
    in.a[6] = k_layer;
    const RunResult r = run(k_layer_init, in);
    EXPECT_EQ(r.cpu.a[2], 0x010000u);
    EXPECT_EQ(r.cpu.d[2], 150000u);
    EXPECT_EQ(field(f_size), 0x49F0);
    // With 128 x 32 the plane counters start at 128 - 2 and 32 - 2, and the stride is 256.
    EXPECT_EQ(field(f_pcol), 126);
    EXPECT_EQ(field(f_prow), 30);
    EXPECT_EQ(field(f_pstride), 256);
    EXPECT_EQ(ram.get32(k_layer + f_base), 0x00010001u);
    // d0's low word is the first tile 1 shifted left 5, $20, and the base long holds 1 in both
    // halves.
    EXPECT_EQ(r.cpu.d[0], 0xFFFF0020u);  // only the low word changes
}

TEST_F(LayerTest, MovesKeepTheBlockCounterInStep)
{
    // A counter moves once per 16 px boundary crossed and wraps within the map, 30 columns or 20
    // rows: +32 from 8 crosses 16 and 32, taking 29 to 0 then 1; -16 from 16 crosses one going
    // left, taking 0 back to 29.
    struct Case {
        const char* what;
        bool vertical;
        std::uint16_t from, counter;
        std::int16_t delta;
        std::uint16_t want_pos, want_counter;
    } cases[] = {
        {"+15 from 1 crosses one", false, 1, 29, 15, 16, 0},
        {"+15 from 0 crosses none", false, 0, 29, 15, 15, 29},
        {"-1 from 0 wraps the position and the counter", false, 0, 29, -1, 0xFFFF, 28},
        {"0 changes nothing", false, 40, 5, 0, 40, 5},
        {"+32 from 8 crosses two, wrapping through 0", false, 8, 29, 32, 40, 1},
        {"-16 from 16 crosses one left", false, 16, 0, -16, 0, 29},
        {"-20 from 40 up one row", true, 40, 1, -20, 20, 0},
        {"+16 from 0 down across the map's bottom", true, 0, 19, 16, 16, 0},
    };
    init_layer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint32_t pos = c.vertical ? f_y : f_x, counter = c.vertical ? f_row : f_col;
        set_field(pos, c.from);
        set_field(counter, c.counter);
        Cpu in = on_layer();
        // The high byte of d0 is a sentinel: a horizontal move returns d0 unchanged and a vertical
        // one keeps that byte.
        in.d[0] = 0xAB000000u | std::uint16_t(c.delta);
        const RunResult r = run(c.vertical ? k_move_y : k_move_x, in);
        EXPECT_EQ(field(pos), c.want_pos);
        EXPECT_EQ(field(counter), c.want_counter);
        EXPECT_EQ(field(f_pcol), 62);  // the plane counters stay
        EXPECT_EQ(field(f_prow), 62);
        if (c.vertical) {
            const int m = c.delta < 0 ? -c.delta : c.delta;
            // A vertical move leaves the distance modulo 16 in d0 (-20 gives 4), the map height in
            // d1 and the new row counter in d2.
            EXPECT_EQ(r.cpu.d[0], 0xAB000000u | std::uint32_t(m & 15));
            EXPECT_EQ(r.cpu.d[1] & 0xFFFF, std::uint32_t(height));
            EXPECT_EQ(r.cpu.d[2] & 0xFFFF, c.want_counter);
        } else {
            EXPECT_EQ(r.cpu.d[0], in.d[0]);
        }
    }
}

TEST_F(LayerTest, MoveWithTheCameraKeepsTheFraction)
{
    init_layer();
    // Moving 8 px with the camera, camera Y 48.5 px becomes 56.5 px with its $8000 fraction
    // intact, and the layer Y goes from 0 to 8 without crossing a 16 px boundary, so the row
    // counter stays at 19.
    ram.put32(k_camera_y, 0x00308000);
    Cpu in = on_layer();
    in.d[0] = 8;
    const RunResult r = run(k_move_y_camera, in);
    EXPECT_EQ(ram.get32(k_camera_y), 0x00388000u);
    EXPECT_EQ(field(f_y), 8);
    EXPECT_EQ(field(f_row), 19);
    EXPECT_EQ(r.cpu.d[0] & 0xFFFF, 8u);
    EXPECT_EQ(r.cpu.d[1] & 0xFFFF, 20u);
}

// The camera's own tracking runs first (no players: it stays; the view
// update makes the view from it), then the pending movement is the
// distance from the layer to the view, replacing the old one.
TEST_F(LayerTest, LayerATrackingSetsThePendingMovement)
{
    struct Case {
        std::uint16_t layer_x, layer_y;
        std::int16_t want_x, want_y;
    } cases[] = {{290, 40, 10, 8}, {310, 50, -10, -2}};
    for (const Case& c : cases) {
        SetUp();
        init_layer();
        set_field(f_x, c.layer_x);
        set_field(f_y, c.layer_y);
        // A stale 999 in the pending X shows that the new value replaces it rather than adding to
        // it.
        set_field(f_pend_x, 999);
        ram.put32(k_camera_x, 300u << 16 | 0x8000).put32(k_camera_y, 48u << 16);
        const RunResult r = run(k_track_layer_a);
        EXPECT_EQ(ram.get32(k_view_x) >> 16, 300u);
        EXPECT_EQ(ram.get32(k_view_y) >> 16, 48u);
        EXPECT_EQ(std::int16_t(field(f_pend_x)), c.want_x);
        EXPECT_EQ(std::int16_t(field(f_pend_y)), c.want_y);
        EXPECT_EQ(r.cpu.a[6], k_layer);
        // $00943E is the camera's X tracking entry, and it runs once.
        EXPECT_EQ(calls_of(0x00943E), 1);
    }
}

class AnimTest : public MapTest {
protected:
    // Each test starts with a budget of 100, 40 free slots and an empty queue.
    void SetUp() override
    {
        MapTest::SetUp();
        dma(100, 40);
    }
    void dma(std::int16_t budget, std::int16_t slots)
    {
        ram.put16(k_dma_left, std::uint16_t(budget)).put16(k_dma_free, std::uint16_t(slots));
        ram.put16(k_dma_ptr, std::uint16_t(k_dma_entries));
    }
    RunResult animate() { return run(k_animate, on_layer()); }
    // The DMA source of the entries queued so far, as picture numbers
    // (entry i's source is the art base + 64 i).
    std::vector<int> pictures_sent() const
    {
        std::vector<int> out;
        // The pointer word is widened with $FFFF to a RAM address; the first three words of each
        // 14-byte entry carry the source split into 7, 8 and 8 bits.
        for (std::uint32_t p = k_dma_entries; p < (0xFFFF0000u | ram.get16(k_dma_ptr)); p += 14) {
            const std::uint32_t s = (ram.get16(p) & 0x7Fu) << 16 | (ram.get16(p + 4) & 0xFFu) << 8 |
                                    (ram.get16(p + 2) & 0xFFu);
            // Doubling the rebuilt value gives the byte address; the planted sources are 64 bytes
            // apart, so subtracting the art base and dividing by 64 gives the entry index.
            out.push_back(int((2 * s - k_map_art) / 64));
        }
        return out;
    }
};

TEST_F(AnimTest, NoTableChangesNothing)
{
    // With zero entries the routine changes neither the countdown, the index nor the queue, so the
    // planted countdown of 7 survives.
    init_layer();
    set_field(f_anim_count, 7);
    ASSERT_EQ(field(f_anim_n), 0);
    const RunResult r = animate();
    EXPECT_EQ(field(f_anim_count), 7);  // not even the countdown moves
    EXPECT_EQ(field(f_anim_i), 0);
    EXPECT_EQ(r.cpu.d[1] & 0xFFFF, 0u);
    EXPECT_EQ(ram.get16(k_dma_ptr), std::uint16_t(k_dma_entries));
}

TEST_F(AnimTest, StepsComeEveryReloadPlusOneCallsIndexFirst)
{
    // A reload r spaces steps r + 1 calls apart from the first call, so reload 4 over 16 calls
    // steps on calls 1, 6, 11 and 16. The index advances before each send and wraps at the entry
    // count: three entries send 1, 2, 0, 1, and a single entry always sends 0.
    struct Case {
        int entries, reload, calls;
        std::vector<int> want;
    } cases[] = {
        {3, 4, 16, {1, 2, 0, 1}},
        {3, 0, 4, {1, 2, 0, 1}},
        {1, 2, 7, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SetUp();
        init_layer(false, 0xC000, c.entries);
        set_field(f_anim_reload, std::uint16_t(c.reload));
        std::vector<int> calls_with_step;
        for (int call = 1; call <= c.calls; ++call) {
            const std::uint32_t before = ram.get16(k_dma_ptr);
            animate();
            // A call counts as a step when the queue pointer moved during it.
            if (ram.get16(k_dma_ptr) != before) calls_with_step.push_back(call);
        }
        EXPECT_EQ(pictures_sent(), c.want);
        std::vector<int> want_calls;
        for (std::size_t i = 0; i < c.want.size(); ++i) want_calls.push_back(1 + int(i) * (c.reload + 1));
        EXPECT_EQ(calls_with_step, want_calls);
    }
}

TEST_F(AnimTest, AnEntryBecomesOneDmaTransfer)
{
    struct Case {
        std::int16_t source;
        std::uint32_t want_source;
        // The first three words carry the art base plus the source, halved: $0B29C0 / 2 = $594E0
        // gives $05, $E0 and $94, and source -64 gives $594C0, so only $E0 becomes $C0. The sixth
        // word's $79 is the high byte of the tile address $78C0 plus the entry's $0040.
        std::uint16_t want[7];
    } cases[] = {
        {0, k_map_art, {0x9705, 0x95E0, 0x9694, 0x9400, 0x9340, 0x7900, 0x0081}},
        {-64, k_map_art - 64, {0x9705, 0x95C0, 0x9694, 0x9400, 0x9340, 0x7900, 0x0081}},
    };
    for (const Case& c : cases) {
        SetUp();
        init_layer();
        // One entry {source, $0040, 128}, the layer's tiles at $78C0.
        rom.put16(0x020600, 1).put16(0x020602, std::uint16_t(c.source)).put16(0x020604, 0x0040).put16(0x020606, 128);
        ram.put32(k_layer + f_anim_entries, 0x020602).put32(k_layer + f_anim_art, k_map_art);
        set_field(f_anim_n, 1);
        set_field(f_tile_vram, 0x78C0);
        const RunResult r = animate();
        for (std::uint32_t k = 0; k < 7; ++k) EXPECT_EQ(ram.get16(k_dma_entries + 2 * k), c.want[k]) << k;
        EXPECT_EQ(ram.get16(k_dma_ptr), std::uint16_t(k_dma_entries + 14));
        // The transfer costs 5 from the budget and one slot, and d1 returns that cost.
        EXPECT_EQ(std::int16_t(ram.get16(k_dma_left)), 100 - 5);
        EXPECT_EQ(ram.get16(k_dma_free), 39);
        EXPECT_EQ(r.cpu.d[1] & 0xFFFF, 5u);
        EXPECT_EQ(r.cpu.a[4], c.want_source);
        // a4 ends at the source and a5 just past the six-byte entry.
        EXPECT_EQ(r.cpu.a[5], 0x020608u);
        EXPECT_EQ(r.cpu.d[2], 0x79000081u);
        EXPECT_EQ(r.cpu.d[3], 0x94009340u);
    }
}

// A refusal for the budget or for slots loses that picture: the next step
// sends the one after it.
TEST_F(AnimTest, ARefusedReservationSkipsThePicture)
{
    for (const bool budget : {true, false}) {
        SetUp();
        // A budget of 1 is below the cost of 5, and zero slots leaves no room; either refusal
        // still advances the index to 1 with nothing queued.
        init_layer(false, 0xC000, 3);
        if (budget)
            dma(1, 40);
        else
            dma(100, 0);
        animate();
        EXPECT_EQ(field(f_anim_i), 1);
        EXPECT_EQ(ram.get16(k_dma_ptr), std::uint16_t(k_dma_entries));
        dma(100, 40);
        // Reload and countdown are both 0 after set-up, so the next call steps again, to index 2.
        animate();
        EXPECT_EQ(pictures_sent(), std::vector<int>{2});
    }
}

TEST_F(AnimTest, SetAnimTilesReplacesTheTableKeepingTheRunningState)
{
    init_layer(false, 0xC000, 3);
    set_field(f_anim_i, 2);
    set_field(f_anim_count, 0xFFFC);
    set_field(f_anim_reload, 4);
    // The offset pair at $0B29C6: the table 16 bytes on, the art 64 back.
    rom.put32(0x0B29C6, 16).put32(0x0B29CA, std::uint32_t(-64)).put16(0x0B29D6, 5);
    Cpu in = on_layer();
    // The tile address is d0 shifted left 5: 966 x 32 = $78C0.
    in.d[0] = 966;
    in.a[0] = 0x0B29C6;
    run(k_set_anim, in);
    EXPECT_EQ(field(f_tile_vram), std::uint16_t(966 << 5));
    EXPECT_EQ(field(f_anim_n), 5);
    // Each offset resolves from its own address: $0B29C6 + 16 = $0B29D6, where the count 5 is read
    // with the entries two bytes on, and $0B29CA - 64 = $0B298A for the art.
    EXPECT_EQ(ram.get32(k_layer + f_anim_entries), 0x0B29D8u);
    EXPECT_EQ(ram.get32(k_layer + f_anim_art), 0x0B298Au);
    // The index, the countdown and the reload keep the values planted before the call.
    EXPECT_EQ(field(f_anim_i), 2);
    EXPECT_EQ(field(f_anim_count), 0xFFFC);
    EXPECT_EQ(field(f_anim_reload), 4);
}
