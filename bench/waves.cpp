// The wave interpreter's dispatch cost, as whole passes of the main object
// list over 20 waves whose every turn runs a long loop of cheap operations
// and yields:
// - a counted loop of SetInterval (SetLoopA 250, then SetInterval and LoopA
//   250 times, Yield, and the Goto back where the next turn resumes);
// - the same loop over a Gosub of a ClearInterval and its Return.
// "per_op" is the time per dispatched opcode and "x_table" its ratio to one
// bare table dispatch (the jump loop of the runtime benchmark), measured in
// the same program.
#include <benchmark/benchmark.h>

#include <chrono>
#include <initializer_list>

#include "bench/bench_setup.h"
#include "bench/runtime/table_loop.h"
#include "game/objects/objects.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/support/game_fiber.h"

namespace {

constexpr u32 k_interval_script = 0x060000, k_gosub_script = 0x061000;
constexpr u16 k_yield = 0x6A68, k_set_loop_a = 0x6C82, k_loop_a = 0x6CB0, k_gosub = 0x6D2A, k_return = 0x6D3A,
              k_goto = 0x6D54, k_clear_interval = 0x6A8A, k_set_interval = 0x6A96;
constexpr u32 k_run_list = 0x0087B6;
constexpr int k_waves = 20;
constexpr u16 k_rounds = 250;

// start: SetLoopA n; body ...; LoopA body; Yield; Goto start. A turn after
// the first resumes at the Goto: returns the opcodes such a turn runs.
long plant_loop(u32 start, std::initializer_list<u16> body, long body_ops)
{
    bench_rom_words(start, {k_set_loop_a, k_rounds});
    const u32 top = start + 4;
    bench_rom_words(top, body);
    const u32 loop = top + 2 * u32(body.size());
    bench_rom_words(loop, {k_loop_a, u16(top - (loop + 2)), k_yield, k_goto, u16(start - (loop + 8))});
    return 1 + 1 + long(k_rounds) * (body_ops + 1) + 1;
}

long plant_interval_script() { return plant_loop(k_interval_script, {k_set_interval, 1}, 1); }

// The subroutine sits after the loop's Goto.
long plant_gosub_script()
{
    constexpr u32 sub = k_gosub_script + 4 + 4 + 10;
    bench_rom_words(sub, {k_clear_interval, k_return});
    return plant_loop(k_gosub_script, {k_gosub, u16(sub - (k_gosub_script + 6))}, 3);
}

// Work RAM with a fresh pool and list, the runtime on it, and the waves
// started on `script`, each past its first turn.
void set_up(u32 script)
{
    bench_bare_ram();
    hc_ObjPool_Init(k_pool_blocks, k_pool_first);
    hc_Obj_InitList();
    GlobalSpeed() = 256;
    for (int i = 0; i < k_waves; ++i) {
        u32 d0 = 0, a0 = 0, a1 = 0, a6 = 0;
        hc_Wave_Start(&d0, &a0, &a1, script, 0, 0, &a6);
    }
    vt::test::on_fiber([] { qz::flow::call(k_run_list); });
}

void run_frames(benchmark::State& state, u32 script, long ops_per_turn)
{
    set_up(script);
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    vt::test::on_fiber([&] {
        for (auto _ : state) qz::flow::call(k_run_list);
    });
    const double ns = double(std::chrono::duration_cast<std::chrono::nanoseconds>(clock::now() - start).count());
    if (WaveCount() != k_waves) state.SkipWithError("a wave ended");
    const double ops = double(state.iterations()) * k_waves * double(ops_per_turn);
    state.SetItemsProcessed(std::int64_t(ops));
    state.counters["per_op"] = ns / ops;
    state.counters["x_table"] = ns / ops / bench_table_ns_per_dispatch();
}

}  // namespace

static void BM_Vm5IntervalLoopFrame(benchmark::State& state) { run_frames(state, k_interval_script, plant_interval_script()); }
BENCHMARK(BM_Vm5IntervalLoopFrame)->Unit(benchmark::kMicrosecond);

static void BM_Vm5GosubLoopFrame(benchmark::State& state) { run_frames(state, k_gosub_script, plant_gosub_script()); }
BENCHMARK(BM_Vm5GosubLoopFrame)->Unit(benchmark::kMicrosecond);
