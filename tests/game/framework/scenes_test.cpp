// The non-stage scenes' own routines over stand-ins for the set-up, the
// job scripts, the spawns and the text map: what each scene starts with,
// the palette and scroll steps its director's script calls, and the
// native steps that go back into that script.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/actors/actors.h"
#include "game/framework/framework.h"
#include "game/players/players.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/game/framework/scene_log.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

using scene_test::g_log;
using scene_test::note;
using scene_test::note2;

namespace {

// The object the fade allocation hands out, or none.
constexpr std::uint32_t k_fade_block = 0xFFFF9300;
// When set, Obj_NewClear reports failure with all ones in d0 and leaves a6 unwritten.
// Scenes::SetUp clears it, so only the case that sets it sees an empty pool.
bool g_pool_empty = false;

// Formats the owner number, the script address as six hex digits and the position as two
// four-digit hex words. The result matches expected lines such as "spawn10 049DCE 0012,0034"; 64
// bytes holds the longest such line.
void note_spawn(int owner, std::uint32_t a2, std::uint16_t d4, std::uint16_t d5)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "spawn%d %06X %04X,%04X", owner, a2, d4, d5);
    g_log.push_back(buf);
}

}  // namespace

QZ_ROUTINE(0x009AA4, Scene_InitPlain, (u32* d0, u16* d1, u32* a4, u32* a6))
{
    (void)d0, (void)d1, (void)a4;
    // Logs the descriptor address the scene passes in a6; these are the "init ..." entries in the
    // scene cases.
    note("init", *a6);
}
// The job leaves the position the directors are spawned at.
QZ_ROUTINE(0x0070A4, VM6_Run,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6, qz::Flags* cc))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)d6, (void)d7, (void)a0, (void)a1, (void)a2, (void)a3;
    (void)a4, (void)a5, (void)cc;
    // Logs the job script address. The high words 0xAAAA and 0xBBBB reach no log: the spawns take
    // d4 and d5 as 16-bit values, so every spawn line reads 0012,0034.
    note("job", *a6);
    *d4 = 0xAAAA0012;
    *d5 = 0xBBBB0034;
}
QZ_ROUTINE(0x008DB6, Obj_SpawnEnemy,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32 a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d1, (void)d7, (void)a0, (void)a3, (void)a4, (void)a5, (void)a6;
    // The owner number 10 here, against 11 for the boss spawn, lets one log line tell which spawn
    // routine a scene used. The zero in d0 reports a successful spawn.
    note_spawn(10, a2, d4, d5);
    *d0 = 0;
}
QZ_ROUTINE(0x008E58, Obj_SpawnBoss,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32 a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d1, (void)d7, (void)a0, (void)a3, (void)a4, (void)a5, (void)a6;
    // Logs as owner 11 so the third logo case can show the boss spawn was used.
    note_spawn(11, a2, d4, d5);
    *d0 = 0;
}
// The loop: the scene is over for the test once its routine is replaced.
QZ_ROUTINE(0x047C64, Scene_LoopSkippableDelayed,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a0, (void)a1;
    (void)a2, (void)a3, (void)a4, (void)a5, (void)a6;
    // Takes no address worth logging, so it logs its own. This tells the three loop routines apart
    // in the expected logs.
    note("loop", 0x047C64);
}
// The script entry: notes where the script goes on, and ends the run there.
QZ_ROUTINE(0x0007FE, VM2_Enter, (u32* a2, u32* a0))
{
    (void)a0;
    *a2 = qz::flow::return_address();
    // The caller's return address is taken as the position where the script goes on. Dropping it
    // means the run ends here instead of returning into the native step. The tests check this
    // through a7 equalling k_test_stack and the logged "script ..." address.
    note("script", *a2);
    qz::flow::drop_return();
}
QZ_ROUTINE(0x00AC1E, Pal_LoadLine3, (u32* a0, u32* a1, qz::Flags* cc))
{
    (void)a1, (void)cc;
    // Advancing a0 by 32 bytes, one line of sixteen 16-bit colours, lets a following load read the
    // next line. The Start case shows this as FF010A, FF012A, FF014A.
    note("line3", *a0);
    *a0 += 32;
}
QZ_ROUTINE(0x0145BE, TextMap_LoadFont, (u16 d0, u32* a0, u32* a1, qz::Flags* cc))
{
    (void)a1, (void)cc;
    // Logs the font number and leaves a0 pointing elsewhere, so a scene that uses a0 after this
    // must reload it.
    note("font", d0);
    *a0 = 0x015634;
}
// The text map leaves registers of its own, which the upload must get.
QZ_ROUTINE(0x01438C, TextMap_Run, (u32* d0, u32* d1, u32* d6, u32* d7, u32* a0))
{
    (void)d0, (void)d1;
    // The d6 and d7 values are ones the scene never sets itself, so seeing them in the upload's
    // log proves they were passed through. The 0x20 step shows as text 049FB8 followed by upload
    // 049FD8.
    note("text", *a0);
    *d6 = 0x000066E4;
    *d7 = 0x00000007;
    *a0 += 0x20;
}
QZ_ROUTINE(0x0144FC, TextMap_Upload,
           (u32* d0, u32* d1, u32* d2, u16* d3, u16* d4, u16* d5, u16* d6, u16* d7, u32* a0))
{
    (void)d3, (void)d4, (void)d5;
    // Logs a0 and then the d6 and d7 it received, as three separate entries. The menu test filters
    // the two "upload d" lines out for this reason.
    note("upload", *a0);
    note("upload d6", *d6);
    note("upload d7", *d7);
    *d0 = 0;
    *d1 = 3;
    *d2 = 0x60000003;
    *d7 = 0xFFFF;
}

