// The flight corridor: the phases from the camera and the distance, the
// band rows' speeds, and the pieces down the screen over the real fills
// (each line's horizontal scroll and the plane line value it is given).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_update = 0x024824, k_copy_band = 0x024ABC, k_speeds = 0x024880;
constexpr std::uint32_t k_camera_y = 0xFFFFDFC8, k_distance = 0xFFFFE00A, k_phase_y = 0xFFFFF4F4,
                        k_near = 0xFFFFF4F8, k_far = 0xFFFFF4FC, k_step = 0xFFFFF500, k_left = 0xFFFFF504,
                        k_rows = 0xFFFFF506, k_lines_b = 0xFFFFE392, k_raster_next = 0xFFFFE554,
                        k_raster = 0xFFFFA000;
constexpr std::uint16_t k_unwritten = 0xEEEE;

class Corridor : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        for (int i = 0; i < 32; ++i) {
            rom.put32(k_speeds + 4 * i, std::uint32_t(i * 0x18000 + 0x40));
            ram.put32(k_rows + 4 * i, std::uint32_t(0x00100000 + i * 0x00030000));
        }
        ram.put16(k_raster_next, std::uint16_t(k_raster));
        for (int line = 0; line <= 224; ++line) {
            ram.put16(k_lines_b + 2 * line, k_unwritten);
            ram.put16(k_raster + 2 * line, k_unwritten);
        }
    }
    RunResult draw(std::uint32_t camera_y, std::uint32_t distance)
    {
        ram.put32(k_camera_y, camera_y);
        ram.put32(k_distance, distance);
        return run(k_update);
    }
    std::uint16_t h(int line) { return ram.get16(k_lines_b + 2 * line); }
    std::uint16_t v(int line) { return ram.get16(k_raster + 2 * line); }
    // Lines of a piece whose value is the whole part of start + k x step.
    int ramp_misses(int first, int count, std::uint32_t table, std::int32_t start, std::int32_t step)
    {
        int wrong = 0;
        for (int k = 0; k < count; ++k)
            wrong += ram.get16(table + 2 * (first + k)) != std::uint16_t(std::uint32_t(start + k * step) >> 16);
        return wrong;
    }
};


struct Shifts {
    std::uint32_t distance;
    std::int32_t near, far, step;
    std::int32_t upper_h, upper_h_step, lower_h, lower_h_step;
    std::uint16_t flat_h;
};

// Camera Y 0: 24 flat lines (plane rows 104-127), an upper ramp of 66, the
// band of 32, a lower ramp of 30 and 72 flat lines; the shifts from the
// distance within its 40,960 period.
TEST_F(Corridor, LevelCameraPiecesAndShifts)
{
    const Shifts cases[] = {
        {0, 0, 0, 0, -0x8000, 0, 0x8000, 0, 0},
        {40960 * 3, 0, 0, 0, -0x8000, 0, 0x8000, 0, 0},
        {3840, -0xF0000, -0x3C000, -0xB40, -0xF8000, 43 << 8, -0x34000, -96 << 8, 0xFFF1},
    };
    for (const Shifts& c : cases) {
        SCOPED_TRACE(c.distance);
        for (int i = 0; i < 32; ++i) ram.put32(k_rows + 4 * i, std::uint32_t(0x00100000 + i * 0x00030000));
        const RunResult r = draw(0, c.distance);
        EXPECT_EQ(r.end, End::returned);
        EXPECT_EQ(r.cpu.a[7], k_test_stack);
        EXPECT_EQ(ram.get32(k_phase_y), 0x180000u);
        EXPECT_EQ(std::int32_t(ram.get32(k_near)), c.near);
        EXPECT_EQ(std::int32_t(ram.get32(k_far)), c.far);
        EXPECT_EQ(std::int32_t(ram.get32(k_step)), c.step);
        EXPECT_EQ(std::int16_t(ram.get16(k_left)), 72 - 128);

        for (int line = 0; line < 24; ++line) {
            EXPECT_EQ(v(line), 104) << line;
            EXPECT_EQ(h(line), c.flat_h) << line;
        }
        EXPECT_EQ(ramp_misses(24, 66, k_raster, 0x678000, 54 << 8), 0);  // 103.5, +54/256 a line
        EXPECT_EQ(ramp_misses(24, 66, k_lines_b, c.upper_h, c.upper_h_step), 0);
        // Band rows: row i = its old place - row 0's + its speed, less
        // 64 x the distance.
        for (int i = 0; i < 32; ++i) {
            const std::uint32_t row =
                std::uint32_t(i * 0x00030000 + i * 0x18000 + 0x40) - (c.distance << 6);
            EXPECT_EQ(ram.get32(k_rows + 4 * i), row) << i;
            EXPECT_EQ(h(90 + i), std::uint16_t(row >> 16)) << i;
            EXPECT_EQ(v(90 + i), 118) << i;
        }
        EXPECT_EQ(ramp_misses(122, 30, k_raster, 0x558000, -938 << 8), 0);  // 85.5, -938/256 a line
        EXPECT_EQ(ramp_misses(122, 30, k_lines_b, c.lower_h, c.lower_h_step), 0);
        for (int line = 152; line < 224; ++line) {
            EXPECT_EQ(v(line), 0xFF68) << line;  // -152: plane rows 0-71
            EXPECT_EQ(h(line), c.flat_h) << line;
        }
        EXPECT_EQ(h(224), k_unwritten);
        EXPECT_EQ(v(224), k_unwritten);
    }
}

