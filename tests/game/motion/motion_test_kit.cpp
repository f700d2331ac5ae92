/*
 * Fixture for the motion tests: Rand_Next hands out the queued draws, and 0 once the queue is
 * empty. SetUp adds two RAM operations. One records the registers into seen. The other loads
 * move_x and move_y into D1 and D2. go clears seen before each run.
 */
#include "tests/game/motion/motion_test_kit.h"

#include "qz_routines.h"
#include "runtime/flow.h"

std::deque<std::uint16_t>& vt::test::rand_draws()
{
    // A function-local static, so every test shares one queue, and SetUp empties it.
    static std::deque<std::uint16_t> draws;
    return draws;
}

QZ_ROUTINE_R_NZ(0x00995A, Rand_Next, (), u32, d0)
{
    std::deque<u16>& draws = vt::test::rand_draws();
    const u16 w = draws.empty() ? 0 : draws.front();
    if (!draws.empty()) draws.pop_front();
    // Sign-extends the drawn word, so a draw of $8000 returns $FFFF8000.
    return u32(s32(s16(w)));
}

// (range x a signed draw) >> 16, arithmetic.
QZ_ROUTINE(0x009982, Rand_Signed, (u32* d0)) { *d0 = u32((s32(s16(*d0)) * s32(s16(Rand_Next()))) >> 16); }

// (an unsigned draw x range) >> 16: 0 .. range - 1.
QZ_ROUTINE(0x00998E, Rand_Below, (u32* d0)) { *d0 = (u32(u16(Rand_Next())) * u16(*d0)) >> 16; }

namespace vt::test {

void MotionTest::SetUp()
{
    Vm2Test::SetUp();
    seen.clear();
    rand_draws().clear();
    move_x = move_y = 0;
    vm2_ram_op(0xFF8010, [this] { seen.push_back(cpu_now()); });
    vm2_ram_op(0xFF8020, [this] {
        qz::flow::g_regs.d[1] = move_x;
        qz::flow::g_regs.d[2] = move_y;
    });
}

Vm2Turn MotionTest::go(const std::vector<std::uint16_t>& words)
{
    seen.clear();
    return run_script(words);
}

std::uint32_t MotionTest::go_probed(std::vector<std::uint16_t> words)
{
    words.push_back(probe);
    EXPECT_TRUE(go(words).yielded());
    // Two bytes per planted word, probe included: three words give k_script_rom + 6.
    return k_script_rom + 2 * std::uint32_t(words.size());
}

}  // namespace vt::test
