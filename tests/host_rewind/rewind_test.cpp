/*
 * Drives the rewind ring and the save slots against a small machine whose state is a frame counter
 * plus a byte table written from it, so a reloaded and replayed frame must reproduce what was
 * kept. Before each test the fixture resets the options, clears the VQ_REWIND_* variables and the
 * rewind state, and installs the toy's section and frame hooks. Steps are scripted through
 * VQ_REWIND_KEYS as STEP:ACTION pairs. Each step calls toy_run and then rewind_after_frame,
 * calling again with false while it returns 2, and the counters are read back from
 * rewind_counters_json. The last two suites test the key parser and the action judge on their own.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/config/options.h"
#include "host/rewind/rewind.h"
#include "machine/state.h"

namespace {

// A small stand-in machine: a frame number and bytes that follow from it,
// so that a replayed frame reproduces the state it had.
struct Toy {
    // The frame number, which toy_frame hands to rewind.
    std::uint64_t frame;
    // Bytes written from the frame numbers, so they show whether a load and replay were exact.
    std::uint8_t data[256];
};
// A global because its address is registered as the "toy" section.
Toy g_toy;
// Registered as a second section, "toy_other", which VQ_REWIND_SKIP can leave out of saved states.
std::uint32_t g_other;

void toy_sections()
{
    // state_has_section keeps the two ranges from being registered a second time when the hook
    // runs again in a later test.
    if (!state_has_section("toy")) {
        state_section_range("toy", &g_toy, sizeof g_toy);
        state_section_range("toy_other", &g_other, sizeof g_other);
    }
}
std::uint64_t toy_frame() { return g_toy.frame; }

// Each frame writes a value derived from its number and flips another byte, so the table depends
// on the whole run. For example, frame 3 writes 21 at index 3 and XORs index 39 with 0x5A.
void toy_run()
{
    ++g_toy.frame;
    g_toy.data[g_toy.frame % 256] = static_cast<std::uint8_t>(g_toy.frame * 7);
    g_toy.data[(g_toy.frame * 13) % 256] ^= 0x5A;
}

class Rewind : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Options are read from a directory that doesn't exist, so no settings file affects the
        // test.
        options_reset_for_tests("/nonexistent-rewind-test/");
        for (const char* v : {"VQ_REWIND_KEYS", "VQ_REWIND_SECONDS", "VQ_REWIND_SOUND", "VQ_REWIND_SKIP"})
            unsetenv(v);
        rewind_reset_for_tests();
        rewind_machine_hooks(toy_sections, toy_frame);
        g_toy = Toy{};
        g_other = 0;
    }
    void TearDown() override { rewind_reset_for_tests(); }

    // The benchmark loop's use: frame, step, repeat while 2, take the
    // machine's frame number after a load.
    std::uint64_t bench(std::uint64_t frames)
    {
        std::uint64_t count = 0;
        while (count < frames) {
            toy_run();
            ++count;
            // true for the frame just run. While the result is 2, the call is repeated with false
            // before the machine runs again.
            int r = rewind_after_frame(true);
            while (r == 2) r = rewind_after_frame(false);
            // After a load the count jumps to the machine's frame, so the loop goes on from the
            // loaded point.
            if (rewind_loaded()) count = g_toy.frame;
            // Caps the loop at 100000 passes in case loads keep pulling the count back.
            if (++guard > 100000) break;
        }
        return count;
    }
    std::uint64_t guard = 0;
};

std::size_t count_of(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Finds "key": and returns the text up to the next comma or closing brace, or "?" when the key is
// absent. The 4 skips the two quotes, the colon and the space, and string values keep their
// quotes.
std::string json_value(const std::string& json, const std::string& key)
{
    const std::size_t at = json.find("\"" + key + "\": ");
    if (at == std::string::npos) return "?";
    const std::size_t from = at + key.size() + 4;
    return json.substr(from, json.find_first_of(",}", from) - from);
}

TEST_F(Rewind, OffInBenchmarkWithoutKeys)
{
    EXPECT_EQ(rewind_init(false), 0);
    EXPECT_FALSE(rewind_on());
    EXPECT_EQ(rewind_after_frame(true), 0);
    EXPECT_FALSE(rewind_refuses_branch_plan(true));
}

TEST_F(Rewind, ScriptedSlotsSavesAndStepsBack)
{
    // Step 5 picks slot 3 and saves, step 9 holds rewind for 4 steps, and step 20 loads slot 3.
    setenv("VQ_REWIND_KEYS", "5:slot3,5:save,9:rewind4,20:load", 1);
    ASSERT_EQ(rewind_init(false), 0);
    ASSERT_TRUE(rewind_on());
    // With rewind on, a branch plan is refused when asked with true and allowed with false.
    EXPECT_TRUE(rewind_refuses_branch_plan(true));
    EXPECT_FALSE(rewind_refuses_branch_plan(false));

    testing::internal::CaptureStderr();
    std::uint64_t saved_frame = 0;
    std::uint64_t count = 0;
    for (int step = 1; step <= 25; ++step) {
        toy_run();
        ++count;
        if (step == 5) saved_frame = g_toy.frame;
        int r = rewind_after_frame(true);
        while (r == 2) r = rewind_after_frame(false);
        if (step == 9) { EXPECT_EQ(r, 1); }
        if (rewind_loaded()) count = g_toy.frame;
        if (step == 20) {
            // Slot 3 holds the state from after step 5's frame, so loading it brings back that
            // frame number, and the count follows it.
            EXPECT_EQ(g_toy.frame, saved_frame);
            EXPECT_EQ(count, saved_frame);
        }
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[rewind] SAVED TO SLOT 3\n"), std::string::npos) << err;
    EXPECT_NE(err.find("[rewind] LOADED SLOT 3\n"), std::string::npos) << err;
    // No mismatch message appears, so every replayed frame matched the one kept.
    EXPECT_EQ(err.find("not the frame kept"), std::string::npos) << err;
    const std::string json = rewind_counters_json();
    EXPECT_EQ(json_value(json, "steps"), "4") << json;
    EXPECT_EQ(json_value(json, "saves"), "1");
    EXPECT_EQ(json_value(json, "loads"), "1");
    EXPECT_EQ(json_value(json, "mismatch"), "0");
    // The counters start with rewind on, the default 60 seconds and reversed sound.
    EXPECT_EQ(json.rfind("{\"on\": true, \"seconds\": 60, \"sound\": \"reversed\", \"frames\": ", 0), 0u) << json;
}

TEST_F(Rewind, StepsBackToTheFrameBeforeAndReplays)
{
    setenv("VQ_REWIND_KEYS", "10:rewind3", 1);  // held for steps 10, 11 and 12
    ASSERT_EQ(rewind_init(false), 0);
    // Steps 1-9 push; step 10 pushes and steps back to frame 9 (state of 8
    // loaded, frame 9 replayed), and so on for three steps.
    for (int step = 1; step <= 10; ++step) {
        toy_run();
        const int r = rewind_after_frame(true);
        EXPECT_EQ(r, step == 10 ? 1 : 0);
    }
    // Step 10 kept its frame and then stepped back, loading frame 8's state; the next toy_run
    // replays frame 9.
    EXPECT_EQ(g_toy.frame, 8u);
    // rewind_audio reads 2 during the hold and 0 once it has ended.
    EXPECT_EQ(rewind_audio(), 2);
    toy_run();  // replay of frame 9
    EXPECT_EQ(rewind_after_frame(true), 1);
    EXPECT_EQ(g_toy.frame, 7u);
    toy_run();
    EXPECT_EQ(rewind_after_frame(true), 1);
    EXPECT_EQ(g_toy.frame, 6u);
    toy_run();
    EXPECT_EQ(rewind_after_frame(true), 0);  // the hold is over; frame 7 replayed
    EXPECT_EQ(g_toy.frame, 7u);
    EXPECT_EQ(rewind_audio(), 0);
    const std::string json = rewind_counters_json();
    EXPECT_EQ(json_value(json, "steps"), "3");
    EXPECT_EQ(json_value(json, "mismatch"), "0");
    EXPECT_EQ(json_value(json, "frames"), "6");  // 9 kept, 3 stepped over
    toy_run();
    rewind_after_frame(true);
    // A normal frame after the hold adds one kept entry.
    EXPECT_EQ(json_value(rewind_counters_json(), "frames"), "7");
}

TEST_F(Rewind, EndOfRingSaysNoOlderFramesOnce)
{
    // A hold of 100 steps outlasts the entries pushed before it began.
    setenv("VQ_REWIND_KEYS", "10:rewind100", 1);
    ASSERT_EQ(rewind_init(false), 0);
    testing::internal::CaptureStderr();
    int steps = 0, ends = 0;
    for (int i = 0; i < 40; ++i) {
        toy_run();
        int r = rewind_after_frame(true);
        // Stops repeating after five calls, so a run that kept returning 2 still ends.
        while (r == 2 && ends < 5) {
            ++ends;
            r = rewind_after_frame(false);
        }
        if (r == 1) ++steps;
        if (ends >= 5) break;
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(steps, 8);  // 9 entries allow 8 steps
    // The message is printed once even though the end of the ring is reached on several calls.
    EXPECT_EQ(count_of(err, "[rewind] REWIND: NO OLDER FRAMES\n"), 1u) << err;
}

TEST_F(Rewind, RingCappedBySeconds)
{
    // Scripted keys switch rewind on, and the single action at step 100000 never comes within
    // these 70 frames.
    setenv("VQ_REWIND_KEYS", "100000:save", 1);
    setenv("VQ_REWIND_SECONDS", "1", 1);
    ASSERT_EQ(rewind_init(false), 0);
    for (int i = 0; i < 70; ++i) {
        toy_run();
        rewind_after_frame(true);
    }
    const std::string json = rewind_counters_json();
    EXPECT_EQ(json_value(json, "seconds"), "1");
    // One second keeps 60 entries: 69 pushed, and the 9 oldest dropped.
    EXPECT_EQ(json_value(json, "frames"), "60");
    EXPECT_EQ(json_value(json, "pushed"), "69");
    EXPECT_EQ(json_value(json, "dropped"), "9");
    // state_bytes is the two sections' sizes added together.
    EXPECT_EQ(json_value(json, "state_bytes"), std::to_string(sizeof(Toy) + sizeof(std::uint32_t)));
}

TEST_F(Rewind, SecondsZeroKeepsSlotsWorking)
{
    setenv("VQ_REWIND_KEYS", "2:save,3:rewind5,6:load", 1);
    // A seconds value that can't be read leaves no ring, yet the slots still work.
    setenv("VQ_REWIND_SECONDS", "nonsense", 1);
    ASSERT_EQ(rewind_init(false), 0);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 8; ++i) {
        toy_run();
        // The rewind at step 3 finds no ring and returns 0 like a normal frame.
        EXPECT_EQ(rewind_after_frame(true), 0);
        // Step 6 loads slot 1, which holds the state from step 2.
        if (i + 1 == 6) { EXPECT_EQ(g_toy.frame, 2u); }
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("SAVED TO SLOT 1"), std::string::npos);
    EXPECT_NE(err.find("LOADED SLOT 1"), std::string::npos);
    EXPECT_EQ(json_value(rewind_counters_json(), "pushed"), "0");
}

TEST_F(Rewind, SlotKeysCycleAndEmptyLoad)
{
    setenv("VQ_REWIND_KEYS", "100000:save", 1);
    ASSERT_EQ(rewind_init(false), 0);
    testing::internal::CaptureStderr();
    // A load before any save reports the slot as empty and is counted in empty_loads.
    rewind_key_load();
    rewind_after_frame(true);
    rewind_key_save();
    rewind_after_frame(true);
    // Four slot presses cycle through 2, 3 and 4 and back to 1, each saying whether the slot is
    // empty.
    for (int i = 0; i < 4; ++i) {
        rewind_key_slot();
        rewind_after_frame(true);
    }
    // A save and a load in the same step load the state just saved.
    g_other = 77;
    rewind_key_save();
    rewind_key_load();
    rewind_after_frame(true);
    EXPECT_TRUE(rewind_loaded());
    // 77 was in the state just saved, so the load leaves it in place.
    EXPECT_EQ(g_other, 77u);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "[rewind] SLOT 1 IS EMPTY\n[rewind] SAVED TO SLOT 1\n[rewind] SLOT 2 (EMPTY)\n"
              "[rewind] SLOT 3 (EMPTY)\n[rewind] SLOT 4 (EMPTY)\n[rewind] SLOT 1\n"
              "[rewind] SAVED TO SLOT 1\n[rewind] LOADED SLOT 1\n");
    EXPECT_EQ(json_value(rewind_counters_json(), "empty_loads"), "1");
}

TEST_F(Rewind, SkippedSectionSurvivesLoads)
{
    setenv("VQ_REWIND_KEYS", "1:save,3:load", 1);
    // toy_other is left out of saved states, so a load keeps its current value of 5.
    setenv("VQ_REWIND_SKIP", "toy_other", 1);
    ASSERT_EQ(rewind_init(false), 0);
    testing::internal::CaptureStderr();
    toy_run();
    rewind_after_frame(true);
    g_other = 5;
    toy_run();
    rewind_after_frame(true);
    toy_run();
    rewind_after_frame(true);
    // Throws away the captured messages; only the state is checked.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_toy.frame, 1u);
    EXPECT_EQ(g_other, 5u);
}

TEST_F(Rewind, RefusedSettings)
{
    setenv("VQ_REWIND_KEYS", "1:save", 1);
    setenv("VQ_REWIND_SKIP", "no_such_section", 1);
    testing::internal::CaptureStderr();
    // An unknown skip section makes init return 2 and leaves rewind off.
    EXPECT_EQ(rewind_init(false), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[rewind] VQ_REWIND_SKIP: no section no_such_section\n");
    EXPECT_FALSE(rewind_on());

    unsetenv("VQ_REWIND_SKIP");
    setenv("VQ_REWIND_KEYS", "5:save,x:load,6:save", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(rewind_init(false), 2);
    // The message quotes the text from the first entry that fails to parse to the end.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[rewind] VQ_REWIND_KEYS: STEP:ACTION,... (x:load,6:save)\n");

    setenv("VQ_REWIND_KEYS", "1:save", 1);
    setenv("VQ_REWIND_SOUND", "loud", 1);
    testing::internal::CaptureStderr();
    // An unknown sound value is reported and falls back to reversed, and init still returns 0.
    EXPECT_EQ(rewind_init(false), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[rewind] [rewind] sound = loud: reversed or silent; reversed\n");
    EXPECT_EQ(json_value(rewind_counters_json(), "sound"), "\"reversed\"");
    // Calling init again picks up the new sound setting.
    setenv("VQ_REWIND_SOUND", "silent", 1);
    EXPECT_EQ(rewind_init(false), 0);
    EXPECT_EQ(json_value(rewind_counters_json(), "sound"), "\"silent\"");
}

TEST_F(Rewind, UnknownScriptedActionEndsAtItsStep)
{
    setenv("VQ_REWIND_KEYS", "7:jump", 1);
    ASSERT_EQ(rewind_init(false), 0);
    // An action that parses but names nothing known ends the process with code 2 when its step
    // arrives. The message must follow step 6's line, so it is not raised before step 7.
    EXPECT_EXIT(
        {
            for (int i = 1; i <= 10; ++i) {
                toy_run();
                rewind_after_frame(true);
                if (i == 6) std::fprintf(stderr, "six steps\n");
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(2), "six steps\n\\[rewind\\] VQ_REWIND_KEYS: jump is not save, load, slotN or rewindN");
}

TEST(RewindKeys, Parse)
{
    struct Case {
        const char* text;
        bool ok;
        std::size_t count;
        const char* rest_or_last;
    };
    // Text after the colon is kept as given, spaces included. A trailing comma is allowed, but an
    // empty entry, a missing step, or a step that isn't a plain non-negative number or overflows
    // is not. On failure, rest holds the text from the failing entry onwards.
    const Case cases[] = {
        {"5:slot3,5:save,9:rewind4,20:load", true, 4, "load"},
        {"5:save,", true, 1, "save"},
        {"5: save x", true, 1, " save x"},
        {"5:", true, 1, ""},
        {"x:save", false, 0, "x:save"},
        {"5save", false, 0, "5save"},
        {"5:save,,6:load", false, 0, ",6:load"},
        {"5:save,:load", false, 0, ":load"},
        {"-5:save", false, 0, "-5:save"},
        {" 5:save", false, 0, " 5:save"},
        {"99999999999999999999:save", false, 0, "99999999999999999999:save"},
    };
    for (const Case& c : cases) {
        std::vector<RewindAct> acts;
        std::string rest;
        EXPECT_EQ(rewind_parse_keys(c.text, acts, &rest), c.ok) << c.text;
        EXPECT_EQ(acts.size(), c.count) << c.text;
        if (c.ok && !acts.empty()) { EXPECT_EQ(acts.back().action, c.rest_or_last) << c.text; }
        if (!c.ok) { EXPECT_EQ(rest, c.rest_or_last) << c.text; }
    }
}

TEST(RewindKeys, Judge)
{
    struct Case {
        const char* action;
        bool ok;
        RewindActKind kind;
        std::uint64_t value;
    };
    // A slot's value is (N - 1) mod 4 taken as non-negative, with no number counting as 0: slot1
    // is 0, slot4, slot0 and slot are 3, slot6 and slot-6 are 1, and slot-1 is 2. Matching is
    // exact in case and spaces.
    const Case cases[] = {
        {"save", true, RewindActKind::save, 0},
        {"load", true, RewindActKind::load, 0},
        {"slot1", true, RewindActKind::slot, 0},
        {"slot4", true, RewindActKind::slot, 3},
        {"slot0", true, RewindActKind::slot, 3},
        {"slot", true, RewindActKind::slot, 3},
        {"slot6", true, RewindActKind::slot, 1},
        {"slot-1", true, RewindActKind::slot, 2},
        {"slot-6", true, RewindActKind::slot, 1},
        {"slot-9223372036854775808", true, RewindActKind::slot, 3},
        {"rewind4", true, RewindActKind::hold, 4},
        {"rewind", true, RewindActKind::hold, 0},
        {"jump", false, RewindActKind::save, 0},
        {"Save", false, RewindActKind::save, 0},
        {"save ", false, RewindActKind::save, 0},
    };
    for (const Case& c : cases) {
        RewindActKind kind = RewindActKind::save;
        // value starts at 99, so each case shows that the judge wrote it.
        std::uint64_t value = 99;
        EXPECT_EQ(rewind_judge_act(c.action, kind, value), c.ok) << c.action;
        if (!c.ok) continue;
        EXPECT_EQ(kind, c.kind) << c.action;
        EXPECT_EQ(value, c.value) << c.action;
        if (kind == RewindActKind::slot) { EXPECT_LT(value, 4u); }
    }
}

}  // namespace
