// Sprite frames: banks of frame records set up in work RAM, the change of a
// sprite from one frame to another (acquiring the new frame's art, with an
// upload when it is not in video memory, and releasing the old), the
// release of a frame's art, and the DMA entries of an art's upload.
#include "game/video/video.h"
#include "qz_routines.h"
#include "runtime/flow.h"

namespace {

u32 sx(u16 word) { return short_addr(word); }
u32 low_word(u32 reg, u16 value) { return (reg & 0xFFFF0000u) | value; }

}  // namespace

// N = the word at A0 bank entries from A0 + 2 become frame records from the
// frame word D0.w on. An art still resident in a reused residency word is
// detached first (its entry's owner becomes the dummy word $FF8000, so a
// later eviction clears that instead) and released.
QZ_ROUTINE(0x007EB8, Spr_InitBankFrames, (u32* d0, u16 d1, u16* d7, u32 a0, u32* a1, u32* a2))
{
    u32 record = spr_frame_address(u16(*d0));
    const u16 n = mem_read16(a0);
    *d7 = n;
    for (u32 k = 0; k < n; ++k) {
        const u32 entry = a0 + 2 + 10 * k;
        const u32 residency = sx(d1) + u32(s32(s16(mem_read16(entry))));
        *a2 = residency;
        const u16 held = mem_read16(residency);
        *d0 = low_word(*d0, held);
        if (held != 0) {
            short_rec<ArtCacheEntry>(held).owner = u16(k_art_residency);
            u16 d1_copy = d1;
            hc_ArtCache_Release(d0, &d1_copy, residency);
        }
        mem_write16(residency, 0);
        const u32 pieces = entry + 2 + u32(s32(mem_read32(entry + 2)));
        const u32 art = entry + 6 + u32(s32(mem_read32(entry + 6)));
        mem_write16(record, u16(residency));
        mem_write32(record + 2, pieces);
        mem_write32(record + 6, art);
        *a2 = art;
        record += 10;
    }
    *d7 = 0xFFFF;
    *a1 = record;
}

// D1.w the frame word wanted, D2.w the one the sprite holds. Frames naming
// one residency word share their art: the change is then free. USP keeps
// the caller's A1 meanwhile.
QZ_ROUTINE(0x007EF6, Spr_ChangeFrame, (u32* d0, u16* d1, u32* d2, u32* d3, u32* a0, u32* a1))
{
    qz::flow::set_usp(*a1);
    *a0 = spr_frame_address(*d1);
    const u16 field = mem_read16(*a0);
    *d0 = low_word(*d0, field);
    const u32 current = spr_frame_address(u16(*d2));
    if (mem_read16(current) == field) {
        *a1 = qz::flow::usp();
        return;
    }
    *a1 = current;
    hc_Spr_SwapFrameArt(d0, d1, d2, d3, a0, a1);
}

// Acquires the art of the frame at A0 (residency field D0.w, frame word
// D1.w; word 0: no frame), then releases the art of the frame at A1 (frame
// word D2.w). A new art needs its upload's budget words and DMA entries
// and the cache's blocks and an entry; short of any, the change is refused
// and the sprite keeps its frame.
QZ_ROUTINE(0x007F5E, Spr_SwapFrameArt, (u32* d0, u16* d1, u32* d2, u32* d3, u32* a0, u32* a1))
{
    const u16 wanted = *d1;
    const u32 current = *a1;
    ArtCacheState& s = ArtCache();
    if (wanted != 0) {
        const u32 art = mem_read32(*a0 + 6);
        const u32 residency = sx(u16(*d0));
        const u16 held = mem_read16(residency);
        *d0 = low_word(*d0, held);
        if (held != 0) {
            ArtCacheEntry& e = short_rec<ArtCacheEntry>(held);
            const s8 users = e.users;
            e.users = s8(users - 1);
            if (users == 0) {
                const u8 blocks = e.blocks;
                *d0 = (*d0 & 0xFFFFFF00u) | blocks;
                s.blocks_avail = u8(s.blocks_avail - blocks);
                s.entries_avail = u8(s.entries_avail - 1);
            }
        } else {
            const u16 size = mem_read16(art), n = mem_read16(art + 2);
            const u16 charge = u16(size + n);
            *d0 = low_word(u32(s32(s16(size))), charge);
            *d1 = n;
            if (DmaBudgetLeft() < s16(charge) || DmaFreeSlots() < s16(n) || s.blocks_avail < u8(n) ||
                s.entries_avail == 0) {
                *a0 = current;
                *d1 = u16(*d2);
                *a1 = qz::flow::usp();
                return;
            }
            s.blocks_avail = u8(s.blocks_avail - u8(n));
            s.entries_avail = u8(s.entries_avail - 1);
            // The allocation and the upload may change D4-D7 and A2-A6;
            // this routine keeps them.
            u32 d4 = 0, d5 = 0, d6 = 0, d7 = 0, a3 = 0, a4 = art;
            hc_ArtCache_Alloc(d1, d2, d3, &d4, &d5, &d6, &d7, residency, a1, &a3);
            hc_Spr_QueueArtDMA(d1, d2, d3, &d7, a1, &a3, &a4);
        }
    }
    *d1 = wanted;
    const u16 held = mem_read16(sx(mem_read16(current)));
    *d0 = low_word(*d0, held);
    if (held != 0) {
        u16 d2w = u16(*d2);
        art_release_use(held, &d2w);
        *d2 = low_word(*d2, d2w);
    }
    *a1 = qz::flow::usp();
}

