// The main start and its loop over stub scenes and sections, the two list
// runners and the stage openings, on synthetic scene lists, section lists
// and a section table.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "game/framework/framework.h"
#include "host/config/options.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/support/game_kit.h"
#include "tests/support/rom_plants.h"
#include "tests/support/rom_plants_main.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_main_start = 0x009E02;
constexpr std::uint32_t k_run_next = 0x009FBC;
constexpr std::uint32_t k_run_list = 0x009FE6;
constexpr std::uint32_t k_play_music = 0x00A1BE;
constexpr std::uint32_t k_title = 0x0496A2;

// Test scenes and sections.
constexpr std::uint32_t k_logo = 0x050000;
constexpr std::uint32_t k_attract = 0x050010;
constexpr std::uint32_t k_opening = 0x050020;
constexpr std::uint32_t k_section = 0x050030;
constexpr std::uint32_t k_list_a = 0x050100;
constexpr std::uint32_t k_list_b = 0x050110;
constexpr std::uint32_t k_list_c = 0x050120;
constexpr std::uint32_t k_list_d = 0x050130;

// What the stand-ins did, one line each, and the exit codes they leave:
// a line's queued codes in turn, 0 once they run out.
std::vector<std::string> g_log;
std::uint32_t g_a7_continue, g_a7_after;  // A7 in the continue screen and in the scene after it
std::map<std::string, std::deque<std::uint16_t>> g_exits;

std::string hex4(unsigned v)
{
    char b[8];
    std::snprintf(b, sizeof b, "%04X", v & 0xFFFF);
    return b;
}

// A scene's run: noted, then its exit code left in SceneExit.
void scene(const std::string& what)
{
    g_log.push_back(what);
    std::deque<std::uint16_t>& q = g_exits[what];
    std::uint16_t code = 0;
    if (!q.empty()) {
        code = q.front();
        q.pop_front();
    }
    SceneExit() = code;
}

std::string with_section(const char* what) { return std::string(what) + " " + hex4(SectionId()); }

}  // namespace

QZ_ROUTINE(0x1E5FFA, Snd_Init, (u32* d0, u32* a5))
{
    (void)d0;
    (void)a5;
    g_log.push_back("sound init");
}

QZ_ROUTINE(0x00A1BE, Sound_PlayMusic, (u32* d0, u32* d1, u32* d7))
{
    (void)d1;
    (void)d7;
    g_log.push_back("song " + std::to_string(*d0 & 0xFFFF));
}

QZ_ROUTINE(0x0496A2, Title_Run, ()) { scene("title"); }
QZ_ROUTINE(0x049AA6, PlayerSelect_Run, ()) { scene("select"); }
QZ_ROUTINE(0x04916E, Continue_Run, ())
{
    scene("continue");
    g_a7_continue = qz::flow::stack_pointer();
    SectionId() = 0x7777;  // as the scene's set-up may
}
QZ_ROUTINE(0x0494BE, GameOver_Run, ())
{
    g_a7_after = qz::flow::stack_pointer();
    scene(with_section("game over"));
}
QZ_ROUTINE(0x048512, Ending_AsylumGate, ()) { scene("gate"); }
QZ_ROUTINE(0x04A626, Ending_GlacenCell, ()) { scene("cell"); }
QZ_ROUTINE(0x04A5AA, Ending_Epilogue, ()) { scene("epilogue"); }

// The player records from the settings: the new-game copies, then the
// records' lives and weapons.
QZ_ROUTINE(0x011050, Player_InitRecords, (u32* a0))
{
    g_log.push_back(with_section("records"));
    g_a7_after = qz::flow::stack_pointer();
    const GameSettingsRec& s = GameSettings();
    for (std::uint32_t rec : {0xFFF650u, 0xFFF690u}) {
        *at<qz::mem<u16>>(rec + 6) = s.lives.get();
        *at<qz::mem<u16>>(rec + 40) = s.weapon_kind.get();
        *at<qz::mem<u16>>(rec + 42) = s.weapon_level.get();
    }
    *a0 = 0xFFF690;
}

QZ_ROUTINE(0x011038, Player_NewGameSetup, (u32* a0))
{
    g_log.push_back(with_section("new game"));
    const GameSettingsRec& s = GameSettings();
    *at<qz::mem<u16>>(0xFFF634) = s.new_game_flag.get();
    *at<qz::mem<u16>>(0xFFF64E) = s.credits.get();
    *at<qz::mem<u16>>(0xFFF64A) = s.enemy_energy.get();
    *at<qz::mem<u16>>(0xFFF64C) = s.boss_energy.get();
    hc_Player_InitRecords(a0);
}

