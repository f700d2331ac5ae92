// Stage 3's section runners (backlot, cat-head arena, mushroom forest,
// spotted room, card hall: one shape, a row each) and its scroll effects:
// the spotted room's swaying plane A (a line
// shear and a column shear that together turn the plane by a small angle,
// with the top and bottom bands drifting in perspective) and the card hall's
// floor ramp (the nearer a floor line, the faster it scrolls with the view).
// They only fill the scroll tables; the V-int sends them.
#include "game/motion/m68k_math.h"
#include "game/players/players.h"
#include "game/stage3/stage3.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"

namespace {

u16 hi(u32 v) { return u16(v >> 16); }

// The column words as the routine's short addresses give them.
constexpr u32 k_columns_a = 0xFF000000u | k_column_scroll, k_columns_b = k_columns_a + 40;
// The two line tables side by side: the only words the card hall's ramp
// may write whatever the view Y.
constexpr u32 k_line_tables_end = k_line_scroll_b + 2 * k_screen_lines;

// A run of line words from *a0: the high word of d0, then d0 += *d1 and
// *d1 += d2 after each. Words outside the two line tables are dropped.
void ramp_in_tables(u32* d0, u32* d1, u32 d2, int count, u32* a0)
{
    for (int i = 0; i < count; ++i) {
        const u32 a = *a0 & 0x00FFFFFFu;
        if (a >= (k_line_scroll_a & 0x00FFFFFFu) && a < (k_line_tables_end & 0x00FFFFFFu))
            mem_write16(*a0, hi(*d0));
        *a0 += 2;
        *d0 += *d1;
        *d1 += d2;
    }
}

using lift::jsr;
using lift::Regs;

constexpr u32 k_play_music = 0x00A1BE, k_init_stage = 0x0099D4, k_pal_line0 = 0x00ABCA, k_pal_line3 = 0x00AC1E,
              k_vm6_run = 0x0070A4, k_layer_draw_screen = 0x012942, k_vint_obj_new = 0x008B7E,
              k_load_triggers = 0x012DC2, k_update_view = 0x0093DC, k_lock_here = 0x0093AE;
constexpr u32 k_frame_begin = 0x009B86, k_run_world = 0x009BC0, k_run_world_layer_a = 0x009BD4,
              k_frame_end = 0x009BF0, k_layer_scroll_step = 0x012A28, k_run_parallax = 0x0097F0,
              k_trigger_run = 0x012E02, k_obj_run_list = 0x0087B6, k_track_x = 0x00943E;
constexpr u32 k_flush_tiles_if_idle = 0x012CBE, k_stage_palette = 0x015634, k_palette3 = 0x03FDE8;
constexpr u32 k_cat_head_scroll = 0x03B91E, k_spotted_init = 0x040258, k_spotted_scroll = 0x040272,
              k_card_hall_scroll = 0x040460;

void update_view(Regs& r) { jsr(k_update_view, r); }
void lock_here(Regs& r) { jsr(k_lock_here, r); }
void spotted_room_set_up(Regs& r)
{
    jsr(k_spotted_init, r);
    jsr(k_lock_here, r);
}

// The world step with layer A streamed and the parallax bands of list A5.
void layer_frame(Regs& r, u32 parallax)
{
    jsr(k_run_world_layer_a, r);
    r.a[6] = k_layer_a;
    jsr(k_layer_scroll_step, r);
    r.a[5] = parallax;
    jsr(k_run_parallax, r);
}
void backlot_frame(Regs& r) { layer_frame(r, 0x00974E); }
void forest_frame(Regs& r) { layer_frame(r, 0x00976C); }
void cat_head_frame(Regs& r)
{
    jsr(k_run_world, r);
    jsr(k_cat_head_scroll, r);
}
// The world step without the free camera: triggers, objects, camera.
void spotted_room_frame(Regs& r)
{
    jsr(k_trigger_run, r);
    jsr(k_obj_run_list, r);
    jsr(k_track_x, r);
    jsr(k_spotted_scroll, r);
}
void card_hall_frame(Regs& r)
{
    jsr(k_run_world_layer_a, r);
    jsr(k_card_hall_scroll, r);
    r.a[5] = 0x00978E;
    jsr(k_run_parallax, r);
}

constexpr sections::SectionRunner k_backlot{14,   0x03FE08, 0,    k_palette3, 0x03FE44, true,
                                            0x033CBE, update_view, true, backlot_frame};
constexpr sections::SectionRunner k_cat_head{4,     0x03FF2A, 208,  0, 0x03FF66, false,
                                             0x033F20, lock_here, false, cat_head_frame};
constexpr sections::SectionRunner k_forest{14,   0x040018, 0,    k_palette3, 0x040054, true,
                                           0x033F30, update_view, true, forest_frame};
constexpr sections::SectionRunner k_spotted_room{10,      0x04017A, 0,    k_palette3, 0x0401B6,         false,
                                                 0x03412E, spotted_room_set_up, true, spotted_room_frame};
constexpr sections::SectionRunner k_card_hall{10,   0x04036E, 156,   k_palette3, 0x0403AA, false,
                                              0x034142, nullptr, false, card_hall_frame};

}  // namespace

