// The report's JSON and the switches and stem files of a process: each
// switch is read at a process's first power-on, so those cases run in
// fresh processes and leave their files in the test's working folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "enhance/enh_report.h"
#include "sound/wav_file.h"
#include "tests/sound_m2/sound_fixture.h"

namespace {

using vt::test::SoundTest;

// Asks snd_counters_json for the length first (null buffer, size 0), then writes into n + 1 bytes
// so the terminating zero fits, and trims it off. The second call must return the same n.
std::string report()
{
    const int n = snd_counters_json(nullptr, 0);
    std::string s(std::size_t(n) + 1, '\0');
    EXPECT_EQ(snd_counters_json(s.data(), n + 1), n);
    s.resize(std::size_t(n));
    return s;
}

// After the fixture's reset every counter is zero. The expected text fixes the key order and the
// ", " spacing exactly, so any change to the report's layout must be copied here.
TEST_F(SoundTest, TheReportOfARunWithoutSound)
{
    const std::string zeros = "[0, 0, 0, 0, 0, 0]";
    // Each machine's block holds seven six-entry per-channel arrays.
    const std::string m = "{\"keyons\": " + zeros + ", \"music_keyons\": " + zeros + ", \"sfx_keyons\": " + zeros +
                          ", \"other_keyons\": " + zeros + ", \"notes_set\": " + zeros + ", \"notes_keyed\": " + zeros +
                          ", \"notes_lost\": " + zeros + "}";
    EXPECT_EQ(report(),
              "{\"music_voices\": 1, \"fm_ladder\": 1, \"fm_filter\": 0, \"own_synthesis\": 1, \"reference\": \"none\", "
              "\"music_keyons_by_channel\": " + zeros + ", \"notes_lost\": 0, \"notes_lost_by_channel\": " + zeros +
              ", \"by_song_section\": {}, \"sfx_sent\": 0, \"sfx_started\": 0, \"sfx_overwritten\": 0, "
              "\"sfx_overwritten_late_vint\": 0, \"sfx_taken\": 0, \"sfx_replaced\": 0, \"sfx_cancelled\": 0, "
              "\"sfx_cancelled_68k\": 0, \"sfx_pending\": 0, \"sfx_in_flight\": [], \"sfx_in_flight_age\": 0, "
              "\"machine2_reads\": 0, \"music_keyons_muted\": 0, \"window_writes_dropped\": 0, "
              "\"machine2_sfx_started\": 0, \"machine2_game_writes\": 0, \"machine2_psg_writes\": 0, "
              "\"machine2_bad_reads\": 0, \"fade_pause_mismatch\": 0, \"frames\": 0, \"machine2_frames\": 0, "
              "\"m1\": " + m + ", \"m2\": " + m + ", \"pcm\": null}");
    // Cut to the room given, the full length returned.
    char small[12];
    // With 12 bytes the output keeps 11 characters plus the zero, which is {"music_voi. The return
    // value is the full length, not the count written.
    EXPECT_EQ(snd_counters_json(small, sizeof small), int(report().size()));
    EXPECT_STREQ(small, "{\"music_voi");
}

TEST_F(SoundTest, TheReportCountsSectionsMusicKeyOnsAndPcm)
{
    // The section key is the two RAM words in four-digit hex, "0007/0102". The argument to
    // section_count picks which of the pair's two counts goes up, so 0 then 1 gives [1, 1]. After
    // 0xFFF602 changes, a new key starts at [0, 1].
    ram.put16(0xFFF622, 0x0007).put16(0xFFF602, 0x0102);
    section_count(0);
    section_count(1);
    ram.put16(0xFFF602, 0x00A0);
    section_count(1);
    s_counters.m1.keyons[1] = 4;
    s_counters.m1.music_keyons[1] = 3;
    s_counters.m2.keyons[1] = 2;
    // The total notes_lost is summed over channels: 2 + 1 = 3.
    s_counters.m1.notes_lost[0] = 2;
    s_counters.m1.notes_lost[5] = 1;
    s_counters.pcm_frames = 3;
    s_counters.pcm_samples = 2666;
    // The report prints each CRC complemented, so ~0x0000BEEF appears as "0000beef".
    s_counters.mix_crc = ~0x0000BEEFu;
    const std::string r = report();
    EXPECT_NE(r.find("\"notes_lost\": 3, \"notes_lost_by_channel\": [2, 0, 0, 0, 0, 1], "
                     "\"by_song_section\": {\"0007/0102\": [1, 1], \"0007/00A0\": [0, 1]}, "),
              std::string::npos)
        << r;
    EXPECT_NE(r.find(", \"pcm\": {\"frames\": 3, \"samples\": 2666, \"mix_crc32\": \"0000beef\", "
                     "\"music_crc32\": \"00000000\", \"sfx_crc32\": \"00000000\"}}"),
              std::string::npos)
        << r;
    // The music key-ons: machine2's while it runs, else machine1's (all of
    // them when the reference plays no effect).
    EXPECT_NE(r.find("\"music_keyons_by_channel\": [0, 2, 0"), std::string::npos);
    // With no machine2 voices, the music count falls back to machine1's music_keyons, which is 3
    // on channel 1.
    s_m2.music_voices = 0;
    EXPECT_NE(report().find("\"music_keyons_by_channel\": [0, 3, 0"), std::string::npos);
    // Under nosfx the reference is named "nosfx" and machine1's full keyons (4) are used. The flag
    // is cleared as soon as the report is taken, so later checks and tests see it off.
    g_snd_nosfx = 1;
    const std::string nosfx = report();
    g_snd_nosfx = 0;
    EXPECT_NE(nosfx.find("\"reference\": \"nosfx\", \"music_keyons_by_channel\": [0, 4, 0"), std::string::npos);
}

// Death tests in the "threadsafe" style run each EXPECT_EXIT in a re-executed copy of the binary.
// Each child therefore powers on for the first time and reads the switches it has just set.
class ReportProcess : public vt::test::RamTest {
protected:
    static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    // Reads the whole file as bytes. A missing file yields an empty string, which then fails the
    // size assertions.
    static std::string read(const std::string& path)
    {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // Reads four bytes at `at` in the host's byte order. The caller must keep at + 4 within the
    // string.
    static std::uint32_t u32(const std::string& s, std::size_t at)
    {
        std::uint32_t v = 0;
        std::memcpy(&v, s.data() + at, 4);
        return v;
    }
};

// Powers on with the options' defaults and ends the process through exit,
// so that the exit handlers run.
#define POWER_ON_AND(body)      \
    {                           \
        nm_power_on();          \
        body;                   \
        std::exit(0);           \
    }

// Two frames give 888 + 889 = 1777 pairs. 888 × 1008 = 895,104 clocks, which leaves 676. Then 676
// + 895,780 gives 889 samples.
TEST_F(ReportProcess, StemFilesHoldTheFramesAndTheReportFollows)
{
    const std::string base = "stems/run";
    mkdir("stems", 0755);
    // Removing an earlier run's mix file keeps a stale file from passing the checks.
    std::remove((base + ".mix.wav").c_str());
    // The regex wants exactly one line, written at exit, that holds the report and its pcm totals.
    EXPECT_EXIT(
        {
            setenv("VQ_WAV", base.c_str(), 1);
            POWER_ON_AND({
                std::int16_t dst[2 * 8192];
                snd_mix(dst, 8192);
                snd_mix(dst, 8192);
            });
        },
        ::testing::ExitedWithCode(0),
        "^\\[qzorb\\] sound \\{[^\n]*\"pcm\": \\{\"frames\": 2, \"samples\": 1777, [^\n]*\\}\n$");
    // Each stem is a 44-byte header plus 4 bytes per stereo 16-bit pair: 44 + 4 × 1777 = 7152. The
    // RIFF size is 36 bytes more than the data size, and the byte rate is the sample rate times 4.
    for (const char* stem : {"mix", "music", "sfx"}) {
        const std::string w = read(base + "." + stem + ".wav");
        ASSERT_EQ(w.size(), 44u + 4 * 1777) << stem;
        EXPECT_EQ(w.compare(0, 4, "RIFF"), 0);
        EXPECT_EQ(u32(w, 4), 36u + 4 * 1777);
        EXPECT_EQ(w.compare(8, 8, "WAVEfmt "), 0);
        EXPECT_EQ(u32(w, 24), 53267u);
        EXPECT_EQ(u32(w, 28), 53267u * 4);
        EXPECT_EQ(w.compare(36, 4, "data"), 0);
        EXPECT_EQ(u32(w, 40), 4u * 1777);
    }
}

// The byte count starts 100 below k_wav_max_data, so the first frame's 888 pairs (3552 bytes)
// would pass the limit. The regex has the limit message followed directly by the report line, so a
// repeated message would fail.
TEST_F(ReportProcess, StemsStopAtTheRiffLimitWithOneLine)
{
    const std::string base = "stems/full";
    mkdir("stems", 0755);
    EXPECT_EXIT(
        {
            setenv("VQ_WAV", base.c_str(), 1);
            POWER_ON_AND({
                snd_stems_set_bytes_for_tests(std::uint32_t(k_wav_max_data - 100));
                std::int16_t dst[2 * 8192];
                for (int f = 0; f < 3; ++f) snd_mix(dst, 8192);
            });
        },
        ::testing::ExitedWithCode(0),
        "^\\[sound\\] the stem files stopped at the WAV size limit \\(mix: " + std::to_string(k_wav_max_data - 100) +
            " bytes\\)\n\\[qzorb\\] sound ");
    // The music stem is only its header, and its data size field holds the byte count that was
    // set.
    const std::string w = read(base + ".music.wav");
    EXPECT_EQ(w.size(), 44u);
    EXPECT_EQ(u32(w, 40), std::uint32_t(k_wav_max_data - 100));
}

TEST_F(ReportProcess, SwitchesThatAreEmptyOrMalformed)
{
    struct Case {
        const char* name;
        const char* value;
        const char* message;
    };
    const Case cases[] = {
        {"VQ_WAV", "", "^\\[qzorb\\] sound "},  // no file, no rendering
        {"VQ_SND_PLANT", "12x", "^\\[sound\\] VQ_SND_PLANT=\"12x\" is not a whole decimal number: left unset\n"},
        {"VQ_SND_PLANT_DEAF", " 5", "^\\[sound\\] VQ_SND_PLANT_DEAF=\" 5\" is not a whole decimal number"},
        {"VQ_WAV", "/nonexistent-folder/x", "^\\[sound\\] cannot write /nonexistent-folder/x\\.mix\\.wav\n"},
    };
    for (const Case& c : cases) {
        // Only the unwritable folder stops power-on with status 2. The other cases reach the body,
        // which exits 1 if any switch took effect: rendering on, or a plant value other than -1.
        const int status = std::strncmp(c.value, "/non", 4) == 0 ? 2 : 0;
        EXPECT_EXIT(
            {
                setenv(c.name, c.value, 1);
                POWER_ON_AND({
                    if (s_env.render || s_env.plant_read != -1 || s_env.plant_deaf != -1) std::_Exit(1);
                });
            },
            ::testing::ExitedWithCode(status), c.message)
            << c.name;
    }
    // A base path too long for the names: refused, not cut.
    const std::string longer(1020, 'a');
    // 1020 characters plus ".mix.wav" is refused, and the message names the whole path, uncut.
    EXPECT_EXIT(
        {
            setenv("VQ_WAV", longer.c_str(), 1);
            POWER_ON_AND({});
        },
        ::testing::ExitedWithCode(2), "^\\[sound\\] cannot write a{1020}\\.mix\\.wav\n");
}

// With the switch at 2, deafness is still off after the first frame end and on after the second.
// The empty regex accepts any output.
TEST_F(ReportProcess, PlantedDeafnessFromAFrameOn)
{
    EXPECT_EXIT(
        {
            setenv("VQ_SND_PLANT_DEAF", "2", 1);
            POWER_ON_AND({
                snd_frame_end();
                if (g_snd_deaf) std::_Exit(1);
                snd_frame_end();
                if (!g_snd_deaf) std::_Exit(1);
            });
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
