// Sound routines called by the game that are not written yet.
#include "qz_routines.h"

QZ_PLACEHOLDER(0x1E5FFA, Snd_Init, (u32* d0, u32* a5))
