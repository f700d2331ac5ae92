// The GO sign as a callback of the wave scripts and of the ROM's tables:
// the plain start, whose stop frees the camera, with D0 = 0 (Z set).
#include "qz_routines.h"

QZ_ROUTINE_NZ(0x0093D2, HUD_ShowGoSignCb, (u32* d0))
{
    hc_HUD_StartGoSign();
    *d0 = 0;
}
