// Stage 3's section runners and the road section's set-up: the set-up
// calls in order with the registers each is given, the cells each section
// sets, the frame loop's steps and its way out through the frame end.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "game/players/players.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"
#include "tests/game/stage1/stage1_stand_ins.h"

using namespace vt::test;
using stage1_test::entry_of;
using stage1_test::stand_ins;

namespace {
void note(std::uint32_t address) { stand_ins().log.push_back({address, cpu_now()}); }
}  // namespace

// The neighbours the stage 1 stand-ins do not cover (most keep their
// registers as they are).
#pragma GCC diagnostic ignored "-Wunused-parameter"
QZ_ROUTINE(0x0093AE, Camera_LockHere, ()) { note(0x0093AE); }
QZ_ROUTINE(0x00943E, Camera_TrackPlayersX, (u32* d0, u32* d1,
                                            u32* d2)) { note(0x00943E); }
QZ_ROUTINE(0x012E02, Trigger_RunX,
           (u32* d0, u32* d1, u32* d2, u32 d3,
            u32* d4, u32* d5, u32* d6, u32* d7,
            u32* a0, u32* a1, u32* a2, u32* a3, u32* a4,
            u32* a5, u32* a6))
{
    note(0x012E02);
    *a2 = 0x00FF1111;  // its cursor, handed on
    *a3 = 0x00FF2222;
}
QZ_ROUTINE(0x0087B6, Obj_RunList,
           (u32* d0, u32* d1, u32* d2, u32* d3,
            u32* d4, u32* d5, u32* d6, u32* d7,
            u32* a0, u32* a1, u32* a2, u32* a3,
            u32* a4, u32* a5, u32* a6)) { note(0x0087B6); }
QZ_ROUTINE(0x00B1AE, HInt_InstallVScrollA, (u32* d7, u32* a0,
                                            u32* a1)) { note(0x00B1AE); }
QZ_ROUTINE(0x03B91E, Boss_CatHead_FrameScroll, ()) { note(0x03B91E); }
QZ_ROUTINE(0x03D026, Boss_Moltrip_Spawn, (u16 d4, u16 d5, u32* a2,
                                          u32* a3, u32* a4,
                                          u32 a6)) { note(0x03D026); }
QZ_ROUTINE(0x03DBA2, Stage3_RunRoadEndSwirl,
           (u16* d0, u32* a0, u32* a2, u32* a3,
            u32* a4, u32* a5, u32* a6)) { note(0x03DBA2); }
QZ_ROUTINE(0x03DBB2, Stage3_SpawnRoadEndSwirl, (u16 d4, u16 d5,
                                                u32* a3, u32* a4,
                                                u32* a6)) { note(0x03DBB2); }

