// One control's binding text: any bytes. What the parser accepts must be a
// valid binding, and its written text must read back as the same binding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/config/controls.h"

namespace {

bool valid(const std::int32_t keys[2], const PadIn pads[2])
{
    for (int s = 0; s < 2; ++s) {
        // A key is 0 for none, or else 1..511 and not reserved.
        if (keys[s] != 0 && (keys[s] < 1 || keys[s] > 511 || controls_reserved_key(keys[s])))
            return false;
        const PadIn& p = pads[s];
        // A button takes no direction. An axis takes +1 or -1, with triggers only +1. Kinds beyond
        // axis are refused.
        if (p.kind == k_pad_button && (p.code >= SDL_CONTROLLER_BUTTON_MAX || p.dir != 0))
            return false;
        if (p.kind == k_pad_axis &&
            (p.code >= SDL_CONTROLLER_AXIS_MAX || (p.dir != 1 && p.dir != -1) ||
             (p.code >= SDL_CONTROLLER_AXIS_TRIGGERLEFT && p.dir != 1)))
            return false;
        if (p.kind > k_pad_axis) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::int32_t keys[2];
    PadIn pads[2];
    // The parse result is ignored here: even refused text must leave keys and pads valid.
    controls_parse(text, keys, pads);
    if (!valid(keys, pads)) std::abort();

    // The binding is stored as player 0's control 0, so that controls_ini_value writes its text.
    // That text must parse back to identical keys and pads.
    PlayerControls& pc = g_controls[0];
    for (int s = 0; s < 2; ++s) {
        pc.keys[0][s] = keys[s];
        pc.pads[0][s] = pads[s];
    }
    std::int32_t keys2[2];
    PadIn pads2[2];
    if (!controls_parse(controls_ini_value(0, 0), keys2, pads2)) std::abort();
    for (int s = 0; s < 2; ++s)
        if (keys2[s] != keys[s] || !(pads2[s] == pads[s])) std::abort();
    return 0;
}
