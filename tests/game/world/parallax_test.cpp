// Parallax: the band fill's skip, cut, division and list end, the command
// list's commands and their positions, and a layer's whole-plane scroll
// words.
#include <gtest/gtest.h>

#include <vector>

#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/game/world/map_fixture.h"

using namespace vt::test;

// D7.w copies of D0.w from A0 on; a count outside 0-224 is fatal; D7.w is
// left at -2 x the count.
QZ_ROUTINE(0x00C908, Mem_FillWords, (u16 d0, u16* d7, u32* a0))
{
    // D7.w is read as signed, so $FFFF counts as -1 and fails the range test instead of filling
    // 65535 words.
    const s16 n = s16(*d7);
    // A count above 224, one table's worth of lines, or below zero stops the run and reports the
    // displacement it would have left, so 225 reports $FE3E.
    if (n > 224 || n < 0)
        qz::fatal("%s: displacement $%04X lands outside the unrolled run", "Mem_FillWords", u16(-2 * n));
    // Each pass stores D0.w at A0 and moves A0 on by 2, so A0 comes back just past the last word
    // written. D7 then holds -2n, so 124 lines leave -248 ($FF08).
    for (s16 i = 0; i < n; ++i, *a0 += 2) mem_write16(*a0, d0);
    *d7 = u16(-2 * n);
}

namespace {

// k_next_cmd is entered inside the command loop, past the store that k_run_parallax makes to the
// scroll mode.
constexpr std::uint32_t k_set_plane_a = 0x0096B6, k_layer_to_scroll = 0x0096DE, k_run_parallax = 0x0097F0,
                        k_next_cmd = 0x0097F6, k_fill_bands = 0x009928;
// These are the RAM words the routines read or write: the two 224-line tables, the scroll mode,
// the view position in the 16.16 form that view() stores, and the plane scroll words.
constexpr std::uint32_t k_line_a = 0xFFFFE1D2, k_line_b = 0xFFFFE392, k_scroll_mode = 0xFFFFE55A,
                        k_view_x = 0xFFFFDFF0, k_view_y = 0xFFFFDFF4, k_hscroll_a = 0xFFFFDFB2,
                        k_vscroll_a = 0xFFFFDFB6, k_vscroll_b = 0xFFFFDFB8;
// The tests fill these ROM areas with a band list and a command list. A band list is pairs of line
// count and divisor, ended by a 0 word.
constexpr std::uint32_t k_bands = 0x050000, k_list = 0x051000;
constexpr std::uint16_t k_old = 0x7777;  // what the tables held before

// A run of consecutive table lines that hold the same value, the form in which the expectations
// are written.
struct Lines {
    int from, to;  // inclusive
    std::int16_t value;
};

class ParallaxTest : public MapTest {
protected:
    // Each case loop calls SetUp again, so both tables are refilled with k_old before every case,
    // and any line a routine leaves alone shows up as old.
    void SetUp() override
    {
        MapTest::SetUp();
        for (std::uint32_t i = 0; i < 224; ++i) ram.put16(k_line_a + 2 * i, k_old).put16(k_line_b + 2 * i, k_old);
    }
    void bands(const std::vector<std::uint16_t>& words)
    {
        for (std::size_t i = 0; i < words.size(); ++i) rom.put16(k_bands + 2 * std::uint32_t(i), words[i]);
    }
    void list(const std::vector<std::uint16_t>& words)
    {
        for (std::size_t i = 0; i < words.size(); ++i) rom.put16(k_list + 2 * std::uint32_t(i), words[i]);
    }
    // The table as runs of equal lines.
    std::vector<Lines> runs(std::uint32_t table) const
    {
        // Walks all 224 lines and opens a new run whenever a line differs from the one before, so
        // 100 lines of -160 followed by 124 of -320 give {0-99: -160} and {100-223: -320}.
        std::vector<Lines> out;
        for (int i = 0; i < 224; ++i) {
            const std::int16_t v = std::int16_t(ram.get16(table + 2 * std::uint32_t(i)));
            if (out.empty() || out.back().value != v)
                out.push_back({i, i, v});
            else
                out.back().to = i;
        }
        return out;
    }
    void view(int x_px, int y_px)
    {
        // Whole pixels go into the high word with a zero fraction, so (320, 48) stores $01400000
        // and $00300000.
        ram.put32(k_view_x, std::uint32_t(x_px) << 16).put32(k_view_y, std::uint32_t(y_px) << 16);
    }
};

// These let EXPECT_EQ compare vectors of runs and print a failing run as {from-to: value}.
bool operator==(const Lines& a, const Lines& b) { return a.from == b.from && a.to == b.to && a.value == b.value; }
void PrintTo(const Lines& l, std::ostream* os) { *os << "{" << l.from << "-" << l.to << ": " << l.value << "}"; }

// k_old as a signed word, to match Lines::value in the expectations.
constexpr std::int16_t old = std::int16_t(k_old);

}  // namespace

