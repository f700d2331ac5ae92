// Directions without trigonometry or tables. The octant comes from the
// signs and from which magnitude is larger (the sign of their 16-bit
// difference), the place inside it from one unsigned division of the
// smaller magnitude, scaled, by the larger.
//
// The angle of a vector counts 1,024 units a turn (0 right, 256 down); the
// direction to a player and the turn step count N directions a turn,
// clockwise from straight up.
#include "game/motion/m68k_math.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_player_x = 46, k_player_y = 50;  // PlayerRec, whole pixels first
constexpr u16 k_aim_below = 16;                   // the aim point under a player's position

// The smaller magnitude is the steeper axis when the difference is negative.
bool below(u16 a, u16 b) { return s16(u16(a - b)) < 0; }

// The register r := the word sign-extended and shifted left by 7, divided
// by the larger magnitude: remainder:quotient, or the dividend kept when the
// quotient does not fit a word. Gives the quotient word.
u16 eighth_ratio(u32* r, u16 smaller, u16 larger)
{
    *r = u32(s32(s16(smaller))) << 7;
    m68k::divu(*r, larger);
    return m68k::low(*r);
}

// The same with the product smaller x octant (unsigned words) as dividend.
u16 octant_ratio(u32* r, u16 smaller, u16 larger, u16 octant)
{
    *r = m68k::mulu(smaller, octant);
    m68k::divu(*r, larger);
    return m68k::low(*r);
}

}  // namespace

QZ_ROUTINE(0x014ED2, Mot_Atan2_Zero, (u32* d2)) { *d2 = 0; }
QZ_ROUTINE(0x014ED6, Mot_Atan2_Down, (u32* d2)) { m68k::set_low(*d2, 256); }
QZ_ROUTINE(0x014EDC, Mot_Atan2_Up, (u32* d2)) { m68k::set_low(*d2, 768); }

// dx > 0. A vector just above the +X axis gives 1024, which callers cut to
// one turn.
QZ_ROUTINE(0x014EE4, Mot_Atan2_RightHalf, (u32* d0, u32* d1, u32* d2))
{
    const u16 dx = m68k::low(*d0);
    const s16 dy = s16(m68k::low(*d1));
    if (dy == 0) return hc_Mot_Atan2_Zero(d2);
    if (dy < 0) {
        m68k::set_low(*d1, u16(-dy));
        const u16 ady = m68k::low(*d1);
        if (below(dx, ady)) m68k::set_low(*d2, u16(768 + eighth_ratio(d0, dx, ady)));
        else m68k::set_low(*d2, u16(1024 - eighth_ratio(d1, ady, dx)));
        return;
    }
    const u16 ady = u16(dy);
    if (below(dx, ady)) m68k::set_low(*d2, u16(256 - eighth_ratio(d0, dx, ady)));
    else m68k::set_low(*d2, eighth_ratio(d1, ady, dx));
}

// dx < 0.
QZ_ROUTINE(0x014F28, Mot_Atan2_LeftHalf, (u32* d0, u32* d1, u32* d2))
{
    m68k::set_low(*d0, u16(-m68k::low(*d0)));
    const u16 adx = m68k::low(*d0);
    const s16 dy = s16(m68k::low(*d1));
    if (dy == 0) {
        m68k::set_low(*d2, 512);
        return;
    }
    if (dy > 0) {
        const u16 ady = u16(dy);
        if (below(adx, ady)) m68k::set_low(*d2, u16(256 + eighth_ratio(d0, adx, ady)));
        else m68k::set_low(*d2, u16(512 - eighth_ratio(d1, ady, adx)));
        return;
    }
    m68k::set_low(*d1, u16(-dy));
    const u16 ady = m68k::low(*d1);
    if (below(adx, ady)) m68k::set_low(*d2, u16(768 - eighth_ratio(d0, adx, ady)));
    else m68k::set_low(*d2, u16(512 + eighth_ratio(d1, ady, adx)));
}

// D0.w = dx, D1.w = dy; D2.w := the angle, 0 to 1024. The zero vector
// clears the whole of D2. The register divided holds remainder:quotient.
QZ_ROUTINE(0x014EC6, Mot_Atan2, (u32* d0, u32* d1, u32* d2))
{
    const s16 dx = s16(m68k::low(*d0)), dy = s16(m68k::low(*d1));
    if (dx < 0) return hc_Mot_Atan2_LeftHalf(d0, d1, d2);
    if (dx > 0) return hc_Mot_Atan2_RightHalf(d0, d1, d2);
    if (dy < 0) return hc_Mot_Atan2_Up(d2);
    if (dy > 0) return hc_Mot_Atan2_Down(d2);
    hc_Mot_Atan2_Zero(d2);
}

// D2.w, D3.w = the source point, D4.w = N, A0 = the player's record;
// D2.w := the nearest of N directions toward the point 16 pixels below the
// player, halves going up; D2's high word is kept. A delta of 0 counts as 1
// (the whole register), so a point level with the source lies just below
// it and one straight above or below lies just to its right.
QZ_ROUTINE(0x014F78, Mot_DirToPlayer, (u32* d0, u32* d1, u16* d2, u16 d3, u16 d4, u32 a0))
{
    m68k::set_low(*d0, u16(mem_read16(a0 + k_player_x) - *d2));
    if (m68k::low(*d0) == 0) *d0 = 1;
    m68k::set_low(*d1, u16(mem_read16(a0 + k_player_y) + k_aim_below - d3));
    if (m68k::low(*d1) == 0) *d1 = 1;
    const u16 octant = u16(d4 * 32);  // an eighth of a turn in 1/256ths of a direction
    const s16 dx = s16(m68k::low(*d0)), dy = s16(m68k::low(*d1));
    if (dx < 0) m68k::set_low(*d0, u16(-dx));
    if (dy < 0) m68k::set_low(*d1, u16(-dy));
    const u16 adx = m68k::low(*d0), ady = m68k::low(*d1);
    const bool steep = below(adx, ady);
    u16 q = steep ? octant_ratio(d0, adx, ady, octant) : octant_ratio(d1, ady, adx, octant);
    u16 m;
    if (dx > 0) {
        if (dy < 0) m = steep ? q : u16(2 * octant - q);
        else m = steep ? u16(4 * octant - q) : u16(2 * octant + q);
    } else {
        if (!steep) m68k::set_low(*d1, u16(q + 2 * octant));
        if (dy > 0) m = steep ? u16(4 * octant + q) : u16(6 * octant - q);
        else m = steep ? u16(8 * octant - q) : u16(6 * octant + q);
    }
    u16 direction = u16(m + 128) >> 8;
    if (s16(direction) >= s16(d4)) direction = u16(direction - d4);
    *d2 = direction;
}

// D0.w = the current direction, D1.w = N, D2.w = the target; D0.w := one
// step toward the target the shorter way (up when it is half a turn away),
// D2.w := target - current, D3.w := half a turn signed as that difference.
// Equal directions leave D0 and D3.
QZ_ROUTINE(0x01501C, Mot_StepDirToward, (u16* d0, u16 d1, u16* d2, u16* d3))
{
    *d2 = u16(*d2 - *d0);
    if (*d2 == 0) return;
    u16 half = d1 >> 1;
    if (s16(*d2) < 0) half = u16(-half);
    *d3 = half;
    if (s16(*d2) > s16(half)) {
        *d0 = u16(*d0 - 1);
        if (s16(*d0) < 0) *d0 = u16(*d0 + d1);
    } else {
        *d0 = u16(*d0 + 1);
        if (s16(*d0) >= s16(d1)) *d0 = u16(*d0 - d1);
    }
}
