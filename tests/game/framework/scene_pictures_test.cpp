// The story, attract and ending scenes over stand-ins for the set-up, the
// layer and view steps, the tint step and the text map: what each scene
// starts with, and the scroll, tint and text steps their actors' scripts
// call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/actors/actors.h"
#include "game/framework/framework.h"
#include "game/hud/hud.h"
#include "game/sprites/sprites.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/game/framework/scene_log.h"
#include "tests/support/game_kit.h"
#include "tests/support/rom_plants.h"

using namespace vt::test;
using scene_test::g_log;
using scene_test::note;
using scene_test::note2;

namespace {

// The level the tint step returns.
s8 g_tint = 0;

}  // namespace

QZ_ROUTINE(0x047C70, Scene_LoopSkippableKeepMode,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a0, (void)a1;
    (void)a2, (void)a3, (void)a4, (void)a5, (void)a6;
    note2("loop", 0x047C70, ScrollMode());
}
QZ_ROUTINE(0x0128EA, Layer_MoveYWithCamera, (u16* d0, u16* d1, u16* d2, u32 a6))
{
    (void)d1, (void)d2;
    note2("movey", *d0, a6 & 0xFFFFFF);
}
QZ_ROUTINE(0x012942, Layer_DrawScreen, (u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* a3, u32* a4, u32 a6))
{
    (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)a3, (void)a4;
    note("draw", a6 & 0xFFFFFF);
}
QZ_ROUTINE_NZ(0x008B7E, VIntObj_New, (u32* d0, u32 a0, u32* a1, u32* a6))
{
    (void)a1, (void)a6;
    note("vintobj", a0);
    *d0 = 0;
}
QZ_ROUTINE(0x0093DC, Camera_UpdateView, (u32* d0, u32* d1, u32* d2))
{
    (void)d0, (void)d1, (void)d2;
    note("view", 0);
}
// The layer's step sees the pending move and the layer in A6.
QZ_ROUTINE(0x012A28, Layer_ScrollStep, ())
{
    note2("step", u16(LayerA().pending_y.get()), qz::flow::g_regs.a[6] & 0xFFFFFF);
    qz::flow::g_regs.d[0] = 0x0D0D0D0D;
}
QZ_ROUTINE(0x0096B6, Scroll_SetPlaneA, (u32* d0, u32* d1, u16* d2, u32* a6))
{
    (void)d2;
    note("planeA", *d0);
    *d0 = 0x0E0E0E0E;
    *d1 = 0x0F0F0F0F;
    *a6 = k_layer_a;
}
QZ_ROUTINE_R(0x00AD26, Tint_Step, (u32* d1), u8, d0)
{
    *d1 = 0xFFFFFF02;
    TintLevel() = g_tint;
    return u8(g_tint);
}
QZ_ROUTINE(0x00C908, Mem_FillWords, (u16 d0, u16* d7, u32* a0))
{
    for (u16 i = 0; i < *d7; ++i, *a0 += 2) *at<qz::mem<u16>>(*a0) = d0;
    *d7 = u16(-2 * *d7);
}

namespace {

class ScenePictures : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        g_log.clear();
        g_tint = 0;
    }
};

constexpr std::uint32_t k_actor = 0xFFFF9200;
Vm2Obj& actor() { return *at<Vm2Obj>(k_actor); }
qz::mem<u16>& actor_counter() { return *at<qz::mem<u16>>(k_actor + 42); }

