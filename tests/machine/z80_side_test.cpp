// The Z80 side: bus request and reset, the memory map and bank window, the
// YM2612 timers, and stepping with time stamps.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/game_mem.h"
#include "sound/sound2.h"
#include "sound/sound2_internal.h"
#include "tests/machine/machine_fixture.h"

using vt::test::MachineTest;

namespace {

class Z80SideTest : public MachineTest {
protected:
    void load(std::uint16_t at, const std::vector<std::uint8_t>& code)
    {
        std::memcpy(g_machine.zram + at, code.data(), code.size());
    }
    // Releases reset: the Z80 runs (state 1).
    void run_state()
    {
        z80_reset_w(1);
        ASSERT_EQ(p.z80_state, 1);
    }
    std::vector<AudioEvent> events()
    {
        std::vector<AudioEvent> out;
        AudioEvent e;
        while (audio_event_pop(&e)) out.push_back(e);
        return out;
    }
    Platform& p = g_platform;
    Z80& z = g_machine.z80;
};

TEST_F(Z80SideTest, BusRequestAndResetStates)
{
    // Reset held: a request and a release never step the Z80.
    z80_busreq_w(1);
    EXPECT_EQ(p.z80_state, 2);
    EXPECT_EQ(p.z80_bus_owned, 0);
    EXPECT_EQ(g_machine.z80_busack, 1);
    z80_busreq_w(0);
    EXPECT_EQ(p.z80_state, 0);
    EXPECT_EQ(p.z80_clock, 0u);
    EXPECT_EQ(z.cycles, 0u);
    EXPECT_EQ(g_machine.z80_busack, 0);
    // Machine2 (on with the default options) follows both lines.
    EXPECT_EQ(s_m2.bus_state, 0);
    EXPECT_EQ(s_m2.clock, 0u);

    // Requested while held, then released: the 68000 owns the bus.
    z80_busreq_w(1);
    z80_reset_w(1);
    EXPECT_EQ(p.z80_state, 3);
    EXPECT_EQ(p.z80_bus_owned, 1);
    EXPECT_EQ(g_machine.z80_reset, 1);
    EXPECT_EQ(s_m2.bus_state, 3);
    EXPECT_EQ(s_m2.bus_held, 1);
    // The bus released: the Z80 runs on by 27,360 clocks (NOPs: 4 T-states).
    z80_busreq_w(0);
    EXPECT_EQ(p.z80_state, 1);
    EXPECT_EQ(p.z80_bus_owned, 0);
    EXPECT_EQ(p.z80_clock, 27360u);
    EXPECT_EQ(z.pc, 27360 / 60);
    EXPECT_EQ(s_m2.bus_state, 1);
    EXPECT_EQ(s_m2.clock, 27360u);
    EXPECT_EQ(s_m2.core.pc, 27360 / 60);
    // Requested while running: owned at once.
    z80_busreq_w(1);
    EXPECT_EQ(p.z80_state, 3);
    EXPECT_EQ(p.z80_bus_owned, 1);
    // Reset held from state 3: the bus is given back, the request stays.
    p.fm_mode = 0x15;
    z80_reset_w(0);
    EXPECT_EQ(p.z80_state, 2);
    EXPECT_EQ(p.z80_bus_owned, 0);
    EXPECT_EQ(p.fm_mode, 0x30);
    EXPECT_EQ(p.timer_a_period, 1024);
    EXPECT_EQ(g_machine.z80_reset, 0);
}

TEST_F(Z80SideTest, ResetReleaseResetsCoreNotRam)
{
    z.pc = 0x1234;
    z.iff1 = z.iff2 = 1;
    z.im = 2;
    z.a = 0x77;
    g_machine.zram[5] = 0xEE;
    z80_reset_w(1);
    EXPECT_EQ(z.pc, 0);
    EXPECT_EQ(z.iff1, 0);
    EXPECT_EQ(z.im, 0);
    EXPECT_EQ(z.irq_data, 0xFF);
    EXPECT_EQ(z.a, 0x77);
    EXPECT_EQ(g_machine.zram[5], 0xEE);
    // A second release changes nothing.
    z.pc = 0x10;
    z80_reset_w(1);
    EXPECT_EQ(z.pc, 0x10);
}

TEST_F(Z80SideTest, BankRegisterShiftsInBitZero)
{
    for (int i = 0; i < 9; ++i) z80_write(nullptr, 0x6000, 1);
    EXPECT_EQ(g_machine.z80_bank, 0x1FF);
    z80_write(nullptr, 0x60FF, 0);
    EXPECT_EQ(g_machine.z80_bank, 0x0FF);
}

TEST_F(Z80SideTest, BankWindowReachesRomWorkRamAndZ80Ram)
{
    ram.put8(0xFF8000, 0x5C).put8(0xFFFFFF, 0x3D);
    g_machine.z80_bank = 0x1FF;
    EXPECT_EQ(z80_read(nullptr, 0x8000), 0x5C);
    EXPECT_EQ(z80_read(nullptr, 0xFFFF), 0x3D);
    z80_write(nullptr, 0x8001, 0x42);
    EXPECT_EQ(ram.get8(0xFF8001), 0x42);

    rom.put8(0x18123, 0x99).install();
    g_machine.z80_bank = 3;  // $018000
    EXPECT_EQ(z80_read(nullptr, 0x8123), 0x99);
    z80_write(nullptr, 0x8123, 0);  // ROM: ignored
    EXPECT_EQ(g_rom[0x18123], 0x99);

    g_machine.zram[0x0123] = 0x11;
    g_machine.z80_bank = 0x140;  // $A00000
    EXPECT_EQ(z80_read(nullptr, 0x8123), 0x11);
    z80_write(nullptr, 0x8124, 0x22);
    EXPECT_EQ(g_machine.zram[0x0124], 0x22);
}

TEST_F(Z80SideTest, BankWindowOutsideModelledMemoryIsFatal)
{
    g_machine.z80_bank = 0x100;  // $800000
    EXPECT_EXIT(z80_read(nullptr, 0x8010), ::testing::ExitedWithCode(5),
                "\\[native\\] machine: the Z80's bank window read \\$800010: not ROM, work RAM or Z80 RAM");
    EXPECT_EXIT(z80_write(nullptr, 0x8010, 1), ::testing::ExitedWithCode(5),
                "\\[native\\] machine: the Z80's bank window wrote \\$800010: not modelled");
}

TEST_F(Z80SideTest, MemoryMapAndTaps)
{
    g_machine.zram[0x17EA] = 5;
    g_machine.zram[0x17E9] = 6;
    EXPECT_EQ(z80_read(nullptr, 0x37EA), 5);  // $2000-$3FFF mirrors RAM
    g_snd_nosfx = 1;
    EXPECT_EQ(z80_read(nullptr, 0x17EA), 0);  // the effect mailbox reads 0
    EXPECT_EQ(z80_read(nullptr, 0x17E9), 6);
    g_snd_nosfx = 0;
    g_snd_deaf = 1;
    EXPECT_EQ(z80_read(nullptr, 0x180D), 0);
    g_snd_deaf = 0;
    EXPECT_EQ(z80_read(nullptr, 0x6000), 0xFF);
    EXPECT_EQ(z80_read(nullptr, 0x7F11), 0xFF);

    // Writes of the driver's records reach the taps before they are stored:
    // a channel's note byte, a mailbox slot the driver takes.
    z80_write(nullptr, 0x147F, 1);  // below the records
    EXPECT_EQ(s_counters.m1.notes_set[0], 0u);
    z80_write(nullptr, 0x14BF, 0x30);
    EXPECT_EQ(s_counters.m1.notes_set[0], 1u);
    EXPECT_EQ(g_machine.zram[0x14BF], 0x30);
    g_machine.zram[0x17EC] = 0xAB;
    z80_write(nullptr, 0x17EA, 0);
    EXPECT_EQ(s_counters.sfx_taken, 1u);
    EXPECT_EQ(s_m2.slots[0].taken_data[0], 0xAB);
    z80_write(nullptr, 0x180D, 1);
    EXPECT_EQ(g_machine.zram[0x180D], 1);

    // Ports decode as memory: B x 256 + port.
    z.b = 0x7F;
    z.pc = 0x0456;
    s_zstamp = 1234;
    z80_port_out(&z, 0x11, 0x9F);
    z.b = 0x60;
    z80_port_out(&z, 0x00, 1);
    EXPECT_EQ(g_machine.z80_bank, 0x100);
    z80_write(nullptr, 0x7F10, 0x80);  // not the PSG
    std::vector<AudioEvent> ev = events();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].stamp, 1234u);
    EXPECT_EQ(ev[0].kind, 4);
    EXPECT_EQ(ev[0].value, 0x9F);
    EXPECT_EQ(g_snd_pcz, 0x0456);
}