TEST_F(ParallaxTest, FillBandsSkipsCutsDividesAndEnds)
{
    struct Case {
        const char* what;
        // D2 is the dividend that each band's divisor splits. 320 << 8 over 256 gives 320, stored
        // negated as -320; over 512 it gives 160, stored as -160.
        std::uint32_t d2;
        std::uint16_t d3;
        std::vector<std::uint16_t> bands;
        std::vector<Lines> want;
        // Expected D0: the high word is the last remainder and the low word the negated quotient,
        // so -1000 / 256 leaves $FF18 and 3.
        std::uint32_t d0;
        std::int16_t d6, d7;
        // A band takes 4 bytes and the end word 2, so {100, 256, 0} read to its end gives 6.
        std::uint32_t a1;  // past the band list's start
    } cases[] = {
        {"the second band cut at the bottom", 320 << 8, 0, {100, 512, 200, 256, 0}, {{0, 99, -160}, {100, 223, -320}},
         0x0000FEC0, -76, -248, 8},
        {"a list ending after 100 lines", 320 << 8, 0, {100, 256, 0}, {{0, 99, -320}, {100, 223, old}},
         0x0000FEC0, 124, 0, 6},
        {"a band ending at D3 is skipped", 320 << 8, 100, {100, 128, 300, 256, 0}, {{0, 223, -320}}, 0x0000FEC0,
         -76, -448, 8},
        {"one band taller than the screen", 320 << 8, 0, {500, 256, 0}, {{0, 223, -320}}, 0x0000FEC0, -276, -448, 4},
        {"a negative divisor", 320 << 8, 0, {300, 0xFF00, 0}, {{0, 223, 320}}, 0x00000140, -76, -448, 4},
        {"the screen starting above the bands", 320 << 8, 0xFFF6, {100, 256, 0}, {{0, 109, -320}, {110, 223, old}},
         0x0000FEC0, 114, 0, 6},
        {"a skipped band's divisor is not used", 320 << 8, 60, {50, 0, 300, 256, 0}, {{0, 223, -320}}, 0x0000FEC0,
         -66, -448, 8},
        {"the remainder takes the dividend's sign", std::uint32_t(-1000), 0, {300, 256, 0}, {{0, 223, 3}},
         0xFF180003, -76, -448, 4},
        {"a quotient overflow negates the position's low word", 0x00123456, 0, {300, 2, 0}, {{0, 223, -0x3456}},
         0x0012CBAA, -76, -448, 4},
        // An end word before any band reaches the screen ends the list there.
        {"bands that never reach the screen", 320 << 8, 100, {50, 256, 50, 256, 0}, {{0, 223, old}}, 0xD0D0D0D0,
         224, 0, 10},
        {"only the end word", 320 << 8, 0, {0}, {{0, 223, old}}, 0xD0D0D0D0, 224, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        bands(c.bands);
        Cpu in;
        // The D0 marker lets the cases with no band on screen show D0 untouched.
        in.d[0] = 0xD0D0D0D0;
        in.d[2] = c.d2;
        in.d[3] = 0x33330000u | c.d3;
        // These high-word markers are expected back, so only the low words of D6 and D7 change.
        in.d[6] = in.d[7] = 0x66660000;
        in.a[0] = k_line_a;
        in.a[1] = k_bands;
        const RunResult r = run(k_fill_bands, in);
        EXPECT_EQ(runs(k_line_a), c.want);
        EXPECT_EQ(r.cpu.d[0], c.d0);
        EXPECT_EQ(r.cpu.d[6], 0x66660000u | std::uint16_t(c.d6));
        EXPECT_EQ(r.cpu.d[7], 0x66660000u | std::uint16_t(c.d7));
        // A1 advances over what was read, while A0 and D2 come back as they went in.
        EXPECT_EQ(r.cpu.a[1], k_bands + c.a1);
        EXPECT_EQ(r.cpu.a[0], k_line_a);
        EXPECT_EQ(r.cpu.d[2], c.d2);
    }
}

TEST_F(ParallaxTest, AZeroDivisorOnScreenIsFatal)
{
    bands({100, 256, 100, 0, 0});
    Cpu in;
    in.a[0] = k_line_a;
    in.a[1] = k_bands;
    EXPECT_DEATH(run(k_fill_bands, in),
                 fatal_exactly("Scroll_FillBands: divs.w by zero (a band divisor of 0)", k_fill_bands));
}

// Each command with a band list of one screen-high band at 256 (so a line
// holds minus the command's position), the view at (320, 48).
TEST_F(ParallaxTest, CommandsFillTheirTablesFromTheirPositions)
{
    // A list is a command word, then the band list's 32-bit address (5, 0 is $00050000, k_bands).
    // CameraOfsB then takes a 16.16 offset ($FFE0, 0 is -32 px), and LayerA takes a long that is
    // expected to leave k_layer in A6. The end word 0 comes last.
    struct Case {
        const char* what;
        std::vector<std::uint16_t> list;
        // The table the command fills, and the word that takes the view's Y (48) or, for LayerA,
        // the plane Y.
        std::uint32_t table, vscroll;
        std::int16_t line;
        std::uint16_t v;
    } cases[] = {
        {"CameraA", {12, 5, 0, 0}, k_line_a, k_vscroll_a, -320, 48},
        {"CameraB", {20, 5, 0, 0}, k_line_b, k_vscroll_b, -320, 48},
        {"CameraOfsB 32 px left", {24, 5, 0, 0xFFE0, 0, 0}, k_line_b, k_vscroll_b, -288, 48},
        // Plane X = (10 x 8 + 16) | (5 & 15) = 101, plane Y = (4 x 8 + 16) | 3 = 51.
        {"LayerA", {4, 5, 0, 0xFFFF, 0xED9C, 0}, k_line_a, k_vscroll_a, -101, 51},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        init_layer();
        set_field(f_x, 0x4005);
        set_field(f_pcol, 10);
        set_field(f_y, 0x0103);
        set_field(f_prow, 4);
        // View X 320 through the 256 divisor gives lines of -320, and view Y 48 goes straight to
        // the scroll word.
        view(320, 48);
        bands({500, 256, 0});
        list(c.list);
        Cpu in;
        in.a[5] = k_list;
        const RunResult r = run(k_run_parallax, in);
        EXPECT_EQ(ram.get16(k_scroll_mode), 12);
        EXPECT_EQ(runs(c.table), (std::vector<Lines>{{0, 223, c.line}}));
        // The other table keeps k_old, so each command touches only its own table.
        EXPECT_EQ(runs(c.table == k_line_a ? k_line_b : k_line_a), (std::vector<Lines>{{0, 223, old}}));
        EXPECT_EQ(ram.get16(c.vscroll), c.v);
        // A5 ends past the end word, having read every word of the list.
        EXPECT_EQ(r.cpu.a[5], k_list + 2 * std::uint32_t(c.list.size()));
        // A1 ends 4 bytes in: the single band was read and the end word after it was not.
        EXPECT_EQ(r.cpu.a[1], k_bands + 4);
        if (c.list[0] == 4) {
            EXPECT_EQ(r.cpu.a[6], k_layer);
        }
    }
}

// A list of several commands runs them in order; entered past the mode
// store, the mode stays; End alone still sets it.
TEST_F(ParallaxTest, ListsRunToTheirEnd)
{
    view(320, 48);
    bands({500, 256, 0});
    // This is a second band list with divisor 512, which CameraB points to through 5, $0100. 320
    // in the same scaling over 512 gives 160, so plane B's lines hold -160.
    rom.put16(0x050100, 500).put16(0x050102, 512).put16(0x050104, 0);
    list({12, 5, 0, 20, 5, 0x0100, 0});
    // The preset 8 shows that entering at k_next_cmd leaves the mode alone.
    ram.put16(k_scroll_mode, 8);
    Cpu in;
    in.a[5] = k_list;
    const RunResult r = run(k_next_cmd, in);
    EXPECT_EQ(ram.get16(k_scroll_mode), 8);
    EXPECT_EQ(runs(k_line_a), (std::vector<Lines>{{0, 223, -320}}));
    EXPECT_EQ(runs(k_line_b), (std::vector<Lines>{{0, 223, -160}}));
    // Seven words are read: two commands of three words each, then the end word.
    EXPECT_EQ(r.cpu.a[5], k_list + 14);
    EXPECT_EQ(r.cpu.d[0] & 0xFFFF, 0u);

    // With only the end word, run from k_run_parallax, the mode store still happens, replacing 8
    // with 12, and A5 moves 2 bytes.
    list({0});
    in.a[5] = k_list;
    const RunResult end = run(k_run_parallax, in);
    EXPECT_EQ(ram.get16(k_scroll_mode), 12);
    EXPECT_EQ(end.cpu.a[5], k_list + 2);
}

// A word that is no entry of the jump table sends control to an address
// where no routine starts.
TEST_F(ParallaxTest, AnUnknownCommandWordIsFatal)
{
    list({8});
    Cpu in;
    in.a[5] = k_list;
    // The dollar sign is escaped because EXPECT_DEATH matches a regular expression.
    EXPECT_DEATH(run(k_run_parallax, in), "flow: no C for code address \\$009804");
}

TEST_F(ParallaxTest, WholePlaneScrollWordsFromTheLayer)
{
    init_layer();
    set_field(f_x, 0x4005);
    set_field(f_pcol, 10);
    set_field(f_y, 0x0103);
    set_field(f_prow, 4);
    Cpu in = on_layer();
    // The high-word marker is expected back; only the low word becomes 3, the low nibble of f_y
    // $0103.
    in.d[2] = 0x22220000;
    RunResult r = run(k_layer_to_scroll, in);
    // D0 is -101 as a word ($FF9B) with the high word clear, and D1 holds the plane Y, 51.
    EXPECT_EQ(r.cpu.d[0], 0x0000FF9Bu);
    EXPECT_EQ(r.cpu.d[1], 51u);
    EXPECT_EQ(r.cpu.d[2], 0x22220003u);
    // A6 is cleared so the next check shows that k_set_plane_a loads the layer address itself.
    in.a[6] = 0;
    r = run(k_set_plane_a, in);
    EXPECT_EQ(r.cpu.a[6], k_layer);
    EXPECT_EQ(ram.get16(k_hscroll_a), 0xFF9B);
    EXPECT_EQ(ram.get16(k_vscroll_a), 51);
}
