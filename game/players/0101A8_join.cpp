// A player's record reset for a fresh set of lives, and the player object
// between turns in play: joining with Start and a credit, spawning the
// actor (three new blocks, placed on screen, its script started in the
// same frame) and taking it apart again when the player leaves play.
#include <cstddef>

#include "game/actors/actors.h"
#include "game/framework/framework.h"
#include "game/hud/hud.h"
#include "game/objects/objects.h"
#include "game/players/players.h"
#include "game/sprites/sprites.h"
#include "game/world/world.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_join_or_spawn = 0x0101CE;
constexpr u32 k_player_run = 0x010322;
constexpr u32 k_player_run_script = 0x01036E;
constexpr u32 k_pool_free = 0x008764;
constexpr u8 k_pad_start = 0x80;
constexpr u16 k_spawn_blocks = 3;  // motion, script state, sprite
constexpr u8 k_join_blink = 120;   // frames a joiner blinks (and cannot be hit)

u32 obj_block(u32 obj, std::size_t offset) { return vm2_handle(vm2_cell<u16>(obj, u32(offset))); }

// A new block for the actor, its handle stored in the object.
u32 new_block(u32 obj, std::size_t field)
{
    u32 block = 0;
    ObjPool_AllocClear(&block);
    vm2_cell<u16>(obj, u32(field)) = u16(block);
    return block;
}

}  // namespace

// Full health, score 0, no charge, lives and weapon from the settings;
// the panel, the flags and everything from +44 on stay.
QZ_ROUTINE(0x0101A8, Player_InitRecord, (u32 a0))
{
    PLAYER_CELL(s16, a0, health) = k_player_full_health;
    PLAYER_CELL(u32, a0, score) = 0;
    PLAYER_CELL(u16, a0, shot_charge) = 0;
    PLAYER_CELL(u16, a0, rapid_charge) = 0;
    PLAYER_CELL(u16, a0, lives) = GameSettings().lives.get();
    PLAYER_CELL(u16, a0, weapon_kind) = GameSettings().weapon_kind.get();
    PLAYER_CELL(u16, a0, weapon_level) = GameSettings().weapon_level.get();
}

QZ_ROUTINE(0x0101CE, Player_JoinOrSpawn,
           (u32* d0, u32* d1, [[maybe_unused]] u32 d2, [[maybe_unused]] u32 d3, [[maybe_unused]] u32 d4,
            [[maybe_unused]] u32 d5, [[maybe_unused]] u32 d6, [[maybe_unused]] u32 d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32 a6))
{
    const u32 rec = vm2_cell<u32>(a6, k_player_obj_rec);
    *a0 = rec;
    qz::mem<u8>& flags = PLAYER_CELL(u8, rec, flags);
    if (!(flags & k_player_present)) {
        if (JoinLock() != 0 || Credits() == 0) return;
        *a1 = PLAYER_CELL(u16, rec, id) == 1 ? k_pad_rec : k_pad_rec + sizeof(PadRec);
        if (!(vm2_cell<u8>(*a1, offsetof(PadRec, pressed)) & k_pad_start)) return;
        flags = u8(flags | k_player_present);
        Credits() = u16(Credits() - 1);
        *a1 = HUD_PlayerJoined(rec);
        Player_InitRecord(rec);
    }

    *d0 = (*d0 & 0xFFFF0000u) | k_spawn_blocks;
    ObjPool_HasFree(d0);
    if (*d0 != 0) return;  // tried again next frame; the presence bit stays

    vm2_cell<u32>(a6, offsetof(Vm2Obj, handler)) = k_player_run;
    *a3 = new_block(a6, offsetof(Vm2Obj, motion));
    *a4 = new_block(a6, offsetof(Vm2Obj, block));
    *a0 = new_block(a6, offsetof(Vm2Obj, sprite));
    vm2_cell<u16>(*a0, offsetof(Vm2Sprite, depth)) = 1;
    vm2_cell<u16>(*a0, offsetof(Vm2Sprite, attr)) = SceneSpriteAttr().get();
    qz::mem<u16>& serial = vm2_cell<u16>(a6, offsetof(Vm2Obj, serial));
    serial = SpawnSerial().get();
    SpawnSerial() = u16(SpawnSerial() + 1);
    vm2_cell<u16>(*a4, offsetof(Vm2Block, var) + 2) = SectionMode().get();

    *a2 = rec;
    vm2_cell<u16>(a6, offsetof(Vm2Obj, owner_id)) = PLAYER_CELL(u16, rec, id).get();
    PLAYER_CELL(u16, rec, serial) = serial.get();

    const u32 cam_x = u32(CameraX()), cam_y = u32(CameraY());
    const u8 was = flags;
    flags = u8(was & ~k_player_started);
    u16 x, y;
    if (was & k_player_started) {
        x = u16(u32(PLAYER_CELL(s32, rec, x)) >> 16);
        y = u16(u32(PLAYER_CELL(s32, rec, y)) >> 16);
    } else {
        vm2_cell<u8>(*a0, offsetof(Vm2Sprite, blink)) = k_join_blink;
        x = u16(JoinPointX());
        y = u16(JoinPointY());
    }
    *d0 = u32(u16(x + (cam_x >> 16))) << 16 | (cam_x & 0xFFFF);
    *d1 = u32(u16(y + (cam_y >> 16))) << 16 | (cam_y & 0xFFFF);
    vm2_cell<u32>(a6, offsetof(Vm2Obj, x)) = *d0;
    vm2_cell<u32>(a6, offsetof(Vm2Obj, y)) = *d1;

    *a0 = (was & k_player_tavik) ? k_tavik_script : k_drelk_script;
    vm2_cell<u32>(*a4, offsetof(Vm2Block, resume)) = *a0;
    qz::flow::jump(k_player_run_script);
}

// The despawn, then the running actor turn is left from whatever depth
// the script called this: its blocks are gone and the object waits to join.
QZ_ROUTINE(0x0102C8, Player_DespawnNative,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32* a5, u32 a6))
{
    *a2 = vm2_cell<u32>(a6, k_player_obj_rec);
    Player_Despawn(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
    qz::flow::set_stack_pointer(Vm2YieldSP());
}

// The object goes back to the join handler and stays in the object list;
// score, lives, health and weapon stay in the record.
QZ_ROUTINE(0x0102D6, Player_Despawn,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32* a5, u32 a6))
{
    vm2_cell<u32>(a6, offsetof(Vm2Obj, handler)) = k_join_or_spawn;
    qz::mem<u8>& flags = PLAYER_CELL(u8, *a2, flags);
    flags = u8(flags & ~k_player_present);
    PLAYER_CELL(u8, *a2, targetable) = 0;
    PLAYER_CELL(u16, *a2, targeted_last) = 0;
    PLAYER_CELL(u16, *a2, targeted_now) = 0;
    *a3 = obj_block(a6, offsetof(Vm2Obj, motion));
    *a4 = obj_block(a6, offsetof(Vm2Obj, block));
    *a5 = obj_block(a6, offsetof(Vm2Obj, sprite));
    Obj_ReleaseFrames(d0, d2, d7, a0, a1, *a5);
    *d7 &= 0xFFFF0000u;
    Obj_SetBodyBoxes(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, *a4, a6);
    *d7 &= 0xFFFF0000u;
    qz::Flags cc{};
    Obj_SetAttackBoxes(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, *a4, a6, &cc);
    ObjPool_Free(*a3);
    ObjPool_Free(*a4);
    *a0 = *a5;
    qz::flow::jump(k_pool_free);
}
