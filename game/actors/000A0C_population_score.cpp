// The actor's part in the state of the whole game: its population weight,
// the score it is worth and who is paid it, and the one pending spawn
// action that runs when the score is paid or when the script asks.
//
// The weight is a byte and wraps at 256, the population a word that wraps
// at 65,536; taking an actor out floors the population at 0, so a weight
// that wrapped never drives it below nothing.
#include "game/actors/actors.h"
#include "game/objects/objects.h"
#include "game/players/players.h"
#include "game/sprites/sprites.h"
#include "qz_routines.h"

namespace {

// Adds the score value (sign-extended into D0) to a player's score: a plain
// 32-bit addition, so a negative value lowers it.
void pay(u32 rec, u32 d0) { PLAYER_CELL(u32, rec, score) = u32(PLAYER_CELL(u32, rec, score)) + d0; }

u32 score_value(u32 a4) { return u32(s32(s16(vm2_cell<u16>(a4, offsetof(Vm2Block, score))))); }

}  // namespace

QZ_ROUTINE(0x000A0C, Op2_ClearPopulation, (u32* d0, u32* a0, u32* a2, Vm2Obj* a6))
{
    *d0 = a6->weight;
    a6->weight = 0;
    const u16 population = Population();
    Population() = population >= *d0 ? u16(population - *d0) : 0;
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x000A26, Op2_IncPopulation, (u32* a0, u32* a2, Vm2Obj* a6))
{
    a6->weight = u8(a6->weight + 1);
    Population() = u16(Population() + 1);
    vm2_dispatch(a2, a0);
}

// Operand n: the weight takes its low byte, the population all of it.
QZ_ROUTINE(0x000A32, Op2_AddPopulation, (u16* d0, u32* a0, u32* a2, Vm2Obj* a6))
{
    *d0 = vm2_word(*a2);
    *a2 += 2;
    a6->weight = u8(a6->weight + u8(*d0));
    Population() = u16(Population() + *d0);
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x000A40, Op2_SetScoreValue, (u32* a0, u32* a2, Vm2Block* a4))
{
    a4->score = vm2_word(*a2);
    *a2 += 2;
    vm2_dispatch(a2, a0);
}

// The attacker's id is the struck box's +26 word: 1 and 3 are player 1's
// attacks, 2 and 4 player 2's. Any other id pays nobody and leaves the
// spawn action pending.
QZ_ROUTINE(0x000A48, Op2_AwardScoreToHitter,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32 a3, u32 a4, u32 a5, u32 a6))
{
    const u16 id = vm2_cell<u16>(StruckBox(), 26);
    *d0 = (*d0 & 0xFFFF0000u) | id;
    if ((id & 0xFFFD) == 1) {
        *a0 = k_player_recs[0];
    } else {
        *a0 = k_player_recs[1];
        if ((u16(id - 2) & 0xFFFD) != 0) return vm2_dispatch(a2, a0);
    }
    *d0 = score_value(a4);
    pay(*a0, *d0);
    hc_Op2_RunSpawnAction(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
}

QZ_ROUTINE(0x000A80, Op2_AwardScoreToPlayers,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32 a3, u32 a4, u32 a5, u32 a6))
{
    *d0 = score_value(a4);
    *a0 = k_player_recs[0];
    for (u32 rec : k_player_recs)
        if (PLAYER_CELL(u8, rec, flags) & k_player_present) pay(rec, *d0);
    hc_Op2_RunSpawnAction(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
}

// A group member (id 1) keeps its membership: the operand is skipped.
QZ_ROUTINE(0x000AA6, Op2_SetSpawnAction, (u16* d0, u32* a0, u32* a2, Vm2Obj* a6))
{
    if (a6->spawn_action != 1) {
        *d0 = vm2_word(*a2);
        a6->spawn_action = u8(*d0);
        a6->spawn_param = 0;
    }
    *a2 += 2;
    vm2_dispatch(a2, a0);
}

// The pending action is cleared before it runs, so it runs once.
QZ_ROUTINE(0x000ACC, Op2_RunSpawnAction,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32 a3, u32 a4, u32 a5, u32 a6))
{
    const u8 id = vm2_cell<u8>(a6, offsetof(Vm2Obj, spawn_action));
    *d0 = (*d0 & 0xFFFFFF00u) | id;
    if (id != 0) {
        vm2_cell<u8>(a6, offsetof(Vm2Obj, spawn_action)) = 0;
        *d1 = (*d1 & 0xFFFF0000u) | vm2_cell<u16>(a6, offsetof(Vm2Obj, spawn_param));
        SpawnAction_Run(d0, d1, d2, d3, d4, d5, d6, d7, a1, *a2, a3, a4, a5, a6);
    }
    vm2_dispatch(a2, a0);
}
