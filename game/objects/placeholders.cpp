// Object routines called by the game that are not written yet.
#include "qz_routines.h"

QZ_PLACEHOLDER(0x006F56, VM5_CloseGroup, (u16* d0, u32 a6))
