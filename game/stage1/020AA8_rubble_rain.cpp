// Rubble rain: a director that for 1,400 turns drops a piece of rubble
// every seventh turn at a random place along the top of the view, cycling
// through a ROM list of rubble kinds; each piece falls freely for a while,
// then moves through the scene's airborne terrain routine, bounces off the
// floor and is removed once it is below line 256.
#include "game/stage1/stage1.h"
#include "game/world/world.h"
#include "qz_routines.h"
#include "runtime/dispatch.h"

namespace {

constexpr u32 k_rain_run = 0x020ACE, k_piece_run = 0x020B54, k_kind_list = 0x020C26;
constexpr u32 k_unlink_free = 0x008ABE, k_add_back = 0x007B1C;
constexpr s16 k_rain_turns = 1400, k_spawn_every = 6, k_bounce_free = 50;

u16 whole(s32 v) { return u16(u32(v) >> 16); }
void set_low(u32& reg, u16 w) { reg = (reg & 0xFFFF0000u) | w; }

}  // namespace

QZ_ROUTINE(0x020AA8, Stage1_StartRubbleRain, (u32* d0))
{
    u32 rain = 0;
    Obj_NewClear(d0, k_rain_run, &rain);
    if (*d0 != 0) return;
    RubbleRainObj& r = *at<RubbleRainObj>(rain);
    r.kinds = k_kind_list;
    r.turns = k_rain_turns;
    r.countdown = k_spawn_every;
    *d0 = 0;
}

QZ_ROUTINE(0x020ACE, Stage1_RubbleRainRun, (u32* d0, u32* a0, u32* a1, u32* a6))
{
    const u32 director = *a6;
    RubbleRainObj& r = *at<RubbleRainObj>(director);
    r.turns = s16(r.turns - 1);
    if (r.turns < 0) return qz::flow::jump(k_unlink_free);
    r.countdown = s16(r.countdown - 1);
    if (r.countdown >= 0) return;
    r.countdown = k_spawn_every;
    *a0 = k_piece_run;
    Obj_New(d0, a0, a1, a6);
    const u32 piece = *a6;
    *a6 = director;
    if (*d0 != 0) return;
    RubblePieceObj& p = *at<RubblePieceObj>(piece);
    // 150 px either side of the view's centre, along its top edge.
    const u16 rand = u16(Rand_Next());
    p.x = s32(u32(s32(s16(rand)) * 300) + 0x00A00000u + u32(CameraX().get()));
    p.y = CameraY().get();
    u32 cursor = r.kinds;
    u32 kind = mem_read32(cursor);
    cursor += 4;
    if (kind == 0) {
        cursor = k_kind_list;
        kind = mem_read32(cursor);
        cursor += 4;
    }
    r.kinds = cursor;
    p.free = s16(mem_read16(kind));
    p.vel_y = s32(mem_read32(kind + 2));
    p.acc_y = s32(mem_read32(kind + 6));
    p.anim = kind + 10;
    p.frame = 0;
    p.phase = 0;
    p.vel_x = 0;
    p.acc_x = 0;
    *d0 = (*d0 & 0xFFFF0000u) | rand;
}

QZ_ROUTINE(0x020B54, Stage1_RubblePieceRun,
           (u32* d0, u32* d1, u32* d2, u32* d4, u32* d5, u16* d6, u16* d7, u32* a0, u32* a1, u32 a6))
{
    RubblePieceObj& p = *at<RubblePieceObj>(a6);
    p.vel_x = s32(u32(p.vel_x.get()) + u32(p.acc_x.get()));
    p.vel_y = s32(u32(p.vel_y.get()) + u32(p.acc_y.get()));
    p.free = s16(p.free - 1);
    if (p.free >= 0) {
        p.x = s32(u32(p.x.get()) + u32(p.vel_x.get()));
        p.y = s32(u32(p.y.get()) + u32(p.vel_y.get()));
    } else {
        // The step goes through the terrain routine, which moves the
        // whole pixels; the fractions are kept here.
        const u32 nx = u32(p.x.get()) + u32(p.vel_x.get()), ny = u32(p.y.get()) + u32(p.vel_y.get());
        mem_write16(a6 + 34, u16(nx));
        mem_write16(a6 + 38, u16(ny));
        set_low(*d1, u16(u16(nx >> 16) - whole(p.x)));
        set_low(*d2, u16(u16(ny >> 16) - whole(p.y)));
        set_low(*d4, whole(p.x));
        set_low(*d5, whole(p.y));
        u32 r3 = 0, r6 = 0, r7 = 3, ra2 = 0, ra3 = 0, ra4 = 0, ra5 = 0, ra6 = a6;
        Op4TerrainFn(TerrainRoutines()[0], d0, d1, d2, &r3, d4, d5, &r6, &r7, a0, a1, &ra2, &ra3, &ra4, &ra5, &ra6);
        *d6 = u16(r6);
        *d7 = u16(r7);
        mem_write16(a6 + 32, u16(*d4));
        mem_write16(a6 + 36, u16(*d5));
        if (*d7 != 0) {
            p.free = k_bounce_free;
            p.vel_y = s32(0u - u32(p.vel_y.get() >> 1));
            p.vel_x = s32(2 * s32(s16(u16(Rand_Next()))));
        }
    }
    if (s16(whole(p.y)) > 256) {
        u16 d0w = u16(*d0), d2w = p.frame;
        Spr_ReleaseFrame(&d0w, &d2w, a0);
        set_low(*d0, d0w);
        set_low(*d2, d2w);
        return qz::flow::jump(k_unlink_free);
    }
    const u32 list = p.anim;
    u16 phase = u16(p.phase + mem_read16(list));
    const s16 limit = s16(mem_read16(list + 2));
    if (s16(phase) >= limit) phase = u16(phase - limit);
    p.phase = phase;
    u16 frame = mem_read16(list + 4 + 2 * u32(phase >> 8));
    set_low(*d1, frame);
    set_low(*d2, p.frame);
    u32 d3 = 0;
    Spr_ChangeFrame(d0, &frame, d2, &d3, a0, a1);
    set_low(*d1, frame);
    p.frame = frame;
    set_low(*d4, whole(p.x));
    set_low(*d5, whole(p.y));
    *d6 = 0x8000;  // the priority bit
    qz::flow::jump(k_add_back);
}
