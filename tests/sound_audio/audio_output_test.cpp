// The audio output: the flush's mix, the WAV capture read back, delivery
// reports and the flush log (in fresh processes, since the flush count and
// the log are the process's), and the device under SDL's dummy driver and,
// where what the callback produced is read, its disk driver.
#include "sound/audio.h"

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "sound/audio_bridge.h"
#include "tests/support/rom_builder.h"

namespace {

// Builds the value from byte at+3 down to byte at, so the bytes are read little-endian as in a WAV
// header; for example bytes 10 00 00 00 give 16.
std::uint32_t le32(const std::string& s, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | std::uint8_t(s[at + i]);
    return v;
}

std::uint16_t le16(const std::string& s, std::size_t at)
{
    // Each char is cast to uint8_t before the shift so that a byte of 0x80 or above is not
    // sign-extended into the high bits.
    return std::uint16_t(std::uint8_t(s[at]) | std::uint8_t(s[at + 1]) << 8);
}

std::vector<std::int16_t> samples_of(const std::string& s, std::size_t from)
{
    // Reads every whole 16-bit little-endian sample from offset `from` to the end; an odd trailing
    // byte is dropped by the division. `from` must not exceed s.size().
    std::vector<std::int16_t> v((s.size() - from) / 2);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = std::int16_t(le16(s, from + 2 * i));
    return v;
}

// The audio subsystem on `driver`, with a device opened through audio_init.
void open_device(const char* driver)
{
    // Overwrites any value already set, and must come before SDL_InitSubSystem, which picks the
    // driver. An ASSERT failing here returns only from this helper, not from the calling test.
    setenv("SDL_AUDIODRIVER", driver, 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_EQ(audio_init(k_audio_internal_rate), 0);
}

void close_device()
{
    // The device is closed while SDL's audio subsystem is still up, and only then is the subsystem
    // shut down.
    audio_close();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Keeps the device's thread from calling the callback, so that only the
// test moves the bridge.
void hold_device() { SDL_PauseAudioDevice(audio_stats().device, 1); }

std::vector<std::int16_t> ramp(int n, int from, int step)
{
    std::vector<std::int16_t> v(n);
    // For example, ramp(3, 0, 80) gives 0, 80, 160; ramp(16, 0, 80) in the capture test is 16
    // samples of one channel each.
    for (int i = 0; i < n; ++i) v[i] = std::int16_t(from + i * step);
    return v;
}

// The mixed frame is the FM pair plus the PSG sample divided by 8, truncated toward zero, then
// clamped to the int16 range. The FM pairs are stretched over the PSG samples by nearest-lower
// index.
TEST(AudioMix, PsgOverEightPlusTheStretchedFmPairClamped)
{
    // 3,732 samples over 888 pairs: sample i takes pair i x 888 / 3,732.
    std::vector<std::int16_t> fm(2 * 888), psg(3732, 0), out(2 * 3732);
    // Left is j and right is -j, so each output frame shows which pair it took; the PSG is all
    // zero, so nothing else is added.
    for (int j = 0; j < 888; ++j) fm[2 * j] = std::int16_t(j), fm[2 * j + 1] = std::int16_t(-j);
    audio_mix(fm.data(), 888, psg.data(), 3732, out.data());
    for (int i = 0; i < 3732; ++i) {
        ASSERT_EQ(out[2 * i], i * 888 / 3732) << i;
        ASSERT_EQ(out[2 * i + 1], -(i * 888 / 3732)) << i;
    }
    // The last sample maps to 3731 × 888 / 3732 = 887.76, truncated to 887, so the stretch never
    // reaches past the last pair.
    EXPECT_EQ(out[2 * 3731], 887);

    // Worked cases: -32768/8 = -4096; -7/8 truncates to 0; 8000/8 + 32000 = 33000 clamps to 32767
    // while -32000 + 1000 = -31000; -4096 - 32000 clamps to -32768 while 100 - 4096 = -3996.
    const struct {
        std::int16_t psg, fm_l, fm_r;
        bool with_fm;
        std::int16_t left, right;
    } cases[] = {
        {-32768, 0, 0, false, -4096, -4096},     // PSG alone on both sides
        {-7, 0, 0, false, 0, 0},                 // truncated toward zero
        {-9, 0, 0, false, -1, -1},
        {8000, 32000, -32000, true, 32767, -31000},   // limited above
        {-8000, -30000, 30000, true, -31000, 29000},
        {-32768, -32000, 100, true, -32768, -3996},  // limited below
    };
    for (const auto& c : cases) {
        const std::int16_t pair[2] = {c.fm_l, c.fm_r};
        std::int16_t lr[2];
        // With no FM, a null pair pointer and a count of 0 are passed, and the PSG sample alone
        // goes to both sides.
        audio_mix(c.with_fm ? pair : nullptr, c.with_fm ? 1 : 0, &c.psg, 1, lr);
        EXPECT_EQ(lr[0], c.left) << c.psg << " " << c.fm_l;
        EXPECT_EQ(lr[1], c.right) << c.psg << " " << c.fm_r;
    }
}

TEST(AudioCallback, ZerosWhileTheBridgeIsNotReady)
{
    // 4,099 bytes is not a whole number of frames, and every byte starts as 0x55, so any byte the
    // callback leaves unwritten would show.
    std::vector<std::uint8_t> stream(4099, 0x55);
    // No device or bridge has been opened in this test, so the callback has nothing to play and
    // must write zero over the whole buffer.
    kestron_audio_callback(nullptr, stream.data(), int(stream.size()));
    for (std::uint8_t b : stream) ASSERT_EQ(b, 0);
}

// Each test gets its own temporary folder and a device on SDL's dummy driver. The line audio_init
// writes to stderr is kept in opened_ for the tests that check it.
class AudioOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = vt::test::temp_dir("audio_out");
        testing::internal::CaptureStderr();
        open_device("dummy");
        // The open message is stored rather than printed, so that the test that names the rate can
        // compare it whole.
        opened_ = testing::internal::GetCapturedStderr();
    }
    void TearDown() override
    {
        testing::internal::CaptureStderr();
        // Any running capture is finished before the device closes. Stopping with none running
        // does nothing, as the capture test shows, so every test can share this teardown.
        audio_wav_stop();
        close_device();
        testing::internal::GetCapturedStderr();
        std::filesystem::remove_all(dir_);
    }
    std::string dir_, opened_;
};

TEST_F(AudioOutput, TheDeviceOpensAndNamesTheRateObtained)
{
    const AudioStats st = audio_stats();
    EXPECT_NE(st.device, 0u);
    // The internal rate printed is k_audio_internal_rate, and the device rate is read back from
    // the stats, so the line holds whatever rate the driver granted.
    EXPECT_EQ(opened_, "[audio] DRC bridge: 223721 Hz internal -> " + std::to_string(st.device_rate) +
                           " Hz device (preroll 200 ms, conceal on)\n");
    EXPECT_EQ(st.device_rate, 48000);  // the dummy driver takes what is asked
    ASSERT_NE(audio_bridge(), nullptr);
    EXPECT_EQ(audio_bridge()->cfg.output_rate, 48000);
    // The ring capacity in frames does not depend on the output rate alone; the bridge test sees
    // the same 53,727 with its default settings.
    EXPECT_EQ(audio_bridge()->capacity, 53727);

    // Closing forgets the device; a flush then does nothing.
    audio_close();
    EXPECT_EQ(audio_stats().device, 0u);
    EXPECT_EQ(audio_bridge(), nullptr);
    const std::uint32_t flushes = audio_stats().flushes;
    const std::int16_t psg[4] = {};
    // The arguments are the frame number, the real-time flag, the FM pairs and their count, then
    // the PSG samples and their count, in the order the flush log prints them. With no device, the
    // flush is not counted.
    audio_flush(1, 1, nullptr, 0, psg, 4);
    EXPECT_EQ(audio_stats().flushes, flushes);
    audio_close();  // twice: nothing
}

TEST_F(AudioOutput, ACaptureHoldsTheHeaderAndTheMixedFrames)
{
    const std::string path = dir_ + "/cap.wav";
    std::vector<std::int16_t> fm(2 * 888);
    for (int j = 0; j < 888; ++j) fm[2 * j] = std::int16_t(3 * j), fm[2 * j + 1] = std::int16_t(-5 * j);
    // 3,732 PSG samples go with 888 FM pairs in the first flush, and 100 PSG samples alone in the
    // second, so the capture holds 3,832 frames.
    const std::vector<std::int16_t> psg1 = ramp(3732, -16000, 9), psg2 = ramp(100, 30000, -700);

    testing::internal::CaptureStderr();
    ASSERT_EQ(audio_wav_start(path.c_str()), 0);
    // The real-time flag is 0 for both flushes: the capture records a flush whether it runs in
    // real time or not.
    audio_flush(1, 0, fm.data(), 888, psg1.data(), 3732);
    audio_flush(2, 0, nullptr, 0, psg2.data(), 100);
    audio_wav_stop();
    audio_wav_stop();  // nothing runs: nothing happens
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[audio] WAV capture started: " + path + "\n[audio] WAV capture stopped: 15328 bytes\n");

    const std::string wav = vt::test::read_file(path);
    ASSERT_EQ(wav.size(), 44u + 15328);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    // The RIFF size is the data size plus the 36 header bytes that follow this field.
    EXPECT_EQ(le32(wav, 4), 15328u + 36);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(wav, 16), 16u);
    EXPECT_EQ(le16(wav, 20), 1);
    EXPECT_EQ(le16(wav, 22), 2);
    EXPECT_EQ(le32(wav, 24), 223721u);
    // The byte rate is 223,721 frames × 4 bytes = 894,884, and the block is 4 bytes: 2 channels of
    // 16 bits.
    EXPECT_EQ(le32(wav, 28), 894884u);
    EXPECT_EQ(le16(wav, 32), 4);
    EXPECT_EQ(le16(wav, 34), 16);
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(le32(wav, 40), 15328u);

