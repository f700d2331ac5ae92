#include "tests/game/sprites/sprite_stand_ins.h"

#include <cmath>
#include <numbers>

#include "game/sprites/sprites.h"
#include "qz_routines.h"

namespace vt::test {

SpriteLog& sprite_log()
{
    static SpriteLog log;
    return log;
}

void reset_sprite_log() { sprite_log() = SpriteLog{}; }

namespace {

u16 draw(std::deque<std::uint16_t>& words)
{
    if (words.empty()) return 0;
    const u16 w = words.front();
    words.pop_front();
    return w;
}

void add(SprList list, u16 x, u16 y, u16 attr, u16 key, u32 frame)
{
    sprite_log().adds.push_back({list, s16(x), s16(y), attr, key, frame});
}

}  // namespace
}  // namespace vt::test

using namespace vt::test;

// The same art: nothing changes. Other art: taken (or, refused, the held
// frame stays in D1 and A0).
QZ_ROUTINE(0x007EF6, Spr_ChangeFrame, (u32* d0, u16* d1, u32* d2, u32* d3, u32* a0, u32* a1))
{
    (void)d3;
    (void)a1;
    sprite_log().changes.push_back((u32(*d1) << 16) | u16(*d2));
    const bool same = stand_in_art(*d1) == stand_in_art(u16(*d2));
    if (!same && sprite_log().refuse_art) *d1 = u16(*d2);
    *a0 = spr_frame_address(*d1);
    *d0 = (*d0 & 0xFFFF0000u) | stand_in_art(*d1);
}

QZ_ROUTINE(0x007A4A, Spr_AddSorted,
           (u16* d0, u32* d1, u32* d2, u16 d4, u16 d5, u16 d6, u16 d7, u32 a0, u32 a1, u32 a2, qz::Flags* cc))
{
    (void)d0, (void)d1, (void)d2, (void)a1, (void)a2, (void)cc;
    add(SprList::sorted, d4, d5, d6, d7, a0);
}

QZ_ROUTINE(0x007B1C, Spr_AddBack, (u16* d0, u32* d1, u16 d4, u16 d5, u16 d6, u32 a0, u32 a1, qz::Flags* cc))
{
    (void)d0, (void)d1, (void)a1, (void)cc;
    add(SprList::back, d4, d5, d6, 0, a0);
}

QZ_ROUTINE(0x007B50, Spr_AddFront, (u32* d0, u16* d1, u16 d4, u16 d5, u16 d6, u32* a0, qz::Flags* cc))
{
    (void)d0, (void)d1, (void)cc;
    add(SprList::front, d4, d5, d6, 0, *a0);
}

QZ_ROUTINE(0x008000, Spr_ReleaseFrame, (u16* d0, u16* d2, u32* a0))
{
    *d0 = 0xDEAD;
    *a0 = 0;
    sprite_log().released.push_back(*d2);
}

QZ_ROUTINE_R_NZ(0x00995A, Rand_Next, (), u32, d0) { return u32(s32(s16(draw(sprite_log().rand_words)))); }

QZ_ROUTINE(0x00998E, Rand_Below, (u32* d0)) { *d0 = (u32(draw(sprite_log().below_words)) * u16(*d0)) >> 16; }

QZ_ROUTINE(0x009982, Rand_Signed, (u32* d0))
{
    *d0 = u32((s32(s16(*d0)) * s16(draw(sprite_log().below_words))) >> 16);
}

// As promised: the nearest of u directions a turn from (D2, D3) to the
// player's (X, Y + 16), numbered from 0 (right) clockwise (down), u
// wrapping to 0; D0 and D1 scratch.
QZ_ROUTINE(0x014F78, Mot_DirToPlayer, (u32* d0, u32* d1, u16* d2, u16 d3, u16 d4, u32 a0))
{
    const int dx = s16(mem_read16(a0 + 46)) - s16(*d2), dy = s16(mem_read16(a0 + 50)) + 16 - s16(d3);
    double turn = std::atan2(double(dy), double(dx)) / (2 * std::numbers::pi);
    if (turn < 0) turn += 1;
    const long n = std::lround(turn * d4);
    *d2 = u16(n >= d4 ? 0 : n);
    *d0 = 0x0D0D0D0D;
    *d1 = 0x0D1D1D1D;
}

namespace {
void palette(u32 line, u32* a0, u32* a1, qz::Flags* cc)
{
    sprite_log().palettes.push_back((line << 24) | (*a0 & 0xFFFFFF));
    *a0 += 32;
    *a1 = 0xA1A1A1A1;
    cc->z = true;
}
}  // namespace

QZ_ROUTINE(0x00ABE6, Pal_LoadLine1, (u32* a0, u32* a1, qz::Flags* cc)) { palette(1, a0, a1, cc); }
QZ_ROUTINE(0x00AC02, Pal_LoadLine2, (u32* a0, u32* a1, qz::Flags* cc)) { palette(2, a0, a1, cc); }
QZ_ROUTINE(0x00AC1E, Pal_LoadLine3, (u32* a0, u32* a1, qz::Flags* cc)) { palette(3, a0, a1, cc); }

// The destruction code linked in for the box tests tells a spawn group when
// a member goes; no test here has groups.
QZ_ROUTINE(0x006F9A, SpawnAction_GroupMemberGone, (u16 d1)) { (void)d1; }
