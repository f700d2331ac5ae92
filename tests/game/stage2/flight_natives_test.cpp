// The flight enemies' small natives: the black drone's muzzle choice, the
// dome craft's fire request, the biplane's random start phase and its
// propeller frames.
#include <gtest/gtest.h>

#include "qz_routines.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_state = 0xFFFFB000, k_sprite = 0xFFFFB100;
constexpr std::uint32_t k_var0 = k_state + 34, k_var1 = k_state + 36, k_spr_var0 = k_sprite + 34;
constexpr std::uint32_t k_drone = 0x027E3E, k_dome = 0x028168, k_rand_phase = 0x028302, k_prop = 0x02830E;

std::uint32_t g_rand = 0;

class FlightNatives : public GameTest {
protected:
    Cpu with_blocks(std::uint32_t d0 = 0xDEAD0000) const
    {
        Cpu in;
        in.d[0] = d0;
        in.d[1] = 0xBEEF0000;
        in.a[4] = k_state;
        in.a[5] = k_sprite;
        in.cc("XN-VC");
        return in;
    }
};

}  // namespace

// The random draw: the value the test sets, N and Z from it.
QZ_ROUTINE_R_NZ(0x00995A, Rand_Next, (), u32, d0) { return g_rand; }

// A new value of variable 0 gets one answer however far it moved; the
// answer goes into D0's low word only, "no shot" clears D0 whole.
TEST_F(FlightNatives, BlackDroneAnswersOncePerNewCount)
{
    struct Step {
        std::uint16_t var0;
        std::uint32_t d0;
        std::uint16_t var1;
    };
    struct Case {
        const char* what;
        std::uint16_t var1;
        std::vector<Step> steps;
    } cases[] = {
        {"same count", 5, {{5, 0, 5}}},
        {"even count, then again", 5, {{6, 0xDEAD0001, 6}, {6, 0, 6}}},
        {"two shots between calls", 5, {{7, 0xDEAD0002, 7}, {7, 0, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ram.put16(k_var1, c.var1);
        for (const Step& s : c.steps) {
            ram.put16(k_var0, s.var0);
            const Cpu in = with_blocks();
            const RunResult r = run(k_drone, in);
            Cpu want = in;
            want.d[0] = s.d0;
            EXPECT_TRUE(same_cpu(want, r.cpu));
            EXPECT_EQ(ram.get16(k_var1), s.var1);
            EXPECT_EQ(ram.get16(k_var0), s.var0);
        }
    }
}

TEST_F(FlightNatives, DomeCraftTakesBitZeroAndClearsTheRequest)
{
    struct Case {
        std::uint16_t var0, d0;
    } cases[] = {{2, 0}, {3, 1}, {0xFFFF, 1}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.var0);
        ram.put16(k_var0, c.var0);
        const Cpu in = with_blocks();
        const RunResult r = run(k_dome, in);
        Cpu want = in;
        want.d[0] = 0xDEAD0000u | c.d0;
        EXPECT_TRUE(same_cpu(want, r.cpu));
        EXPECT_EQ(ram.get16(k_var0), 0);
    }
}

TEST_F(FlightNatives, BiplaneStartsAtARandomPhase)
{
    g_rand = 0x8765ABCD;
    const Cpu in = with_blocks();
    const RunResult r = run(k_rand_phase, in);
    Cpu want = in;
    want.d[0] = 0x8765ABCD;
    want.cc("XN---");
    EXPECT_TRUE(same_cpu(want, r.cpu));
    EXPECT_EQ(ram.get16(k_spr_var0), 0xABCD);
    EXPECT_EQ(calls_of(0x00995A), 1);
}

// D1.w = bits 2-4 of the stepped counter, D0.w its bit 0, plus 2 while D1.w
// is 0; the high words stay.
TEST_F(FlightNatives, BiplanePropellerStepsItsCounter)
{
    struct Case {
        std::uint16_t before, after, d0, d1;
    } cases[] = {{0xFFFF, 0, 2, 0}, {0, 1, 3, 0}, {3, 4, 0, 4}, {4, 5, 1, 4}, {0x001E, 0x001F, 1, 0x1C},
                 {0x001F, 0x0020, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        ram.put16(k_spr_var0, c.before);
        const Cpu in = with_blocks();
        const RunResult r = run(k_prop, in);
        Cpu want = in;
        want.d[0] = 0xDEAD0000u | c.d0;
        want.d[1] = 0xBEEF0000u | c.d1;
        EXPECT_TRUE(same_cpu(want, r.cpu));
        EXPECT_EQ(ram.get16(k_spr_var0), c.after);
    }
}