    std::vector<std::int16_t> expected(2 * 3832);
    // The expected frames come from audio_mix on the same inputs, one call per flush, placed end
    // to end, so the file must hold exactly the mixed frames in flush order.
    audio_mix(fm.data(), 888, psg1.data(), 3732, expected.data());
    audio_mix(nullptr, 0, psg2.data(), 100, expected.data() + 2 * 3732);
    EXPECT_EQ(samples_of(wav, 44), expected);
}

TEST_F(AudioOutput, StartingACaptureFinishesTheRunningOne)
{
    const std::string a = dir_ + "/a.wav", b = dir_ + "/b.wav";
    const std::vector<std::int16_t> psg = ramp(16, 0, 80);
    testing::internal::CaptureStderr();
    ASSERT_EQ(audio_wav_start(a.c_str()), 0);
    // 16 frames × 4 bytes = 64 bytes go to a; then starting b finishes a with those 64 bytes. b
    // then takes 8 frames, or 32 bytes.
    audio_flush(1, 0, nullptr, 0, psg.data(), 16);
    ASSERT_EQ(audio_wav_start(b.c_str()), 0);
    audio_flush(2, 0, nullptr, 0, psg.data(), 8);
    EXPECT_EQ(audio_wav_start((dir_ + "/no-such-folder/c.wav").c_str()), -1);  // finishes b, silently fails
    // The failed start writes no start line of its own; only b's stop line follows.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[audio] WAV capture started: " + a +
                                                          "\n[audio] WAV capture stopped: 64 bytes\n"
                                                          "[audio] WAV capture started: " + b +
                                                          "\n[audio] WAV capture stopped: 32 bytes\n");
    EXPECT_EQ(le32(vt::test::read_file(a), 40), 64u);
    EXPECT_EQ(le32(vt::test::read_file(b), 40), 32u);
    // b was finished with its header written, so its file is the 44-byte header plus its 32 data
    // bytes.
    EXPECT_EQ(vt::test::read_file(b).size(), 44u + 32);
}