QZ_ROUTINE(0x050000, T_Logo, ()) { scene("logo lock " + hex4(SceneSkipLock())); }
QZ_ROUTINE(0x050010, T_Attract, ()) { scene("attract"); }
QZ_ROUTINE(0x050020, T_Opening, ()) { scene("opening"); }
QZ_ROUTINE(0x050030, T_Section, (u32* d1))
{
    scene(with_section("section") + " d1 " + hex4(*d1));
}

// A scene list's scenes: the first hands D3 on, the second leaves as a real
// scene does (its frame callback drops two return levels), the third
// reports D3 and ends the list.
QZ_ROUTINE(0x050100, T_ListA, (u32* d3))
{
    scene("a");
    *d3 = 0x3333;
}
QZ_ROUTINE(0x050200, T_ExitCallback, ())
{
    scene("b exits");
    qz::flow::drop_return();
    qz::flow::drop_return();
}
QZ_ROUTINE(0x050210, T_FrameEnd, ())
{
    T_ExitCallback();
    g_log.push_back("frame end went on");
}
QZ_ROUTINE(0x050110, T_ListB, ())
{
    T_FrameEnd();
    g_log.push_back("scene went on");
}
QZ_ROUTINE(0x050120, T_ListC, (u32* d3)) { scene("c d3 " + hex4(*d3)); }
QZ_ROUTINE(0x050130, T_ListD, ()) { scene("d"); }

namespace {

class MainLoop : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        g_log.clear();
        g_exits.clear();
        // The cartridge's settings unless a test sets others.
        g_opt.lives = g_opt.weapon_level = g_opt.start_section = 0;
        plant_scene_list(rom, k_list_power_on, {k_logo});
        plant_scene_list(rom, k_list_attract, {k_attract});
        for (std::uint32_t list : k_list_opening) plant_scene_list(rom, list, {k_opening});
        plant_play_order(rom, k_section);
    }
    void TearDown() override { g_opt = saved_opt_; }

    // Runs the main start until the n-th entry of one of the addresses.
    RunResult run_main(std::initializer_list<std::uint32_t> until, int n)
    {
        std::vector<std::uint32_t> at(until);
        int seen = 0;
        return run(k_main_start, Cpu{}, stop_when([at, n, seen](std::uint32_t a) mutable {
                       return std::find(at.begin(), at.end(), a) != at.end() && ++seen == n;
                   }));
    }

    // The log from the first line that is `from`.
    static std::vector<std::string> log_from(const std::string& from)
    {
        auto it = std::find(g_log.begin(), g_log.end(), from);
        return std::vector<std::string>(it, g_log.end());
    }

    OptApplied saved_opt_ = g_opt;
};

// The sections run from the one after `first` (its index in play order) to
// the last, each stage opening with its song.
std::vector<std::string> sections_from(int first)
{
    static const unsigned songs[] = {8, 12, 14, 11};
    std::vector<std::string> out;
    std::uint16_t played = first ? k_play_order[first - 1] : 0;
    for (int i = first; i < 23; ++i) {
        const std::uint16_t id = k_play_order[i];
        if (id <= 4) {
            out.push_back("song " + std::to_string(songs[id - 1]));
            out.push_back("opening");
        } else {
            out.push_back("section " + hex4(id) + " d1 " + hex4(played));
        }
        played = id;
    }
    return out;
}

}  // namespace