[[noreturn]] void sections::run_section(const SectionRunner& row, u32* d1, u32* d3, u32* d4, u32* d5, u32* d6,
                                        u32* a1, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6)
{
    // D0, D2, D7 and A0 are the runner's own and start at 0.
    Regs r{{0, *d1, 0, *d3, *d4, *d5, *d6, 0}, {0, *a1, *a2, *a3, *a4, *a5, *a6}};
    m68k::set_low(r.d[0], row.song);
    jsr(k_play_music, r);
    r.a[6] = row.scene;
    jsr(k_init_stage, r);
    if (row.flat_floor_y) FlatFloorY() = row.flat_floor_y;
    r.a[0] = k_stage_palette;
    jsr(k_pal_line0, r);
    if (row.palette3) {
        r.a[0] = row.palette3;
        jsr(k_pal_line3, r);
    }
    r.a[6] = row.jobs;
    jsr(k_vm6_run, r);
    if (row.draw_layer_a) {
        r.a[6] = k_layer_a;
        jsr(k_layer_draw_screen, r);
        r.a[0] = k_flush_tiles_if_idle;  // a full pool leaves the section without it
        jsr(k_vint_obj_new, r);
    }
    r.a[0] = row.triggers;
    jsr(k_load_triggers, r);
    if (row.after_triggers) row.after_triggers(r);
    if (row.fill_health) {
        PlayerRecOf(0).health = k_player_full_health;
        PlayerRecOf(1).health = k_player_full_health;
    }
    for (;;) {
        jsr(k_frame_begin, r);
        row.frame_steps(r);
        jsr(k_frame_end, r);
    }
}