TEST_F(Z80SideTest, TimerAOverflowsEverySampleAtValue3FF)
{
    for (auto [a, v] : std::vector<std::pair<std::uint16_t, std::uint8_t>>{
             {0x4000, 0x24}, {0x4001, 0xFF}, {0x4000, 0x25}, {0x4001, 0x03}, {0x4000, 0x27}, {0x4001, 0x05}})
        z80_write(nullptr, a, v);
    EXPECT_EQ(p.timer_a_value, 0x3FFu);
    EXPECT_EQ(p.timer_a_period, 1);
    EXPECT_EQ(p.timer_a_count, 1);
    EXPECT_EQ(p.fm_mode, 0x05);
    fm_update(10 * 1008);
    EXPECT_EQ(p.timer_a_count, 1);
    EXPECT_EQ(p.fm_status & 1, 1);
    EXPECT_EQ(p.fm_clock, 10u * 1008);
    // Reading the YM2612 gives the status; $27 bit 4 clears the flag.
    s_znow = p.fm_clock;
    EXPECT_EQ(z80_read(nullptr, 0x4000), 1);
    z80_write(nullptr, 0x4000, 0x27);
    z80_write(nullptr, 0x4001, 0x15);
    EXPECT_EQ(p.fm_status & 1, 0);
    // Every write went on to the own chip s_fm1 (the own path is on with the
    // default options).
    EXPECT_EQ(s_fm1.writes.size(), 8u);
}

