// The counter record's report, branch runs, tables and gameplay test. The
// fixture starts each test with the records of a fresh process (no
// render-time samples) and puts them back after it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "enhance/enh_check.h"
#include "enhance/enh_report.h"
#include "enhance/ws_check.h"
#include "enhance/ws_draw.h"
#include "enhance/ws_street.h"
#include "enhance/ws_view.h"
#include "host/config/options.h"
#include "runtime/export.h"
#include "tests/support/enh_reset.h"

namespace {

class EnhReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        vt::test::reset_enh_records();
        g_opt.high_fps = 0;
    }
    void TearDown() override
    {
        vt::test::reset_enh_records();
        g_opt.high_fps = 0;
    }
};

// An interpolator that reports a picture drawn without writing any pixel.
bool draws(std::uint64_t, std::uint32_t*, int, int, int, double) { return true; }

TEST_F(EnhReport, RenderPercentileAtOneHundredAndOneHundredOneSamples)
{
    ASSERT_EQ(enh_render_samples(), 0u);
    EXPECT_EQ(enh_render_p99(), 0u);
    // Sample times are stored truncated to whole microseconds, and a single sample is its own 99th
    // percentile.
    enh_render_sample(7.9);  // truncated
    EXPECT_EQ(enh_render_p99(), 7u);
    // 100 samples: position 99, the largest.
    for (int i = 1; i < 100; ++i) enh_render_sample(i == 50 ? 1000.0 : i == 60 ? -5.0 : double(i));
    EXPECT_EQ(enh_render_samples(), 100u);
    EXPECT_EQ(enh_render_p99(), 1000u);
    // 101 samples: position 99 again, now the second largest.
    enh_render_sample(2000);
    EXPECT_EQ(enh_render_p99(), 1000u);
}

TEST_F(EnhReport, PresentNullWithoutLogOrRateAndObjectAtOneHundredTwenty)
{
    enh_present_init(nullptr);
    EXPECT_EQ(g_enh.present, 0);
    // With neither a log nor a rate, present is null, and so are the other objects whose modes are
    // off.
    EXPECT_EQ(enh_json(1), "{\"gameplay_frames\": 0, \"sat_checks\": 0, \"sat_cache_mismatch\": 0, "
                           "\"present\": null, \"ws\": null, \"sprites\": null, \"audio\": null}");

    g_opt.high_fps = 120;
    // An empty path with a rate set still turns presentation on, with every count at zero.
    enh_present_init("");
    EXPECT_EQ(g_enh.present, 1);
    const std::string j = enh_json(1);
    EXPECT_NE(j.find("\"present\": {\"hz\": 120, \"frames\": 0, \"whole\": 0, \"interpolator\": false, "
                     "\"sprites\": 0, \"sprites_matched\": 0, \"render_us_p99\": 0, \"render_samples\": 0, "
                     "\"scroll\": {}}, \"ws\": null"),
              std::string::npos)
        << j;
}

