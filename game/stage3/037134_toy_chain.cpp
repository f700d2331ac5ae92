// Toy chains: the spawn from inline operands, the owner's kill, the
// per-step update, growth and the taking and giving back of links, and the
// layout and drawing of the links along the chain's bend.
#include "game/actors/actors.h"
#include "game/framework/framework.h"
#include "game/motion/m68k_math.h"
#include "game/objects/objects.h"
#include "game/sprites/sprites.h"
#include "game/stage3/stage3.h"
#include "game/video/video.h"
#include "qz_routines.h"

using m68k::set_low;

namespace {

constexpr u32 k_destroy_loaded = 0x000978;
constexpr u32 k_no_hit = 0x00082C;  // hc_Native_NoOp
constexpr u16 k_touch_pattern = 0xAAAA;
constexpr s16 k_link_length = 20;

ToyChainBlock* chain_of(const ToyChainObj* obj) { return at<ToyChainBlock>(obj_address(obj->chain)); }

// A link's length off the accumulator's whole pixels; the fraction stays.
void drop_link_length(ToyChainBlock* cb)
{
    const u32 g = u32(cb->growth);
    cb->growth = s32(u32(u16(s16(g >> 16) - k_link_length)) << 16 | (g & 0xFFFF));
}

// The sine table's words for a 16.16 angle: sine, and cosine a quarter turn on.
s16 sine_of(u32 angle) { return s16(mem_read16(k_sine_base + ((angle >> 16) & 0x3FE))); }
s16 cosine_of(u32 angle) { return s16(mem_read16(k_sine_base + 256 + ((angle >> 16) & 0x3FE))); }

u16 rotate_left(u16 w) { return u16(w << 1 | w >> 15); }

}  // namespace

// Called from a stub whose return address is the operands: u16 link count,
// the parameter record's address, the chain's script. The return address
// is consumed, so the stub's caller gets control back.
QZ_ROUTINE_NZ(0x037134, ToyChain_SpawnInline,
              (u32* d0, u16* d1, u32* d4, u32* d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4,
               u32* a5, u32* a6))
{
    *a2 = qz::flow::return_address();
    qz::flow::drop_return();
    *d4 = 0;
    *d5 = 0;
    *d7 = 5;
    *a0 = k_vm2_run_object;
    u16 blocks = u16(*d7);
    Obj_SpawnUnlinked(d0, d1, u16(*d4), u16(*d5), &blocks, a0, a3, a4, a5, a6);
    set_low(*d7, blocks);
    if (*d0 != 0) return;

    ToyChainObj* obj = at<ToyChainObj>(*a6);
    *a0 = obj_address(obj->chain);
    *d0 = hc_ObjPool_Clear(*a0);
    ToyChainBlock* cb = at<ToyChainBlock>(*a0);
    Vm2Block* block = at<Vm2Block>(*a4);
    obj->owner_id = k_toy_chain_owner;

    const u16 count = mem_read16(*a2);
    set_low(*d0, count);
    *a1 = mem_read32(*a2 + 2);
    block->resume = mem_read32(*a2 + 6);
    *a2 += 10;

    at<Vm2Sprite>(*a5)->var[0] = k_touch_pattern;
    cb->pending = s16(count);
    cb->max_links = s16(count);
    block->var[1] = 0;

    const ToyChainParams* p = at<const ToyChainParams>(*a1);
    block->var[0] = p->flags.get();
    cb->bend_base = s32(u32(u16(p->bend_base)) << 16);
    cb->base_angle = s32(u32(u16(p->base_angle)) << 16 | 0x8000);
    cb->swing_factor = p->swing_factor.get();
    cb->growth = s32(u32(u16(p->first_offset)) << 16);
    cb->rate = s32(p->rate) * 256;
    cb->later_rate = s32(p->later_rate) * 256;
    cb->energy_reload = p->energy.get();
    obj->energy = p->energy.get();
    cb->link_word_a = p->link_word_a.get();
    cb->link_word_b = p->link_word_b.get();
    cb->touch = p->touch.get();
    cb->flash_reload = p->flash_reload.get();
    cb->flash = p->flash.get();
    *a1 += sizeof(ToyChainParams);
    *d0 = 0;
}

