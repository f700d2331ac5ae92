// Effect drawing: the cull tests that kill an effect that has left the
// view (or, for the OrClear forms, while a screen clear holds), the
// animation step, the attribute changes, and the draw of the effect's
// frame: its art made resident through the art cache and the DMA queue,
// then the frame queued in the sprite list that the depth names. A draw
// ends in the sprite-list routine, whose return ends the turn.
//
// The effect holds one use of the art of the frame it drew last (+32). A
// draw of a frame with other art takes the new art's use before it gives
// back the old, so shown art is never released, and frames sharing art
// switch without touching the cache. An upload goes ahead only when the
// DMA budget and entries, the free blocks and a free entry all suffice;
// otherwise every count is put back and the held frame is drawn again.
#include "enhance/widescreen.h"
#include "game/effects/effects.h"
#include "game/motion/m68k_math.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_kill = 0x005406;
constexpr u32 k_add_front = 0x007B50, k_add_back = 0x007B1C, k_add_sorted = 0x007A4A;

u8 rd8(u32 address) { return mem_read8(address); }
u16 rd16(u32 address) { return mem_read16(address); }
// A byte store by the cells' rules (a store into the ROM image or through a
// null reference is fatal).
void wr8(u32 address, u8 value)
{
    auto* cell = static_cast<qz::mem<u8>*>(qz::host(address));
    if (cell == nullptr) qz::detail::fatal_null_store(nullptr);
    cell->set(value);
}

// The cache's counts, by address: free tile blocks and free entries.
constexpr u32 k_blocks_avail = k_art_cache_state + offsetof(ArtCacheState, blocks_avail);
constexpr u32 k_entries_avail = k_art_cache_state + offsetof(ArtCacheState, entries_avail);

u16 low(u32 reg) { return u16(reg); }

// The cull window's X test, widened for the wide view; D0.w the relative
// X. True when the effect is inside.
bool inside_x(u16 d4, u32* d0)
{
    const u16 l = u16(ws_win_left()), r = u16(ws_win_right());
    m68k::set_low(*d0, u16(d4 - u16(CullOriginX()) + l));
    return low(*d0) < u16(368 + l + r);
}

// One use of the resident art in entry E more; an idle entry leaves the
// free counts.
void take_use(u16 entry)
{
    const u32 e = short_addr(entry);
    const u8 users = rd8(e);
    wr8(e, u8(users - 1));
    if (users != 0) return;
    wr8(k_blocks_avail, u8(rd8(k_blocks_avail) - rd8(e + 1)));
    wr8(k_entries_avail, u8(rd8(k_entries_avail) - 1));
}

// Takes the blocks and the entry of an upload off the free counts, or
// puts back what it took and refuses.
bool reserve(u16 need, u16 chunks)
{
    if (s16(need) > DmaBudgetLeft() || s16(chunks) > DmaFreeSlots()) return false;
    const u8 blocks = rd8(k_blocks_avail);
    wr8(k_blocks_avail, u8(blocks - chunks));
    if (blocks < u8(chunks)) {
        wr8(k_blocks_avail, blocks);
        return false;
    }
    const u8 entries = rd8(k_entries_avail);
    wr8(k_entries_avail, u8(entries - 1));
    if (entries == 0) {
        wr8(k_entries_avail, 0);
        wr8(k_blocks_avail, blocks);
        return false;
    }
    return true;
}

}  // namespace

// Steps 1-8 of a draw: acquire or load the art of frame +30, release the
// held art, queue the frame by depth.
QZ_ROUTINE(0x006834, Op4_DrawFrame,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32 a6))
{
    (void)a2;
    const u16 frame = VM4_FIELD(a6, frame), held = VM4_FIELD(a6, held_frame);
    m68k::set_low(*d6, frame);
    m68k::set_low(*d7, held);
    *a0 = spr_frame_address(frame);
    *a1 = spr_frame_address(held);
    m68k::set_low(*d3, rd16(*a1));
    bool drawn = true;
    if (rd16(*a0) != low(*d3)) {
        const u32 residency = short_addr(rd16(*a0));
        const u16 entry = rd16(residency);
        m68k::set_low(*d0, entry);
        if (entry != 0) {
            take_use(entry);
        } else if (frame != 0) {
            *a4 = mem_read32(*a0 + 6);
            const u16 chunks = rd16(*a4 + 2), need = u16(rd16(*a4) + chunks);
            if (!reserve(need, chunks)) {
                drawn = false;
                *a0 = *a1;
            } else {
                // The allocation and the upload may change these; the
                // words come back sign-extended.
                const u16 s3 = low(*d3), s4 = low(*d4), s5 = low(*d5), s6 = low(*d6);
                const u32 frame_record = *a0;
                u16 d1w = chunks;
                hc_ArtCache_Alloc(&d1w, d2, d3, d4, d5, d6, d7, residency, a1, a3);
                hc_Spr_QueueArtDMA(&d1w, d2, d3, d7, a1, a3, a4);
                m68k::set_low(*d1, d1w);
                *d3 = u32(s32(s16(s3)));
                *d4 = u32(s32(s16(s4)));
                *d5 = u32(s32(s16(s5)));
                *d6 = u32(s32(s16(s6)));
                *a0 = frame_record;
            }
        }
        if (drawn) {
            const u16 old = rd16(short_addr(low(*d3)));
            if (old != 0) {
                u16 scratch = low(*d0);
                art_release_use(old, &scratch);
                m68k::set_low(*d0, scratch);
            }
        }
    }
    if (drawn) VM4_FIELD(a6, held_frame) = low(*d6);
    m68k::set_low(*d6, VM4_FIELD(a6, attr));
    const u16 depth = VM4_FIELD(a6, depth);
    m68k::set_low(*d7, depth);
    if (depth == 0) return qz::flow::jump(k_add_front);
    if (depth == 1) {
        m68k::set_low(*d7, 0);
        return qz::flow::jump(k_add_back);
    }
    m68k::set_low(*d7, u16(depth - 1));
    qz::flow::jump(k_add_sorted);
}

