// The road pieces' spawn stubs. A placing stub (called by the road
// schedule) makes an enemy actor with the script behind its entry and
// places it down the road; a full pool abandons it before the placement.
// A sub-piece stub (named by a split's script) links its new actor right
// after the one in A6.
#include "game/stage3/stage3.h"
#include "qz_routines.h"

namespace {

// Both placements come from the road-pieces file: the far one sets the piece's Y to RoadAdvance -
// RoadPhase + 2240 (the edge of the drawn range), the near one uses 2112, one 128-unit segment
// closer; both clear D0.
constexpr u32 k_place_far = 0x03DDD2, k_place_near = 0x03DDE6;
constexpr u32 k_spawn_after = 0x008E22;

// The piece's lateral X arrives in D4 from the schedule's lane choice, and its Y is rewritten by
// the placement, so D5 only matters until then; A0, A3, A5 and the flags are scratch that the
// caller never sees.
void place_piece(u32 entry, u32 placement, u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32 a4, u32* a6)
{
    u32 a0 = 0, a3 = 0, a5 = 0;
    qz::Flags cc{};
    // The script sits 16 bytes past the stub's own entry, so each caller must pass its own routine
    // address: for 0x03FB0E the script is 0x03FB1E. The spawn leaves the new actor in A6, which is
    // what the placement then moves.
    Obj_SpawnEnemyOrQuit(d0, d1, d4, d5, d7, &a0, entry + 16, &a3, &a4, &a5, a6, &cc);
    qz::flow::jump(placement);
}

// The same rule with 12 bytes: for 0x03FB68 the script starts at 0x03FB74. Nothing is placed here,
// so the new actor keeps whatever position the linking spawn gives it.
void sub_piece(u32 entry, u32* a2)
{
    *a2 = entry + 12;
    qz::flow::jump(k_spawn_after);
}

}  // namespace

