// One step of a toy chain (hc_ToyChain_Update, called as a JSR) of 19
// links with its link boxes and touch attack on: growth with nothing to
// add, the layout of every link along a bent chain and its queueing in the
// back list, the 19 boxes placed, and the touch attack of the links armed
// that frame on one player box that overlaps the whole chain (the touch
// and hit routines do nothing). Every frame the links take shares one art,
// so their frame changes are free. The sprite list is emptied before each
// step; the time per iteration is one step. The run checks that every
// link was queued and that the player box was struck.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "bench/bench_setup.h"
#include "game/actors/actors.h"
#include "game/objects/objects.h"
#include "game/sprites/sprites.h"
#include "game/stage3/stage3.h"
#include "game/video/video.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "runtime/game_mem.h"
#include "tests/support/game_fiber.h"

// The links' touch routine and the player box's hit routine.
QZ_ROUTINE(0x00082C, Native_NoOp, ()) {}

namespace {

constexpr u32 k_update = 0x0371E6;
constexpr u16 k_frame = 0x0010, k_residency = 0x8010;
constexpr u32 k_no_op = 0x00082C;

struct Chain {
    u32 obj, motion, block, sprite, cb, player_box;
};

u32 take_block()
{
    u32 d0 = 0, a0 = 0;
    hc_ObjPool_Alloc(&d0, &a0);
    hc_ObjPool_Clear(a0);
    return a0;
}

Chain set_up()
{
    bench_bare_ram();
    hc_ObjPool_Init(k_pool_blocks, k_pool_first);
    hc_Hitbox_InitLists();
    for (int i = 0; i < 640; ++i)
        bench_rom_words(k_sine_base + 2 * u32(i), {u16(s16(std::lround(32767.0 * std::sin(2 * M_PI * i / 512))))});
    for (int j = 0; j < 2 * k_toy_directions; ++j)
        bench_rom_words(k_toy_frame_table + 4 * u32(j), {k_frame, u16(j < k_toy_directions ? 0xFF00 : 0xFF80)});
    bench_rom_words(k_rom_frames + k_frame, {k_residency});

    Chain c{take_block(), take_block(), take_block(), take_block(), take_block(), take_block()};
    ToyChainObj* obj = at<ToyChainObj>(c.obj);
    obj->motion = u16(c.motion);
    obj->block = u16(c.block);
    obj->sprite = u16(c.sprite);
    obj->chain = u16(c.cb);
    obj->owner_id = k_toy_chain_owner;
    obj->anchor_x = 160;
    obj->anchor_y = 40;
    obj->energy = 100;
    obj->swing = 0x00020000;
    Vm2Block* block = at<Vm2Block>(c.block);
    block->var[0] = k_chain_boxes | k_chain_touch;
    Vm2Sprite* sprite = at<Vm2Sprite>(c.sprite);
    sprite->var[0] = 0xAAAA;
    sprite->attr = 0x2000;
    ToyChainBlock* cb = at<ToyChainBlock>(c.cb);
    cb->base_angle = 0x01008000;  // down
    cb->swing_factor = 1;
    cb->max_links = k_chain_links_max;
    cb->touch = k_no_op;
    cb->flash = 0x00FF;
    cb->flash_reload = 3;
    for (int i = 0; i < k_chain_links_max; ++i) {
        u32 d0 = 0, a1 = 0;
        hc_ToyChain_AddLink(&d0, 0, &a1, cb, block, obj);
        at<ToyChainLink>(obj_address(cb->links[i]))->frame = k_frame;
    }

    HitBox* box = at<HitBox>(c.player_box);
    box->left = -0x7FFF;
    box->top = -0x7FFF;
    box->right = 0x7FFF;
    box->bottom = 0x7FFF;
    box->hit_routine = k_no_op;
    qz::Flags cc{};
    hc_Hitbox_LinkPlayerList(c.player_box, &cc);
    return c;
}

void step(const Chain& c)
{
    u32 a0 = 0, a1 = 0;
    hc_Spr_ResetList(&a0, &a1);
    qz::flow::g_regs.a[2] = c.cb;
    qz::flow::g_regs.a[3] = c.motion;
    qz::flow::g_regs.a[4] = c.block;
    qz::flow::g_regs.a[5] = c.sprite;
    qz::flow::g_regs.a[6] = c.obj;
    qz::flow::call(k_update);
}

}  // namespace

static void BM_ToyChainUpdate(benchmark::State& state)
{
    const Chain c = set_up();
    vt::test::on_fiber([&] {
        for (auto _ : state) step(c);
    });
    if (SpriteSlotsLeft() != k_sprite_slots - k_chain_links_max) state.SkipWithError("not every link was queued");
    if (at<HitBox>(c.player_box)->attacker != k_toy_chain_owner) state.SkipWithError("the player box was not struck");
}
BENCHMARK(BM_ToyChainUpdate)->Unit(benchmark::kMicrosecond);
