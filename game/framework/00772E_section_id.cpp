// Sets the current section from a word inline in the caller's data.
#include "game/framework/framework.h"
#include "qz_routines.h"

QZ_ROUTINE(0x00772E, Section_SetIdInline, (u32* a6))
{
    SectionId() = at<const qz::mem<u16>>(*a6)->get();
    *a6 += 2;
}
