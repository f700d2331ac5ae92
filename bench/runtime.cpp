// The runtime's dispatch costs: routines reached through the run loop (a
// transfer chain), through qz::flow::call and through the call bridge, next
// to the plain C++ calls they are measured against: a direct call and a call
// through a function pointer. The leaf they call is in its own unit
// (runtime/leaf.cpp), so that no call to it is inlined; the jump loop is
// shared with the interpreter benchmarks (runtime/table_loop.cpp).
#include <benchmark/benchmark.h>

#include "bench/runtime/table_loop.h"
#include "qz_routines.h"
#include "tests/support/flow_host.h"
#include "tests/support/game_fiber.h"

static void BM_TableDispatch(benchmark::State& state)
{
    vt::test::FlowHost::install();
    for (auto _ : state) vt::test::on_fiber([] { bench_table_loop(1000); });
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_TableDispatch);

static void BM_FlowCall(benchmark::State& state)
{
    vt::test::FlowHost::install();
    for (auto _ : state) {
        vt::test::on_fiber([] {
            for (int i = 0; i < 1000; ++i) qz::flow::call(0x002100);
        });
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_FlowCall);

static void BM_Bridge(benchmark::State& state)
{
    vt::test::FlowHost::install();
    for (auto _ : state) {
        vt::test::on_fiber([] {
            u32 d0 = 0;
            for (int i = 0; i < 1000; ++i) B_Leaf(&d0);
            benchmark::DoNotOptimize(d0);
        });
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Bridge);

static void BM_DirectCall(benchmark::State& state)
{
    for (auto _ : state) {
        u32 d0 = 0;
        for (int i = 0; i < 1000; ++i) hc_B_Leaf(&d0);
        benchmark::DoNotOptimize(d0);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_DirectCall);

static void BM_PointerCall(benchmark::State& state)
{
    void (*leaf)(u32*) = &hc_B_Leaf;
    for (auto _ : state) {
        u32 d0 = 0;
        for (int i = 0; i < 1000; ++i) {
            // The pointer is unknown at each call: an indirect call, not a direct one.
            benchmark::DoNotOptimize(leaf);
            leaf(&d0);
        }
        benchmark::DoNotOptimize(d0);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PointerCall);