namespace {

// Entry addresses of every routine whose calls the runner tests track, named by the step each
// stands for.
constexpr std::uint32_t k_music = 0x00A1BE, k_init = 0x0099D4, k_line0 = 0x00ABCA, k_line3 = 0x00AC1E,
                        k_job = 0x0070A4, k_vint_new = 0x008B7E, k_draw = 0x012942, k_scroll_step = 0x012A28,
                        k_parallax = 0x0097F0, k_view = 0x0093DC, k_triggers = 0x012DC2, k_lock = 0x0093AE,
                        k_begin = 0x009B86, k_world = 0x009BC0, k_world_a = 0x009BD4, k_end = 0x009BF0,
                        k_trig_run = 0x012E02, k_obj_list = 0x0087B6, k_track = 0x00943E,
                        k_cat_scroll = 0x03B91E, k_spot_init = 0x040258, k_spot_scroll = 0x040272,
                        k_card_scroll = 0x040460, k_init_road = 0x0405F2, k_hint = 0x00B1AE,
                        k_driver = 0x04060E, k_spawn_boss = 0x008E58, k_swirl_new = 0x03DBB2,
                        k_boss = 0x03D026, k_swirl_run = 0x03DBA2;
// The filter for steps(): calls to any address outside this set are dropped, so each section's
// expected lists need name only these routines.
const std::set<std::uint32_t> k_steps = {k_music, k_init, k_line0, k_line3, k_job, k_vint_new, k_draw,
                                         k_scroll_step, k_parallax, k_view, k_triggers, k_lock, k_begin,
                                         k_world, k_world_a, k_end, k_trig_run, k_obj_list, k_track,
                                         k_cat_scroll, k_spot_init, k_spot_scroll, k_card_scroll,
                                         k_init_road, k_hint, k_driver, k_spawn_boss, k_swirl_new, k_boss,
                                         k_swirl_run};

// One section's runner and the effects expected from it: the song in D0's low word, the scene
// pointer in A6, and the trigger table in A0.
struct Section {
    const char* name;
    std::uint32_t runner;
    std::uint16_t song;
    std::uint32_t scene, triggers;
    // When -1, the floor cell at $FFFFEA22 must keep the test's preset $7777; otherwise it must
    // hold this value.
    int floor_y;  // -1: left alone
    // True means both health cells ($FFFFF654, $FFFFF694) become $0100; false means they keep
    // their presets 5 and 6.
    bool health;
    // setup is the call order before the frame loop; frame is one pass of the loop, expected twice
    // because each run allows two frames before the exit.
    std::vector<std::uint32_t> setup, frame;
};

// Backlot and mushroom forest expect the same calls and differ only in song-independent data
// checked elsewhere, such as the parallax list; the road's set-up is the longest, ending in the
// boss and swirl spawns.
const Section k_sections[] = {
    {"backlot", 0x03FE94, 14, 0x03FE08, 0x033CBE, -1, true,
     {k_music, k_init, k_line0, k_line3, k_job, k_draw, k_vint_new, k_triggers, k_view},
     {k_begin, k_world_a, k_scroll_step, k_parallax, k_end}},
    {"cat-head arena", 0x03FFBE, 4, 0x03FF2A, 0x033F20, 208, false,
     {k_music, k_init, k_line0, k_job, k_triggers, k_lock},
     {k_begin, k_world, k_cat_scroll, k_end}},
    {"mushroom forest", 0x0400E4, 14, 0x040018, 0x033F30, -1, true,
     {k_music, k_init, k_line0, k_line3, k_job, k_draw, k_vint_new, k_triggers, k_view},
     {k_begin, k_world_a, k_scroll_step, k_parallax, k_end}},
    {"spotted room", 0x0401DA, 10, 0x04017A, 0x03412E, -1, true,
     {k_music, k_init, k_line0, k_line3, k_job, k_triggers, k_spot_init, k_lock},
     {k_begin, k_trig_run, k_obj_list, k_track, k_spot_scroll, k_end}},
    {"card hall", 0x0403F6, 10, 0x04036E, 0x034142, 156, false,
     {k_music, k_init, k_line0, k_line3, k_job, k_triggers},
     {k_begin, k_world_a, k_card_scroll, k_parallax, k_end}},
    {"road", 0x040574, 6, 0x0404E4, 0x034932, -1, false,
     {k_music, k_init, k_line0, k_job, k_triggers, k_view, k_init_road, k_hint, k_driver, k_spawn_boss,
      k_swirl_new, k_boss},
     {k_begin, k_trig_run, k_obj_list, k_swirl_run, k_end}},
};

// Keeps order and repeats, so a step called twice, or out of turn, changes the vector compared
// against the expected list.
std::vector<std::uint32_t> steps()
{
    std::vector<std::uint32_t> v;
    for (std::uint32_t a : calls())
        if (k_steps.count(a)) v.push_back(a);
    return v;
}

class Stage3Runners : public stage1_test::Stage1Test {};

TEST_F(Stage3Runners, SetUpAndFrames)
{
    for (const Section& s : k_sections) {
        SCOPED_TRACE(s.name);
        // A fresh StandIns per section empties the log, so entry_of and steps() see only this
        // runner's calls.
        stand_ins() = stage1_test::StandIns{};
        stand_ins().frames_before_exit = 2;
        // Sentinels for the floor and health cells: a section that leaves a cell alone shows the
        // preset unchanged.
        ram.put16(0xFFFFEA22, 0x7777);
        ram.put16(0xFFFFF654, 5);
        ram.put16(0xFFFFF694, 6);
        ram.put8(0xFFFFF4F1, 1);  // the free camera: the spotted room's step ignores it
        Cpu in;
        // Junk in D0, D2 and A0 proves the runner clears them before the music call, while D4's
        // value must pass through untouched.
        in.d[0] = 0x11111111;
        in.d[2] = 0x22222222;
        in.a[0] = 0x33333333;
        in.d[4] = 0x00440044;
        run(s.runner, in);
        // Expected sequence: the set-up once, then the frame steps for each of the two frames.
        std::vector<std::uint32_t> want = s.setup;
        want.insert(want.end(), s.frame.begin(), s.frame.end());
        want.insert(want.end(), s.frame.begin(), s.frame.end());
        EXPECT_EQ(steps(), want);
        const Cpu& music = entry_of(k_music);
        EXPECT_EQ(std::uint16_t(music.d[0]), s.song);
        EXPECT_EQ(music.d[0] >> 16, 0u);  // D0, D2, D7, A0 start at 0
        EXPECT_EQ(music.d[2], 0u);
        EXPECT_EQ(music.a[0], 0u);
        EXPECT_EQ(music.d[4], 0x00440044u);
        EXPECT_EQ(entry_of(k_init).a[6], s.scene);
        EXPECT_EQ(entry_of(k_line0).a[0], 0x015634u);
        EXPECT_EQ(entry_of(k_triggers).a[0], s.triggers);
        EXPECT_EQ(ram.get16(0xFFFFEA22), s.floor_y < 0 ? 0x7777 : s.floor_y);
        EXPECT_EQ(ram.get16(0xFFFFF654), s.health ? 0x0100 : 5);
        EXPECT_EQ(ram.get16(0xFFFFF694), s.health ? 0x0100 : 6);
        // A0 for the line-3 call is checked only in the sections whose set-up makes that call.
        if (std::count(s.setup.begin(), s.setup.end(), k_line3)) {
            EXPECT_EQ(entry_of(k_line3).a[0], 0x03FDE8u);
        }
        if (std::count(s.frame.begin(), s.frame.end(), k_parallax)) {
            // The parallax list handed in A5 depends on the runner: $974E for the backlot, $976C
            // for the mushroom forest, and $978E for the one remaining parallax section, the card
            // hall.
            const std::uint32_t list = s.runner == 0x03FE94 ? 0x00974E : s.runner == 0x0400E4 ? 0x00976C : 0x00978E;
            EXPECT_EQ(entry_of(0x0097F0).a[5], list);
        }
    }
}

TEST_F(Stage3Runners, RoadSetUp)
{
    // One frame is enough, since only the set-up's stores are checked.
    stand_ins().frames_before_exit = 1;
    ram.put32(0xFFFFDFC4, 0x01231234);
    for (int n = 0; n < 16; ++n) ram.put8(0xFFFFF4C7 + n, 0x11);
    run(0x040574);
    // From $01231234 the camera X's high word becomes $00A5 while the low word $1234 stays, so
    // only the whole-pixel part is set.
    EXPECT_EQ(ram.get32(0xFFFFDFC4), 0x00A51234u);
    for (int line = 0; line < 4; ++line)
        for (int b = 0; b < 4; ++b) {
            // Of four 4-byte entries starting at $FFFFF4C7, only the first three bytes of entries
            // 1 and 2 become $FE; the rest keep the $11 marker.
            const bool tinted = (line == 1 || line == 2) && b < 3;
            EXPECT_EQ(ram.get8(0xFFFFF4C7 + 4 * line + b), tinted ? 0xFE : 0x11) << line << " " << b;
        }
    // The road's scroll mode, $28, differs from the spotted room's $2C set by its init.
    EXPECT_EQ(ram.get16(0xFFFFE55A), 0x0028);
    EXPECT_EQ(entry_of(k_spawn_boss).a[2], 0x04061Au);
    // The -2 arrives sign-extended to all 32 bits of D0.
    EXPECT_EQ(entry_of(k_hint).d[0], 0xFFFFFFFEu);  // the tint's -2 handed on
}

}  // namespace