TEST_F(Z80SideTest, TimerLoadReloadsOnlyOnRisingBit)
{
    p.timer_a_period = 100;
    p.timer_b_period = 16;
    z80_write(nullptr, 0x4000, 0x27);
    z80_write(nullptr, 0x4001, 0x03);
    EXPECT_EQ(p.timer_a_count, 100);
    EXPECT_EQ(p.timer_b_count, 16);
    p.timer_a_count = 7;
    z80_write(nullptr, 0x4001, 0x03);
    EXPECT_EQ(p.timer_a_count, 7);
    // Timer B: period (256 - v) x 16; one overflow counted per update.
    z80_write(nullptr, 0x4000, 0x26);
    z80_write(nullptr, 0x4001, 0xFF);
    EXPECT_EQ(p.timer_b_period, 16);
    z80_write(nullptr, 0x4000, 0x27);
    z80_write(nullptr, 0x4001, 0x0B);  // B flag enabled, B still loaded
    fm_update(p.fm_clock + 40 * 1008);
    EXPECT_EQ(p.fm_status & 2, 2);
    EXPECT_EQ(p.timer_b_count, 16 - 40 + 16);
    // A port-1 latch has no timer effect.
    z80_write(nullptr, 0x4002, 0x24);
    EXPECT_EQ(p.fm_latch, 0x124);
    z80_write(nullptr, 0x4003, 0x00);
    EXPECT_EQ(p.timer_a_value, 0u);
}

TEST_F(Z80SideTest, SamplePhaseWrapsAfterFourteenFrames)
{
    const std::uint32_t start = p.fm_phase;
    fm_frame_end();
    EXPECT_EQ(p.fm_phase, 72u);
    EXPECT_EQ(p.fm_clock, 72u);
    for (int f = 2; f <= 14; ++f) {
        fm_frame_end();
        if (f < 14) {
            EXPECT_NE(p.fm_phase, start) << f;
        }
    }
    EXPECT_EQ(p.fm_phase, start);
    EXPECT_EQ(p.fm_clock, start);
}

