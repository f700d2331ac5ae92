/*
 * Backs the runtime's memory hooks with one process-wide 16 MiB buffer. Word and long accesses are
 * assembled big-endian, with the high byte at the lower address, and each byte address is masked
 * to 24 bits.
 */
#include "tests/support/flow_host.h"

#include <cstring>
#include <vector>

namespace vt::test {

namespace {
std::vector<std::uint8_t>& mem()
{
    // Made on first use and kept for the whole process; install zeroes it.
    static std::vector<std::uint8_t> m(0x1000000);
    return m;
}
}  // namespace

std::uint8_t* FlowHost::bytes() { return mem().data(); }

std::uint16_t FlowHost::read16(std::uint32_t a)
{
    const std::uint8_t* m = bytes();
    // Each byte is masked separately, so a word read at $FFFFFF takes its low byte from $000000.
    return std::uint16_t(m[a & 0xFFFFFF] << 8 | m[(a + 1) & 0xFFFFFF]);
}

std::uint32_t FlowHost::read32(std::uint32_t a)
{
    return std::uint32_t(read16(a)) << 16 | read16(a + 2);
}

void FlowHost::write16(std::uint32_t a, std::uint16_t v)
{
    std::uint8_t* m = bytes();
    m[a & 0xFFFFFF] = std::uint8_t(v >> 8);
    m[(a + 1) & 0xFFFFFF] = std::uint8_t(v);
}

void FlowHost::write32(std::uint32_t a, std::uint32_t v)
{
    write16(a, std::uint16_t(v >> 16));
    write16(a + 2, std::uint16_t(v));
}

void FlowHost::install(std::uint32_t a7, void (*on_entry)(std::uint32_t), int (*ram_code)(std::uint32_t),
                       void (*irq_wait)())
{
    // The memory and registers are zeroed before the hooks go in, so A7 is the only register a
    // test starts with set.
    std::memset(bytes(), 0, mem().size());
    qz::flow::g_regs = qz::flow::Regs{};
    qz::flow::g_regs.a7 = a7;
    qz::flow::install(qz::flow::Host{read16, read32, write16, write32, on_entry, irq_wait, ram_code});
}

}  // namespace vt::test
