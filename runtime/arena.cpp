/*
 * Keeps the console's 64 KB of work RAM in one shared-memory object mapped twice back to back,
 * beside one tag byte per offset saying whether that byte is plain big-endian or part of a
 * host-order word or long. Slow loads decode big-endian bytes one at a time through the tags. Slow
 * stores first make plain any unit cut by the new value's end bytes, then write the value in host
 * order and tag it. Fills and copies leave plain bytes. qz_arena_init must run before any access
 * through the views; the image, stats, branch copy and census all read these same two arrays.
 */
#include "runtime/arena.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/state.h"
#include "runtime/flow.h"
#include "runtime/game_mem.h"

// Until the arena is mapped both views sit at an address no host pointer
// can be near, so that the accessors' region test fails for every pointer
// (a read through a null reference then stays the fatal error it is).
unsigned char* qz_arena = reinterpret_cast<unsigned char*>(qz::k_arena_unmapped);
// The second view stays k_ram_size past the first even before mapping, matching the two-view span
// that in_ram tests.
unsigned char* qz_arena_ffff = reinterpret_cast<unsigned char*>(qz::k_arena_unmapped + k_ram_size);
unsigned char qz_tags[k_ram_size];

namespace qz {

std::uint64_t s_slow_loads;
std::uint64_t s_slow_stores;
// Incremented once for each fill or copy into work RAM, whether or not the destination held any
// unit.
std::uint64_t s_tagged_copies;

// While this is -1, census_note still calls census_record, which then decides once.
int s_census = -1;
ArenaSite s_sites[k_census_sites];
std::uint32_t s_nsites;

}  // namespace qz

