// Stage 3's scroll effects against their closed forms: the spotted room's
// sway and drift (first frame, angle 0, the drift's wrap, the registers
// out) and the card hall's floor ramp over the real fill (the view at the
// origin, raised and lowered views, the phase flip, the wobble's bend,
// and views so far up or down that the ramp would leave the line tables).
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_init = 0x040258, k_sway = 0x040272, k_card_hall = 0x040460;
constexpr std::uint32_t k_angle = 0xFFFFF438, k_speed = 0xFFFFF43A, k_drift_speed = 0xFFFFF43C,
                        k_drift_pos = 0xFFFFF440;
constexpr std::uint32_t k_lines_a = 0xFFFFE1D2, k_lines_b = 0xFFFFE392, k_columns = 0xFFFF9000;
constexpr std::uint32_t k_view_x = 0xFFFFDFF0, k_view_y = 0xFFFFDFF4, k_wobble = 0xFFFFE022;
constexpr std::uint32_t k_scroll_mode = 0xFFFFE55A;

std::int16_t hi(std::int64_t v) { return std::int16_t(v >> 16); }

class StageScroll : public GameTest {
protected:
    std::int16_t line_a(int n) { return std::int16_t(ram.get16(k_lines_a + 2 * n)); }
    // Both line tables and the cells on either side marked.
    void mark()
    {
        for (std::uint32_t a = k_lines_a - 8; a < k_lines_b + 448 + 8; a += 2) ram.put16(a, 0x5A5A);
    }
};

// The band term of line L, as the drift position p gives it.
std::int64_t band(std::int64_t p, int L)
{
    const std::int64_t q = p / 146, P = p - 0x200000;
    if (L < 88) return P - L * q;
    if (L < 136) return P - 88 * q;
    return P - (224 - L) * q;
}

TEST_F(StageScroll, SpottedRoomFirstFrameAfterTheInit)
{
    run(k_init);
    EXPECT_EQ(ram.get16(k_scroll_mode), 0x2C);
    const RunResult r = run(k_sway);
    EXPECT_EQ(ram.get16(k_speed), 28);
    EXPECT_EQ(ram.get16(k_angle), 0x0B1C);
    EXPECT_EQ(std::int32_t(ram.get32(k_drift_speed)), -0x1000);
    EXPECT_EQ(std::int32_t(ram.get32(k_drift_pos)), -0x1000);
    const std::int64_t a = 0x0B1C;
    for (int L = 0; L < 224; ++L) ASSERT_EQ(line_a(L), hi(band(-0x1000, L) + (L - 112) * a)) << L;
    for (int c = 0; c < 20; ++c)
        EXPECT_EQ(std::int16_t(ram.get16(k_columns + 2 * c)), hi(0x100000 + (16 * c - 168) * a)) << c;
    EXPECT_EQ(r.cpu.d[1], 16u * 0x0B1C);
    EXPECT_EQ(r.cpu.d[2], 112u * 0x0B1C);
    EXPECT_EQ(r.cpu.a[2], 0xFFFFE392u);
    EXPECT_EQ(r.cpu.a[3], 0xFFFF9028u);
}

