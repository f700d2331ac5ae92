// A stand-alone memory for runtime tests: 16 MiB addressed by the low 24
// bits of a 68000 address, big-endian, reached through the runtime's memory
// hooks. Lets tests use deep emulated stacks without the console model.
#pragma once
#include <cstdint>

#include "runtime/flow.h"

namespace vt::test {

struct FlowHost {
    // Installs the hooks (with the given optional on_entry and ram_code
    // hooks), clears the memory and the register file, and sets A7.
    static void install(std::uint32_t a7 = 0x800000, void (*on_entry)(std::uint32_t) = nullptr,
                        int (*ram_code)(std::uint32_t) = nullptr, void (*irq_wait)() = nullptr);
    static std::uint8_t* bytes();
    static std::uint16_t read16(std::uint32_t a);
    static std::uint32_t read32(std::uint32_t a);
    static void write16(std::uint32_t a, std::uint16_t v);
    static void write32(std::uint32_t a, std::uint32_t v);
};

}  // namespace vt::test
