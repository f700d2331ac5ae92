// Display detection settling the "auto" options, and the F9, F10 and F4
// toggles with their lines, on-screen texts and session-log OPTION lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/config/options.h"
#include "host/input/input_log.h"
#include "host/sdl/host_sdl_internal.h"
#include "host/sdl/options_display.h"
#include "tests/support/host_sdl_reset.h"

namespace {

// Each test starts from reset options, reset display detection and an empty session log, so
// option_lines sees only OPTION lines from the test's own steps. Tests also call SetUp again
// midway to start over without a new fixture.
class Display : public testing::Test {
protected:
    void SetUp() override
    {
        options_reset_for_tests("");
        options_display_reset_for_tests();
        crash_log_reset_for_tests("");
    }
    // Clears the host records the tests leave behind, so the next test starts clean.
    void TearDown() override { vt::test::reset_host_sdl_records(); }
    // The OPTION lines the session log holds, joined by "|".
    static std::string option_lines()
    {
        // crash_log_copy fills this with the raw log bytes. The first sizeof(LogPosition) bytes
        // are a header and are skipped, and the rest is read as text.
        std::vector<std::uint8_t> copy;
        crash_log_copy(copy);
        std::string text(copy.begin() + sizeof(LogPosition), copy.end());
        std::string out, line;
        // Lines are only checked when their '\n' arrives, so a trailing line without a newline is
        // never counted.
        for (char c : text) {
            if (c != '\n') {
                line += c;
                continue;
            }
            // rfind at position 0 is a prefix test. The 7 characters of "OPTION " are dropped, so
            // "OPTION high_fps 144" adds "high_fps 144".
            if (line.rfind("OPTION ", 0) == 0) {
                if (!out.empty()) out += '|';
                out.append(line, 7, std::string::npos);
            }
            line.clear();
        }
        return out;
    }
    // Returns what options_detect_display wrote to stderr: the one "[native] display" summary
    // line.
    static std::string detect(int w, int h, int rate, bool wide)
    {
        testing::internal::CaptureStderr();
        options_detect_display(w, h, rate, wide);
        return testing::internal::GetCapturedStderr();
    }
    // A failed ASSERT here returns only from this helper, and the key names the failing option in
    // the message.
    static void set(const char* key, const char* text) { ASSERT_TRUE(options_set_now(key, text)) << key; }
};

TEST_F(Display, SizesAndRatesSettleAuto)
{
    // Each row gives a display size and reported rate, the summary line expected, and the resolved
    // high_fps and widescreen. 59 is printed as 60 and gives 0; 143 becomes 144 and is kept; 61
    // gives 0 but 62 gives 62; 1001 gives 0. 1440x960 and 1600x1200 resolve widescreen to 0, and
    // 0x0 at 0 Hz resolves both to 0.
    struct Case {
        int w, h, rate;
        const char* line;
        std::int32_t hz, wide;
    } cases[] = {
        {1920, 1080, 59, "[native] display 1920x1080 at 60 Hz: high_fps 0, widescreen 16:9\n", 0, 1},
        {1920, 1080, 143, "[native] display 1920x1080 at 144 Hz: high_fps 144, widescreen 16:9\n", 144, 1},
        {1920, 1080, 61, "[native] display 1920x1080 at 61 Hz: high_fps 0, widescreen 16:9\n", 0, 1},
        {1920, 1080, 62, "[native] display 1920x1080 at 62 Hz: high_fps 62, widescreen 16:9\n", 62, 1},
        {1920, 1080, 1001, "[native] display 1920x1080 at 1001 Hz: high_fps 0, widescreen 16:9\n", 0, 1},
        {1920, 1200, 239, "[native] display 1920x1200 at 240 Hz: high_fps 240, widescreen 16:9\n", 240, 1},
        {2560, 1080, 100, "[native] display 2560x1080 at 100 Hz: high_fps 100, widescreen 16:9\n", 100, 1},
        {1440, 960, 60, "[native] display 1440x960 at 60 Hz: high_fps 0, widescreen 0\n", 0, 0},
        {1600, 1200, 479, "[native] display 1600x1200 at 480 Hz: high_fps 480, widescreen 0\n", 480, 0},
        {0, 0, 0, "[native] display 0x0 at 0 Hz: high_fps 0, widescreen 0\n", 0, 0},
    };
    for (const Case& c : cases) {
        // Restarts from reset options and an empty log, so no row sees the previous row's values.
        SetUp();
        set("widescreen", "auto");
        set("high_fps", "auto");
        EXPECT_EQ(detect(c.w, c.h, c.rate, true), c.line);
        EXPECT_EQ(g_opt.high_fps, c.hz) << c.line;
        EXPECT_EQ(g_opt.widescreen, c.wide) << c.line;
        // Under auto, wide_gameplay stays 0 even when widescreen resolves to 16:9.
        EXPECT_EQ(g_opt.wide_gameplay, 0);
        // options_auto_hz reports the same rate auto settled on for high_fps.
        EXPECT_EQ(options_auto_hz(), c.hz);
    }
}

TEST_F(Display, LogsOnlyChangesOfTheResolvedValues)
{
    set("widescreen", "auto");
    set("high_fps", "auto");
    // The first detection logs both resolved values.
    detect(1920, 1080, 144, true);
    EXPECT_EQ(option_lines(), "high_fps 144|widescreen 16:9");
    // A second identical detection changes nothing, so the log gains no line.
    detect(1920, 1080, 144, true);
    EXPECT_EQ(option_lines(), "high_fps 144|widescreen 16:9");
    // Moved to a 60 Hz display: the rate follows, the widescreen choice stays.
    EXPECT_EQ(detect(1280, 1024, 60, false), "[native] display 1280x1024 at 60 Hz: high_fps 0, widescreen 16:9\n");
    // Only high_fps 0 is added: the 1280x1024 display with wide false leaves widescreen at 16:9,
    // so it is not logged again.
    EXPECT_EQ(option_lines(), "high_fps 144|widescreen 16:9|high_fps 0");
}

// Explicit texts pass through detection untouched: a 240 Hz 4:3 display still prints 61 and
// 16:9-gameplay, and nothing is logged because no value changed.
TEST_F(Display, TextsOtherThanAutoStand)
{
    set("widescreen", "16:9-gameplay");
    set("high_fps", "61");
    EXPECT_EQ(detect(1024, 768, 240, true), "[native] display 1024x768 at 240 Hz: high_fps 61, widescreen 16:9-gameplay\n");
    EXPECT_EQ(g_opt.high_fps, 61);
    // The 16:9-gameplay text sets wide_gameplay as well as widescreen.
    EXPECT_EQ(g_opt.wide_gameplay, 1);
    EXPECT_EQ(option_lines(), "");
}

TEST_F(Display, F9TurnsTheRateOffAndBackOn)
{
    struct Step {
        const char* line;
        const char* osd;
        std::int32_t hz;
    };
    // Presses F9 once and checks the stderr line, the on-screen text and the resolved rate
    // together.
    auto press = [](const Step& s) {
        testing::internal::CaptureStderr();
        options_toggle_high_fps();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), s.line);
        EXPECT_STREQ(host_osd_text(), s.osd);
        EXPECT_EQ(g_opt.high_fps, s.hz);
    };
    // A 144 Hz display under auto: off first, then on again at 144.
    set("high_fps", "auto");
    detect(1920, 1080, 144, true);
    press({"[native] F9: high_fps=0\n", "HIGH FPS: OFF", 0});
    // options_get(1) reads back the high_fps text, which F9 rewrites as "0" and then "144".
    EXPECT_EQ(options_get(1), "0");
    press({"[native] F9: high_fps=144\n", "HIGH FPS: 144", 144});
    EXPECT_EQ(options_get(1), "144");
    // Detection's two lines come first, then one line per F9 press.
    EXPECT_EQ(option_lines(), "high_fps 144|widescreen 16:9|high_fps 0|high_fps 144");

    // A 60 Hz display under auto: on at 144 first.
    SetUp();
    set("high_fps", "auto");
    detect(1920, 1080, 60, true);
    // Auto resolved to 0 on a 60 Hz display, so F9 turns the rate on at 144.
    press({"[native] F9: high_fps=144\n", "HIGH FPS: 144", 144});

    // A user's 240 turned off comes back at 240.
    SetUp();
    set("high_fps", "240");
    press({"[native] F9: high_fps=0\n", "HIGH FPS: OFF", 0});
    press({"[native] F9: high_fps=240\n", "HIGH FPS: 240", 240});
    // No detection ran, so the log holds only the two presses.
    EXPECT_EQ(option_lines(), "high_fps 0|high_fps 240");
}

