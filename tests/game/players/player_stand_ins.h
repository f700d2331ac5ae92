// The players' neighbours as the tests stand in for them, and what they
// saw: the HUD's join, the actor turn, the frame release, the box builders
// and the script entry; for combat, the sounds, the HUD's player out and the
// effect runs.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/game_kit.h"

namespace vt::test {

// One line a stand-in call: its name and the register it works on.
struct Seen {
    std::string what;
    std::uint32_t value;
    bool operator==(const Seen&) const = default;
};
extern std::vector<Seen> g_seen;

// What the actor's turn does (the hc_VM2_RunObject stand-in, after it has
// noted A7 in Vm2YieldSP and loaded A3-A5): by default it moves the actor
// 5 pixels right and 1 pixel down.
extern std::function<void()> g_turn;
void reset_stand_ins();

// --- weapons and pickups ---
// What the random draws give, in order (0 once a list runs out): the
// words of hc_Rand_Next, the results of hc_Rand_Below and of
// hc_Rand_Signed. Each draw is noted in g_seen with its D0 in.
extern std::vector<std::uint16_t> g_rand_words, g_rand_below, g_rand_signed;
// The register file as each effect run (hc_VM4_Next, hc_Fx_RunScript,
// hc_Fx_RunScriptNoParent) was entered; the runs return at once.
extern std::vector<Cpu> g_fx_runs;
// While set, the spawners find the pool full: the plain one gives D0 = -1,
// the OrQuit ones abandon their caller.
extern bool g_pool_full;
// The blocks a successful spawn hands back in A3-A6.
inline constexpr std::uint32_t k_spawned_motion = 0xFFFF9100, k_spawned_state = 0xFFFF9200,
                               k_spawned_sprite = 0xFFFF9300, k_spawned_obj = 0xFFFF9000;

// Combat's neighbours: the sound request ("sfx", D0.w), the HUD's player
// out ("out", A0) and the effect run ("fx", A0), whose D2-D5 are kept here.
extern std::uint32_t g_fx_regs[4];

}  // namespace vt::test
