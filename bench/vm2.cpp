// The actor script interpreter's dispatch cost: one turn an iteration over a
// ROM script of 1,000 SkipWord operations (each with the word it skips) and
// a Yield, and over 500 Gosubs of a one-word subroutine (Return) and a
// Yield. Each reports operations per second ("items") and, as "x_plain",
// its time per operation over that of a plain C++ loop that walks the same
// script reading the same words through qz::mem.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "game/actors/actors.h"
#include "qz_routines.h"
#include "runtime/arena.h"
#include "runtime/flow.h"
#include "runtime/game_mem.h"
#include "tests/support/game_fiber.h"

namespace {

constexpr u32 k_obj = 0xFFFFAD54, k_motion = k_obj + 90, k_block = k_obj + 180, k_sprite = k_obj + 270;
constexpr u32 k_skip_script = 0x060000;
constexpr u32 k_gosub_script = 0x070000;
constexpr u16 k_skip_word = 0x07E4, k_gosub = 0x2D10, k_return = 0x2D2A, k_yield = 0x0822;

void rom_word(u32 address, u16 w)
{
    g_rom[address] = u8(w >> 8);
    g_rom[address + 1] = u8(w);
}

// The scripts in the ROM image; returns the operations one turn of each runs.
long plant_skip_script()
{
    u32 a = k_skip_script;
    for (int i = 0; i < 1000; ++i, a += 4) {
        rom_word(a, k_skip_word);
        rom_word(a + 2, 0x0000);
    }
    rom_word(a, k_yield);
    return 1001;
}

long plant_gosub_script()
{
    constexpr u32 sub = k_gosub_script + 500 * 4 + 2;
    u32 a = k_gosub_script;
    for (int i = 0; i < 500; ++i, a += 4) {
        rom_word(a, k_gosub);
        rom_word(a + 2, u16(sub - (a + 2)));
    }
    rom_word(a, k_yield);
    rom_word(sub, k_return);
    return 1001;
}

// The actor, the runtime's memory hooks and the registers a turn starts with.
void set_up_actor()
{
    qz_arena_init();
    *at<qz::mem<u32>>(k_obj) = 0x0007D2;
    at<Vm2Obj>(k_obj)->motion = u16(k_motion);
    at<Vm2Obj>(k_obj)->block = u16(k_block);
    at<Vm2Obj>(k_obj)->sprite = u16(k_sprite);
    qz::flow::install(qz::flow::Host{mem_read16, mem_read32, mem_write16, mem_write32, nullptr, nullptr, nullptr});
    qz::flow::g_regs.a[6] = k_obj;
    qz::flow::g_regs.a7 = 0x00FFFE00;
}

// The walk of either script in plain C++: the same words read through
// qz::mem, the gosub returns on a local stack. Returns the operations.
long plain_walk(u32 a)
{
    u32 stack[4];
    int depth = 0;
    for (long ops = 1;; ++ops) {
        const u16 w = at<const qz::mem<u16>>(a)->get();
        if (w == k_skip_word) {
            a += 4;
        } else if (w == k_gosub) {
            stack[depth++] = a + 4;
            a += 2 + u32(s32(at<const qz::mem<s16>>(a + 2)->get()));
        } else if (w == k_return) {
            a = stack[--depth];
        } else {
            return ops;
        }
    }
}

// The plain walk's time per operation: the best of 20 batches, as the
// machine is shared.
double plain_ns_per_op(u32 script)
{
    using clock = std::chrono::steady_clock;
    double best = 1e30;
    for (int batch = 0; batch < 20; ++batch) {
        long ops = 0;
        const auto start = clock::now();
        for (int i = 0; i < 50; ++i) {
            ops += plain_walk(script);
            benchmark::DoNotOptimize(ops);
        }
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(clock::now() - start).count();
        best = std::min(best, double(ns) / double(ops));
    }
    return best;
}

void run_turns(benchmark::State& state, u32 script, long ops_per_turn)
{
    set_up_actor();
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    for (auto _ : state) {
        at<Vm2Block>(k_block)->resume = script;
        vt::test::on_fiber([] { qz::flow::call(0x0007D2); });
    }
    const double ns = double(std::chrono::duration_cast<std::chrono::nanoseconds>(clock::now() - start).count());
    const double ops = double(state.iterations()) * double(ops_per_turn);
    state.SetItemsProcessed(std::int64_t(ops));
    state.counters["x_plain"] = ns / ops / plain_ns_per_op(script);
}

}  // namespace

static void BM_Vm2SkipWordTurn(benchmark::State& state) { run_turns(state, k_skip_script, plant_skip_script()); }
BENCHMARK(BM_Vm2SkipWordTurn);

static void BM_Vm2GosubReturnTurn(benchmark::State& state) { run_turns(state, k_gosub_script, plant_gosub_script()); }
BENCHMARK(BM_Vm2GosubReturnTurn);

static void BM_PlainWalk(benchmark::State& state)
{
    set_up_actor();
    const long ops = plant_skip_script();
    for (auto _ : state) benchmark::DoNotOptimize(plain_walk(k_skip_script));
    state.SetItemsProcessed(state.iterations() * ops);
}
BENCHMARK(BM_PlainWalk);
