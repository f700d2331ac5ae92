// Stage 3's toy spawn stubs. Each is a short prologue in front of data
// that lies behind it in the ROM: an enemy stub starts a 4-block script
// actor whose script begins 12 bytes on, a ring stub a 5-block one (the
// fifth block is the ring's) whose script begins 16 bytes on, and a
// chain-making stub calls the inline-operand chain spawn with the 10
// operand bytes right behind the call. The spawners answer the stub's
// caller; the registers each binding names are the spawner's to change
// (the stubs pass them only to hand them on).
#include "qz_routines.h"

namespace {

// Where every enemy stub hands control. It reads the script address the stub left in A2 and, as
// the header says, starts a four-block script actor.
constexpr u32 k_spawn_enemy4 = 0x008DB6;  // hc_Obj_SpawnEnemy
// Where the ring stubs hand control. Unlike the four-block entry it also takes a block count,
// which ring_stub puts in D7. The two entries lie two bytes apart.
constexpr u32 k_spawn_enemy_n = 0x008DB8;  // hc_Obj_SpawnEnemyN
// Reached through chain_stub with the operand address standing as the return address. The spawn
// takes that address off the stack, so its own return goes to the stub's caller.
constexpr u32 k_chain_spawn_inline = 0x037134;  // hc_ToyChain_SpawnInline

// The trailing pack takes in the registers a binding names only to hand on. Nothing here reads or
// writes them, so they reach the spawner as the stub's caller left them.
template <class... Passed>
void enemy_stub(u32 entry, u32* a2, Passed...)
{
    *a2 = entry + 12;
    // A2 is the only register the stub itself sets before control goes to the spawner, which
    // answers the stub's caller. For the stub at 0x038AF8 the script starts at 0x038AF8 + 12 =
    // 0x038B04.
    qz::flow::jump(k_spawn_enemy4);
}

// The same shape as enemy_stub, except that D7 is taken by name, because the N-block spawn needs a
// count.
template <class... Passed>
void ring_stub(u32 entry, u16* d7, u32* a2, Passed...)
{
    *d7 = 5;
    *a2 = entry + 16;
    // ToyRing_SpawnBigB leaves here with D7 = 5 and A2 = 0x039018 + 16 = 0x039028.
    qz::flow::jump(k_spawn_enemy_n);
}

// The call's return address is the operands; the spawn takes it off the
// stack, so its own return goes to the stub's caller. The registers passed
// only to be handed on are the ones the spawn works with.
template <class... Passed>
void chain_stub(u32 entry, Passed...)
{
    // The operands start at entry + 4 and run for ten bytes, so one chain-making stub and its
    // operands fill 14 bytes. The stubs at 0x039BC6, 0x039BD4 and 0x039BE2 sit exactly 14 bytes
    // apart.
    qz::flow::jump_script(k_chain_spawn_inline, entry + 4);
}

}  // namespace

// The first enemy stub. Its script begins at 0x038B04, and its binding names D0, D1, D4, D5, D7,
// A4 and A6 for the spawner.
QZ_ROUTINE(0x038AF8, ToyFigure_SpawnB, (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32 a4, u32 a6))
{
    enemy_stub(0x038AF8, a2, d0, d1, d4, d5, d7, a4, a6);
}

// Its script begins at 0x038B80 + 12 = 0x038B8C.
QZ_ROUTINE(0x038B80, ToyFigure_SpawnC, (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32 a4, u32 a6))
{
    enemy_stub(0x038B80, a2, d0, d1, d4, d5, d7, a4, a6);
}

// Its script begins at 0x038B9E + 12 = 0x038BAA.
QZ_ROUTINE(0x038B9E, ToyFigure_SpawnRandCharge, (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32 a4, u32 a6))
{
    enemy_stub(0x038B9E, a2, d0, d1, d4, d5, d7, a4, a6);
}

QZ_ROUTINE(0x038BBC, ToyFigure_SpawnD, (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32 a4, u32 a6))
{
    enemy_stub(0x038BBC, a2, d0, d1, d4, d5, d7, a4, a6);
}

QZ_ROUTINE(0x038BDA, ToyFigure_SpawnE, (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32 a4, u32 a6))
{
    enemy_stub(0x038BDA, a2, d0, d1, d4, d5, d7, a4, a6);
}