// Over every phase of the camera's Y: all 224 lines written and none more,
// the run back with its stack.
TEST_F(Corridor, EveryPhaseFillsTheScreenExactly)
{
    for (std::uint32_t y = 0; y < 256; ++y) {
        SCOPED_TRACE(y);
        for (int line = 0; line <= 224; ++line) {
            ram.put16(k_lines_b + 2 * line, k_unwritten);
            ram.put16(k_raster + 2 * line, k_unwritten);
        }
        const RunResult r = draw(y << 16 | 0x4000, 384 * y);
        ASSERT_EQ(r.end, End::returned);
        EXPECT_EQ(r.cpu.a[7], k_test_stack);
        int unwritten = 0;
        for (int line = 0; line < 224; ++line) unwritten += h(line) == k_unwritten || v(line) == k_unwritten;
        EXPECT_EQ(unwritten, 0);
        EXPECT_EQ(h(224), k_unwritten);
        EXPECT_EQ(v(224), k_unwritten);
        EXPECT_LE(std::int16_t(ram.get16(k_left)), 0);
    }
}

struct BandCase {
    std::int16_t left, count;
    bool ends;    // the piece reaches the bottom: its return goes to the drawing's caller
    int written;
};

// A band piece writes each row's whole pixels and the one plane line value;
// the one that reaches the bottom is cut to the lines left and returns past
// the drawing (to the address planted under its own return).
TEST_F(Corridor, BandPieceCutsAndEndsAtTheBottom)
{
    constexpr std::uint32_t k_past = 0x0087B6;  // any routine of the program: the run stops there
    const BandCase cases[] = {{10, 3, false, 3}, {5, 8, true, 5}, {4, 4, true, 4}};
    for (const BandCase& c : cases) {
        SCOPED_TRACE(c.count);
        for (int line = 0; line <= 8; ++line) {
            ram.put16(k_lines_b + 2 * line, k_unwritten);
            ram.put16(k_raster + 2 * line, k_unwritten);
        }
        ram.put16(k_left, std::uint16_t(c.left));
        ram.put32(k_test_stack, k_past);
        Cpu in;
        in.d[2] = 0xAAAA8077, in.d[7] = std::uint32_t(c.count);
        in.a[0] = k_lines_b, in.a[1] = k_raster, in.a[4] = k_rows + 8;
        const RunResult r = run(k_copy_band, in, stop_at(k_past));
        EXPECT_EQ(r.end, c.ends ? End::address : End::returned);
        EXPECT_EQ(std::int16_t(ram.get16(k_left)), c.left - c.count);
        for (int k = 0; k < c.written; ++k) {
            EXPECT_EQ(h(k), 0x0016 + 3 * k) << k;  // rows 2 on: 16 + 3 i px
            EXPECT_EQ(v(k), 0x8077) << k;
        }
        EXPECT_EQ(h(c.written), k_unwritten);
        EXPECT_EQ(v(c.written), k_unwritten);
        EXPECT_EQ(std::uint16_t(r.cpu.d[7]), 0xFFFF);
        EXPECT_EQ(r.cpu.a[0], k_lines_b + 2u * c.written);
        EXPECT_EQ(r.cpu.a[4], k_rows + 8 + 4u * c.written);
        EXPECT_EQ(r.cpu.sr & 0x0F, 0x08);  // N from the plane line value
    }
}

}  // namespace
