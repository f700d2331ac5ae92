// The four section runners of stage 1 (street, gem exhibition hall,
// warehouse, parade truck): each sets its section up in a fixed order and
// then runs its frame loop for ever. The loop is left only through the
// scene exit, whose frame-end callback drops two return addresses and so
// returns past the loop and the runner into the section list. Every call
// carries the whole register file, as the runners' calls do.
#include "game/players/players.h"
#include "game/stage1/stage1.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"
#include "runtime/dispatch.h"

namespace {

struct Regs {
    u32 d[8];
    u32 a[7];
};

constexpr u32 k_play_music = 0x00A1BE, k_init_stage = 0x0099D4;
constexpr u32 k_frame_begin = 0x009B86, k_run_world = 0x009BC0, k_run_world_layer_a = 0x009BD4,
              k_frame_end = 0x009BF0;
constexpr u32 k_pal_line0 = 0x00ABCA, k_pal_line2 = 0x00AC02, k_pal_line3 = 0x00AC1E;
constexpr u32 k_vm6_run = 0x0070A4, k_vint_new = 0x008B7E;
constexpr u32 k_layer_move_y = 0x0128EA, k_layer_draw_screen = 0x012942, k_layer_scroll_step = 0x012A28,
              k_layer_animate = 0x0126F2, k_set_plane_a = 0x0096B6, k_run_parallax = 0x0097F0,
              k_update_view = 0x0093DC, k_load_triggers = 0x012DC2;
constexpr u32 k_street_scroll = 0x015D34, k_vint_facade = 0x015C5E, k_flush_tiles_if_idle = 0x012CBE;
constexpr u32 k_fx_no_parent = 0x00923C, k_point_effect = 0x01FF8C;

constexpr u32 k_stage_palette = 0x015634, k_street_palette = 0x01FA36;

enum class Section { street, gem_hall, warehouse, truck };

struct SectionData {
    u16 music;
    u32 scene, job, vint, triggers, parallax;
};
constexpr SectionData k_sections[] = {
    {8, 0x01FA76, 0x01FAB2, k_vint_facade, 0x015F5A, 0},
    {8, 0x01FBCA, 0x01FC06, k_flush_tiles_if_idle, 0x0163BA, 0x00970A},
    {1, 0x01FCE6, 0x01FD22, k_flush_tiles_if_idle, 0x016632, 0x00972C},
    {13, 0x01FDF6, 0x01FE32, k_flush_tiles_if_idle, 0x0166EA, 0},
};

void call(Regs& r, u32 address)
{
    FlightFrameFn(address, &r.d[0], &r.d[1], &r.d[2], &r.d[3], &r.d[4], &r.d[5], &r.d[6], &r.d[7], &r.a[0],
                  &r.a[1], &r.a[2], &r.a[3], &r.a[4], &r.a[5], &r.a[6]);
}

void set_low(u32& reg, u16 w) { reg = (reg & 0xFFFF0000u) | w; }

void full_health()
{
    PlayerRecOf(0).health = k_player_full_health;
    PlayerRecOf(1).health = k_player_full_health;
}

void set_up(Regs& r, Section s)
{
    const SectionData& d = k_sections[int(s)];
    set_low(r.d[0], d.music);
    call(r, k_play_music);
    r.a[6] = d.scene;
    call(r, k_init_stage);
    r.a[0] = k_stage_palette;
    call(r, k_pal_line0);
    if (s == Section::street || s == Section::gem_hall) {
        r.a[0] = k_street_palette;
        call(r, k_pal_line2);
        call(r, k_pal_line3);  // the next 16 colours, where line 2 left A0
    } else if (s == Section::truck) {
        r.a[0] = k_street_palette;
        call(r, k_pal_line3);
    }
    r.a[6] = d.job;
    call(r, k_vm6_run);
    if (s == Section::street) {
        FireAnimPtr() = k_fire_anim_first;
        r.a[0] = StreetSignArt() + 4;
        SignMapBase() = r.a[0];
    } else {
        if (s == Section::truck) {
            set_low(r.d[0], 8);
            r.a[6] = k_layer_a;
            call(r, k_layer_move_y);
        }
        r.a[6] = k_layer_a;
        call(r, k_layer_draw_screen);
    }
    // A full pool leaves the section without its V-int object.
    r.a[0] = d.vint;
    call(r, k_vint_new);
    if (s == Section::street) ScrollMode() = 12;
    r.a[0] = d.triggers;
    call(r, k_load_triggers);
    if (s == Section::gem_hall) full_health();
    if (s == Section::warehouse) call(r, k_update_view);
    if (s == Section::truck) {
        ScrollMode() = 8;
        full_health();
    }
}

void frame(Regs& r, Section s)
{
    call(r, k_frame_begin);
    call(r, s == Section::street ? k_run_world : k_run_world_layer_a);
    switch (s) {
    case Section::street: {
        call(r, k_street_scroll);
        const u16 y = u16(u32(ViewY().get()) >> 16);  // the shaken view moves both planes
        set_low(r.d[0], y);
        PlaneAVScroll() = y;
        PlaneBVScroll() = y;
        break;
    }
    case Section::gem_hall:
    case Section::warehouse:
        r.a[6] = k_layer_a;
        call(r, k_layer_scroll_step);
        r.a[5] = k_sections[int(s)].parallax;
        call(r, k_run_parallax);
        break;
    case Section::truck:
        r.a[6] = k_layer_a;
        call(r, k_layer_animate);
        call(r, k_layer_scroll_step);
        call(r, k_set_plane_a);
        PlaneBHScroll() = u16(PlaneBHScroll() - 16);
        break;
    }
    call(r, k_frame_end);
}

[[noreturn]] void run(Section s, u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7,
                      u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6)
{
    Regs r{{*d0, *d1, *d2, *d3, *d4, *d5, *d6, *d7}, {*a0, *a1, *a2, *a3, *a4, *a5, *a6}};
    set_up(r, s);
    for (;;) frame(r, s);
}

}  // namespace

QZ_ROUTINE(0x01FB3A, Stage1_RunStreet,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    run(Section::street, d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
}

QZ_ROUTINE(0x01FC50, Stage1_RunGemExpo,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    run(Section::gem_hall, d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
}

QZ_ROUTINE(0x01FD76, Stage1_RunWarehouse,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    run(Section::warehouse, d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
}

QZ_ROUTINE(0x01FECC, Stage1_RunTruck,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    run(Section::truck, d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
}

// A trigger routine: the effect at $01FF8C at the record's point (the
// pixels arrive in the low words and become whole parts), then Z set so
// that the scan goes on.
QZ_ROUTINE_NZ(0x01FF78, unk_Stage1_01FF78,
              (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
               u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    *d4 = *d4 << 16 | *d4 >> 16;
    *d5 = *d5 << 16 | *d5 >> 16;
    *a4 = k_point_effect;
    FlightFrameFn(k_fx_no_parent, d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
    *d0 = 0;
}
