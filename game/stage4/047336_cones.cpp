// The cone records' life: an actor claims one of the three records, its
// script sets the mode, colours and target sizes, its turn places the cone
// at its screen position, eases the sizes and turns it, and the record is
// given back. The drawing only reads the records.
#include "game/actors/actors.h"
#include "game/motion/m68k_math.h"
#include "game/stage4/stage4.h"
#include "game/world/world.h"
#include "qz_routines.h"

using m68k::set_low;

namespace {

constexpr s16 k_depth = 144;
constexpr s16 k_length_step = 32, k_half_step = 31;
constexpr u16 k_spin_step = 11;
constexpr u16 k_quarter = 256;

qz::mem<u16>& handle_of(u32 a6) { return vm2_cell<u16>(a6, stage4::k_obj_cone); }
ConeRecord* record_of(u16 handle) { return at<ConeRecord>(vm2_handle(handle)); }

// One step toward the target, never past it (word arithmetic).
s16 ease(s16 now, s16 target, s16 step)
{
    if (now < target) return s16(now + step) < target ? s16(now + step) : target;
    return s16(now - step) > target ? s16(now - step) : target;
}

}  // namespace

// D0 = 0 when the actor has a cone (a second claim changes nothing), 1 when
// all three records are taken; D7 counts the records down (2 for record 0),
// $0000FFFF when none was free.
QZ_ROUTINE(0x047336, Stage4_ConeAlloc, (u32* d0, u32* d7, u32 a6))
{
    *d0 = 0;
    qz::mem<u16>& handle = handle_of(a6);
    if (handle != 0) return;
    *d7 = 2;
    ConeRecord* r = nullptr;
    for (int i = 0; i < stage4::k_cone_count; ++i, set_low(*d7, u16(*d7 - 1))) {
        if (stage4::cone_record(i)->in_use == 0) {
            r = stage4::cone_record(i);
            break;
        }
    }
    if (r == nullptr) {
        handle = 0;
        *d0 = 1;
        return;
    }
    handle = u16(stage4::k_cone_records + u32(reinterpret_cast<u8*>(r) -
                                               reinterpret_cast<u8*>(stage4::cone_record(0))));
    r->in_use = 0xFF;
    r->x = s16(vm2_cell<u16>(a6, offsetof(Vm2Obj, x)).get());
    r->y = s16(vm2_cell<u16>(a6, offsetof(Vm2Obj, y)).get());
    r->mode = 0;
    for (auto& w : r->turn1) w = 0;
    for (auto& w : r->turn2) w = 0;
    r->target_length = 0;
    r->target_half = 0;
    r->length = 0;
    r->half_width = 0;
    r->depth = k_depth;
    // The counter moves first: the record takes the new count's set.
    u16 count = u16(stage4::ConeColourCounter() + 1);
    if (count > 2) count = 0;
    stage4::ConeColourCounter() = count;
    r->colour = u16(count * 8);
}

// Operands at A2, read byte by byte (they may start at an odd address):
// colour selector (0 keeps the set, else selector - 8), mode, target
// length and target half-width. A2 always steps past all six.
QZ_ROUTINE(0x0474C0, Stage4_ConeSetInline, (u32* d0, u32* a2, u32 a6))
{
    const u16 handle = handle_of(a6);
    set_low(*d0, handle);
    const u32 ops = *a2;
    *a2 += 6;
    if (handle == 0) return;
    ConeRecord* r = record_of(handle);
    const u8 c = mem_read8(ops);
    const u8 m = mem_read8(ops + 1);
    const s16 length = s16(u16(mem_read8(ops + 2) << 8 | mem_read8(ops + 3)));
    const s16 half = s16(u16(mem_read8(ops + 4) << 8 | mem_read8(ops + 5)));
    if (c != 0) {
        r->colour = u16(c - 8);
        *d0 = u16(c - 8);
    } else {
        *d0 = 0;
    }
    *d0 = (*d0 & 0xFFFFFF00) | m;
    r->mode = m;
    r->target_length = length;
    r->target_half = half;
    if (m == 2) {
        *d0 = Rand_Next();
        r->turn1[1] = u16(*d0);
    }
}

// The actor's turn: the tip at its screen position, the sizes eased, and
// the turn its mode gives. Mode 3 frees the record once the half-width has
// closed to 0.
QZ_ROUTINE(0x0473BA, Stage4_ConeUpdate, (u32* d0, u32* d1, u32 a3, u32 a6))
{
    const u16 handle = handle_of(a6);
    set_low(*d0, handle);
    if (handle == 0) return;
    ConeRecord* r = record_of(handle);
    r->x = s16(vm2_cell<u16>(a6, offsetof(Vm2Obj, x)) - u16(u32(CameraX()) >> 16));
    r->y = s16(vm2_cell<u16>(a6, offsetof(Vm2Obj, y)) - u16(u32(CameraY()) >> 16));
    r->length = ease(r->length, r->target_length, k_length_step);
    set_low(*d1, u16(r->target_length));
    r->half_width = ease(r->half_width, r->target_half, k_half_step);
    set_low(*d1, u16(r->target_half));
    set_low(*d0, u16(r->half_width));
    const u8 mode = r->mode;
    if (r->half_width == 0 && mode == 3) {
        Stage4_ConeFree(d0, a6);
        return;
    }
    const u16 heading = u16(vm2_cell<u32>(a3, offsetof(Vm2Motion, heading)) >> 16);
    if (mode == 0) {
        r->turn2[0] = u16(r->turn2[0] + 5);
        r->turn2[1] = 0;
        r->turn2[2] = u16(r->turn2[2] - 15);
        r->turn1[2] = 0;
        r->turn1[1] = 0;
        r->turn1[0] = 0;
        set_low(*d0, 3);
        Rand_Below(d0);
        r->colour = u16(*d0 * 8);
    } else if (mode == 2) {
        const u16 rate = u16(vm2_cell<u32>(a3, offsetof(Vm2Motion, turn_rate)) >> 16);
        r->turn1[1] = u16(r->turn1[1] + rate + k_spin_step);
        r->turn2[0] = u16(heading - k_quarter);
        set_low(*d0, u16(heading - k_quarter));
        r->turn2[1] = 0;
        r->turn2[2] = 0;
    } else {
        r->turn2[0] = u16(heading - k_quarter);
        r->turn2[1] = 0;
        r->turn2[2] = 0;
        u16 a = u16(r->turn1[1] & 0x3FF);
        if (a == 0) {
            r->turn1[1] = 0;
        } else {
            a = u16(a + k_spin_step);
            set_low(*d1, u16(a & 0xFC00));
            r->turn1[1] = a < 1024 ? a : u16(0);
        }
    }
}

// D0.w: the handle released, 0 when the actor had none. The record keeps
// its fields; only its in-use byte clears.
QZ_ROUTINE(0x0474F8, Stage4_ConeFree, (u32* d0, u32 a6))
{
    qz::mem<u16>& handle = handle_of(a6);
    const u16 h = handle;
    set_low(*d0, h);
    if (h == 0) return;
    handle = 0;
    record_of(h)->in_use = 0;
}
