// Item actors: the spawn entries of each item in its forms (plain and
// drifting: a script 12 bytes behind the entry, spawned as an enemy; from a
// hit: the script 16 bytes behind, and half the last strike's knock speed
// as the item's X velocity), and what collecting each item gives the
// player whose box touched it.
#include "game/motion/m68k_math.h"
#include "game/players/players.h"
#include "game/sprites/sprites.h"
#include "game/world/world.h"
#include "qz_routines.h"

namespace {

// Routines the entries hand on to: the enemy spawn for the plain and drifting forms, the launch
// after a spawn from a hit, and the damage pass over the enemy boxes that the bomb uses.
constexpr u32 k_spawn_enemy = 0x008DB6, k_launch_from_hit = 0x0132BE, k_damage_all_enemies = 0x008CF2;
// Health amounts given by the two health items; full health is 256, so a big item is half a fresh
// life. The rapid-charge frame count is loaded, not added.
constexpr u16 k_big_health = 128, k_small_health = 16, k_rapid_frames = 720;
// The bomb's damage is passed to the damage pass in D0; the hold count goes into ScreenClearTimer.
constexpr u16 k_bomb_damage = 512, k_bomb_trigger_hold = 15;

// The plain and drifting forms: A2 := the item's script, then control goes on at the enemy spawn,
// which gets the caller's other registers as they stand.
void plain(u32* a2, u32 script)
{
    *a2 = script;
    qz::flow::jump(k_spawn_enemy);
}

// A full pool abandons the entry at the spawn: no item, no launch.
// The spawn's other registers are copies: D1, A0, A4-A6 come back as they were.
void from_hit(u32 script, u32* d0, u16 d1, u16 d4, u16 d5, u32* d7, u32 a0, u32* a3, u32 a4, u32 a5, u32 a6)
{
    // The spawn's flags are thrown away; only the registers matter to the launch.
    qz::Flags cc{};
    // D0, D7 and A3 go back through the caller's pointers, so Item_LaunchFromHit finds the new
    // item's motion block in A3.
    Obj_SpawnEnemyOrQuit(d0, &d1, d4, d5, d7, &a0, script, a3, &a4, &a5, &a6, &cc);
    qz::flow::jump(k_launch_from_hit);
}

// Shared by both health items: the add is done on the 16-bit word and then clamped. Example: 200 +
// 128 = 328, which is above 256, so 256 is stored; 100 + 16 = 116 is kept.
void add_health(u32 rec, u16 amount)
{
    qz::mem<s16>& health = PLAYER_CELL(s16, rec, health);
    health = s16(u16(health) + amount);
    if (health > k_player_full_health) health = k_player_full_health;
}

}  // namespace

// A3 = the new item's motion block.
QZ_ROUTINE(0x0132BE, Item_LaunchFromHit, (u32* d0, u32 a3))
{
    // The knock speed of the last struck box. The arithmetic shift halves it and keeps its sign,
    // so -0x00030000 gives -0x00018000.
    const u32 knock = mem_read32(StruckBox() + k_box_knockback);
    // D0 is cleared for the caller after the velocity is written.
    mem_write32(a3 + 24, m68k::asr(knock, 1));
    *d0 = 0;
}

