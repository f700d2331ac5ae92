#include "enhance/ws_street.h"

namespace ws {

void street_now(const Planes&, int, StreetSaved* saved) { saved->valid = 0; }

void street_fire(const Planes&, int, StreetSaved* saved) { saved->fire_valid = 0; }

void street_off() {}

bool street_active() { return false; }

std::uint16_t street_bword(const std::uint8_t*, std::uint32_t, int, int, int, int, int* side, int* px, int* py, int)
{
    *side = *px = *py = 0;
    return 0;
}

void street_set_aside() {}

void street_put_back() {}

}  // namespace ws