// F10 steps from 16:9 to 16:9-gameplay, then 0, then back to 16:9. Under auto the first step
// starts from the value auto resolved to.
TEST_F(Display, F10StepsFromWhatAutoStoodFor)
{
    auto press = [](const char* line, const char* osd) {
        testing::internal::CaptureStderr();
        options_toggle_widescreen();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
        EXPECT_STREQ(host_osd_text(), osd);
    };
    set("widescreen", "auto");
    detect(1920, 1080, 60, true);
    press("[native] F10: widescreen=16:9-gameplay\n", "WIDESCREEN: 16:9 GAMEPLAY");
    EXPECT_EQ(g_opt.wide_gameplay, 1);
    press("[native] F10: widescreen=0\n", "WIDESCREEN: OFF");
    EXPECT_EQ(g_opt.widescreen, 0);
    press("[native] F10: widescreen=16:9\n", "WIDESCREEN: 16:9");
    EXPECT_EQ(g_opt.widescreen, 1);
    EXPECT_EQ(g_opt.wide_gameplay, 0);
    EXPECT_EQ(option_lines(), "widescreen 16:9|widescreen 16:9-gameplay|widescreen 0|widescreen 16:9");

    SetUp();
    set("widescreen", "auto");
    // A 1024x768 display resolves auto widescreen to 0, so F10 goes to 16:9.
    detect(1024, 768, 60, true);
    press("[native] F10: widescreen=16:9\n", "WIDESCREEN: 16:9");
}

TEST_F(Display, F4CyclesTheScalingModesUnlogged)
{
    // The option names logged on stderr differ from the on-screen texts for the same mode.
    const char* names[] = {"integer", "nearest", "sharp_bilinear"};
    const char* said[] = {"SCALING: WHOLE NUMBER", "SCALING: SHARP", "SCALING: EVEN PIXELS"};
    for (int i = 0; i < 3; ++i) {
        testing::internal::CaptureStderr();
        options_toggle_scaling();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("[native] F4: scaling=") + names[i] + "\n");
        EXPECT_STREQ(host_osd_text(), said[i]);
        // Starting from mode 0 after reset, the presses give 1, 2, 0.
        EXPECT_EQ(options_scaling(), (i + 1) % 3);
    }
    // Scaling changes write no OPTION lines.
    EXPECT_EQ(option_lines(), "");
}

}  // namespace