// Each entry's script is its own address plus 12 for the plain and drifting forms (0x0133DE + 12 =
// 0x0133EA) and plus 16 from a hit (0x0133F2 + 16 = 0x013402). Moving an entry means moving its
// script with it.
QZ_ROUTINE(0x0133DE, Item_SpawnBigHealth, (u32* a2)) { plain(a2, 0x0133EA); }
QZ_ROUTINE(0x0133F2, Item_SpawnBigHealthFromHit,
           (u32* d0, u16 d1, u16 d4, u16 d5, u32* d7, u32 a0, u32* a3, u32 a4, u32 a5, u32 a6))
{
    from_hit(0x013402, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}
QZ_ROUTINE(0x01340A, Item_SpawnBigHealthDrifting, (u32* a2)) { plain(a2, 0x013416); }
QZ_ROUTINE(0x0134DE, Item_SpawnSmallHealth, (u32* a2)) { plain(a2, 0x0134EA); }
QZ_ROUTINE(0x0134F2, Item_SpawnSmallHealthFromHit,
           (u32* d0, u16 d1, u16 d4, u16 d5, u32* d7, u32 a0, u32* a3, u32 a4, u32 a5, u32 a6))
{
    from_hit(0x013502, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}
QZ_ROUTINE(0x01350A, Item_SpawnSmallHealthDrifting, (u32* a2)) { plain(a2, 0x013516); }
QZ_ROUTINE(0x01358E, Item_SpawnExtraLife, (u32* a2)) { plain(a2, 0x01359A); }
QZ_ROUTINE(0x0135A2, Item_SpawnExtraLifeFromHit,
           (u32* d0, u16 d1, u16 d4, u16 d5, u32* d7, u32 a0, u32* a3, u32 a4, u32 a5, u32 a6))
{
    from_hit(0x0135B2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}
QZ_ROUTINE(0x0135BA, Item_SpawnExtraLifeDrifting, (u32* a2)) { plain(a2, 0x0135C6); }
QZ_ROUTINE(0x013706, Item_SpawnBomb, (u32* a2)) { plain(a2, 0x013712); }
QZ_ROUTINE(0x01371A, Item_SpawnBombFromHit,
           (u32* d0, u16 d1, u16 d4, u16 d5, u32* d7, u32 a0, u32* a3, u32 a4, u32 a5, u32 a6))
{
    from_hit(0x01372A, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}
QZ_ROUTINE(0x013732, Item_SpawnBombDrifting, (u32* a2)) { plain(a2, 0x01373E); }
QZ_ROUTINE(0x013876, Item_SpawnRapidCharge, (u32* a2)) { plain(a2, 0x013882); }
QZ_ROUTINE(0x01388A, Item_SpawnRapidChargeFromHit,
           (u32* d0, u16 d1, u16 d4, u16 d5, u32* d7, u32 a0, u32* a3, u32 a4, u32 a5, u32 a6))
{
    from_hit(0x01389A, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}
QZ_ROUTINE(0x0138A2, Item_SpawnRapidChargeDrifting, (u32* a2)) { plain(a2, 0x0138AE); }
// The weapon entries keep the same rule: 0x01393C + 12 = 0x013948.
QZ_ROUTINE(0x01393C, Item_SpawnWeaponDown, (u32* a2)) { plain(a2, 0x013948); }
QZ_ROUTINE(0x013956, Item_SpawnWeapon0, (u32* a2)) { plain(a2, 0x013962); }
QZ_ROUTINE(0x013970, Item_SpawnWeapon1, (u32* a2)) { plain(a2, 0x01397C); }
QZ_ROUTINE(0x01398A, Item_SpawnWeapon2, (u32* a2)) { plain(a2, 0x013996); }
QZ_ROUTINE(0x0139A4, Item_SpawnWeaponRandom, (u32* a2)) { plain(a2, 0x0139B0); }
QZ_ROUTINE(0x0139BE, Item_SpawnWeaponRandomOrDown, (u32* a2)) { plain(a2, 0x0139CA); }
// The weapon forms from a hit keep the +16 rule: 0x0139D8 + 16 = 0x0139E8.
QZ_ROUTINE(0x0139D8, Item_SpawnWeaponDownFromHit,
           (u32* d0, u16 d1, u16 d4, u16 d5, u32* d7, u32 a0, u32* a3, u32 a4, u32 a5, u32 a6))
{
    from_hit(0x0139E8, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}
QZ_ROUTINE(0x0139F6, Item_SpawnWeapon0FromHit,
           (u32* d0, u16 d1, u16 d4, u16 d5, u32* d7, u32 a0, u32* a3, u32 a4, u32 a5, u32 a6))
{
    from_hit(0x013A06, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}
QZ_ROUTINE(0x013A14, Item_SpawnWeapon1FromHit,
           (u32* d0, u16 d1, u16 d4, u16 d5, u32* d7, u32 a0, u32* a3, u32 a4, u32 a5, u32 a6))
{
    from_hit(0x013A24, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}
QZ_ROUTINE(0x013A32, Item_SpawnWeapon2FromHit,
           (u32* d0, u16 d1, u16 d4, u16 d5, u32* d7, u32 a0, u32* a3, u32 a4, u32 a5, u32 a6))
{
    from_hit(0x013A42, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}
QZ_ROUTINE(0x013A50, Item_SpawnWeaponRandomFromHit,
           (u32* d0, u16 d1, u16 d4, u16 d5, u32* d7, u32 a0, u32* a3, u32 a4, u32 a5, u32 a6))
{
    from_hit(0x013A60, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}
QZ_ROUTINE(0x013A6E, Item_SpawnWeaponRandomOrDownFromHit,
           (u32* d0, u16 d1, u16 d4, u16 d5, u32* d7, u32 a0, u32* a3, u32 a4, u32 a5, u32 a6))
{
    from_hit(0x013A7E, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}
QZ_ROUTINE(0x013A8C, Item_SpawnWeaponDownDrifting, (u32* a2)) { plain(a2, 0x013A98); }
QZ_ROUTINE(0x013AA6, Item_SpawnWeapon0Drifting, (u32* a2)) { plain(a2, 0x013AB2); }
QZ_ROUTINE(0x013AC0, Item_SpawnWeapon1Drifting, (u32* a2)) { plain(a2, 0x013ACC); }
QZ_ROUTINE(0x013ADA, Item_SpawnWeapon2Drifting, (u32* a2)) { plain(a2, 0x013AE6); }
QZ_ROUTINE(0x013AF4, Item_SpawnWeaponRandomDrifting, (u32* a2)) { plain(a2, 0x013B00); }
QZ_ROUTINE(0x013B0E, Item_SpawnWeaponRandomOrDownDrifting, (u32* a2)) { plain(a2, 0x013B1A); }
// The power-up forms are plain spawns too, each with its script 12 bytes after the entry.
QZ_ROUTINE(0x013B28, Item_SpawnPowerUpFalling, (u32* a2)) { plain(a2, 0x013B34); }
QZ_ROUTINE(0x013B4A, Item_SpawnPowerUpDrifting, (u32* a2)) { plain(a2, 0x013B56); }

// When the box belongs to anyone but a player, item_collecting_player abandons the routine, so
// add_health only ever gets a player record.
QZ_ROUTINE(0x013440, Item_CollectBigHealth, (u32* a1)) { add_health(item_collecting_player(a1), k_big_health); }

QZ_ROUTINE(0x013540, Item_CollectSmallHealth, (u32* a1)) { add_health(item_collecting_player(a1), k_small_health); }

// No upper limit.
QZ_ROUTINE(0x0135F4, Item_CollectExtraLife, (u32* a1))
{
    // Lives counts the tries left after the current one, so a pickup at 0 gives one more try.
    qz::mem<s16>& lives = PLAYER_CELL(s16, item_collecting_player(a1), lives);
    lives = s16(lives + 1);
}

// Every enemy box takes 512 damage from the player, and the trigger scans
// hold for 15 frames.
QZ_ROUTINE(0x01375E, Item_CollectBomb, (u16* d0, u16* d1, u32* a1))
{
    // The record is looked up first, so a box that is not a player's stops the routine before the
    // timer is touched.
    const u32 rec = item_collecting_player(a1);
    *d1 = PLAYER_CELL(u16, rec, id);
    // D1 carries the collecting player's id (1 or 2) into the damage pass.
    ScreenClearTimer() = k_bomb_trigger_hold;
    *d0 = k_bomb_damage;
    // The damage pass starts with D0 = 512 and D1 = the id; nothing after this jump runs here.
    qz::flow::jump(k_damage_all_enemies);
}

// Set, not added: a second item restarts the count.
QZ_ROUTINE(0x0138D8, Item_CollectRapidCharge, (u32* a1))
{
    // 720 frames whatever was left: 100 frames left becomes 720, not 820.
    PLAYER_CELL(u16, item_collecting_player(a1), rapid_charge) = k_rapid_frames;
}
