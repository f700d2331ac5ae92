// Z80 code loaded as the game loads its sound driver: the 68000 takes the
// Z80's bus with the Z80 in reset, writes the code from Z80 address 0,
// then lets the Z80 run from it. Both sound machines see the upload.
#pragma once
#include <cstdint>
#include <vector>

#include "machine/machine_internal.h"
#include "runtime/kestron_platform.h"

namespace vt::test {

inline void z80_upload(const std::vector<std::uint8_t>& code)
{
    z80_busreq_w(1);
    z80_reset_w(1);
    for (std::size_t i = 0; i < code.size(); ++i) nm_bus_write8(0xA00000 + std::uint32_t(i), code[i]);
    z80_reset_w(0);
    z80_busreq_w(0);
    z80_reset_w(1);
}

}  // namespace vt::test