// D0.w: the signed offset in the owner's record (A6) of its word naming the
// chain (A0). The owner's A1-A6 wait on the stack while the chain's links
// go and the destruction, which gives them back, returns for this routine.
QZ_ROUTINE(0x0371C6, ToyChain_KillChild,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d1, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7;
    mem_write16(*a6 + u32(s32(s16(u16(*d0)))), 0);
    for (u32 r : {*a6, *a5, *a4, *a3, *a2, *a1}) qz::flow::push_long(r);
    *a6 = *a0;
    *a3 = obj_address(mem_read16(*a6 + offsetof(ToyChainObj, motion)));
    *a4 = obj_address(mem_read16(*a6 + offsetof(ToyChainObj, block)));
    *a5 = obj_address(mem_read16(*a6 + offsetof(ToyChainObj, sprite)));
    u16 w2 = u16(*d2);
    hc_ToyChain_RemoveAllLinks(d0, &w2, a1, at<Vm2Block>(*a4), at<ToyChainObj>(*a6));
    set_low(*d2, w2);
    qz::flow::jump(k_destroy_loaded);
}

// One step of the chain: growth, the links laid out and queued, their
// boxes placed, then their touch attack.
QZ_ROUTINE(0x0371E6, ToyChain_Update,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32 a0, u32* a1, u32 a2,
            u32 a3, Vm2Block* a4, Vm2Sprite* a5, ToyChainObj* a6))
{
    (void)a2;
    ToyChainBlock* cb = chain_of(a6);
    hc_ToyChain_Grow(d0, a0, a1, cb, a4, a6);
    u16 w7 = u16(*d7);
    hc_ToyChain_PlaceAndDrawLinks(d0, d1, d2, d3, d4, d5, d6, &w7, a1, &a3, cb, a4, a5, a6);
    u16 w3 = u16(*d3), w4 = u16(*d4), w5 = u16(*d5), w6 = u16(*d6);
    hc_ToyChain_PlaceLinkBoxes(&w3, &w4, &w5, &w6, &w7, a1, cb, a4, a6);
    set_low(*d3, w3), set_low(*d4, w4), set_low(*d5, w5), set_low(*d6, w6), set_low(*d7, w7);
    hc_ToyChain_LinkTouchAttack(d0, d1, d2, d3, d4, d5, d6, d7, a1, cb, a3, qz::addr(a4), qz::addr(a5),
                                qz::addr(a6));
}

// At rate 0 the pending links come one a step, with neither the
// accumulator nor the maximum consulted. Otherwise the accumulator climbs
// by the rate and a link is added each time it reaches 0, which puts the
// row a link's length further back; a link refused holds the accumulator
// at 0 until one can be had.
QZ_ROUTINE(0x037204, ToyChain_Grow, (u32* d0, u32 a0, u32* a1, ToyChainBlock* a2, Vm2Block* a4, ToyChainObj* a6))
{
    auto add_link = [&] {
        hc_ToyChain_AddLink(d0, a0, a1, a2, a4, a6);
        return *d0 == 0;
    };
    *d0 = u32(a2->rate);
    if (*d0 == 0) {
        if (a2->pending == 0) return;
        if (add_link()) a2->pending = s16(a2->pending - 1);
        return;
    }
    a2->growth = s32(u32(a2->growth) + *d0);
    if (a2->growth < 0) return;
    if (a2->pending != 0) {
        if (!add_link()) {
            a2->growth = 0;
            return;
        }
        drop_link_length(a2);
        a2->pending = s16(a2->pending - 1);
        if (a2->pending == 0) a2->rate = a2->later_rate.get();
        return;
    }
    const u16 count = a4->var[1];
    set_low(*d0, count);
    if (a2->max_links <= s16(count)) {
        a2->growth = 0;
        return;
    }
    if (add_link())
        drop_link_length(a2);
    else
        a2->growth = 0;
}