// Start-up in order, seen at the entries of the routines it calls: mask 7
// and the display off before work RAM is cleared, RAM clear before the
// colour clear, the random seed after the sound set-up, the register table,
// then the V-int lock, display on and mask 0 before the first song.
TEST_F(MainLoop, StartUpRunsInOrderAndWritesTheSettings)
{
    std::array<std::uint8_t, 19> regs;
    for (int n = 0; n < 19; ++n) regs[std::size_t(n)] = std::uint8_t(0x20 + 3 * n);
    plant_vdp_regs(rom, 0x0155BC, regs);
    for (std::uint32_t a = 0xFF0000; a < 0x1000000; a += 0x100) ram.put32(a, 0xDEADBEEF);
    g_opt.lives = 5;
    g_opt.weapon_level = 3;

    struct Seen {
        std::uint32_t at;
        int mask;
        std::uint32_t ram_mark, rand_long;
        std::uint8_t vint_lock;
        std::size_t ports;
        std::uint32_t a0;
    };
    std::vector<Seen> seen;
    const RunResult r = run(k_main_start, Cpu{}, stop_when([&](std::uint32_t a) {
        seen.push_back({a, (qz::flow::g_regs.sr >> 8) & 7, *at<const qz::mem<u32>>(0xFFFF00),
                        RandStateLong(), VIntLock(), port_trace().size(), qz::flow::g_regs.a[0]});
        return a == k_play_music;
    }));
    EXPECT_EQ(r.end, End::when);
    ASSERT_EQ(seen.size(), 6u);
    const std::uint32_t order[] = {k_main_start, 0x00ADA6, 0x00AD84, 0x1E5FFA, 0x00AE2C, k_play_music};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(seen[i].at, order[i]) << i;
    EXPECT_EQ(seen[0].ports, 0u);
    EXPECT_EQ(seen[1].mask, 7);
    EXPECT_EQ(seen[1].ram_mark, 0u);
    EXPECT_EQ(seen[1].ports, 1u);  // the display off
    EXPECT_EQ(seen[3].rand_long, 0u);
    EXPECT_EQ(seen[4].rand_long, 0x004B00D3u);
    EXPECT_EQ(seen[4].a0, 0x0155BCu);
    EXPECT_EQ(seen[4].vint_lock, 0);
    EXPECT_EQ(seen[5].mask, 0);
    EXPECT_EQ(seen[5].vint_lock, 1);

    std::string tail;  // LoadRegs' writes, then display on
    for (int n = 0; n < 19; ++n) tail += "W16 C00004 " + hex4(0x8000u | n << 8 | regs[std::size_t(n)]) + "\n";
    tail += "W16 C00004 8164\n";
    const std::vector<PortAccess>& trace = port_trace();
    EXPECT_EQ(port_lines({trace.begin(), trace.begin() + 1}), "W16 C00004 8124\n");
    EXPECT_EQ(port_lines({trace.begin() + long(seen[4].ports), trace.end()}), tail);
    EXPECT_EQ(vdp_reg(1), 0x64);

    EXPECT_EQ(*at<const qz::mem<u16>>(0xFFF5FC), 0x0079);
    const std::uint16_t settings[] = {0, 1, 6, 0, 3, 5, 1, 1, 0x100, 0x100};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(*at<const qz::mem<u16>>(0xFFF60E + 2 * i), settings[i]) << i;
    EXPECT_EQ(SceneSkipLock(), 0xFF);
    EXPECT_EQ(SectionId(), 0);
}

// Lives and weapon level reach the settings from settings.ini or the
// command line as any int32.
TEST_F(MainLoop, LivesAndWeaponLevelMapEveryValue)
{
    struct Case {
        std::int32_t lives, weapon;
        std::uint16_t want_lives, want_weapon;
    } cases[] = {
        {-1, 0, 9, 0},        {INT32_MIN, 6, 9, 6}, {0, 1, 2, 1},
        {50, 0, 50, 0},       {99, 0, 99, 0},       {0x10007, 0x20003, 7, 3},
        {INT32_MAX, -1, 0xFFFF, 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lives);
        SetUp();
        g_opt.lives = c.lives;
        g_opt.weapon_level = c.weapon;
        run(k_main_start, Cpu{}, stop_at(k_play_music));
        EXPECT_EQ(GameSettings().lives, c.want_lives);
        EXPECT_EQ(GameSettings().weapon_level, c.want_weapon);
    }
}