// Each scene sets up, spawns its camera or narrator at the position the job
// left and enters its loop: the story scenes' loops take Start, the
// endings' do not.
TEST_F(ScenePictures, ScenesSetUpSpawnTheirActorsAndEnterTheirLoops)
{
    struct Case {
        std::uint32_t routine;
        std::vector<std::string> log;
    } cases[] = {
        {0x0484F6, {"init 047CD0", "job 047D2A", "spawn10 04853A 0012,0034", "loop 047C6A"}},
        {0x0485B6, {"init 047CE2", "job 047D76", "spawn10 0485E4 0012,0034", "loop 047C70 00000C"}},
        {0x0486B6, {"init 047CF4", "job 047DC2", "spawn10 0486DE 0012,0034", "loop 047C6A"}},
        {0x0487B2, {"init 047D06", "job 047DF4", "spawn10 0487DA 0012,0034", "loop 047C6A"}},
        {0x04885C, {"init 047D18", "job 047E32", "spawn10 048884 0012,0034", "loop 047C6A"}},
        {0x048CBA, {"init 0489F4", "job 048A86", "spawn10 048CE2 0012,0034", "loop 047C6A"}},
        // The ending's gate is the story's gate but for its loop.
        {0x048512, {"init 047CD0", "job 047D2A", "spawn10 04853A 0012,0034", "loop 047CB0"}},
        {0x04A626, {"init 04A53C", "job 04A572", "font 00E3AE", "spawn11 04A728 0012,0034", "loop 047CB0"}},
        {0x04A5AA, {"init 04A52A", "job 04A54E", "font 00E42E", "spawn10 04A5DC 0012,0034", "loop 047CB0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.routine);
        SetUp();
        const RunResult r = run(c.routine);
        EXPECT_EQ(r.end, End::returned);
        EXPECT_EQ(g_log, c.log);
    }
}

// The layer is placed below the camera and drawn whole before the tile
// flush is started, the skip lock opens before the actors are made, and
// the view is updated once before the loop.
TEST_F(ScenePictures, SkyscraperSetsUpInOrderAndOpensTheSkipLock)
{
    SceneSkipLock() = 0xFF;
    const RunResult r = run(0x048AD2);
    EXPECT_EQ(r.end, End::returned);
    EXPECT_EQ(g_log, (std::vector<std::string>{"init 0489E2", "job 048A06", "movey 0006E8 FFED9C", "draw FFED9C",
                                               "vintobj 012CBE", "spawn10 048B2A 0012,0034",
                                               "spawn10 048B9A 0012,0034", "view 000000", "loop 047C6A"}));
    EXPECT_EQ(SceneSkipLock(), 0);
}

TEST_F(ScenePictures, SpawnRoutinesStartTheirScripts)
{
    const std::uint32_t spawns[][2] = {
        {0x04852E, 0x04853A}, {0x0485D8, 0x0485E4}, {0x0486D2, 0x0486DE}, {0x0487CE, 0x0487DA},
        {0x048878, 0x048884}, {0x048B1E, 0x048B2A}, {0x048B8E, 0x048B9A}, {0x048CD6, 0x048CE2},
        {0x04A64C, 0x04A658}, {0x04A5D0, 0x04A5DC},
    };
    for (const auto& sp : spawns) {
        SCOPED_TRACE(testing::Message() << std::hex << sp[0]);
        SetUp();
        Cpu in;
        in.d[4] = 0x00000111;
        in.d[5] = 0x00000222;
        run(sp[0], in);
        char want[64];
        std::snprintf(want, sizeof want, "spawn10 %06X 0111,0222", sp[1]);
        EXPECT_EQ(g_log, std::vector<std::string>{want});
    }
    SetUp();
    run(0x04A71C);
    EXPECT_EQ(g_log, std::vector<std::string>{"spawn11 04A728 0000,0000"});
}

// The gate's two planes and the actor's drawn place from its Y; shifts
// round toward minus infinity.
TEST_F(ScenePictures, GateScrollFromTheActorsHeight)
{
    struct Case {
        std::int16_t y;
        std::uint16_t a, b, drawn_y;
    } cases[] = {
        {0, 0xFEE0, 0, 320},
        {64, 0xFF20, 9, 294},  // 9 x 64 / 64; 320 - 25.5 rounded down
        {-1, 0xFEDF, 0xFFFF, 320},
        {-200, 0xFE18, 0xFFE3, 399},  // -1800 / 64 = -28.1 -> -29
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        SetUp();
        actor().y = u16(c.y);
        Cpu in;
        in.a[6] = k_actor;
        in.d[0] = in.d[1] = in.d[2] = 0xABCD0000;
        const RunResult r = run(0x04857E, in);
        EXPECT_EQ(PlaneAVScroll(), c.a);
        EXPECT_EQ(PlaneBVScroll(), c.b);
        EXPECT_EQ(actor().drawn_x, 264);
        EXPECT_EQ(actor().drawn_y, c.drawn_y);
        EXPECT_EQ(r.cpu.d[0], 0xABCD0000u | c.a);
        EXPECT_EQ(r.cpu.d[1], 0xABCD0000u | c.b);
        EXPECT_EQ(r.cpu.d[2], 0xABCD0000u | c.drawn_y);
    }
}

// What a shake of 6 pixels adds to each plane in the scenes that shake.
TEST_F(ScenePictures, ShakeMovesThePlanes)
{
    struct Case {
        std::uint32_t routine;
        int a, b;
    } cases[] = {{0x04857E, 6, 6}, {0x048838, 6, 3}, {0x048998, 6, 6}, {0x0489CC, 6, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.routine);
        std::uint16_t a[2], b[2];
        for (int s = 0; s < 2; ++s) {
            SetUp();
            actor().y = 40;
            ShakePos() = s ? 0x00068000 : 0;
            Cpu in;
            in.a[6] = k_actor;
            run(c.routine, in);
            a[s] = PlaneAVScroll();
            b[s] = PlaneBVScroll();
        }
        EXPECT_EQ(std::uint16_t(a[1] - a[0]), c.a);
        EXPECT_EQ(std::uint16_t(b[1] - b[0]), c.b);
    }
}

TEST_F(ScenePictures, TowerFacadeAndMonitorsScroll)
{
    actor().y = 9;
    ShakePos() = s32(0xFFFD0000);  // -3: half of it rounds down to -2
    Cpu in;
    in.a[6] = k_actor;
    RunResult r = run(0x048838, in);
    EXPECT_EQ(PlaneAVScroll(), u16(9 - 3 - 104));
    EXPECT_EQ(PlaneBVScroll(), 0);  // 9 / 4 rounded down, less 2
    EXPECT_EQ(r.cpu.d[2] & 0xFFFF, 0xFFFEu);

    r = run(0x0489CC, in);
    EXPECT_EQ(PlaneBVScroll(), 6);
    EXPECT_EQ(PlaneAVScroll(), u16(6 - 80));

    PlaneBVScroll() = 0;
    r = run(0x0487A6, in);
    EXPECT_EQ(PlaneBVScroll(), 0xFFF7);
    EXPECT_EQ(r.cpu.d[0] & 0xFFFF, 0xFFF7u);
}

// The alarm's new count: 8-15 of every 16 give red tint 4 in all four
// lines, the rest 0; the other channels stay.
TEST_F(ScenePictures, MonitorsAlarmFlashesRed)
{
    for (int n = 0; n < 24; ++n) {
        SCOPED_TRACE(n);
        SetUp();
        actor_counter() = u16(n - 1);
        for (int l = 0; l < 4; ++l) LineTint()[l].green = 1;
        Cpu in;
        in.a[6] = k_actor;
        run(0x048998, in);
        EXPECT_EQ(actor_counter(), n);
        for (int l = 0; l < 4; ++l) {
            EXPECT_EQ(LineTint()[l].red, (n >= 8 && n <= 15) ? 4 : 0) << l;
            EXPECT_EQ(LineTint()[l].green, 1) << l;
        }
    }
}

// Plane B at 3/16 of X on every line; plane A's line i from the sine
// table's high byte at (phase + D2 + 10 i) AND $3FE, shifted right 3.
TEST_F(ScenePictures, SearchlightWavesPlaneA)
{
    struct Case {
        std::int16_t x;
        std::uint32_t drift;
        std::uint16_t d2, phase;
        std::int16_t b, base;
    } cases[] = {
        {0, 0, 0, 0, 0, 0},
        {-5, 0xFFFFA000, 7, 0x3FE, -1, -2 + 0},  // -15/16 and -5/4 rounded down; the drift carries to 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        SetUp();
        plant_sine_table(rom);
        actor().x = u16(c.x);
        actor().saved_x = c.drift;
        actor_counter() = c.phase;
        Cpu in;
        in.a[6] = k_actor;
        in.d[2] = 0x55550000u | c.d2;
        in.d[7] = 0x77770000;
        const RunResult r = run(0x048656, in);
        EXPECT_EQ(actor_counter(), u16(c.phase + 2));
        EXPECT_EQ(actor().saved_x, c.drift + 0x6000);
        for (int i = 0; i < 224; ++i) ASSERT_EQ(LineScrollB()[i], u16(c.b)) << i;
        std::uint16_t p = u16(c.phase + 2 + c.d2);
        for (int i = 0; i < 224; ++i) {
            p &= 0x3FE;
            const std::int8_t sine = std::int8_t(mem_read8(k_sine_table + p));
            ASSERT_EQ(LineScrollA()[i], u16(c.base + (sine >> 3))) << i;
            p = u16(p + 10);
        }
        EXPECT_EQ(r.cpu.d[2], 0x55550000u | p);
        EXPECT_EQ(r.cpu.d[7], 0x7777FFFFu);
        EXPECT_EQ(r.cpu.d[0] & 0xFFFF, LineScrollA()[223]);
    }
}

// The camera takes the actor's whole Y, the layer is handed the distance
// to it and steps with A6 on the layer; plane B goes at half the camera's
// speed; line 3 takes the tint level and lines 0-2 its negative.
TEST_F(ScenePictures, SkyscraperScrollFollowsTheCamera)
{
    actor().y = 0x0123;
    CameraY() = 0x00450ABC;
    LayerA().y = 0x0100;
    PlaneBHScroll() = 0x7777;
    g_tint = 4;
    Cpu in;
    in.a[6] = k_actor;
    const RunResult r = run(0x048C36, in);
    EXPECT_EQ(g_log, (std::vector<std::string>{"step 000023 FFED9C", "planeA D0D0D0D"}));
    EXPECT_EQ(u32(CameraY().get()), 0x01230ABCu);
    EXPECT_EQ(PlaneBVScroll(), 0x0091);
    EXPECT_EQ(PlaneBHScroll(), 0);
    for (int l = 0; l < 4; ++l) {
        const s8 want = l == 3 ? 4 : -4;
        EXPECT_EQ(LineTint()[l].red, want) << l;
        EXPECT_EQ(LineTint()[l].green, want) << l;
        EXPECT_EQ(LineTint()[l].blue, want) << l;
    }
    EXPECT_EQ(r.cpu.d[0], 0x0E0E00FCu);
    EXPECT_EQ(r.cpu.d[1], 0xFFFFFF02u);
    EXPECT_EQ(r.cpu.a[6], k_actor);
}

TEST_F(ScenePictures, PlaneBFollowsTheDriver)
{
    CameraY() = 0x00500000;
    actor().x = 0x33;
    actor().y = 0x60;
    Cpu in;
    in.a[6] = k_actor;
    run(0x048CA6, in);
    EXPECT_EQ(PlaneBVScroll(), 0xFFF0);
    EXPECT_EQ(PlaneBHScroll(), 0x33);
}

// The countdown steps a grey into colour 1 of line 3; at 0 it reports the
// end and touches nothing.
TEST_F(ScenePictures, RooftopLightningCountsDownAGrey)
{
    constexpr std::uint32_t sprite = 0xFFFF9300;
    struct Case {
        std::uint16_t countdown, after;
        std::uint32_t d0;
        const char* cc;
        std::uint16_t colour;
    } cases[] = {
        {0, 0, 0x1234FFFF, "XN--C", 0x0BAD},
        {8, 7, 0x12340222, "-----", 0x0222},
        {1, 0, 0x12340000, "--Z--", 0x0000},
        {0x8000, 0x7FFF, 0x12340EEE, "-----", 0x0EEE},
        {0x8001, 0x8001, 0x12348000, "-N---", 0x0BAD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.countdown);
        SetUp();
        g_tint = -2;
        at<Vm2Sprite>(sprite)->var[0] = c.countdown;
        PalSource()[49] = 0x0BAD;
        Cpu in;
        in.a[5] = sprite;
        in.d[0] = 0x12340000;
        const RunResult r = run(0x048E80, in);
        EXPECT_EQ(at<Vm2Sprite>(sprite)->var[0], c.after);
        EXPECT_EQ(r.cpu.d[0], c.d0);
        Cpu flags;
        flags.cc(c.cc);
        EXPECT_EQ(r.cpu.sr & 0x1F, flags.sr & 0x1F);
        EXPECT_EQ(PalSource()[49], c.colour);
        EXPECT_EQ(LineTint()[3].changed, c.colour == 0x0BAD ? 0 : 0xFF);
        EXPECT_EQ(LineTint()[3].red, -2);
        EXPECT_EQ(LineTint()[0].blue, 2);
    }

    // From 32: level 14 four times, then 12, 10, ... 0 four times each; the
    // 33rd call reports the end.
    SetUp();
    at<Vm2Sprite>(sprite)->var[0] = 32;
    Cpu in;
    in.a[5] = sprite;
    for (int call = 0; call < 33; ++call) {
        SCOPED_TRACE(call);
        const RunResult r = run(0x048E80, in);
        if (call == 32) {
            EXPECT_NE(r.cpu.sr & 0x08, 0);
            break;
        }
        const unsigned level = 14 - 2 * unsigned(call / 4);
        EXPECT_EQ(r.cpu.d[1] & 0xFFFF, level);
        EXPECT_EQ(PalSource()[49], level * 0x111);
    }
}

// The narrators' text steps: the typewriter types on only while its flag
// is set; the buffer is uploaded every call and the script goes on.
TEST_F(ScenePictures, EndingTextStepsTypeWhileTheTypewriterRuns)
{
    struct Case {
        std::uint32_t routine, script;
        std::uint8_t typing;
    } cases[] = {{0x04A734, 0x04A74A, 0}, {0x04A734, 0x04A74A, 0xFF},
                 {0x04A5E8, 0x04A5FE, 0}, {0x04A5E8, 0x04A5FE, 0xFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.routine << " " << int(c.typing));
        SetUp();
        TypewriterOn() = c.typing;
        Cpu in;
        in.a[0] = 0x050000;
        in.d[6] = 0x00001111;
        in.d[7] = 0x00002222;
        const RunResult r = run(c.routine, in);
        std::vector<std::string> want;
        if (c.typing) want = {"text 050000", "upload 050020", "upload d6 0066E4", "upload d7 000007"};
        else want = {"upload 050000", "upload d6 001111", "upload d7 002222"};
        char script[32];
        std::snprintf(script, sizeof script, "script %06X", c.script);
        want.push_back(script);
        EXPECT_EQ(g_log, want);
        EXPECT_EQ(r.cpu.a[7], k_test_stack);
    }
}

}  // namespace
