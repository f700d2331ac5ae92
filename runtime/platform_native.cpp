/*
 * Gives the game's routines checked access to hardware ports. Each port function cuts the address
 * to 24 bits and stops through qz::fatal if device_of maps it to no device. It then hands the
 * access to the machine's bus decode and afterwards reports it to the optional observer. Long
 * accesses become two word accesses, high word first.
 */
#include "runtime/kestron_platform.h"

#include "runtime/flow.h"

namespace hw {

namespace {

// Returns the 24-bit address of an access the map accepts; fatal otherwise.
inline std::uint32_t checked(std::uint32_t address, const char* dir, int bits)
{
    // The fatal message shows the address as passed, high byte included.
    const std::uint32_t a = address & 0xFFFFFF;
    if (device_of(a) == Device::none) [[unlikely]]
        qz::fatal("hw::port_%s%d: $%08X is not a hardware port the platform knows (kestron_platform "
                  "device_of)",
                  dir, bits, address);
    return a;
}

inline void observe(std::uint32_t a, int bits, bool write, std::uint32_t v)
{
    // The observer is read once per access and sees the value after the bus has been read or
    // written.
    if (PortObserver o = g_port_observer) [[unlikely]]
        o(a, bits, write, v);
}

}  // namespace

// Null until a test installs an observer.
PortObserver g_port_observer = nullptr;

// Any value outside the listed devices, including none, reads as "none".
const char* device_name(Device d)
{
    switch (d) {
    case Device::vdp_data: return "VDP data";
    case Device::vdp_control: return "VDP control";
    case Device::vdp_hv_counter: return "VDP H/V counter";
    case Device::psg: return "PSG";
    case Device::io: return "I/O";
    case Device::z80_busreq: return "Z80 bus request";
    case Device::z80_reset: return "Z80 reset";
    case Device::z80_ram: return "Z80 RAM";
    default: return "none";
    }
}

std::uint8_t port_read8(std::uint32_t address)
{
    const std::uint32_t a = checked(address, "read", 8);
    const std::uint8_t v = nm_bus_read8(a);
    observe(a, 8, false, v);
    return v;
}

std::uint16_t port_read16(std::uint32_t address)
{
    const std::uint32_t a = checked(address, "read", 16);
    const std::uint16_t v = nm_bus_read16(a);
    observe(a, 16, false, v);
    return v;
}

std::uint32_t port_read32(std::uint32_t address)
{
    const std::uint32_t a = checked(address, "read", 32);
    // Two 16-bit bus reads, the high word at a and the low word at a+2; the observer sees one
    // 32-bit access.
    const std::uint32_t hi = nm_bus_read16(a);
    const std::uint32_t v = hi << 16 | nm_bus_read16(a + 2);
    observe(a, 32, false, v);
    return v;
}

void port_write8(std::uint32_t address, std::uint8_t value)
{
    const std::uint32_t a = checked(address, "write", 8);
    nm_bus_write8(a, value);
    observe(a, 8, true, value);
}

void port_write16(std::uint32_t address, std::uint16_t value)
{
    const std::uint32_t a = checked(address, "write", 16);
    nm_bus_write16(a, value);
    observe(a, 16, true, value);
}

void port_write32(std::uint32_t address, std::uint32_t value)
{
    const std::uint32_t a = checked(address, "write", 32);
    // High word first, then low word; the observer is told of one 32-bit write after both.
    nm_bus_write16(a, std::uint16_t(value >> 16));
    nm_bus_write16(a + 2, std::uint16_t(value));
    observe(a, 32, true, value);
}

}  // namespace hw
