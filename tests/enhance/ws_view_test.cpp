// The wide view's scene test, the game's hooks with their extents, the
// notes and following of spawn placements with the play log, the saved
// state and power-on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/enhance/wide_fixture.h"

using namespace vt::test;

namespace {

struct SceneCase {
    std::uint32_t key;
    std::uint16_t section;
    const char* allwide;  // VQ_WS_ALLWIDE, or null
    const char* name;
    int wide;
};

TEST_F(WideTest, SceneNamesAndWideScenes)
{
    const SceneCase cases[] = {
        {0, 0x1100, nullptr, "boot", 0},
        {0x049674, 0x1100, nullptr, "title", 0},
        {0x048EF0, 0, nullptr, "game-over", 1},
        {0x04A53C, 0, nullptr, "ending-glacen-cell", 0},
        {0x04A53C, 0, "1", "ending-glacen-cell", 1},
        {0x049674, 0, "yes", "title", 0},
        {0x123456, 0x1100, nullptr, "section-1100", 1},
        {0xFF123456, 0x4FFF, nullptr, "section-4FFF", 1},  // the key keeps its low 24 bits
        {0x123456, 0x5000, nullptr, "scene-123456", 0},
        {0x123456, 0x10FF, nullptr, "scene-123456", 0},
    };
    for (const SceneCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.allwide)
            setenv("VQ_WS_ALLWIDE", c.allwide, 1);
        else
            unsetenv("VQ_WS_ALLWIDE");
        ws::forget_switches();
        ws_scene_begin(c.key);
        ram.put16(0xFFF602, c.section);
        ws::screen_now();
        EXPECT_STREQ(ws::s_screen_id, c.name);
        EXPECT_EQ(ws::s_screen_wide, c.wide);
    }
}

TEST_F(WideTest, HooksAreZeroBeforeTheFirstSceneAndAtSixteenByNine)
{
    layer(10, 63);  // extents -10 and 390 in a wide scene
    ram.put16(0xFFF602, 0x1100);
    EXPECT_EQ(hooks(), std::vector<int>(6, 0));
    EXPECT_EQ(ws_act(), 0);

    stage();
    g_opt.wide_gameplay = 0;  // 16:9: the picture is wide, the game plays as on 4:3
    sync(1);
    EXPECT_EQ(hooks(), std::vector<int>(6, 0));
    EXPECT_EQ(ws_act(), 0);
    g_opt.wide_gameplay = 1;
    sync(2);
    EXPECT_EQ(hooks(), (std::vector<int>{10, 70, 10, 70, 10, 70}));
    EXPECT_EQ(ws_act(), 40);
}

struct ExtentCase {
    int x, map_w;
    std::uint8_t masked_left;  // $FFF4E8
    bool vcol;
    int left, right;  // extents
};

TEST_F(WideTest, ExtentsFollowTheLayer)
{
    const ExtentCase cases[] = {
        {0, 20, 0, false, 0, 320},     // a 320-pixel map at X 0
        {100, 63, 0, false, -40, 360}, // 1,008 pixels at X 100: no shift, no bars
        {10, 63, 0, false, -10, 390},  // at X 10: shift 30
        {0, 63, 0, true, 0, 360},      // per-column vertical scroll: no shift, a left bar of 40
        {700, 63, 0, false, -80, 320}, // the map's right end: shift -40, no room for a right bar
        {0, 18, 0, false, 0, 320},     // 288 pixels centred: shift -16, bars 56 and 24
        {-10, 20, 0, false, 0, 330},   // shift 10: a left bar of 30, at most x0
        {-10, 20, 1, false, 10, 330},  // the scene masks its leftmost 16 pixels: the bar reaches x0 + 10
    };
    int n = 0;
    for (const ExtentCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "X " << c.x << " map " << 16 * c.map_w);
        stage();
        layer(c.x, c.map_w);
        ram.put8(0xFFF4E8, c.masked_left);
        g_machine.vdp.regs[11] = c.vcol ? 0x07 : 0x03;
        sync(++n);
        EXPECT_EQ(hooks(), (std::vector<int>{-c.left, c.right - 320, -c.left, c.right - 320, -c.left, c.right - 320}));
        int l = 0, r = 0;
        ws::compute_extent(&l, &r);
        EXPECT_EQ(l, c.left);
        EXPECT_EQ(r, c.right);
    }
}