// Drops one use of the art of frame word D2.w.
QZ_ROUTINE(0x008000, Spr_ReleaseFrame, (u16* d0, u16* d2, u32* a0))
{
    *a0 = sx(mem_read16(spr_frame_address(*d2)));
    *d0 = mem_read16(*a0);
    if (*d0 == 0) return;
    const ArtReleased r = art_release_use(*d0, d2);
    *a0 = sx(*d0) + 1;
    if (r.code == 0) *a0 = r.pushed ? sx(r.slot) : sx(*d0) + 2;
}

// The DMA entries that upload the art at A4 into the blocks whose tile
// numbers start at A3: one entry a chunk, the source running on from chunk
// to chunk through the tile data after the chunk codes.
QZ_ROUTINE(0x008042, Spr_QueueArtDMA, (u16* d1, u32* d2, u32* d3, u32* d7, u32* a1, u32* a3, u32* a4))
{
    const u32 art = *a4;
    const u16 size = mem_read16(art), n = mem_read16(art + 2);
    *d7 = n;
    *a4 = art + 4;
    DmaFreeSlots() = s16(DmaFreeSlots() - s16(n));
    DmaBudgetLeft() = s16(DmaBudgetLeft() - s16(u16(size + n)));
    u32 p = sx(DmaWritePtr());
    *a1 = k_art_length_table;
    if (n == 0) qz::fatal("Spr_QueueArtDMA: 0 chunks (the dbra would queue 65,536 DMAs)");
    u32 source = ((*a4 + 2 * u32(n)) >> 1) & 0xFFFFFF;  // in words
    auto entry = [&](u32 chunk, u16 w2, u16 w3, u16 w4) {
        const u16 code = mem_read16(*a4 + 2 * chunk);
        mem_write32(p, mem_read32(k_art_length_table + u32(s32(s16(code)))));
        mem_write16(p + 4, w2);
        mem_write16(p + 6, w3);
        mem_write16(p + 8, w4);
        *d1 = mem_read16(*a3 + 2 * chunk);
        mem_write32(p + 10, mem_read32(k_art_block_cmd_table + u32(s32(s16(*d1)))));
        p += 14;
        return code;
    };
    const auto l = [&] { return u16(0x9500 | (source & 0xFF)); };
    const auto m = [&] { return u16(0x9600 | ((source >> 8) & 0xFF)); };
    const auto h = [&] { return u16(0x9700 | ((source >> 16) & 0xFF)); };
    if (n == 1) {
        *d7 = 0;
        *d3 = u32(h()) << 16 | l();
        entry(0, h(), l(), m());
    } else {
        *d2 = 0;
        for (u32 i = 0; i < n; ++i) {
            *d3 = low_word(*d3, l());
            const u16 code = entry(i, l(), m(), h());
            source = (source + 2 * ((2 * code) & 0xFF)) & 0xFFFFFF;
        }
        *d7 = 0xFFFF;
        *a3 += 2 * u32(n);
    }
    *a4 = art + 4 + 2 * u32(n);
    DmaWritePtr() = u16(p);
}
