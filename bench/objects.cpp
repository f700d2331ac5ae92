// The main object list's walk, the game's per-frame cost of its objects:
// hc_Obj_RunList over a full pool of objects (140) whose handler returns at
// once, and over an empty list for the walk's fixed cost. The time per
// iteration is one walk; "per_object" divides it by the objects run.
#include <benchmark/benchmark.h>

#include <cstring>

#include "game/objects/objects.h"
#include "qz_routines.h"
#include "tests/support/flow_host.h"
#include "tests/support/game_fiber.h"

namespace {

constexpr u32 k_run_list = 0x0087B6;
constexpr u32 k_bare = 0x050000;

// A pool of 140 blocks and a list of `objects` of them.
void set_up(int objects)
{
    vt::test::FlowHost::install();
    qz_arena_init();
    std::memset(qz_arena, 0, k_ram_size);
    std::memset(qz_tags, 0, k_ram_size);
    hc_ObjPool_Init(k_pool_blocks, k_pool_first);
    hc_Obj_InitList();
    for (int i = 0; i < objects; ++i) {
        u32 d0 = 0, a0 = k_bare, a1 = 0, a6 = 0;
        hc_Obj_New(&d0, &a0, &a1, &a6);
    }
}

}  // namespace

QZ_ROUTINE(0x050000, B_Bare, ()) {}

static void BM_ObjRunList(benchmark::State& state)
{
    const int objects = int(state.range(0));
    set_up(objects);
    vt::test::on_fiber([&] {
        for (auto _ : state) qz::flow::call(k_run_list);
    });
    if (objects)
        state.counters["per_object"] = benchmark::Counter(
            double(objects), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ObjRunList)->Arg(140)->Arg(0)->Unit(benchmark::kNanosecond);
