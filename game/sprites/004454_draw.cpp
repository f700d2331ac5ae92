// Drawing an actor: the draw inside a screen box (with the margin walk of
// the 16:9 view for actors just beside it), the drawing itself with its
// blink and shake, the end of a draw script that gives back the frames no
// longer shown, and the sorted piece operations whose pieces are tagged for
// frame interpolation.
//
// A drawing runs the draw script at the sprite block's +42 as a sub-script
// of the actor's script: Draw pushes where the actor script goes on and
// the script position, DrawEnd pops the position and returns to the
// continuation. With a shake the continuation is RestorePos, which puts
// back the position words the shake moved. A1 walks the frame slots, one a
// piece operation.
#include "enhance/hf_display.h"
#include "enhance/ws_draw.h"
#include "game/framework/framework.h"
#include "game/sprites/sprites.h"
#include "game/world/world.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_restore_pos = 0x0044E6;
constexpr u16 k_draw_end_word = 0x44F2;

u16 camera_x() { return u16(u32(Camera().x.get()) >> 16); }
u16 camera_y() { return u16(u32(Camera().y.get()) >> 16); }

// The sorted, tagged piece step: position, attributes and key from the
// actor and the operands, the frame into its slot, the add announced to
// the frame interpolation under the slot's address.
void draw_piece(SprPieceOperands kind, u32* d0, u32* d1, u32* d2, u32* d3, u16* d4, u16* d5, u16* d6,
                u16* d7, u32* a0, u32* a1, u32* a2, u32 a5, const Vm2Obj* a6)
{
    spr_place_piece(kind, false, a2, a5, a6, d4, d5, d6, d7);
    spr_take_frame(d0, d1, d2, d3, a0, a1, a2, a5);
    hf_spr_piece(*a1 - 2);
    spr_add_sorted(d0, d1, d2, *d4, *d5, *d6, *d7, *a0, *a1, *a2);
    hf_spr_piece(0);
    vm2_dispatch(a2, a0);
}

// ---- The margin walk ----------------------------------------------------

// An address the walk may read a word at: even, in ROM or in work RAM
// (either view). A draw script pointer left over from a block's last owner
// may be anything; the walk must not stop the run over it.
bool walkable(u32 address)
{
    if (address & 1) return false;
    if (address <= 0x3FFFFE) return true;
    const u32 high = address >> 24;
    return (high == 0x00 || high == 0xFF) && (address & 0xFFFFFF) >= 0xFF0000;
}

// A piece as the draw operation would add it.
struct WsPiece {
    int kind;  // 1 sorted, 0 front, 2 back
    u16 frame;
    u16 x, y, attr, key;
};

// The draw operations the walk follows: kind and operands.
struct WsOp {
    u16 word;
    int kind;
    SprPieceOperands operands;
};
constexpr WsOp k_ws_ops[] = {
    {0x4524, 1, {false, false, false}}, {0x4546, 1, {true, false, false}},
    {0x4570, 1, {false, true, false}},  {0x4594, 1, {true, true, false}},
    {0x45C0, 1, {false, false, true}},  {0x45FE, 1, {true, false, true}},
    {0x46CC, 0, {false, false, false}}, {0x46EA, 0, {true, false, false}},
    {0x4710, 0, {false, false, true}},  {0x478C, 2, {false, false, false}},
    {0x47AA, 2, {true, false, false}},  {0x47D0, 2, {false, false, true}},
    {0x480A, 2, {true, false, true}},
};

// The words of the script in order; false once one lies outside game
// memory.
struct WsReader {
    u32 at;
    bool word(u16* w)
    {
        if (!walkable(at)) return false;
        *w = vm2_word(at);
        at += 2;
        return true;
    }
};

// The widened box: the box x0..x1 grown by the margin reach on both sides,
// the same rows.
void ws_box(u32 box, u32 sprite, const Vm2Obj* actor)
{
    const int reach = ws_draw_reach();
    const s16 sx = s16(u16(actor->x - camera_x())), sy = s16(u16(actor->y - camera_y()));
    const s16 x0 = s16(vm2_word(box)), x1 = s16(vm2_word(box + 2));
    const s16 y0 = s16(vm2_word(box + 4)), y1 = s16(vm2_word(box + 6));
    if (sx < x0 - reach || sx > x1 + reach) return;
    if (sy < y0 || sy >= y1) return;
    ws_draw_list(sprite, qz::addr(actor));
}

}  // namespace