// Further neighbours of the title, player select, car, card, continue and
// game-over scenes: each notes what it was given.
QZ_ROUTINE(0x047C6A, Scene_LoopSkippable,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a0, (void)a1;
    (void)a2, (void)a3, (void)a4, (void)a5, (void)a6;
    // The loop that Start may skip from the first frame; the car, card and game-over rows end
    // here.
    note("loop", 0x047C6A);
}
QZ_ROUTINE(0x047CB0, Scene_LoopUnskippable,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a0, (void)a1;
    (void)a2, (void)a3, (void)a4, (void)a5, (void)a6;
    // The loop Start can never skip; the continue scene and the first row of the other-scenes case
    // end here.
    note("loop", 0x047CB0);
}
QZ_ROUTINE(0x047CB6, Scene_LoopUnskippableKeepMode,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a0, (void)a1;
    (void)a2, (void)a3, (void)a4, (void)a5, (void)a6;
    // Also logs ScrollMode at the moment the loop is entered. Player select expects 000030, so the
    // scene's scroll setting is checked on arrival.
    note2("loop", 0x047CB6, ScrollMode());
}
QZ_ROUTINE_NZ(0x0089CA, Obj_NewClear, (u32* d0, u32 a0, u32* a6))
{
    // Logs the routine the new object will run. The title scene's "new 0497DA" is the fade frame
    // routine that TitleFade::frame runs.
    note("new", a0);
    // On an empty pool a6 is left as the caller had it, which TitleFadeWithAnEmptyPoolMakesNothing
    // relies on.
    if (g_pool_empty) {
        *d0 = 0xFFFFFFFF;
        return;
    }
    *a6 = k_fade_block;
    *d0 = 0;
}
QZ_ROUTINE(0x008ABE, Obj_UnlinkFree, (u32* a0, u32* a1, u32 a6, qz::Flags* cc))
{
    (void)a0, (void)a1, (void)cc;
    // Logs the object being freed; the Start case expects the fade block FFFF9300.
    note("unlink", a6);
}
QZ_ROUTINE(0x00ABCA, Pal_LoadLine0, (u32* a0, u32* a1, qz::Flags* cc))
{
    (void)a1, (void)cc;
    // Each palette line load logs its source and moves a0 32 bytes on, like Pal_LoadLine3.
    note("line0", *a0);
    *a0 += 32;
}
QZ_ROUTINE(0x00ABE6, Pal_LoadLine1, (u32* a0, u32* a1, qz::Flags* cc))
{
    (void)a1, (void)cc;
    note("line1", *a0);
    *a0 += 32;
}
QZ_ROUTINE(0x00AC02, Pal_LoadLine2, (u32* a0, u32* a1, qz::Flags* cc))
{
    (void)a1, (void)cc;
    note("line2", *a0);
    *a0 += 32;
}
QZ_ROUTINE(0x00AD4A, Pal_CopyBright,
           (u16* d0, u16* d1, u16* d2, u16* d6, u16 d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4))
{
    (void)d1, (void)d2, (void)d6, (void)a2, (void)a3;
    char buf[96];
    // Logs the level as signed, the source and destination addresses, the count in d7 and a4. The
    // title fade expects a4 to be the next 14-byte channel record.
    std::snprintf(buf, sizeof buf, "copy %d %06X %06X %04X %06X", s16(*d0), *a0, *a1, d7, *a4);
    g_log.push_back(buf);
}
QZ_ROUTINE(0x00ACDE, Tint_StepLine0, (u32* d1))
{
    (void)d1;
    note("tint", 0);
}
QZ_ROUTINE_R_NZ(0x00ACF0, Tint_StepLine1, (u32* d1), u8, d0)
{
    (void)d1;
    note("tint", 1);
    // Returns 0 in the low byte of d0.
    return 0;
}
QZ_ROUTINE(0x00CD7C, Mem_FillWords2, (u16 d0, u16 d2, u16* d7, u32* a0, u32* a1))
{
    char buf[96];
    // Logs both scroll words, the count and both destination addresses. Player select expects
    // "fill 0102 FF03 112 ..." for an actor at 0x0102,0xFF03.
    std::snprintf(buf, sizeof buf, "fill %04X %04X %d %06X %06X", d0, d2, *d7, *a0, *a1);
    g_log.push_back(buf);
}
QZ_ROUTINE(0x00A1C4, Sound_PlayMusicAnyway, (u32* d0, u32* d1, u32* d7))
{
    (void)d1, (void)d7;
    // Logs the whole d0, high word included; "title song again" expects music 12340011 from an
    // input of 0x12340005.
    note("music", *d0);
}
QZ_ROUTINE(0x00A1CA, Sound_RestartMusic, (u32* d0, u32* d1, u32* d7))
{
    (void)d1, (void)d7;
    // Logs the song restarted. The sound-test rows expect 000005, the CurrentSong value, so
    // restarting the song already playing is visible.
    note("restart", *d0);
}
QZ_ROUTINE(0x1E5F88, Snd_PlaySfx, (u32* d0)) { note("sfx", *d0); }
// Takes no arguments, so it reads a5 from the global registers. The game-over case expects the
// parallax list address there.
QZ_ROUTINE(0x0097F0, Scroll_RunParallax, ()) { note("parallax", qz::flow::g_regs.a[5]); }
QZ_ROUTINE(0x0144D4, TextMap_Clear, (u32* d0, u32* d7, qz::Flags* cc))
{
    (void)cc;
    // Leaves d0 and d7 set, so a following step that needs them must load its own.
    note("clear", 0);
    *d0 = 0x05FC05FC;
    *d7 = 0x0000FFFF;
}
QZ_ROUTINE(0x014502, TextMap_UploadRows,
           (u32* d0, u32* d1, u32* d2, u16* d3, u16* d4, u16* d5, u16* d6, u16* d7, u32* a0))
{
    (void)d0, (void)d1, (void)d3, (void)d4, (void)d5, (void)d6, (void)a0;
    // Logs the destination in d2 and the count in d7. The credits rows expect 0x0C00 added to
    // plane_b (E000 to EC00), with the high word of d2 kept (7777CC00).
    note2("rows", *d2, *d7);
}
QZ_ROUTINE(0x014562, Menu_MoveCursor, (u32* d0, u16 d1, u8* d2))
{
    (void)d0, (void)d2;
    // Logs the cursor value passed in d1.
    note("cursor", d1);
}
QZ_ROUTINE(0x01458C, Menu_Update, (u32* d0, u16* d1, u8* d2, u32 a0, u32* a1))
{
    (void)d0, (void)d1, (void)d2, (void)a1;
    // Logs the menu table address passed in a0.
    note("menu", a0);
}
// Leaves the pen elsewhere, so the second caption must take its position
// from the actor again.
QZ_ROUTINE(0x01416A, Text_DrawSpritesVertical,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u16 d6, u32* a0, u32* a1, u32* a2,
            qz::Flags* cc))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)a0, (void)a1, (void)cc;
    char buf[96];
    // Only the low words of d4 and d5 are printed, because the caller's high words may hold
    // anything.
    std::snprintf(buf, sizeof buf, "caption %06X %04X,%04X %04X", *a2, *d4 & 0xFFFF, *d5 & 0xFFFF, d6);
    g_log.push_back(buf);
    *d4 = 0xFFFF1111;
    *d5 = 0xFFFF2222;
}