// This binding differs from the ones above: it has no D0, and A3, A4 and A6 arrive as pointers, so
// the spawner may change all three. The stub still sets only A2, to 0x038C26.
QZ_ROUTINE(0x038C1A, ToyFigure_SpawnStopHop, (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x038C1A, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x038C86, ToyFigure_SpawnCharging, (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32 a4, u32 a6))
{
    enemy_stub(0x038C86, a2, d0, d1, d4, d5, d7, a4, a6);
}

// Its script begins at 0x038CA4 + 12 = 0x038CB0.
QZ_ROUTINE(0x038CA4, ToyFigure_Spawn, (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32 a4, u32 a6))
{
    enemy_stub(0x038CA4, a2, d0, d1, d4, d5, d7, a4, a6);
}

QZ_ROUTINE(0x038CF4, ToyFigure_SpawnF, (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32 a4, u32 a6))
{
    enemy_stub(0x038CF4, a2, d0, d1, d4, d5, d7, a4, a6);
}

QZ_ROUTINE(0x038D48, ToyFigure_SpawnG, (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32 a4, u32 a6))
{
    enemy_stub(0x038D48, a2, d0, d1, d4, d5, d7, a4, a6);
}

// The first ring stub. It sets D7 = 5 and A2 = 0x039028, and the other named registers go into the
// pack.
QZ_ROUTINE(0x039018, ToyRing_SpawnBigB, (u16* d1, u16 d4, u16 d5, u16* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    ring_stub(0x039018, d7, a2, d1, d4, d5, a3, a4, a6);
}

QZ_ROUTINE(0x03904E, ToyRing_SpawnBig, (u16* d1, u16 d4, u16 d5, u16* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    ring_stub(0x03904E, d7, a2, d1, d4, d5, a3, a4, a6);
}

// It sets A2 to 0x039176 + 16 = 0x039186, with the same count of five in D7.
QZ_ROUTINE(0x039176, ToyRing_SpawnRandom, (u16* d1, u16 d4, u16 d5, u16* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    ring_stub(0x039176, d7, a2, d1, d4, d5, a3, a4, a6);
}

QZ_ROUTINE(0x0391AA, ToyRing_SpawnSixB, (u16* d1, u16 d4, u16 d5, u16* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    ring_stub(0x0391AA, d7, a2, d1, d4, d5, a3, a4, a6);
}

QZ_ROUTINE(0x0391E4, ToyRing_SpawnSix, (u16* d1, u16 d4, u16 d5, u16* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    ring_stub(0x0391E4, d7, a2, d1, d4, d5, a3, a4, a6);
}

// This ring binding also names A0 and A5. They go into the pack like the others, and only D7 and
// A2 are set, A2 to 0x03926C.
QZ_ROUTINE(0x03925C, ToyRing_SpawnRandomAlt,
           (u16* d1, u16 d4, u16 d5, u16* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    ring_stub(0x03925C, d7, a2, d1, d4, d5, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x039290, ToyRing_SpawnSixC, (u16* d1, u16 d4, u16 d5, u16* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    ring_stub(0x039290, d7, a2, d1, d4, d5, a3, a4, a6);
}

// Despite its chain name this stub goes through enemy_stub. It starts a four-block script actor
// with its script at 0x0396AA and never reaches the inline chain spawn.
QZ_ROUTINE(0x03969E, ToyChain_Spawn10A, (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x03969E, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x0396C2, ToyChain_Spawn10B, (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x0396C2, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x0396E6, ToyChain_Spawn10C, (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x0396E6, a2, d1, d4, d5, d7, a3, a4, a6);
}

// Its script begins at 0x03970A + 12 = 0x039716.
QZ_ROUTINE(0x03970A, ToyChain_Spawn10D, (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x03970A, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x03972E, ToyChain_Spawn10E, (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x03972E, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x039776, ToyChain_Spawn7C, (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x039776, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x03979A, ToyChain_Spawn5, (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x03979A, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x0397BE, ToyChain_Spawn6, (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x0397BE, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x0397E2, ToyChain_Spawn7, (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x0397E2, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x039806, ToyChain_Spawn8, (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x039806, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x03982A, ToyChain_Spawn5B, (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x03982A, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x03984E, ToyChain_Spawn6B, (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x03984E, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x039872, ToyChain_Spawn7B, (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x039872, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x039896, ToyChain_Spawn8B, (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x039896, a2, d1, d4, d5, d7, a3, a4, a6);
}

// The first chain-making stub. Its ten operand bytes are read from 0x0398BE on, and its binding
// names no A2, because no script address is set.
QZ_ROUTINE(0x0398BA, ToyChain_MakeChild5, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x0398BA, d1, d4, d5, d7, a1, a4, a5, a6);
}

QZ_ROUTINE(0x0398DC, ToyChain_MakeChild6, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x0398DC, d1, d4, d5, d7, a1, a4, a5, a6);
}

QZ_ROUTINE(0x0398FE, ToyChain_MakeChild7, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x0398FE, d1, d4, d5, d7, a1, a4, a5, a6);
}

// The chain spawn reads its operands from 0x039920 + 4 = 0x039924.
QZ_ROUTINE(0x039920, ToyChain_MakeChild8, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x039920, d1, d4, d5, d7, a1, a4, a5, a6);
}

QZ_ROUTINE(0x039942, ToyChain_MakeChild5B, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x039942, d1, d4, d5, d7, a1, a4, a5, a6);
}

QZ_ROUTINE(0x039964, ToyChain_MakeChild6B, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x039964, d1, d4, d5, d7, a1, a4, a5, a6);
}

QZ_ROUTINE(0x039986, ToyChain_MakeChild7B, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x039986, d1, d4, d5, d7, a1, a4, a5, a6);
}

// The chain spawn reads its operands from 0x0399AA, four bytes past the stub.
QZ_ROUTINE(0x0399A6, ToyChain_MakeChild8B, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x0399A6, d1, d4, d5, d7, a1, a4, a5, a6);
}

QZ_ROUTINE(0x0399C6, ToyChain_MakeChild10B, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x0399C6, d1, d4, d5, d7, a1, a4, a5, a6);
}

// The chain spawn reads its operands from 0x039A0A.
QZ_ROUTINE(0x039A06, ToyChain_MakeChild10, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x039A06, d1, d4, d5, d7, a1, a4, a5, a6);
}

QZ_ROUTINE(0x039A66, ToyChain_MakeChild7C, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x039A66, d1, d4, d5, d7, a1, a4, a5, a6);
}

QZ_ROUTINE(0x039A88, ToyChain_MakeChild5C, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x039A88, d1, d4, d5, d7, a1, a4, a5, a6);
}

// Despite its chain name this stub starts a script actor through enemy_stub, with its script at
// 0x039B84.
QZ_ROUTINE(0x039B78, ToyChain_SpawnDropIn12, (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x039B78, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x039BA0, ToyChain_SpawnDropIn9, (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x039BA0, a2, d1, d4, d5, d7, a3, a4, a6);
}

// Its operands run from 0x039BCA through 0x039BD3 and end right where the next stub begins.
QZ_ROUTINE(0x039BC6, ToyChain_MakeDropIn12B, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x039BC6, d1, d4, d5, d7, a1, a4, a5, a6);
}

QZ_ROUTINE(0x039BD4, ToyChain_MakeDropIn12, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x039BD4, d1, d4, d5, d7, a1, a4, a5, a6);
}

// The last of the three back-to-back chain stubs. Its operands start at 0x039BE6.
QZ_ROUTINE(0x039BE2, ToyChain_MakeDropIn9, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x039BE2, d1, d4, d5, d7, a1, a4, a5, a6);
}

// The gift-box stubs use enemy_stub like the figure stubs. Here the script begins at 0x039C50.
QZ_ROUTINE(0x039C44, Enemy_GiftBox_SpawnStay10C,
           (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x039C44, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x039CAC, Enemy_GiftBox_SpawnRoamWide10,
           (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x039CAC, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x039D0C, Enemy_GiftBox_SpawnStay10A,
           (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x039D0C, a2, d1, d4, d5, d7, a3, a4, a6);
}

// Its script begins at 0x039D6C + 12 = 0x039D78.
QZ_ROUTINE(0x039D6C, Enemy_GiftBox_SpawnStay1Bursts,
           (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x039D6C, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x039E3A, Enemy_GiftBox_SpawnRoam1, (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x039E3A, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x039E98, Enemy_GiftBox_SpawnRoam1HopFast,
           (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x039E98, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x039F56, Enemy_GiftBox_SpawnStay1, (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x039F56, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x039FB6, Enemy_GiftBox_SpawnStay10B,
           (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x039FB6, a2, d1, d4, d5, d7, a3, a4, a6);
}

// Its script begins at 0x03A016 + 12 = 0x03A022.
QZ_ROUTINE(0x03A016, Enemy_GiftBox_SpawnRoam4A,
           (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x03A016, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x03A070, Enemy_GiftBox_SpawnRoamRandom,
           (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x03A070, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x03A156, Enemy_GiftBox_SpawnStay8A,
           (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x03A156, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x03A1B0, Enemy_GiftBox_SpawnStay8B,
           (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x03A1B0, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x03A20A, Enemy_GiftBox_SpawnRoam4B,
           (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x03A20A, a2, d1, d4, d5, d7, a3, a4, a6);
}

// A chain-making stub again: its operands start at 0x03A2C4, and no register is set by the stub.
QZ_ROUTINE(0x03A2C0, ToyChain_MakeBox10A, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x03A2C0, d1, d4, d5, d7, a1, a4, a5, a6);
}

// Its operands start at 0x03A2EA.
QZ_ROUTINE(0x03A2E6, ToyChain_MakeBox1, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x03A2E6, d1, d4, d5, d7, a1, a4, a5, a6);
}

QZ_ROUTINE(0x03A300, ToyChain_MakeBox10B, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x03A300, d1, d4, d5, d7, a1, a4, a5, a6);
}

// Its operands start at 0x03A326 + 4 = 0x03A32A.
QZ_ROUTINE(0x03A326, ToyChain_MakeBox10C, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x03A326, d1, d4, d5, d7, a1, a4, a5, a6);
}

QZ_ROUTINE(0x03A34C, ToyChain_MakeBox10Wide, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x03A34C, d1, d4, d5, d7, a1, a4, a5, a6);
}

QZ_ROUTINE(0x03A372, ToyChain_MakeBox10D, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x03A372, d1, d4, d5, d7, a1, a4, a5, a6);
}

QZ_ROUTINE(0x03A398, ToyChain_MakeBox4, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x03A398, d1, d4, d5, d7, a1, a4, a5, a6);
}

QZ_ROUTINE(0x03A3BE, ToyChain_MakeBox4B, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x03A3BE, d1, d4, d5, d7, a1, a4, a5, a6);
}

QZ_ROUTINE(0x03A3E4, ToyChain_MakeBox4C, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x03A3E4, d1, d4, d5, d7, a1, a4, a5, a6);
}

QZ_ROUTINE(0x03A40A, ToyChain_MakeBox5, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x03A40A, d1, d4, d5, d7, a1, a4, a5, a6);
}

QZ_ROUTINE(0x03A430, ToyChain_MakeBox6, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x03A430, d1, d4, d5, d7, a1, a4, a5, a6);
}

QZ_ROUTINE(0x03A456, ToyChain_MakeBox8, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x03A456, d1, d4, d5, d7, a1, a4, a5, a6);
}

// The prop-toy stubs are enemy stubs as well. This one's script begins at 0x03A5C6.
QZ_ROUTINE(0x03A5BA, Enemy_PropToy_SpawnChainRandom,
           (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x03A5BA, a2, d1, d4, d5, d7, a3, a4, a6);
}

// Like SpawnRandomAlt, this binding also names A0 and A5 for the pack. The script begins at
// 0x03A69A + 12 = 0x03A6A6.
QZ_ROUTINE(0x03A69A, Enemy_PropToy_SpawnFlyBy,
           (u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    enemy_stub(0x03A69A, a2, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x03A6D6, Enemy_PropToy_SpawnChainHover,
           (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x03A6D6, a2, d1, d4, d5, d7, a3, a4, a6);
}

// Its operands start at 0x03A742.
QZ_ROUTINE(0x03A73E, ToyChain_MakeHanging6, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x03A73E, d1, d4, d5, d7, a1, a4, a5, a6);
}

QZ_ROUTINE(0x03A76C, Enemy_PropToy_SpawnChain10,
           (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x03A76C, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x03A7C8, ToyChain_MakeHanging10, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x03A7C8, d1, d4, d5, d7, a1, a4, a5, a6);
}

QZ_ROUTINE(0x03A812, Enemy_PropToy_SpawnChainWaypoints,
           (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x03A812, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x03A894, ToyChain_MakeHanging10B, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x03A894, d1, d4, d5, d7, a1, a4, a5, a6);
}

// The same binding as the first figure stubs, with D0 as a pointer and A4 and A6 by value. The
// script begins at 0x03A928.
QZ_ROUTINE(0x03A91C, ToyFigure_SpawnWithDrop, (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32 a4, u32 a6))
{
    enemy_stub(0x03A91C, a2, d0, d1, d4, d5, d7, a4, a6);
}

QZ_ROUTINE(0x03A952, ToyFigure_SpawnShed, (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32 a4, u32 a6))
{
    enemy_stub(0x03A952, a2, d0, d1, d4, d5, d7, a4, a6);
}

// Its script begins at 0x03A9A8 + 12 = 0x03A9B4.
QZ_ROUTINE(0x03A9A8, Enemy_PropToy_SpawnChain8Right,
           (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x03A9A8, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x03AA1A, Enemy_PropToy_SpawnChain8Left,
           (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x03AA1A, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x03AA88, Enemy_PropToy_SpawnChain6Right,
           (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x03AA88, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x03AB1E, Enemy_PropToy_SpawnChain4Right,
           (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x03AB1E, a2, d1, d4, d5, d7, a3, a4, a6);
}

// Its script begins at 0x03AB7C + 12 = 0x03AB88.
QZ_ROUTINE(0x03AB7C, Enemy_PropToy_SpawnTwinChain8,
           (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x03AB7C, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x03ABE2, Enemy_PropToy_SpawnChain5RightC,
           (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x03ABE2, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x03AC62, Enemy_PropToy_SpawnChain5Right,
           (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x03AC62, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x03AC82, Enemy_PropToy_SpawnChain5RightB,
           (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x03AC82, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x03ACA2, Enemy_PropToy_SpawnChain5Left,
           (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x03ACA2, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x03ACBE, Enemy_PropToy_SpawnChain5LeftB,
           (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x03ACBE, a2, d1, d4, d5, d7, a3, a4, a6);
}

// Its script begins at 0x03ADBA + 12 = 0x03ADC6.
QZ_ROUTINE(0x03ADBA, Enemy_PropToy_SpawnTwinChain6,
           (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x03ADBA, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x03AE46, Enemy_PropToy_SpawnTwinChain10,
           (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    enemy_stub(0x03AE46, a2, d1, d4, d5, d7, a3, a4, a6);
}

// Its operands start at 0x03AEBE.
QZ_ROUTINE(0x03AEBA, ToyChain_MakeHanging5E, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x03AEBA, d1, d4, d5, d7, a1, a4, a5, a6);
}

QZ_ROUTINE(0x03AEEA, ToyChain_MakeHanging8, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x03AEEA, d1, d4, d5, d7, a1, a4, a5, a6);
}

QZ_ROUTINE(0x03AF1A, ToyChain_MakeHanging6B, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x03AF1A, d1, d4, d5, d7, a1, a4, a5, a6);
}

QZ_ROUTINE(0x03AF4A, ToyChain_MakeHanging4, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x03AF4A, d1, d4, d5, d7, a1, a4, a5, a6);
}

QZ_ROUTINE(0x03AF78, ToyChain_MakeHanging8B, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x03AF78, d1, d4, d5, d7, a1, a4, a5, a6);
}

// Its operands start at 0x03AFA8 + 4 = 0x03AFAC.
QZ_ROUTINE(0x03AFA8, ToyChain_MakeHanging5A, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x03AFA8, d1, d4, d5, d7, a1, a4, a5, a6);
}

QZ_ROUTINE(0x03AFD8, ToyChain_MakeHanging5B, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x03AFD8, d1, d4, d5, d7, a1, a4, a5, a6);
}

QZ_ROUTINE(0x03B004, ToyChain_MakeHanging5C, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x03B004, d1, d4, d5, d7, a1, a4, a5, a6);
}

QZ_ROUTINE(0x03B034, ToyChain_MakeHanging5D, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x03B034, d1, d4, d5, d7, a1, a4, a5, a6);
}

QZ_ROUTINE(0x03B064, ToyChain_MakeHanging6C, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x03B064, d1, d4, d5, d7, a1, a4, a5, a6);
}

QZ_ROUTINE(0x03B092, ToyChain_MakeHanging6D, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x03B092, d1, d4, d5, d7, a1, a4, a5, a6);
}

QZ_ROUTINE(0x03B0C0, ToyChain_MakeHanging10C, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    chain_stub(0x03B0C0, d1, d4, d5, d7, a1, a4, a5, a6);
}

QZ_ROUTINE(0x03B0EE, ToyChain_MakeHanging10D, (u16* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32 a4, u32 a5, u32* a6))
{
    // The last stub. Its operands begin at 0x03B0F2, and like every chain-making stub here it sets
    // no register of its own.
    chain_stub(0x03B0EE, d1, d4, d5, d7, a1, a4, a5, a6);
}