TEST_F(WideTest, ExtentsAreComputedOncePerSyncPoint)
{
    stage();
    layer(100, 63);
    sync(5);
    EXPECT_EQ(ws_win_left(), 40);
    layer(10, 63);  // the camera moves within the sync interval
    EXPECT_EQ(ws_win_left(), 40);
    EXPECT_EQ(ws_place_right(), 40);
    sync(6);
    EXPECT_EQ(ws_win_left(), 10);
    EXPECT_EQ(ws_place_right(), 70);

    // A state put forces them to be computed again.
    layer(100, 63);
    std::vector<std::uint8_t> state(ws_saved_size());
    ws_saved_get(state.data());
    ws_saved_put(state.data());
    EXPECT_EQ(ws_win_left(), 40);
}

TEST_F(WideTest, AnUnusableLayerTakesTheExtentsFromTheBlankCells)
{
    stage();
    layer(10, 63);
    ram.put32(0xFFE03A, 0x0000743A);  // a whole-screen redraw is under way
    // Blank cells in both planes at game x -16..-9 and 320..327.
    for (int row = 0; row < 32; ++row)
        for (int column : {62, 40}) {
            set_vram16(k_plane_a + 2 * (row * 64 + column), ws::k_blank_cell);
            set_vram16(k_plane_b + 2 * (row * 64 + column), ws::k_blank_cell);
        }
    sync(1);
    EXPECT_EQ(hooks(), (std::vector<int>{8, 0, 8, 0, 8, 0}));
    // Outside gameplay (a fade): the whole canvas.
    ram.put8(0xFFF702, 2);
    sync(2);
    EXPECT_EQ(hooks(), (std::vector<int>{40, 40, 40, 40, 40, 40}));
}

struct OffCase {
    const char* value;
    std::vector<int> hooks;
};

TEST_F(WideTest, PlayOffSwitchesHooksOff)
{
    const OffCase cases[] = {
        {"4", {10, 70, 10, 70, 40, 40}},
        {"3", {0, 0, 0, 0, 10, 70}},
        {"7", {0, 0, 0, 0, 40, 40}},
        {"4x", {10, 70, 10, 70, 10, 70}},  // not a number: 0
        {"", {10, 70, 10, 70, 10, 70}},
    };
    stage();
    layer(10, 63);
    for (const OffCase& c : cases) {
        SCOPED_TRACE(c.value);
        setenv("VQ_WS_PLAY_OFF", c.value, 1);
        ws::forget_switches();
        EXPECT_EQ(hooks(), c.hooks);
    }
    // The window hooks give 40 even where a bar hides the margin, and 0
    // outside wide play.
    setenv("VQ_WS_PLAY_OFF", "4", 1);
    ws::forget_switches();
    layer(0, 20);
    sync(1);
    EXPECT_EQ(hooks(), (std::vector<int>{0, 0, 0, 0, 40, 40}));
    ws_scene_begin(0x049674);
    EXPECT_EQ(hooks(), std::vector<int>(6, 0));
}

class PlayTest : public WideTest {
protected:
    void SetUp() override
    {
        WideTest::SetUp();
        stem_ = ::testing::TempDir() + "ws_play_" + std::to_string(getpid());
        setenv("VQ_WS_PLAY_LOG", stem_.c_str(), 1);
        ws::forget_switches();
        stage();
        layer(100, 63);  // extents -40 and 360
        camera(100);
    }
    void TearDown() override
    {
        WideTest::TearDown();
        std::remove(path().c_str());
    }
    std::string path() const { return stem_ + "." + std::to_string(getpid()); }
    std::vector<std::string> log()
    {
        ws::forget_switches();  // closes the log
        return lines_of(read_file(path()));
    }
    static constexpr std::uint32_t k_obj = 0xFFB000;
    static constexpr std::uint32_t k_handler = 0x0007D2;
    std::string stem_;
};

