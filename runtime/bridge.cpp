/*
 * Sets the SR flag bits from the first five bytes of a flags record, and copies D0-D7 and then
 * A0-A6 (not A7) to and from a 15-word buffer.
 */
#include "runtime/bridge.h"

#include <cstring>

namespace qz::bridge {

void flags_set(const Flags* f)
{
    const auto* b = reinterpret_cast<const unsigned char*>(f);
    Flags g{b[0] != 0, b[1] != 0, b[2] != 0, b[3] != 0, b[4] != 0};
    flags_to_sr(g);
}

void save(std::uint32_t buffer[15])
{
    std::memcpy(buffer, flow::g_regs.d, 32);
    std::memcpy(buffer + 8, flow::g_regs.a, 28);
}

void restore(const std::uint32_t buffer[15])
{
    std::memcpy(flow::g_regs.d, buffer, 32);
    std::memcpy(flow::g_regs.a, buffer + 8, 28);
}

}  // namespace qz::bridge
