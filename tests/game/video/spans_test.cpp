// Triangles and discs in the span line tables: the lines a shape covers
// hold its left edge and a row word that shows its width, every other line
// shows picture row 0. Triangles are checked against their true edges,
// clipped or not, plain and dithered; discs against their half-width table
// and the union rules of lines drawn twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "qz_routines.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_left = 0x00FFE1D2, k_rows = 0x00FF9040;
constexpr std::uint32_t k_plain = 0x00F976, k_dither = 0x00FBB0;

struct Point {
    int x, y;
};

class SpansTest : public GameTest {
protected:
    s16 left(int y) const { return s16(ram.get16(k_left + 2 * std::uint32_t(y))); }
    // The picture row line y shows.
    int shown(int y) const { return s16(ram.get16(k_rows + 2 * std::uint32_t(y))) + y; }
    static Cpu tables()
    {
        Cpu in;
        in.a[0] = k_left, in.a[1] = k_rows;
        return in;
    }
    RunResult triangle(std::uint32_t entry, Point p0, Point p1, Point p2, std::uint8_t toggle = 0)
    {
        for (std::uint32_t i = 0; i < 224; ++i) ram.put16(k_left + 2 * i, 0x7777).put16(k_rows + 2 * i, 0x7777);
        const Point p[3] = {p0, p1, p2};
        for (std::uint32_t i = 0; i < 3; ++i)
            ram.put16(0xFFE5F8 + 4 * i, std::uint16_t(p[i].x)).put16(0xFFE5FA + 4 * i, std::uint16_t(p[i].y));
        ram.put8(0xFFF4B6, toggle);
        return run(entry, tables());
    }
    void expect_cleared(int from, int to) const
    {
        for (int y = from; y < to; ++y) {
            ASSERT_EQ(left(y), 0) << y;
            ASSERT_EQ(shown(y), 0) << y;
        }
    }
    std::vector<s16> circle(int entries) const
    {
        std::vector<s16> out;
        for (int j = 0; j < entries; ++j) out.push_back(s16(ram.get16(0xFFE606 + 2 * std::uint32_t(j))));
        return out;
    }
};

// The true span of a triangle on line y: from the leftmost to the rightmost
// of its edges there.
std::pair<double, double> true_span(Point a, Point b, Point c, int y)
{
    double lo = 1e9, hi = -1e9;
    const Point e[3][2] = {{a, b}, {b, c}, {a, c}};
    for (const auto& edge : e) {
        const Point p = edge[0], q = edge[1];
        if (p.y == q.y || y < std::min(p.y, q.y) || y > std::max(p.y, q.y)) continue;
        const double x = p.x + double(q.x - p.x) * (y - p.y) / (q.y - p.y);
        lo = std::min(lo, x), hi = std::max(hi, x);
    }
    return {lo, hi};
}

}  // namespace

TEST_F(SpansTest, DegenerateOrOffscreenTrianglesClearTheScreen)
{
    struct Case {
        const char* what;
        Point p0, p1, p2;
    };
    const Case cases[] = {{"one line", {10, 50}, {200, 50}, {90, 50}},
                          {"below the screen", {10, 300}, {200, 310}, {90, 350}},
                          {"above the screen", {10, -90}, {200, -20}, {90, -1}}};
    for (const Case& c : cases) {
        for (const std::uint32_t entry : {k_plain, k_dither}) {
            SCOPED_TRACE(std::string(c.what) + (entry == k_dither ? " dithered" : ""));
            const RunResult r = triangle(entry, c.p0, c.p1, c.p2);
            expect_cleared(0, 224);
            EXPECT_EQ(r.cpu.a[0], k_left + 448);
            EXPECT_EQ(r.cpu.a[1], k_rows + 448);
        }
    }
}

// A flat bottom: the middle vertex is the right one of the bottom pair;
// lines above and below are cleared, the apex shows row 1.
TEST_F(SpansTest, FlatBottomDrawsOnlyItsLines)
{
    const RunResult r = triangle(k_plain, {160, 10}, {100, 110}, {220, 110});
    expect_cleared(0, 10);
    expect_cleared(110, 224);
    EXPECT_EQ(left(10), 160);
    EXPECT_EQ(shown(10), 1);
    for (int y = 10; y < 110; ++y) {
        const auto [lo, hi] = true_span({160, 10}, {100, 110}, {220, 110}, y);
        ASSERT_NEAR(left(y), lo, 1.0) << y;
        ASSERT_NEAR(shown(y) - 1, hi - lo, 1.5) << y;
    }
    EXPECT_EQ(r.cpu.a[0], k_left + 448);
    EXPECT_EQ(r.cpu.a[1], k_rows + 448);
}

