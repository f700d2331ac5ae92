// The beam-ship frame over the real sky and span routines: the cleared
// screen, the death disc on the ship point, and the beam's triangle and
// spot disc from the ship's and the spot's points.
#include <gtest/gtest.h>

#include <vector>

#include "tests/game/stage2/flight_kit.h"

using namespace vt::test;
using namespace flight_kit;

namespace {

constexpr std::uint32_t k_frame_beam = 0x033A88, k_draw_sky = 0x033448, k_atan2 = 0x014EC6,
                        k_build_circle = 0x010122, k_triangle = 0x00FBB0, k_disc = 0x00FE0E,
                        k_clear_disc = 0x01010A, k_clear = 0x00F96A;
constexpr std::uint32_t k_dying = 0xFFFFF596, k_radius = 0xFFFFE5F6, k_vertices = 0xFFFFE5F8,
                        k_lines_a = 0xFFFFE1D2, k_raster_next = 0xFFFFE554, k_spare = 0xFFFFA000,
                        k_view_x = 0xFFFFDFF0, k_view_y = 0xFFFFDFF4, k_sine = 0x059B22;

class BeamFrame : public FlightTest {
protected:
    void SetUp() override
    {
        FlightTest::SetUp();
        ram.put16(k_raster_next, std::uint16_t(k_spare));
        ram.put32(k_view_x, 10u << 16 | 0xC000);
        ram.put32(k_view_y, 5u << 16 | 0x4000);
    }
    void junk()
    {
        for (int line = 0; line < 224; ++line) {
            ram.put16(k_lines_a + 2 * line, std::uint16_t(0x1111 * (line % 7)));
            ram.put16(k_spare + 2 * line, std::uint16_t(0x2222 + line));
        }
    }
    std::vector<std::uint16_t> spans()
    {
        std::vector<std::uint16_t> got;
        for (int line = 0; line < 224; ++line) {
            got.push_back(ram.get16(k_lines_a + 2 * line));
            got.push_back(ram.get16(k_spare + 2 * line));
        }
        return got;
    }
    void vertex(int i, std::int16_t x, std::int16_t y)
    {
        ram.put16(k_vertices + 4 * i, std::uint16_t(x));
        ram.put16(k_vertices + 4 * i + 2, std::uint16_t(y));
    }
    std::pair<std::int16_t, std::int16_t> vertex(int i)
    {
        return {std::int16_t(ram.get16(k_vertices + 4 * i)), std::int16_t(ram.get16(k_vertices + 4 * i + 2))};
    }
};

// Radius 0 empties every span line whether the ship is dying or not, as the
// screen clear does; the sky is drawn first all the same.
TEST_F(BeamFrame, NoRadiusClearsTheSpans)
{
    junk();
    Cpu in;
    in.a[0] = k_lines_a, in.a[1] = k_spare;
    run(k_clear, in);
    const std::vector<std::uint16_t> cleared = spans();
    for (std::uint8_t dying : {0x00, 0xFF}) {
        SCOPED_TRACE(int(dying));
        lift_kit::reset();
        junk();
        ram.put8(k_dying, dying);
        ram.put16(k_radius, 0);
        const RunResult r = run(k_frame_beam);
        EXPECT_EQ(r.end, End::returned);
        EXPECT_EQ(spans(), cleared);
        EXPECT_EQ(calls_of(k_draw_sky), 1);
        EXPECT_EQ(calls_of(k_clear), 1);
        EXPECT_EQ(calls_of(k_triangle) + calls_of(k_disc) + calls_of(k_clear_disc), 0);
    }
}

// Dying: the disc is centred on the ship point on the screen exactly, the
// vertices untouched.
TEST_F(BeamFrame, DeathDiscOnTheShipPoint)
{
    ram.put8(k_dying, 1);
    ram.put16(k_radius, 12);
    vertex(0, 200, 150);
    vertex(1, 90, 190);
    const RunResult r = run(k_frame_beam, {}, stop_at(k_clear_disc));
    ASSERT_EQ(r.end, End::address);
    EXPECT_EQ(r.cpu.d[0], 12u);
    EXPECT_EQ(std::uint16_t(r.cpu.d[1]), 190);
    EXPECT_EQ(std::uint16_t(r.cpu.d[2]), 145);
    EXPECT_EQ(r.cpu.a[0], k_lines_a);
    EXPECT_EQ(r.cpu.a[1], k_spare);
    EXPECT_EQ(calls_of(k_build_circle), 1);
    EXPECT_EQ(vertex(0), (std::pair<std::int16_t, std::int16_t>{200, 150}));
    EXPECT_EQ(vertex(1), (std::pair<std::int16_t, std::int16_t>{90, 190}));
    EXPECT_EQ(calls_of(k_atan2), 0);
}

// A spot straight below the apex: heading 768, the half turn's sine (0) and
// cosine (-0.5 here) give base points level either side of the spot; the
// disc is centred between them, one pixel right and up.
TEST_F(BeamFrame, BeamBelowTheApex)
{
    rom.put16(k_sine + 512, 0x0000);
    rom.put16(k_sine + 512 + 256, 0xC000);
    ram.put16(k_radius, 20);
    vertex(0, 124, 50);  // the apex 24 px left: straight above the spot
    vertex(1, 100, 150);
    const RunResult r = run(k_frame_beam, {}, stop_at(k_disc));
    ASSERT_EQ(r.end, End::address);
    const Cpu& atan = lift_kit::entry_of(k_atan2).cpu;
    EXPECT_EQ(std::uint16_t(atan.d[0]), 0);
    EXPECT_EQ(std::int16_t(atan.d[1]), -100);
    EXPECT_EQ(vertex(0), (std::pair<std::int16_t, std::int16_t>{90, 45}));
    EXPECT_EQ(vertex(1), (std::pair<std::int16_t, std::int16_t>{100, 145}));
    EXPECT_EQ(vertex(2), (std::pair<std::int16_t, std::int16_t>{80, 145}));
    EXPECT_EQ(calls_of(k_triangle), 1);
    EXPECT_EQ(calls_of(k_build_circle), 1);
    EXPECT_EQ(r.cpu.d[0], 20u);
    EXPECT_EQ(std::uint16_t(r.cpu.d[1]), 91);
    EXPECT_EQ(std::uint16_t(r.cpu.d[2]), 144);
    EXPECT_EQ(r.cpu.a[0], k_lines_a);
    EXPECT_EQ(r.cpu.a[1], k_spare);
}

}  // namespace
