// The game's one pseudo-random generator: a 48-bit shift-and-exclusive-or
// state (RandStateWord, RandStateLong), advanced once per frame by the frame
// end and once per draw. Its word is what every draw hands out.
#include "qz_routines.h"

namespace {

u32 rotl32(u32 v) { return v << 1 | v >> 31; }
u16 rotl16(u16 v) { return u16(v << 1 | v >> 15); }
u32 swap_halves(u32 v) { return v << 16 | v >> 16; }

}  // namespace

QZ_ROUTINE_R_NZ(0x00995A, Rand_Next, (), u32, d0)
{
    const u16 w = RandStateWord();
    u32 r = rotl32(RandStateLong());
    r ^= w;
    r = swap_halves(r);
    u16 v = rotl16(u16(w ^ r));
    r ^= v;
    r = swap_halves(r);
    v = u16(v ^ r);
    RandStateLong() = r;
    RandStateWord() = v;
    return u32(s32(s16(v)));
}

// A signed draw scaled by D0.w: (s x r) >> 16, arithmetic. The draw goes
// through the routine's own entry, so the condition codes stay as the draw
// left them.
QZ_ROUTINE(0x009982, Rand_Signed, (u32* d0))
{
    const s32 s = s16(*d0);
    const s32 r = s16(Rand_Next());
    *d0 = u32((s * r) >> 16);
}

// 0 .. D0.w - 1 (0 for 0): (r x n) >> 16, unsigned; the high word of D0 is
// not read.
QZ_ROUTINE(0x00998E, Rand_Below, (u32* d0))
{
    const u32 n = u16(*d0);
    const u32 r = u16(Rand_Next());
    *d0 = (r * n) >> 16;
}
