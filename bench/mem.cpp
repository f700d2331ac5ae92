// Word and long access through qz::mem against a plain host array. A word
// or long that was stored as such must be read and rewritten on the fast
// path: a region test, a tag test and one host load or store. Each
// benchmark fails if its loop touched the slow paths where it must not.
// Every value loaded is kept in a register and every store is made before
// the next (DoNotOptimize, ClobberMemory), in the plain loops as in the
// cell loops, so that the plain loops are not vectorised away and the two
// compare access for access.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/arena.h"
#include "runtime/game_mem.h"

namespace {

constexpr std::uint32_t k_base = 0x4000;   // RAM offset of the cells
constexpr std::uint32_t k_bytes = 0x4000;  // 16 KB of cells

template <class T>
qz::mem<T>* cells()
{
    return reinterpret_cast<qz::mem<T>*>(qz_arena + k_base);
}

// Fills the cells as a routine's stores would (host-order units), or as
// plain big-endian bytes.
template <class T>
void prepare(bool units)
{
    qz_arena_init();
    std::memset(qz_arena, 0, k_ram_size);
    std::memset(qz_tags, 0, k_ram_size);
    if (!units) return;
    qz::mem<T>* c = cells<T>();
    for (std::uint32_t i = 0; i < k_bytes / sizeof(T); ++i) c[i].set(T(i * 3));
}

bool slow_moved(benchmark::State& state, std::uint64_t loads, std::uint64_t stores)
{
    const std::uint64_t l = qz::s_slow_loads - loads, s = qz::s_slow_stores - stores;
    state.counters["slow_loads"] = double(l);
    state.counters["slow_stores"] = double(s);
    return l != 0 || s != 0;
}

template <class T>
void BM_PlainLoad(benchmark::State& state)
{
    std::vector<T> a(k_bytes / sizeof(T));
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = T(i * 3);
    for (auto _ : state) {
        for (const T& v : a) {
            T x = v;
            benchmark::DoNotOptimize(x);
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(a.size()));
}

template <class T>
void BM_MemLoad(benchmark::State& state)
{
    prepare<T>(true);
    const qz::mem<T>* c = cells<T>();
    const std::uint32_t n = k_bytes / sizeof(T);
    const std::uint64_t loads = qz::s_slow_loads, stores = qz::s_slow_stores;
    for (auto _ : state) {
        for (std::uint32_t i = 0; i < n; ++i) {
            T x = c[i].get();
            benchmark::DoNotOptimize(x);
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(n));
    if (slow_moved(state, loads, stores)) state.SkipWithError("a load of a stored unit took the slow path");
}

template <class T>
void BM_PlainStore(benchmark::State& state)
{
    std::vector<T> a(k_bytes / sizeof(T));
    T k = 0;
    for (auto _ : state) {
        for (T& v : a) {
            v = k;
            benchmark::ClobberMemory();
        }
        ++k;
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(a.size()));
}

template <class T>
void BM_MemStore(benchmark::State& state)
{
    prepare<T>(true);
    qz::mem<T>* c = cells<T>();
    const std::uint32_t n = k_bytes / sizeof(T);
    const std::uint64_t loads = qz::s_slow_loads, stores = qz::s_slow_stores;
    T k = 0;
    for (auto _ : state) {
        for (std::uint32_t i = 0; i < n; ++i) {
            c[i].set(k);
            benchmark::ClobberMemory();
        }
        ++k;
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(n));
    if (slow_moved(state, loads, stores)) state.SkipWithError("a store over a unit took the slow path");
}

// For contrast: loads of plain big-endian bytes (as a copy leaves them),
// which take the slow path every time.
template <class T>
void BM_MemLoadPlainBytes(benchmark::State& state)
{
    prepare<T>(false);
    const qz::mem<T>* c = cells<T>();
    const std::uint32_t n = k_bytes / sizeof(T);
    for (auto _ : state) {
        for (std::uint32_t i = 0; i < n; ++i) {
            T x = c[i].get();
            benchmark::DoNotOptimize(x);
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(n));
}

void BM_ArenaImage(benchmark::State& state)
{
    prepare<std::uint32_t>(true);
    std::vector<unsigned char> out(k_ram_size);
    for (auto _ : state) {
        qz_arena_image(out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(k_ram_size));
}

}  // namespace

BENCHMARK(BM_PlainLoad<std::uint16_t>);
BENCHMARK(BM_MemLoad<std::uint16_t>);
BENCHMARK(BM_PlainLoad<std::uint32_t>);
BENCHMARK(BM_MemLoad<std::uint32_t>);
BENCHMARK(BM_PlainStore<std::uint16_t>);
BENCHMARK(BM_MemStore<std::uint16_t>);
BENCHMARK(BM_PlainStore<std::uint32_t>);
BENCHMARK(BM_MemStore<std::uint32_t>);
BENCHMARK(BM_MemLoadPlainBytes<std::uint16_t>);
BENCHMARK(BM_ArenaImage);
