// A powered-on console with the sound options of each test, put back after
// it, over the sound side's records as a fresh process has them (reset again
// after it), and the ways a test drives the two sound machines: Z80 code
// uploaded by the 68000 as the game does, the sound side of a frame, chip
// writes.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/config/options.h"
#include "machine/machine_internal.h"
#include "runtime/kestron_platform.h"
#include "sound/sound2.h"
#include "sound/sound2_internal.h"
#include "tests/machine/machine_fixture.h"
#include "tests/support/sound_reset.h"
#include "tests/support/z80_upload.h"

namespace vt::test {

class SoundTest : public MachineTest {
protected:
    void SetUp() override
    {
        saved_ = g_opt;
        reset_sound_records();
        MachineTest::SetUp();
    }
    void TearDown() override
    {
        g_opt = saved_;
        MachineTest::TearDown();
        reset_sound_records();
    }
    // Powers on again with music_voices, fm_ladder and fm_filter.
    void power_on(int voices, int ladder = 1, int filter = 0)
    {
        g_opt.music_voices = voices;
        g_opt.fm_ladder = ladder;
        g_opt.fm_filter = filter;
        nm_power_on();
        audio_event_queue_reset();
    }
    void upload(const std::vector<std::uint8_t>& code) { z80_upload(code); }
    OptApplied saved_{};
};

// A Z80 program that writes the YM2612 register r with v (port 0) through
// LD (nn),A, as the driver's writes go.
inline void ym_write_code(std::vector<std::uint8_t>& code, std::uint8_t r, std::uint8_t v, bool part1 = false)
{
    const std::uint8_t a = part1 ? 0x02 : 0x00;
    for (std::uint8_t b : {std::uint8_t(0x3E), r, std::uint8_t(0x32), a, std::uint8_t(0x40), std::uint8_t(0x3E), v,
                           std::uint8_t(0x32), std::uint8_t(a + 1), std::uint8_t(0x40)})
        code.push_back(b);
}

// A register of a chip as its state image holds it (after the image's
// magic and version words, both parts' 256 registers).
inline std::uint8_t chip_reg(const FmChip& chip, int part, int r) { return chip.save()[8 + 256 * part + r]; }

}  // namespace vt::test
