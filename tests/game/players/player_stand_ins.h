// The players' neighbours as the tests stand in for them, and what they
// saw: the HUD's join, the actor turn, the frame release, the box builders
// and the script entry; for combat, the sounds, the HUD's player out and the
// effect runs.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

// Combat's neighbours: the sound request ("sfx", D0.w), the HUD's player
// out ("out", A0) and the effect run ("fx", A0), whose D2-D5 are kept here.
extern std::uint32_t g_fx_regs[4];

}  // namespace vt::test
