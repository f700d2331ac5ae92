// A branch taken unless the current stage section is the one named.
#include "game/actors/actors.h"
#include "game/framework/framework.h"
#include "qz_routines.h"

// Operands: u16 section, then the offset of the branch; D0.w is left
// holding the section operand either way.
QZ_ROUTINE(0x0042FE, Op2_BranchNotSection, (u16* d0, u32* a2, u32* a0))
{
    *d0 = vm2_word(*a2);
    *a2 += 2;
    vm2_branch(SectionId() != *d0, a2, a0);
}