namespace {

class Scenes : public GameTest {
protected:
    // Each looped case calls this again, so every row starts from the fixture's state with an
    // empty log and a pool that can allocate.
    void SetUp() override
    {
        GameTest::SetUp();
        g_log.clear();
        g_pool_empty = false;
    }
};

// Each scene sets up from its descriptor, runs its job script, does its own
// step, spawns its director at the position the job left and goes on in the
// loop that Start may skip only from the 31st frame.
TEST_F(Scenes, LogoScenesSetUpSpawnTheirDirectorAndEnterTheDelayedLoop)
{
    struct Case {
        std::uint32_t routine;
        std::vector<std::string> log;
    } cases[] = {
        {0x049DA6, {"init 049CCA", "job 049D08", "spawn10 049DCE 0012,0034"}},
        {0x049E06, {"init 049CEE", "job 049D68", "line3 049ED2", "spawn10 049E3A 0012,0034"}},
        {0x049F62, {"init 049CDC", "job 049D38", "font 00E4E8", "spawn11 049F94 0012,0034"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.routine);
        SetUp();
        // Runs the scene's routine from its address with the default registers.
        const RunResult r = run(c.routine);
        // End::returned means the run came back from the routine, through the loop here, rather
        // than through the script entry.
        EXPECT_EQ(r.end, End::returned);
        std::vector<std::string> want = c.log;
        // Each logo scene ends in the delayed loop, so its entry is appended rather than repeated
        // in every row.
        want.push_back("loop 047C64");
        EXPECT_EQ(g_log, want);
    }
}

TEST_F(Scenes, PublisherLogoRotatesColoursEightToFifteen)
{
    qz::mem<u16>* line0 = PalSource();
    // Distinct values 0x100 to 0x10F show exactly which slot each colour moves to.
    for (int i = 0; i < 16; ++i) line0[i] = u16(0x100 + i);
    Cpu in;
    in.d[0] = 0x12345678;
    RunResult r = run(0x049DEC, in);
    EXPECT_EQ(LineTint()[0].changed, 0xFF);
    // The high word of d0 survives. The low word becomes 0x010F, the colour that wrapped from slot
    // 15 to slot 8.
    EXPECT_EQ(r.cpu.d[0], 0x1234010Fu);
    EXPECT_EQ(r.cpu.d[7], 0x0000FFFFu);
    // One call rotates slots 8 to 15 right by one, so 0x10F lands in slot 8 while slots 0 to 7
    // stay put.
    const u16 once[16] = {0x100, 0x101, 0x102, 0x103, 0x104, 0x105, 0x106, 0x107,
                          0x10F, 0x108, 0x109, 0x10A, 0x10B, 0x10C, 0x10D, 0x10E};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(line0[i], once[i]) << i;
    // Seven more calls make eight rotations of an eight-colour window, which brings every colour
    // back to its first slot.
    for (int n = 1; n < 8; ++n) run(0x049DEC);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(line0[i], 0x100 + i) << i;
}

// The window wraps from its last position (108) to the first, and position
// 106 steps to the last one, whose window ends the table.
TEST_F(Scenes, DeveloperLogoCyclesAWindowOfTheColourTable)
{
    constexpr std::uint32_t block = 0xFFFF9100;
    struct Case {
        std::uint16_t var0;
        std::uint16_t next;
        std::uint32_t d0;
    } cases[] = {{108, 0, 0x00000000}, {106, 108, 0x5555006C}, {0, 2, 0x55550002}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.var0);
        SetUp();
        // A 65-word table with entry i equal to 0x0A00+i lets the expected colours be computed
        // from var0. For example, var0 106 steps to 108, and 108/2 = 54 gives entries 0x0A36 to
        // 0x0A40, the last of the table.
        for (int i = 0; i < 65; ++i) rom.put16(0x049EDC + 2 * std::uint32_t(i), std::uint16_t(0x0A00 + i));
        for (int i = 0; i < 16; ++i) PalSource()[48 + i] = 0x0EEE;
        at<Vm2Block>(block)->var[0] = c.var0;
        Cpu in;
        in.d[0] = 0x5555FFFF;
        in.a[4] = block;
        const RunResult r = run(0x049EA4, in);
        EXPECT_EQ(at<Vm2Block>(block)->var[0], c.next);
        // Only the wrap from 108 to 0 clears the whole of d0. Other rows keep the high word 0x5555
        // and put the new position in the low word.
        EXPECT_EQ(r.cpu.d[0], c.d0);
        EXPECT_EQ(r.cpu.d[7], 0x0000FFFFu);
        EXPECT_EQ(r.cpu.a[1], 0xFFE152u);
        EXPECT_EQ(LineTint()[3].changed, 0xFF);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(PalSource()[48 + i], 0x0EEE) << i;
        // Eleven slots from 53 receive table entries starting at index next/2.
        for (int i = 0; i < 11; ++i) EXPECT_EQ(PalSource()[48 + 5 + i], 0x0A00 + c.next / 2 + i) << i;
    }
}

TEST_F(Scenes, DeveloperLogoScrollsThePictureAgainstTheActor)
{
    constexpr std::uint32_t actor = 0xFFFF9200;
    // With y at 5 the V scroll becomes 0xFFFB, which is -5. The same word goes into d0's low half
    // under the kept 0x7777.
    at<Vm2Obj>(actor)->y = 5;
    PlaneAVScroll() = 0x1111;
    Cpu in;
    in.d[0] = 0x77770000;
    in.a[6] = actor;
    const RunResult r = run(0x049E98, in);
    EXPECT_EQ(PlaneAVScroll(), 0xFFFB);
    EXPECT_EQ(r.cpu.d[0], 0x7777FFFBu);
}

// The text is run, uploaded with what the text map left, and the director's
// script goes on after the native call, never returning to it.
TEST_F(Scenes, CopyrightTextGoesBackIntoTheScript)
{
    Cpu in;
    // The high word 0xDEAD must not survive. The text map writes all of d6, and the test expects
    // 0x000066E4.
    in.d[6] = 0xDEAD0000;
    const RunResult r = run(0x049FA0, in);
    EXPECT_EQ(g_log, (std::vector<std::string>{"text 049FB8", "upload 049FD8", "upload d6 0066E4",
                                               "upload d7 000007", "script 049FB6"}));
    EXPECT_EQ(r.cpu.a[7], k_test_stack);
    // d6 still holds what the text map left after the upload, because the upload's d6 is only
    // read.
    EXPECT_EQ(r.cpu.d[6], 0x000066E4u);
    EXPECT_EQ(r.cpu.d[7], 0x0000FFFFu);
}

// The other scenes: each sets up, does its own step, spawns its directors
// at the position the job left and goes on in its loop. The loop tells
// whether Start may skip: the continue scene and player select never, the
// game-over scene, the car and the cards from the first frame.
TEST_F(Scenes, OtherScenesSetUpSpawnTheirDirectorsAndEnterTheirLoops)
{
    struct Case {
        std::uint32_t routine;
        std::vector<std::string> log;
    } cases[] = {
        {0x0496A2, {"init 049674", "job 049686", "font 00E3E4", "spawn10 0496D8 0012,0034", "new 0497DA",
                    "loop 047CB0"}},
        {0x049AA6, {"init 049A56", "job 049A68", "spawn10 049B24 0012,0034", "spawn10 049C48 0012,0034",
                    "loop 047CB6 000030"}},
        {0x04A180, {"init 04A050", "job 04A0AA", "spawn10 04A1A8 0012,0034", "loop 047C6A"}},
        {0x04A216, {"init 04A062", "job 04A0F0", "spawn10 04A23E 0012,0034", "loop 047C6A"}},
        {0x04A2DC, {"init 04A074", "job 04A114", "spawn10 04A306 0012,0034", "loop 047C6A"}},
        {0x04A3A4, {"init 04A050", "job 04A138", "spawn10 04A3CC 0012,0034", "loop 047C6A"}},
        {0x04A464, {"init 04A098", "job 04A15C", "spawn10 04A48C 0012,0034", "loop 047C6A"}},
        {0x04916E, {"init 048EDE", "job 048F4E", "font 00E1C9", "spawn10 0491A0 0012,0034", "loop 047CB0"}},
        {0x0494BE, {"init 048EF0", "job 048F02", "spawn10 0494EA 0012,0034", "spawn10 04963C 0012,0034",
                    "loop 047C6A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.routine);
        SetUp();
        // Set to 0xFF before each row so the check below can see that player select, and no other
        // scene, resets the hero choice to 0.
        HeroChoice() = 0xFF;
        const RunResult r = run(c.routine);
        EXPECT_EQ(r.end, End::returned);
        EXPECT_EQ(g_log, c.log);
        // 0x049AA6 is the player select row, the one ending in the loop that also logs ScrollMode.
        EXPECT_EQ(HeroChoice(), c.routine == 0x049AA6 ? 0 : 0xFF);
    }
}

// The spawn routines the directors' scripts call: each starts its actor's
// script at the position it is given.
TEST_F(Scenes, CardActorsAreSpawnedWhereTheScriptSays)
{
    const std::uint32_t spawns[][2] = {
        {0x04A274, 0x04A280}, {0x04A2A8, 0x04A2B4}, {0x04A33C, 0x04A348}, {0x04A370, 0x04A37C},
        {0x04A3FC, 0x04A408}, {0x04A430, 0x04A43C}, {0x04A4C2, 0x04A4CE}, {0x04A4F6, 0x04A502},
        {0x049DC2, 0x049DCE}, {0x049C3C, 0x049C48}, {0x049630, 0x04963C}, {0x0494DE, 0x0494EA},
    };
    for (const auto& sp : spawns) {
        SCOPED_TRACE(testing::Message() << std::hex << sp[0]);
        SetUp();
        Cpu in;
        // d4 0x140 and d5 0xA0 must reach the spawn unchanged, as the "0140,00A0" in the expected
        // line shows.
        in.d[4] = 0x00000140;
        in.d[5] = 0x000000A0;
        const RunResult r = run(sp[0], in);
        char want[64];
        std::snprintf(want, sizeof want, "spawn10 %06X 0140,00A0", sp[1]);
        EXPECT_EQ(g_log, std::vector<std::string>{want});
        // a2 is left holding the script address, and d0 is left at the spawn's zero.
        EXPECT_EQ(r.cpu.a[2], sp[1]);
        EXPECT_EQ(r.cpu.d[0], 0u);
    }
}

// Every native step after which its actor's script goes on leaves through
// the script entry with the address that follows it, never returning to
// the script's call; what each does on the way is in its row.
TEST_F(Scenes, NativeStepsGoOnInTheirScripts)
{
    constexpr std::uint32_t block = 0xFFFF9100;
    struct Case {
        const char* what;
        std::uint32_t routine;
        // Sets up registers and memory before the run.
        std::function<void(Cpu&)> before;
        std::vector<std::string> log;  // before the script entry
        std::uint32_t script;
        // Optional checks after the run; empty for rows whose log and script address say enough.
        std::function<void(const RunResult&)> after;
    } cases[] = {
        {"pad and cursor", 0x0496EC,
         [](Cpu& in) {
             *at<qz::mem<u16>>(0xFFF3B4) = 1;
             PadRecs()[0].pressed = 0x40;
             PadRecs()[0].held = 0x41;
             in.d[0] = 0xFFFFFFFF;
             in.a[4] = block;
         },
         {}, 0x049700,
         [](const RunResult& r) {
             EXPECT_EQ(at<Vm2Block>(block)->var[1], 1);
             EXPECT_EQ(at<Vm2Block>(block)->var[0], 0x0040);
             EXPECT_EQ(r.cpu.d[0], 0x00000040u);
         }},
        {"title song again", 0x049712, [](Cpu& in) { in.d[0] = 0x12340005; }, {"music 12340011"}, 0x049720, {}},
        {"toggle hero", 0x049B72, [](Cpu&) { HeroChoice() = 0; }, {}, 0x049B7A,
         [](const RunResult&) { EXPECT_EQ(HeroChoice(), 0xFF); }},
        {"no credits", 0x0491BC, [](Cpu&) { Credits() = 0; }, {}, 0x0491C6,
         [](const RunResult&) { EXPECT_EQ(Credits(), 0); }},
        {"a credit", 0x0491BC, [](Cpu&) { Credits() = 1; }, {}, 0x0491D6,
         [](const RunResult&) { EXPECT_EQ(Credits(), 1); }},
        {"has credits", 0x0491D2, [](Cpu&) {}, {}, 0x0491D6, {}},
        {"use a credit", 0x0491FC, [](Cpu&) { Credits() = 1; }, {}, 0x049204,
         [](const RunResult&) { EXPECT_EQ(Credits(), 0); }},
        {"credits text", 0x049212, [](Cpu&) { PlaneGeometry().plane_b = 0xE000; },
         {"text 049428", "rows 00EC00 000002"}, 0x049232, {}},
        {"no credits text", 0x049236, [](Cpu& in) { PlaneGeometry().plane_b = 0xC000; in.d[2] = 0x77770000; },
         {"text 049480", "rows 7777CC00 000002"}, 0x049256, {}},
        {"slow white fade", 0x0493D2, [](Cpu&) { FadeDelayReload() = 3; }, {}, 0x0493DC,
         [](const RunResult&) { EXPECT_EQ(FadeDelayReload(), 9); }},
        {"text keeps pace", 0x04965A, [](Cpu& in) { in.d[1] = 0x00018000; }, {}, 0x049664,
         [](const RunResult& r) { EXPECT_EQ(r.cpu.d[1], 0x00038000u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Cpu in;
        c.before(in);
        const RunResult r = run(c.routine, in);
        std::vector<std::string> want = c.log;
        char buf[32];
        std::snprintf(buf, sizeof buf, "script %06X", c.script);
        want.push_back(buf);
        EXPECT_EQ(g_log, want);
        EXPECT_EQ(r.cpu.a[7], k_test_stack);
        // std::function is empty for rows with no after-check, so it is called only when set.
        if (c.after) c.after(r);
    }
}

// --- the title ---

class TitleFade : public Scenes {
protected:
    // The fade's palette base; copies logged at FF012A are 0x20 on from it.
    static constexpr std::uint32_t k_base = 0xFF010A;  // $FF000A + $100

    // Channel 3 starts at -14 after a delay of 2 and steps every other
    // frame; the others start at 0 and never copy.
    void SetUp() override
    {
        Scenes::SetUp();
        *at<qz::mem<u32>>(0xFF0008) = 0x100;
        // The word at offset 2 of each of the seven 14-byte records is zeroed, so no channel but 3
        // copies anything.
        for (std::uint32_t i = 0; i < 7; ++i) rom.put16(0x04984C + 14 * i + 2, 0);
        const std::uint32_t rec = 0x04984C + 14 * 3;
        // Channel 3's record: a delay of 2, then a start level of 0xFFF2, which is -14.
        rom.put16(rec, 2).put16(rec + 2, 0xFFF2);
        rom.put16(rec + 4, 1).put16(rec + 6, 0xF100).put16(rec + 8, 15).put16(rec + 10, 0x0020);
        // Sign-extended on use; the copies log it as FFFFE0F2.
        rom.put16(rec + 12, 0xE0F2);
        Cpu in;
        in.a[6] = 0xFFFF9400;
        const RunResult r = run(0x049798, in);
        // The fade object is allocated where Obj_NewClear put it, and its address is left in a6.
        EXPECT_EQ(r.cpu.a[6], k_fade_block);
        EXPECT_EQ(r.cpu.d[7] & 0xFFFF, 0xFFFFu);
        // The set-up's own log lines are dropped, so each test sees only what its frames add.
        g_log.clear();
    }

    // Runs one frame of the fade object, the routine Obj_NewClear was given, with a6 at the fade
    // block.
    RunResult frame()
    {
        Cpu in;
        in.a[6] = k_fade_block;
        return run(0x0497DA, in);
    }
};

TEST_F(TitleFade, AChannelCopiesSevenLevelsAfterItsDelayAtItsPace)
{
    const TitleFadeObj* f = at<TitleFadeObj>(k_fade_block);
    EXPECT_EQ(f->palette_base, k_base);
    // params points 4 bytes into channel 3's record, past the delay and start level.
    EXPECT_EQ(f->channel[3].params, 0x04984Cu + 14 * 3 + 4);
    std::vector<std::string> want;
    for (int frame_no = 0; frame_no < 24; ++frame_no) {
        const RunResult r = frame();
        EXPECT_EQ(r.cpu.d[7], 0x0000FFFFu);
        // Copies happen on even frames from 2 to 14, seven in all. The logged level is -12 at
        // frame 2 and rises by 2 each time to 0 at frame 14, after which nothing more is copied.
        if (frame_no >= 2 && frame_no <= 14 && frame_no % 2 == 0) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "copy %d FF012A FFFFE0F2 000F %06X", -14 + frame_no, 0x04984C + 14 * 3 + 14);
            want.push_back(buf);
        }
        EXPECT_EQ(g_log, want) << frame_no;
    }
    EXPECT_EQ(f->channel[3].level, 0);
    // The byte at 0xFFF100 is 0xFF once the frames have run.
    EXPECT_EQ(*at<qz::mem<u8>>(0xFFF100), 0xFF);
}

TEST_F(TitleFade, StartShowsTheWholePictureAndEndsTheFade)
{
    frame();
    PadRecs()[0].pressed = 0x80;
    frame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"line0 FF010A", "line1 FF012A", "line2 FF014A",
                                               "unlink FFFF9300"}));
}

// An empty pool makes no fade object, and the A6 the allocation left is
// not written through.
TEST_F(Scenes, TitleFadeWithAnEmptyPoolMakesNothing)
{
    g_pool_empty = true;
    // Fills 48 words at the a6 the set-up passes, so any write through that address would show.
    for (std::uint32_t a = 0xFF9400; a < 0xFF9460; a += 2) *at<qz::mem<u16>>(a) = 0x5A5A;
    Cpu in;
    in.a[6] = 0xFFFF9400;
    const RunResult r = run(0x049798, in);
    EXPECT_EQ(g_log, std::vector<std::string>{"new 0497DA"});
    EXPECT_EQ(r.cpu.d[0], 0xFFFFFFFFu);
    for (std::uint32_t a = 0xFF9400; a < 0xFF9460; a += 2) EXPECT_EQ(*at<qz::mem<u16>>(a), 0x5A5A) << a;
}

TEST_F(Scenes, TitleDimsThePictureLinesOnly)
{
    LineTint()[3].green = s8(2);
    const RunResult r = run(0x049770);
    // The dimming level -4 is also left in the whole of d0.
    EXPECT_EQ(r.cpu.d[0], 0xFFFFFFFCu);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(LineTint()[i].red, -4);
        EXPECT_EQ(LineTint()[i].green, -4);
        EXPECT_EQ(LineTint()[i].blue, -4);
        EXPECT_EQ(LineTint()[i].changed, 0);
    }
    EXPECT_EQ(LineTint()[3].red, 0);
    EXPECT_EQ(LineTint()[3].green, 2);
}