namespace {

// Static storage, so a restore before any save gives all-zero RAM and plain tags.
unsigned char s_branch_ram[k_ram_size];
unsigned char s_branch_tags[k_ram_size];

bool mapped() { return reinterpret_cast<std::uintptr_t>(qz_arena) != qz::k_arena_unmapped; }

// The big-endian byte at a RAM offset, through its tag.
inline std::uint8_t be_byte(std::uint32_t o)
{
    const unsigned t = qz_tags[o];
    if (t == 0) return qz_arena[o];
    // t = 16 * W + i, with i counted from the least significant byte, which lies at o - i. The
    // big-endian byte i is byte W-1-i from the bottom, at o + W - 2i - 1. Example: word 0x1234 at
    // $0100 is stored 34 12 with tags 20 21, so $0100 reads arena[$0101] = 0x12.
    return qz_arena[(o + (t >> 4) - 2 * (t & 15) - 1) & 0xFFFF];
}

// Turns the unit that holds offset o (if any) back into plain big-endian
// bytes. All bytes are read before any is written.
void make_plain(std::uint32_t o)
{
    const unsigned t = qz_tags[o];
    if ((t >> 4) < 1) return;
    // s is the unit's first offset; w is capped at the buffer's four bytes.
    const std::uint32_t s = (o - (t & 15)) & 0xFFFF;
    const unsigned w = std::min(t >> 4, 4u);
    std::uint8_t b[4];
    for (unsigned i = 0; i < w; ++i) b[i] = be_byte((s + i) & 0xFFFF);
    for (unsigned i = 0; i < w; ++i) {
        qz_arena[(s + i) & 0xFFFF] = b[i];
        qz_tags[(s + i) & 0xFFFF] = 0;
    }
}

std::uint32_t count_tagged()
{
    std::uint32_t n = 0;
    for (std::uint32_t o = 0; o < k_ram_size; ++o) n += qz_tags[o] != 0;
    return n;
}

// --- census ---

const char* census_path()
{
    const char* v = std::getenv("QZORB_ARENA_CENSUS");
    // An unset or empty variable leaves the census off.
    return (v && *v) ? v : nullptr;
}

void census_dump()
{
    const char* path = census_path();
    if (!path) return;
    std::FILE* f = std::fopen(path, "w");
    if (!f) return;
    const std::uint32_t tagged = count_tagged();
    std::fprintf(f,
                 "# arena census: slow_loads %llu slow_stores %llu tagged_copies %llu; at exit %u bytes "
                 "in host-order units, %u plain\n",
                 (unsigned long long)qz::s_slow_loads, (unsigned long long)qz::s_slow_stores,
                 (unsigned long long)qz::s_tagged_copies, tagged, k_ram_size - tagged);
    std::fputs("# fn kind width shape count first_off  (kind: L load, S store, C copy/fill; shape: the first "
               "byte's tag, W<<4|i, 00 = plain bytes)\n",
               f);
    for (std::uint32_t i = 0; i < qz::s_nsites; ++i) {
        const qz::ArenaSite& s = qz::s_sites[i];
        std::fprintf(f, "%06X %c %u %02X %llu FF%04X\n", s.fn, s.kind, unsigned(s.width), unsigned(s.shape),
                     (unsigned long long)s.count, s.first_off & 0xFFFF);
    }
    std::fclose(f);
}

void census_record(char kind, std::uint32_t offset, std::uint32_t width)
{
    if (qz::s_census < 0) {
        // The first call reads the environment and registers census_dump to run at exit. Later
        // calls only see 0 or 1.
        qz::s_census = census_path() ? 1 : 0;
        if (qz::s_census) std::atexit(census_dump);
    }
    if (qz::s_census == 0) return;
    const std::uint32_t fn = qz::g_fn_current & 0xFFFFFF;
    // The tag is taken before the access changes it. A routine that touches plain bytes and word
    // units at the same width therefore gets two sites.
    const std::uint8_t shape = qz_tags[offset & 0xFFFF];
    for (std::uint32_t i = 0; i < qz::s_nsites; ++i) {
        qz::ArenaSite& s = qz::s_sites[i];
        if (s.fn == fn && s.kind == kind && s.width == width && s.shape == shape) {
            ++s.count;
            return;
        }
    }
    // Once all 4096 entries are used, new keys are dropped, while existing sites keep counting.
    if (qz::s_nsites >= qz::k_census_sites) return;
    qz::s_sites[qz::s_nsites++] = qz::ArenaSite{fn, kind, std::uint8_t(width), shape, 1, offset};
}

// One test per slow access while the census is off.
inline void census_note(char kind, std::uint32_t offset, std::uint32_t width)
{
    if (qz::s_census != 0) census_record(kind, offset, width);
}

// --- regions of a host pointer ---

inline bool in_ram(const void* p, std::uint32_t& offset)
{
    // The difference is unsigned, so a pointer below the first view wraps to a huge value and
    // fails. The 0x1FFFF limit admits both views, and the mask folds them together: qz_arena_ffff
    // + 0x10 gives d = 0x10010 and offset 0x0010.
    const std::uintptr_t d = reinterpret_cast<std::uintptr_t>(p) - reinterpret_cast<std::uintptr_t>(qz_arena);
    offset = std::uint32_t(d & 0xFFFF);
    return d <= 0x1FFFF;
}

inline bool in_rom(const void* p, std::uint32_t& offset)
{
    const std::uintptr_t d = reinterpret_cast<std::uintptr_t>(p) - reinterpret_cast<std::uintptr_t>(g_rom);
    offset = std::uint32_t(d);
    return d < k_rom_size;
}

inline bool in_null_page(const void* p, std::uint32_t& offset)
{
    const std::uintptr_t v = reinterpret_cast<std::uintptr_t>(p);
    offset = std::uint32_t(v);
    // A pointer below 0x10000 is reported as a null reference plus that small offset.
    return v < 0x10000;
}

void block_bound(std::uint32_t o, std::uint32_t length)
{
    // Widened to 64 bits so that offset plus length cannot wrap before the comparison.
    if (std::uint64_t(o) + length > k_ram_size) qz::fatal("a %u-byte block at $FF%04X runs off work RAM", length, o);
}

// A fill or copy into work RAM: bound test, counter, census, and the two
// units at the ends of the destination made plain.
void begin_block(std::uint32_t o, std::uint32_t length)
{
    block_bound(o, length);
    ++qz::s_tagged_copies;
    census_note('C', o, 1);
    // Only the units at the two ends can reach past the block. Each is made plain so that its
    // bytes outside the block keep their big-endian values. Units lying wholly inside are simply
    // overwritten. Callers return early on zero length, so o + length - 1 stays in range.
    make_plain(o);
    make_plain(o + length - 1);
}

}  // namespace