// Any triangle, whatever the order of its vertices and however it is
// clipped: covered lines follow the true edges (the dithered form shows
// half the width and puts the left edge on the line's parity), the rest
// show row 0.
TEST_F(SpansTest, TrianglesFollowTheirEdges)
{
    struct Case {
        const char* what;
        Point a, b, c;
    };
    const Case cases[] = {
        {"inside", {150, 20}, {40, 90}, {250, 200}},
        {"flat top", {50, 20}, {150, 20}, {100, 120}},
        {"apex above", {160, -50}, {60, 150}, {260, 100}},
        {"two above", {160, -80}, {60, -10}, {200, 120}},
        {"past the bottom", {100, 150}, {20, 260}, {300, 400}},
        {"all clipped", {100, -100}, {50, -40}, {250, 300}},
    };
    for (const Case& c : cases) {
        const int top = std::max(std::min({c.a.y, c.b.y, c.c.y}), 0);
        const int bottom = std::min(std::max({c.a.y, c.b.y, c.c.y}), 224);
        const Point orders[][3] = {{c.a, c.b, c.c}, {c.c, c.a, c.b}, {c.b, c.c, c.a},
                                   {c.b, c.a, c.c}, {c.a, c.c, c.b}, {c.c, c.b, c.a}};
        for (const auto& o : orders) {
            for (const std::uint32_t entry : {k_plain, k_dither}) {
                SCOPED_TRACE(std::string(c.what) + (entry == k_dither ? " dithered" : ""));
                const RunResult r = triangle(entry, o[0], o[1], o[2]);
                expect_cleared(0, top);
                expect_cleared(bottom, 224);
                for (int y = top; y < bottom; ++y) {
                    const auto [lo, hi] = true_span(c.a, c.b, c.c, y);
                    const double width = entry == k_dither ? (hi - lo) / 2 : hi - lo;
                    // The dithered edge moves by up to one more pixel to its parity.
                    ASSERT_NEAR(left(y), lo, entry == k_dither ? 3.0 : 2.0) << y;
                    ASSERT_NEAR(shown(y) - 1, width, 2.0) << y;
                    if (entry == k_dither) {
                        ASSERT_EQ(left(y) & 1, y & 1) << y;
                    }
                }
                EXPECT_EQ(r.cpu.a[0], k_left + 448);
            }
        }
    }
}

// Edges of 1-8 lines take the coarse step (x 32 / h, then x 2,048), longer
// ones the fine step (x 256 / h, then x 256), whose quotient overflows
// sooner: the dividend's low word then stands in for it.
TEST_F(SpansTest, ShortEdgesTakeTheCoarseStep)
{
    struct Case {
        int dx, h;
        int left_at_4;
    };
    const Case cases[] = {
        {-1200, 8, -600},  // 150 a line: too steep for the fine step's quotient
        {-900, 9, -400},   // the fine step
        {-1200, 9, 0},     // its quotient overflows: the edge turns right of the long edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h);
        triangle(k_plain, {0, 0}, {c.dx, c.h}, {0, 100});
        EXPECT_EQ(left(4), c.left_at_4);
    }
}

// Successive frames give each dithered line the opposite parity.
TEST_F(SpansTest, DitherPhaseFollowsTheFrameToggle)
{
    std::vector<int> parity[2];
    for (const std::uint8_t toggle : {0x00, 0xFF}) {
        triangle(k_dither, {160, 10}, {100, 110}, {220, 110}, toggle);
        for (int y = 10; y < 110; ++y) parity[toggle & 1].push_back(left(y) & 1);
    }
    for (std::size_t i = 0; i < parity[0].size(); ++i) {
        ASSERT_NE(parity[0][i], parity[1][i]) << i;
        ASSERT_EQ(parity[0][i], int((i + 10) & 1)) << i;
    }
}

TEST_F(SpansTest, ClearScreenShowsRowZeroEverywhere)
{
    for (const std::uint32_t entry : {0x00F96Au, 0x00FBA4u}) {
        SCOPED_TRACE(entry);
        Cpu in = tables();
        in.d[0] = in.d[2] = in.d[7] = 0x55555555;
        const RunResult r = run(entry, in);
        expect_cleared(0, 224);
        EXPECT_EQ(r.cpu.d[0], 0u);
        EXPECT_EQ(r.cpu.d[2], 0x0000FF20u);
        EXPECT_EQ(r.cpu.d[7], 0x5555FAC0u);
        EXPECT_EQ(r.cpu.a[0], k_left + 448);
    }
}