TEST_F(PlayTest, PlacementsAreCountedAndFollowedOutsideThePicture)
{
    object(k_obj, k_handler, 0x21, 60);
    sync(3);
    ws_note_place(3, unsigned(-20), 0, int(k_obj), 0x12ABCD);
    ws_note_place(1, 100, 0, int(k_obj + 0x60), 0x6FEA);
    ws_note_place(2, 330, 30, 0, 0x8D34);  // moved, but no object to follow
    ws_note_place(5, 400, 0, int(k_obj), 0x6FEA);  // world coordinates: only logged
    const EnhPlayCounters& c = g_enh.play;
    EXPECT_EQ(c.placed_unmoved, 1u);
    EXPECT_EQ(c.placed_kept, 1u);
    EXPECT_EQ(c.placed_moved, 1u);
    ASSERT_EQ(ws::s_saved.ntracked, 1u);
    const ws::WsTracked& t = ws::s_saved.tracked[0];
    EXPECT_EQ(t.object, k_obj);
    EXPECT_EQ(t.what, 0x12ABCDu);
    EXPECT_EQ(t.first, k_handler);
    EXPECT_EQ(t.serial, 0x21);
    EXPECT_EQ(t.section, 0x1100);
    EXPECT_EQ(t.sx0, -20);
    EXPECT_EQ(t.sync, 3u);

    // Placed again while followed: the old record ends "reused".
    camera(100, true);
    ws_note_place(3, unsigned(-30), -10, int(k_obj), 0x12ABCD);
    ASSERT_EQ(ws::s_saved.ntracked, 1u);
    EXPECT_EQ(ws::s_saved.tracked[0].sx0, -40);
    EXPECT_EQ(ws::s_saved.tracked[0].locked0, 1);
    EXPECT_EQ(c.followed_ended, 1u);
    EXPECT_EQ(c.followed_never_in, 1u);

    EXPECT_EQ(log(), (std::vector<std::string>{
                         "# place: sync section kind what sx moved obj serial locked",
                         "# end: sync section kind what sx0 moved frames in_view off_max minx maxx lastx ever_in "
                         "why first_in locked0 camera",
                         "place 3 1100 3 12ABCD -20 0 FFB000 0021 0",
                         "place 3 1100 1 006FEA 100 0 FFB060 0000 0",
                         "place 3 1100 2 008D34 330 30 000000 0000 0",
                         "world 3 1100 5 006FEA 400 0 FFB000 0021 0",
                         "place 3 1100 3 12ABCD -30 -10 FFB000 0021 1",
                         "end 3 1100 3 12ABCD -20 0 0 0 0 -20 -20 -20 0 reused 0 0 100",
                     }));
}

TEST_F(PlayTest, TheFortyNinthObjectIsNotFollowed)
{
    for (int i = 0; i < 49; ++i) {
        object(k_obj + 0x60 * std::uint32_t(i), k_handler, std::uint16_t(i), 400);
        ws_note_place(3, 330, 0, int(k_obj + 0x60 * std::uint32_t(i)), 0x1234);
    }
    EXPECT_EQ(ws::s_saved.ntracked, 48u);
    EXPECT_EQ(g_enh.play.untracked, 1u);
    EXPECT_EQ(g_enh.play.placed_unmoved, 49u);
    // Outside wide play nothing is noted.
    ws_scene_begin(0x049674);
    ws_note_place(3, 330, 0, int(k_obj), 0x1234);
    EXPECT_EQ(g_enh.play.placed_unmoved, 49u);
}

