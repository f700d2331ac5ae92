/*
 * These tests cover the script player. ns_load reads the whole file and rejects it at the first
 * bad line, leaving no script active. Each ns_tick(f) runs the lines due at frame f, up to the
 * next WAIT, and sets the player masks that the following frame sees. ns_peek, ns_peek_frames and
 * ns_vpad read ahead without advancing. ns_position_save and ns_position_load snapshot and restore
 * playback, including the VPAD queue and the exit state.
 */
#include "host/input/input_script.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "host/config/options.h"
#include "tests/support/ram_fixture.h"

namespace {

// Pad bits as named in scripts. Masks such as PADS 51 below decode with these values.
constexpr std::uint16_t UP = 0x001, RIGHT = 0x008, B = 0x010, A = 0x040, START = 0x080;

std::string write_script(const std::string& text)
{
    // The process id and a per-call counter keep the file names apart across calls and across
    // death-test processes.
    static int n = 0;
    const std::string path = ::testing::TempDir() + "ns_script_" + std::to_string(getpid()) + "_" + std::to_string(n++) + ".input";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Loads the text as a script; stderr holds what the load printed.
bool load(const std::string& text, std::string* err = nullptr)
{
    const std::string path = write_script(text);
    ::testing::internal::CaptureStderr();
    const bool ok = ns_load(path.c_str());
    const std::string out = ::testing::internal::GetCapturedStderr();
    if (err) *err = out;
    return ok;
}

// The masks of player p that the frames 1..frames see: frame f runs with
// the state the tick of frame f - 1 left.
std::vector<std::uint16_t> play(int p, std::uint64_t frames)
{
    // seen[0] stays 0. ns_tick(0) runs the lines due before the first frame.
    std::vector<std::uint16_t> seen(frames + 1, 0);
    ns_tick(0);
    for (std::uint64_t f = 1; f <= frames; ++f) {
        seen[f] = ns_player_mask(p);
        ns_tick(f);
    }
    return seen;
}

class InputScript : public ::testing::Test {
protected:
    void SetUp() override { options_reset_for_tests(""); }
};

TEST_F(InputScript, WorkedExamplePlaysBothPlayersAndExits)
{
    // Trace: PADS 80 at tick 0, then WAIT 2, so frames 1 and 2 see START. At tick 62, HOLD RIGHT
    // for player 2 takes effect and frame 63 sees it. At tick 92, PRESS B 5 covers frames 93 to
    // 97. At tick 102, RELEASE and EXIT run, and frame 102 still sees RIGHT from tick 101.
    ASSERT_TRUE(load("PADS 80\nWAIT 2\nPADS 0\nWAIT 60\nPLAYER 2\nHOLD RIGHT\nWAIT 30\n"
                     "PRESS B 5\nWAIT 10\nRELEASE\nEXIT 0\n"));
    EXPECT_TRUE(ns_active());
    std::vector<std::uint16_t> p1(110), p2(110);
    ::testing::internal::CaptureStderr();
    ns_tick(0);
    std::uint64_t exit_tick = 0;
    for (std::uint64_t f = 1; f < 110; ++f) {
        p1[f] = ns_player_mask(0);
        p2[f] = ns_player_mask(1);
        ns_tick(f);
        if (!exit_tick && ns_should_exit()) exit_tick = f;
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    for (std::uint64_t f = 1; f < 110; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(p1[f], f <= 2 ? START : 0);
        std::uint16_t want = 0;
        if (f >= 63 && f <= 102) want = RIGHT;
        if (f >= 93 && f <= 97) want |= B;
        EXPECT_EQ(p2[f], want);
    }
    EXPECT_EQ(exit_tick, 102u);
    EXPECT_EQ(ns_exit_code(), 0);
    // RELEASE with no name cleared all of player 2's buttons.
    EXPECT_EQ(ns_player_mask(1), 0);
    EXPECT_EQ(err, "[input_script] EXIT 0 at frame 102\n");
}

TEST_F(InputScript, EmptyAndCommentOnlyScriptsLoadAndDoNothing)
{
    // The second text holds blank, tab-only, comment-only and CRLF lines, all of which must be
    // skipped.
    for (const char* text : {"", "# nothing\n\n   \t  \n  # more\r\n"}) {
        ASSERT_TRUE(load(text));
        EXPECT_TRUE(ns_active());
        for (std::uint16_t m : play(0, 5)) EXPECT_EQ(m, 0);
        // Without a WAIT there are no frames to look ahead through.
        EXPECT_EQ(ns_peek_frames(), 0u);
        EXPECT_FALSE(ns_should_exit());
        EXPECT_FALSE(ns_mutates_state());
    }
}

TEST_F(InputScript, TickBehaviours)
{
    // A WAIT of 0 lets the next line run in the same tick; comments are cut.
    ASSERT_TRUE(load("WAIT 0\npads 80 # lower case keyword\n"));
    ns_tick(0);
    EXPECT_EQ(ns_player_mask(0), START);

    // PRESS START 2 at frame 10: held after ticks 10 and 11, gone at 12.
    ASSERT_TRUE(load("WAIT 10\nPRESS START 2\n"));
    ns_tick(0);
    ns_tick(10);
    EXPECT_EQ(ns_player_mask(0), START);
    ns_tick(11);
    EXPECT_EQ(ns_player_mask(0), START);
    ns_tick(12);
    EXPECT_EQ(ns_player_mask(0), 0);

    // PADS drops the held buttons and pending presses of the players it names.
    ASSERT_TRUE(load("HOLD A\nPRESS UP 9\nPLAYER 3\nHOLD B\nPLAYER 1\nWAIT 1\nPADS 0\n"));
    // HOLD A and PRESS UP apply to player 1, and HOLD B to player 3. At tick 1, PADS 0 names only
    // player 1, so it drops A and the pending UP press, while player 3 keeps B.
    ns_tick(0);
    EXPECT_EQ(ns_player_mask(0), A | UP);
    EXPECT_EQ(ns_player_mask(2), B);
    ns_tick(1);
    EXPECT_EQ(ns_player_mask(0), 0);
    EXPECT_EQ(ns_player_mask(2), B);

    // RELEASE with a name lets only that button go; PRESS with 0 lets it go.
    ASSERT_TRUE(load("PADS 51\nRELEASE b\nPRESS up 0\nPADS 0 7 3 FFF\n"));
    ns_tick(0);
    EXPECT_EQ(ns_player_mask(0), 0);
    EXPECT_EQ(ns_player_mask(1), 7);
    EXPECT_EQ(ns_player_mask(3), 0xFFF);
    ASSERT_TRUE(load("PADS 51\nRELEASE b\nPRESS up 0\n"));
    ns_tick(0);
    EXPECT_EQ(ns_player_mask(0), A);

    // EXIT with a code in automatic base; nothing after it runs in that tick.
    ASSERT_TRUE(load("EXIT 0x11\nPADS 80\n"));
    ::testing::internal::CaptureStderr();
    ns_tick(0);
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ns_should_exit());
    // 0x11 is 17.
    EXPECT_EQ(ns_exit_code(), 17);
    EXPECT_EQ(ns_player_mask(0), 0);
}

TEST_F(InputScript, RefusedLinesGiveTheirLineAndMessage)
{
    struct Case {
        const char* line;
        bool input_only;  // else a parse error
    };
    const Case cases[] = {
        {"SLEEP 5", true},
        {"WAIT", true},
        {"HOLD", true},
        {"PRESS B", true},
        {"OPTION lives", true},
        {"WRITE_RAM8 FF0000", true},
        {"PADSX 80", true},
        {"PADS", false},
        {"PADS 1000", false},
        {"PADS 8G", false},
        {"PADS 0x80", false},
        {"VPAD", false},
        {"VPAD 80 1000", false},
        {"PLAYER", false},
        {"PLAYER 5", false},
        {"PLAYER 12", false},
        {"PLAYER 1 2", false},
        {"HOLD JUMP", false},
        {"RELEASE JUMP", false},
        {"PRESS JUMP 3", false},
        {"WRITE_RAM16 FFE001 1", false},
        {"WRITE_RAM32 FFFFFE 1", false},
        {"WRITE_RAM8 DFFFFF 1", false},
        {"WRITE_RAM8 FF0000 100", false},
        {"WRITE_RAM16 FF0000 10000", false},
        {"WRITE_RAM8 FF00zz 1", false},
        {"WRITE_RAM8 FF0000 -1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string err;
        EXPECT_FALSE(load(std::string("PADS 80\n# two\n\t  ") + c.line + "   # why\n", &err));
        EXPECT_FALSE(ns_active());
        EXPECT_EQ(ns_player_mask(0), 0);
        EXPECT_EQ(ns_peek(0, 0), 0);  // the PADS line read before stays out of sight
        EXPECT_EQ(ns_peek_frames(), 0u);
        if (c.input_only)
            EXPECT_EQ(err, std::string("input_script: line 3: ") + c.line +
                               ": the native runner takes input-only scripts\n");
        else
            EXPECT_EQ(err, std::string("input_script: parse error at line 3: ") + c.line + "\n");
    }
}

TEST_F(InputScript, LongLinesAreReadInPiecesAndMissingFilesRefused)
{
    // A 600-character comment line is two pieces: the second counts as line 2.
    std::string err;
    EXPECT_FALSE(load("#" + std::string(520, 'x') + " SLEEP\n", &err));
    EXPECT_EQ(err.rfind("input_script: line 2: ", 0), 0u) << err;

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(ns_load("/nonexistent/dir/script.input"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "input_script: cannot open '/nonexistent/dir/script.input'\n");
    EXPECT_FALSE(ns_active());
}

TEST_F(InputScript, OptionLinesSetOptionsAndReportRefusals)
{
    // OPTION lines load without checking their values. Each is checked at its tick: refusals are
    // printed and the following lines still run.
    ASSERT_TRUE(load("OPTION lives 5\nOPTION lives 100\nOPTION nonsense 1\n"));
    EXPECT_FALSE(ns_mutates_state());
    ::testing::internal::CaptureStderr();
    ns_tick(0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[input_script] OPTION lives 100: not an option value\n"
              "[input_script] OPTION nonsense 1: not an option value\n");
    EXPECT_EQ(g_opt.lives, 5);
}

using InputScriptRam = vt::test::RamTest;

TEST_F(InputScriptRam, WriteRamLinesWriteWorkRamThroughTheArena)
{
    ram.store16(0xFFE000, 0xAAAA);  // a host-order unit the write must replace
    // As the messages and reads show, E01000 lands at $FF1000 and 1FFFFFC at $FFFFFC.
    ASSERT_TRUE(load("WAIT 2\nWRITE_RAM8 E01000 FF\nWRITE_RAM16 FFE000 1234\nWRITE_RAM32 1FFFFFC DEADBEEF\n"));
    EXPECT_TRUE(ns_mutates_state());
    ::testing::internal::CaptureStderr();
    ns_tick(0);
    // The writes wait for tick 2, so nothing has changed at tick 0.
    EXPECT_EQ(ram.get8(0xFF1000), 0);
    ns_tick(2);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[input_script] WRITE_RAM8 at frame 2 ($FF1000=$FF)\n"
              "[input_script] WRITE_RAM16 at frame 2 ($FFE000=$1234)\n"
              "[input_script] WRITE_RAM32 at frame 2 ($FFFFFC=$DEADBEEF)\n");
    EXPECT_EQ(ram.get8(0xFF1000), 0xFF);
    EXPECT_EQ(ram.get16(0xFFE000), 0x1234);
    EXPECT_EQ(ram.get32(0xFFFFFC), 0xDEADBEEFu);
}

TEST_F(InputScript, VpadQueueAndPeekShowTheComingPads)
{
    ASSERT_TRUE(load("PADS 10\nWAIT 3\nPADS 20\nVPAD 40\nWAIT 2\nPADS 80\nWAIT 1\n"));
    ns_tick(0);
    EXPECT_EQ(ns_vpad_count(), 0u);
    const std::uint16_t want[] = {0x10, 0x10, 0x20, 0x40, 0x20, 0x80, 0};
    for (std::uint64_t n = 0; n < 7; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(ns_peek(n, 0), want[n]);
        EXPECT_EQ(ns_peek(n, 2), 0);
    }
    // The waits add up to 3 + 2 + 1 = 6 frames. Beyond that, ns_peek gives 0, as want[6] does, and
    // any other player reads 0 throughout.
    EXPECT_EQ(ns_peek_frames(), 6u);

    ns_tick(3);
    // At tick 3 the queue holds the single VPAD 40 entry for player 1. Out-of-range indexes or
    // players read 0, and the entry is gone by tick 4.
    ASSERT_EQ(ns_vpad_count(), 1u);
    EXPECT_EQ(ns_vpad(0, 0), 0x40);
    EXPECT_EQ(ns_vpad(0, 1), 0);
    EXPECT_EQ(ns_vpad(1, 0), 0);
    EXPECT_EQ(ns_vpad(0, 2), 0);
    ns_tick(4);
    EXPECT_EQ(ns_vpad_count(), 0u);

    // Long waits saturate the count.
    ASSERT_TRUE(load("WAIT 0xFFFFFFFF\nWAIT 0xFFFFFFFF\n"));
    ns_tick(0);
    EXPECT_EQ(ns_peek_frames(), 0xFFFFFFFFu);
    ASSERT_TRUE(load("PADS 1\n"));
    EXPECT_EQ(ns_peek_frames(), 0u);  // a PADS alone holds no V-int
    ns_tick(0);
    EXPECT_EQ(ns_peek_frames(), 0u);
}

TEST_F(InputScript, PositionRecordRoundTripAndRefusals)
{
    ASSERT_TRUE(load("PRESS B 7\nVPAD 1 2\nVPAD 3\nVPAD FFF FFF\nWAIT 5\nPADS 80\nWAIT 4\nEXIT 2\n"));
    ns_tick(0);
    ASSERT_EQ(ns_vpad_count(), 3u);
    const std::size_t size = ns_position_save(nullptr);
    // Passing nullptr returns the record size without writing anything.
    EXPECT_EQ(size, 436u);
    std::vector<std::uint8_t> rec(size);
    EXPECT_EQ(ns_position_save(rec.data()), size);

    ::testing::internal::CaptureStderr();
    const std::vector<std::uint16_t> first = play(1, 12);  // player 2: nothing, just runs on
    (void)first;
    ASSERT_TRUE(ns_should_exit());
    // Restoring after the script has run to EXIT brings back the state right after tick 0: the
    // exit flag is clear, three VPAD entries are queued, and B is held.
    ASSERT_TRUE(ns_position_load(rec.data(), rec.size()));
    EXPECT_FALSE(ns_should_exit());
    EXPECT_EQ(ns_vpad_count(), 3u);
    EXPECT_EQ(ns_vpad(2, 1), 0xFFF);
    EXPECT_EQ(ns_player_mask(0), B);
    std::vector<std::uint16_t> again;
    for (std::uint64_t f = 1; f <= 12; ++f) {
        again.push_back(ns_player_mask(0));
        ns_tick(f);
    }
    ::testing::internal::GetCapturedStderr();
    // PRESS B 7 would last seven frames, but PADS 80 at tick 5 drops the pending presses, so B
    // shows for only five frames.
    const std::vector<std::uint16_t> want = {B, B, B, B, B, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
    EXPECT_EQ(again, want);
    EXPECT_TRUE(ns_should_exit());
    EXPECT_EQ(ns_exit_code(), 2);

    EXPECT_FALSE(ns_position_load(rec.data(), 423));
    EXPECT_FALSE(ns_position_load(rec.data(), 425));
    // The same record against a shorter script: its op index is past the end.
    ASSERT_TRUE(load("PADS 1\n"));
    std::vector<std::uint8_t> late = rec;
    late[0] = 9;
    // Against the one-line script, index 9 is refused and index 1 is accepted. Loaded from 424
    // bytes, the VPAD queue comes back empty.
    EXPECT_FALSE(ns_position_load(late.data(), late.size()));
    late[0] = 1;
    EXPECT_TRUE(ns_position_load(late.data(), 424));
    EXPECT_EQ(ns_vpad_count(), 0u);
}

}  // namespace
