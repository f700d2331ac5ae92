// The wide view's first-error texts and its report members.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "enhance/enh_report.h"
#include "enhance/ws_check.h"
#include "enhance/ws_draw.h"
#include "enhance/ws_street.h"
#include "enhance/ws_view.h"
#include "tests/support/enh_reset.h"
#include "tests/support/json_check.h"

namespace {

// Each test starts with cleared enhancement records, frame 0 and the screen id "st1", so every
// first-error text begins "st1 frame N: ". Teardown clears the records again and puts "boot" back,
// so nothing set here carries into other tests.
class WsReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        vt::test::reset_enh_records();
        ws::s_frame = 0;
        std::strcpy(ws::s_screen_id, "st1");
    }
    void TearDown() override
    {
        vt::test::reset_enh_records();
        ws::s_frame = 0;
        std::strcpy(ws::s_screen_id, "boot");
    }
};

TEST_F(WsReport, NothingCountedListsEveryMemberWithEmptyTextsAndTable)
{
    // With nothing counted, every member still appears, in a fixed order: zero counters, empty
    // first-error strings and an empty "by" array. The margin-drawing member from ws_draw_json is
    // appended unchanged, so reordering or renaming any member breaks this one string.
    EXPECT_EQ(ws_json_extra(),
              "\"first_terrain_error\": \"\", \"first_sprite_lost\": \"\", \"first_hud_misplaced\": \"\", "
              "\"first_host_misplaced\": \"\", "
              "\"hud_frames\": {\"panel_p1\": 0, \"panel_p2\": 0, \"boss_meter\": 0, \"go_sign\": 0}, "
              "\"centre_rects_full\": 0, \"margin_cells_given_back\": 0, "
              "\"street\": {\"frames\": 0, \"pixels\": 0, \"folded\": 0, \"sprite_pixels\": 0, \"painted\": 0, "
              "\"errors\": 0, \"first_error\": \"\", "
              "\"fire\": {\"frames\": 0, \"continued\": 0, \"lines\": 0, \"errors\": 0, \"first_error\": \"\"}}, "
              "\"play\": {\"placed_moved\": 0, \"placed_kept\": 0, \"placed_unmoved\": 0, "
              "\"player_margin_frames\": 0, \"player_margin_locked\": 0, \"player_offview_frames\": 0, "
              "\"followed_ended\": 0, \"followed_never_in\": 0, \"followed_offview_long\": 0, \"untracked\": 0, "
              "\"locked_frames\": 0, \"lock_long\": 0}, "
              "\"hud_bars\": {\"frames\": 0, \"pixels\": 0, \"hidden_frames\": 0, \"hidden_pixels\": 0, "
              "\"unmatched\": 0, \"by\": []}, " +
                  ws_draw_json());
}

