// The work-RAM arena: the console's 64 KB of work RAM ($FF0000-$FFFFFF),
// mapped twice back to back, with one tag byte per RAM byte.
//
// A word or long that a routine stores is kept in host byte order (a
// "host-order unit") so that the routine's next load of it is one host
// load; its bytes are tagged 16 * W + i (W the width, i the byte counted
// from the least significant). A byte, a fill or a copy leaves plain
// big-endian bytes (tag 0). The inline fast paths (runtime/game_mem.h) take
// an access when the first byte's tag is what they expect; everything else
// goes through the slow paths here, which read big-endian bytes through the
// tags and turn partly overwritten units back into plain bytes.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t k_ram_size = 0x10000;

// The first view (68000 $00FFxxxx) and the second (68000 $FFFFxxxx, always
// qz_arena + 65,536): the same memory, so a pointer that runs off the end of
// the first view lands at the start of RAM again. Set by qz_arena_init.
extern unsigned char* qz_arena;
extern unsigned char* qz_arena_ffff;
// One tag per RAM offset: 0 plain, 0x20 0x21 a word unit, 0x40-0x43 a long.
extern unsigned char qz_tags[k_ram_size];

// Maps and clears the arena; does nothing once it is mapped.
void qz_arena_init();
// `length` big-endian bytes from RAM offset `offset` (wrapping at $FFFF).
void qz_arena_read_be(std::uint32_t offset, void* dst, std::uint32_t length);
// The big-endian image of all 65,536 bytes, offset 0 first.
void qz_arena_image(unsigned char* out);
// The arena's counters as one JSON object, always terminated.
void qz_arena_stats(char* buf, std::size_t size);
// The single branch copy of RAM and tags.
void qz_arena_branch_save();
void qz_arena_branch_restore();

// The machine side's access by RAM offset (reduced to 16 bits).
void nm_ram_init();
std::uint8_t nm_ram_read8(std::uint32_t offset);
std::uint16_t nm_ram_read16(std::uint32_t offset);
void nm_ram_write8(std::uint32_t offset, std::uint8_t value);
void nm_ram_write16(std::uint32_t offset, std::uint16_t value);
void nm_ram_write32(std::uint32_t offset, std::uint32_t value);
// Branch snapshot part: RAM goes to the branch copy, not into the block.
std::size_t nm_ram_save(std::uint8_t* dst, std::size_t length);
bool nm_ram_load(const std::uint8_t* src);
// Registers the "arena" state section: RAM as stored, then the tags.
void nm_ram_state_init();

namespace qz {

// Where both views are said to lie until the arena is mapped: far from any
// host pointer, so that no pointer passes the work-RAM region test.
inline constexpr std::uintptr_t k_arena_unmapped = ~std::uintptr_t(0) << 20;

// Counters, never reset.
extern std::uint64_t s_slow_loads;
extern std::uint64_t s_slow_stores;
extern std::uint64_t s_tagged_copies;

// The census of slow accesses (QZORB_ARENA_CENSUS names its file).
struct ArenaSite {
    std::uint32_t fn;         // routine address, 24 bits
    char kind;                // 'L' load, 'S' store, 'C' fill or copy
    std::uint8_t width;       // bytes
    std::uint8_t shape;       // the first byte's tag before the access
    std::uint64_t count;
    std::uint32_t first_off;  // RAM offset of the first access seen
};
inline constexpr std::uint32_t k_census_sites = 4096;
extern int s_census;  // -1 undecided, 0 off, 1 on
extern ArenaSite s_sites[k_census_sites];
extern std::uint32_t s_nsites;

// The big-endian value of `width` (1, 2, 4) bytes at a RAM offset.
std::uint32_t arena_load_slow(std::uint32_t offset, std::int32_t width);
// Stores a byte (plain) or a word or long (a host-order unit).
void arena_store_slow(std::uint32_t offset, std::int32_t width, std::uint32_t value);

// Fills `length` bytes with the low byte of `fill`; returns dst.
void* mem_set(void* dst, std::uint32_t fill, std::uint32_t length);
// Copies `length` bytes, the source read as big-endian memory; returns dst.
void* mem_copy(void* dst, const void* src, std::uint32_t length);
// `length` big-endian bytes from src (work RAM through the tags, other
// memory as it is) into a host buffer.
void read_be(void* dst, const void* src, std::uint32_t length);

}  // namespace qz
