#include "tests/game/actors/vm2_test_ops.h"

#include "game/actors/actors.h"
#include "qz_routines.h"
#include "runtime/flow.h"

namespace vt::test {

std::vector<std::uint16_t>& vm2_notes()
{
    static std::vector<std::uint16_t> notes;
    return notes;
}

std::deque<std::uint16_t>& below_draws()
{
    static std::deque<std::uint16_t> draws;
    return draws;
}

int& below_draw_count()
{
    static int count;
    return count;
}

void reset_vm2_test_ops()
{
    vm2_notes().clear();
    below_draws().clear();
    below_draw_count() = 0;
}

}  // namespace vt::test

QZ_ROUTINE(0x000110, T_Note, (u32* a2))
{
    vt::test::vm2_notes().push_back(vm2_word(*a2));
    *a2 += 2;
    vm2_dispatch(a2);
}

// As the real routine: one draw, D0 = (word x bound) >> 16, the condition
// codes as the generator leaves them (N and Z from the word, V and C clear).
QZ_ROUTINE(0x00998E, Rand_Below, (u32* d0))
{
    auto& draws = vt::test::below_draws();
    const u16 w = draws.empty() ? 0 : draws.front();
    if (!draws.empty()) draws.pop_front();
    ++vt::test::below_draw_count();
    *d0 = (u32(w) * u16(*d0)) >> 16;
    u16& sr = qz::flow::g_regs.sr;
    sr = u16((sr & ~0x0F) | (w & 0x8000 ? 0x08 : 0) | (w == 0 ? 0x04 : 0));
}
