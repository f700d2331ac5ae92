// One full-path V-int of a busy frame: 40 queued DMA transfers of 64 words
// each from work RAM into VRAM, the V-int objects (none), both pads, the
// palette's four dirty lines, the scroll, the sound-effect hand-over and a
// fade step that recomputes all 64 colours. The time per iteration is one
// V-int; "frame_pct" is that time as a percentage of the machine's own frame
// (896,040 master clocks at 53.693175 MHz).
//
// The palette upload and the fade step are stood in for here by the work
// they do: one CRAM transfer of the four lines, and 64 colours of three
// channels looked up in brightness tables.
#include <benchmark/benchmark.h>

#include "bench/bench_setup.h"

#include <cstring>

#include "game/framework/framework.h"
#include "game/video/video.h"
#include "machine/machine.h"
#include "machine/machine_internal.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "runtime/game_mem.h"
#include "runtime/hint_raster.h"
#include "runtime/kestron_platform.h"
#include "tests/support/game_fiber.h"
#include "tests/support/rom_builder.h"

namespace {

constexpr double k_master_hz = 53693175.0;
constexpr double k_frame_us = 1e6 * k_frame_clocks / k_master_hz;
constexpr u32 k_bright_tables = 0x00A000;  // synthetic: red, green, blue, 64 bytes each

u16 word_at(u32 a) { return at<const qz::mem<u16>>(a)->get(); }

// Sets the DMA registers and sends a command long from DmaCmdScratch.
void dma(u32 port, u32 source, u16 words, u32 command)
{
    const u32 s = (source & 0xFFFFFF) >> 1;
    hw::port_write32(port, 0x93009400u | u32(words & 0xFF) << 16 | (words >> 8));
    hw::port_write32(port, 0x95009600u | (s & 0xFF) << 16 | ((s >> 8) & 0xFF));
    hw::port_write16(port, u16(0x9700 | ((s >> 16) & 0x7F)));
    DmaCmdScratch() = command;
    hw::port_write32(port, DmaCmdScratch());
}

void fill_queue()
{
    for (u32 i = 0; i < 40; ++i) {
        const u32 s = (0xFF0000 + 128 * i) >> 1, v = 0x2000 + 128 * i;
        const u32 cmd = 0x40000080u | (v & 0x3FFF) << 16 | v >> 14;
        DmaQueueEntry& e = DmaQueue()[i];
        e.regs[0] = 0x9340;
        e.regs[1] = 0x9400;
        e.regs[2] = u16(0x9500 | (s & 0xFF));
        e.regs[3] = u16(0x9600 | ((s >> 8) & 0xFF));
        e.regs[4] = u16(0x9700 | ((s >> 16) & 0x7F));
        e.cmd_hi = u16(cmd >> 16);
        e.cmd_lo = u16(cmd);
    }
    DmaFreeSlots() = 0;
    DmaWritePtr() = u16(k_dma_queue_entries + 14 * 40);
}

void no_wait() {}

}  // namespace

// The four palette lines in one CRAM transfer.
QZ_ROUTINE(0x00A7F0, Pal_VIntUpload, (u32 a0, u32 a1, u32 a2))
{
    (void)a1, (void)a2;
    dma(a0, k_pal_faded, 64, 0xC0000080);
}
// Every colour's three channels through the brightness tables at the level.
QZ_ROUTINE(0x00A43C, Fade_Step, ())
{
    const int level = FadeLevel() + 14;
    for (u32 c = 0; c < 64; ++c) {
        const u16 src = word_at(k_pal_source + 2 * c);
        u16 out = 0;
        for (u32 ch = 0; ch < 3; ++ch) {
            const u32 v = (src >> (1 + 4 * ch)) & 7;
            const u8 b = *at<const qz::mem<u8>>(k_bright_tables + 64 * ch + u32(level) + v);
            out = u16(out | (b & 7) << (1 + 4 * ch));
        }
        *at<qz::mem<u16>>(k_pal_faded + 2 * c) = out;
    }
}
QZ_ROUTINE(0x00AE74, VInt_UploadScroll, (u32 a0, u32 a1, u32 a2))
{
    (void)a1, (void)a2;
    hw::port_write16(a0, 0x8164);
}
QZ_ROUTINE(0x00AEBC, VInt_BusyScroll, (u32 a0)) { hw::port_write16(a0, 0x8164); }

static void BM_VIntFullPath(benchmark::State& state)
{
    bench_power_on();
    vt::test::RomBuilder rom;
    rom.put32(0x000078, 0x007736);
    for (u32 ch = 0; ch < 3; ++ch)
        for (u32 i = 0; i < 64; ++i) rom.put8(k_bright_tables + 64 * ch + i, u8(i < 14 ? 0 : i - 14 > 7 ? 7 : i - 14));
    rom.install();
    for (u32 c = 0; c < 64; ++c) *at<qz::mem<u16>>(k_pal_source + 2 * c) = u16(c * 0x0222 & 0x0EEE);
    for (u32 a = 0xFF0000; a < 0xFF1400; a += 2) *at<qz::mem<u16>>(a) = u16(a);
    for (u32 port : {0xA10009u, 0xA1000Bu}) hw::port_write8(port, 0x40);
    fill_queue();
    hc_VIntObj_InitList();
    vt::test::on_fiber([&] {
        qz::flow::install(
            qz::flow::Host{mem_read16, mem_read32, mem_write16, mem_write32, nullptr, no_wait, qz_ram_code});
        qz::flow::g_regs.a7 = 0xFFFE00;
        for (auto _ : state) {
            qz::flow::g_regs.sr = 0x2000;
            FadeLevel() = s8(-8);
            qz::flow::interrupt(6, 0);
        }
    });
    // The last entry's transfer reached VRAM, and every V-int took the full path.
    const std::uint8_t* vram = g_machine.vdp.vram;
    if (vram[0x2000 + 128 * 39 + 2] != 0x13 || vram[0x2000 + 128 * 39 + 3] != 0x82 ||
        VIntCount() != std::uint32_t(state.iterations()) || VIntDone() != 0xFF)
        state.SkipWithError("the V-int did not send the queue");
    state.counters["frame_pct"] =
        benchmark::Counter(k_frame_us * 1e-8, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_VIntFullPath)->Unit(benchmark::kMicrosecond);
