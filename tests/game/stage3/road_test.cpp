// The road renderer over synthetic row and reciprocal tables: the worked
// row, whole runs (rows by their boundaries, stripes, free top lines, a
// full screen, rows with no lines, cut rows), the state it moves on (bend
// clamps, odometer, phase, cycle), the line-run limit; and the road's
// camera step.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/game_kit.h"
#include "qz_routines.h"

using namespace vt::test;

// The view update the camera step ends in.
QZ_ROUTINE(0x0093DC, Camera_UpdateView, ([[maybe_unused]] u32* d0, [[maybe_unused]] u32* d1,
                                         [[maybe_unused]] u32* d2)) {}

namespace {

constexpr std::uint32_t k_draw = 0x0406CC, k_draw_row = 0x0408C8, k_next_row = 0x040830, k_done = 0x040942,
                        k_lines_run = 0x040980, k_loop_rows = 0x040C3E, k_row_lines = 0x040C64,
                        k_clear = 0x00D81E, k_camera = 0x04062A, k_update_view = 0x0093DC;
constexpr std::uint32_t k_row_table = 0x040C78, k_recip = 0x040ECA, k_last_word = 0x040EB6;
constexpr std::uint32_t k_records = 0xFFFFF506, k_speed = 0xFFFFF5A6, k_advance = 0xFFFFF5AA,
                        k_phase = 0xFFFFF5AC, k_odometer = 0xFFFFF5AE, k_view_offset = 0xFFFFF5B0,
                        k_bend_h = 0xFFFFF5B4, k_bend_v = 0xFFFFF5BA, k_stripe = 0xFFFFF5BE,
                        k_last_line = 0xFFFFF5C0, k_last_tword = 0xFFFFF5C2, k_h_acc = 0xFFFFF5D0,
                        k_v_acc = 0xFFFFF5C8, k_last_offset = 0xFFFFF5D4, k_cycle = 0xFFFFF5DC;
constexpr std::uint32_t k_shake = 0xFFFFE016, k_lines_a = 0xFFFFE1D2, k_raster_next = 0xFFFFE554,
                        k_raster = 0xFFFF9240;
constexpr std::uint32_t k_camera_x = 0xFFFFDFC4, k_section_mode = 0xFFFFEA08;

std::int16_t s16(std::uint16_t w) { return std::int16_t(w); }

class Road : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        for (int n = 1; n < 128; ++n) rom.put16(k_recip + 2 * n, std::uint16_t(1024 / n));
        ram.put16(k_raster_next, std::uint16_t(k_raster));
    }
    // Row words for boundary lines L[0..17] with the base line B (shake B -
    // 100) and no bends: every row's accumulator high word is 8B, so a word
    // T puts the boundary at (16 B T) >> 16. Every phase column the same
    // but the last row's word, which is also row 16's column 15 (phase 0):
    // the runs take phase 1 (odometer 8) unless they say otherwise.
    void rows(int base, const std::vector<int>& boundary, std::uint16_t last_word = 0)
    {
        ram.put16(k_shake, std::uint16_t(base - 100));
        ram.put16(k_odometer, 8);
        for (int r = 0; r < 18; ++r) {
            const int L = boundary[r];
            const std::uint16_t t = r == 17 && last_word ? last_word : std::uint16_t((L * 4096 + base - 1) / base);
            if (r < 17)
                for (int p = 0; p < 15; ++p) rom.put16(k_row_table + 32 * (r + 1) + 2 * p, t);
            else
                rom.put16(k_last_word, t);
            words.push_back(t);
        }
        for (int p = 0; p < 16; ++p) rom.put16(k_row_table + 2 * p, 0x0800);
    }
    void mark()
    {
        for (int n = 0; n < 224; ++n) {
            ram.put16(k_lines_a + 2 * n, 0x5A5A);
            ram.put16(k_raster + 2 * n, 0x5A5A);
        }
    }
    std::uint16_t h(int line) { return ram.get16(k_lines_a + 2 * line); }
    std::uint16_t v(int line) { return ram.get16(k_raster + 2 * line); }
    std::uint16_t rec(int i, int field) { return ram.get16(k_records + 8 * i + 2 * field); }
    std::vector<std::uint16_t> words;
};

