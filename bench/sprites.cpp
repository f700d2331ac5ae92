// One frame of the sprite pipeline on synthetic frames: the list reset, 80
// sorted adds with distinct keys (two pieces each, so the table fills and
// the uncapped walk meets 160 pieces), then the table build with its
// uncapped walk and host table. Argument 0: the display options off;
// argument 1: the host sprite table on with 256 refused sprites of every
// kind and margin drawing on with 128 margin nodes (half of them with their
// art resident). The time per iteration is one frame, in microseconds.
//
// The display-enhancement hooks are answered by a quiet fake: the frame's
// cost is the game's and the walk's, not the hooks' bookkeeping.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_setup.h"
#include "enhance/spr_host.h"
#include "game/video/video.h"
#include "machine/machine.h"
#include "qz_routines.h"
#include "runtime/game_mem.h"
#include "tests/support/hook_fakes.h"
#include "tests/support/rom_builder.h"

namespace {

constexpr u32 k_pieces = 0x100000, k_art = 0x101000;
constexpr u16 k_resident = 0x8010, k_absent = 0x8020;
constexpr u32 k_entry = 0xFFA774;

// Answers the walk's questions and keeps nothing.
struct QuietHooks : vt::test::HookFakes {
    bool spr_host_on() override { return host_on; }
    void spr_host_list_reset() override {}
    void spr_host_list_refused(int, std::uint32_t, std::int16_t, std::int16_t, std::uint16_t, std::uint16_t) override {}
    int spr_host_nodes(const SprHostNode** nodes) override
    {
        *nodes = refused.data();
        return int(refused.size());
    }
    void spr_host_table_built(const SprHostPiece*, int count, int lost) override { sink += count + lost; }
    void hf_spr_add(std::uint16_t) override {}
    void hf_spr_node(std::uint16_t, std::int16_t, std::int16_t, int) override {}
    void hf_spr_walk_end(int end) override { sink += end; }
    void hf_spr_walk2(const HfWalkNode*, int count, const std::uint16_t*, int, int, const SprHostPiece*,
                      int) override
    {
        sink += count;
    }
    bool ws_draw_on() override { return draw_on; }
    void ws_draw_list_reset() override {}
    void ws_draw_begin() override {}
    void ws_draw_walk_end() override {}
    int ws_draw_nodes(const SprHostNode** nodes) override
    {
        *nodes = margin.data();
        return int(margin.size());
    }
    void ws_draw_piece(const WsMarginPiece* p) override { sink += p->x; }
    void ws_draw_unsupported() override { ++sink; }
    bool ws_draw_logging() override { return false; }
    long sink = 0;
};

void set_up(vt::test::RomBuilder& rom)
{
    qz_arena_init();
    std::memset(qz_arena, 0, k_ram_size);
    std::memset(qz_tags, 0, k_ram_size);
    nm_power_on();
    // Frame 0: two 2 x 2 pieces, art resident; frame $10: the same pieces,
    // art not resident (one chunk of 8 tiles).
    bench_plant_two_pieces(rom, k_pieces, k_art);
    for (u32 w : {0u, 0x10u}) {
        const u32 f = k_rom_frames + w;
        rom.put16(f, w ? k_absent : k_resident).put32(f + 2, k_pieces).put32(f + 6, k_art);
    }
    rom.install();
    *at<qz::mem<u16>>(0xFF0000u | k_resident) = u16(k_entry);
    *at<qz::mem<u16>>(k_entry + 6) = 0x0100;
    *at<qz::mem<u16>>(k_entry + 8) = 0x0200;
    SprOriginX() = 32;
    SprOriginY() = 32;
}

void frame(int adds)
{
    u32 a0 = 0, a1 = 0;
    hc_Spr_ResetList(&a0, &a1);
    for (int i = 0; i < adds; ++i) {
        u16 d0 = 0;
        u32 d1 = 0, d2 = 0;
        qz::Flags cc{};
        hc_Spr_AddSorted(&d0, &d1, &d2, u16(3 * i % 280), u16(2 * i), 0x8000, u16(1000 - 7 * i), k_rom_frames,
                         0, 0, &cc);
    }
    u32 r[12] = {};
    hc_Spr_BuildSAT(&r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7], &r[8], &r[9], &r[10], &r[11]);
}

}  // namespace

static void BM_SpriteFrame(benchmark::State& state)
{
    vt::test::RomBuilder rom;
    set_up(rom);
    QuietHooks hooks;
    const bool options = state.range(0) != 0;
    hooks.host_on = hooks.draw_on = options;
    if (options) {
        for (int i = 0; i < 256; ++i) {
            const std::uint8_t kind = std::uint8_t(i % 3);
            hooks.refused.push_back(SprHostNode{k_rom_frames, std::int16_t(i % 280), std::int16_t(i % 190), 0x8000,
                                                std::uint16_t(kind == 1 ? 1 + i % 997 : 0), kind, 0,
                                                std::uint16_t(i), 0x00FF0000u + std::uint32_t(i)});
        }
        for (int i = 0; i < 128; ++i)
            hooks.margin.push_back(SprHostNode{k_rom_frames + (i % 2 ? 0x10u : 0u), std::int16_t(330 + i % 40),
                                               std::int16_t(i), 0x8000, std::uint16_t(i % 3 == 1 ? 500 : 0),
                                               std::uint8_t(i % 3), 1, std::uint16_t(i), 0});
    }
    frame(80);
    if (SprTableCount() != 80) state.SkipWithError("the build did not fill the table");
    for (auto _ : state) frame(80);
    benchmark::DoNotOptimize(hooks.sink);
}
BENCHMARK(BM_SpriteFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