// A whole round from the start-section option: the chosen section first,
// the rest of the play order with the stage openings, the endings, then
// power-on again, where the skip lock is no longer set.
TEST_F(MainLoop, NewGameRunsThePlayOrderFromTheStartSectionToTheEndings)
{
    g_opt.start_section = 2;  // section $2100 chosen
    g_exits["title"] = {1};
    const RunResult r = run_main({k_title}, 2);
    EXPECT_EQ(r.end, End::when);

    std::vector<std::string> want = {"sound init", "song 17", "logo lock 00FF", "song 17", "title", "select",
                                     "new game 0002", "records 0002"};
    for (const std::string& s : sections_from(6)) want.push_back(s);
    for (const char* s : {"song 18", "gate", "cell", "epilogue", "song 17", "logo lock 0000", "song 17"})
        want.push_back(s);
    EXPECT_EQ(g_log, want);
    EXPECT_EQ(SectionId(), 0x4401);
    EXPECT_EQ(MusicLock(), 0xFF);
    EXPECT_EQ(StartPlayer(), 0);
    // The records from the settings.
    EXPECT_EQ(*at<const qz::mem<u16>>(0xFFF656), 2);
    EXPECT_EQ(*at<const qz::mem<u16>>(0xFFF64E), 6);
}

// Without the option the first section is stage 1's opening; a title left
// without Start runs the attract list, and the attract list's exit code
// picks title or power-on.
TEST_F(MainLoop, TitleWithoutStartRunsTheAttractList)
{
    g_exits["attract"] = {1, 0};
    g_exits["title"] = {0, 0, 1};
    run_main({k_section}, 1);
    const std::vector<std::string> want = {
        "sound init", "song 17", "logo lock 00FF", "song 17", "title", "attract", "song 17", "title", "attract",
        "song 17", "logo lock 0000", "song 17", "title", "select", "new game 0000", "records 0000",
        "song 8", "opening"};
    EXPECT_EQ(g_log, want);
}

// Start-section ids that no pair of the new-game list starts with: the list
// runs to its end and the game counts as won.
TEST_F(MainLoop, StartSectionOutsideThePlayOrderRunsTheEndings)
{
    for (std::int32_t id : {0x7777, 0x4401, -1}) {
        SCOPED_TRACE(id);
        SetUp();
        g_opt.start_section = id;
        g_exits["title"] = {1};
        run_main({k_logo}, 2);
        const std::vector<std::string> want = {"new game " + hex4(unsigned(id)), "records " + hex4(unsigned(id)),
                                               "song 18", "gate", "cell", "epilogue", "song 17"};
        EXPECT_EQ(log_from(want[0]), want);
    }
}