TEST_F(AudioOutput, ACaptureStopsBeforeItsSizesWouldWrap)
{
    const std::string path = dir_ + "/long.wav";
    const std::vector<std::int16_t> psg = ramp(100, 0, 1);
    // 0xFFFFFFFF − 36 leaves room for the RIFF size field, and −3 rounds down to a multiple of 4:
    // 4,294,967,256 / 4 = 1,073,741,814 whole frames.
    constexpr std::uint32_t k_limit = 0xFFFFFFFFu - 36 - 3;  // the most whole frames: 4,294,967,256 bytes
    testing::internal::CaptureStderr();
    ASSERT_EQ(audio_wav_start(path.c_str()), 0);
    // Only the byte count is moved; the file on disk still holds just what is written after this
    // call, which is why it ends up 44 + 400 bytes.
    audio_wav_set_bytes_for_tests(k_limit - 400);
    audio_flush(1, 0, nullptr, 0, psg.data(), 100);  // fits exactly
    EXPECT_EQ(audio_stats().capture_bytes, k_limit);
    // One more frame would take the count 4 bytes past the limit, so the capture stops here and
    // the 100 frames after it are not written either.
    audio_flush(2, 0, nullptr, 0, psg.data(), 1);  // would pass it
    audio_flush(3, 0, nullptr, 0, psg.data(), 100);
    audio_wav_stop();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[audio] WAV capture started: " + path + "\n[audio] WAV capture stopped at the WAV size limit: " +
                  std::to_string(k_limit) + " bytes\n");
    const std::string wav = vt::test::read_file(path);
    EXPECT_EQ(wav.size(), 44u + 400);
    // The header keeps the counted size, not the bytes on disk: k_limit + 36 = 0xFFFFFFFF − 3.
    EXPECT_EQ(le32(wav, 4), 0xFFFFFFFFu - 3);
    EXPECT_EQ(le32(wav, 40), k_limit);
}