// A small driver: timer A programmed, two bank writes, a PSG write, EI and
// HALT; the IM 1 handler writes the PSG and a RAM byte.
TEST_F(Z80SideTest, ProgramRunsWithMasterClockTimeStamps)
{
    load(0x0000, {
        0xF3,              // 0000 DI              4
        0x31, 0x00, 0x20,  // 0001 LD SP,$2000    10
        0xED, 0x56,        // 0004 IM 1            8
        0x3E, 0x24,        // 0006 LD A,$24        7
        0x32, 0x00, 0x40,  // 0008 LD ($4000),A   13
        0x3E, 0xFF,        // 000B LD A,$FF
        0x32, 0x01, 0x40,  // 000D LD ($4001),A
        0x3E, 0x25,        // 0010 LD A,$25
        0x32, 0x00, 0x40,  // 0012 LD ($4000),A
        0x3E, 0x03,        // 0015 LD A,$03
        0x32, 0x01, 0x40,  // 0017 LD ($4001),A
        0x3E, 0x27,        // 001A LD A,$27
        0x32, 0x00, 0x40,  // 001C LD ($4000),A
        0x3E, 0x05,        // 001F LD A,$05
        0x32, 0x01, 0x40,  // 0021 LD ($4001),A
        0x3E, 0x01,        // 0024 LD A,$01
        0x32, 0x00, 0x60,  // 0026 LD ($6000),A
        0xAF,              // 0029 XOR A           4
        0x32, 0x00, 0x60,  // 002A LD ($6000),A
        0x3E, 0x9F,        // 002D LD A,$9F
        0x32, 0x11, 0x7F,  // 002F LD ($7F11),A
        0xFB,              // 0032 EI              4
        0x76,              // 0033 HALT            4
        0x18, 0xFD,        // 0034 JR $0033       12
    });
    load(0x0038, {
        0x32, 0x11, 0x7F,  // 0038 LD ($7F11),A
        0x3E, 0x42,        // 003B LD A,$42
        0x32, 0x00, 0x10,  // 003D LD ($1000),A
        0xFB,              // 0040 EI
        0xC9,              // 0041 RET            10
    });
    run_state();
    z.irq_pending = 1;
    z80_step(3420);
    z.irq_pending = 0;

    // The YM2612 writes went to the own chip s_fm1 (the own path is on with
    // the default options), the PSG writes to the event ring.
    const std::vector<TimedWrite>& fm = s_fm1.writes;
    const std::uint32_t t[] = {29, 49, 69, 89, 109, 129};  // T-states at each write's start
    const std::uint8_t kind[] = {0, 1, 0, 1, 0, 1};
    const std::uint8_t value[] = {0x24, 0xFF, 0x25, 0x03, 0x27, 0x05};
    ASSERT_EQ(fm.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(fm[i].stamp, t[i] * 15) << i;
        EXPECT_EQ(fm[i].port, kind[i]) << i;
        EXPECT_EQ(fm[i].value, value[i]) << i;
    }
    std::vector<AudioEvent> ev = events();
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].stamp, 186u * 15);
    EXPECT_EQ(ev[0].kind, 4);
    EXPECT_EQ(ev[0].value, 0x9F);
    // The interrupt is taken after HALT (207 T-states, 13 more to accept);
    // the handler's first write keeps the stamp from before the interrupt.
    EXPECT_EQ(ev[1].stamp, 207u * 15);
    EXPECT_EQ(ev[1].kind, 4);
    EXPECT_EQ(p.z80_clock, (207u + 13 + 13) * 15);
    EXPECT_EQ(z.pc, 0x003B);
    EXPECT_EQ(g_machine.z80_bank, 0x080);
    EXPECT_EQ(p.timer_a_period, 1);
    EXPECT_EQ(p.fm_mode, 0x05);
    // The taps kept machine1's register shadow; no write was a key-on.
    EXPECT_EQ(s_m2.m1_shadow[0][0x24], 0xFF);
    EXPECT_EQ(s_m2.m1_shadow[0][0x27], 0x05);
    EXPECT_EQ(s_m2.m1_latch[0], 0x27);
    EXPECT_EQ(s_counters.m1.keyons[0], 0u);

    // Between frames the stamps carry the frame offset.
    p.z80_time_base = 896040;
    z80_step(p.z80_clock + 2000);
    EXPECT_EQ(g_machine.zram[0x1000], 0x42);
    EXPECT_EQ(z.sp, 0x2000);  // the handler returned
    EXPECT_EQ(z.halted, 1);
    EXPECT_EQ(s_zstamp - p.z80_time_base, p.z80_clock - 4 * 15);  // a halted NOP's start
    // The timer ran: period 1 overflows at every sample with enable set.
    fm_update(p.z80_clock);
    EXPECT_EQ(p.fm_status & 1, 1);

    NmSoundM1 m1;
    nm_sound_m1(&m1);
    EXPECT_EQ(m1.core, &g_machine.z80);
    EXPECT_EQ(m1.zram, g_machine.zram);
    EXPECT_EQ(m1.z80_clock, p.z80_clock);
    EXPECT_EQ(m1.z80_state, 1);
    EXPECT_EQ(m1.timer_a_period, 1);
    EXPECT_EQ(m1.z80_time_base, 896040u);
}

}  // namespace
