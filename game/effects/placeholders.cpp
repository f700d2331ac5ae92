// Effect routines called by the game that are not written yet.
#include "qz_routines.h"

QZ_PLACEHOLDER(0x0091F2, Fx_RunScript,
               (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32 a3, u32 a5))
