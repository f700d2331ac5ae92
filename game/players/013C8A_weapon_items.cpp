// Weapon items and weapon drops. A weapon item steps through a ROM
// sequence of values (0: weapon level down; n: weapon kind n - 1) and gives
// the one it shows when a player touches it. The weapon-drop spawner is one
// actor made on the first command, whose coroutine 0 each command hands a
// new script; its placements call an item spawn routine at a screen point.
#include "game/actors/actors.h"
#include "game/motion/m68k_math.h"
#include "game/players/players.h"
#include "game/world/world.h"
#include "qz_routines.h"
#include "runtime/dispatch.h"

namespace {

constexpr u32 k_spawner_script = 0x013F2A, k_stopped_script = 0x013F3E, k_vm2_enter = 0x0007FE;
constexpr u32 k_spawn_on_screen = 0x013FA4;
constexpr u16 k_level_max = 6;
constexpr s16 k_above_top = -10, k_screen_centre_x = 160, k_right_of_screen = 330, k_screen_centre_y = 112;
constexpr u16 k_top_spread = 290, k_right_spread = 190;

ItemObj& item(u32 a6) { return *at<ItemObj>(a6); }

}  // namespace

// Never below 0.
QZ_ROUTINE(0x013C8A, Item_WeaponItemGone, ())
{
    if (WeaponItemsOut() != 0) WeaponItemsOut() = u16(WeaponItemsOut() - 1);
}

// Operand: the offset from its own word to the value sequence (a start
// count n, then the entries). The first value is one of the first n,
// at random.
QZ_ROUTINE(0x013C96, Item_WeaponItemInit, (u32* d0, u32* a2, u32 a6))
{
    WeaponItemsOut() = u16(WeaponItemsOut() + 1);
    const u32 sequence = *a2 + u32(s32(s16(mem_read16(*a2))));
    *a2 += 2;
    m68k::set_low(*d0, mem_read16(sequence));
    Rand_Below(d0);
    m68k::set_low(*d0, u16(m68k::low(*d0) * 2));
    const u32 entry = sequence + 2 + u32(s32(s16(m68k::low(*d0))));
    m68k::set_low(*d0, mem_read16(entry));
    ItemObj& it = item(a6);
    it.value = m68k::low(*d0);
    it.next = m68k::low(*d0);
    it.sequence = entry + 2;
}

// An entry with bit 15 set jumps by its signed value from the word after
// it; the entry found there is a value whatever it holds.
QZ_ROUTINE(0x013CBA, Item_WeaponItemNextValue, (u16* d0, u32 a6))
{
    ItemObj& it = item(a6);
    u32 at_entry = it.sequence;
    u16 w = mem_read16(at_entry);
    at_entry += 2;
    if (w & 0x8000) {
        at_entry += u32(s32(s16(w)));
        w = mem_read16(at_entry);
        at_entry += 2;
    }
    it.next = w;
    it.sequence = at_entry;
    *d0 = w;
}

QZ_ROUTINE(0x013CD0, Item_WeaponItemValue, (u16* d0, u32 a6)) { *d0 = item(a6).value; }

QZ_ROUTINE(0x013CD6, Item_WeaponItemShowNext, (u16* d0, u32 a6))
{
    ItemObj& it = item(a6);
    it.value = u16(it.next);
    *d0 = it.value;
}

// Value 0 lowers the weapon level (not below 0); value n gives kind n - 1,
// a level more when the player has that kind already (at most 6), or the
// new kind at the same level with the shot charge cleared.
QZ_ROUTINE(0x013CE0, Item_CollectWeapon, (u16* d0, u16* d1, u16* d2, u32* a1, u32 a6))
{
    const u32 rec = item_collecting_player(a1);
    qz::mem<u16>& kind = PLAYER_CELL(u16, rec, weapon_kind);
    qz::mem<u16>& level = PLAYER_CELL(u16, rec, weapon_level);
    *d0 = kind;
    *d1 = level;
    *d2 = item(a6).value;
    if (*d2 == 0) {
        *d1 = u16(*d1 - 1);
        if (s16(*d1) < 0) return;
    } else {
        *d2 = u16(*d2 - 1);
        if (*d2 == *d0) {
            if (*d1 == k_level_max) return;
            *d1 = u16(*d1 + 1);
        } else {
            PLAYER_CELL(u16, rec, shot_charge) = 0;
            *d0 = *d2;
        }
    }
    kind = *d0;
    level = *d1;
}

// Z set when the level was 6 already; else the flags of the add.
QZ_ROUTINE(0x013D18, Item_CollectWeaponLevelUp, (u32* a0, u32* a1, qz::Flags* cc))
{
    *a0 = item_collecting_player(a1);
    qz::mem<u16>& level = PLAYER_CELL(u16, *a0, weapon_level);
    const u16 before = level;
    *cc = m68k::sub_flags<u16>(before, k_level_max, cc->x);
    if (cc->z) return;
    const u16 after = u16(before + 1);
    level = after;
    const bool carry = after < before;
    *cc = qz::Flags{carry, (after & 0x8000) != 0, after == 0, after == 0x8000, carry};
}

