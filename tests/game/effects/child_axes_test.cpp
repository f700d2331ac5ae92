// The motion-axis operations on the last child (A5): the field each
// changes, the draws, and the condition codes given back.
#include <gtest/gtest.h>

#include "tests/game/effects/vm4_fixture.h"

using namespace vt::test;

namespace {

// The operations read their operands through A4, which each run points here; the operand words are
// planted in ROM at this address.
constexpr std::uint32_t S = 0x060000;

struct Case {
    const char* what;
    std::uint16_t code;
    std::vector<std::uint16_t> operands;
    std::vector<std::uint16_t> draws;
    std::uint32_t field, before, after;
    const char* cc;  // "XNZVC" given back, nullptr when none
};

}  // namespace

TEST_F(Vm4Test, ChildAxisOperationsChangeA5AndGiveTheFlagsOfTheAdd)
{
    // The flag cases trace the high-word add: $7FFF + 1 gives $8000, so N and V are set. $FFFF + 1
    // wraps to 0, giving X, Z and C.
    const Case cases[] = {
        {"AddHeading overflows", 0x58EE, {1}, {}, 42, 0x7FFF1234, 0x80001234, "-N-V-"},
        {"AddHeading carries", 0x58EE, {1}, {}, 42, 0xFFFF1234, 0x00001234, "X-Z-C"},
        {"AddMotionY: flags of the acceleration add", 0x56A4, {0x7FFF, 0, 0, 0, 0, 0}, {}, 50, 0x7FFF0000,
         0xFFFE0000, "--Z--"},
        {"JitterVelX -1/2", 0x5D9C, {0x0100}, {0x8000}, 62, 0, 0xFFFF8000, "-N---"},
        {"JitterVelX just under 1/2", 0x5D9C, {0x0100}, {0x7FFF}, 62, 0, 0x00007FF0, "-----"},
        {"ScatterHeading r = 0", 0x5D82, {0x0040, 0x0020}, {0x0000}, 42, 0, 0x00400000, nullptr},
        {"ScatterHeading pushed down", 0x5D82, {0x0040, 0x0020}, {0x8000}, 42, 0, 0xFFB00000, nullptr},
        {"ScatterHeading r = $7FFF", 0x5D82, {0x0040, 0x0020}, {0x7FFF}, 42, 0, 0x004FFFE0, nullptr},
        {"ScatterHeading spread 0", 0x5D82, {0x0040, 0}, {0x8000}, 42, 0, 0x00400000, nullptr},
        {"RangeVelX", 0x5DDE, {0x0200, 0x0100}, {0xFFFF}, 62, 0, 0x0002FFF0, "-----"},
        {"ScatterVelX", 0x5DAE, {0x0100, 0x0080}, {0x8000}, 62, 0x00014000, 0, "X-Z-C"},
        {"RandVelY", 0x5E28, {0xFF00}, {0xFFFF}, 66, 0, 0xFFFF0010, "-N---"},
        {"AddVelY", 0x5906, {0x8000}, {}, 66, 0, 0xFF800000, "-N---"},
        {"AddAccelRadius", 0x594C, {0x0100}, {}, 70, 0xFFFF0000, 0, "X-Z-C"},
        {"JitterX", 0x5CF2, {16}, {0x8000}, 46, 0x00080000, 0, "X-Z-C"},
        {"JitterY of 0 draws", 0x5D24, {0}, {0x1234}, 50, 5, 5, nullptr},
        {"RandAccelY", 0x5F98, {0x0100}, {0xFFFF}, 82, 0, 0x0000FFF0, nullptr},
        {"RangeAccelY", 0x5FAA, {0x0100, 0}, {0}, 82, 0, 0x00010000, nullptr},
        {"AddX", 0x58CA, {0xFFFF}, {}, 46, 0x8000ABCD, 0x7FFFABCD, nullptr},
        {"AddVelHeading", 0x5922, {0x0100}, {}, 58, 0, 0x00010000, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs again so that each case starts with a fresh pool, RAM and draw queue, and the
        // effects allocated below get the same addresses each time.
        SetUp();
        Script s(S);
        for (std::uint16_t w : c.operands) s.op(w);
        // The Return follows the operands so that the operation's closing dispatch lands on it;
        // the A0 check below relies on that word.
        s.op(op4::ret).plant(rom);
        const std::uint32_t self = effect(0), child = effect(0);
        ram.put32(child + c.field, c.before);
        // draw_count must equal the number queued, so a case with an operand of 0 still consumes
        // its one draw.
        draws().assign(c.draws.begin(), c.draws.end());
        Cpu in;
        in.a[4] = S;
        in.a[5] = child;
        in.a[6] = self;
        // Every flag starts set except N and V. Flags the operation clears show up in the result,
        // and a null cc skips the check.
        in.cc("X-Z-C");
        const RunResult r = run(c.code, in);
        EXPECT_EQ(ram.get32(child + c.field), c.after);
        // The same field of self stays 0, which shows that A5 was changed and not A6.
        EXPECT_EQ(ram.get32(self + c.field), 0u);
        EXPECT_EQ(draw_count(), int(c.draws.size()));
        if (c.cc) {
            Cpu f;
            f.cc(c.cc);
            EXPECT_EQ(r.cpu.sr & 0x1F, f.sr & 0x1F);
            EXPECT_EQ(r.cpu.a[0], op4::ret);
        }
    }
}

TEST_F(Vm4Test, ChildSetDamageFlagsAndTwoWordOperations)
{
    // The operand word goes to +18. N comes from the word, X stays as it was, and V and C are
    // cleared: "X---C" gives $18 and "----C" gives $08.
    Script(S).ops({0x8000, op4::ret}).plant(rom);
    const std::uint32_t child = effect(0);
    Cpu in;
    in.a[4] = S;
    in.a[5] = child;
    for (const char* x : {"X---C", "----C"}) {
        in.cc(x);
        const RunResult r = run(0x56EE, in);
        EXPECT_EQ(ram.get16(child + 18), 0x8000);
        EXPECT_EQ(r.cpu.sr & 0x1F, (x[0] == 'X' ? 0x10 : 0) | 0x08);
    }
    Script(S).ops({0, op4::ret}).plant(rom);
    // C is still set from the loop, yet a zero word gives Z alone ($04).
    EXPECT_EQ(run(0x56EE, in).cpu.sr & 0x1F, 0x04);

    // The two words become whole X and Y, and D0's low word holds the Y word.
    Script(S).ops({2, 0xFFFC, op4::ret}).plant(rom);
    const RunResult xy = run(0x58D4, in);
    EXPECT_EQ(ram.get32(child + 46), 0x00020000u);
    EXPECT_EQ(ram.get32(child + 50), 0xFFFC0000u);
    EXPECT_EQ(xy.cpu.d[0] & 0xFFFF, 0xFFFCu);
    // The two draws move X from 2 to 1 and Y from -4 to -5.
    draws().assign({0x8000, 0x4000});
    run(0x5D1A, in);
    EXPECT_EQ(ram.get32(child + 46), 0x00010000u);
    EXPECT_EQ(ram.get32(child + 50), 0xFFFB0000u);
    EXPECT_EQ(draw_count(), 2);
}

// Before any spawn in a turn, A5 is the running object.
TEST_F(Vm4Test, ChildOperationBeforeASpawnChangesTheRunningObject)
{
    Script s(S);
    s.ops({0x58CA, 5, op4::ret});
    s.plant(rom);
    // turn runs the whole script, so the operation at S sees the default A5.
    const std::uint32_t self = effect(S);
    turn(self);
    EXPECT_EQ(ram.get16(self + 46), 5);
}
