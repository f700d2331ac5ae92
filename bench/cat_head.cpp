// One frame of the cat-head boss's picture (hc_Boss_CatHead_FrameScroll,
// called as a JSR) with each raster installed: the sway (224 line values,
// 20 sheared and bent columns, 20 plane B columns), the curtain (a
// squeezed ramp then the view) and the fall (blank lines, a squeezed ramp,
// then lines past the picture), all through the real fills. The time per
// iteration is one frame; each run checks a value its raster must give.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/bench_setup.h"
#include "game/stage3/stage3.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "runtime/game_mem.h"
#include "tests/support/game_fiber.h"

namespace {

constexpr u32 k_frame_scroll = 0x03B91E;
constexpr u32 k_table = 0xFFFF8000;  // the raster table being filled

void set_up(u32 raster)
{
    bench_bare_ram();
    Camera().view_x = 0x00300000;
    Camera().view_y = 0x00200000;
    cat_head::CatHeadPosX() = 170;
    cat_head::CatHeadPosY() = 90;
    cat_head::CatHeadSwayPivotX() = 160;
    cat_head::CatHeadSwayPivotY() = 104;
    cat_head::CatHeadSwayPhase() = 0x4000;
    cat_head::CatHeadSwayBend() = 0x00020000;
    cat_head::CatHeadCurtainLine() = 120;
    cat_head::CatHeadFallDepth() = 85;
    RasterNext() = u16(k_table);
    cat_head::CatHeadRasterFn() = raster;
}

void frames(benchmark::State& state)
{
    vt::test::on_fiber([&] {
        for (auto _ : state) qz::flow::call(k_frame_scroll);
    });
}

}  // namespace

static void BM_CatHeadSway(benchmark::State& state)
{
    set_up(0x03BBBC);
    frames(state);
    if (mem_read16(k_line_scroll_a) != 26) state.SkipWithError("the sway's first line is not 26");
}
BENCHMARK(BM_CatHeadSway)->Unit(benchmark::kMicrosecond);

static void BM_CatHeadCurtain(benchmark::State& state)
{
    set_up(0x03BC66);
    frames(state);
    if (mem_read16(k_table + 2 * 223) != 0x20) state.SkipWithError("the curtain's last line is not the view");
}
BENCHMARK(BM_CatHeadCurtain)->Unit(benchmark::kMicrosecond);

static void BM_CatHeadFall(benchmark::State& state)
{
    set_up(0x03BCFC);
    frames(state);
    if (mem_read16(k_table) != 0xFFFF || mem_read16(k_table + 2 * 223) != 224)
        state.SkipWithError("the fall's table is not blank above and past the picture below");
}
BENCHMARK(BM_CatHeadFall)->Unit(benchmark::kMicrosecond);