// All players out: the continue screen with its song; SectionId comes back
// as it was whatever the screen wrote. A continue sets the records up again
// and consults the continue list once; a refusal goes to game over, and
// from there to the title or to power-on.
TEST_F(MainLoop, AllOutContinuesOrEndsInGameOver)
{
    struct Case {
        std::uint16_t continue_exit, game_over_exit;
        std::vector<std::string> tail;
        std::uint32_t next;
    } cases[] = {
        {1, 0, {"song 19", "continue", "records 1300", "section 1301 d1 1300", "section 1400 d1 1301",
                "song 12", "opening"}, k_section},
        {0, 1, {"song 19", "continue", "game over 1300", "song 17"}, k_title},
        {0, 0, {"song 19", "continue", "game over 1300", "song 17"}, k_logo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.continue_exit * 2 + c.game_over_exit);
        SetUp();
        plant_section_list(rom, k_sections_continue, {{0x1300, 0x1301}, {0x1301, 0x2300}});
        g_opt.start_section = 0x1100;
        g_exits["title"] = {1};
        g_exits["section 1300 d1 1100"] = {2};
        g_exits["continue"] = {c.continue_exit};
        g_exits["game over 1300"] = {c.game_over_exit};
        const RunResult r = c.next == k_section ? run_main({k_section}, 4) : run_main({k_title, k_logo}, 3);
        EXPECT_EQ(r.at, c.next);
        std::vector<std::string> want = {"section 1300 d1 1100"};
        want.insert(want.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(log_from(want[0]), want);
        EXPECT_EQ(g_a7_after, g_a7_continue + 2);  // the saved word popped again
    }
}

// The list runner: scenes in order with the registers handed on, through a
// scene that leaves by dropping two return levels, until one leaves a
// non-zero exit code.
TEST_F(MainLoop, SceneListStopsAtTheFirstNonZeroExit)
{
    plant_scene_list(rom, 0x060000, {k_list_a, k_list_b, k_list_c, k_list_d});
    g_exits["c d3 3333"] = {1};
    Cpu in;
    in.a[0] = 0x060000;
    in.d[3] = 0x11111111;
    const RunResult r = run(k_run_list, in);
    EXPECT_EQ(r.end, End::returned);
    const std::vector<std::string> want = {"a", "b exits", "c d3 3333"};
    EXPECT_EQ(g_log, want);
    EXPECT_EQ(SceneExit(), 1);
    EXPECT_EQ(r.cpu.d[3], 0x00003333u);
    EXPECT_EQ(r.cpu.a[7], k_test_stack);

    SetUp();
    plant_scene_list(rom, 0x060000, {});
    in.a[0] = 0x060000;
    run(k_run_list, in);
    EXPECT_TRUE(g_log.empty());
}

// The section runner: the first pair whose first word is SectionId names
// the section to run; D1.w the id at entry, N after a section, Z with no
// pair; V and C cleared, X kept.
TEST_F(MainLoop, SectionRunnerRunsTheSectionAfterTheCurrentOne)
{
    struct Case {
        std::uint16_t current;
        bool ran;
        std::uint16_t after;
        const char* cc;
    } cases[] = {
        {0x0005, true, 0x0006, "XN---"},  // the first of two pairs that match
        {0x0000, true, 0x0103, "XN---"},  // (0, x) is a pair, not the end; the table's last record
        {0x0103, true, 0x0999, "XN---"},
        {0x0008, false, 0x0008, "X-Z--"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        SetUp();
        plant_section_list(rom, 0x060000, {{0x0001, 0x0002}, {0x0005, 0x0006}, {0x0005, 0x0007},
                                           {0x0000, 0x0103}, {0x0103, 0x0999}});
        plant_section_table(rom, {{0x0002, k_section}, {0x0007, k_section}, {0x0006, k_section}});
        rom.put16(0x00A0AC + 22 * 6, 0x0103).put32(0x00A0AC + 22 * 6 + 2, k_section);
        rom.put16(0x00A0AC + 21 * 6, 0x0999).put32(0x00A0AC + 21 * 6 + 2, k_section);
        SectionId() = c.current;
        Cpu in;
        in.a[0] = 0x060000;
        in.d[1] = 0xABCD0000;
        in.cc("X--VC");
        const RunResult r = run(k_run_next, in);
        EXPECT_EQ(r.end, End::returned);
        EXPECT_EQ(SectionId(), c.after);
        std::vector<std::string> want;
        if (c.ran) want.push_back("section " + hex4(c.after) + " d1 " + hex4(c.current));
        EXPECT_EQ(g_log, want);
        Cpu out = in;
        out.d[1] = 0xABCD0000 | c.current;
        out.cc(c.cc);
        EXPECT_TRUE(same_cpu(out, r.cpu));
    }
}

// A section no record of the table names ends the run; the search stops at
// the end of the table's room.
TEST_F(MainLoop, SectionWithoutARecordIsFatal)
{
    plant_section_list(rom, 0x060000, {{0x0001, 0x0999}});
    rom.put16(0x00A136, 0x0999).put32(0x00A138, k_section);  // past the room: not a record
    SectionId() = 1;
    Cpu in;
    in.a[0] = 0x060000;
    EXPECT_EXIT(run(k_run_next, in), ::testing::ExitedWithCode(5),
                fatal_exactly("Section_RunNext: no record of the section table ($00A0AC-$00A135) names "
                              "section $0999",
                              k_run_next));
}

// Each stage opening: its song, then its scene list, after which the
// section runner returns.
TEST_F(MainLoop, StageOpeningsPlayTheirSongAndRunTheirList)
{
    const unsigned songs[] = {8, 12, 14, 11};
    for (int stage = 1; stage <= 4; ++stage) {
        SCOPED_TRACE(stage);
        SetUp();
        plant_scene_list(rom, k_list_opening[stage - 1], {k_opening, k_logo});
        plant_section_list(rom, 0x060000, {{0x0042, std::uint16_t(stage)}});
        plant_section_table(rom, {{std::uint16_t(stage), 0x009F74u + 0x12u * unsigned(stage - 1)}});
        SectionId() = 0x0042;
        Cpu in;
        in.a[0] = 0x060000;
        const RunResult r = run(k_run_next, in);
        EXPECT_EQ(r.end, End::returned);
        const std::vector<std::string> want = {"song " + std::to_string(songs[stage - 1]), "opening",
                                               "logo lock 0000"};
        EXPECT_EQ(g_log, want);
        EXPECT_EQ(r.cpu.sr & 0x0C, 0x08);  // N: a section ran
        EXPECT_EQ(r.cpu.a[7], k_test_stack);
    }
}