// Schedule command 7; the only stub that starts a piece one segment nearer, so it appears 128
// units sooner than a hazard from command 0.
QZ_ROUTINE(0x03FAF8, Boss_Moltrip_SpawnRoadHazardNear, (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32 a4, u32* a6))
{
    place_piece(0x03FAF8, k_place_near, d0, d1, d4, d5, d7, a4, a6);
}
// Schedule command 0: a hazard placed at the horizon.
QZ_ROUTINE(0x03FB0E, Boss_Moltrip_SpawnRoadHazard, (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32 a4, u32* a6))
{
    place_piece(0x03FB0E, k_place_far, d0, d1, d4, d5, d7, a4, a6);
}
// Schedule command 1; the Right1 to Right3 stubs below are reached from this piece's script, not
// from the schedule.
QZ_ROUTINE(0x03FB24, Boss_Moltrip_SpawnRoadSplitRight, (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32 a4, u32* a6))
{
    place_piece(0x03FB24, k_place_far, d0, d1, d4, d5, d7, a4, a6);
}
QZ_ROUTINE(0x03FB68, Boss_Moltrip_SpawnRoadPieceRight1,
           ([[maybe_unused]] u32* d0, [[maybe_unused]] u16* d1, [[maybe_unused]] u16 d4, [[maybe_unused]] u16 d5,
            [[maybe_unused]] u32* d7, u32* a2, [[maybe_unused]] u32 a4, [[maybe_unused]] u32 a6))
{
    sub_piece(0x03FB68, a2);
}
QZ_ROUTINE(0x03FB86, Boss_Moltrip_SpawnRoadPieceRight2,
           ([[maybe_unused]] u32* d0, [[maybe_unused]] u16* d1, [[maybe_unused]] u16 d4, [[maybe_unused]] u16 d5,
            [[maybe_unused]] u32* d7, u32* a2, [[maybe_unused]] u32 a4, [[maybe_unused]] u32 a6))
{
    sub_piece(0x03FB86, a2);
}
QZ_ROUTINE(0x03FBA4, Boss_Moltrip_SpawnRoadPieceRight3,
           ([[maybe_unused]] u32* d0, [[maybe_unused]] u16* d1, [[maybe_unused]] u16 d4, [[maybe_unused]] u16 d5,
            [[maybe_unused]] u32* d7, u32* a2, [[maybe_unused]] u32 a4, [[maybe_unused]] u32 a6))
{
    sub_piece(0x03FBA4, a2);
}
// Schedule command 2, the left counterpart of command 1, with Left1 to Left3 as its sub-pieces.
QZ_ROUTINE(0x03FBC2, Boss_Moltrip_SpawnRoadSplitLeft, (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32 a4, u32* a6))
{
    place_piece(0x03FBC2, k_place_far, d0, d1, d4, d5, d7, a4, a6);
}
QZ_ROUTINE(0x03FC06, Boss_Moltrip_SpawnRoadPieceLeft1,
           ([[maybe_unused]] u32* d0, [[maybe_unused]] u16* d1, [[maybe_unused]] u16 d4, [[maybe_unused]] u16 d5,
            [[maybe_unused]] u32* d7, u32* a2, [[maybe_unused]] u32 a4, [[maybe_unused]] u32 a6))
{
    sub_piece(0x03FC06, a2);
}
QZ_ROUTINE(0x03FC24, Boss_Moltrip_SpawnRoadPieceLeft2,
           ([[maybe_unused]] u32* d0, [[maybe_unused]] u16* d1, [[maybe_unused]] u16 d4, [[maybe_unused]] u16 d5,
            [[maybe_unused]] u32* d7, u32* a2, [[maybe_unused]] u32 a4, [[maybe_unused]] u32 a6))
{
    sub_piece(0x03FC24, a2);
}
QZ_ROUTINE(0x03FC42, Boss_Moltrip_SpawnRoadPieceLeft3,
           ([[maybe_unused]] u32* d0, [[maybe_unused]] u16* d1, [[maybe_unused]] u16 d4, [[maybe_unused]] u16 d5,
            [[maybe_unused]] u32* d7, u32* a2, [[maybe_unused]] u32 a4, [[maybe_unused]] u32 a6))
{
    sub_piece(0x03FC42, a2);
}
// Schedule command 5; its sub-pieces are the RightSlow stubs.
QZ_ROUTINE(0x03FC60, Boss_Moltrip_SpawnRoadSplitRightSoon, (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32 a4, u32* a6))
{
    place_piece(0x03FC60, k_place_far, d0, d1, d4, d5, d7, a4, a6);
}
QZ_ROUTINE(0x03FCA4, Boss_Moltrip_SpawnRoadPieceRightSlow1,
           ([[maybe_unused]] u32* d0, [[maybe_unused]] u16* d1, [[maybe_unused]] u16 d4, [[maybe_unused]] u16 d5,
            [[maybe_unused]] u32* d7, u32* a2, [[maybe_unused]] u32 a4, [[maybe_unused]] u32 a6))
{
    sub_piece(0x03FCA4, a2);
}
QZ_ROUTINE(0x03FCC2, Boss_Moltrip_SpawnRoadPieceRightSlow2,
           ([[maybe_unused]] u32* d0, [[maybe_unused]] u16* d1, [[maybe_unused]] u16 d4, [[maybe_unused]] u16 d5,
            [[maybe_unused]] u32* d7, u32* a2, [[maybe_unused]] u32 a4, [[maybe_unused]] u32 a6))
{
    sub_piece(0x03FCC2, a2);
}
QZ_ROUTINE(0x03FCE0, Boss_Moltrip_SpawnRoadPieceRightSlow3,
           ([[maybe_unused]] u32* d0, [[maybe_unused]] u16* d1, [[maybe_unused]] u16 d4, [[maybe_unused]] u16 d5,
            [[maybe_unused]] u32* d7, u32* a2, [[maybe_unused]] u32 a4, [[maybe_unused]] u32 a6))
{
    sub_piece(0x03FCE0, a2);
}
// Schedule command 6; its sub-pieces are the LeftSlow stubs.
QZ_ROUTINE(0x03FCFE, Boss_Moltrip_SpawnRoadSplitLeftSoon, (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32 a4, u32* a6))
{
    place_piece(0x03FCFE, k_place_far, d0, d1, d4, d5, d7, a4, a6);
}
QZ_ROUTINE(0x03FD42, Boss_Moltrip_SpawnRoadPieceLeftSlow1,
           ([[maybe_unused]] u32* d0, [[maybe_unused]] u16* d1, [[maybe_unused]] u16 d4, [[maybe_unused]] u16 d5,
            [[maybe_unused]] u32* d7, u32* a2, [[maybe_unused]] u32 a4, [[maybe_unused]] u32 a6))
{
    sub_piece(0x03FD42, a2);
}
QZ_ROUTINE(0x03FD60, Boss_Moltrip_SpawnRoadPieceLeftSlow2,
           ([[maybe_unused]] u32* d0, [[maybe_unused]] u16* d1, [[maybe_unused]] u16 d4, [[maybe_unused]] u16 d5,
            [[maybe_unused]] u32* d7, u32* a2, [[maybe_unused]] u32 a4, [[maybe_unused]] u32 a6))
{
    sub_piece(0x03FD60, a2);
}
QZ_ROUTINE(0x03FD7E, Boss_Moltrip_SpawnRoadPieceLeftSlow3,
           ([[maybe_unused]] u32* d0, [[maybe_unused]] u16* d1, [[maybe_unused]] u16 d4, [[maybe_unused]] u16 d5,
            [[maybe_unused]] u32* d7, u32* a2, [[maybe_unused]] u32 a4, [[maybe_unused]] u32 a6))
{
    sub_piece(0x03FD7E, a2);
}
// Schedule command 3, placed at the horizon like the others, with no sub-piece stubs in this file.
QZ_ROUTINE(0x03FD9C, Boss_Moltrip_SpawnRoadDriftRight, (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32 a4, u32* a6))
{
    place_piece(0x03FD9C, k_place_far, d0, d1, d4, d5, d7, a4, a6);
}
// Schedule command 4, the left counterpart of command 3.
QZ_ROUTINE(0x03FDC2, Boss_Moltrip_SpawnRoadDriftLeft, (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32 a4, u32* a6))
{
    place_piece(0x03FDC2, k_place_far, d0, d1, d4, d5, d7, a4, a6);
}
