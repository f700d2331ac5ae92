// The HUD's work in a stage frame: the players' statistics, the GO sign,
// both panels' scripts, slides and sprites, then one step of the redraw
// cycle, which rebuilds one life ring or one panel in the tile buffer and
// queues its DMA: the fixed art once after the set-up, then player 1's
// ring and panel and player 2's, one a frame.
#include <cstddef>
#include <initializer_list>
#include <utility>

#include "game/hud/hud.h"
#include "game/motion/m68k_math.h"
#include "game/players/players.h"
#include "game/video/video.h"
#include "qz_routines.h"
#include "runtime/bridge.h"
#include "runtime/flow.h"

namespace {

constexpr u32 k_gather_stats = 0x011214, k_update_go_sign = 0x011A1C, k_run_panel_script = 0x01174A,
              k_step_panel_slide = 0x011834, k_draw_panel_sprites = 0x01191C;
constexpr u32 k_draw_weapon_bar = 0x0114D2, k_draw_score = 0x01156E, k_clear_tiles = 0x01161C,
              k_draw_life_ring = 0x011638, k_draw_panel_text = 0x011710, k_dma_reserve = 0x00799C;
constexpr u32 k_steps = 0x011310;

constexpr u32 k_panel_sprites[2] = {0x011974, 0x0119AC};
constexpr u32 k_char_tiles = 0x0586F2, k_hud_art = 0x058AA2;
constexpr u32 k_bar_maps[2] = {0x051792, 0x054812}, k_bar_tiles[2] = {0x052512, 0x055592};

// The redraw steps (offsets of their routines from k_steps).
constexpr u16 k_step_p1_ring = 8, k_step_p1_panel = 12, k_step_p2_ring = 16, k_step_p2_panel = 20;

// DMA register words: length in words, then the source address / 2.
constexpr u16 k_fixed_art_dma[5] = {0x9350, 0x9401, 0x9529, 0x96C2, 0x9702};  // 336 words from $058452
constexpr u16 k_ring_dma[5] = {0x9390, 0x9400, 0x9512, 0x96F5, 0x977F};       // 144 words from the buffer
constexpr u16 k_panel_dma[5] = {0x9320, 0x9401, 0x9512, 0x96F5, 0x977F};      // 288 words from the buffer
constexpr u32 k_fixed_art_cmd = 0x42800080;
constexpr u32 k_ring_cmds[2] = {0x45200080, 0x46400080};
constexpr u32 k_panel_cmds[2] = {0x47600080, 0x49A00080};
// Frame budget charges.
constexpr u32 k_fixed_art_charge = 21, k_ring_charge = 10, k_panel_charge = 19;

// D0-D7 and A0-A6 of the routine that runs the steps below.
struct Regs {
    u32 d[8];
    u32 a[7];
};

// A JSR on the bundle: the callee sees and changes the bundle's registers;
// the register file is as before afterwards.
void call(Regs& r, u32 address)
{
    qz::flow::Regs& g = qz::flow::g_regs;
    u32 saved[15];
    qz::bridge::save(saved);
    for (int i = 0; i < 8; ++i) g.d[i] = r.d[i];
    for (int i = 0; i < 7; ++i) g.a[i] = r.a[i];
    qz::flow::call(address);
    for (int i = 0; i < 8; ++i) r.d[i] = g.d[i];
    for (int i = 0; i < 7; ++i) r.a[i] = g.a[i];
    qz::bridge::restore(saved);
}

// One panel's frame: its script, its slide, then its sprites.
void run_panel(Regs& r, int player)
{
    r.a[6] = k_player_recs[player];
    call(r, k_run_panel_script);
    call(r, k_step_panel_slide);
    r.a[0] = k_panel_sprites[player];
    call(r, k_draw_panel_sprites);
}

// Fills the entry the reservation gave at A0 and moves the queue's write
// pointer past it.
void queue_dma(u32& a0, const u16 (&words)[5], u32 command)
{
    for (u16 w : words) {
        mem_write16(a0, w);
        a0 += 2;
    }
    mem_write16(a0, u16(command >> 16));
    mem_write16(a0 + 2, u16(command));
    a0 += 4;
    DmaWritePtr() = u16(a0);
}

bool reserve(Regs& r, u32 charge)
{
    r.d[0] = 1;
    r.d[1] = charge;
    call(r, k_dma_reserve);
    return r.d[0] == 0;
}

// A text-mode panel keeps its ring out of the picture: nothing drawn or
// sent. The cycle moves on whether the upload was reserved or not.
void step_ring(Regs& r, int player, u16 next)
{
    r.a[6] = k_player_recs[player];
    if ((HudPanelOf(r.a[6]).flags & k_panel_text) == 0) {
        call(r, k_draw_life_ring);
        if (reserve(r, k_ring_charge)) queue_dma(r.a[0], k_ring_dma, k_ring_cmds[player]);
    }
    HudState().redraw_step = next;
}

// Score mode: the score (player 2's ending at the right), its blank cells
// and the weapon bar. Text mode: a pending text once, its pointer cleared
// before the reservation; none pending, nothing is sent.
void step_panel(Regs& r, int player, u16 next)
{
    r.a[6] = k_player_recs[player];
    r.a[2] = k_hud_tile_buffer;
    HudPanel& p = HudPanelOf(r.a[6]);
    if ((p.flags & k_panel_text) == 0) {
        if (player == 0) {
            r.d[4] = 0;
        } else {
            m68k::set_low(r.d[4], 96);
        }
        call(r, k_draw_score);
        if (player != 0) r.a[2] = k_hud_tile_buffer;
        call(r, k_clear_tiles);
        r.a[0] = k_bar_maps[player];
        r.a[1] = k_bar_tiles[player];
        call(r, k_draw_weapon_bar);
    } else {
        r.d[0] = p.text;
        if (r.d[0] == 0) {
            HudState().redraw_step = next;
            return;
        }
        r.a[3] = r.d[0];
        r.a[0] = k_char_tiles;
        r.a[1] = k_hud_art;
        call(r, k_draw_panel_text);
        p.text = 0;
    }
    if (reserve(r, k_panel_charge)) queue_dma(r.a[0], k_panel_dma, k_panel_cmds[player]);
    HudState().redraw_step = next;
}

// The bundle of a step routine that takes every register.
struct StepRegs {
    u32* p[15];
    Regs r;
    StepRegs(std::initializer_list<u32*> regs)
    {
        int i = 0;
        for (u32* reg : regs) p[i++] = reg;
        for (int k = 0; k < 8; ++k) r.d[k] = *p[k];
        for (int k = 0; k < 7; ++k) r.a[k] = *p[8 + k];
    }
    ~StepRegs()
    {
        for (int k = 0; k < 8; ++k) *p[k] = r.d[k];
        for (int k = 0; k < 7; ++k) *p[8 + k] = r.a[k];
    }
};

}  // namespace