TEST_F(EnhReport, EveryObjectInOrder)
{
    g_enh.gameplay_frames = 9;
    g_enh.sat_checks = 8;
    g_enh.sat_cache_mismatch = 1;
    g_enh.present = 1;
    g_enh.hz = 144;
    g_enh.frames = 30;
    g_enh.whole = 10;
    enh_set_interpolator(draws);
    g_enh.sprites = 5;
    g_enh.sprites_matched = 4;
    enh_scroll_frame(0x1A02, 1);
    enh_scroll_frame(0x1A02, 0);
    enh_scroll_static(0x0300);
    g_enh.wide = 1;
    g_enh.ws.gameplay_frames = 2;
    g_enh.ws.edge_clamped_columns = 12;
    g_enh.ws.centre_mismatch = 3;
    g_enh.host_shift_frames = 6;
    enh_ws_screen("title", "4:3");
    enh_ws_screen("st\"1", "wide");
    enh_ws_screen("st\"1", "wide");
    g_enh.sprite = 1;
    g_enh.line_drops = 40;
    g_enh.cover_frames = 2;
    g_enh.audio = 1;
    g_enh.keyons_by_channel[0] = 3;
    g_enh.keyons_by_channel[5] = 4;
    g_enh.sfx_sent = 7;
    g_enh.pcm_hashed = 1;
    g_enh.pcm_fnv1a64 = 0xCBF29CE484222325ull;
    g_enh.pcm_samples = 99;
    enh_render_sample(250);

    // Argument 0 prints render_us_p99 as null and render_samples as 0 even though a 250 µs sample
    // was taken; argument 1 prints them. Scroll keys appear as four hex digits in the order first
    // seen. Screen names are printed with their quote escaped, and a name seen twice counts two
    // frames. The PCM hash is printed as 16 hex digits.
    EXPECT_EQ(enh_json(0),
              std::string("{\"gameplay_frames\": 9, \"sat_checks\": 8, \"sat_cache_mismatch\": 1, "
              "\"present\": {\"hz\": 144, \"frames\": 30, \"whole\": 10, \"interpolator\": true, \"sprites\": 5, "
              "\"sprites_matched\": 4, \"render_us_p99\": null, \"render_samples\": 0, \"scroll\": {"
              "\"1A02\": {\"frames\": 2, \"interpolated\": 1, \"static_frames\": 0}, "
              "\"0300\": {\"frames\": 0, \"interpolated\": 0, \"static_frames\": 1}}}, "
              "\"ws\": {\"gameplay_frames\": 2, \"terrain_checks\": 0, \"terrain_errors\": 0, \"streamed_frames\": 0, "
              "\"streamed_lines\": 0, \"streamed_lines_apart\": 0, \"streamed_cells_left\": 0, "
              "\"streamed_cells_right\": 0, \"sprites_lost\": 0, \"hud_misplaced\": 0, \"bars_unneeded\": 0, "
              "\"edge_clamped_columns\": 12, \"centre_mismatch\": 3, \"host_sprites_checked\": 0, "
              "\"host_sprites_misplaced\": 0, \"host_shift_frames\": 6, "
              "\"screens\": {\"title\": \"4:3\", \"st\\\"1\": \"wide\"}, "
              "\"screen_frames\": {\"title\": 1, \"st\\\"1\": 2}, ") +
                  ws_json_extra() +
                  "}, "
                  "\"sprites\": {\"line_drops\": 40, \"line_drop_frames\": 0, \"list_drops\": 0, "
              "\"list_drop_frames\": 0, \"x0_masked_lines\": 0, \"cover_frames\": 2}, "
              "\"audio\": {\"keyons_by_channel\": [3, 0, 0, 0, 0, 4], \"music_machine\": false, "
              "\"music_keyons_by_channel\": null, \"notes_lost\": 0, \"sfx_sent\": 7, \"sfx_started\": 0, "
              "\"sfx_overwritten\": 0, \"sfx_in_flight\": 0, \"sfx_in_flight_age\": 0, "
              "\"sfx_start_latency_max\": 0, \"machine2_reads\": 0, \"fade_pause_mismatch\": 0, "
              "\"audible_outside_effect\": 0, \"pcm_hashed\": true, \"pcm_fnv1a64\": \"CBF29CE484222325\", "
              "\"pcm_samples\": 99}}");

    const std::string full = enh_json(1);
    EXPECT_NE(full.find("\"render_us_p99\": 250, \"render_samples\": 1,"), std::string::npos) << full;
    g_enh.music_machine = 1;
    g_enh.music_keyons_by_channel[2] = 5;
    g_enh.pcm_hashed = 0;
    // With the music machine on, the per-channel music key-ons are printed as an array. With
    // pcm_hashed off, the hash is null.
    const std::string music = enh_json(1);
    EXPECT_NE(music.find("\"music_machine\": true, \"music_keyons_by_channel\": [0, 0, 5, 0, 0, 0],"),
              std::string::npos)
        << music;
    EXPECT_NE(music.find("\"pcm_hashed\": false, \"pcm_fnv1a64\": null,"), std::string::npos) << music;
}