// A block from the pool becomes the chain's next link; it is not cleared,
// and it joins no box list here. A chain whose link table is full is
// refused as an empty pool is (D0 = -1, nothing taken), so that a link can
// never land past the table's end in the next pool block.
QZ_ROUTINE_NZ(0x037260, ToyChain_AddLink,
              (u32* d0, u32 a0, u32* a1, ToyChainBlock* a2, Vm2Block* a4, const ToyChainObj* a6))
{
    (void)a0;
    const u16 count = a4->var[1];
    const u16 offset = u16(2 * count);
    set_low(*d0, offset);
    *a1 = qz::addr(a2) + offsetof(ToyChainBlock, links) + u32(s32(s16(offset)));
    if (count >= k_chain_links_max) {
        *d0 = 0xFFFFFFFF;
        return;
    }
    u32 block = 0;
    hc_ObjPool_Alloc(d0, &block);
    if (*d0 != 0) return;
    ToyChainLink* link = at<ToyChainLink>(block);
    link->hit_routine = k_no_hit;
    link->prev = 0;
    link->struck = 0;
    link->struck_61 = 0;
    link->damage = 0;
    link->owner = u16(qz::addr(a6));
    link->id = a6->owner_id.get();
    set_low(*d0, a6->serial);
    link->serial = u16(*d0);
    link->frame = 0;
    link->touch = a2->touch.get();
    link->word_a = a2->link_word_a.get();
    link->word_b = a2->link_word_b.get();
    mem_write16(*a1, u16(block));
    *a1 += 2;
    a4->var[1] = u16(count + 1);
    *d0 = 0;
}

// Takes the links off from the far end until none is left: D0 = 1.
QZ_ROUTINE(0x0372B8, ToyChain_RemoveAllLinks, (u32* d0, u16* d2, u32* a1, Vm2Block* a4, ToyChainObj* a6))
{
    do ToyChain_RemoveLastLink(d0, d2, a1, a4, a6);
    while (*d0 == 0);
}

// The last link gives back its frame, leaves its box list and returns to
// the pool; the chain keeps its centre and notes the loss for its
// steering. D0 = 1, and nothing changed, for a chain without links.
QZ_ROUTINE_NZ(0x0372C0, ToyChain_RemoveLastLink, (u32* d0, u16* d2, u32* a1, Vm2Block* a4, ToyChainObj* a6))
{
    const u16 count = u16(a4->var[1] - 1);
    set_low(*d0, count);
    if (s16(count) < 0) {
        *d0 = 1;
        return;
    }
    a4->var[1] = count;
    a4->var[0] = u16(a4->var[0] | k_chain_lost_link);
    set_low(*d0, u16(2 * count));
    const u32 table = obj_address(a6->chain) + offsetof(ToyChainBlock, links);
    *a1 = obj_address(mem_read16(table + u32(s32(s16(u16(*d0))))));
    a6->lost_x = mem_read16(*a1 + offsetof(ToyChainLink, centre_x));
    a6->lost_y = mem_read16(*a1 + offsetof(ToyChainLink, centre_y));
    *d2 = mem_read16(*a1 + offsetof(ToyChainLink, frame));
    u16 w0 = u16(*d0);
    u32 a0 = *a1;
    hc_Spr_ReleaseFrame(&w0, d2, &a0);
    set_low(*d0, w0);
    if (mem_read16(*a1 + offsetof(ToyChainLink, prev)) != 0) hc_Hitbox_Unlink(*a1);
    hc_ObjPool_Free(*a1);
    *d0 = 0;
}

