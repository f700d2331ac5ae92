// Sign blasts on the street: a blast marks one of the four facade signs
// blasted (the V-int redraws it), plays sound 19 and throws a group of 18
// fragments that fly, spin through six frames and fall for 69 turns. The
// fragments are scenery: nothing here tests collisions.
#include "game/stage1/stage1.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_debris_run = 0x020A12, k_debris_table = 0x02095E;
constexpr u32 k_unlink_free_with_blocks = 0x008A3A;
constexpr u16 k_sign_sfx = 19;
constexpr u16 k_debris_blocks = 7, k_debris_turns = 70;
constexpr s32 k_gravity = 0x7000;

u32 block_address(u16 handle) { return u32(s32(s16(handle))); }

}  // namespace

// The long at (A1) becomes the blast's return address: the blast ends in
// that routine, whose own return reaches the blast's caller.
QZ_ROUTINE(0x020866, Stage1_BlastSignChained,
           (u32* d0, u32* d1, u16 d4, u16* d5, u16* d6, u32* d7, u32 a1, u32 a6))
{
    qz::flow::push_long(mem_read32(a1));
    hc_Stage1_BlastSignAt(d0, d1, d4, d5, d6, d7, a6);
}

// The sign by the facade position of world X: up to 0 the first slot,
// then 168 px each. A full pool costs only the fragments.
QZ_ROUTINE(0x020868, Stage1_BlastSignAt, (u32* d0, u32* d1, u16 d4, u16* d5, u16* d6, u32* d7, u32 a6))
{
    (void)a6;
    const s16 x = s16(d4);
    const s16 f = s16(x + (x >> 3) - (x >> 5) - u16(360u * u16(FacadePeriod().get())));
    *d0 = (*d0 & 0xFFFF0000u) | u16(f);
    const u32 slot = f <= 0 ? 0 : f <= 168 ? 1 : f <= 336 ? 2 : 3;
    *d1 = slot;
    SignWanted()[slot] = k_sign_blasted;
    *d5 = 150;
    *d6 = 0x2000;
    u32 a0 = 0, a1 = 0, a2 = 0, a3 = 0, a4 = 0, a5 = 0, group = 0;
    Stage1_SpawnSignDebris(d1, d4, *d5, *d6, d7, &a0, &a1, &a2, &a3, &a4, &a5, &group);
    *d0 = k_sign_sfx;
    Snd_PlaySfx(d0);
    *d0 = 0;
}

QZ_ROUTINE(0x0208BE, Stage1_SpawnSignDebris,
           (u32* d1, u16 d4, u16 d5, u16 d6, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6))
{
    u32 d0 = 0;
    u16 d1w = u16(*d1), d7w = k_debris_blocks;
    *d7 = k_debris_blocks;
    *a0 = k_debris_run;
    Obj_NewMulti(&d0, &d1w, &d7w, a0, a1, a2, a6);
    *d1 = (*d1 & 0xFFFF0000u) | d1w;
    *d7 = (*d7 & 0xFFFF0000u) | d7w;
    if (d0 != 0) return;
    SignDebrisObj& group = *at<SignDebrisObj>(*a6);
    group.frame = 0;
    group.turns = k_debris_turns;
    *a3 = k_debris_table;
    for (u32 k = 0; k < 6; ++k) {
        *a4 = *a6 + 8 + 2 * k;
        *a5 = block_address(group.block[k]);
        for (int i = 0; i < 3; ++i) hc_Stage1_InitSignDebris(d1, d4, d5, d6, a3, a5);
    }
    *a4 = *a6 + 20;
    *d7 = 0x0000FFFF;
}

