#include "tests/game/motion/motion_test_kit.h"

#include "runtime/flow.h"

namespace vt::test {

void MotionTest::SetUp()
{
    Vm2Test::SetUp();
    seen.clear();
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

}  // namespace vt::test