// Each link is a straight piece of 20 px whose direction turns by the bend
// from the one before; the swing (the object's X long) turns the whole
// chain and sets the bend. While the chain grows the row starts up to a
// link behind the anchor with the first bend scaled to match, and links
// further back than that are hidden from the far end. Every drawn link
// takes one of 60 frames by its direction, the flash look where the
// pattern's bit for it is set, and goes to the sprite list.
QZ_ROUTINE(0x03730E, ToyChain_PlaceAndDrawLinks,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u16* d7, u32* a1, u32* a3,
            ToyChainBlock* a2, const Vm2Block* a4, const Vm2Sprite* a5, const ToyChainObj* a6))
{
    ToyChainBlock* cb = a2;
    *a3 = qz::addr(cb) + offsetof(ToyChainBlock, links);
    const u32 s = u32(a6->swing.get());
    u32 angle = u32(cb->base_angle) + m68k::muls(u16(m68k::asr(s, 8)), u16(cb->swing_factor));
    ScriptArgs(0) = angle;
    const u32 bend = s + u32(cb->bend_base);
    const u32 x0 = u32(u16(a6->anchor_x)) << 16 | 0x8000, y0 = u32(u16(a6->anchor_y)) << 16 | 0x8000;
    auto undrawn = [&] {
        *d2 = angle;
        *d3 = *d6 = bend;
        *d4 = x0;
        *d5 = y0;
        *d7 = 0xFFFF;
    };
    s16 k = s16(a4->var[1] - 1);
    if (k < 0) return undrawn();

    const u16 flags = a4->var[0];
    u16 pattern = 0;
    if (flags & k_chain_touch)
        pattern = cb->flash;
    else if ((flags & k_chain_flash_random) && (FrameCount() & 0x08)) {
        *d0 = hc_Rand_Next();
        pattern = (*d0 & 1) ? 0xFFFF : 0;
    }
    cb->flash_work = pattern;

    s16 off = s16(u32(cb->growth) >> 16);
    while (off < -k_link_length) {
        off = s16(off + k_link_length);
        if (k == 0) {
            set_low(*d0, u16(off));
            return undrawn();
        }
        --k;
    }

    u32 quotient = bend;
    m68k::divs(quotient, 160);
    const u16 twice_off = u16(2 * off);
    const u32 first_bend = bend + 4 * m68k::muls(u16(quotient), twice_off);
    u32 x = x0 + m68k::muls(twice_off, u16(cosine_of(angle)));
    u32 y = y0 + m68k::muls(twice_off, u16(sine_of(angle)));
    u32 turn, step;
    if (flags & k_chain_curl) {
        turn = first_bend;
        step = bend;
    } else {
        angle += first_bend - bend;
        turn = bend;
        step = 0;
    }

    const u16 attr_high = u16(a5->attr >> 8), depth = a5->depth;
    for (int n = 0; n <= k; ++n) {
        const u16 i = u16((angle >> 16) & 0x3FE);
        const u16 c = u16(cosine_of(angle)), sn = u16(sine_of(angle));
        const u32 mx = x + m68k::muls(20, c), my = y + m68k::muls(20, sn);
        x = mx + m68k::muls(20, c);
        y = my + m68k::muls(20, sn);
        *a1 = obj_address(mem_read16(*a3));
        *a3 += 2;
        ToyChainLink* link = at<ToyChainLink>(*a1);
        link->centre_x = s16(mx >> 16);
        link->centre_y = s16(my >> 16);
        const u16 f = u16((m68k::mulu(u16((i + cb->frame_turn) & 0x3FE), 3840)) >> 16);
        const u16 work = cb->flash_work;
        cb->flash_work = rotate_left(work);
        const u32 look = (work & 0x8000) ? 1 : 0;
        const ToyFrameEntry* e = at<const ToyFrameEntry>(k_toy_frame_table + 240 * look + 4 * f);
        const u16 attr = u16(((attr_high & e->mask) ^ e->flip) << 8);
        u16 frame = e->frame;
        u32 held = link->frame, record = 0;
        hc_Spr_ChangeFrame(d0, &frame, &held, d3, &record, a1);
        // The frame the change leaves in D1: the held one when the art
        // cache refused the new, whose art the link then does not own.
        link->frame = frame;
        set_low(*d1, frame);
        qz::Flags cc{};
        const u16 px = u16(mx >> 16), py = u16(my >> 16);
        u16 w0 = u16(*d0);
        if (depth != 0)
            hc_Spr_AddSorted(&w0, d1, d2, px, py, attr, depth, record, *a1, qz::addr(cb), &cc);
        else
            hc_Spr_AddBack(&w0, d1, px, py, attr, record, *a1, &cc);
        set_low(*d0, w0);
        angle += turn;
        turn += step;
    }
    cb->tip_x = s16(x >> 16);
    cb->tip_y = s16(y >> 16);
    *d2 = angle;
    *d3 = turn;
    *d4 = m68k::swap(x);
    *d5 = m68k::swap(y);
    *d6 = step;
    *d7 = 0xFFFF;
}
