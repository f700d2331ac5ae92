// The leaf routine of the runtime benchmark, in a unit of its own: no caller
// sees its body, so each call to it stays a real call.
#include "qz_routines.h"

QZ_ROUTINE(0x002100, B_Leaf, (u32* d0)) { *d0 += 1; }