// Boundaries falling by `step` lines from `from` (row 17 at `last`).
std::vector<int> even_rows(int from, int step, int last)
{
    std::vector<int> b;
    for (int r = 0; r < 17; ++r) b.push_back(from - step * (r + 1));
    b.push_back(last);
    return b;
}

TEST_F(Road, WorkedRowFromItsRegisters)
{
    rom.put16(0x050000, 0x0800);

    ram.put32(k_last_offset, 0x280);
    ram.put32(k_h_acc, 40u << 16);      // (40 x $800) asr 6 = $500
    ram.put32(k_v_acc, 1600u << 16);    // boundary at (2 x 1600 x $800) >> 16 = 100
    ram.put16(k_last_line, 104);
    ram.put16(k_last_tword, 0x0900);
    mark();
    Cpu in;
    in.d[6] = 0x00E000E0;
    in.d[7] = 17;
    in.a[0] = 0xFFFFE392;
    in.a[1] = k_raster + 448;
    in.a[2] = 0x050000;
    in.a[3] = k_recip;
    in.a[4] = k_records + 8;
    rom.put16(k_recip + 8, 256);
    Stops stop;
    stop.address = k_next_row;
    const RunResult r = run(k_draw_row, in, stop);
    const std::uint16_t want_h[] = {170, 172, 175, 177}, want_v[] = {0xFFB0, 0xFFAD, 0xFFAA, 0xFFA7};
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(h(223 - j), want_h[j]) << j;
        EXPECT_EQ(v(223 - j), want_v[j]) << j;
    }
    EXPECT_EQ(h(219), 0x5A5A);
    EXPECT_EQ(ram.get16(k_last_line), 100);
    EXPECT_EQ(ram.get16(k_last_tword), 0x0800);
    EXPECT_EQ(ram.get32(k_last_offset), 0x500u);
    EXPECT_EQ(r.cpu.a[0], 0xFFFFE392u - 8);
    EXPECT_EQ(std::uint16_t(r.cpu.d[7] >> 16), std::uint16_t(-48));  // -12 x the run's lines
}

// A row whose boundary lies no higher than the last draws nothing, yet the
// last boundary's line, word and lateral offset move on to it before the
// row loop takes over.
TEST_F(Road, RowWithNoLinesMovesTheBoundaryOn)
{
    for (std::int16_t last_line : {std::int16_t(100), std::int16_t(90)}) {
        SCOPED_TRACE(last_line);
        rom.put16(0x050000, 0x0800);
        ram.put32(k_last_offset, 0x280);
        ram.put32(k_h_acc, 40u << 16);
        ram.put32(k_v_acc, 1600u << 16);  // this boundary at line 100
        ram.put16(k_last_line, std::uint16_t(last_line));
        ram.put16(k_last_tword, 0x0900);
        mark();
        Cpu in;
        in.d[6] = 0x00E000E0;
        in.d[7] = 17;
        in.a[0] = 0xFFFFE392;
        in.a[1] = k_raster + 448;
        in.a[2] = 0x050000;
        in.a[3] = k_recip;
        Stops stop;
        stop.address = k_loop_rows;
        const RunResult r = run(k_draw_row, in, stop);
        EXPECT_EQ(r.at, k_loop_rows);
        EXPECT_EQ(ram.get16(k_last_line), 100);
        EXPECT_EQ(ram.get16(k_last_tword), 0x0800);
        EXPECT_EQ(ram.get32(k_last_offset), 0x500u);
        EXPECT_EQ(h(223), 0x5A5A);
        EXPECT_EQ(r.cpu.d[6], std::uint32_t(224 + 100 - last_line) << 16 | 224);
    }
}

