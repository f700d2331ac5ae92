// The effect interpreter's per-frame costs, as whole passes of the main
// object list:
// - 100 effect objects, each running a per-frame loop of six operations,
//   one of them a Gosub (SkipWord, SkipWord, Gosub, the subroutine's
//   SkipWord and Return, Return): "per_op" is the time per dispatched
//   operation and "x_table" its ratio to one bare table dispatch (the jump
//   loop of the runtime benchmark), measured in the same program;
// - 20 effect objects, each spawning a child that kills itself in its first
//   turn: the time per iteration is one such frame;
// - 100 moving effect objects, each turn a Move with a nonzero radius, one
//   velocity Jitter and a Return: "per_turn" is the time per object turn
//   and "x_loop" its ratio to a turn of the six-operation loop above;
// - 60 drawn effect objects (within the 80 sprite slots), each turn a Move
//   and a DrawFrame of a frame whose art it holds already, into the front
//   list: "per_turn" and "x_loop" as above. Such a draw touches no byte of
//   the art cache, and uploads nothing; the run checks both.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "bench/bench_setup.h"
#include "bench/runtime/table_loop.h"
#include "game/effects/effects.h"
#include "game/objects/objects.h"
#include "game/video/video.h"
#include "qz_routines.h"
#include "runtime/arena.h"
#include "runtime/flow.h"
#include "runtime/game_mem.h"
#include "tests/support/game_fiber.h"

// Nothing is resident in the art cache here: a frame release does nothing.
QZ_ROUTINE(0x008000, Spr_ReleaseFrame, ([[maybe_unused]] u16* d0, [[maybe_unused]] u16* d2, [[maybe_unused]] u32* a0)) {}

// The drawn effects hold their art: an upload would be a fault of the draw.
namespace {
long g_uploads = 0;
}
QZ_ROUTINE(0x008042, Spr_QueueArtDMA,
           ([[maybe_unused]] u16* d1, [[maybe_unused]] u32* d2, [[maybe_unused]] u32* d3, [[maybe_unused]] u32* d7,
            [[maybe_unused]] u32* a1, [[maybe_unused]] u32* a3, [[maybe_unused]] u32* a4))
{
    ++g_uploads;
}

namespace {

constexpr u32 k_loop_script = 0x060000;
constexpr u32 k_spawn_script = 0x061000;
constexpr u32 k_move_script = 0x062000;
constexpr u32 k_draw_script = 0x063000;
constexpr u16 k_skip_word = 0x53BE, k_set_resume_here = 0x53E0, k_return = 0x53F4, k_gosub = 0x53F6,
              k_kill = 0x5406, k_spawn = 0x5606, k_move = 0x6286, k_jitter_vel_x = 0x5A12,
              k_add_motion_radius = 0x5662, k_draw_frame = 0x6834;
constexpr long k_ops_per_turn = 6;

// The per-frame loop (after its resume point) and its subroutine.
u32 plant_loop_script()
{
    constexpr u32 loop = k_loop_script + 2, sub = loop + 14;
    bench_rom_words(k_loop_script, {k_set_resume_here});
    bench_rom_words(loop, {k_skip_word, 0, k_skip_word, 0, k_gosub, u16(sub - (loop + 10)), k_return});
    bench_rom_words(sub, {k_skip_word, 0, k_return});
    return loop;
}

// Spawns one child a turn, whose first turn is a kill.
u32 plant_spawn_script()
{
    constexpr u32 loop = k_spawn_script + 2, child = loop + 10;
    bench_rom_words(k_spawn_script, {k_set_resume_here});
    bench_rom_words(loop, {k_spawn, 0, u16(child - (loop + 4)), 0, k_return});
    bench_rom_words(child, {k_kill});
    return loop;
}

// Each turn: one step of all axes, a jitter of the X velocity, the end.
u32 plant_move_script()
{
    constexpr u32 loop = k_move_script + 16;
    // A radius of 16 pixels, once, before the resume point.
    bench_rom_words(k_move_script, {k_add_motion_radius, 0x0010, 0, 0, 0, 0, 0, k_set_resume_here});
    bench_rom_words(loop, {k_move, k_jitter_vel_x, 0x0010, k_return});
    return loop;
}

// Each turn: one step of all axes, then the draw of the frame held.
u32 plant_draw_script()
{
    constexpr u32 loop = k_draw_script + 16;
    bench_rom_words(k_draw_script, {k_add_motion_radius, 0x0010, 0, 0, 0, 0, 0, k_set_resume_here});
    bench_rom_words(loop, {k_move, k_draw_frame});
    return loop;
}

// Work RAM with a fresh pool and list, the runtime on it, and `objects`
// effect objects resuming at `script`.
std::vector<u32> set_up(int objects, u32 script)
{
    std::vector<u32> made;
    bench_bare_ram();
    hc_ObjPool_Init(k_pool_blocks, k_pool_first);
    hc_Obj_InitList();
    for (int i = 0; i < objects; ++i) {
        u32 d0 = 0, a0 = k_vm4_run_object, a1 = 0, a6 = 0;
        hc_Obj_New(&d0, &a0, &a1, &a6);
        VM4_FIELD(a6, resume) = script;
        made.push_back(a6);
    }
    return made;
}

constexpr u32 k_run_list = 0x0087B6;

}  // namespace

