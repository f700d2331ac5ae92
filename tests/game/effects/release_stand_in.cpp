// Spr_ReleaseFrame stood in for the programs that run effect kills without
// the art cache: it notes the frame word, and changes D0.w and A0 as the
// real one may.
#include "game/effects/effects.h"
#include "qz_routines.h"
#include "tests/game/effects/vm4_fixture.h"

QZ_ROUTINE(0x008000, Spr_ReleaseFrame, (u16* d0, u16* d2, u32* a0))
{
    vt::test::released_frames().push_back(*d2);
    *d0 = u16(~*d2);
    *a0 = 0xA0A0A0A0;
}
