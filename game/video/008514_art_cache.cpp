// The art cache: its set-up per scene, blocks added by scene scripts, and
// the acquisition, allocation and release of the entries that carry sprite
// art in video memory. An art with no user keeps its blocks and waits on
// the release ring until an allocation needs them.
#include "game/video/video.h"
#include "qz_routines.h"
#include "runtime/flow.h"

namespace {

qz::mem<u16>& word_at(u32 address)
{
    if (address == 0) mem_read8(0);
    return *at<qz::mem<u16>>(address);
}

// The release ring holds 128 slots: a pass over all of them that finds no
// art to evict can only come from a damaged cache, and would never end.
constexpr int k_ring_slots = 128;

// Takes the next released art off the ring, skipping (and unmarking) the
// slots of entries in use again. `evictable` says which entries qualify.
template <class Pred>
u16 next_released(u16& ring, Pred evictable)
{
    for (int seen = 0; seen < k_ring_slots; ++seen) {
        const u16 x = word_at(short_addr(ring));
        ring = art_ring_next(ring);
        ArtCacheEntry& e = short_rec<ArtCacheEntry>(x);
        if (evictable(e)) return x;
        e.ring = 0;
    }
    qz::fatal("ArtCache_Alloc: the release ring names no released art");
}

}  // namespace

ArtReleased art_release_use(u16 entry, u16* scratch)
{
    ArtCacheEntry& e = short_rec<ArtCacheEntry>(entry);
    const s8 users = s8(e.users + 1);
    if (users < 0) {
        e.users = users;
        return {1, false, 0};
    }
    if (users > 0) {
        e.users = 0;
        return {2, false, 0};
    }
    e.users = 0;
    ArtCacheState& s = ArtCache();
    const u8 blocks = e.blocks;
    *scratch = u16((*scratch & 0xFF00) | blocks);
    s.blocks_avail = u8(s.blocks_avail + blocks);
    s.entries_avail = u8(s.entries_avail + 1);
    if (e.ring != 0) return {0, false, 0};
    const u16 slot = s.ring_write;
    *scratch = slot;
    s.ring_write = art_ring_next(slot);
    e.ring = slot;
    word_at(short_addr(slot)) = entry;
    return {0, true, slot};
}

QZ_ROUTINE(0x008514, ArtCache_Init, (u16* d1, u32* d2, u32* a2, u32* a3))
{
    const u16 n = *d1;
    if (n == 0) qz::fatal("ArtCache_Init: 0 blocks");
    ArtCacheState& s = ArtCache();
    s.blocks_avail = u8(n);
    s.blocks_fresh = u8(n);
    s.entries_avail = k_art_entry_count;
    s.entries_free = k_art_entry_count;
    s.ring_read = u16(k_art_release_ring);
    s.ring_write = u16(k_art_release_ring);
    qz::mem_set(qz::host(k_art_residency), 0, k_art_residency_bytes);
    s.block_tab_read = u16(k_art_block_table);
    for (u32 i = 0; i < n; ++i) mem_write16(k_art_block_table + 2 * i, u16(k_art_first_tile + 16 * i));
    s.block_tab_write = u16(k_art_block_table + 2 * u32(n));
    ArtNextTile() = u16(k_art_first_tile + 16 * u32(n));
    s.entry_tab_read = u16(k_art_entry_table);
    for (u32 i = 0; i < u32(k_art_entry_count); ++i)
        mem_write16(k_art_entry_table + 2 * i, u16(k_art_entries + 30 * i));
    s.entry_tab_write = u16(k_art_entry_table + 2 * k_art_entry_count);
    *d1 = 0xFFFF;
    *d2 = 0x0000FFFF;
    *a2 = k_art_entry_table + 2 * k_art_entry_count;
    *a3 = k_art_release_ring;
}

QZ_ROUTINE(0x008580, ArtCache_AddBlocksInline, (u16* d0, u16* d1, u16* d2, u32* a6))
{
    *d0 = mem_read16(*a6);
    *a6 += 2;
    hc_ArtCache_AddBlocks(d0, d1, d2);
}

// D0.w blocks appended to the block table, their tile numbers following on
// from the last block's.
QZ_ROUTINE(0x008586, ArtCache_AddBlocks, (u16* d0, u16* d1, u16* d2))
{
    ArtCacheState& s = ArtCache();
    const u16 k = *d0;
    s.blocks_avail = u8(s.blocks_avail + k);
    s.blocks_fresh = u8(s.blocks_fresh + k);
    u16 p = s.block_tab_write, tile = ArtNextTile();
    for (u32 i = 0; i < k; ++i) {
        word_at(short_addr(p)) = tile;
        p = art_ring_next(p);
        tile = u16(tile + 16);
    }
    *d0 = 0xFFFF;
    *d1 = p;
    *d2 = tile;
    s.block_tab_write = p;
    ArtNextTile() = tile;
}

