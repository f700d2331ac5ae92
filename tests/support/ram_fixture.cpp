/*
 * Backs the Ram helper with the runtime's work-RAM arena. Each address is reduced to a 16-bit
 * offset into qz_arena and its parallel qz_tags array. Plain writes go through qz::mem_copy, unit
 * stores through qz::mem<T>::set, and reads through qz_arena_read_be. tag and raw read the two
 * arrays directly. RamTest clears the arena in SetUp, so every test starts with the arena mapped
 * and zeroed.
 */
#include "tests/support/ram_fixture.h"

#include <cstring>

#include "runtime/arena.h"
#include "runtime/game_mem.h"

namespace vt::test {

namespace {

// Only the low 24 bits are checked. 0x12FF0010 passes and gives offset 0x0010. 0x00FE0000 records
// a non-fatal failure and still returns 0x0000.
std::uint32_t offset_of(std::uint32_t addr)
{
    if ((addr & 0xFFFFFF) < 0xFF0000) ADD_FAILURE() << "not a work-RAM address: " << std::hex << addr;
    return addr & 0xFFFF;
}

}  // namespace

Ram& Ram::clear()
{
    // Mapping comes first, so the two memsets have an arena to clear.
    qz_arena_init();
    std::memset(qz_arena, 0, k_ram_size);
    std::memset(qz_tags, 0, k_ram_size);
    return *this;
}

Ram& Ram::put8(std::uint32_t addr, std::uint8_t v) { return bytes(addr, {v}); }

Ram& Ram::put16(std::uint32_t addr, std::uint16_t v)
{
    return bytes(addr, {std::uint8_t(v >> 8), std::uint8_t(v)});
}

Ram& Ram::put32(std::uint32_t addr, std::uint32_t v)
{
    return bytes(addr, {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)});
}

Ram& Ram::bytes(std::uint32_t addr, std::initializer_list<std::uint8_t> b)
{
    return bytes(addr, std::vector<std::uint8_t>(b));
}

Ram& Ram::bytes(std::uint32_t addr, const std::vector<std::uint8_t>& b)
{
    const std::uint32_t o = offset_of(addr);
    // The whole run is refused, with nothing written, when any byte would pass the end of RAM.
    if (o + b.size() > k_ram_size) {
        ADD_FAILURE() << "bytes run off work RAM";
        return *this;
    }
    qz::mem_copy(qz_arena + o, b.data(), std::uint32_t(b.size()));
    return *this;
}

Ram& Ram::store16(std::uint32_t addr, std::uint16_t v)
{
    reinterpret_cast<qz::mem<std::uint16_t>*>(qz_arena + offset_of(addr))->set(v);
    return *this;
}

Ram& Ram::store32(std::uint32_t addr, std::uint32_t v)
{
    reinterpret_cast<qz::mem<std::uint32_t>*>(qz_arena + offset_of(addr))->set(v);
    return *this;
}

std::uint8_t Ram::get8(std::uint32_t addr) const { return get(addr, 1)[0]; }

std::uint16_t Ram::get16(std::uint32_t addr) const
{
    const auto b = get(addr, 2);
    return std::uint16_t(b[0] << 8 | b[1]);
}

std::uint32_t Ram::get32(std::uint32_t addr) const
{
    const auto b = get(addr, 4);
    return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
}

std::vector<std::uint8_t> Ram::get(std::uint32_t addr, std::uint32_t length) const
{
    std::vector<std::uint8_t> out(length);
    qz_arena_read_be(offset_of(addr), out.data(), length);
    return out;
}

std::uint8_t Ram::tag(std::uint32_t addr) const { return qz_tags[offset_of(addr)]; }

std::uint8_t Ram::raw(std::uint32_t addr) const { return qz_arena[offset_of(addr)]; }

std::vector<std::uint8_t> Ram::tags(std::uint32_t addr, std::uint32_t length) const
{
    std::vector<std::uint8_t> out(length);
    // The offset wraps at 64 KiB, so a run from $FFFFFE of length 4 reads the tags at offsets
    // 0xFFFE, 0xFFFF, 0 and 1.
    for (std::uint32_t i = 0; i < length; ++i) out[i] = qz_tags[(offset_of(addr) + i) & 0xFFFF];
    return out;
}

void RamTest::SetUp()
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ram.clear();
}

std::string fatal_line(const std::string& message)
{
    std::string re = "\\[rirur\\] ";
    for (char c : message) {
        // Each regular-expression metacharacter gets a backslash, so the message "a.b" becomes
        // a\.b and matches only a literal dot.
        if (std::strchr("\\^$.|?*+()[]{}", c)) re += '\\';
        re += c;
    }
    re += " \\(C function \\$";
    return re;
}

}  // namespace vt::test