TEST_F(SpansTest, CircleTablesHoldHalfWidths)
{
    struct Case {
        std::uint16_t d0;
        std::vector<s16> table;
        std::uint32_t d2, d3;
        std::uint16_t d4;
    };
    const Case cases[] = {
        {10, {0, 5, 7, 8, 9, 9, 10, 10, 10, 10, 10}, 0, 0, 0},
        {std::uint16_t(-10), {0, 5, 7, 8, 9, 9, 10, 10, 10, 10, 10}, 0, 0, 0},
        {5, {0, 4, 5, 5, 5, 5}, 0x00000000, 0xFFFF0012, 0x000A},
        {1, {1, 1}, 0x0000FFFC, 0xFFFF0006, 0xFFFE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(s16(c.d0));
        for (std::uint32_t j = 0; j < 16; ++j) ram.put16(0xFFE606 + 2 * j, 0x7777);
        Cpu in;
        in.d[0] = c.d0, in.d[4] = 0x12340000;
        const RunResult r = run(0x010122, in);
        EXPECT_EQ(circle(int(c.table.size())), c.table);
        if (c.d3 != 0) {
            EXPECT_EQ(r.cpu.d[2], c.d2);
            EXPECT_EQ(r.cpu.d[3], c.d3);
            EXPECT_EQ(r.cpu.d[4], 0x12340000u | c.d4);
        }
    }
}

// A disc on cleared tables: 2r + 2 lines, the middle entry on both centre
// lines, each line's left edge on its parity and its row the half-width;
// clipped at the top (a centre on or above line 0 starts the lower half on
// the centre line) and at the bottom.
TEST_F(SpansTest, DiscsCoverTheirLines)
{
    struct Case {
        int cy;
        std::uint8_t toggle;
        int first, last;  // lines drawn
    };
    const Case cases[] = {{50, 0, 45, 56}, {50, 1, 45, 56}, {2, 0, 0, 8}, {-2, 0, 0, 3}, {220, 0, 215, 223},
                          {-5, 0, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cy);
        Cpu in = tables();
        in.d[0] = 5;
        run(0x010122, in);
        const std::vector<s16> half = circle(6);
        in.d[1] = 100, in.d[2] = std::uint32_t(c.cy);
        ram.put8(0xFFF4B6, c.toggle);
        const RunResult r = run(0x01010A, in);
        for (int y = 0; y < 224; ++y) {
            if (y < c.first || y > c.last) {
                ASSERT_EQ(left(y), 0) << y;
                ASSERT_EQ(shown(y), 0) << y;
                continue;
            }
            const int entry = c.cy <= 0 ? 5 + c.cy - y : y <= c.cy ? y - (c.cy - 5) : 5 - (y - c.cy - 1);
            const int h = half[std::size_t(entry)];
            ASSERT_EQ(shown(y), h) << y;
            ASSERT_EQ(left(y), ((100 - h) & ~1) | ((y + c.toggle) & 1)) << y;
        }
        EXPECT_EQ(r.cpu.d[5] & 0xFFFF, 0xFFFEu);
        EXPECT_EQ(r.cpu.d[6], 0u);
        EXPECT_EQ(r.cpu.a[3], 0xFFFFE606u + 12);
    }
}

// A second disc merged into lines that hold one: each line ends with the
// union of the spans from the leftmost edge to the furthest end (a gap
// between them filled), in half-widths.
TEST_F(SpansTest, DiscsMergeAsUnions)
{
    struct Case {
        const char* what;
        int r1, cx1, r2, cx2;
        int left, code;  // on the centre line (even parity)
    };
    const Case cases[] = {
        {"overlapping, right", 5, 100, 5, 106, 94, 8},
        {"overlapping, left", 5, 106, 5, 100, 94, 8},
        {"apart", 5, 100, 5, 140, 94, 25},
        {"inside", 10, 100, 3, 100, 90, 10},
        {"around", 3, 100, 10, 100, 90, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cpu in = tables();
        in.d[0] = std::uint32_t(c.r1), in.d[1] = std::uint32_t(c.cx1), in.d[2] = 50;
        run(0x010122, in);
        run(0x01010A, in);
        in.d[0] = std::uint32_t(c.r2), in.d[1] = std::uint32_t(c.cx2);
        run(0x010122, in);
        run(0x00FE0E, in);
        EXPECT_EQ(left(50), c.left);
        EXPECT_EQ(shown(50), c.code);
    }
}
