// The direction of a vector in 1,024ths of a turn (0 right, 256 down, 512
// left, 768 up), without trigonometry: the octant from the signs and from
// which component is larger, and within it a straight line in
// q = smaller x 128 / larger (0 to 128).
#include "game/motion/m68k_math.h"
#include "qz_routines.h"

// D0.w = dx, D1.w = dy; D2.w := the direction. A zero vector clears the
// whole of D2. The low words of D0 and D1 are left as the components'
// magnitudes, the smaller one replaced by q. A vector just below the +X
// axis gives 1024, which callers cut to one turn.
QZ_ROUTINE(0x014EC6, Mot_Atan2, (u16* d0, u16* d1, u32* d2))
{
    const s16 dx = s16(*d0), dy = s16(*d1);
    if (dx == 0) {
        if (dy == 0) {
            *d2 = 0;
            return;
        }
        m68k::set_low(*d2, dy < 0 ? 768 : 256);
        return;
    }
    if (dy == 0) {
        m68k::set_low(*d2, dx < 0 ? 512 : 0);
        return;
    }
    // The magnitudes as unsigned words: -32768 is 32768.
    *d0 = u16(dx < 0 ? -dx : dx);
    *d1 = u16(dy < 0 ? -dy : dy);
    const bool x_major = *d0 >= *d1;
    u16& smaller = x_major ? *d1 : *d0;
    u32 quotient = u32(smaller) << 7;
    m68k::divu(quotient, x_major ? *d0 : *d1);  // never overflows: at most 128
    smaller = m68k::low(quotient);
    const u16 q = smaller;
    u16 direction;
    if (dx > 0) {
        if (dy > 0) direction = x_major ? q : u16(256 - q);
        else direction = x_major ? u16(1024 - q) : u16(768 + q);
    } else {
        if (dy > 0) direction = x_major ? u16(512 - q) : u16(256 + q);
        else direction = x_major ? u16(512 + q) : u16(768 - q);
    }
    m68k::set_low(*d2, direction);
}
