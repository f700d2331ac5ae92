// The hardware port map: the console's port addresses that the platform
// knows, and the six port functions through which the game's routines reach
// the hardware. Accepted accesses go to the machine's bus decode.
#pragma once
#include <cstdint>

// The machine's bus decode (the console model carries the access out).
std::uint8_t nm_bus_read8(std::uint32_t address);
std::uint16_t nm_bus_read16(std::uint32_t address);
void nm_bus_write8(std::uint32_t address, std::uint8_t value);
void nm_bus_write16(std::uint32_t address, std::uint16_t value);

namespace hw {

enum class Device : int {
    none,
    vdp_data,
    vdp_control,
    vdp_hv_counter,
    psg,
    io,
    z80_busreq,
    z80_reset,
    z80_ram,
};

// The device at a 24-bit address; none for an address outside the map.
inline Device device_of(std::uint32_t a)
{
    a &= 0xFFFFFF;
    if (a >= 0xC00000 && a <= 0xC0000F) return a < 0xC00004 ? Device::vdp_data
                                               : a < 0xC00008 ? Device::vdp_control
                                                              : Device::vdp_hv_counter;
    if (a >= 0xC00011 && a <= 0xC00017 && (a & 1)) return Device::psg;
    if (a >= 0xA10000 && a <= 0xA1001F) return Device::io;
    if (((a - 0xA11100) & ~0x101u) == 0)
        return (a - 0xA11100) & 0x100 ? Device::z80_reset : Device::z80_busreq;
    if (a >= 0xA00000 && a <= 0xA01FFF) return Device::z80_ram;
    return Device::none;
}

const char* device_name(Device d);

// Told of every access that the six port functions make, after it: the
// 24-bit address, the width in bits, the direction and the value (read or
// written). Tests trace the game's hardware traffic here; null otherwise.
using PortObserver = void (*)(std::uint32_t address, int bits, bool write, std::uint32_t value);
extern PortObserver g_port_observer;

std::uint8_t port_read8(std::uint32_t address);
std::uint16_t port_read16(std::uint32_t address);
std::uint32_t port_read32(std::uint32_t address);
void port_write8(std::uint32_t address, std::uint8_t value);
void port_write16(std::uint32_t address, std::uint16_t value);
void port_write32(std::uint32_t address, std::uint32_t value);

}  // namespace hw