// The start of every piece operation of a draw script: the frame word at A2
// goes into the slot at A1 (A1 then steps to the next slot). The frame
// change keeps the art when the slot's held frame shares it, and keeps the
// held frame when the new art cannot be loaded this frame; A0 is left on
// the record of the frame shown. The sprite block has ten slots: a piece
// whose slot would lie at +20 or beyond (on the count and the timers) ends
// the run.
void spr_take_frame(u32* d0, u32* d1, u32* d2, u32* d3, u32* a0, u32* a1, u32* a2, u32 a5)
{
    if (u16(u16(*a1) - u16(a5)) >= offsetof(Vm2Sprite, frame_count))
        qz::fatal("Op2_Draw: draw script uses more than 10 frame slots");
    u16 frame = vm2_word(*a2);
    *a2 += 2;
    *d2 = (*d2 & 0xFFFF0000u) | mem_read16(*a1);
    Spr_ChangeFrame(d0, &frame, d2, d3, a0, a1);
    *d1 = (*d1 & 0xFFFF0000u) | frame;
    mem_write16(*a1, frame);
    *a1 += 2;
}

// The sorted add of a piece: D4-D7 position, attributes and key, A0 the
// frame record.
void spr_add_sorted(u32* d0, u32* d1, u32* d2, u16 d4, u16 d5, u16 d6, u16 d7, u32 a0, u32 a1, u32 a2)
{
    u16 w0 = u16(*d0);
    qz::Flags cc{};
    Spr_AddSorted(&w0, d1, d2, d4, d5, d6, d7, a0, a1, a2, &cc);
    *d0 = (*d0 & 0xFFFF0000u) | w0;
}

// The back-list add (behind every sorted piece, no key).
void spr_add_back(u32* d0, u32* d1, u16 d4, u16 d5, u16 d6, u32 a0, u32 a1)
{
    u16 w0 = u16(*d0);
    qz::Flags cc{};
    Spr_AddBack(&w0, d1, d4, d5, d6, a0, a1, &cc);
    *d0 = (*d0 & 0xFFFF0000u) | w0;
}

// An offset operand on a position pair, as the draw operations apply it.
static void ws_off(u16 offset, u32 sprite, u16* x, u16* y)
{
    spr_apply_offset(offset, VM2_SPRITE(sprite, attr), x, y);
}

void ws_draw_list(u32 sprite, u32 actor)
{
    // A sprite block of 0 (a script may select one) is read by nothing on
    // the 4:3 screen when the actor is outside its box; the walk must not
    // stop the run over it either.
    if (sprite == 0 || !walkable(sprite) || !walkable(sprite + offsetof(Vm2Sprite, depth)))
        return ws_draw_unsupported();
    if (VM2_SPRITE(sprite, blink) != 0 && FrameToggle() != 0) return;
    const u32 script = VM2_SPRITE(sprite, draw_script);
    if (script == 0) return;

    WsPiece pieces[16];
    int n = 0;
    WsReader r{script};
    for (;;) {
        u16 w = 0;
        if (!r.word(&w)) return ws_draw_unsupported();
        if (w == k_draw_end_word) break;
        if (n == 16) return ws_draw_unsupported();
        const WsOp* op = nullptr;
        for (const WsOp& o : k_ws_ops)
            if (o.word == w) op = &o;
        if (!op) return ws_draw_unsupported();

        WsPiece& p = pieces[n];
        p.kind = op->kind;
        p.x = vm2_cell<u16>(actor, offsetof(Vm2Obj, x));
        p.y = vm2_cell<u16>(actor, offsetof(Vm2Obj, y));
        p.attr = VM2_SPRITE(sprite, attr);
        p.key = op->kind == 1 ? u16(VM2_SPRITE(sprite, depth)) : u16(0);
        u16 v = 0;
        if (op->operands.spec) {
            if (!r.word(&v)) return ws_draw_unsupported();
            p.attr = spr_spec_attr(v, VM2_SPRITE(sprite, attr));
        }
        if (op->operands.depth) {
            if (!r.word(&v)) return ws_draw_unsupported();
            p.key = u16(p.key + v);
        }
        if (op->operands.offset) {
            if (!r.word(&v)) return ws_draw_unsupported();
            ws_off(v, sprite, &p.x, &p.y);
        }
        if (!r.word(&p.frame)) return ws_draw_unsupported();
        ++n;
    }
    for (int k = 0; k < n; ++k) {
        const WsPiece& p = pieces[k];
        if (p.frame == 0) continue;
        ws_draw_node(p.kind, spr_frame_address(p.frame), s16(p.x), s16(p.y), p.attr, p.key, actor);
    }
}

