// The cost of steering an actor by its heading: one turn an iteration over
// a ROM script of 250 pairs of AimAtArgPoint (target point, flags and the
// direction of the offset) and TurnSteer (the turn step, the sine lookups
// and the velocity step), then a Yield; and the direction of a vector on
// its own over a spread of vectors. Each reports operations per second
// ("items").
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/bench_setup.h"
#include "game/actors/actors.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "runtime/game_mem.h"
#include "tests/support/game_fiber.h"

namespace {

constexpr u32 k_obj = 0xFFFFAD54, k_motion = k_obj + 90, k_block = k_obj + 180, k_sprite = k_obj + 270;
constexpr u32 k_script = 0x060000, k_sine = 0x059B22, k_args = 0xFFFFDECE;
constexpr u16 k_aim_arg_point = 0x1364, k_turn_steer = 0x155C, k_yield = 0x0822;
constexpr int k_pairs = 250;

void rom_word(u32 address, u16 w)
{
    g_rom[address] = u8(w >> 8);
    g_rom[address + 1] = u8(w);
}

// A made-up periodic table of signed words where the sine words go (the
// values only have to be there, not right).
void plant_wave()
{
    for (u32 i = 0; i < 640; ++i) rom_word(k_sine + 2 * i, u16(s16(int(i % 512) * 128 - 32768)));
}

long plant_script()
{
    u32 a = k_script;
    for (int i = 0; i < k_pairs; ++i, a += 4) {
        rom_word(a, k_aim_arg_point);
        rom_word(a + 2, k_turn_steer);
    }
    rom_word(a, k_yield);
    return 2 * k_pairs + 1;
}

// The actor, moving, with a turn rate and target speeds; the point it aims
// at is up and to the right of it.
void set_up_actor()
{
    bench_power_on();
    *at<qz::mem<u32>>(k_obj) = 0x0007D2;
    Vm2Obj* obj = at<Vm2Obj>(k_obj);
    obj->motion = u16(k_motion);
    obj->block = u16(k_block);
    obj->sprite = u16(k_sprite);
    obj->x = 100;
    obj->y = 120;
    Vm2Motion* m = at<Vm2Motion>(k_motion);
    m->turn_rate = s32(0x40000);
    m->vel_x = s32(0x10000);
    m->accel_x = s32(0x2000);
    m->accel_y = s32(0x2000);
    m->target_speed_x = s32(0x20000);
    m->target_speed_y = s32(0x20000);
    at<qz::mem<u16>>(k_args)[0] = 260;
    at<qz::mem<u16>>(k_args)[2] = 30;
    qz::flow::install(qz::flow::Host{mem_read16, mem_read32, mem_write16, mem_write32, nullptr, nullptr, nullptr});
    qz::flow::g_regs.a[6] = k_obj;
    qz::flow::g_regs.a7 = 0x00FFFE00;
}

}  // namespace

// The move with terrain collision shares the velocity unit; nothing here
// reaches it.
QZ_ROUTINE(0x010DCA, Coll_MoveScene,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a0, (void)a1, (void)a2,
        (void)a3, (void)a4, (void)a5, (void)a6;
}

static void BM_AimAndSteerTurn(benchmark::State& state)
{
    set_up_actor();
    plant_wave();
    const long ops = plant_script();
    for (auto _ : state) {
        at<Vm2Block>(k_block)->resume = k_script;
        vt::test::on_fiber([] { qz::flow::call(0x0007D2); });
    }
    // The aim is up and to the right: the heading has turned toward it.
    if (u32(at<Vm2Motion>(k_motion)->heading) == 0) state.SkipWithError("the script did not steer");
    state.SetItemsProcessed(state.iterations() * ops);
}
BENCHMARK(BM_AimAndSteerTurn);

static void BM_Atan2(benchmark::State& state)
{
    long n = 0;
    for (auto _ : state) {
        for (int i = 0; i < 256; ++i) {
            u32 dx = u16(s16((i * 37) % 511 - 255)), dy = u16(s16((i * 91) % 509 - 254));
            u32 d2 = 0;
            hc_Mot_Atan2(&dx, &dy, &d2);
            benchmark::DoNotOptimize(d2);
        }
        n += 256;
    }
    state.SetItemsProcessed(n);
}
BENCHMARK(BM_Atan2);