// The art of the residency word at A0, D1.b blocks: Z set when it was
// allocated (its tiles listed at A3 wait for an upload), N set when the
// cache has no room, neither when it was resident already.
QZ_ROUTINE(0x0085B0, ArtCache_Acquire,
           (u16* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32 a0, u32* a1, u32* a3, qz::Flags* cc))
{
    ArtCacheState& s = ArtCache();
    *cc = qz::Flags{};
    if (const u16 r = word_at(a0); r != 0) {
        ArtCacheEntry& e = short_rec<ArtCacheEntry>(r);
        const s8 users = e.users;
        e.users = s8(users - 1);
        if (users == 0) {
            s.blocks_avail = u8(s.blocks_avail - e.blocks);
            s.entries_avail = u8(s.entries_avail - 1);
        }
        return;
    }
    const u8 n = u8(*d1);
    if (s.blocks_avail < n || s.entries_avail == 0) {
        cc->n = true;
        return;
    }
    s.blocks_avail = u8(s.blocks_avail - n);
    s.entries_avail = u8(s.entries_avail - 1);
    hc_ArtCache_Alloc(d1, d2, d3, d4, d5, d6, d7, a0, a1, a3);
    cc->z = true;
}

// An entry and D1.b blocks for the residency word at A0. The entry comes
// from the free entries, else it is the oldest released art (whose blocks
// it reuses first). Fresh blocks are taken only when all the blocks still
// needed fit in them; otherwise the oldest released art is evicted for its
// blocks, and what it has to spare goes back to the block table. The
// caller has taken the blocks and the entry off the available counts.
QZ_ROUTINE(0x0085F8, ArtCache_Alloc,
           (u16* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32 a0, u32* a1, u32* a3))
{
    ArtCacheState& s = ArtCache();
    u16 ring = s.ring_read, etw = s.entry_tab_write, etr = s.entry_tab_read;
    u16 btw = s.block_tab_write, btr = s.block_tab_read;
    const u8 avail = s.blocks_avail;
    u8 fresh = s.blocks_fresh;
    u8 need = u8(*d1);
    u16 count = *d1;  // the copy loops' counter as the routine leaves it

    u16 e_word;
    const u8 free = s.entries_free;
    s.entries_free = u8(free - 1);
    if (free != 0) {
        e_word = word_at(short_addr(etr));
        etr = art_ring_next(etr);
    } else {
        s.entries_free = 0;
        e_word = next_released(ring, [](const ArtCacheEntry& x) { return x.users >= 0; });
    }
    ArtCacheEntry& e = short_rec<ArtCacheEntry>(e_word);
    const u32 tiles = short_addr(e_word) + 6;
    word_at(a0) = e_word;
    e.users = s8(e.users - 1);
    const u8 own = e.blocks;
    e.blocks = need;
    e.ring = 0;
    u16 old_owner = 0;
    if (free == 0) {
        old_owner = e.owner;
        *a1 = short_addr(old_owner);
        word_at(*a1) = 0;  // the old art is no longer in video memory
    }
    e.owner = u16(a0);
    *a3 = tiles;

    u32 filled = 0;
    // Moves up to k tile numbers from a source list into the entry; true
    // when the entry is complete (spare numbers go back to the block table).
    auto recycle = [&](u32 source, u8 k) {
        u8 used = 0;
        while (used < k && need != 0) {
            mem_write16(tiles + 2 * filled++, mem_read16(source + 2 * used++));
            --need;
        }
        count = need;
        if (need != 0) return false;
        const u8 spare = u8(k - used);
        fresh = u8(fresh + spare);
        for (; used < k; ++used) {
            *a1 = short_addr(btw);
            word_at(*a1) = mem_read16(source + 2 * used);
            btw = art_ring_next(btw);
        }
        return true;
    };

    bool done = free == 0 && recycle(tiles, own);
    while (!done) {
        if (s8(need) <= s8(fresh)) {
            fresh = u8(fresh - need);
            for (; need != 0; --need) {
                mem_write16(tiles + 2 * filled++, word_at(short_addr(btr)));
                btr = art_ring_next(btr);
            }
            count = 0xFFFF;
            break;
        }
        const u16 x_word = next_released(ring, [](const ArtCacheEntry& x) {
            return s16(u16(u8(x.users.get()) << 8 | x.blocks)) > 0;
        });
        ArtCacheEntry& x = short_rec<ArtCacheEntry>(x_word);
        s.entries_free = u8(s.entries_free + 1);
        word_at(short_addr(etw)) = x_word;
        etw = art_ring_next(etw);
        *a1 = short_addr(x.owner);
        word_at(*a1) = 0;
        done = recycle(short_addr(x_word) + 6, x.blocks);
    }

    s.ring_read = ring;
    s.entry_tab_write = etw;
    s.entry_tab_read = etr;
    s.block_tab_write = btw;
    s.block_tab_read = btr;
    s.blocks_fresh = fresh;
    *d1 = count;
    *d2 = short_addr(ring);
    *d3 = short_addr(etw);
    *d4 = short_addr(etr);
    *d5 = short_addr(btw);
    *d6 = short_addr(btr);
    *d7 = short_addr(u16(avail << 8 | fresh));
}

// D0 = -1: the art at A0 was not resident; otherwise as art_release_use
// (1 users remain, 2 none was left, 0 the last one went). The residency
// word keeps the entry: a released art is found again until evicted.
QZ_ROUTINE(0x0086AA, ArtCache_Release, (u32* d0, u16* d1, u32 a0))
{
    const u16 r = word_at(a0);
    if (r == 0) {
        *d0 = 0xFFFFFFFF;
        return;
    }
    *d0 = u32(art_release_use(r, d1).code);
}