// Draws when x0 <= sx <= x1 and y0 <= sy < y1 (screen position against
// the box words after the operation); an actor beside the box in the same
// rows may still be seen in the margins of the 16:9 view.
QZ_ROUTINE(0x004454, Op2_DrawInScreenBox, (u32* d0, u32* a0, u32* a1, u32* a2, u32 a5, Vm2Obj* a6))
{
    const u32 box = *a2;
    const s16 sx = s16(u16(a6->x - camera_x()));
    *d0 = (*d0 & 0xFFFF0000u) | u16(sx);
    u32 unread = 0;
    if (sx < s16(vm2_word(box)))
        unread = 6;
    else if (sx > s16(vm2_word(box + 2)))
        unread = 4;
    if (unread) {
        if (ws_draw_on()) ws_box(box, a5, a6);
        *a2 = box + 8;
        return vm2_dispatch(a2, a0);
    }
    const s16 sy = s16(u16(a6->y - camera_y()));
    *d0 = (*d0 & 0xFFFF0000u) | u16(sy);
    *a2 = box + 8;
    if (sy < s16(vm2_word(box + 4)) || sy >= s16(vm2_word(box + 6))) return vm2_dispatch(a2, a0);
    hc_Op2_Draw(d0, a0, a1, a2, a5, a6);
}

// Blink: while the timer runs the actor is left out on the frames with
// FrameToggle set. Shake: the position words move by r asr 14 (-2 .. +1)
// along both axes for the drawing alone.
QZ_ROUTINE(0x00448A, Op2_Draw, (u32* d0, u32* a0, u32* a1, u32* a2, u32 a5, Vm2Obj* a6))
{
    qz::mem<u8>& blink = VM2_SPRITE(a5, blink);
    if (blink != 0) {
        blink = u8(blink - 1);
        if (FrameToggle() != 0) return vm2_dispatch(a2, a0);
    }
    qz::mem<u8>& shake = VM2_SPRITE(a5, shake);
    if (shake != 0) {
        shake = u8(shake - 1);
        const u32 r = Rand_Next() << 2;
        *d0 = (r << 16) | (r >> 16);
        const u16 x = a6->x, y = a6->y;
        qz::flow::push_word(x);
        qz::flow::push_word(y);
        a6->x = u16(x + *d0);
        a6->y = u16(y + *d0);
        qz::flow::push_long(k_restore_pos);
    } else {
        *a0 = u32(s32(s16(vm2_word(*a2))));
        *a2 += 2;
        qz::flow::push_long(*a0);
    }
    qz::flow::push_long(*a2);
    *a2 = VM2_SPRITE(a5, draw_script);
    *a1 = a5;
    vm2_dispatch(a2, a0);
}

// The long the shake pushed: Y in its high word, X in its low word.
QZ_ROUTINE(0x0044E6, Op2_Draw_RestorePos, (u32* a0, u32* a2, Vm2Obj* a6))
{
    const u32 saved = qz::flow::pop_long();
    a6->y = u16(saved >> 16);
    a6->x = u16(saved);
    vm2_dispatch(a2, a0);
}

