// The non-stage scenes' own routines over stand-ins for the set-up, the
// job scripts, the spawns and the text map: what each scene starts with,
// the palette and scroll steps its director's script calls, and the
// native steps that go back into that script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/actors/actors.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

// What the stand-ins saw, one line each ("spawn10 a2=049DCE d4=0012 d5=0034").
std::vector<std::string> g_log;

void note(const char* what, std::uint32_t v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s %06X", what, v);
    g_log.push_back(buf);
}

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
    note("init", *a6);
}
// The job leaves the position the directors are spawned at.
QZ_ROUTINE(0x0070A4, VM6_Run,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6, qz::Flags* cc))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)d6, (void)d7, (void)a0, (void)a1, (void)a2, (void)a3;
    (void)a4, (void)a5, (void)cc;
    note("job", *a6);
    *d4 = 0xAAAA0012;
    *d5 = 0xBBBB0034;
}
QZ_ROUTINE(0x008DB6, Obj_SpawnEnemy,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32 a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d1, (void)d7, (void)a0, (void)a3, (void)a4, (void)a5, (void)a6;
    note_spawn(10, a2, d4, d5);
    *d0 = 0;
}
QZ_ROUTINE(0x008E58, Obj_SpawnBoss,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32 a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d1, (void)d7, (void)a0, (void)a3, (void)a4, (void)a5, (void)a6;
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
    note("loop", 0x047C64);
}
// The script entry: notes where the script goes on, and ends the run there.
QZ_ROUTINE(0x0007FE, VM2_Enter, (u32* a2, u32* a0))
{
    (void)a0;
    *a2 = qz::flow::return_address();
    note("script", *a2);
    qz::flow::drop_return();
}
QZ_ROUTINE(0x00AC1E, Pal_LoadLine3, (u32* a0, u32* a1, qz::Flags* cc))
{
    (void)a1, (void)cc;
    note("line3", *a0);
    *a0 += 32;
}
QZ_ROUTINE(0x0145BE, TextMap_LoadFont, (u16 d0, u32* a0, u32* a1, qz::Flags* cc))
{
    (void)a1, (void)cc;
    note("font", d0);
    *a0 = 0x015634;
}
// The text map leaves registers of its own, which the upload must get.
QZ_ROUTINE(0x01438C, TextMap_Run, (u32* d0, u32* d1, u32* d6, u32* d7, u32* a0))
{
    (void)d0, (void)d1;
    note("text", *a0);
    *d6 = 0x000066E4;
    *d7 = 0x00000007;
    *a0 += 0x20;
}
QZ_ROUTINE(0x0144FC, TextMap_Upload,
           (u32* d0, u32* d1, u32* d2, u16* d3, u16* d4, u16* d5, u16* d6, u16* d7, u32* a0))
{
    (void)d3, (void)d4, (void)d5;
    note("upload", *a0);
    note("upload d6", *d6);
    note("upload d7", *d7);
    *d0 = 0;
    *d1 = 3;
    *d2 = 0x60000003;
    *d7 = 0xFFFF;
}

namespace {

class Scenes : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        g_log.clear();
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
        const RunResult r = run(c.routine);
        EXPECT_EQ(r.end, End::returned);
        std::vector<std::string> want = c.log;
        want.push_back("loop 047C64");
        EXPECT_EQ(g_log, want);
    }
}

TEST_F(Scenes, PublisherLogoRotatesColoursEightToFifteen)
{
    qz::mem<u16>* line0 = PalSource();
    for (int i = 0; i < 16; ++i) line0[i] = u16(0x100 + i);
    Cpu in;
    in.d[0] = 0x12345678;
    RunResult r = run(0x049DEC, in);
    EXPECT_EQ(LineTint()[0].changed, 0xFF);
    EXPECT_EQ(r.cpu.d[0], 0x1234010Fu);
    EXPECT_EQ(r.cpu.d[7], 0x0000FFFFu);
    const u16 once[16] = {0x100, 0x101, 0x102, 0x103, 0x104, 0x105, 0x106, 0x107,
                          0x10F, 0x108, 0x109, 0x10A, 0x10B, 0x10C, 0x10D, 0x10E};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(line0[i], once[i]) << i;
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
        for (int i = 0; i < 65; ++i) rom.put16(0x049EDC + 2 * std::uint32_t(i), std::uint16_t(0x0A00 + i));
        for (int i = 0; i < 16; ++i) PalSource()[48 + i] = 0x0EEE;
        at<Vm2Block>(block)->var[0] = c.var0;
        Cpu in;
        in.d[0] = 0x5555FFFF;
        in.a[4] = block;
        const RunResult r = run(0x049EA4, in);
        EXPECT_EQ(at<Vm2Block>(block)->var[0], c.next);
        EXPECT_EQ(r.cpu.d[0], c.d0);
        EXPECT_EQ(r.cpu.d[7], 0x0000FFFFu);
        EXPECT_EQ(r.cpu.a[1], 0xFFE152u);
        EXPECT_EQ(LineTint()[3].changed, 0xFF);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(PalSource()[48 + i], 0x0EEE) << i;
        for (int i = 0; i < 11; ++i) EXPECT_EQ(PalSource()[48 + 5 + i], 0x0A00 + c.next / 2 + i) << i;
    }
}

TEST_F(Scenes, DeveloperLogoScrollsThePictureAgainstTheActor)
{
    constexpr std::uint32_t actor = 0xFFFF9200;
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
    in.d[6] = 0xDEAD0000;
    const RunResult r = run(0x049FA0, in);
    EXPECT_EQ(g_log, (std::vector<std::string>{"text 049FB8", "upload 049FD8", "upload d6 0066E4",
                                               "upload d7 000007", "script 049FB6"}));
    EXPECT_EQ(r.cpu.a[7], k_test_stack);
    EXPECT_EQ(r.cpu.d[6], 0x000066E4u);
    EXPECT_EQ(r.cpu.d[7], 0x0000FFFFu);
}

}  // namespace
