// The section id set from a word inline in the caller's data.
#include <gtest/gtest.h>

#include "game/framework/framework.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

// Runs the routine once per address and expects the section id to be the word read at A6, with A6
// then moved past that word and no other register changed.
TEST_F(GameTest, SectionSetIdInlineTakesTheWordAtA6AndStepsPastIt)
{
    // One address in ROM and one at or above 0xFF0000, so the inline word is read from each memory
    // region.
    for (std::uint32_t where : {0x012340u, 0xFFFF8000u}) {
        SCOPED_TRACE(where);
        // Called again on every pass, so the second address starts from fresh memory and a fresh
        // CPU.
        SetUp();
        if (where < 0xFF0000)
            rom.put16(where, 0x2301);
        else
            ram.put16(where, 0x2301);
        Cpu in;
        in.a[6] = where;
        // D1 gets a distinct pattern, so same_cpu would catch a stray write to it.
        in.d[1] = 0x12345678;
        const RunResult r = run(0x00772E, in);
        EXPECT_EQ(SectionId(), 0x2301);
        // Only A6 may differ, by 2: the word at 0x012340 leaves A6 at 0x012342.
        Cpu want = in;
        want.a[6] = where + 2;
        EXPECT_TRUE(same_cpu(want, r.cpu));
    }
}