// The count becomes the slots this drawing used; the slots the last one
// used beyond them are given back and cleared, from A1 up.
QZ_ROUTINE(0x0044F2, Op2_DrawEnd,
           (u16* d0, u16* d2, u16* d7, u32* a0, u32* a1, u32* a2, u32 a5, qz::Flags* cc))
{
    *a2 = qz::flow::pop_long();
    *d0 = u16(s16(u16(u16(*a1) - u16(a5))) >> 1);
    qz::mem<u16>& count = VM2_SPRITE(a5, frame_count);
    const u16 old = count;
    *d7 = u16(old - *d0);
    cc->x = cc->c = old < *d0;
    cc->n = (*d7 & 0x8000) != 0;
    cc->z = *d7 == 0;
    cc->v = (((old ^ *d0) & (old ^ *d7)) & 0x8000) != 0;
    count = *d0;
    if (s16(*d7) <= 0) return;

    auto release = [&] {
        *d2 = mem_read16(*a1);
        Spr_ReleaseFrame(d0, d2, a0);
        mem_write16(*a1, 0);
        *a1 += 2;
    };
    release();
    const u16 left = *d7;
    *d7 = u16(left - 2);
    cc->x = cc->c = left < 2;
    cc->n = (*d7 & 0x8000) != 0;
    cc->z = *d7 == 0;
    cc->v = false;
    if (s16(*d7) < 0) return;
    do {
        release();
        *d7 = u16(*d7 - 1);
    } while (*d7 != 0xFFFF);
    cc->n = false;
    cc->z = true;
    cc->v = false;
    cc->c = false;
}

QZ_ROUTINE(0x004524, Op2_DrawSpr,
           (u32* d0, u32* d1, u32* d2, u32* d3, u16* d4, u16* d5, u16* d6, u16* d7, u32* a1, u32* a2, u32 a5,
            const Vm2Obj* a6))
{
    u32 a0 = 0;
    draw_piece({false, false, false}, d0, d1, d2, d3, d4, d5, d6, d7, &a0, a1, a2, a5, a6);
}

QZ_ROUTINE(0x004546, Op2_DrawSprAttr,
           (u32* d0, u32* d1, u32* d2, u32* d3, u16* d4, u16* d5, u16* d6, u16* d7, u32* a1, u32* a2, u32 a5,
            const Vm2Obj* a6))
{
    u32 a0 = 0;
    draw_piece({true, false, false}, d0, d1, d2, d3, d4, d5, d6, d7, &a0, a1, a2, a5, a6);
}

QZ_ROUTINE(0x004570, Op2_DrawSprDepth,
           (u32* d0, u32* d1, u32* d2, u32* d3, u16* d4, u16* d5, u16* d6, u16* d7, u32* a0, u32* a1, u32* a2,
            u32 a5, const Vm2Obj* a6))
{
    draw_piece({false, true, false}, d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a5, a6);
}

QZ_ROUTINE(0x004594, Op2_DrawSprAttrDepth,
           (u32* d0, u32* d1, u32* d2, u32* d3, u16* d4, u16* d5, u16* d6, u16* d7, u32* a0, u32* a1, u32* a2,
            u32 a5, const Vm2Obj* a6))
{
    draw_piece({true, true, false}, d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a5, a6);
}

QZ_ROUTINE(0x0045C0, Op2_DrawSprOff,
           (u32* d0, u32* d1, u32* d2, u32* d3, u16* d4, u16* d5, u16* d6, u16* d7, u32* a1, u32* a2, u32 a5,
            const Vm2Obj* a6))
{
    u32 a0 = 0;
    draw_piece({false, false, true}, d0, d1, d2, d3, d4, d5, d6, d7, &a0, a1, a2, a5, a6);
}

QZ_ROUTINE(0x0045FE, Op2_DrawSprAttrOff,
           (u32* d0, u32* d1, u32* d2, u32* d3, u16* d4, u16* d5, u16* d6, u16* d7, u32* a1, u32* a2, u32 a5,
            const Vm2Obj* a6))
{
    u32 a0 = 0;
    draw_piece({true, false, true}, d0, d1, d2, d3, d4, d5, d6, d7, &a0, a1, a2, a5, a6);
}