// Angle 0 (reached from -4 with speed +4): columns 16, lines the band alone.
// A position at the edge wraps by $500000 and the bands jump by 80 px.
TEST_F(StageScroll, SpottedRoomBandsAndDrift)
{
    struct Case {
        const char* what;
        std::int32_t speed, pos, want_pos;
    } cases[] = {
        {"steady drift", -0x40000, 0x123456, 0x123456 - 0x40000},
        {"passes below the range", -0x40000, -0x27FFFF + 0x100, -0x27FFFF + 0x100 - 0x40000 + 0x500000},
        {"speed still rising", -0x3FFFF, 0, -0x3FFFF - 0x1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ram.put16(k_angle, 0xFFFC);
        ram.put16(k_speed, 0);
        ram.put32(k_drift_speed, std::uint32_t(c.speed));
        ram.put32(k_drift_pos, std::uint32_t(c.pos));
        const RunResult r = run(k_sway);
        EXPECT_EQ(ram.get16(k_angle), 0);
        EXPECT_EQ(std::int32_t(ram.get32(k_drift_pos)), c.want_pos);
        for (int L = 0; L < 224; ++L) ASSERT_EQ(line_a(L), hi(band(c.want_pos, L))) << L;
        for (int col = 0; col < 20; ++col) EXPECT_EQ(ram.get16(k_columns + 2 * col), 16) << col;
        EXPECT_EQ(r.cpu.d[1], 0u);
    }
}

// The hall's ramp for view X and Y: far 80 lines linear, near 40 bent by
// the wobble; what lies outside [first, first + 120) stays marked.
TEST_F(StageScroll, CardHallRamp)
{
    struct Case {
        const char* what;
        std::uint32_t x;
        std::int16_t y;
        std::int32_t wobble;
    } cases[] = {
        {"view at the origin", 0, 0, 0},
        {"raised by 1", 0x00123456, 1, 0},
        {"raised to the top", 0x00400000, 104, 0x00012345},
        {"lowered into plane B's table", 0x00250000, -30, -0x00034000},
        {"lowest view", 0x01000000, -224, 0},
        {"t just past a multiple of $6000 (odd n)", 0x0049FFFF, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mark();
        ram.put32(k_view_x, c.x);
        ram.put32(k_view_y, std::uint32_t(c.y) << 16 | 0x8000);
        ram.put32(k_wobble, std::uint32_t(c.wobble));
        const RunResult r = run(k_card_hall);
        const std::uint32_t t = (c.x + (c.x >> 2) + (c.x >> 4)) >> 8;
        const std::int64_t n = t / 0x6000, B = std::int64_t(t % 0x6000) * 256, E = B / 159;
        const int first = 104 - c.y;
        std::int64_t d0 = -B - 0x8000 - (n & 1 ? 0x600000 : 0), d1 = c.wobble >> 8;
        for (int L = -4; L < 448 + 4; ++L) {
            const std::uint32_t a = k_lines_a + 2 * L;
            const int i = L - first;
            std::uint16_t want = 0x5A5A;
            if (i >= 0 && i < 80) {
                want = std::uint16_t(hi(79 * E - B - 0x8000 - i * E));
            } else if (i >= 80 && i < 120) {
                want = std::uint16_t(hi(d0));
                d0 += d1;
                d1 += c.wobble >> 12;
            }
            ASSERT_EQ(ram.get16(a), want) << "line " << L;
        }
        EXPECT_EQ(std::uint16_t(r.cpu.d[7]), 0xFFFF);
    }
}

TEST_F(StageScroll, CardHallOriginIsAllFFFF)
{
    mark();
    run(k_card_hall);
    for (int L = 104; L < 224; ++L) ASSERT_EQ(ram.get16(k_lines_a + 2 * L), 0xFFFF) << L;
    for (int L = 0; L < 104; ++L) ASSERT_EQ(ram.get16(k_lines_a + 2 * L), 0x5A5A) << L;
}

// A view Y of 105 would start the ramp one word before the line tables and
// one of -225 end it one word after them: those words are dropped, the
// rest written.
TEST_F(StageScroll, CardHallViewsBeyondTheTablesStayInside)
{
    for (std::int16_t y : {std::int16_t(105), std::int16_t(-225), std::int16_t(400), std::int16_t(-1000)}) {
        SCOPED_TRACE(y);
        mark();
        ram.put32(k_view_y, std::uint32_t(std::uint16_t(y)) << 16);
        run(k_card_hall);
        for (int k = 1; k <= 4; ++k) {
            EXPECT_EQ(ram.get16(k_lines_a - 2 * k), 0x5A5A);
            EXPECT_EQ(ram.get16(k_lines_b + 446 + 2 * k), 0x5A5A);
        }
        const int first = 104 - y;
        for (int L = 0; L < 448; ++L) {
            const bool inside = L >= first && L < first + 120;
            ASSERT_EQ(ram.get16(k_lines_a + 2 * L), inside ? 0xFFFF : 0x5A5A) << L;
        }
    }
}

}  // namespace