// Operand: the script for the spawner's coroutine 0. A2-A6 come back as
// they were, A2 past the operand.
QZ_ROUTINE(0x013EF0, WeaponDrop_CommandNative,
           (u32* d0, u16 d1, u16 d4, u16 d5, u32* d7, u32 a0, u32* a1, u32* a2, u32 a3, u32 a4, u32 a5, u32 a6))
{
    *a1 = *a2;
    *a2 += 4;
    u32 a2_copy = *a2;
    WeaponDrop_Command(d0, &d1, d4, d5, d7, &a0, a1, &a2_copy, &a3, &a4, &a5, &a6);
}

// A1 = the address of the script's address. The spawner is made once, at
// (D4, D5); a full pool abandons the command there.
QZ_ROUTINE(0x013F02, WeaponDrop_Command,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6))
{
    m68k::set_low(*d0, WeaponDropSpawner());
    if (m68k::low(*d0) == 0) {
        *a2 = k_spawner_script;
        qz::Flags cc{};
        Obj_SpawnBossOrQuit(d0, d1, d4, d5, d7, a0, *a2, a3, a4, a5, a6, &cc);
    } else {
        *a6 = vm2_handle(m68k::low(*d0));
        *a4 = vm2_handle(mem_read16(*a6 + offsetof(Vm2Obj, block)));
    }
    mem_write32(*a4 + offsetof(Vm2Block, coroutine), mem_read32(*a1));
    *a1 += 4;
    WeaponDropSpawner() = u16(*a6);
    *d0 = 0;
}

QZ_ROUTINE(0x013F36, WeaponDrop_Stop, ())
{
    WeaponDropSpawner() = 0;
    qz::flow::jump_script(k_vm2_enter, k_stopped_script);
}

// Operands: a count k, k X offsets from the screen's centre, then the
// spawn routine; the item comes in just above the top edge.
QZ_ROUTINE(0x013F5E, WeaponDrop_FromTop, (u32* d0, u32* d1, u32* d4, u32* d5, u32* a2))
{
    const u16 k = mem_read16(*a2);
    *a2 += 2;
    m68k::set_low(*d0, k);
    m68k::set_low(*d1, k);
    Rand_Below(d0);
    m68k::set_low(*d0, u16(m68k::low(*d0) * 2));
    m68k::set_low(*d1, u16(k * 2));
    m68k::set_low(*d4, mem_read16(*a2 + u32(s32(s16(m68k::low(*d0))))));
    *a2 += u32(s32(s16(m68k::low(*d1))));
    m68k::set_low(*d4, u16(m68k::low(*d4) + k_screen_centre_x));
    m68k::set_low(*d5, u16(k_above_top));
    qz::flow::jump(k_spawn_on_screen);
}

// Right of the screen at a random height.
QZ_ROUTINE(0x013F7C, WeaponDrop_FromRight, (u32* d0, u32* d4, u32* d5))
{
    m68k::set_low(*d0, k_right_spread);
    Rand_Signed(d0);
    m68k::set_low(*d5, u16(m68k::low(*d0) + k_screen_centre_y));
    m68k::set_low(*d4, u16(k_right_of_screen));
    qz::flow::jump(k_spawn_on_screen);
}

// Above the top edge at a random X.
QZ_ROUTINE(0x013F92, WeaponDrop_FromTopRandom, (u32* d0, u32* d4, u32* d5))
{
    m68k::set_low(*d0, k_top_spread);
    Rand_Signed(d0);
    m68k::set_low(*d4, u16(m68k::low(*d0) + k_screen_centre_x));
    m68k::set_low(*d5, u16(k_above_top));
    qz::flow::jump(k_spawn_on_screen);
}

// Operand: the spawn routine, called at the screen point (D4, D5) made a
// world point; A2-A6 come back as they were, A2 past the operand.
QZ_ROUTINE(0x013FA4, WeaponDrop_SpawnOnScreen,
           (u32* d0, u32* d1, u32* d4, u32* d5, u32* d7, u32 a0, u32 a1, u32* a2, u32 a3, u32 a4, u32 a5, u32 a6))
{
    const u32 routine = mem_read32(*a2);
    *a2 += 4;
    m68k::set_low(*d4, u16(m68k::low(*d4) + u16(u32(CameraX()) >> 16)));
    m68k::set_low(*d5, u16(m68k::low(*d5) + u16(u32(CameraY()) >> 16)));
    u32 a2_copy = *a2;
    SpawnRoutineFn(routine, d0, d1, d4, d5, d7, &a0, &a1, &a2_copy, &a3, &a4, &a5, &a6);
}

QZ_ROUTINE(0x013FBA, WeaponDrop_ItemsOut, (u32* d0))
{
    if (WeaponItemsOut() != 0) *d0 = 1;
    else m68k::set_low(*d0, 0);
}