QZ_ROUTINE(0x03FE94, Stage3_RunBacklot,
           (u32* d1, u32* d3, u32* d4, u32* d5, u32* d6, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    sections::run_section(k_backlot, d1, d3, d4, d5, d6, a1, a2, a3, a4, a5, a6);
}

QZ_ROUTINE(0x03FFBE, Stage3_RunCatHeadBoss,
           (u32* d1, u32* d3, u32* d4, u32* d5, u32* d6, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    sections::run_section(k_cat_head, d1, d3, d4, d5, d6, a1, a2, a3, a4, a5, a6);
}

QZ_ROUTINE(0x0400E4, Stage3_RunMushroomForest,
           (u32* d1, u32* d3, u32* d4, u32* d5, u32* d6, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    sections::run_section(k_forest, d1, d3, d4, d5, d6, a1, a2, a3, a4, a5, a6);
}

QZ_ROUTINE(0x0401DA, Stage3_RunSpottedRoom,
           (u32* d1, u32* d3, u32* d4, u32* d5, u32* d6, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    sections::run_section(k_spotted_room, d1, d3, d4, d5, d6, a1, a2, a3, a4, a5, a6);
}

QZ_ROUTINE(0x0403F6, Stage3_RunCardHall,
           (u32* d1, u32* d3, u32* d4, u32* d5, u32* d6, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    sections::run_section(k_card_hall, d1, d3, d4, d5, d6, a1, a2, a3, a4, a5, a6);
}

QZ_ROUTINE(0x040258, Stage3_SpottedRoomInitScroll, ())
{
    ScrollMode() = 0x2C;
    SpottedRoomSway().angle = 0x0B00;
    SpottedRoomSway().speed = 0x0020;
}

QZ_ROUTINE(0x040272, Stage3_SpottedRoomScroll,
           (u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* a2, u32* a3))
{
    SpottedRoomSwayRec& s = SpottedRoomSway();
    const s16 speed = s16(s.speed + (s.angle < 0 ? 4 : -4));
    s.speed = speed;
    const s16 angle = s16(s.angle + speed);
    s.angle = angle;
    const u32 a = u32(s32(angle));

    if (s.drift_speed >= -0x3FFFF) s.drift_speed = s.drift_speed - 0x1000;
    s32 p = s32(u32(s.drift_pos.get()) + u32(s.drift_speed.get()));
    if (p > 0x27FFFF) p -= 0x500000;
    if (p < -0x27FFFF) p += 0x500000;
    s.drift_pos = p;
    const u32 q = u32(s32(s16(p / 146)));
    u32 band = u32(p) - 0x200000;

    // Per line: the band term plus (L - 112) x a.
    u32 shear = 0u - 112u * a;
    u32 out = 0;
    *a2 = k_line_scroll_a;
    for (int line = 0; line < k_screen_lines; ++line) {
        out = m68k::swap(band + shear);
        mem_write16(*a2, u16(out));
        *a2 += 2;
        shear += a;
        if (line < 88)
            band -= q;
        else if (line >= 136)
            band += q;
    }
    // Per 16-px column: 16 px down plus (16 c - 168) x a.
    u32 col = 0x100000u - 168u * a;
    *a3 = k_columns_a;
    for (int c = 0; c < 20; ++c) {
        mem_write16(*a3, hi(col));
        *a3 += 2;
        col += 16u * a;
    }
    *d1 = 16u * a;
    *d2 = 112u * a;
    *d3 = q;
    *d4 = band;
    *d5 = out;
    *d6 = col;
    // A3 ends at plane B's columns, the end of plane A's.
    *a3 = k_columns_b;
}

QZ_ROUTINE(0x040460, Stage3_CardHallFloorScroll,
           (u32* d0, u32* d1, u32* d2, [[maybe_unused]] u32 d3, u16* d7, [[maybe_unused]] u32* a1))
{
    const u32 x = u32(Camera().view_x.get());
    const u32 t = (x + (x >> 2) + (x >> 4)) >> 8;
    const u32 n = t / 0x6000, b = (t % 0x6000) * 256;
    const u32 e = b / 159;
    const s16 y = s16(hi(u32(Camera().view_y.get())));
    u32 a0 = u32(s32(k_line_scroll_a + 2 * 104) - 2 * s32(y));

    // The far 80 lines: a linear ramp from B x 80/159 to B (plus half a pixel).
    *d0 = 79 * e - b - 0x8000;
    *d1 = 0u - e;
    if (y >= -224 && y <= 104) {
        Mem_FillRamp(d0, *d1, 80, &a0);
    } else {
        ramp_in_tables(d0, d1, 0, 80, &a0);
    }
    // The near 40 lines: a quadratic bend by the wobble, in one of two
    // 96-px phases.
    *d0 = 0u - b - 0x8000;
    if (n & 1) *d0 -= 0x600000;
    const s32 wobble = WobblePos();
    *d1 = u32(wobble >> 8);
    *d2 = u32(wobble >> 12);
    ramp_in_tables(d0, d1, *d2, 40, &a0);
    *d7 = 0xFFFF;
}