// The animation step: the rate added to the phase; a carry runs the
// animation script's next opcode in place of the draw.
QZ_ROUTINE(0x0067EE, Op4_Draw,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32 a6))
{
    const u8 rate = VM4_FIELD(a6, anim_rate), phase = VM4_FIELD(a6, anim_phase);
    *d0 = (*d0 & 0xFFFFFF00u) | rate;
    const unsigned sum = unsigned(phase) + rate;
    VM4_FIELD(a6, anim_phase) = u8(sum);
    if (sum < 0x100) return hc_Op4_DrawFrame(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a6);
    *a4 = VM4_FIELD(a6, anim);
    vm4_dispatch(a4, a0);
}

namespace {

// The cull window around the camera: X across (widened), Y from its top
// to 271 lines down; with `any_height_above` a Y above the top passes
// too (a signed test instead of the unsigned one). Inside: the draw.
void cull_then_draw(bool any_height_above, u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6,
                    u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32 a6)
{
    if (!inside_x(low(*d4), d0)) return qz::flow::jump(k_kill);
    m68k::set_low(*d0, u16(low(*d5) - u16(CullOriginY())));
    const bool below = any_height_above ? s16(low(*d0)) > 271 : low(*d0) > 271;
    if (below) return qz::flow::jump(k_kill);
    hc_Op4_Draw(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a6);
}

}  // namespace

QZ_ROUTINE(0x00677E, Op4_DrawKillSidesBelow,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32 a6))
{
    cull_then_draw(true, d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a6);
}

QZ_ROUTINE(0x006776, Op4_DrawKillSidesBelowOrClear,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32 a6))
{
    if (ScreenClearTimer() != 0) return qz::flow::jump(k_kill);
    hc_Op4_DrawKillSidesBelow(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a6);
}

// Operands left, right, top, bottom: the position relative to the camera
// inside the box (bounds included), each bound read as its test comes.
QZ_ROUTINE(0x0067A4, Op4_DrawKillOutside,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32 a6))
{
    const auto out = [&](u16 rel, bool upper) {
        m68k::set_low(*d0, rel);
        const s16 bound = s16(vm4_take(a4));
        return upper ? s16(rel) > bound : s16(rel) < bound;
    };
    const u16 dx = u16(low(*d4) - u16(u32(CameraX()) >> 16));
    if (out(dx, false) || out(dx, true)) return qz::flow::jump(k_kill);
    const u16 dy = u16(low(*d5) - u16(u32(CameraY()) >> 16));
    if (out(dy, false) || out(dy, true)) return qz::flow::jump(k_kill);
    hc_Op4_Draw(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a6);
}

QZ_ROUTINE(0x00679C, Op4_DrawKillOutsideOrClear,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32 a6))
{
    if (ScreenClearTimer() != 0) return qz::flow::jump(k_kill);
    hc_Op4_DrawKillOutside(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a6);
}

QZ_ROUTINE(0x0067D2, Op4_DrawKillOffScreen,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32 a6))
{
    cull_then_draw(false, d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a6);
}

QZ_ROUTINE(0x0067CA, Op4_DrawKillOffScreenOrClear,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32 a6))
{
    if (ScreenClearTimer() != 0) return qz::flow::jump(k_kill);
    hc_Op4_DrawKillOffScreen(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a6);
}

namespace {

// The attribute word's high byte := (high byte AND mask) XOR value, from
// an operand word (mask the high byte); D0.b = the value.
u8 change_attr(u32 object, u32* a4, u32* d0)
{
    const u16 w = vm4_take(a4);
    const u8 value = u8(w);
    auto& attr = VM4_FIELD(object, attr);
    const u8 high = u8((u8(attr.get() >> 8) & u8(w >> 8)) ^ value);
    attr = u16(high << 8 | (attr.get() & 0xFF));
    *d0 = (*d0 & 0xFFFFFF00u) | value;
    return high;
}

}  // namespace

QZ_ROUTINE(0x006800, Op4_SetAttr, (u32* d0, u32* a4, u32 a6))
{
    change_attr(a6, a4, d0);
    vm4_dispatch(a4);
}

QZ_ROUTINE(0x006810, Op4_ChildSetAttr, (u32* d0, u32* a4, u32* a0, u32 a5, qz::Flags* cc))
{
    const u8 high = change_attr(a5, a4, d0);
    *cc = qz::Flags{false, (high & 0x80) != 0, high == 0, false, false};
    vm4_dispatch(a4, a0);
}

// The animation script's frame opcodes: the frame set, the script's next
// step just after the operand, then the draw.
QZ_ROUTINE(0x00682C, Op4_AnimFrame,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32 a6))
{
    VM4_FIELD(a6, frame) = vm4_take(a4);
    VM4_FIELD(a6, anim) = *a4;
    hc_Op4_DrawFrame(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a6);
}

QZ_ROUTINE(0x006820, Op4_AnimFrameAttr,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32 a6))
{
    change_attr(a6, a4, d0);
    hc_Op4_AnimFrame(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a6);
}