void qz_arena_init()
{
    if (mapped()) return;
    char name[64];
    std::snprintf(name, sizeof name, "/qz-arena-%ld", long(getpid()));
    // Every failure in this function ends in the same fatal message.
    const int fd = shm_open(name, O_CREAT | O_EXCL | O_RDWR, 0600);
    if (fd < 0) qz::fatal("cannot map the native arena twice");
    // The open descriptor keeps the object alive once its name is gone.
    shm_unlink(name);  // nothing outlives the process
    if (ftruncate(fd, k_ram_size) != 0) {
        close(fd);
        qz::fatal("cannot map the native arena twice");
    }
    // Reserving 128 KB first means the two MAP_FIXED mappings below replace only this reservation
    // and land side by side.
    void* res = mmap(nullptr, 2 * k_ram_size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (res == MAP_FAILED) {
        close(fd);
        qz::fatal("cannot map the native arena twice");
    }
    unsigned char* base = static_cast<unsigned char*>(res);
    void* a = mmap(base, k_ram_size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0);
    // Both mappings share the one object, so a pointer that runs past the first view reaches RAM
    // offset 0 again.
    void* b = mmap(base + k_ram_size, k_ram_size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0);
    close(fd);
    if (a == MAP_FAILED || a == nullptr || a != base || b != base + k_ram_size)
        qz::fatal("cannot map the native arena twice");
    qz_arena = base;
    qz_arena_ffff = base + k_ram_size;
    // Clearing through the first view clears the second as well.
    std::memset(qz_arena, 0, k_ram_size);
    std::memset(qz_tags, 0, k_ram_size);
}

namespace qz {

std::uint32_t arena_load_slow(std::uint32_t offset, std::int32_t width)
{
    ++s_slow_loads;
    // Signed 64-bit arithmetic keeps a large offset from wrapping past the test. A width of zero
    // or less passes, is recorded, and reads as 0.
    if (std::int64_t(offset) + width > std::int64_t(k_ram_size))
        fatal("a %d-byte read at $FF%04X runs off work RAM", width, offset);
    census_note('L', offset, std::uint32_t(width));
    if (width <= 0) return 0;
    std::uint32_t v = 0;
    // Each byte is decoded through its own tag, so a read may span plain bytes and parts of
    // different units. Word units 0x1234 and 0x5678 side by side read as the long 0x12345678.
    for (std::int32_t i = 0; i < width; ++i) v = (v << 8) | be_byte(offset + std::uint32_t(i));
    return v;
}

void arena_store_slow(std::uint32_t offset, std::int32_t width, std::uint32_t value)
{
    ++s_slow_stores;
    if (std::int64_t(offset) + width > std::int64_t(k_ram_size))
        fatal("a %d-byte write at $FF%04X runs off work RAM", width, offset);
    census_note('S', offset, std::uint32_t(width));
    if (width <= 0) return;
    // Splits the unit holding the first byte, so any of its bytes before offset keep their
    // big-endian values.
    make_plain(offset);
    if (width == 1) {
        qz_arena[offset] = std::uint8_t(value);
        qz_tags[offset] = 0;
        return;
    }
    // Same for the unit holding the last byte. Units lying wholly inside the span are overwritten
    // below.
    make_plain(offset + std::uint32_t(width) - 1);
    for (std::int32_t i = 0; i < width; ++i) {
        // Example: width 4 and value 0x11223344 at $0200 leave 44 33 22 11 with tags 40 41 42 43.
        // That is the shape nm_ram_write32's fast path looks for.
        qz_arena[offset + i] = i < 4 ? std::uint8_t(value >> (8 * i)) : 0;
        qz_tags[offset + i] = std::uint8_t(16 * width + i);
    }
}

void* mem_set(void* dst, std::uint32_t fill, std::uint32_t length)
{
    // A zero length returns before any region test.
    if (length == 0) return dst;
    std::uint32_t o;
    if (!in_ram(dst, o)) {
        if (in_rom(dst, o)) fatal("a fill of the ROM image at $%06X", o);
        if (in_null_page(dst, o)) fatal("a store through a null reference (+$%04X)", o);
        // Host memory that is neither ROM nor the null page is filled as it is.
        std::memset(dst, int(fill & 0xFF), length);
        return dst;
    }
    begin_block(o, length);
    std::memset(qz_arena + o, int(fill & 0xFF), length);
    std::memset(qz_tags + o, 0, length);
    return dst;
}

void read_be(void* dst, const void* src, std::uint32_t length)
{
    if (length == 0) return;
    std::uint32_t o;
    if (!in_ram(src, o)) {
        if (in_null_page(src, o)) fatal("a read through a null reference (+$%04X)", o);
        // ROM and other host memory are copied unchanged.
        std::memmove(dst, src, length);
        return;
    }
    // The bound uses the folded offset, so a block in the second view must also end by $FFFF.
    block_bound(o, length);
    unsigned char* out = static_cast<unsigned char*>(dst);
    for (std::uint32_t i = 0; i < length; ++i) out[i] = be_byte(o + i);
}

void* mem_copy(void* dst, const void* src, std::uint32_t length)
{
    if (length == 0) return dst;
    std::uint32_t o;
    if (!in_ram(dst, o)) {
        if (in_rom(dst, o)) fatal("a copy into the ROM image at $%06X", o);
        if (in_null_page(dst, o)) fatal("a store through a null reference (+$%04X)", o);
        // The destination gets big-endian bytes, decoded through the tags when the source is in
        // work RAM.
        read_be(dst, src, length);
        return dst;
    }
    begin_block(o, length);
    const unsigned char* s = static_cast<const unsigned char*>(src);
    unsigned char chunk[256];
    // Works in chunks of at most 256 bytes. Each chunk is read whole into the buffer before any of
    // it is written.
    for (std::uint32_t done = 0; done < length;) {
        const std::uint32_t n = std::min<std::uint32_t>(256, length - done);
        read_be(chunk, s + done, n);
        // A unit that the chunk's end cuts in two is made plain first, so
        // that a later chunk reading its other half through an overlapping
        // source still sees its big-endian bytes.
        const std::uint32_t d = o + done;
        if (done + n < length) make_plain(d + n - 1);
        std::memcpy(qz_arena + d, chunk, n);
        std::memset(qz_tags + d, 0, n);
        done += n;
    }
    return dst;
}

}  // namespace qz

void qz_arena_read_be(std::uint32_t offset, void* dst, std::uint32_t length)
{
    unsigned char* out = static_cast<unsigned char*>(dst);
    // No bound test: each offset wraps, so two bytes from $FFFF are $FFFF then $0000.
    for (std::uint32_t i = 0; i < length; ++i) out[i] = be_byte((offset + i) & 0xFFFF);
}

void qz_arena_image(unsigned char* out)
{
    // Tag patterns of eight offsets read as one little-endian u64.
    constexpr std::uint64_t k_plain = 0;
    // Tags 20 21 four times: word units at o, o+2, o+4 and o+6.
    constexpr std::uint64_t k_words = 0x2120212021202120ull;
    // Tags 40 41 42 43 twice: long units at o and o+4.
    constexpr std::uint64_t k_longs = 0x4342414043424140ull;
    for (std::uint32_t o = 0; o < k_ram_size; o += 8) {
        std::uint64_t tags;
        std::memcpy(&tags, qz_tags + o, 8);
        const unsigned char* src = qz_arena + o;
        if (tags == k_plain) {
            std::memcpy(out + o, src, 8);
        } else if (tags == k_words) {
            for (unsigned i = 0; i < 8; i += 2) {
                std::uint16_t w;
                std::memcpy(&w, src + i, 2);
                // A word stored as 34 12 loads as 0x1234, swaps to 0x3412 and is written out as 12
                // 34.
                w = __builtin_bswap16(w);
                std::memcpy(out + o + i, &w, 2);
            }
        } else if (tags == k_longs) {
            for (unsigned i = 0; i < 8; i += 4) {
                std::uint32_t l;
                std::memcpy(&l, src + i, 4);
                l = __builtin_bswap32(l);
                std::memcpy(out + o + i, &l, 4);
            }
        } else {
            // Any other pattern, such as mixed widths or a unit crossing the group, goes byte by
            // byte.
            for (unsigned i = 0; i < 8; ++i) out[o + i] = be_byte(o + i);
        }
    }
}

void qz_arena_stats(char* buf, std::size_t size)
{
    // snprintf truncates to size and always terminates.
    if (!buf || size == 0) return;
    const std::uint32_t tagged = count_tagged();
    std::snprintf(buf, size,
                  "{\"host_order_bytes\": %u, \"plain_bytes\": %u, \"slow_loads\": %llu, \"slow_stores\": %llu, "
                  "\"tagged_copies\": %llu}",
                  tagged, k_ram_size - tagged, (unsigned long long)qz::s_slow_loads,
                  (unsigned long long)qz::s_slow_stores, (unsigned long long)qz::s_tagged_copies);
}

void qz_arena_branch_save()
{
    // Both branch calls copy through qz_arena, so the arena must already be mapped. A second save
    // replaces the first.
    std::memcpy(s_branch_ram, qz_arena, k_ram_size);
    std::memcpy(s_branch_tags, qz_tags, k_ram_size);
}

void qz_arena_branch_restore()
{
    std::memcpy(qz_arena, s_branch_ram, k_ram_size);
    std::memcpy(qz_tags, s_branch_tags, k_ram_size);
}

void nm_ram_init() { qz_arena_init(); }

// Returns big-endian values whatever the tags.
std::uint8_t nm_ram_read8(std::uint32_t offset) { return be_byte(offset & 0xFFFF); }

std::uint16_t nm_ram_read16(std::uint32_t offset)
{
    const std::uint32_t o = offset & 0xFFFF;
    return std::uint16_t(be_byte(o) << 8 | be_byte((o + 1) & 0xFFFF));
}

void nm_ram_write8(std::uint32_t offset, std::uint8_t value)
{
    const std::uint32_t o = offset & 0xFFFF;
    // A byte inside a unit goes to the slow store, which splits that unit first.
    if (qz_tags[o] == 0)
        qz_arena[o] = value;
    else
        qz::arena_store_slow(o, 1, value);
}

void nm_ram_write16(std::uint32_t offset, std::uint16_t value)
{
    // Clearing the low bit sends an odd offset to the even offset below it. Tag 0x20 starts a word
    // unit, so the host-order value is copied straight over it and the tags stay as they are.
    // Otherwise the slow store builds that unit, and the next write here takes this path.
    const std::uint32_t o = offset & 0xFFFE;
    if (qz_tags[o] == 0x20)
        std::memcpy(qz_arena + o, &value, 2);
    else
        qz::arena_store_slow(o, 2, value);
}

void nm_ram_write32(std::uint32_t offset, std::uint32_t value)
{
    const std::uint32_t o = offset & 0xFFFE;
    // Same as the word case, with 0x40 as the first tag of a long unit.
    if (qz_tags[o] == 0x40)
        std::memcpy(qz_arena + o, &value, 4);
    else
        qz::arena_store_slow(o, 4, value);
}

std::size_t nm_ram_save(std::uint8_t* dst, std::size_t /*length*/)
{
    // length is ignored and nothing is written to dst. A null dst leaves the branch copy
    // unchanged.
    if (dst) qz_arena_branch_save();
    return 0;
}

bool nm_ram_load(const std::uint8_t* /*src*/)
{
    // src is ignored. The call restores whatever the last save left and always reports success.
    qz_arena_branch_restore();
    return true;
}

void nm_ram_state_init()
{
    // The section records the first view's address, so the arena must be
    // mapped by now; mapping it here changes nothing for a later power-on.
    qz_arena_init();
    state_section_range("arena", qz_arena, k_ram_size);
    state_section_range("arena", qz_tags, k_ram_size);
}

// --- the accessors' out-of-line parts (runtime/game_mem.h) ---

namespace qz {
namespace detail {

void fatal_rom_store(const void* p)
{
    // ROM offsets are measured from g_rom. A null-page pointer's own value is its offset.
    fatal("a store into the ROM image at $%06X",
          unsigned(reinterpret_cast<std::uintptr_t>(p) - reinterpret_cast<std::uintptr_t>(g_rom)));
}

void fatal_null_read(const void* p)
{
    fatal("a read through a null reference (+$%04X)", unsigned(reinterpret_cast<std::uintptr_t>(p)));
}

void fatal_null_store(const void* p)
{
    fatal("a store through a null reference (+$%04X)", unsigned(reinterpret_cast<std::uintptr_t>(p)));
}

void fatal_host(std::uint32_t address) { fatal("qz::host: $%08X is not a work-RAM or ROM address", address); }

void fatal_addr(const void* p) { fatal("qz::addr: host pointer %p is not in game memory", p); }

}  // namespace detail

// The out-of-line instances of the cells.
template class mem<unsigned char>;
template class mem<unsigned short>;
template class mem<short>;
template class mem<unsigned int>;
template class mem<int>;

}  // namespace qz

// These take full 68000 addresses through qz::host, unlike the nm_ram_* calls, which take RAM
// offsets.
std::uint8_t mem_read8(std::uint32_t address) { return qz::detail::load<std::uint8_t>(qz::host(address)); }

std::uint16_t mem_read16(std::uint32_t address) { return qz::detail::load<std::uint16_t>(qz::host(address)); }

std::uint32_t mem_read32(std::uint32_t address) { return qz::detail::load<std::uint32_t>(qz::host(address)); }

void mem_write16(std::uint32_t address, std::uint16_t value)
{
    qz::detail::store<std::uint16_t>(qz::host(address), value);
}

void mem_write32(std::uint32_t address, std::uint32_t value)
{
    qz::detail::store<std::uint32_t>(qz::host(address), value);
}
