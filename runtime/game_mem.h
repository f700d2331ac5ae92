// Game memory: the ROM image and work RAM, and the accessors through which
// the game's routines reach them.
//
// Every value in game memory is big-endian as the 68000 sees it. A routine
// holds host pointers into game memory (from `qz::host`, or the typed views
// `at` and `ptr`) and reads and writes typed cells there (`qz::mem<T>`); a
// pointer goes back into a register or into memory through `qz::addr`.
// Host regions, tested in this order: work RAM (either view of the arena),
// the ROM image (read only), the null page (a pointer below 65,536: an
// offset from a null reference, fatal) and any other host memory (a local
// copy of a 68000 value, read and written in host order).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "runtime/arena.h"

// The cartridge image, 4 MiB: the 2 MiB cartridge followed by zeros, in the
// cartridge's byte order. Filled once at start-up, read only afterwards.
inline constexpr std::size_t k_rom_size = 0x400000;
extern std::uint8_t g_rom[k_rom_size];

namespace qz {

namespace detail {

// The fatal ends of the accessors, out of line.
[[noreturn]] void fatal_rom_store(const void* p);
[[noreturn]] void fatal_null_read(const void* p);
[[noreturn]] void fatal_null_store(const void* p);
[[noreturn]] void fatal_host(std::uint32_t address);
[[noreturn]] void fatal_addr(const void* p);

template <class U>
inline U host_load(const void* p)
{
    U v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class U>
inline U swap(U v)
{
    if constexpr (sizeof(U) == 2)
        return U(__builtin_bswap16(v));
    else if constexpr (sizeof(U) == 4)
        return U(__builtin_bswap32(v));
    else
        return v;
}

// Work RAM takes the first byte's tag as the fast-path test: 0 for a byte,
// 0x20 for a word, 0x40 for a long.
template <class U>
inline constexpr unsigned char k_fast_tag = sizeof(U) == 1 ? 0 : 16 * sizeof(U);

// The big-endian value of sizeof(U) bytes at p, by the region rules.
template <class U>
inline U load(const void* p)
{
    const std::uintptr_t v = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t d = v - reinterpret_cast<std::uintptr_t>(qz_arena);
    if (d <= 0x1FFFF) [[likely]] {
        const std::uint32_t o = std::uint32_t(d) & 0xFFFF;
        if (qz_tags[o] == k_fast_tag<U>) [[likely]]
            return host_load<U>(p);
        return U(arena_load_slow(o, sizeof(U)));
    }
    if (v - reinterpret_cast<std::uintptr_t>(g_rom) < k_rom_size) return swap(host_load<U>(p));
    if (v < 0x10000) fatal_null_read(p);
    return host_load<U>(p);
}

// Stores sizeof(U) bytes at p by the region rules: in work RAM a byte is
// left plain and a word or long as a host-order unit.
template <class U>
inline void store(void* p, U value)
{
    const std::uintptr_t v = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t d = v - reinterpret_cast<std::uintptr_t>(qz_arena);
    if (d <= 0x1FFFF) [[likely]] {
        const std::uint32_t o = std::uint32_t(d) & 0xFFFF;
        if (qz_tags[o] == k_fast_tag<U>) [[likely]] {
            std::memcpy(p, &value, sizeof value);
            return;
        }
        arena_store_slow(o, sizeof(U), value);
        return;
    }
    if (v - reinterpret_cast<std::uintptr_t>(g_rom) < k_rom_size) fatal_rom_store(p);
    if (v < 0x10000) fatal_null_store(p);
    std::memcpy(p, &value, sizeof value);
}

}  // namespace detail

// A big-endian cell of type T (an 8-, 16- or 32-bit integer) in game
// memory. It holds no data of its own: it is the place it is seen at, read
// and written by the rules above. Cells are not copied as objects, since a
// raw copy would carry host-order bytes without their tags.
template <class T>
class mem {
    static_assert(std::is_integral_v<T> && (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4),
                  "qz::mem holds 8-, 16- or 32-bit integers");
    using U = std::make_unsigned_t<T>;

public:
    mem() = default;
    mem(const mem&) = delete;
    mem& operator=(const mem&) = delete;

    T get() const { return T(detail::load<U>(raw_)); }
    void set(T value) { detail::store<U>(raw_, U(value)); }

    // Routines read and write cells as plain values.
    operator T() const { return get(); }
    mem& operator=(T value)
    {
        set(value);
        return *this;
    }

private:
    unsigned char raw_[sizeof(T)];
};

static_assert(sizeof(mem<std::uint32_t>) == 4 && alignof(mem<std::uint32_t>) == 1);

// A 68000 address (0: none) turned into a host pointer: work RAM as
// $00FFxxxx (first view) or $FFFFxxxx (second view), ROM below $400000.
// Anything else is fatal.
inline void* host(std::uint32_t address)
{
    if (address == 0) return nullptr;
    if ((address & 0xFFFFFF) >= 0xFF0000) {
        const std::uint32_t high = address >> 24;
        if (high == 0x00) return qz_arena + (address & 0xFFFF);
        if (high == 0xFF) return qz_arena_ffff + (address & 0xFFFF);
        detail::fatal_host(address);
    }
    if (address <= 0x3FFFFF) return g_rom + address;
    detail::fatal_host(address);
}

// A host pointer in game memory turned back into its 68000 address; the
// view a RAM pointer lies in gives the address's form.
inline std::uint32_t addr(const void* p)
{
    if (!p) return 0;
    const std::uintptr_t v = reinterpret_cast<std::uintptr_t>(p);
    std::uintptr_t d = v - reinterpret_cast<std::uintptr_t>(qz_arena);
    if (d < k_ram_size) return 0x00FF0000u | std::uint32_t(d);
    d = v - reinterpret_cast<std::uintptr_t>(qz_arena_ffff);
    if (d < k_ram_size) return 0xFFFF0000u | std::uint32_t(d);
    d = v - reinterpret_cast<std::uintptr_t>(g_rom);
    if (d < k_rom_size) return std::uint32_t(d);
    detail::fatal_addr(p);
}

// A 32-bit 68000 address held in game memory as a big-endian long, whose
// target is reached as a host pointer to T.
template <class T>
class bptr {
public:
    bptr() = default;
    bptr(const bptr&) = delete;
    bptr& operator=(const bptr&) = delete;

    std::uint32_t address() const { return cell_.get(); }
    void set_address(std::uint32_t address) { cell_.set(address); }
    T* get() const { return static_cast<T*>(host(cell_.get())); }
    void set(T* p) { cell_.set(addr(p)); }

private:
    mem<std::uint32_t> cell_;
};

// The record of type T at a 68000 address (null for 0); a const T gives a
// read-only view. Its fields are qz::mem cells.
template <class T>
inline T* at(std::uint32_t address)
{
    return static_cast<T*>(host(address));
}
template <class T>
inline T* ptr(std::uint32_t address)
{
    return static_cast<T*>(host(address));
}

}  // namespace qz

using qz::at;
using qz::ptr;

// The runtime's memory hooks: a word or long at a 68000 address (used
// unchanged, no alignment test) by the rules of qz::mem; and a byte, for
// routines that read a table byte by byte through its address.
std::uint8_t mem_read8(std::uint32_t address);
std::uint16_t mem_read16(std::uint32_t address);
std::uint32_t mem_read32(std::uint32_t address);
void mem_write16(std::uint32_t address, std::uint16_t value);
void mem_write32(std::uint32_t address, std::uint32_t value);
