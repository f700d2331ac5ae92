// The terrain probe boxes of the motion block: setting boxes A and B,
// switching them on and off, choosing the scene's main or alternative
// terrain routine, and branches on what the last terrain pass reported
// (terrain code +80, wall bits +82, floor bits +84).
#include "game/motion/motion.h"
#include "qz_routines.h"

namespace {

qz::mem<u8>& flags(u32 a3) { return vm2_cell<u8>(a3, offsetof(Vm2Motion, flags)); }

// Sets or clears one bit of the flags, then the next operation.
void set_flag(u32* a2, u32 a3, u8 bit, bool on)
{
    flags(a3) = on ? u8(flags(a3) | bit) : u8(flags(a3) & ~bit);
    vm2_dispatch(a2);
}

// Until the next pass, branches see no contact.
void clear_results(u32 a3)
{
    motion_u16(a3, offsetof(Vm2Motion, wall_bits)) = 0;
    motion_u16(a3, offsetof(Vm2Motion, floor_bits)) = 0;
    motion_u16(a3, offsetof(Vm2Motion, terrain)) = 0;
}

// Operands x, y, wall mask, floor mask into the box at `box`.
void set_box(u32* a2, u32 a3, std::size_t box)
{
    for (std::size_t i = 0; i < 4; ++i) motion_u16(a3, box + 2 * i) = vm2_operand(a2);
}

void set_masks(u32* a2, u32 a3, std::size_t box)
{
    motion_u16(a3, box + 4) = vm2_operand(a2);
    motion_u16(a3, box + 6) = vm2_operand(a2);
}

// Operand: the mask, then the offset; D0.w := mask & the result word.
void branch_masked(u16* d0, u32* a0, u32* a2, u32 a3, std::size_t result, bool when_nonzero)
{
    *d0 = u16(vm2_operand(a2) & motion_u16(a3, result));
    vm2_branch((*d0 != 0) == when_nonzero, a2, a0);
}

constexpr std::size_t k_box_a_at = offsetof(Vm2Motion, probe), k_box_b_at = k_box_a_at + sizeof(Vm2ProbeBox);

}  // namespace

// Box A with its results preset to its masks: branches see the actor
// touching whatever the masks name until the next pass.
QZ_ROUTINE(0x001DD0, Op2_SetTerrainBoxATouching, (u16* d0, u32* a2, u32 a3))
{
    motion_u16(a3, offsetof(Vm2Motion, terrain)) = 0;
    set_box(a2, a3, k_box_a_at);
    motion_u16(a3, offsetof(Vm2Motion, wall_bits)) = u16(motion_u16(a3, k_box_a_at + 4));
    *d0 = motion_u16(a3, k_box_a_at + 6);
    motion_u16(a3, offsetof(Vm2Motion, floor_bits)) = *d0;
    set_flag(a2, a3, k_flag_box_a, true);
}

QZ_ROUTINE(0x001DF8, Op2_SetTerrainBoxA, (u32* a2, u32 a3))
{
    clear_results(a3);
    set_box(a2, a3, k_box_a_at);
    hc_Op2_EnableTerrainBoxA(a2, a3);
}

QZ_ROUTINE(0x001E14, Op2_EnableTerrainBoxA, (u32* a2, u32 a3)) { set_flag(a2, a3, k_flag_box_a, true); }

QZ_ROUTINE(0x001E1C, Op2_DisableTerrainBoxA, (u32* a2, u32 a3)) { set_flag(a2, a3, k_flag_box_a, false); }

QZ_ROUTINE(0x001E24, Op2_SetTerrainBoxAMasks, (u32* a2, u32 a3))
{
    set_masks(a2, a3, k_box_a_at);
    vm2_dispatch(a2);
}

QZ_ROUTINE(0x001E66, Op2_SetTerrainBoxB, (u32* a2, u32 a3))
{
    clear_results(a3);
    hc_Op2_SetTerrainBoxBKeepResults(a2, a3);
}

QZ_ROUTINE(0x001E72, Op2_SetTerrainBoxBKeepResults, (u32* a2, u32 a3))
{
    set_box(a2, a3, k_box_b_at);
    hc_Op2_EnableTerrainBoxB(a2, a3);
}

QZ_ROUTINE(0x001E82, Op2_EnableTerrainBoxB, (u32* a2, u32 a3)) { set_flag(a2, a3, k_flag_box_b, true); }

QZ_ROUTINE(0x001E8A, Op2_DisableTerrainBoxB, (u32* a2, u32 a3)) { set_flag(a2, a3, k_flag_box_b, false); }

QZ_ROUTINE(0x001E92, Op2_SetTerrainBoxBMasks, (u32* a2, u32 a3))
{
    set_masks(a2, a3, k_box_b_at);
    vm2_dispatch(a2);
}

QZ_ROUTINE(0x001EAC, Op2_BranchWallMask, (u16* d0, u32* a0, u32* a2, u32 a3))
{
    branch_masked(d0, a0, a2, a3, offsetof(Vm2Motion, wall_bits), true);
}

QZ_ROUTINE(0x001EEA, Op2_BranchFloorMask, (u16* d0, u32* a0, u32* a2, u32 a3))
{
    branch_masked(d0, a0, a2, a3, offsetof(Vm2Motion, floor_bits), true);
}

QZ_ROUTINE(0x001EFA, Op2_BranchOnFloor, (u32* a0, u32* a2, u32 a3))
{
    vm2_branch(motion_u16(a3, offsetof(Vm2Motion, floor_bits)) != 0, a2, a0);
}

QZ_ROUTINE(0x001F38, Op2_BranchNoWall, (u32* a0, u32* a2, u32 a3))
{
    vm2_branch(motion_u16(a3, offsetof(Vm2Motion, wall_bits)) == 0, a2, a0);
}

QZ_ROUTINE(0x001F66, Op2_BranchNotFloorMask, (u16* d0, u32* a0, u32* a2, u32 a3))
{
    branch_masked(d0, a0, a2, a3, offsetof(Vm2Motion, floor_bits), false);
}

QZ_ROUTINE(0x001F76, Op2_BranchOffFloor, (u32* a0, u32* a2, u32 a3))
{
    vm2_branch(motion_u16(a3, offsetof(Vm2Motion, floor_bits)) == 0, a2, a0);
}

// Compares one byte: the high-order byte of the terrain code with the low
// byte of the operand word.
QZ_ROUTINE(0x001FB4, Op2_BranchTerrainCode, (u16* d0, u32* a0, u32* a2, u32 a3))
{
    *d0 = vm2_operand(a2);
    const u8 code = vm2_cell<u8>(a3, offsetof(Vm2Motion, terrain));
    vm2_branch(code == u8(*d0), a2, a0);
}

QZ_ROUTINE(0x001FC4, Op2_UseMainTerrain, (u32* a2, u32 a3)) { set_flag(a2, a3, k_flag_alt_terrain, false); }

QZ_ROUTINE(0x001FCC, Op2_UseAltTerrain, (u32* a2, u32 a3)) { set_flag(a2, a3, k_flag_alt_terrain, true); }