// The step word is read and cleared; D0.w names the step routine, reached
// by a jump (a word that names none is the runtime's fatal end).
QZ_ROUTINE(0x0112C8, HUD_Update,
           (u32* d0, u32 d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32 a5))
{
    // A6 is no register of the binding: the bundle starts with the
    // caller's, and the caller keeps it.
    Regs r{{*d0, d1, *d2, *d3, *d4, *d5, *d6, *d7}, {*a0, *a1, *a2, *a3, *a4, a5, qz::flow::g_regs.a[6]}};
    call(r, k_gather_stats);
    call(r, k_update_go_sign);
    run_panel(r, 0);
    run_panel(r, 1);
    const u16 step = HudState().redraw_step;
    m68k::set_low(r.d[0], step);
    HudState().redraw_step = 0;
    *d0 = r.d[0];
    for (auto [out, v] : {std::pair{d2, r.d[2]}, {d3, r.d[3]}, {d4, r.d[4]}, {d5, r.d[5]}, {d6, r.d[6]},
                          {d7, r.d[7]}, {a0, r.a[0]}, {a1, r.a[1]}, {a2, r.a[2]}, {a3, r.a[3]}, {a4, r.a[4]}})
        *out = v;
    qz::flow::jump(k_steps + u32(s32(s16(step))));
}

QZ_ROUTINE(0x011310, HUD_StepIdle, ()) {}

// The fixed HUD art; refused, the step word stays 0 and the cycle rests
// until the next set-up.
QZ_ROUTINE(0x011314, HUD_StepBranches, (u32* d0, u32* a0))
{
    *d0 = 1;
    DMA_Reserve(d0, u16(k_fixed_art_charge), a0);
    if (*d0 != 0) return;
    queue_dma(*a0, k_fixed_art_dma, k_fixed_art_cmd);
    HudState().redraw_step = k_step_p1_ring;
}

QZ_ROUTINE(0x011318, HUD_StepToP1Ring,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32* a5, u32* a6))
{
    StepRegs s{d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6};
    step_ring(s.r, 0, k_step_p1_panel);
}

QZ_ROUTINE(0x01131C, HUD_StepToP1Panel,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32* a5, u32* a6))
{
    StepRegs s{d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6};
    step_panel(s.r, 0, k_step_p2_ring);
}

QZ_ROUTINE(0x011320, HUD_StepToP2Ring,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32* a5, u32* a6))
{
    StepRegs s{d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6};
    step_ring(s.r, 1, k_step_p2_panel);
}

QZ_ROUTINE(0x011324, HUD_StepToP2Panel,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32* a5, u32* a6))
{
    StepRegs s{d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6};
    step_panel(s.r, 1, k_step_p1_ring);
}