static void BM_Vm4LoopFrame(benchmark::State& state)
{
    constexpr int objects = 100;
    set_up(objects, plant_loop_script());
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    vt::test::on_fiber([&] {
        for (auto _ : state) qz::flow::call(k_run_list);
    });
    const double ns = double(std::chrono::duration_cast<std::chrono::nanoseconds>(clock::now() - start).count());
    const double ops = double(state.iterations()) * objects * k_ops_per_turn;
    state.SetItemsProcessed(std::int64_t(ops));
    state.counters["per_op"] = ns / ops;
    state.counters["x_table"] = ns / ops / bench_table_ns_per_dispatch();
}
BENCHMARK(BM_Vm4LoopFrame)->Unit(benchmark::kMicrosecond);

static void BM_Vm4SpawnKillFrame(benchmark::State& state)
{
    set_up(20, plant_spawn_script());
    vt::test::on_fiber([&] {
        for (auto _ : state) qz::flow::call(k_run_list);
    });
    if (ObjPoolFreeCount() != k_pool_blocks - 20) state.SkipWithError("the children were not all freed");
}
BENCHMARK(BM_Vm4SpawnKillFrame)->Unit(benchmark::kMicrosecond);

// The time per object turn of a list pass, best of 5 passes of 200 frames.
template <class Setup>
double ns_per_turn(int objects, Setup setup)
{
    using clock = std::chrono::steady_clock;
    double best = 1e30;
    for (int batch = 0; batch < 5; ++batch) {
        setup();
        const auto start = clock::now();
        vt::test::on_fiber([] {
            for (int f = 0; f < 200; ++f) qz::flow::call(k_run_list);
        });
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(clock::now() - start).count();
        best = std::min(best, double(ns) / (200.0 * objects));
    }
    return best;
}

static void BM_Vm4MoveFrame(benchmark::State& state)
{
    constexpr int objects = 100;
    const double loop_turn = ns_per_turn(objects, [] { set_up(objects, plant_loop_script()); });
    set_up(objects, plant_move_script());
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    vt::test::on_fiber([&] {
        for (auto _ : state) qz::flow::call(k_run_list);
    });
    const double ns = double(std::chrono::duration_cast<std::chrono::nanoseconds>(clock::now() - start).count());
    const double turns = double(state.iterations()) * objects;
    state.counters["per_turn"] = ns / turns;
    state.counters["x_loop"] = ns / turns / loop_turn;
}
BENCHMARK(BM_Vm4MoveFrame)->Unit(benchmark::kMicrosecond);

namespace {

// The frame the drawn effects show and hold, and its residency word.
constexpr u16 k_held_frame = 0x0010, k_held_residency = 0x8010;

void set_up_drawn(int objects)
{
    const std::vector<u32> made = set_up(objects, plant_draw_script());
    bench_rom_words(k_rom_frames + k_held_frame, {k_held_residency});
    u16 d1 = 8;
    u32 d2 = 0, a2 = 0, a3 = 0;
    hc_ArtCache_Init(&d1, &d2, &a2, &a3);
    for (const u32 a6 : made) {
        VM4_FIELD(a6, frame) = k_held_frame;
        VM4_FIELD(a6, held_frame) = k_held_frame;
        VM4_FIELD(a6, depth) = 0;
        VM4_FIELD(a6, attr) = 0x2000;
    }
}

// The cache's bytes: residency words, tables, ring, state and entries.
std::vector<u8> cache_bytes()
{
    std::vector<u8> b(0x1000 + 16 + 50 * 30);
    for (u32 i = 0; i < 0x1000; ++i) b[i] = mem_read8(k_art_residency + i);
    for (u32 i = 0; i < 16 + 50 * 30; ++i) b[0x1000 + i] = mem_read8(k_art_cache_state + i);
    return b;
}

// One frame: the sprite list emptied, then a pass of the object list.
void drawn_frame()
{
    u32 a0 = 0, a1 = 0;
    hc_Spr_ResetList(&a0, &a1);
    qz::flow::call(k_run_list);
}

}  // namespace

static void BM_Vm4DrawHeldFrame(benchmark::State& state)
{
    constexpr int objects = 60;
    const double loop_turn = ns_per_turn(objects, [] { set_up(objects, plant_loop_script()); });
    set_up_drawn(objects);
    vt::test::on_fiber([] { drawn_frame(); });  // the first turn sets the radius
    const std::vector<u8> before = cache_bytes();
    g_uploads = 0;
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    vt::test::on_fiber([&] {
        for (auto _ : state) drawn_frame();
    });
    const double ns = double(std::chrono::duration_cast<std::chrono::nanoseconds>(clock::now() - start).count());
    const double turns = double(state.iterations()) * objects;
    state.counters["per_turn"] = ns / turns;
    state.counters["x_loop"] = ns / turns / loop_turn;
    if (cache_bytes() != before) state.SkipWithError("a draw of held art changed the art cache");
    if (g_uploads != 0) state.SkipWithError("a draw of held art queued an upload");
    if (SpriteSlotsLeft() != k_sprite_slots - objects) state.SkipWithError("not every effect was drawn");
}
BENCHMARK(BM_Vm4DrawHeldFrame)->Unit(benchmark::kMicrosecond);
