// The four section runners of stage 4 (hall, lab, tube, Glacen fight): each
// sets its section up in a fixed order and then runs its frame loop for
// ever, left only through the scene exit, whose frame-end callback returns
// past the loop and the runner into the section list. Every call carries
// the whole register file, as the runners' calls do.
#include "game/players/players.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"
#include "runtime/dispatch.h"

namespace {

// The section-runner frame: the register file handed from callee to
// callee, each step's own registers set just before its call.
struct SectionRegs {
    // Indexed by register number: d[0] is D0 and a[6] is A6; there is no slot for A7.
    u32 d[8];
    u32 a[7];
};

// Each register goes by pointer, so whatever a called routine leaves in a register stays in r and
// is what the next call in the section starts with.
void section_call(SectionRegs& r, u32 address)
{
    FlightFrameFn(address, &r.d[0], &r.d[1], &r.d[2], &r.d[3], &r.d[4], &r.d[5], &r.d[6], &r.d[7], &r.a[0],
                  &r.a[1], &r.a[2], &r.a[3], &r.a[4], &r.a[5], &r.a[6]);
}

// Replaces only the low word and keeps the upper half: a register of 0x12345678 given 0x000B
// becomes 0x1234000B.
void set_low(u32& reg, u16 w) { reg = (reg & 0xFFFF0000u) | w; }

constexpr u32 k_play_music = 0x00A1BE, k_init_stage = 0x0099D4, k_pal_line0 = 0x00ABCA, k_pal_line3 = 0x00AC1E,
              k_vm6_run = 0x0070A4, k_load_triggers = 0x012DC2, k_update_view = 0x0093DC,
              k_lock_here = 0x0093AE, k_set_anim_tiles = 0x0126D2, k_animate_tiles = 0x0126F2,
              k_scroll_next_cmd = 0x0097F6;
constexpr u32 k_frame_begin = 0x009B86, k_run_world = 0x009BC0, k_frame_end = 0x009BF0;
constexpr u32 k_init_cones = 0x0471C0, k_draw_cones = 0x0471CC, k_hall_ripple = 0x047674,
              k_lab_scroll = 0x0477D4, k_tube_scroll = 0x047A72;
constexpr u32 k_stage_palette = 0x015634, k_stage4_palette = 0x047520;
constexpr u32 k_hall_parallax = 0x0097AA, k_glacen_anim_tiles = 0x0B29C6;
constexpr u16 k_glacen_first_tile = 966, k_glacen_anim_delay = 4;
constexpr s8 k_darker = -2, k_bluer = 2;
constexpr u32 k_anim_delay_reload = 0xFFEDE4;  // layer A +72

enum class Section { hall, lab, tube, glacen };

struct SectionData {
    u16 music;
    u32 scene, job, triggers;
    s16 flat_floor;  // 0: none
};
// Rows are indexed by the Section value, so their order has to stay hall, lab, tube, glacen. A
// flat floor of 0 skips the store, so the tube and Glacen sections leave FlatFloorY as it was.
constexpr SectionData k_sections[] = {
    {11, 0x047540, 0x04757C, 0x040F4A, 200},
    {11, 0x0476EA, 0x047726, 0x041000, 184},
    {7, 0x04795A, 0x047996, 0x041124, 0},
    {15, 0x047B48, 0x047B84, 0x041138, 0},
};

void set_up(SectionRegs& r, Section s)
{
    const SectionData& d = k_sections[int(s)];
    set_low(r.d[0], d.music);
    section_call(r, k_play_music);
    r.a[6] = d.scene;
    section_call(r, k_init_stage);
    // Written after k_init_stage has run, so this value is the one in place for the rest of the
    // set-up.
    if (d.flat_floor != 0) FlatFloorY() = d.flat_floor;
    r.a[0] = k_stage_palette;
    section_call(r, k_pal_line0);
    r.a[0] = k_stage4_palette;
    section_call(r, k_pal_line3);
    r.a[6] = d.job;
    section_call(r, k_vm6_run);
    // The tube locks before its triggers are loaded; the Glacen fight does so only after them, in
    // its tail.
    if (s == Section::tube) section_call(r, k_lock_here);
    if (s == Section::glacen) {
        set_low(r.d[0], k_glacen_first_tile);
        r.a[0] = k_glacen_anim_tiles;
        r.a[6] = k_layer_a;
        section_call(r, k_set_anim_tiles);
        // Stored after k_set_anim_tiles returns, so a delay of 4 is what stays at this address
        // whatever the call put there.
        mem_write16(k_anim_delay_reload, k_glacen_anim_delay);
    }
    r.a[0] = d.triggers;
    section_call(r, k_load_triggers);
    switch (s) {
    case Section::hall:
        section_call(r, k_update_view);
        section_call(r, k_init_cones);
        for (int line : {1, 2}) {
            LineTint()[line].red = k_darker;
            LineTint()[line].green = k_darker;
            LineTint()[line].blue = k_darker;
        }
        PlayerRecOf(0).health = k_player_full_health;
        PlayerRecOf(1).health = k_player_full_health;
        break;
    case Section::lab:
        ScrollMode() = 12;
        break;
    case Section::tube:
        section_call(r, k_update_view);
        ScrollMode() = 16;
        LineTint()[0].blue = k_bluer;
        LineTint()[3].blue = k_bluer;
        break;
    case Section::glacen:
        section_call(r, k_lock_here);
        section_call(r, k_init_cones);
        break;
    }
}

void frame(SectionRegs& r, Section s)
{
    section_call(r, k_frame_begin);
    section_call(r, k_run_world);
    switch (s) {
    case Section::hall:
        r.a[5] = k_hall_parallax;  // the list is read afresh every frame
        section_call(r, k_scroll_next_cmd);
        section_call(r, k_draw_cones);
        section_call(r, k_hall_ripple);
        break;
    case Section::lab:
        section_call(r, k_lab_scroll);
        break;
    case Section::tube:
        section_call(r, k_tube_scroll);
        break;
    case Section::glacen: {
        // A6 is set again every frame because the world run before it shares the same register
        // file and may leave another value there.
        r.a[6] = k_layer_a;
        section_call(r, k_animate_tiles);
        section_call(r, k_draw_cones);
        const u16 y = u16(u32(ViewY().get()) >> 16);  // the shaken view moves both planes
        // D0's low word carries the same whole-pixel Y into the registers k_frame_end receives.
        set_low(r.d[0], y);
        PlaneAVScroll() = y;
        PlaneBVScroll() = y;
        break;
    }
    }
    section_call(r, k_frame_end);
}

// The caller's registers are copied once; changes made by the section's calls stay in r and never
// reach them. D0, D2, D7 and A0 start at 0.
[[noreturn]] void run(Section s, u32* d1, u32* d3, u32* d4, u32* d5, u32* d6, u32* a1, u32* a2, u32* a3,
                      u32* a4, u32* a5, u32* a6)
{
    SectionRegs r{{0, *d1, 0, *d3, *d4, *d5, *d6, 0}, {0, *a1, *a2, *a3, *a4, *a5, *a6}};
    set_up(r, s);
    for (;;) frame(r, s);
}

}  // namespace

// The four entry points differ only in the Section they pass; D0, D2, D7 and A0 are not taken from
// their callers.
QZ_ROUTINE(0x0475C2, Stage4_RunHall,
           (u32* d1, u32* d3, u32* d4, u32* d5, u32* d6, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    run(Section::hall, d1, d3, d4, d5, d6, a1, a2, a3, a4, a5, a6);
}

QZ_ROUTINE(0x047772, Stage4_RunLab,
           (u32* d1, u32* d3, u32* d4, u32* d5, u32* d6, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    run(Section::lab, d1, d3, d4, d5, d6, a1, a2, a3, a4, a5, a6);
}

QZ_ROUTINE(0x0479EE, Stage4_RunTube,
           (u32* d1, u32* d3, u32* d4, u32* d5, u32* d6, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    run(Section::tube, d1, d3, d4, d5, d6, a1, a2, a3, a4, a5, a6);
}

QZ_ROUTINE(0x047BD0, Stage4_RunGlacenFight,
           (u32* d1, u32* d3, u32* d4, u32* d5, u32* d6, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    run(Section::glacen, d1, d3, d4, d5, d6, a1, a2, a3, a4, a5, a6);
}
