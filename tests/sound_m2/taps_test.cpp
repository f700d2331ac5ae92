// The taps on machine1's side: where its YM2612 writes go, the effect
// requests' way from the 68000 through the mailbox to the driver, notes,
// the per-section table, the planted read and the requests in flight.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "enhance/enh_report.h"
#include "tests/sound_m2/sound_fixture.h"

namespace {

using vt::test::SoundTest;

constexpr std::uint32_t k_slot = 0xA017EA;  // the mailbox as the 68000 sees it

class TapsTest : public SoundTest {
protected:
    // The 68000 holds the bus of a running Z80, as it does to send requests.
    void hold_bus()
    {
        z80_reset_w(1);
        z80_busreq_w(1);
    }
    void send(int slot, std::uint8_t priority, std::uint32_t data = 0x01020304)
    {
        const std::uint32_t a = k_slot + 6 * std::uint32_t(slot);
        for (int i = 0; i < 4; ++i) nm_bus_write8(a + 2 + std::uint32_t(i), std::uint8_t(data >> (24 - 8 * i)));
        nm_bus_write8(a, priority);
    }
    // The driver's own write, from the given PC.
    void driver_write(std::uint16_t address, std::uint8_t v, std::uint16_t pc = 0x1000)
    {
        g_machine.z80.pc = pc;
        z80_write(nullptr, address, v);
    }
};

TEST_F(TapsTest, Machine1sFmWritesGoWhereThePathsSay)
{
    struct Case {
        int voices, ladder, filter;
        bool ring, muted;
    };
    const Case cases[] = {
        {0, 1, 0, true, false},   // the cartridge's values: the reference ring
        {0, 1, 1, false, false},  // own path without machine2: s_fm1 plays everything
        {0, 0, 0, false, false},
        {1, 1, 0, false, true},   // machine2 plays the music: machine1's is muted
    };
    for (const Case& c : cases) {
        power_on(c.voices, c.ladder, c.filter);
        snd_m1_ym(100, 0, 0x28, 0x1480);
        snd_m1_ym(130, 1, 0xF0, 0x1480);  // a music key-on of channel 0
        EXPECT_EQ(s_counters.m1.music_keyons[0], 1u);
        std::vector<std::pair<std::uint32_t, std::uint8_t>> got;
        if (c.ring) {
            AudioEvent e;
            while (audio_event_pop(&e)) got.push_back({e.stamp, e.value});
            EXPECT_TRUE(s_fm1.writes.empty());
        } else {
            for (const TimedWrite& w : s_fm1.writes) got.push_back({w.stamp, w.value});
            EXPECT_EQ(audio_event_count(), 0u);
        }
        ASSERT_EQ(got.size(), 2u) << c.voices << c.ladder << c.filter;
        EXPECT_EQ(got[0], std::make_pair(100u, std::uint8_t(0x28)));
        EXPECT_EQ(got[1], std::make_pair(130u, std::uint8_t(c.muted ? 0x00 : 0xF0)));
        EXPECT_EQ(s_counters.music_keyons_muted, c.muted ? 1u : 0u);
        EXPECT_EQ(s_m2.m1_shadow[0][0x28], 0xF0);  // the shadow keeps what was written
    }
}

TEST_F(TapsTest, AnEffectRequestFromSendingToStarting)
{
    hold_bus();
    g_platform.vint_waits = 1;
    s_m2.frames = 4;
    send(1, 0x30);
    EXPECT_EQ(s_counters.sfx_sent, 1u);
    EXPECT_EQ(g_enh.sfx_sent, 1u);
    EXPECT_EQ(s_counters.sfx_overwritten, 0u);
    EXPECT_EQ(s_m2.slots[1].sent_frame, 4u);
    EXPECT_EQ(s_counters.window_writes_dropped, 5u);  // all of the window, none copied
    EXPECT_EQ(s_m2.ram[0x17F0], 0);
    EXPECT_EQ(g_machine.zram[0x17F0], 0x30);
    // Sent again before the driver took it: overwritten, late only when the
    // game's frame has waited for more than one V-int.
    send(1, 0x31);
    EXPECT_EQ(s_counters.sfx_overwritten, 1u);
    EXPECT_EQ(s_counters.sfx_overwritten_late_vint, 0u);
    g_platform.vint_waits = 2;
    s_m2.frames = 6;
    send(1, 0x32, 0xA1B2C3D4);
    EXPECT_EQ(s_counters.sfx_sent, 3u);
    EXPECT_EQ(s_counters.sfx_overwritten, 2u);
    EXPECT_EQ(g_enh.sfx_overwritten, 2u);
    EXPECT_EQ(s_counters.sfx_overwritten_late_vint, 1u);
    EXPECT_EQ(s_m2.slots[1].sent_vint, 2u);

    // The driver takes it, marks its channel and starts it three frames on.
    driver_write(0x17F0, 0);
    EXPECT_EQ(s_counters.sfx_taken, 1u);
    EXPECT_EQ(std::memcmp(s_m2.slots[1].taken_data, "\xA1\xB2\xC3\xD4", 4), 0);
    EXPECT_EQ(s_m2.slots[1].taken_sent_frame, 6u);
    driver_write(0x14E7, 0xFF);
    driver_write(0x14E7, 0xFF);  // taken again before it started
    EXPECT_EQ(s_counters.sfx_replaced, 1u);
    s_m2.frames = 9;
    driver_write(0x14E7, 0, 0x0B7E);
    EXPECT_EQ(s_counters.sfx_started, 1u);
    EXPECT_EQ(g_enh.sfx_started, 1u);
    EXPECT_EQ(g_enh.sfx_start_latency_max, 3u);
    // Cleared from anywhere else: cancelled by the driver.
    driver_write(0x14E7, 0xFF);
    driver_write(0x14E7, 0, 0x0B7F);
    EXPECT_EQ(s_counters.sfx_cancelled, 1u);

    // The 68000 cancels a waiting request and a taken, unstarted effect.
    send(2, 0x10);
    nm_bus_write8(k_slot + 12, 0);
    driver_write(0x1480 + 2 * 0x67, 0xFF);
    nm_bus_write8(0xA01480 + 2 * 0x67, 0);
    EXPECT_EQ(s_counters.sfx_cancelled_68k, 2u);
    // Outside the mailbox the 68000's bytes reach machine2 while it holds
    // the bus.
    nm_bus_write8(0xA00200, 0x66);
    EXPECT_EQ(s_m2.ram[0x0200], 0x66);
}

TEST_F(TapsTest, WindowWritesWithMachine2OffCountNothing)
{
    power_on(0);
    hold_bus();
    send(0, 0x20);
    EXPECT_EQ(s_counters.sfx_sent, 1u);
    EXPECT_EQ(s_counters.window_writes_dropped, 0u);
    nm_bus_write8(0xA00200, 0x66);
    EXPECT_EQ(s_m2.ram[0x0200], 0);
}

TEST_F(TapsTest, LostNotesCountPerSongSectionUpTo64Sections)
{
    ram.put16(0xFFF622, 0x0007).put16(0xFFF602, 0x0102);
    driver_write(0x1480 + 0x3F, 5);
    driver_write(0x1480 + 0x3F, 6);  // a second note before the first was keyed
    driver_write(0x1480 + 0x3F, 0, 0x0BB9);
    driver_write(0x1480 + 0x3F, 7);
    driver_write(0x1480 + 0x3F, 0, 0x0BB8);  // cleared elsewhere: lost
    EXPECT_EQ(s_counters.m1.notes_set[0], 3u);
    EXPECT_EQ(s_counters.m1.notes_keyed[0], 1u);
    EXPECT_EQ(s_counters.m1.notes_lost[0], 2u);
    EXPECT_EQ(g_enh.notes_lost, 2u);
    ASSERT_EQ(s_section_count, 1);
    EXPECT_EQ(s_sections[0].key, 0x00070102u);
    EXPECT_EQ(s_sections[0].notes_lost, 2u);

    hold_bus();
    for (std::uint16_t k = 0; k < 64; ++k) {
        ram.put16(0xFFF602, std::uint16_t(0x0200 + k));
        send(0, 0x10);
    }
    EXPECT_EQ(s_section_count, 64);
    EXPECT_EQ(s_sections[63].key, 0x0007023Eu);
    ram.put16(0xFFF602, 0x0102);  // the first section is still counted
    send(0, 0x10);
    EXPECT_EQ(s_sections[0].sfx_sent, 1u);
    EXPECT_EQ(s_counters.sfx_sent, 65u);
}

TEST_F(TapsTest, RequestsInFlight)
{
    std::uint64_t count = 9, age = 9;
    EXPECT_EQ(fx_in_flight(&count, &age), "[]");
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(age, 0u);

    hold_bus();
    g_platform.vint_waits = 1;
    s_m2.frames = 5;
    send(2, 0x40, 0x11223344);
    driver_write(0x17EA + 12, 0);           // taken
    driver_write(0x1480 + 2 * 0x67, 0xFF);  // and waiting to start
    s_m2.frames = 7;
    g_platform.vint_waits = 2;
    send(2, 0x41, 0x55667788);              // the next one in the slot
    s_m2.frames = 10;
    EXPECT_EQ(fx_in_flight(&count, &age),
              "[{\"slot\": 2, \"where\": \"taken\", \"data\": \"11223344\", \"sent_frame\": 5, \"sent_vint\": 1}, "
              "{\"slot\": 2, \"where\": \"window\", \"data\": \"55667788\", \"sent_frame\": 7, \"sent_vint\": 2}]");
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(age, 5u);
    snd_fx_in_flight(&count, &age);
    EXPECT_EQ(count, 2u);
}

TEST_F(TapsTest, WithoutThePlantedReadThe68000ReadsMachine1)
{
    hold_bus();
    s_m2.ram[0x0100] = 0x77;
    EXPECT_EQ(nm_bus_read8(0xA00100), 0);
    EXPECT_EQ(s_counters.machine2_reads, 0u);
}

// VQ_SND_PLANT is read at a process's first power-on.
class PlantProcess : public vt::test::RamTest {
protected:
    static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(PlantProcess, FromTheNthReadTheFirstDifferingByteIsMachine2sOnce)
{
    for (auto [plant, before] : {std::pair{"0", 0}, {"2", 1}}) {
        EXPECT_EXIT(
            {
                setenv("VQ_SND_PLANT", plant, 1);
                g_opt.music_voices = 1;
                nm_power_on();
                z80_reset_w(1);
                z80_busreq_w(1);
                g_machine.zram[0x0050] = s_m2.ram[0x0050] = 0x12;
                s_m2.ram[0x0100] = 0x77;
                int bad = nm_bus_read8(0xA00050) != 0x12;  // alike: no difference to see
                for (int i = 0; i < before; ++i) bad |= nm_bus_read8(0xA00100) != 0;
                bad |= nm_bus_read8(0xA00100) != 0x77;
                bad |= nm_bus_read8(0xA00100) != 0;  // the test is spent
                bad |= s_counters.machine2_reads != 1 || g_enh.machine2_reads != 1;
                std::fflush(stderr);
                std::_Exit(bad ? 1 : 0);
            },
            ::testing::ExitedWithCode(0), "")
            << plant;
    }
}

}  // namespace
