// Machine2: the own-path rule, its clone and lockstep with machine1 on a
// synthetic driver, its bus lines, memory map, timers and counts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "enhance/enh_report.h"
#include "tests/sound_m2/sound_fixture.h"

namespace {

using vt::test::chip_reg;
using vt::test::SoundTest;
using vt::test::ym_write_code;

TEST_F(SoundTest, OwnPathRuleFollowsTheOptions)
{
    struct Case {
        int voices, ladder, filter;
        int machine2, own;
    };
    const Case cases[] = {
        {1, 1, 0, 1, 1},  // the options' defaults
        {0, 1, 0, 0, 0},  // the cartridge's values: the reference path only
        {0, 0, 0, 0, 1},  // no DAC ladder: the own chips, s_fm1 alone
        {0, 1, 1, 0, 1},  // the cleaner filter
    };
    for (const Case& c : cases) {
        power_on(c.voices, c.ladder, c.filter);
        EXPECT_EQ(s_m2.music_voices, c.machine2) << c.voices << c.ladder << c.filter;
        EXPECT_EQ(snd_own_path(), c.own) << c.voices << c.ladder << c.filter;
        EXPECT_EQ(g_enh.music_machine, c.machine2);
        EXPECT_EQ(s_m2.core.read, c.machine2 ? &z2_read : nullptr);
    }

    // From the cartridge's values, the options change between frames.
    power_on(0);
    s_m2.m1_shadow[0][0x30] = 0x71;
    g_machine.zram[0x0100] = 0x5A;
    g_opt.fm_filter = 1;
    snd_frame_begin();
    EXPECT_EQ(snd_own_path(), 1);
    EXPECT_EQ(s_m2.music_voices, 0);
    EXPECT_EQ(chip_reg(s_fm1.chip, 0, 0x30), 0x71);  // machine1's shadow replayed into s_fm1
    g_opt.music_voices = 1;
    snd_frame_begin();
    EXPECT_EQ(s_m2.music_voices, 1);
    EXPECT_EQ(s_m2.ram[0x0100], 0x5A);              // cloned at this frame's start
    EXPECT_EQ(s_m2.m2_shadow[0][0x30], 0x71);
    EXPECT_EQ(chip_reg(s_fm2.chip, 0, 0x30), 0x71);
    s_fm2.append(5, 0, 0x30);
    g_opt.music_voices = 0;
    g_opt.fm_filter = 0;
    snd_frame_begin();
    EXPECT_EQ(s_m2.music_voices, 0);
    EXPECT_EQ(snd_own_path(), 0);
    EXPECT_TRUE(s_fm2.writes.empty());  // the music chip was reset
    EXPECT_EQ(chip_reg(s_fm2.chip, 0, 0x30), 0);
}

// VQ_SND_OWNPATH is read at the first power-on of a process: each case runs
// in a fresh one.
class SoundProcess : public vt::test::RamTest {
protected:
    static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(SoundProcess, OwnPathForcedUnlessTheSwitchIsEmptyOrBeginsWithZero)
{
    for (auto [value, forced] : {std::pair{"0", 0}, {"0x", 0}, {"", 0}, {"1", 1}, {"x0", 1}}) {
        EXPECT_EXIT(
            {
                setenv("VQ_SND_OWNPATH", value, 1);
                g_opt.music_voices = 0;
                g_opt.fm_ladder = 1;
                g_opt.fm_filter = 0;
                nm_power_on();
                std::fflush(stderr);
                std::_Exit(snd_own_path());
            },
            ::testing::ExitedWithCode(forced), "")
            << '"' << value << '"';
    }
}

// A driver-like loop: register writes of both parts and a status read; the
// frame interrupt's handler writes another register.
std::vector<std::uint8_t> driver()
{
    std::vector<std::uint8_t> c = {0xF3, 0x31, 0x00, 0x20, 0xED, 0x56, 0xFB};  // DI; LD SP; IM 1; EI
    const std::uint8_t loop = std::uint8_t(c.size());
    ym_write_code(c, 0x30, 0x71);
    ym_write_code(c, 0x40, 0x10, true);
    for (std::uint8_t b : {0x3A, 0x00, 0x40, 0x18}) c.push_back(b);  // LD A,($4000); JR loop
    c.push_back(std::uint8_t(loop - c.size() - 1));
    c.resize(0x38);
    ym_write_code(c, 0xB0, 0x32);
    for (std::uint8_t b : {0xFB, 0xED, 0x4D}) c.push_back(b);  // EI; RETI
    return c;
}

TEST_F(SoundTest, Machine2RunsTheDriverWithMachine1sStamps)
{
    upload(driver());
    EXPECT_EQ(std::memcmp(s_m2.ram, g_machine.zram, 0x40), 0);  // the upload reached both machines
    EXPECT_EQ(s_m2.bus_state, 1);
    for (int f = 0; f < 3; ++f) sound_frame();
    ASSERT_GT(s_fm1.writes.size(), 40u);
    ASSERT_EQ(s_fm2.writes.size(), s_fm1.writes.size());
    for (std::size_t i = 0; i < s_fm1.writes.size(); ++i) {
        const TimedWrite &a = s_fm1.writes[i], &b = s_fm2.writes[i];
        ASSERT_TRUE(a.stamp == b.stamp && a.port == b.port && a.value == b.value) << i;
    }
    EXPECT_EQ(s_m2.clock, g_platform.z80_clock);
    EXPECT_EQ(s_m2.fm_clock, g_platform.fm_clock);
    EXPECT_EQ(s_m2.core.pc, g_machine.z80.pc);
    EXPECT_EQ(s_counters.machine2_frames, 3u);
    EXPECT_EQ(s_counters.frames, 3u);
    EXPECT_EQ(s_m2.m2_shadow[0][0x30], 0x71);
    EXPECT_EQ(s_m2.m2_shadow[1][0x40], 0x10);

    // A release of the running, unrequested Z80 runs both machines on.
    z80_busreq_w(0);
    EXPECT_EQ(s_m2.clock, g_platform.z80_clock);
    EXPECT_GE(s_m2.clock, 27360u);
    EXPECT_EQ(s_fm2.writes.back().stamp, s_fm1.writes.back().stamp);  // stamped after the frame
    EXPECT_GT(s_fm2.writes.back().stamp, 896040u);

    // Stopped by the bus request, machine2 runs nothing in a frame; the
    // fade byte the 68000 writes meanwhile reaches both machines.
    z80_busreq_w(1);
    const std::uint16_t pc = s_m2.core.pc;
    const std::size_t writes = s_fm2.writes.size();
    nm_bus_write8(0xA00E67, 3);
    sound_frame();
    EXPECT_EQ(s_m2.core.pc, pc);
    EXPECT_EQ(s_fm2.writes.size(), writes);
    EXPECT_EQ(s_m2.ram[0x0E67], 3);
    EXPECT_EQ(s_counters.fade_pause_mismatch, 0u);
    // A byte only one machine has is a mismatch at the frame's end.
    g_machine.zram[0x180E] = 1;
    sound_frame();
    EXPECT_EQ(s_counters.fade_pause_mismatch, 1u);
    EXPECT_EQ(g_enh.fade_pause_mismatch, 1u);
}

TEST_F(SoundTest, Machine2ResetAndBusLines)
{
    // Held in reset with the bus requested, a release runs nothing.
    z80_busreq_w(1);
    EXPECT_EQ(s_m2.bus_state, 2);
    EXPECT_EQ(s_m2.bus_held, 0);
    z80_busreq_w(0);
    EXPECT_EQ(s_m2.bus_state, 0);
    EXPECT_EQ(s_m2.clock, 0u);
    // Running and unrequested (state 1), a release runs 27,360 clocks.
    z80_reset_w(1);
    EXPECT_EQ(s_m2.bus_state, 1);
    z80_busreq_w(0);
    EXPECT_EQ(s_m2.clock, 27360u);
    EXPECT_EQ(s_m2.core.pc, 27360 / 60);
    // Reset asserted: the YM2612's timers reset, the request is kept.
    s_m2.fm_mode = 0x15;
    s_m2.timer_a_period = 5;
    z80_busreq_w(1);
    EXPECT_EQ(s_m2.bus_held, 1);
    z80_reset_w(0);
    EXPECT_EQ(s_m2.bus_state, 2);
    EXPECT_EQ(s_m2.bus_held, 0);
    EXPECT_EQ(s_m2.fm_mode, 0x30);
    EXPECT_EQ(s_m2.timer_a_period, 1024);
    // Released again: the core resets, the bus is the 68000's.
    s_m2.core.pc = 0x1234;
    z80_reset_w(1);
    EXPECT_EQ(s_m2.bus_state, 3);
    EXPECT_EQ(s_m2.bus_held, 1);
    EXPECT_EQ(s_m2.core.pc, 0);
    // With music voices off, machine2 follows nothing.
    power_on(0);
    z80_busreq_w(1);
    z80_reset_w(1);
    EXPECT_EQ(s_m2.bus_state, 0);
}

TEST_F(SoundTest, Machine2MemoryMapAndTimers)
{
    ram.put8(0xFF8001, 0x11);
    rom.put8(0x18123, 0x99).install();
    for (int i = 0; i < 9; ++i) m2_write(0x6000, 1);
    EXPECT_EQ(s_m2.bank, 0x1FF);
    EXPECT_EQ(z2_read(nullptr, 0x8001), 0x11);
    m2_write(0x8001, 0x42);  // never into work RAM
    EXPECT_EQ(ram.get8(0xFF8001), 0x11);
    EXPECT_EQ(s_counters.machine2_game_writes, 1u);
    s_m2.bank = 3;  // $018000: ROM, read, writes ignored
    EXPECT_EQ(z2_read(nullptr, 0x8123), 0x99);
    m2_write(0x8123, 0);
    EXPECT_EQ(s_counters.machine2_game_writes, 1u);
    s_m2.bank = 0x140;  // $A00000: machine2's own RAM
    m2_write(0x8124, 0x22);
    EXPECT_EQ(s_m2.ram[0x0124], 0x22);
    EXPECT_EQ(g_machine.zram[0x0124], 0);
    s_m2.bank = 0x100;  // $800000: nothing modelled there
    EXPECT_EQ(z2_read(nullptr, 0x8010), 0xFF);
    EXPECT_EQ(s_counters.machine2_bad_reads, 1u);
    EXPECT_EQ(z2_read(nullptr, 0x7000), 0xFF);
    s_m2.core.b = 0x7F;
    z2_out(&s_m2.core, 0x11, 0x9F);  // the PSG: dropped and counted
    m2_write(0x7F10, 0x80);
    EXPECT_EQ(s_counters.machine2_psg_writes, 1u);
    EXPECT_EQ(audio_event_count(), 0u);

    // Timers: a data write after a port-1 address of $24-$27 leaves them.
    m2_write(0x4002, 0x24);
    EXPECT_EQ(s_m2.fm_latch, 0x124);
    m2_write(0x4003, 0x55);
    EXPECT_EQ(s_m2.timer_a_value, 0u);
    EXPECT_EQ(s_m2.m2_shadow[1][0x24], 0x55);
    // Through port 0: timer A at $3FF overflows every tick once enabled.
    for (auto [a, v] : {std::pair<std::uint16_t, std::uint8_t>{0x4000, 0x24}, {0x4001, 0xFF}, {0x4000, 0x25},
                        {0x4001, 0x03}, {0x4000, 0x27}, {0x4001, 0x05}})
        m2_write(a, v);
    EXPECT_EQ(s_m2.timer_a_period, 1);
    EXPECT_EQ(s_m2.fm_mode, 0x05);
    s_m2.instr_end = 10 * 1008;
    EXPECT_EQ(z2_read(nullptr, 0x4000), 1);
    EXPECT_EQ(s_m2.fm_clock, 10u * 1008);
    ASSERT_EQ(s_fm2.writes.size(), 8u);  // every write of the range, address or data
    EXPECT_EQ(s_fm2.writes[7].port, 1);
    EXPECT_EQ(s_fm2.writes[7].value, 0x05);
}

TEST_F(SoundTest, KeyOnsAreClassifiedByTheWritingIY)
{
    struct Case {
        std::uint8_t v;
        std::uint16_t iy;
        int kind;     // -1 none, 0 music, 1 effect, 2 other
        int channel;
    };
    const Case cases[] = {
        {0xF3, 0x1480, -1, 0},                 // (v & 3) = 3
        {0xF7, 0x1480, -1, 0},
        {0x0E, 0x1480, -1, 0},                 // no operator bit
        {0xF0, 0x1480, 0, 0},                  // IY at the channel's record
        {0x15, 0x1480 + 4 * 0x67 + 0x4A, 1, 4},  // IY at an effect's place in it
        {0xF6, 0x1480 + 5 * 0x67 + 1, 2, 5},   // elsewhere in the record
        {0x12, 0x1480, 2, 2},                  // another channel's record
        {0xF1, 0x0100, 2, 1},                  // outside the records
    };
    for (const Case& c : cases) {
        power_on(1);
        std::memset(g_enh.keyons_by_channel, 0, sizeof g_enh.keyons_by_channel);
        std::memset(g_enh.music_keyons_by_channel, 0, sizeof g_enh.music_keyons_by_channel);
        s_m2.core.iy = c.iy;
        m2_write(0x4000, 0x28);
        m2_write(0x4001, c.v);
        snd_m1_ym(7, 0, 0x28, c.iy);
        snd_m1_ym(9, 1, c.v, c.iy);
        for (const MCount* mc : {&s_counters.m2, &s_counters.m1}) {
            const std::uint64_t* kinds[] = {mc->music_keyons, mc->sfx_keyons, mc->other_keyons};
            for (int k = 0; k < 6; ++k) {
                const bool hit = c.kind >= 0 && k == c.channel;
                EXPECT_EQ(mc->keyons[k], hit ? 1u : 0u) << int(c.v) << " ch " << k;
                for (int kind = 0; kind < 3; ++kind)
                    EXPECT_EQ(kinds[kind][k], hit && kind == c.kind ? 1u : 0u) << int(c.v) << " ch " << k;
            }
        }
        const int ch = c.channel;
        EXPECT_EQ(g_enh.music_keyons_by_channel[ch], c.kind >= 0 ? 1u : 0u) << int(c.v);
        // Machine1's music and other key-ons are muted for s_fm1 while
        // machine2 plays the music; an effect's never is.
        const bool muted = c.kind == 0 || c.kind == 2;
        EXPECT_EQ(g_enh.keyons_by_channel[ch], muted ? 1u : 0u) << int(c.v);
        EXPECT_EQ(s_counters.music_keyons_muted, muted ? 1u : 0u) << int(c.v);
        ASSERT_EQ(s_fm1.writes.size(), 2u);
        EXPECT_EQ(s_fm1.writes[1].value, muted ? c.v & 0x0F : c.v) << int(c.v);
        EXPECT_EQ(s_fm2.writes.back().value, c.v);  // machine2's reach s_fm2 unchanged
    }
}

TEST_F(SoundTest, Machine2CountsItsNotesAndEffectStarts)
{
    s_m2.core.pc = 0x1234;
    m2_write(0x14BF, 5);  // channel 0's note byte
    m2_write(0x14BF, 6);  // set again before it was keyed
    EXPECT_EQ(s_counters.m2.notes_set[0], 2u);
    EXPECT_EQ(s_counters.m2.notes_lost[0], 1u);
    s_m2.core.pc = 0x0BB9;
    m2_write(0x14BF, 0);
    EXPECT_EQ(s_counters.m2.notes_keyed[0], 1u);
    m2_write(0x1480 + 0x67 + 0x3F, 9);
    s_m2.core.pc = 0x0BBA;
    m2_write(0x1480 + 0x67 + 0x3F, 0);  // cleared elsewhere: lost
    EXPECT_EQ(s_counters.m2.notes_lost[1], 1u);
    EXPECT_EQ(s_m2.ram[0x14BF], 0);
    // Machine2's lost notes stay out of machine1's counts and the report's.
    EXPECT_EQ(s_counters.m1.notes_lost[0] + s_counters.m1.notes_lost[1], 0u);
    EXPECT_EQ(g_enh.notes_lost, 0u);

    m2_write(0x1480, 0xFF);
    s_m2.core.pc = 0x0B7E;
    m2_write(0x1480, 0);
    EXPECT_EQ(s_counters.machine2_sfx_started, 1u);
}

}  // namespace
