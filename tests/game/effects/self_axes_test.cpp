// The motion-axis operations on the running object: the fixed, random,
// ranged and scattered amounts, the field each one changes, the draws it
// takes and the scratch registers it gives back.
#include <gtest/gtest.h>

#include "tests/game/effects/vm4_fixture.h"

using namespace vt::test;

namespace {

// Operands are planted from S and A4 starts there, so where A4 ends shows how many words an
// operation read.
constexpr std::uint32_t S = 0x060000;

// One operation under test: its operand words, the random draws queued for it, and the offset of
// the one record long it should change, with that long's value before and after.
struct Case {
    const char* what;
    std::uint16_t code;
    std::vector<std::uint16_t> operands;
    std::vector<std::uint16_t> draws;
    std::uint32_t field, before, after;  // one long of the record
    int d0 = -1;                         // 0: D0 = the amount added; -1: D0 not given
};

}  // namespace

TEST_F(Vm4Test, SelfAxisOperationsAddTheirAmounts)
{
    // Fields run what, code, operands, draws, field, before, after, d0. For example, "JitterX -8
    // pixels" takes operand 16 and draw $8000 and should move the long at 46 from $00100000 (16
    // whole pixels) to $00080000 (8).
    const Case cases[] = {
        {"JitterVelX -1/2", 0x5A12, {0x0100}, {0x8000}, 62, 0, 0xFFFF8000, 0},
        {"JitterVelX just under 1/2", 0x5A12, {0x0100}, {0x7FFF}, 62, 0, 0x00007FF0, 0},
        {"velocity Jitter floors to -1", 0x5ACA, {0x0001}, {0xFFF0}, 54, 0, 0xFFFFFFFF, 0},
        {"velocity Jitter of r = $000F", 0x5B82, {0x0001}, {0x000F}, 78, 5, 5, 0},
        {"JitterAccelY", 0x5BDE, {0x0200}, {0x4000}, 82, 0, 0x00008000, 0},
        {"JitterX -8 pixels", 0x5968, {16}, {0x8000}, 46, 0x00100000, 0x00080000},
        {"JitterX of 0 draws", 0x5968, {0}, {0x1234}, 46, 0x00100000, 0x00100000},
        {"JitterHeading", 0x59EA, {4}, {0x4000}, 42, 0, 0x00010000, 0},
        {"RandVelY full", 0x5A9E, {0x0100}, {0xFFFF}, 66, 0, 0x0000FFF0},
        {"RandVelY negative w", 0x5A9E, {0xFF00}, {0xFFFF}, 66, 0, 0xFFFF0010},
        {"RandVelRadius of 0 draws", 0x5AFA, {0}, {0xFFFF}, 54, 7, 7},
        {"RangeVelX r = 0", 0x5A54, {0x0200, 0x0100}, {0x0000}, 62, 0, 0x00020000},
        {"RangeVelX r = $FFFF", 0x5A54, {0x0200, 0x0100}, {0xFFFF}, 62, 0, 0x0002FFF0},
        {"RangeVelY", 0x5AB0, {0xFF00, 0x0100}, {0x8000}, 66, 0, 0xFFFF8000, 0},
        {"RangeVelRadius", 0x5B0C, {0x0100, 0}, {0x8000}, 54, 0, 0x00010000, 0},
        {"RangeAccelX", 0x5BC4, {0x0100, 0}, {0}, 78, 0, 0x00010000},
        {"RangeAccelY", 0x5C20, {0x0100, 0}, {0}, 82, 0, 0x00010000},
        {"RangeAccelRadius", 0x5C7C, {0x0100, 0x0100}, {0x1000}, 70, 0, 0x00011000, 0},
        {"ScatterVelX r = 0", 0x5A24, {0x0100, 0x0080}, {0x0000}, 62, 0, 0x00010000, 0},
        {"ScatterVelX pushed down", 0x5A24, {0x0100, 0x0080}, {0x8000}, 62, 0, 0xFFFEC000, 0},
        {"ScatterVelX -1 counts as negative", 0x5A24, {0x0100, 0x0001}, {0xFFF0}, 62, 0, 0xFFFEFFFF, 0},
        {"ScatterVelX spread 0", 0x5A24, {0x0100, 0}, {0x8000}, 62, 0, 0x00010000, 0},
        {"ScatterVelY", 0x5A80, {0x0100, 0x0080}, {0x8000}, 66, 0, 0xFFFEC000, 0},
        {"AddY -1 keeps the fraction", 0x583C, {0xFFFF}, {}, 50, 0x00051234, 0x00041234},
        {"AddY wraps the high word", 0x583C, {0xFFFF}, {}, 50, 0x8000ABCD, 0x7FFFABCD},
        {"AddRadius no carry out", 0x5846, {0x0001}, {}, 38, 0xFFFFFFFF, 0x0000FFFF},
        {"AddHeading", 0x5850, {0x0400}, {}, 42, 0x00108000, 0x04108000},
        {"AddVelY -128.0", 0x578C, {0x8000}, {}, 66, 0, 0xFF800000, 0},
        {"AddVelY 127 + 255/256", 0x578C, {0x7FFF}, {}, 66, 0, 0x007FFF00, 0},
        {"AddVelYAlt", 0x5868, {0x8000}, {}, 66, 0, 0xFF800000, 0},
        {"AddVelRadius", 0x579A, {0xFF80}, {}, 54, 0, 0xFFFF8000, 0},
        {"AddVelRadiusAlt", 0x5876, {0xFF80}, {}, 54, 0, 0xFFFF8000, 0},
        {"AddVelX wraps", 0x585A, {0x0100}, {}, 62, 0xFFFF0000, 0, 0},
        {"AddAccelY", 0x58A0, {0x0180}, {}, 82, 0, 0x00018000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture is set up again so that no effect, draw or script from the previous case
        // carries over.
        SetUp();
        Script s(S);
        // Each operand word is planted in order, then a Return.
        for (std::uint16_t w : c.operands) s.op(w);
        s.op(op4::ret).plant(rom);
        const std::uint32_t self = effect(0);
        // Every long from 38 to 82 gets its own pattern, 0x01010000 times its offset (38 gives
        // $26260000), so a write to any field but the one under test shows up below.
        for (std::uint32_t k = 38; k < 86; k += 4) ram.put32(self + k, 0x01010000 * k);
        ram.put32(self + c.field, c.before);
        // The queued draws are the only random values the operation can read.
        draws().assign(c.draws.begin(), c.draws.end());
        Cpu in;
        in.a[4] = S;
        in.a[6] = self;
        const RunResult r = run(c.code, in);
        EXPECT_EQ(ram.get32(self + c.field), c.after);
        for (std::uint32_t k = 38; k < 86; k += 4) {
            if (k != c.field) {
                EXPECT_EQ(ram.get32(self + k), 0x01010000 * k) << k;
            }
        }
        // A4 ends 2n + 2 bytes past S for n operand words, so two operands end it at S + 6.
        EXPECT_EQ(r.cpu.a[4], S + 2 * std::uint32_t(c.operands.size()) + 2);
        if (c.d0 == 0) {
            // Only cases with d0 = 0 check D0, as the wrapped difference: "AddVelX wraps" gives 0
            // - $FFFF0000 = $00010000, the amount added.
            EXPECT_EQ(r.cpu.d[0], c.after - c.before);
        }
        // Each queued draw must be used, so a case such as "JitterX of 0 draws" still takes its
        // one draw while leaving the field as it was.
        EXPECT_EQ(draw_count(), int(c.draws.size()));
    }
}

// The longs go to position, velocity and acceleration; D0 = the last. The
// two-field jitter takes two words and two draws, X first; SetDamage.
TEST_F(Vm4Test, SelfAxisOperationsOfSeveralFields)
{
    Script s(S);
    // The three longs are the values for position, velocity and acceleration, followed by a
    // Return.
    s.lng(0x00010000).lng(0x00008000).lng(0xFFFFFFFF).op(op4::ret);
    s.plant(rom);
    const std::uint32_t self = effect(0);
    for (const std::uint16_t code : {0x5636, 0x564C, 0x5662, 0x5678}) {
        // These four codes write fields 46, 50, 38 and 42, and each also writes the longs 16 and
        // 32 bytes further on.
        const std::uint32_t pos = code == 0x5636 ? 46 : code == 0x564C ? 50 : code == 0x5662 ? 38 : 42;
        Cpu in;
        in.a[4] = S;
        in.a[6] = self;
        const RunResult r = run(code, in);
        EXPECT_EQ(ram.get32(self + pos), 0x00010000u) << code;
        EXPECT_EQ(ram.get32(self + pos + 16), 0x00008000u);
        EXPECT_EQ(ram.get32(self + pos + 32), 0xFFFFFFFFu);
        EXPECT_EQ(r.cpu.d[0], 0xFFFFFFFFu);
        // A4 ends at S + 14: three longs take 12 bytes, plus 2.
        EXPECT_EQ(r.cpu.a[4], S + 14);
    }

    // A fresh fixture again, for the jitter that changes two fields.
    SetUp();
    Script(S).ops({16, 0xFFFC, op4::ret}).plant(rom);
    const std::uint32_t j = effect(0);
    // The draws are taken X first: $8000 with operand 16 makes X $FFF80000, and $4000 with operand
    // $FFFC makes Y $FFFF0000.
    draws().assign({0x8000, 0x4000});
    Cpu in;
    in.a[4] = S;
    in.a[6] = j;
    run(0x5990, in);
    EXPECT_EQ(ram.get32(j + 46), 0xFFF80000u);
    EXPECT_EQ(ram.get32(j + 50), 0xFFFF0000u);
    EXPECT_EQ(draw_count(), 2);

    // SetDamage runs with the same A4 and A6 on a newly planted script and writes the operand word
    // at +18.
    Script(S).ops({0x8001, op4::ret}).plant(rom);
    const RunResult d = run(0x56E6, in);
    EXPECT_EQ(ram.get16(j + 18), 0x8001);
    // After the run, A0 holds the Return operation's code.
    EXPECT_EQ(d.cpu.a[0], op4::ret);
}