// One fragment from one 10-byte table entry, around the blast point, with
// random spin and a random spread of its speed.
QZ_ROUTINE(0x0208F8, Stage1_InitSignDebris, (u32* d1, u16 d4, u16 d5, u16 d6, u32* a3, u32* a5))
{
    SignDebrisPiece& p = *at<SignDebrisPiece>(*a5);
    const u32 e = *a3;
    p.frame = mem_read16(e);
    p.rate = u8(128 + (Rand_Next() & 63));
    p.anim = 0;
    mem_write16(*a5 + 4, u16(mem_read16(e + 2) + d4));
    mem_write16(*a5 + 12, u16(mem_read16(e + 4) + d5));
    *d1 = u32(s32(s16(mem_read16(e + 6))) * 256);
    p.vel_x = s32(*d1 + Rand_Next());
    const u16 up = u16(Rand_Next());
    *d1 = u32(s32(s16(mem_read16(e + 8))) * 256) - 6u * up;
    p.vel_y = s32(*d1);
    p.attr = d6;
    *a3 += 10;
    *a5 += 24;
}

// 69 turns of steps, then the group's art and blocks are given back on
// the 70th.
QZ_ROUTINE(0x020A12, Stage1_SignDebrisRun,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a4,
            u32 a6))
{
    SignDebrisObj& group = *at<SignDebrisObj>(a6);
    const s16 n = s16(group.turns.get());
    group.turns = u16(n - 1);
    if (n <= 1) {
        u16 d0w = u16(*d0), d2w = group.frame;
        Spr_ReleaseFrame(&d0w, &d2w, a0);
        *d0 = (*d0 & 0xFFFF0000u) | d0w;
        *d2 = (*d2 & 0xFFFF0000u) | d2w;
        return qz::flow::jump(k_unlink_free_with_blocks);
    }
    for (u32 k = 0; k < 6; ++k) {
        qz::flow::push_long(*d7);  // the block count, kept on the stack across the steps
        *a4 = a6 + 8 + 2 * k;
        u32 a5 = block_address(group.block[k]);
        for (int i = 0; i < 3; ++i) {
            u16 w1 = u16(*d1), w2 = u16(*d2), w4 = u16(*d4), w5 = u16(*d5), w6 = u16(*d6);
            hc_Stage1_StepSignDebris(d0, &w1, &w2, d3, &w4, &w5, &w6, a0, a1, &a5, a6);
            *d1 = (*d1 & 0xFFFF0000u) | w1;
            *d2 = (*d2 & 0xFFFF0000u) | w2;
            *d4 = (*d4 & 0xFFFF0000u) | w4;
            *d5 = (*d5 & 0xFFFF0000u) | w5;
            *d6 = (*d6 & 0xFFFF0000u) | w6;
        }
        *d7 = qz::flow::pop_long();
    }
    *a4 = a6 + 20;
    *d7 = (*d7 & 0xFFFF0000u) | 0xFFFF;
}

QZ_ROUTINE(0x020A48, Stage1_StepSignDebris,
           (u32* d0, u16* d1, u16* d2, u32* d3, u16* d4, u16* d5, u16* d6, u32* a0, u32* a1, u32* a5, u32 a6))
{
    SignDebrisPiece& p = *at<SignDebrisPiece>(*a5);
    SignDebrisObj& group = *at<SignDebrisObj>(a6);
    p.x = s32(u32(p.x.get()) + u32(p.vel_x.get()));
    p.vel_y = s32(u32(p.vel_y.get()) + u32(k_gravity));
    p.y = s32(u32(p.y.get()) + u32(p.vel_y.get()));
    const unsigned acc = unsigned(p.acc) + p.rate;
    p.acc = u8(acc);
    if (acc > 0xFF) p.anim = u16(p.anim + 10 <= 59 ? p.anim + 10 : p.anim - 50);
    *d1 = u16(p.anim + p.frame);
    u32 held = (u32(*d2) & 0xFFFF0000u) | group.frame;
    Spr_ChangeFrame(d0, d1, &held, d3, a0, a1);
    *d2 = u16(held);
    group.frame = *d1;
    *d4 = u16(u32(p.x.get()) >> 16);
    *d5 = u16(u32(p.y.get()) >> 16);
    *d6 = p.attr;
    qz::Flags cc = qz::bridge::flags_from_sr();
    Spr_AddFront(d0, d1, *d4, *d5, *d6, a0, &cc);
    *a5 += 24;
}
