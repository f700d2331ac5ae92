/*
 * Checks how one frame's input record and a save slot's timeline are built and read back.
 * main_frame_input writes length-prefixed parts: the pads given to timeline_frame_built, the crash
 * log's position, and the input script's place. main_replay_input and main_timeline_load put those
 * back into the log, the script and a pending pad pair. SetUp leaves no script loaded, sets played
 * mode, and takes any pending replay so each test starts with none.
 */
#include "host/input/input_timeline.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "host/config/options.h"
#include "host/input/input_log.h"
#include "host/input/input_script.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads 4 bytes at offset at in host byte order; the caller keeps at + 4 within b.
std::uint32_t u32_at(const Bytes& b, std::size_t at)
{
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// A snapshot of the whole crash log, so tests can compare it before and after a replay.
Bytes log_copy()
{
    Bytes b;
    crash_log_copy(b);
    return b;
}

class InputTimeline : public ::testing::Test {
protected:
    void SetUp() override
    {
        options_reset_for_tests("");
        crash_log_reset_for_tests(::testing::TempDir());
        // No script active: load one that fails.
        ::testing::internal::CaptureStderr();
        // A path that cannot load leaves the timeline with no script; the error it prints is
        // captured and dropped.
        ns_load("/nonexistent/none.input");
        ::testing::internal::GetCapturedStderr();
        timeline_set_played(true);
        std::uint16_t p1, p2;
        timeline_take_replay(&p1, &p2);
    }
    void TearDown() override { timeline_set_played(false); }

    void load_script(const std::string& text)
    {
        // The process id keeps the file name apart from other test processes sharing the temp
        // folder.
        const std::string path = ::testing::TempDir() + "timeline_" + std::to_string(getpid()) + ".input";
        std::ofstream(path) << text;
        ASSERT_TRUE(ns_load(path.c_str()));
        // Ticks frame 0 so the script's first PADS is in effect before the test starts.
        ns_tick(0);
    }
};

TEST_F(InputTimeline, PlayedFrameInputWithoutScriptIs48Bytes)
{
    crash_log_frame(0x80, 0);
    timeline_frame_built(0x0FF, 0x123, false);
    Bytes rec;
    main_frame_input(rec);
    // 48 = 4 (length 4) + 4 (pads) + 4 (length 32) + 32 (log position) + 4 (length 0: no script
    // place).
    ASSERT_EQ(rec.size(), 48u);
    EXPECT_EQ(u32_at(rec, 0), 4u);
    // Player 2's pads sit in the high 16 bits and player 1's in the low: 0x123 << 16 | 0x0FF =
    // 0x012300FF.
    EXPECT_EQ(u32_at(rec, 4), 0x012300FFu);
    EXPECT_EQ(u32_at(rec, 8), 32u);
    EXPECT_EQ(u32_at(rec, 44), 0u);
    Bytes pos;
    crash_log_position(pos);
    EXPECT_EQ(Bytes(rec.begin() + 12, rec.begin() + 44), pos);
}

TEST_F(InputTimeline, ReplayInputSetsPadsMovesTheLogAndTheScript)
{
    load_script("PADS 10\nWAIT 2\nPADS 20\nWAIT 5\n");
    crash_log_frame(1, 1);
    timeline_frame_built(0x10, 0x0, true);
    Bytes rec;
    main_frame_input(rec);
    // The same three lengths and pads as before, plus the 32-byte position and now a 424-byte
    // script place.
    EXPECT_EQ(rec.size(), 12u + 4 + 32 + 424);
    const Bytes log_before = log_copy();

    // Moves both the log and the script on, so the replay below has something to move back.
    crash_log_frame(0x10, 0);
    crash_log_frame(0x20, 0);
    ns_tick(1);
    ns_tick(2);
    ASSERT_EQ(ns_player_mask(0), 0x20);

    main_replay_input(rec);
    std::uint16_t p1 = 0, p2 = 0;
    ASSERT_TRUE(timeline_take_replay(&p1, &p2));
    EXPECT_EQ(p1, 0x10);
    EXPECT_EQ(p2, 0);
    // A replay's pads are handed out only once.
    EXPECT_FALSE(timeline_take_replay(&p1, &p2));
    EXPECT_EQ(log_copy(), log_before);
    EXPECT_EQ(ns_player_mask(0), 0x10);

    // A first part of another length: the log and script move, no pads.
    crash_log_frame(7, 7);
    ns_tick(2);
    Bytes odd;
    // put_part writes a 3-byte first part (7 bytes in all); the copy then appends everything after
    // rec's 8-byte pads part.
    put_part(odd, Bytes{1, 2, 3});
    odd.resize(7 + rec.size() - 8);
    std::memcpy(odd.data() + 7, rec.data() + 8, rec.size() - 8);
    main_replay_input(odd);
    EXPECT_FALSE(timeline_take_replay(&p1, &p2));
    EXPECT_EQ(log_copy(), log_before);
    EXPECT_EQ(ns_player_mask(0), 0x10);
}

TEST_F(InputTimeline, TruncatedRecordsChangeNothing)
{
    load_script("PADS 10\nWAIT 2\nPADS 20\nWAIT 5\n");
    timeline_frame_built(0x10, 0x0, true);
    Bytes rec;
    main_frame_input(rec);
    crash_log_frame(5, 5);
    crash_log_frame(6, 6);
    ns_tick(2);
    const Bytes log_now = log_copy();
    // Tries every strict prefix, from the empty record up to one byte short.
    for (std::size_t n = 0; n < rec.size(); ++n) {
        SCOPED_TRACE(n);
        main_replay_input(Bytes(rec.begin(), rec.begin() + long(n)));
        std::uint16_t p1, p2;
        EXPECT_FALSE(timeline_take_replay(&p1, &p2));
        EXPECT_EQ(log_copy(), log_now);
        EXPECT_EQ(ns_player_mask(0), 0x20);
    }
}

TEST_F(InputTimeline, SlotTimelinesInPlayedAndBenchmarkRuns)
{
    // Played, no script: the log is pasted, the script left alone.
    crash_log_frame(1, 2);
    ASSERT_TRUE(options_set_now("lives", "3"));
    crash_log_option("lives", "3");
    Bytes slot;
    main_timeline_save(slot);
    const Bytes saved_log = log_copy();
    // A 4-byte length, the log, then a zero length because no script was loaded at save time.
    ASSERT_EQ(slot.size(), 4 + saved_log.size() + 4);
    crash_log_frame(9, 9);
    crash_log_frame(8, 8);
    load_script("PADS 40\n");
    // The log comes back while the script loaded after the save keeps its place.
    main_timeline_load(slot);
    EXPECT_EQ(log_copy(), saved_log);
    EXPECT_EQ(ns_player_mask(0), 0x40);
    main_timeline_load(Bytes(slot.begin(), slot.end() - 1));  // truncated: ignored
    EXPECT_EQ(log_copy(), saved_log);

    // Benchmark: the script place alone, empty without a script.
    timeline_set_played(false);
    main_timeline_save(slot);
    // In benchmark mode the slot is the 424-byte script place with no length or log.
    EXPECT_EQ(slot.size(), 424u);
    ns_tick(1);
    main_timeline_load(slot);
    EXPECT_EQ(ns_player_mask(0), 0x40);

    ::testing::internal::CaptureStderr();
    ns_load("/nonexistent/none.input");
    ::testing::internal::GetCapturedStderr();
    main_timeline_save(slot);
    EXPECT_TRUE(slot.empty());
    main_timeline_load(slot);
    EXPECT_EQ(log_copy(), saved_log);
}

TEST_F(InputTimeline, BenchmarkReplayLoadsTheKeptScriptPlace)
{
    timeline_set_played(false);
    load_script("PADS 1\nWAIT 1\nPADS 2\nWAIT 1\nPADS 3\n");
    // timeline_script_kept comes before main_frame_input; the record below is the 424-byte script
    // place alone.
    timeline_script_kept();
    Bytes rec;
    main_frame_input(rec);
    EXPECT_EQ(rec.size(), 424u);
    ns_tick(1);
    ns_tick(2);
    ASSERT_EQ(ns_player_mask(0), 3);
    main_replay_input(rec);
    EXPECT_EQ(ns_player_mask(0), 1);

    ::testing::internal::CaptureStderr();
    main_replay_input(Bytes(10, 0));
    main_replay_input(Bytes{});  // a run without a script keeps no place
    // Only the 10-byte record prints: it is not a script place. The empty record is taken as a run
    // without a script and is ignored silently.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[rewind] the script's place did not load\n");
}

}  // namespace