TEST_F(EnhReport, BranchCountsOnlyItsOwnAndTheRunKeepsItsCounts)
{
    g_enh.present = 1;
    g_enh.hz = 120;
    enh_set_interpolator(draws);
    g_enh.sprite = 1;
    g_enh.gameplay_frames = 11;
    g_enh.frames = 20;
    g_enh.line_drops = 3;
    enh_scroll_frame(0x1100, 1);
    enh_render_sample(40);

    // Starting a branch keeps the mode switches (present, hz, interpolator, sprite) but clears the
    // counts, the scroll table and the render samples.
    enh_branch_begin();
    EXPECT_EQ(g_enh.present, 1);
    EXPECT_EQ(g_enh.hz, 120);
    EXPECT_EQ(g_enh.interpolator, 1);
    EXPECT_EQ(g_enh.sprite, 1);
    EXPECT_EQ(g_enh.gameplay_frames, 0u);
    EXPECT_EQ(g_enh.scroll_count, 0);
    EXPECT_EQ(enh_render_samples(), 0u);
    g_enh.gameplay_frames += 2;
    g_enh.line_drops += 1;
    enh_scroll_frame(0x2200, 0);
    enh_render_sample(900);  // the branch's own picture time
    // The branch's report leaves out its own render sample of 900. Ending the branch then puts
    // back the run's counts, so 2200 never appears in the run's report.
    const std::string branch = enh_branch_end();

    EXPECT_EQ(branch.rfind("{\"gameplay_frames\": 2, ", 0), 0u) << branch;
    EXPECT_NE(branch.find("\"frames\": 0, \"whole\": 0,"), std::string::npos) << branch;
    EXPECT_NE(branch.find("\"render_us_p99\": null, \"render_samples\": 0,"), std::string::npos) << branch;
    EXPECT_NE(branch.find("\"scroll\": {\"2200\": "), std::string::npos) << branch;
    EXPECT_NE(branch.find("\"line_drops\": 1,"), std::string::npos) << branch;

    const std::string run = enh_json(1);
    EXPECT_EQ(run.rfind("{\"gameplay_frames\": 11, ", 0), 0u) << run;
    EXPECT_NE(run.find("\"render_us_p99\": 40, \"render_samples\": 1,"), std::string::npos) << run;
    EXPECT_NE(run.find("\"scroll\": {\"1100\": {\"frames\": 1, \"interpolated\": 1, \"static_frames\": 0}}"),
              std::string::npos)
        << run;
    EXPECT_EQ(run.find("2200"), std::string::npos) << run;
    EXPECT_NE(run.find("\"line_drops\": 3,"), std::string::npos) << run;
}

TEST_F(EnhReport, FurtherWideViewCountersAreTheBranchsOwn)
{
    EnhCounters& e = g_enh;
    e.wide = 1;
    e.hud_frames[5] = 3;
    e.centre_rects_full = 4;
    e.street.folded = 5;
    e.fire.continued = 6;
    e.play.lock_long = 7;
    e.hud_bars.unmatched = 8;
    e.hud_bar_table[31].depth = 9;
    e.hud_bar_count = 32;
    // The counts the wide view keeps outside the record.
    ws::s_reclaimed = 10;
    ws::s_st_painted = 11;
    for (int i = 0; i < 12; ++i) ws_draw_unsupported();

    enh_branch_begin();
    EXPECT_EQ(e.wide, 1);
    EXPECT_EQ(e.hud_frames[5] + e.centre_rects_full + e.street.folded + e.fire.continued + e.play.lock_long +
                  e.hud_bars.unmatched,
              0u);
    EXPECT_EQ(e.hud_bar_table[31].depth, 0);
    EXPECT_EQ(e.hud_bar_count, 0);
    EXPECT_EQ(ws::s_reclaimed + ws::s_st_painted, 0u);
    e.play.untracked = 1;
    e.hud_bar_count = 1;
    ws::s_reclaimed += 1;
    ws::s_st_painted += 2;
    ws_draw_unsupported();
    const std::string branch = enh_branch_end();
    // The branch reports its own increments under the names margin_cells_given_back, painted and
    // unsupported.
    for (const char* own : {"\"margin_cells_given_back\": 1,", "\"painted\": 2,", "\"unsupported\": 1,"})
        EXPECT_NE(branch.find(own), std::string::npos) << own << "\n" << branch;

    EXPECT_EQ(e.hud_frames[5], 3u);
    EXPECT_EQ(e.centre_rects_full, 4u);
    EXPECT_EQ(e.street.folded, 5u);
    EXPECT_EQ(e.fire.continued, 6u);
    EXPECT_EQ(e.play.lock_long, 7u);
    // untracked was set only inside the branch, so it returns to 0 when the run's counts come
    // back.
    EXPECT_EQ(e.play.untracked, 0u);
    EXPECT_EQ(e.hud_bars.unmatched, 8u);
    EXPECT_EQ(e.hud_bar_table[31].depth, 9);
    EXPECT_EQ(e.hud_bar_count, 32);
    EXPECT_EQ(ws::s_reclaimed, 10u);
    EXPECT_EQ(ws::s_st_painted, 11u);
    EXPECT_NE(ws_draw_json().find("\"unsupported\": 12,"), std::string::npos) << ws_draw_json();
}

