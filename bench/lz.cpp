// The Lz decoder's speed: one 32 KB synthetic block of literal runs and
// matches of every length and offset class, decoded from the ROM image into
// work RAM; reports output bytes per second and nanoseconds per output byte.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "qz_routines.h"
#include "runtime/arena.h"
#include "runtime/flow.h"
#include "runtime/game_mem.h"
#include "tests/support/rom_plants.h"

namespace {

constexpr u32 k_block = 0x100000;
constexpr u32 k_out = 0xFF1000;
constexpr std::size_t k_size = 32 * 1024;

// The block and the size of what it decodes to: literals in runs of 1-8,
// matches cycling through the four length forms and the four offset classes,
// never reaching back before the output's start.
std::size_t plant_block()
{
    vt::test::LzWriter w;
    std::size_t out = 0;
    std::uint32_t seed = 0x1234567;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    static constexpr int lengths[4][2] = {{2, 2}, {3, 5}, {6, 20}, {21, 275}};
    static constexpr int offsets[4][2] = {{1, 32}, {33, 160}, {161, 672}, {673, 1696}};
    for (int item = 0; out < k_size; ++item) {
        for (std::uint32_t i = 0, run = 1 + next(8); i < run && out < k_size; ++i, ++out) w.literal(std::uint8_t(next(256)));
        const int* len = lengths[item % 4];
        const int* off = offsets[(item / 4) % 4];
        const int length = len[0] + int(next(std::uint32_t(len[1] - len[0] + 1)));
        const int offset = off[0] + int(next(std::uint32_t(off[1] - off[0] + 1)));
        if (std::size_t(offset) > out || out + std::size_t(length) > k_size) continue;
        w.match(length, offset);
        out += std::size_t(length);
    }
    const std::vector<std::uint8_t> block = w.block();
    std::memcpy(g_rom + k_block, block.data(), block.size());
    return out;
}

void BM_LzDecompress32K(benchmark::State& state)
{
    qz_arena_init();
    const std::size_t bytes = plant_block();
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    for (auto _ : state) {
        u32 d1 = 0, d2 = 0, d6 = 0, d7 = 0, a0 = k_block, a1 = k_out, a2 = 0, a3 = 0;
        qz::Flags cc{};
        hc_Lz_Decompress(&d1, &d2, &d6, &d7, &a0, &a1, &a2, &a3, &cc);
        benchmark::DoNotOptimize(a1);
        if (a1 != k_out + bytes) state.SkipWithError("the block decoded to another length");
    }
    const double ns = double(std::chrono::duration_cast<std::chrono::nanoseconds>(clock::now() - start).count());
    const double total = double(state.iterations()) * double(bytes);
    state.SetBytesProcessed(std::int64_t(total));
    state.counters["ns_per_byte"] = ns / total;
}
BENCHMARK(BM_LzDecompress32K);

}  // namespace
