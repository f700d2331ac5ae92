// Road pieces: their placement far down the road, the per-frame move
// toward the viewer with the projection through the road renderer's
// segment table and the drawing, the start of a hazard's script and the
// hazard's hit routine. A piece's X is its lateral road position, its Y
// its distance ahead; it is drawn while 0 <= Y < 2240.
#include "game/actors/actors.h"
#include "game/motion/m68k_math.h"
#include "game/sprites/sprites.h"
#include "game/stage3/stage3.h"
#include "qz_routines.h"

using namespace road;
using m68k::set_low;

namespace {

constexpr u32 k_vm2_enter = 0x0007FE;
constexpr u32 k_hazard_script = 0x03DE22;
constexpr u32 k_apply_knock_speed = 0x0105D0;
// The sprite frame for each distance: entry (Y + 184) >> 4.
constexpr u32 k_distance_frames = 0x03DF04;
constexpr u16 k_road_far = 2240, k_road_near = 2112;
constexpr u16 k_segment_length = 128;
// Frame offsets (2k) past which a piece is drawn behind the sorted
// sprites, and past which it is in the hit zone (56 <= Y < 136).
constexpr u16 k_back_beyond = 38, k_hit_zone_beyond = 29;
constexpr u8 k_struck_hold = 15;

void place(u32* d0, Vm2Obj* a6, u16 distance)
{
    a6->y = u16(RoadAdvance() - RoadPhase() + distance);
    *d0 = 0;
}

}  // namespace

QZ_ROUTINE(0x03DDD2, Stage3_RoadPlaceAtHorizon, (u32* d0, Vm2Obj* a6)) { place(d0, a6, k_road_far); }

// One segment closer than the horizon.
QZ_ROUTINE(0x03DDE6, Stage3_RoadPlaceNear, (u32* d0, Vm2Obj* a6)) { place(d0, a6, k_road_near); }

// One frame held, then the hazard's script goes on.
QZ_ROUTINE(0x03DE18, Boss_Moltrip_RoadHazardInit, (Vm2Sprite* a5))
{
    a5->frame_count = 1;
    qz::flow::jump_script(k_vm2_enter, k_hazard_script);
}

// A hit that counts holds the piece's attack boxes, throws it one segment
// back down the road and knocks its striker.
QZ_ROUTINE(0x03DE62, Boss_Moltrip_RoadHazardHit,
           (u32* d0, u32* d1, [[maybe_unused]] u32* d2, [[maybe_unused]] u32* d3, [[maybe_unused]] u32* d4,
            [[maybe_unused]] u32* d5, [[maybe_unused]] u32* d6, [[maybe_unused]] u32* d7,
            [[maybe_unused]] u32* a0, u32 a2, [[maybe_unused]] u32 a3, Vm2Block* a4,
            [[maybe_unused]] u32 a5, Vm2Obj* a6))
{
    u16 id = u16(*d1);
    u32 a1 = 0;
    qz::Flags cc{};
    Hitbox_CanHitTarget(d0, &id, &a1, a2, &cc);
    set_low(*d1, id);
    if (!cc.z) return;
    a4->attack_hold = k_struck_hold;
    a6->y = u16(a6->y + k_segment_length);
    qz::flow::jump(k_apply_knock_speed);
}

// D0: 2 outside the drawn range (neither moved nor drawn), 1 drawn in the
// hit zone, 0 drawn elsewhere.
QZ_ROUTINE(0x03DE80, Boss_Moltrip_RoadHazardPlace,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u16* d5, u16* d6, u16* d7, u32* a1, Vm2Sprite* a5,
            Vm2Obj* a6))
{
    const u16 w = u16(a6->y - RoadAdvance());
    *d7 = w;
    if (w >= k_road_far) {
        *d0 = 2;
        return;
    }
    a6->y = w;

    const u16 sum = u16(w + 192 + RoadPhase());
    set_low(*d0, u16((sum >> 4) & 0xFF8));
    const u32 record = 0xFFFF0000u | u16(k_road_segments + u16(*d0));
    const RoadSegment& seg = *at<RoadSegment>(record);
    *a1 = record + 6;
    *d6 = seg.priority < seg.screen_y ? 0 : 0x8000;
    *d5 = u16(seg.screen_y + RoadSpriteCentreY());
    set_low(*d4, u16(a6->x + seg.shift));
    const s32 product = s32(s16(*d4)) * s32(seg.scale.get());
    *d4 = m68k::swap(u32(product) << 4);
    set_low(*d4, u16(*d4 + RoadSpriteCentreX()));
    a6->drawn_x = u16(*d4);
    a6->drawn_y = *d5;

    const u16 offset = u16((u16(w + 184) >> 4) * 2);
    *d7 = offset;
    u16 frame = mem_read16(k_distance_frames + offset);
    set_low(*d2, a5->frames[0]);
    u32 a0 = 0;
    Spr_ChangeFrame(d0, &frame, d2, d3, &a0, a1);
    set_low(*d1, frame);
    a5->frames[0] = frame;

    qz::Flags cc{};
    if (offset > k_hit_zone_beyond) {
        u16 d0w = u16(*d0);
        Spr_AddBack(&d0w, d1, u16(*d4), *d5, *d6, a0, *a1, &cc);
        *d0 = offset > k_back_beyond ? 0 : 1;
    } else {
        u16 d1w = u16(*d1);
        Spr_AddFront(d0, &d1w, u16(*d4), *d5, *d6, &a0, &cc);
        set_low(*d1, d1w);
        *d0 = 0;
    }
}