TEST_F(AudioOutput, AFlushWithoutPsgSamplesChangesNothing)
{
    const std::string path = dir_ + "/none.wav";
    testing::internal::CaptureStderr();
    ASSERT_EQ(audio_wav_start(path.c_str()), 0);
    testing::internal::GetCapturedStderr();
    // The callback is kept from running, so only the flushes below change the bridge's counters.
    hold_device();
    const std::int16_t fm[2] = {100, 100}, psg[1] = {800};
    const std::uint32_t flushes = audio_stats().flushes;
    // A PSG count of 0, a negative count and a null PSG pointer each count as no flush: nothing is
    // counted, captured or pushed, even with FM pairs given.
    audio_flush(1, 1, fm, 1, psg, 0);
    audio_flush(1, 1, fm, 1, psg, -3);
    audio_flush(1, 1, fm, 1, nullptr, 1);
    EXPECT_EQ(audio_stats().flushes, flushes);
    EXPECT_EQ(audio_stats().capture_bytes, 0u);
    EXPECT_EQ(audio_bridge()->frames_pushed, 0u);
    // One PSG sample makes one frame: 4 captured bytes and 1 frame pushed.
    audio_flush(1, 1, fm, 1, psg, 1);
    EXPECT_EQ(audio_stats().flushes, flushes + 1);
    EXPECT_EQ(audio_stats().capture_bytes, 4u);
    EXPECT_EQ(audio_bridge()->frames_pushed, 1u);
}

TEST_F(AudioOutput, OnlyRealTimeFlushesWhilePlaybackIsOnReachTheBridge)
{
    hold_device();
    const std::vector<std::int16_t> psg = ramp(20000, 0, 1);
    RabState* b = audio_bridge();
    // Real-time flag 0: the flush is mixed, but no frames reach the bridge.
    audio_flush(1, 0, nullptr, 0, psg.data(), 100);
    EXPECT_EQ(b->frames_pushed, 0u);
    audio_flush(2, 1, nullptr, 0, psg.data(), 20000);  // 16,384 used
    EXPECT_EQ(b->frames_pushed, 16384u);
    // Discarding empties the bridge: its pushed count and write position both go back to 0.
    audio_discard_playback();
    EXPECT_EQ(b->frames_pushed, 0u);
    EXPECT_EQ(b->write_pos, 0u);

    audio_set_playback_enabled(0);
    // With playback off, even a real-time flush leaves the bridge alone.
    audio_flush(3, 1, nullptr, 0, psg.data(), 100);
    EXPECT_EQ(b->frames_pushed, 0u);
    audio_flush(3, 1, nullptr, 0, psg.data(), 100);
    audio_set_playback_enabled(1);
    audio_flush(4, 1, nullptr, 0, psg.data(), 100);
    hold_device();
    EXPECT_EQ(b->frames_pushed, 100u);
    // Enabling playback when it is already on does not discard, so the 100 frames pushed after
    // re-enabling stay.
    audio_set_playback_enabled(1);  // no change: the bridge keeps its frames
    EXPECT_EQ(b->frames_pushed, 100u);
}