// A held button holds the end timer; A, B or C on the sound test's items
// restart the song (even the one playing) or play the effect.
TEST_F(Scenes, MenusHoldTheEndTimerAndRunTheSoundTest)
{
    struct Case {
        std::uint32_t routine;
        std::uint16_t cursor;
        std::uint8_t held, pressed;
        std::int16_t timer;
        std::vector<std::string> log;
    } cases[] = {
        {0x0499C2, 0, 0x20, 0x20, 500, {"cursor 000001", "text 0498AE", "upload 0498CE"}},
        {0x0499C2, 1, 0x00, 0x00, 77, {"cursor 000001", "text 0498AE", "upload 0498CE"}},
        {0x0499FC, 1, 0x40, 0x40, 28800, {"menu 049994", "text 049948", "upload 049968", "restart 000005"}},
        {0x0499FC, 1, 0x00, 0x10, 77, {"menu 049994", "text 049948", "upload 049968", "restart 000005"}},
        {0x0499FC, 2, 0x20, 0x20, 28800, {"menu 049994", "text 049948", "upload 049968", "sfx 000008"}},
        {0x0499FC, 0, 0x40, 0x40, 28800, {"menu 049994", "text 049948", "upload 049968"}},
        {0x0499FC, 1, 0x80, 0x81, 28800, {"menu 049994", "text 049948", "upload 049968"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.routine << " item " << c.cursor << " pressed "
                                        << int(c.pressed));
        SetUp();
        *at<qz::mem<u16>>(0xFFF3B4) = c.cursor;
        *at<qz::mem<u16>>(0xFFF60A) = 4;
        *at<qz::mem<u16>>(0xFFF60C) = 7;
        CurrentSong() = 5;
        PadRecs()[0].held = c.held;
        PadRecs()[0].pressed = c.pressed;
        SceneEndTimer() = 77;
        run(c.routine);
        // The upload's own three lines are noted after its name.
        std::vector<std::string> got;
        for (const std::string& l : g_log)
            if (l.rfind("upload d", 0) != 0) got.push_back(l);
        EXPECT_EQ(got, c.log);
        EXPECT_EQ(SceneEndTimer(), c.timer);
    }
}

TEST_F(Scenes, MenuOpeningsClearTheTextAndTheCursor)
{
    for (std::uint32_t routine : {0x0499B6u, 0x0499E8u}) {
        SCOPED_TRACE(testing::Message() << std::hex << routine);
        SetUp();
        *at<qz::mem<u16>>(0xFFF3B4) = 1;
        run(routine);
        std::vector<std::string> want{"clear 000000"};
        if (routine == 0x0499E8) want.push_back("text 0498EA");
        EXPECT_EQ(g_log, want);
        // Both openings reset the cursor word at 0xFFF3B4 from 1 to 0.
        EXPECT_EQ(*at<qz::mem<u16>>(0xFFF3B4), 0);
    }
}

// --- player select ---

// The upper strip circles while its hero is chosen and slides off and
// stops while the other is; the lower strip the other way round.
TEST_F(Scenes, PlayerSelectStripsCircleOrStop)
{
    constexpr std::uint32_t actor = 0xFFFF9200, motion = 0xFFFF9260;
    // cruise is the speed a strip is set to on a wrap or at the start of its slide. moving is a
    // different nonzero speed, so the expectations can tell which one is left.
    constexpr std::int32_t cruise = 0x18000, moving = 0x9000;
    struct Case {
        const char* what;
        bool upper;
        std::uint8_t hero;
        std::int16_t pos;
        std::int32_t vel, target;
        std::int16_t want_pos;
        std::int32_t want_vel, want_target;
    } cases[] = {
        {"upper wraps at 280", true, 0x00, 280, moving, 0, -255, cruise, 0},
        {"upper at 279 goes on", true, 0x00, 279, moving, 0, 279, moving, 0},
        {"upper wraps below -254", true, 0x00, -255, moving, 0, -255, cruise, 0},
        {"upper starts its slide", true, 0xFF, 100, 0, 0, 100, 0, cruise},
        {"upper stops at 280", true, 0xFF, 280, moving, cruise, 280, 0, 0},
        {"upper stays stopped", true, 0xFF, 300, 0, 0, 300, 0, 0},
        {"upper runs again after a toggle", true, 0x00, 300, 0, 0, -255, cruise, 0},
        {"lower wraps below -279", false, 0xFF, -280, moving, 0, 255, cruise, 0},
        {"lower at -279 goes on", false, 0xFF, -279, moving, 0, -279, moving, 0},
        {"lower starts its slide", false, 0x00, 0, 0, 0, 0, 0, cruise},
        {"lower stops below -279", false, 0x00, -280, moving, cruise, -280, 0, 0},
        {"lower stays stopped", false, 0x00, -300, 0, 0, -300, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        HeroChoice() = c.hero;
        Vm2Obj* o = at<Vm2Obj>(actor);
        Vm2Motion* m = at<Vm2Motion>(motion);
        (c.upper ? o->x : o->y) = std::uint16_t(c.pos);
        (c.upper ? o->x_frac : o->y_frac) = 0x4000;
        (c.upper ? m->vel_x : m->vel_y) = c.vel;
        (c.upper ? m->target_speed_x : m->target_speed_y) = c.target;
        (c.upper ? m->cruise_x : m->cruise_y) = cruise;
        Cpu in;
        in.a[3] = motion;
        in.a[6] = actor;
        // The upper strip runs 0x049BA0 and the lower strip 0x049BEE, with the motion block in a3
        // and the actor in a6.
        run(c.upper ? 0x049BA0 : 0x049BEE, in);
        EXPECT_EQ(s16(c.upper ? o->x : o->y), c.want_pos);
        EXPECT_EQ(c.upper ? o->x_frac : o->y_frac, 0x4000);
        EXPECT_EQ(c.upper ? m->vel_x : m->vel_y, c.want_vel);
        EXPECT_EQ(c.upper ? m->target_speed_x : m->target_speed_y, c.want_target);
        // The other axis is not touched.
        EXPECT_EQ(c.upper ? m->vel_y : m->vel_x, 0);
        EXPECT_EQ(c.upper ? m->target_speed_y : m->target_speed_x, 0);
    }
}

TEST_F(Scenes, PlayerSelectTintsTheChosenLineAndScrollsBothHalves)
{
    constexpr std::uint32_t actor = 0xFFFF9200;
    at<Vm2Obj>(actor)->x = 0x0102;
    at<Vm2Obj>(actor)->y = 0xFF03;
    for (std::uint8_t hero : {0x00, 0xFF}) {
        SCOPED_TRACE(int(hero));
        g_log.clear();
        HeroChoice() = hero;
        Cpu in;
        in.a[6] = actor;
        const RunResult r = run(0x049AD4, in);
        EXPECT_EQ(g_log, (std::vector<std::string>{hero ? "tint 000001" : "tint 000000",
                                                   "fill 0102 FF03 112 FFFFE1D2 FFFFE2B2"}));
        EXPECT_EQ(r.cpu.d[0] & 0xFFFF, 0x0102u);
        EXPECT_EQ(r.cpu.d[2] & 0xFFFF, 0xFF03u);
    }
}

TEST_F(Scenes, PlayerSelectHandsThePadToTheScript)
{
    constexpr std::uint32_t block = 0xFFFF9100;
    PadRecs()[0].pressed = 0x80;
    PadRecs()[0].held = 0xC0;
    Cpu in;
    in.d[0] = 0x12345678;
    in.a[4] = block;
    const RunResult r = run(0x049B04, in);
    // The low word of d0 becomes pressed in its high byte and held in its low byte, 0x80C0. The
    // high word 0x1234 is kept, and the same word goes into var[0].
    EXPECT_EQ(r.cpu.d[0], 0x123480C0u);
    EXPECT_EQ(at<Vm2Block>(block)->var[0], 0x80C0);
}

TEST_F(Scenes, PlayerSelectCaptionsMirrorEachOther)
{
    constexpr std::uint32_t actor = 0xFFFF9200;
    at<Vm2Obj>(actor)->x = 100;
    at<Vm2Obj>(actor)->y = 20;
    Cpu in;
    in.a[6] = actor;
    in.d[6] = 0x0000ABCD;
    run(0x049C88, in);
    // The first caption is drawn at the actor's x 100 and y 20 in hex. The second starts from
    // 0x0172,0x0043, not from the 1111,2222 the first left. d6 0xABCD arrives as 0, so both
    // captions get zero in d6.
    EXPECT_EQ(g_log, (std::vector<std::string>{"caption 014081 0064,0014 0000", "caption 01407A 0172,0043 0000"}));
}

// --- the car ---

TEST_F(Scenes, CarGlintsEveryFourthCallAndShuddersTwoInSix)
{
    constexpr std::uint32_t actor = 0xFFFF9200;
    struct Case {
        std::uint16_t glint, shudder;
        std::uint16_t want_glint, want_shudder;
        bool rotated;
        std::uint16_t hscroll, vscroll;
    } cases[] = {
        {0, 0, 3, 5, true, 0xFEC0, 1},
        {2, 3, 1, 2, false, 0, 0},
        {1, 5, 0, 4, false, 0xFEC0, 1},
        {3, 1, 2, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.glint << "," << c.shudder);
        SetUp();
        for (int i = 0; i < 16; ++i) PalSource()[i] = std::uint16_t(0x8100 + i);
        *at<qz::mem<u16>>(actor + 42) = c.glint;
        *at<qz::mem<u16>>(actor + 44) = c.shudder;
        PlaneAHScroll() = 0x1234;
        PlaneAVScroll() = 0x5678;
        Cpu in;
        in.a[6] = actor;
        // 0x99999999 in these registers shows that d2 and d7 are only written on a rotating call.
        in.d[0] = in.d[1] = in.d[2] = in.d[7] = 0x99999999;
        const RunResult r = run(0x04A1C8, in);
        EXPECT_EQ(*at<qz::mem<u16>>(actor + 42), c.want_glint);
        EXPECT_EQ(*at<qz::mem<u16>>(actor + 44), c.want_shudder);
        EXPECT_EQ(PlaneAHScroll(), c.hscroll);
        EXPECT_EQ(PlaneAVScroll(), c.vscroll);
        EXPECT_EQ(r.cpu.d[0], c.hscroll);
        EXPECT_EQ(r.cpu.d[1], c.vscroll);
        // Slots 0, 1, 14 and 15 stay put. Each triple from slot 2 to 13 rotates right by one; for
        // example, slots 2,3,4 become 4,2,3.
        const int once[16] = {0, 1, 4, 2, 3, 7, 5, 6, 10, 8, 9, 13, 11, 12, 14, 15};
        for (int i = 0; i < 16; ++i) EXPECT_EQ(PalSource()[i], 0x8100 + (c.rotated ? once[i] : i)) << i;
        EXPECT_EQ(LineTint()[0].changed, c.rotated ? 0xFF : 0);
        EXPECT_EQ(r.cpu.d[2], c.rotated ? 0xFFFF810Du : 0x99999999u);
        EXPECT_EQ(r.cpu.d[7], c.rotated ? 0x0000FFFFu : 0x99999999u);
    }
}

// --- continue and game over ---

// Twice at the shown level 0 the flicker comes back to where it started;
// while the screen fades to white (a level above 0) it is held at 0.
TEST_F(Scenes, ContinuePictureFollowsTheActorAndFlickersGreen)
{
    constexpr std::uint32_t actor = 0xFFFF9200;
    at<Vm2Obj>(actor)->x = 5;
    at<Vm2Obj>(actor)->y = 10;
    // With x at 5 and y at 10, the expected scrolls are H 5, A's V 10-3 = 7, and B's V 0xFFFE,
    // which is -2.
    ShakePos() = s32(0xFFFD8000);  // -3 pixels and a half
    struct Case {
        s8 level, green;
        s8 after_one, after_two;
    } cases[] = {{0, 0, -2, 0}, {0, -2, 0, -2}, {-4, 0, -2, 0}, {2, -2, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.level) << "," << int(c.green));
        FadeShownLevel() = c.level;
        LineTint()[1].green = c.green;
        Cpu in;
        in.a[6] = actor;
        in.d[0] = in.d[1] = 0x55550000;
        const RunResult r = run(0x0493FA, in);
        EXPECT_EQ(LineTint()[1].green, c.after_one);
        run(0x0493FA, in);
        EXPECT_EQ(LineTint()[1].green, c.after_two);
        EXPECT_EQ(PlaneAHScroll(), 5);
        EXPECT_EQ(PlaneAVScroll(), 7);
        EXPECT_EQ(PlaneBVScroll(), 0xFFFE);
        // The V scrolls are also left in the low words of d0 and d1 under the kept 0x5555.
        EXPECT_EQ(r.cpu.d[0], 0x55550007u);
        EXPECT_EQ(r.cpu.d[1], 0x5555FFFEu);
    }
}

TEST_F(Scenes, GameOverCityScrollsTwoPixelsAStepThroughItsParallaxList)
{
    CameraX() = 0x0010C000;
    Cpu in;
    in.a[5] = 0x12345678;
    const RunResult r = run(0x049606, in);
    // CameraX gains 0x20000, two pixels in the 16.16 form the test name implies.
    EXPECT_EQ(CameraX(), 0x0012C000);
    EXPECT_EQ(g_log, std::vector<std::string>{"parallax 049616"});
    // a5 is set to the parallax list before Scroll_RunParallax reads it. The test's 0x12345678 is
    // replaced, and a7 is back at the test stack.
    EXPECT_EQ(r.cpu.a[5], 0x049616u);
    EXPECT_EQ(r.cpu.a[7], k_test_stack);
}

}  // namespace