TEST_F(PlayTest, WideGameplayFramesFollowObjectsAndPlayers)
{
    setenv("VQ_WS_PLAY_TRACE", "12abcd", 1);
    ws::forget_switches();
    object(k_obj, k_handler, 7, 90, 50);  // screen x -10: inside the extents
    object(k_obj + 0x60, k_handler, 8, 460);  // screen x 360: outside
    ram.put16(0xFFDFC8, 20);
    ws_note_place(3, unsigned(-10), 0, int(k_obj), 0x12ABCD);
    ws_note_place(3, 360, 0, int(k_obj + 0x60), 0x5555);
    ram.put8(0xFFF675, 1).put16(0xFFF67E, 80);   // player 1 at screen x -20
    ram.put8(0xFFF6B5, 1).put16(0xFFF6BE, 470);  // player 2 at 370
    sync(9);
    frame();
    frame();
    const EnhPlayCounters& c = g_enh.play;
    EXPECT_EQ(c.player_margin_frames, 2u);
    EXPECT_EQ(c.player_offview_frames, 2u);
    EXPECT_EQ(c.locked_frames, 0u);
    const ws::WsTracked& in = ws::s_saved.tracked[0];
    EXPECT_EQ(in.frames, 2u);
    EXPECT_EQ(in.in_view, 2u);
    EXPECT_EQ(in.first_in, 1u);
    EXPECT_EQ(ws::s_saved.tracked[1].off_max, 2u);
    EXPECT_EQ(ws::s_saved.tracked[1].ever_in, 0);

    // The second object's block is reused: it is gone at the next frame.
    ram.put16(k_obj + 0x60 + 86, 9);
    camera(100, true);
    frame();
    EXPECT_EQ(ws::s_saved.ntracked, 1u);
    EXPECT_EQ(c.followed_ended, 1u);
    EXPECT_EQ(c.followed_never_in, 1u);
    EXPECT_EQ(c.locked_frames, 1u);
    EXPECT_EQ(c.player_margin_locked, 1u);
    EXPECT_EQ(ws::s_saved.lock_run, 1u);

    const std::vector<std::string> lines = log();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[4], "tr 9 0007 -10 30 100 0 0");
    EXPECT_EQ(lines[5], "tr 9 0007 -10 30 100 0 1");
    EXPECT_EQ(lines[6], "tr 9 0007 -10 30 100 1 2");
    EXPECT_EQ(lines[7], "end 9 1100 3 005555 360 0 2 0 2 360 360 360 0 gone 0 0 100");
}

TEST_F(PlayTest, ALogThatCannotBeCreatedIsNoLog)
{
    setenv("VQ_WS_PLAY_LOG", "/nonexistent-folder/ws", 1);
    ws::forget_switches();
    testing::internal::CaptureStderr();
    ws_note_place(3, 330, 0, int(k_obj), 0x1234);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(g_enh.play.placed_unmoved, 1u);
    EXPECT_EQ(ws::s_saved.ntracked, 1u);
}

TEST_F(WideTest, SavedStateRoundTripsAndClampsItsRecordCount)
{
    EXPECT_EQ(ws_saved_size(), 2716u);
    stage();
    layer(100, 63);
    camera(100);
    object(0xFFB000, 0x7D2, 1, 460);
    ws_note_place(3, 360, 0, 0xFFB000, 0x1234);
    std::vector<std::uint8_t> state(ws_saved_size());
    ws_saved_get(state.data());
    ws_power_on();
    EXPECT_EQ(ws::s_saved.ntracked, 0u);
    EXPECT_STREQ((ws::screen_now(), ws::s_screen_id), "boot");
    ws_saved_put(state.data());
    EXPECT_EQ(ws::s_saved.ntracked, 1u);
    EXPECT_EQ(ws::s_saved.scene, k_stage_scene);

    // A record count past the table is cut to it.
    const std::uint32_t huge = 100000;
    std::memcpy(state.data() + offsetof(ws::WsSaved, ntracked), &huge, sizeof huge);
    ws_saved_put(state.data());
    EXPECT_EQ(ws::s_saved.ntracked, 48u);
    frame();  // following 48 records stays inside the table
    EXPECT_EQ(ws::s_saved.ntracked, 1u);
}

TEST_F(WideTest, PowerOnReadsTheHudPanelWordsOnce)
{
    const std::uint16_t p1[7] = {0x8100, 0x8101, 0x8100, 0x8102, 0x8101, 0x8103, 0x8100};
    for (int i = 0; i < 7; ++i) {
        rom.put16(0x011974 + 8 * i + 4, p1[i]);
        rom.put16(0x0119AC + 8 * i + 4, std::uint16_t(0xA200 + i));
    }
    rom.install();
    ws_power_on();
    ASSERT_EQ(ws::s_nhud_attr[0], 4);
    EXPECT_EQ(std::vector<std::uint16_t>(ws::s_hud_attr[0], ws::s_hud_attr[0] + 4),
              (std::vector<std::uint16_t>{0x8100, 0x8101, 0x8102, 0x8103}));
    ASSERT_EQ(ws::s_nhud_attr[1], 7);
    EXPECT_EQ(ws::s_hud_attr[1][6], 0xA206);
}

}  // namespace
