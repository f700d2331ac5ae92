// The airship of the flight sections: its map origin and the walker of its
// trigger list, the conversion from map to world positions, the path
// object that carries the airship, and a hull turret's spin step.
//
// Objects on the airship keep their place in map coordinates (Vm2Obj
// +78/+80); their world position is that minus the origin, the path
// object's integer position. The airship's X-keyed trigger list is walked
// by its own walker over a window in map X: signed, 60 px wider on the
// right than the screen, and every object it spawns is placed by its map
// position.
#include "enhance/widescreen.h"
#include "game/actors/actors.h"
#include "game/stage2/stage2.h"
#include "game/world/world.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_vm2_enter = 0x0007FE;
constexpr u32 k_path_after_park = 0x02F60A;   // the path object's script once its handle is known
constexpr u32 k_path_airship = 0x02F644;      // its script from the start of the airship mode
constexpr u32 k_airship_triggers = 0x0307C2;  // the airship's trigger table
constexpr u32 k_spin_after = 0x02FA0C;        // the spinning hull turret's script after its step

constexpr s16 k_start_x = -340, k_start_y = 44;
// The window's width past its left edge: the screen and 60 px beyond it.
constexpr u16 k_window_width = 380;

qz::mem<u16>& word_at(u32 record, u32 offset) { return vm2_cell<u16>(record, offset); }

}  // namespace

QZ_ROUTINE(0x02F580, Flight_AirshipSetMapOrigin,
           (u32* d0, u32* d1, u32* d2, u32 d3, u32* d4, u32* d5, u16* d6, u16* d7, u32 a1, u32 a4, u32 a5,
            u32 a6))
{
    flight::AirshipMapOrigin().x = s16(word_at(a6, offsetof(Vm2Obj, x)).get());
    flight::AirshipMapOrigin().y = s16(word_at(a6, offsetof(Vm2Obj, y)).get());
    hc_Flight_AirshipRunTriggers(d0, d1, d2, d3, d4, d5, d6, d7, a1, a4, a5, a6);
}

// Fires the keys of the current X trigger list from the cursor that lie in
// [left, right] of the map window, signed; keys left of it are passed. The
// walk stops at a key past the right edge, at the end key (position $FFFF,
// offset 0) or at an offset with bit 15 set, or at a routine answering Z
// clear, and the cursor stays on that key. A1-A6 and the condition codes
// come back as they went in.
QZ_ROUTINE(0x02F58C, Flight_AirshipRunTriggers,
           (u32* d0, u32* d1, u32* d2, u32 d3, u32* d4, u32* d5, u16* d6, u16* d7, u32 a1, u32 a4, u32 a5,
            u32 a6))
{
    const qz::flow::Regs& r = qz::flow::g_regs;
    const u16 sr = qz::flow::status_register();
    const u32 saved[6] = {a1, r.a[2], r.a[3], a4, a5, a6};
    for (int n = 5; n >= 0; --n) qz::flow::push_long(saved[n]);

    u32 key = TriggerCursor();
    const u32 records = TriggerRecords();
    const u16 left = u16(flight::AirshipMapOrigin().x + u16(u32(CameraX()) >> 16));
    const u16 right = u16(left + k_window_width + ws_win_right());
    *d6 = left;
    *d7 = right;
    const u32 d6_long = (r.d[6] & 0xFFFF0000u) | left, d7_long = (r.d[7] & 0xFFFF0000u) | right;

    u32 a0 = r.a[0];
    for (;;) {
        const u32 k = mem_read32(key);
        *d0 = k << 16 | k >> 16;  // offset : position
        const u16 position = u16(k >> 16), offset = u16(k);
        if (offset & 0x8000) break;
        if (position == 0xFFFF && offset == 0) break;  // the list's end key
        if (s16(position) > s16(right)) break;
        if (s16(position) < s16(left)) {
            key += 4;
            continue;
        }
        qz::Flags cc = qz::bridge::flags_from_sr();
        hc_Trigger_Fire(d0, d1, d2, d3, d4, d5, d6_long, d7_long, &a0, &a1, key + 4, records, &a4, &a5, &a6, &cc);
        if (!cc.z) break;
        word_at(a6, offsetof(Vm2Obj, drawn_x)) = word_at(a6, offsetof(Vm2Obj, x)).get();
        word_at(a6, offsetof(Vm2Obj, drawn_y)) = word_at(a6, offsetof(Vm2Obj, y)).get();
        u16 x = u16(*d4), y = u16(*d5);
        hc_Flight_AirshipMapToWorld(&x, &y, a6);
        *d4 = (*d4 & 0xFFFF0000u) | x;
        *d5 = (*d5 & 0xFFFF0000u) | y;
        key += 4;
    }
    TriggerCursor() = key;
    for (int n = 0; n < 6; ++n) qz::flow::pop_long();
    qz::flow::set_status_register(sr);
}

// The world position of the airship object A6: its map position (+78/+80)
// minus the origin, into its integer X/Y and D4.w/D5.w; the fractions stay.
QZ_ROUTINE(0x02F5DA, Flight_AirshipMapToWorld, (u16* d4, u16* d5, u32 a6))
{
    *d4 = u16(word_at(a6, offsetof(Vm2Obj, drawn_x)) - u16(flight::AirshipMapOrigin().x.get()));
    *d5 = u16(word_at(a6, offsetof(Vm2Obj, drawn_y)) - u16(flight::AirshipMapOrigin().y.get()));
    word_at(a6, offsetof(Vm2Obj, x)) = *d4;
    word_at(a6, offsetof(Vm2Obj, y)) = *d5;
}

// Native code in the path object's script: the object records its handle,
// and its script goes on.
QZ_ROUTINE(0x02F602, Flight_AirshipPathObjPark, (u32 a6))
{
    flight::AirshipPathObj() = u16(a6);
    qz::flow::jump_script(k_vm2_enter, k_path_after_park);
}

// The start of the airship mode: the airship's trigger list is built, and
// the path object and the origin start together at (-340, 44), the object's
// script redirected to its airship part.
QZ_ROUTINE(0x02F60E, Flight_AirshipStartPath, (u16* d1, u32* d6, u16* d7, u32* a0, u32* a1, u32* a4, u32* a6))
{
    *a0 = k_airship_triggers;
    hc_Trigger_LoadX(d6, d7, a0, a1);
    *a6 = vm2_handle(flight::AirshipPathObj());
    *a4 = vm2_handle(word_at(*a6, offsetof(Vm2Obj, block)));
    vm2_cell<u32>(*a4, offsetof(Vm2Block, resume)) = k_path_airship;
    *d1 = u16(k_start_y);
    flight::AirshipMapOrigin().x = k_start_x;
    word_at(*a6, offsetof(Vm2Obj, x)) = u16(k_start_x);
    flight::AirshipMapOrigin().y = k_start_y;
    word_at(*a6, offsetof(Vm2Obj, y)) = u16(k_start_y);
}

// Native code in a spinning hull turret's script: the target heading one
// eighth of a turn ahead of the integer heading, then the script goes on.
QZ_ROUTINE(0x02F9F8, Enemy_HullTurret_SpinStep, (u32 a3))
{
    const u16 heading = word_at(a3, offsetof(Vm2Motion, heading));
    word_at(a3, offsetof(Vm2Motion, target_heading)) = u16((heading + 128) & 0x3FF);
    qz::flow::jump_script(k_vm2_enter, k_spin_after);
}