TEST_F(WsReport, CountersTextsAndTableGoToTheirMembers)
{
    // hud_frames is indexed by HUD kind: 1 is panel_p1, 2 is panel_p2, 4 is boss_meter and 5 is
    // go_sign. Here indices 1 and 5 come out as 3 and 4, and the 99 at index 3 appears in no
    // member.
    g_enh.hud_frames[1] = 3;
    g_enh.hud_frames[3] = 99;  // the masking sprites are not reported
    g_enh.hud_frames[5] = 4;
    g_enh.centre_rects_full = 2;
    // s_reclaimed is reported as margin_cells_given_back and s_st_painted as the street member
    // "painted".
    ws::s_reclaimed = 17;
    ws::s_st_painted = 640;
    g_enh.street.pixels = 5;
    g_enh.fire.continued = 6;
    g_enh.play.placed_moved = 7;
    g_enh.play.lock_long = 8;
    // The five bar counters, in output order: frames, pixels, hidden_frames, hidden_pixels,
    // unmatched.
    g_enh.hud_bars = EnhHudBarCounters{9, 10, 11, 12, 13};
    g_enh.hud_bar_count = 2;
    // Record fields are screen, item kind, frames, pixels, hidden, px_into_bar. Kind 4 prints as
    // boss_meter and kind 2 as panel_p2, and px_into_bar may be negative (-3 below).
    g_enh.hud_bar_table[0] = EnhHudBarRecord{"st1", 4, 1, 2, 3, 5};
    g_enh.hud_bar_table[1] = EnhHudBarRecord{"boss_room_name_long_cut", 2, 6, 7, 0, -3};
    ws::note_error(ws::s_first_fire, "line %d", 4);
    ws::note_error(ws::s_first_host, "host sprite %u", 2u);

    const std::string extra = ws_json_extra();
    // Fragments are searched for rather than the whole text, so these checks hold whatever the
    // members between them contain.
    for (const char* part :
         {"\"first_host_misplaced\": \"st1 frame 0: host sprite 2\", \"hud_frames\": {\"panel_p1\": 3, "
          "\"panel_p2\": 0, \"boss_meter\": 0, \"go_sign\": 4}, \"centre_rects_full\": 2, "
          "\"margin_cells_given_back\": 17, \"street\": {\"frames\": 0, \"pixels\": 5,",
          "\"painted\": 640,", "\"continued\": 6,", "\"first_error\": \"st1 frame 0: line 4\"}}",
          "\"play\": {\"placed_moved\": 7,", "\"lock_long\": 8}"})
        EXPECT_NE(extra.find(part), std::string::npos) << part << "\n" << extra;
    EXPECT_EQ(hud_bars_json(),
              "\"hud_bars\": {\"frames\": 9, \"pixels\": 10, \"hidden_frames\": 11, \"hidden_pixels\": 12, "
              "\"unmatched\": 13, \"by\": [{\"screen\": \"st1\", \"item\": \"boss_meter\", \"frames\": 1, "
              "\"pixels\": 2, \"hidden\": 3, \"px_into_bar\": 5}, {\"screen\": \"boss_room_name_long_cut\", "
              "\"item\": \"panel_p2\", \"frames\": 6, \"pixels\": 7, \"hidden\": 0, \"px_into_bar\": -3}]}");
    EXPECT_EQ(extra.substr(extra.size() - ws_draw_json().size()), ws_draw_json());

    // With the wide flag on, the full report must parse as JSON, and the same text less its last
    // character must not, which shows the validator rejects a broken document.
    g_enh.wide = 1;
    const std::string whole = enh_json(1);
    EXPECT_TRUE(vt_test::JsonCheck::valid(whole)) << whole;
    EXPECT_FALSE(vt_test::JsonCheck::valid(whole.substr(0, whole.size() - 1)));
}

TEST_F(WsReport, FirstErrorIsKeptWithItsFrameAndBounded)
{
    // Only the first note is kept: the call at frame 42 leaves the frame-41 text in place.
    ws::s_frame = 41;
    ws::note_error(ws::s_first_terrain, "plane %c cell (%d,%d)", 'A', 3, 4);
    ws::s_frame = 42;
    ws::note_error(ws::s_first_terrain, "later");
    EXPECT_EQ(ws::s_first_terrain.text, "st1 frame 41: plane A cell (3,4)");

    // A 23-letter screen id and the largest 64-bit frame number give the longest prefix. The
    // 400-character message is cut so that the whole text is 255 characters, with the prefix
    // intact.
    std::strcpy(ws::s_screen_id, "a_screen_of_23_letters_");
    ws::s_frame = ~0ull;
    const std::string long_text(400, 'x');
    ws::note_error(ws::s_first_lost, "%s", long_text.c_str());
    EXPECT_EQ(ws::s_first_lost.text.size(), 255u);
    EXPECT_EQ(ws::s_first_lost.text.rfind("a_screen_of_23_letters_ frame 18446744073709551615: xxx", 0), 0u);
}

}  // namespace
