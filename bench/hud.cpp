// The HUD's work in one stage frame: the statistics, the GO sign moving
// in, both panels in score mode (dormant scripts, at rest, four sprites
// each) and one step of the redraw cycle, whose ring and panel steps copy
// 9 or 18 tiles and queue their DMA. The time per iteration is one frame,
// averaged over the cycle; the run checks that every step sent its upload.
#include <benchmark/benchmark.h>

#include "bench/bench_setup.h"

#include "game/hud/hud.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "runtime/game_mem.h"

// The sign holds its art already: a change of frame names the frame
// record, draws and releases touch nothing.
QZ_ROUTINE(0x007EF6, Spr_ChangeFrame,
           ([[maybe_unused]] u32* d0, [[maybe_unused]] u16* d1, [[maybe_unused]] u32* d2, [[maybe_unused]] u32* d3,
            u32* a0, [[maybe_unused]] u32* a1))
{
    *a0 = 0x1DDB60;
}
QZ_ROUTINE(0x008000, Spr_ReleaseFrame, ([[maybe_unused]] u16* d0, [[maybe_unused]] u16* d2, [[maybe_unused]] u32* a0)) {}
QZ_ROUTINE(0x007D5E, Spr_DrawDirect,
           ([[maybe_unused]] u32* d0, [[maybe_unused]] u32* d1, [[maybe_unused]] u16* d2, [[maybe_unused]] u32* d3,
            [[maybe_unused]] u16 d4, [[maybe_unused]] u16 d5, [[maybe_unused]] u16* d6, [[maybe_unused]] u16* d7,
            [[maybe_unused]] u32* a0, [[maybe_unused]] u32* a1, [[maybe_unused]] u32* a2))
{
}

namespace {

constexpr u32 k_update = 0x0112C8;

void set_up()
{
    bench_bare_ram();
    for (int p = 0; p < 2; ++p) {
        PlayerRec& r = PlayerRecOf(p);
        r.score = 123456u * u32(p + 1);
        r.health = 200;
        r.lives = 3;
        r.shot_charge = 0x1F00;
        r.flags = u8(p == 0 ? 0x01 : 0x05);
        HudPanel& panel = HudPanelOf(k_player_recs[p]);
        panel.home_x = u16(160 + 240 * p);
        panel.x = s32(u32(panel.home_x) << 16);
    }
    HudState().redraw_step = k_hud_step_fixed_art;
    DmaBudget() = 1000;
}

}  // namespace

static void BM_HudUpdate(benchmark::State& state)
{
    set_up();
    long frames = 0, sent = 0;
    for (auto _ : state) {
        hc_DMA_ResetQueue();
        SprTableNext() = k_spr_table;
        SprTableCount() = 0;
        if (GoSignState().speed >= 0) hc_HUD_StartGoSign();
        qz::flow::call(k_update);
        sent += k_dma_queue_slots - DmaFreeSlots();
        ++frames;
    }
    if (sent != frames) state.SkipWithError("a redraw step sent no upload");
}
BENCHMARK(BM_HudUpdate)->Unit(benchmark::kMicrosecond);
