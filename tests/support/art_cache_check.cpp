/*
 * Checks the art cache's invariants by reading its state block, free-entry table, block table,
 * release ring and 50 entries straight out of work RAM. The ring and the two tables are walked
 * from their read pointer to their write pointer, as 16-bit short addresses whose low byte wraps
 * inside a 256-byte page. Every broken rule adds one line to a single failure text, so one call
 * reports all of them, not just the first; an empty text is success.
 */
#include "tests/support/art_cache_check.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <sstream>
#include <vector>

namespace vt::test {

namespace {

// The state block holds the words ring write, ring read, free-table write, free-table read,
// block-table write and block-table read at +0 to +10, then the bytes blocks available, fresh,
// entries available and entries free at +12 to +15.
constexpr std::uint32_t k_state = 0xFFA764, k_entries = 0xFFA774, k_next_tile = 0xFFAD50;
// Each entry is 30 bytes: a users byte, a block count byte, the ring field at +2, the residency
// word at +4 and up to 12 tile words from +6.
constexpr int k_count = 50;

// Short addresses are offsets into the $FF0000 page, e.g. $A774 gives $FFA774.
std::uint32_t ram_address(std::uint16_t short_address) { return 0xFF0000u | short_address; }

// The short addresses a ring pointer pair spans, oldest first.
std::vector<std::uint16_t> live(const Ram& ram, std::uint16_t read, std::uint16_t write)
{
    std::vector<std::uint16_t> out;
    // The pointer steps by 2 and the low byte wraps while the high byte stays, e.g. $A7FE is
    // followed by $A700; equal pointers give an empty span.
    for (std::uint16_t p = read; p != write; p = std::uint16_t((p & 0xFF00) | ((p + 2) & 0xFF)))
        out.push_back(ram.get16(ram_address(p)));
    return out;
}

// Same walk as live, but keeps the positions, because each ring slot's entry must point back at
// its slot's address.
std::vector<std::uint16_t> live_slots(std::uint16_t read, std::uint16_t write)
{
    std::vector<std::uint16_t> out;
    for (std::uint16_t p = read; p != write; p = std::uint16_t((p & 0xFF00) | ((p + 2) & 0xFF))) out.push_back(p);
    return out;
}

// Formats as $-prefixed upper-case hex, e.g. 41844 gives $A374.
std::string hex(unsigned v)
{
    std::ostringstream o;
    o << '$' << std::hex << std::uppercase << v;
    return o.str();
}

}  // namespace

::testing::AssertionResult art_cache_consistent(const Ram& ram)
{
    std::ostringstream fail;
    const std::uint16_t ring_write = ram.get16(k_state), ring_read = ram.get16(k_state + 2);
    const std::uint16_t etw = ram.get16(k_state + 4), etr = ram.get16(k_state + 6);
    const std::uint16_t btw = ram.get16(k_state + 8), btr = ram.get16(k_state + 10);
    const int blocks_avail = ram.get8(k_state + 12), fresh = ram.get8(k_state + 13);
    const int entries_avail = ram.get8(k_state + 14), entries_free = ram.get8(k_state + 15);

    const std::vector<std::uint16_t> free_table = live(ram, etr, etw);
    const std::vector<std::uint16_t> slots = live_slots(ring_read, ring_write);
    const std::vector<std::uint16_t> blocks_table = live(ram, btr, btw);
    if (int(free_table.size()) != entries_free)
        fail << "free-entry table holds " << free_table.size() << " entries, ArtEntriesFree " << entries_free << "\n";
    if (int(blocks_table.size()) != fresh)
        fail << "block table holds " << blocks_table.size() << " blocks, ArtBlocksFresh " << fresh << "\n";

    // Records the slot that names each entry, so that a second slot naming it is caught and ring
    // membership can be tested per entry below.
    std::map<std::uint16_t, std::uint16_t> named_by;  // entry -> live ring slot
    for (std::uint16_t s : slots) {
        const std::uint16_t e = ram.get16(ram_address(s));
        if (named_by.count(e)) fail << "entry " << hex(e) << " named by ring slots " << hex(named_by[e]) << " and " << hex(s) << "\n";
        named_by[e] = s;
        // A named entry must lie within the 1500 bytes from k_entries and on a 30-byte boundary,
        // e.g. $A792 passes and $A775 fails; a bad one skips the ring-field read.
        if (e < k_entries - 0xFF0000 || e >= k_entries - 0xFF0000 + 30 * k_count || (e - (k_entries - 0xFF0000)) % 30) {
            fail << "ring slot " << hex(s) << " names " << hex(e) << ", not an entry\n";
            continue;
        }
        if (ram.get16(ram_address(e) + 2) != s)
            fail << "entry " << hex(e) << " in ring slot " << hex(s) << " has ring field " << hex(ram.get16(ram_address(e) + 2)) << "\n";
    }

    // Starts from the fresh blocks; the blocks of in-use and released entries are appended for the
    // final comparison.
    std::vector<std::uint16_t> tiles = blocks_table;
    int released = 0, released_blocks = 0;
    for (int i = 0; i < k_count; ++i) {
        const std::uint32_t a = k_entries + 30u * std::uint32_t(i);
        const std::uint16_t e = std::uint16_t(a);
        // Read as signed: negative is in use, zero is free or released, and positive always fails.
        const auto users = std::int8_t(ram.get8(a));
        const int blocks = ram.get8(a + 1);
        const bool in_free = std::count(free_table.begin(), free_table.end(), e) != 0;
        const bool in_ring = named_by.count(e) != 0;
        if (std::count(free_table.begin(), free_table.end(), e) > 1) fail << "entry " << hex(e) << " is free twice\n";
        if (users > 0) fail << "entry " << hex(e) << " has users " << int(users) << "\n";
        const bool in_use = users < 0, is_released = users == 0 && in_ring && !in_free;
        // An entry both free and in the ring sets only in_free, so the sum alone would pass it;
        // the second test catches it.
        if (int(in_free) + int(in_use) + int(is_released) != 1 || (in_free && in_ring))
            fail << "entry " << hex(e) << " is not exactly one of free, in use, released (users " << int(users)
                 << (in_free ? ", free" : "") << (in_ring ? ", in the ring" : "") << ")\n";
        if (!in_use && !is_released) continue;
        if (is_released) {
            ++released;
            released_blocks += blocks;
        }
        const std::uint16_t owner = ram.get16(a + 4);
        if (owner != 0x8000 && ram.get16(ram_address(owner)) != e)
            fail << "entry " << hex(e) << "'s residency word " << hex(owner) << " holds " << hex(ram.get16(ram_address(owner))) << "\n";
        // Reads at most 12 tile words, the room an entry has; a larger count byte then shows up as
        // a tile mismatch.
        for (int k = 0; k < blocks && k < 12; ++k) tiles.push_back(ram.get16(a + 6 + 2u * std::uint32_t(k)));
    }
    if (entries_avail != entries_free + released)
        fail << "ArtEntriesAvail " << entries_avail << ", free " << entries_free << " + released " << released << "\n";
    if (blocks_avail != fresh + released_blocks)
        fail << "ArtBlocksAvail " << blocks_avail << ", fresh " << fresh << " + released blocks " << released_blocks << "\n";

    // Sorting makes the comparison order-free, while a duplicated tile still fails against the
    // strictly increasing expected list.
    std::sort(tiles.begin(), tiles.end());
    std::vector<std::uint16_t> all;
    // For example, ArtNextTile 143 expects tiles 95, 111 and 127.
    for (unsigned t = 95; t < ram.get16(k_next_tile); t += 16) all.push_back(std::uint16_t(t));
    if (tiles != all) {
        fail << "blocks held and fresh:";
        for (std::uint16_t t : tiles) fail << ' ' << t;
        fail << "; the scene's blocks:";
        for (std::uint16_t t : all) fail << ' ' << t;
        fail << "\n";
    }
    const std::string text = fail.str();
    if (text.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << text;
}

}  // namespace vt::test