TEST_F(EnhReport, TablesStopAtTheirLimits)
{
    for (int i = 0; i < k_enh_scroll_max; ++i) enh_scroll_frame(std::uint16_t(0x1000 + i), 0);
    // The table is full, so both the frame and the static frame for 0x7777 are dropped. A key
    // already present, 0x1000 + 95, is still counted.
    enh_scroll_frame(0x7777, 1);  // the 97th section
    enh_scroll_static(0x7777);
    enh_scroll_static(0x1000 + 95);
    EXPECT_EQ(g_enh.scroll_count, k_enh_scroll_max);
    EXPECT_EQ(enh_json(1).find("7777"), std::string::npos);
    EXPECT_EQ(g_enh.scroll[95].static_frames, 1u);

    char name[32];
    for (int i = 0; i < k_enh_screen_max; ++i) {
        std::snprintf(name, sizeof name, "s%d", i);
        enh_ws_screen(name, "wide");
    }
    enh_ws_screen("extra", "wide");  // the 65th name
    EXPECT_EQ(g_enh.screen_count, k_enh_screen_max);
    // A screen seen under a second mode becomes mixed and stays mixed, and its frames are still
    // counted.
    enh_ws_screen("s3", "4:3");
    EXPECT_STREQ(g_enh.screens[3].mode, "mixed");
    EXPECT_EQ(g_enh.screens[3].frames, 2u);
    EXPECT_STREQ(g_enh.screens[4].mode, "wide");
    enh_ws_screen("s3", "wide");
    EXPECT_STREQ(g_enh.screens[3].mode, "mixed");
}

TEST_F(EnhReport, LongScreenNamesAreCutAndFoundAgain)
{
    const char* longname = "a-screen-name-longer-than-the-table-keeps";
    enh_ws_screen(longname, "widescreen");
    enh_ws_screen(longname, "widescreen");
    ASSERT_EQ(g_enh.screen_count, 1);
    // Names are cut to 23 characters and modes to 7. The second call finds the same cut name and
    // adds to entry 0.
    EXPECT_EQ(std::strlen(g_enh.screens[0].name), 23u);
    EXPECT_STREQ(g_enh.screens[0].mode, "widescr");
    EXPECT_EQ(g_enh.screens[0].frames, 2u);
}

TEST(EnhGameplay, SectionWordAndFlags)
{
    auto image = std::make_unique<QzImage>();
    struct Case {
        std::uint16_t section;
        std::uint8_t f702, f703;
        int gameplay;
    } cases[] = {
        {0x10FF, 0, 0, 0}, {0x1100, 0, 0, 1}, {0x4FFF, 0, 0, 1}, {0x5000, 0, 0, 0},
        {0x2301, 1, 0, 0}, {0x2301, 0, 0x80, 0}, {0x0000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::memset(image->ram, 0, sizeof image->ram);
        // The section word is stored high byte first at 0xF602.
        image->ram[0xF602] = std::uint8_t(c.section >> 8);
        image->ram[0xF603] = std::uint8_t(c.section);
        image->ram[0xF702] = c.f702;
        image->ram[0xF703] = c.f703;
        EXPECT_EQ(enh_section(image.get()), c.section);
        // Only sections 0x1100 to 0x4FFF count as gameplay, and only with f702 at 0. An f703 of
        // 0x80 also rules gameplay out.
        EXPECT_EQ(enh_gameplay(image.get()), c.gameplay) << std::hex << c.section;
    }
}

}  // namespace
