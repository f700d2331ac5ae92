// Z80 core speed: emulated T-states per second on the instruction
// exerciser's test loop (mixed instructions, all prefix pages, memory
// callbacks on every access). The console's sound CPU needs about 3.58
// million T-states per emulated second, twice that with the second sound
// machine; "realtime" is the rate over 3.58 million.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "machine/z80.h"
#include "tests/z80/cpm.h"

namespace {

std::string exerciser_path(const char* name)
{
    return (std::filesystem::path(__FILE__).parent_path() / ".." / "tests" / "data" / "z80" / name)
        .string();
}

void BM_Z80Exerciser(benchmark::State& state, const char* name)
{
    auto m = std::make_unique<vt::test::CpmMachine>();
    if (!m->load(exerciser_path(name))) {
        state.SkipWithError("exerciser image not found");
        return;
    }
    // Past the start-up messages, into the first test loop.
    m->run(5'000'000);
    const std::uint64_t slice = static_cast<std::uint64_t>(state.range(0));
    std::uint64_t total = 0;
    for (auto _ : state) {
        std::uint64_t start = m->cpu.cycles;
        std::uint64_t end = start + slice;
        while (m->cpu.cycles < end && !m->cpu.halted) z80_exec_one(&m->cpu);
        total += m->cpu.cycles - start;
        if (m->cpu.halted) {
            m->load(exerciser_path(name));
        }
        benchmark::DoNotOptimize(m->cpu.a);
    }
    state.counters["T-states/s"] = benchmark::Counter(static_cast<double>(total),
                                                      benchmark::Counter::kIsRate);
    state.counters["realtime"] = benchmark::Counter(static_cast<double>(total) / 3.58e6,
                                                    benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(BM_Z80Exerciser, zexdoc, "zexdoc.com")->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Z80Exerciser, zexall, "zexall.com")->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
