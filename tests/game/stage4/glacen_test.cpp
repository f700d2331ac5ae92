// The Glacen fight's natives: the drop step's limit and its registers, the
// damage stage word, the recoils that change one integer word.
#include <gtest/gtest.h>

#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

// k_drop and k_stage are run until they return; the recoil entries below instead stop at
// k_vm2_enter.
constexpr std::uint32_t k_drop = 0x0464FC, k_stage = 0x0465E4;
constexpr std::uint32_t k_vm2_enter = 0x0007FE;
constexpr std::uint32_t k_platform = 0xFFFF8000, k_obj = 0xFFFF8100, k_motion = 0xFFFF8200,
                        k_block = 0xFFFF8300;

class Glacen : public GameTest {};

}  // namespace

// The new offset is the long at platform+12 plus d2. The drawn Y at obj+80 is the base at obj+66
// plus the offset's whole part, capped at 80. d0 becomes 1 only once the offset has reached that
// cap.
TEST_F(Glacen, TheDropIsDrawnUpToEightyPixelsBelowTheBase)
{
    struct Case {
        std::uint32_t offset, speed;
        std::uint32_t after, d0;
        std::uint16_t drawn_y;  // base 100
    } cases[] = {
        {0x004F8000, 0x00008000, 0x00500000, 1, 180},  // 79.5 + 0.5 reaches the limit
        {0x004F0000, 0x0000C000, 0x004FC000, 0, 179},  // 79.0 + 0.75 stays short of it
        {0x00640000, 0x00010000, 0x00650000, 1, 180},  // past it: the offset grows, the picture stays
        {0x00010000, 0xFFFE0000, 0xFFFF0000, 0, 99},   // rising past 0: above the base
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        ram.put32(k_platform + 12, c.offset).put16(k_obj + 62, 0x0123).put16(k_obj + 66, 100);
        Cpu in;
        // d0 starts as filler so that the expected 0 or 1 shows all 32 bits are written.
        in.d[0] = 0xD0D0D0D0;
        in.d[2] = c.speed;
        in.a[3] = k_platform;
        in.a[6] = k_obj;
        const RunResult r = run(k_drop, in);
        EXPECT_EQ(ram.get32(k_platform + 12), c.after);
        EXPECT_EQ(r.cpu.d[0], c.d0);
        EXPECT_EQ(ram.get16(k_obj + 80), c.drawn_y);
        EXPECT_EQ(ram.get16(k_obj + 78), 0x0123);
        // The high half is the new offset's fraction word and the low half is the drawn Y: the
        // second case gives $C000 and 179, so $C00000B3.
        EXPECT_EQ(r.cpu.d[2], (c.after << 16) | c.drawn_y);
    }
}

TEST_F(Glacen, TheDamageStageIsVariableZeroInDZerosLowWord)
{
    // The word at +36 is set too, to show that only the word at +34 reaches d0.
    ram.put16(k_block + 34, 3).put16(k_block + 36, 9);
    Cpu in;
    in.d[0] = 0xABCD0000;
    in.a[4] = k_block;
    EXPECT_EQ(run(k_stage, in).cpu.d[0], 0xABCD0003u);
}

// Each entry writes 3 or -3 into the whole word of X (motion+2) or Y (motion+6), keeping that
// word's fraction and the other impulse, then leaves the script 10 bytes past the entry for the
// script machine: X 1.25 becomes -2.75, $FFFD4000.
TEST_F(Glacen, EachRecoilSetsOneIntegerWordAndGoesOnInTheScript)
{
    struct Case {
        std::uint32_t entry, script;
        std::uint32_t x, y;  // the impulses after, from 1.25 and -0.5
    } cases[] = {
        {0x0467C0, 0x0467CA, 0xFFFD4000, 0xFFFF8000},
        {0x04682A, 0x046834, 0x00034000, 0xFFFF8000},
        {0x04689E, 0x0468A8, 0x00014000, 0x00038000},
        {0x0468F4, 0x0468FE, 0x00014000, 0xFFFD8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        ram.put32(k_motion + 2, 0x00014000).put32(k_motion + 6, 0xFFFF8000);
        Cpu in;
        in.a[3] = k_motion;
        const RunResult r = run(c.entry, in, stop_at(k_vm2_enter));
        EXPECT_EQ(r.end, End::address);
        EXPECT_EQ(ram.get32(r.cpu.a[7]), c.script);
        EXPECT_EQ(ram.get32(k_motion + 2), c.x);
        EXPECT_EQ(ram.get32(k_motion + 6), c.y);
    }
}