// A whole run: each row's bottom line starts from the last boundary's
// values (the previous word / 16, less the stripe and the lines left;
// 160 + the last lateral offset), the records follow the boundaries, and
// the lines above the road are cleared (horizontal 0, each showing the
// plane's line 0) or, on a full screen, none remain.
TEST_F(Road, WholeRuns)
{
    struct Case {
        const char* what;
        int base, from, step, last;
        std::uint16_t odometer;
        int view_px;
    } cases[] = {
        {"rows of 5, lines left above", 150, 150, 5, 40, 0x0008, 0},
        {"fills the screen exactly", 224, 224, 12, 0, 0x0088, 3},
        {"last row cut to the lines left", 230, 230, 12, 0, 0x000F, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        words.clear();
        const std::vector<int> b = even_rows(c.from, c.step, c.last);
        rows(c.base, b);
        mark();
        ram.put16(k_odometer, c.odometer);
        ram.put32(k_view_offset, std::uint32_t(c.view_px) << 16);
        const RunResult res = run(k_draw);
        int left = 224, prev_line = c.base;
        std::uint16_t stripe = (c.odometer & 0x80) ? 0x0100 : 0, prev_word = 0x1000;
        int prev_offset = c.view_px * 64;
        for (int r = 0; r < 18; ++r) {
            const int n = prev_line - b[r];
            SCOPED_TRACE(r);
            if (left > 0) {
                const int line = left - 1;
                EXPECT_EQ(s16(v(line)), s16(std::uint16_t((prev_word >> 4) - stripe - left)));
                EXPECT_EQ(s16(h(line)), (prev_offset >> 6) + 160);
            }
            left -= n;
            EXPECT_EQ(s16(rec(r + 1, 1)), left);
            EXPECT_EQ(rec(r + 1, 3), words[r]);
            prev_line = b[r];
            prev_word = words[r];
            prev_offset = (c.view_px * words[r]) >> 6;
            stripe ^= 0x0100;
        }
        for (int line = 0; line < 224; ++line) {
            ASSERT_NE(h(line), 0x5A5A) << line;
            ASSERT_NE(v(line), 0x5A5A) << line;
            if (line < left) {
                ASSERT_EQ(h(line), 0) << line;
                // The clear counts the vertical words down from 0: every
                // free line shows the plane's line 0.
                ASSERT_EQ(v(line), std::uint16_t(-line)) << line;
            }
        }
        EXPECT_EQ(ram.get16(k_stripe), (c.odometer & 0x80) ? 0 : 0x0100);  // 17 toggles
        EXPECT_EQ(res.cpu.a[4], k_records + 8 * 19);
        EXPECT_EQ(calls_of(k_clear), left > 0 ? 1 : 0);
        // The entries run one after another, never inside each other.
        EXPECT_EQ(calls_of(k_row_lines) + calls_of(k_loop_rows) + calls_of(k_next_row) + calls_of(k_done),
                  int(calls().size()) - 1 - calls_of(k_clear));
    }
}

// Row 5 ends where row 4 did and row 9 lower down: no lines, yet they
// move the last boundary on and get their records; row 17 reads $040EB6.
TEST_F(Road, RowsWithoutLines)
{
    std::vector<int> b = even_rows(200, 10, 0);
    b[5] = b[4];
    b[9] = b[8] + 3;
    rows(200, b, 0x0123);
    mark();
    run(k_draw);
    EXPECT_EQ(rec(6, 1), rec(5, 1));
    EXPECT_EQ(rec(10, 1), rec(9, 1));
    EXPECT_EQ(rec(10, 3), words[9]);
    EXPECT_EQ(s16(rec(11, 1)), s16(rec(10, 1)) - (b[9] - b[10]));
    EXPECT_EQ(rec(18, 3), 0x0123);
    // Record 0: y0 from the table word of row -1 ($800): (2 x $800 x (8B - 576)) >> 16 + 295 - B.
    EXPECT_EQ(rec(0, 0), std::uint16_t(((2 * 0x800 * (1600 - 576)) >> 16) + 295 - 200));
    EXPECT_EQ(rec(0, 1), rec(0, 0));
}

// Once the screen is full, later rows draw nothing and their records carry
// the sign-extended lines left; bends out of range are stored clamped.
TEST_F(Road, FullScreenAndClamps)
{
    rows(224, even_rows(224, 40, -500));  // full after six rows (the sixth cut)
    mark();
    struct Bend {
        std::int32_t h_in, v_in, h_out, v_out;
    } bends[] = {
        {0x00200000, 0x00300000, 0x00180000, 0x00280000},
        {-0x00200000, -0x02000000, -0x00180000, -0x01E00000},
        {0x00010000, -0x00010000, 0x00010000, -0x00010000},
    };
    for (const Bend& bd : bends) {
        ram.put32(k_bend_h, std::uint32_t(bd.h_in));
        ram.put32(k_bend_v, std::uint32_t(bd.v_in));
        // Bends reshape the rows: test the stores alone with a short stop.
        Stops stop;
        stop.address = k_row_lines;
        run(k_draw, {}, stop);
        EXPECT_EQ(std::int32_t(ram.get32(k_bend_h)), bd.h_out);
        EXPECT_EQ(std::int32_t(ram.get32(k_bend_v)), bd.v_out);
    }
    ram.put32(k_bend_h, 0);
    ram.put32(k_bend_v, 0);
    run(k_draw);
    EXPECT_EQ(s16(rec(6, 1)), 224 - 240);  // the cut row
    EXPECT_EQ(rec(18, 0), 0xFFFF);
    EXPECT_EQ(s16(rec(18, 1)), 224 - 40 * 17 - 44);
    for (int i = 7; i <= 17; ++i) {
        EXPECT_EQ(rec(i, 0), 0xFFFF) << i;
        EXPECT_EQ(s16(rec(i, 1)), 224 - 40 * i) << i;
    }
    for (int line = 0; line < 224; ++line) ASSERT_NE(v(line), 0x5A5A) << line;
    EXPECT_EQ(calls_of(k_clear), 0);
}

// Odometer, phase, advance and cycle as the runs go on.
TEST_F(Road, StateMovedOnByEachRun)
{
    rows(200, even_rows(200, 10, 0));
    ram.put32(k_speed, 0x00250000);
    ram.put16(k_odometer, 0xFFF0);
    run(k_draw);
    EXPECT_EQ(ram.get16(k_odometer), 0x0015);  // wrapped
    EXPECT_EQ(ram.get16(k_phase), 0x0015);
    EXPECT_EQ(ram.get16(k_advance), 0x0025);
    ram.put32(k_speed, 0);
    std::vector<std::uint16_t> cycle;
    ram.put16(k_cycle, 0);
    for (int i = 0; i < 61; ++i) {
        run(k_draw);
        cycle.push_back(ram.get16(k_cycle));
    }
    for (int i = 0; i < 61; ++i) EXPECT_EQ(cycle[i], (4 * (i + 1)) % 240) << i;
    // The phase picks the column: row 0 reads word (1, 15 - k).
    const std::uint16_t t = (194 * 4096 + 199) / 200;  // the boundary at 194, not 190
    rom.put16(k_row_table + 32 + 2 * (15 - 5), t);
    ram.put16(k_odometer, 5 * 8);
    run(k_draw);
    EXPECT_EQ(rec(1, 3), t);
    EXPECT_EQ(rec(1, 1), 224 - 6);
}

// A row of 59 lines draws; 60 (whole or cut) and -32768 end the program.
TEST_F(Road, LineRunLimit)
{
    rows(224, even_rows(224 - 59 + 8, 8, 0));
    mark();
    run(k_draw);
    EXPECT_EQ(rec(1, 1), 224 - 59);
    EXPECT_NE(v(224 - 59), 0x5A5A);

    struct Case {
        const char* what;
        int first_row;
        std::uint16_t d4;
    } cases[] = {{"a row of 60", 60, 0}, {"a cut row of 60", 0, 60}, {"negated -32768", 0, 0x8000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.first_row) {
            words.clear();
            rows(224, even_rows(224 - c.first_row + 8, 8, 0));
            EXPECT_EXIT(run(k_draw), ::testing::ExitedWithCode(5),
                        fatal_exactly("road row of 60 lines: outside the unrolled run (the 5 raw units before "
                                      "$040980)",
                                      k_row_lines));
        } else {
            Cpu in;
            in.d[4] = c.d4;
            in.a[0] = 0xFFFFE392;
            in.a[1] = k_raster + 448;
            const std::string msg = "road row of " + std::to_string(int(s16(c.d4))) +
                                    " lines: outside the unrolled run (the 5 raw units before $040980)";
            EXPECT_EXIT(run(k_row_lines, in), ::testing::ExitedWithCode(5), fatal_exactly(msg, k_row_lines));
        }
    }
}

TEST_F(Road, LinesRunDrawsFiftyNine)
{
    Cpu in;
    in.d[0] = 100;           // whole parts in the low words
    in.d[1] = 1;
    in.d[2] = 0xFFF0;
    in.d[3] = 0xFFFF;
    in.d[6] = 0;             // the screen full: the rows end after this one
    in.d[7] = 0x0000FFF4;    // run form: the rows count (0) in the high word
    in.a[0] = 0xFFFFE392;
    in.a[1] = k_raster + 448;
    in.a[2] = k_last_word;
    in.a[4] = k_records;
    mark();
    run(k_lines_run, in);
    for (int j = 0; j < 59; ++j) {
        ASSERT_EQ(h(223 - j), 100 + j) << j;
        ASSERT_EQ(s16(v(223 - j)), -16 - j) << j;
    }
    EXPECT_EQ(h(223 - 59), 0x5A5A);
    EXPECT_EQ(calls_of(k_done), 1);
}

// The camera step: target, 3 px a frame, 72-272 px, the view offset.
TEST_F(Road, CameraFollow)
{
    struct Case {
        const char* what;
        bool exit, p1, p2;
        std::uint32_t x1, x2, cam, want_cam;
    } cases[] = {
        {"exit eases toward 170 px", true, true, false, 0x01000000, 0, 0x00A00000, 0x00A30000},
        {"one player, small step", false, true, false, 0x01410000, 0, 0x00A00000, 0x00A10000},
        {"two players: halves added", false, true, true, 0x01400001, 0x01600001, 0x00B00000, 0x00B00000},
        {"player 2 alone, far left", false, false, true, 0, 0x00100000, 0x00490000, 0x00480000},
        {"far right clamps to 272", false, true, false, 0x03000000, 0, 0x010F0000, 0x01100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ram.put16(k_section_mode, c.exit ? 0x0800 : 0);
        ram.put8(0xFFFFF675, c.p1);
        ram.put8(0xFFFFF6B5, c.p2);
        ram.put32(0xFFFFF67E, c.x1);
        ram.put32(0xFFFFF6BE, c.x2);
        ram.put32(k_camera_x, c.cam);
        const RunResult r = run(k_camera);
        const std::uint32_t x = ram.get32(k_camera_x);
        EXPECT_EQ(x, c.want_cam);
        const std::uint32_t off = 0u - (x + std::uint32_t(std::int32_t(x) >> 3));
        EXPECT_EQ(ram.get32(k_view_offset), off);
        EXPECT_EQ(r.cpu.d[0], off);
        EXPECT_EQ(calls_of(k_update_view), 1);
    }
    // No player: camera and offset kept, the view still updated.
    ram.put8(0xFFFFF675, 0);
    ram.put8(0xFFFFF6B5, 0);
    ram.put16(k_section_mode, 0);
    ram.put32(k_view_offset, 0x12345678);
    ram.put32(k_camera_x, 0x00900000);
    run(k_camera);
    EXPECT_EQ(ram.get32(k_camera_x), 0x00900000u);
    EXPECT_EQ(ram.get32(k_view_offset), 0x12345678u);
    EXPECT_EQ(calls_of(k_update_view), 1);
}

}  // namespace