// The delivery reports count from the process's first flush, and the flush
// log is settled on it: each case runs in a fresh process.
class AudioProcess : public AudioOutput {
protected:
    // The threadsafe style runs each death test in a freshly started copy of the test binary, so
    // the flush count and the flush log start from nothing in the child.
    static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(AudioProcess, UnderrunsAreReportedFromThe31stFlushAsEvents1To20AndEvery100th)
{
    EXPECT_EXIT(
        {
            hold_device();
            const std::int16_t psg[1] = {0};
            testing::internal::CaptureStderr();
            for (std::uint32_t flush = 0; flush < 230; ++flush) {
                SDL_LockAudioDevice(audio_stats().device);
                // The device lock keeps this write from overlapping the callback thread, which
                // also touches the bridge.
                audio_bridge()->underruns += 1;  // the callback found the ring dry once more
                SDL_UnlockAudioDevice(audio_stats().device);
                // Frame numbers run from 1000 to 1229. Events are counted only from flush index
                // 30, so event e comes at flush 29 + e and frame 1029 + e, and 200 events are
                // reached by the last flush.
                audio_flush(1000 + flush, 1, nullptr, 0, psg, 1);
            }
            audio_flush(5000, 1, nullptr, 0, psg, 1);  // no new underrun: no event
            const std::string err = testing::internal::GetCapturedStderr();
            std::string expected;
            for (std::uint32_t event = 1; event <= 200; ++event)
                if (event <= 20 || event % 100 == 0)
                    expected += "[AUDIO-DELIVERY] UNDERRUN frame=" + std::to_string(1029 + event) +
                                " flush=" + std::to_string(29 + event) + " dt_us=# (event " +
                                std::to_string(event) + ")\n";
            const std::string got = std::regex_replace(err, std::regex("dt_us=[0-9]+"), "dt_us=#");
            if (got != expected || audio_stats().underrun_events != 200) {
                // The child prints what it got, so a failure can be read from the test's output,
                // and leaves through _exit with the result as its exit code.
                std::fprintf(stderr, "got:\n%s", got.c_str());
                _exit(1);
            }
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(AudioProcess, TheFlushLogHasALinePerFlush)
{
    // An outside VT_FLUSHLOG_PATH chooses where the log goes; otherwise it goes in the test's
    // temporary folder.
    if (!std::getenv("VT_FLUSHLOG_PATH")) setenv("VT_FLUSHLOG_PATH", (dir_ + "/flush.csv").c_str(), 1);
    const std::string path = std::getenv("VT_FLUSHLOG_PATH");
    EXPECT_EXIT(
        {
            setenv("KESTRON_AUDIO_FLUSHLOG", path.c_str(), 1);
            hold_device();
            const std::vector<std::int16_t> fm(2 * 888, 0);
            const std::vector<std::int16_t> psg(3732, 0);
            audio_flush(7, 1, fm.data(), 888, psg.data(), 3732);
            audio_flush(8, 0, nullptr, 0, psg.data(), 100);
            audio_flush(9, 1, fm.data(), 0, nullptr, 100);  // nothing: no line
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    unsetenv("VT_FLUSHLOG_PATH");
    const std::vector<std::string> lines = vt::test::lines_of(vt::test::read_file(path));
    // A header line and one line each for flushes 7 and 8; flush 9 has a null PSG pointer, so it
    // counts as no flush and writes no line.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "frame,realtime,psg_frames,fm_frames,fill_ms,underruns,conceal_events,conceal_frames,"
                        "overflow_drops,dt_us");
    // Columns: frame 7, real-time 1, 3,732 PSG frames, 888 FM frames, then fill and counters at
    // zero. dt_us is 0 on the process's first flush.
    EXPECT_EQ(lines[1], "7,1,3732,888,0.00,0,0,0,0,0");
    // The second line's dt_us is whatever time passed since the first flush, so only its digits
    // are checked.
    EXPECT_THAT(lines[2], ::testing::MatchesRegex("8,0,100,0,0\\.00,0,0,0,0,[0-9]+"));
}

TEST_F(AudioProcess, AnUnwritableFlushLogIsReportedOnceAndTheFlushesGoOn)
{
    // Two flushes, but the anchored pattern allows exactly one stderr line, and the exit code
    // checks that both flushes were still counted.
    EXPECT_EXIT(
        {
            setenv("KESTRON_AUDIO_FLUSHLOG", "/nonexistent-folder/flush.csv", 1);
            const std::int16_t psg[1] = {0};
            audio_flush(1, 0, nullptr, 0, psg, 1);
            audio_flush(2, 0, nullptr, 0, psg, 1);
            _exit(audio_stats().flushes == 2 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        "^\\[sound\\] KESTRON_AUDIO_FLUSHLOG: cannot write /nonexistent-folder/flush.csv\n$");
}

TEST(AudioDevice, TheCallbackPlaysTheBridgeAfterItsPrerollWithAFadeIn)
{
    const std::string dir = vt::test::temp_dir("audio_disk");
    const std::string path = dir + "/out.raw";
    // SDL's disk driver writes the device's output to the file this variable names, so the samples
    // the callback produced can be read back.
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    testing::internal::CaptureStderr();
    open_device("disk");
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(audio_stats().device_rate, 48000);

    // 293 ms of PSG 8,000 (1,000 after the divisor) with FM (2,000, -3,000).
    const std::vector<std::int16_t> psg(16384, 8000);
    std::vector<std::int16_t> fm(2 * 3900);
    for (std::size_t j = 0; j < fm.size(); j += 2) fm[j] = 2000, fm[j + 1] = -3000;
    for (int f = 0; f < 4; ++f) audio_flush(std::uint32_t(f), 1, fm.data(), 3900, psg.data(), 16384);

    // The disk driver writes each callback's 4,096 bytes at the device's pace.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::error_code ec;
    // Waits for 8 callbacks of 4,096 bytes, which is 1,024 stereo frames each, or gives up after 5
    // seconds; the size check below reports a timeout.
    while (std::filesystem::file_size(path, ec) < 8 * 4096 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    testing::internal::CaptureStderr();
    close_device();
    testing::internal::GetCapturedStderr();
    unsetenv("SDL_DISKAUDIOFILE");

    const std::vector<std::int16_t> out = samples_of(vt::test::read_file(path), 0);
    std::filesystem::remove_all(dir);
    ASSERT_GE(out.size(), 2u * 8 * 1024);
    // The callback's last buffers may come after the bridge stopped: zeros.
    std::size_t end = out.size();
    while (end > 0 && out[end - 1] == 0) --end;
    std::size_t first = 0;
    while (first < out.size() && out[first] == 0) ++first;
    // The first sample that is not zero must be a left sample, since the first faded frame already
    // has left 3000/144 ≈ 21.
    ASSERT_EQ(first % 2, 0u);
    const std::size_t start = first / 2;  // frames of silence before the bridge started
    // The bridge stays silent until its preroll is met, and only a whole callback's buffer is
    // silent before playback begins.
    EXPECT_EQ(start % 1024, 0u);           // a whole callback
    ASSERT_GT(end / 2, start + 1024);
    for (std::size_t n = start; n < end / 2; ++n) {
        // The gain rises by 1/144 each frame from start, reaching 1 at the 144th frame, and holds
        // there.
        const double g = std::min(1.0, double(n - start + 1) / 144);
        ASSERT_NEAR(out[2 * n], 3000 * g, 1.0) << n - start;
        ASSERT_NEAR(out[2 * n + 1], -2000 * g, 1.0) << n - start;
    }
}

}  // namespace
