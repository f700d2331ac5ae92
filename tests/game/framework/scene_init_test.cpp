// Scene set-up from synthetic descriptors over stand-ins of the object,
// art-cache, world and HUD routines, with the real VDP set-up and clears;
// and the memory clear.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "game/framework/framework.h"
#include "game/objects/objects.h"
#include "game/players/players.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "machine/machine.h"
#include "qz_routines.h"
#include "tests/game/framework/frame_stand_ins.h"
#include "tests/support/rom_plants.h"

using namespace vt::test;
using frame_test::object_block;
using frame_test::stand_ins;

namespace {

constexpr std::uint32_t k_init_common = 0x009AAC, k_init_plain = 0x009AA4, k_init_stage = 0x0099D4,
                        k_mem_clear = 0x00999E;
constexpr std::uint32_t k_desc = 0x052000, k_regs = 0x052100, k_setup = 0x051200;

// What the scene's set-up routine saw, and what it does besides.
struct SetupSaw {
    int runs = 0;
    std::uint16_t section = 0;
    std::uint8_t lock = 0, busy = 0;
    std::size_t hooks = 0;
};
SetupSaw g_setup;
std::function<void()> g_setup_body;

class SceneInit : public frame_test::FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        g_setup = SetupSaw{};
        g_setup_body = nullptr;
        for (int n = 0; n < 19; ++n) regs[std::size_t(n)] = std::uint8_t(0x40 + n);
        regs[1] = 0x64;  // mode 5, display and V-int on
        plant_vdp_regs(rom, k_regs, regs);
        desc.regs = k_regs;
        desc.setup = 0xFF000000 | k_setup;  // only the low 24 bits count
        desc.art_blocks = 24;
        for (int i = 0; i < 8; ++i) in.d[i] = 0x01010101u * std::uint32_t(i + 1);
        for (int i = 0; i < 7; ++i) in.a[i] = 0x00FF2000u + 0x10u * std::uint32_t(i);
        in.a[6] = k_desc;
    }
    std::array<std::uint8_t, 19> regs;
    SceneDescPlant desc;
    Cpu in;
};

}  // namespace

// Scribbles on registers, which the set-up restores after it.
QZ_ROUTINE(0x051200, T_SceneSetup, (u32* d2, u32* d3, u32* a5))
{
    ++g_setup.runs;
    g_setup.section = SectionId();
    g_setup.lock = VIntLock();
    g_setup.busy = FrameBusy();
    *d2 = *d3 = *a5 = 0xBAD0BAD0;
    if (g_setup_body) g_setup_body();
}

// The common set-up on RAM full of $A5: the scene part cleared exactly,
// the video chip's memories and registers, the lists and the pool, the
// descriptor's fields, the neutral callback; the registers it names and no
// others.
TEST_F(SceneInit, CommonSetUpClearsTheSceneAndAppliesTheDescriptor)
{
    for (std::uint32_t a = 0xFF0000; a < 0x1000000; a += 4) ram.put32(a, 0xA5A5A5A5);
    desc.section = 0x1300;
    desc.dma_budget = 0x1234;
    desc.sprite_attr = 0x6000;
    desc.shadow = 1;
    desc.left_mask = 0xFF;
    plant_scene_desc(rom, k_desc, desc);
    for (auto& c : g_machine.vdp.cram) c = 0x0222;
    FadeLevel() = 0;
    std::vector<std::pair<std::uint32_t, std::size_t>> hooks_at;
    const RunResult r = run(k_init_common, in, stop_when([&](std::uint32_t a) {
        hooks_at.push_back({a, hooks.calls.size()});
        return false;
    }));
    EXPECT_EQ(r.end, End::returned);

    EXPECT_EQ(port_lines().substr(0, 32), "W16 C00004 8004\nW16 C00004 8F02\n");
    const std::vector<std::uint32_t> order = {k_init_common, 0x00ADFC, 0x00ADE8, 0x00ADA6, 0x00ADD4, 0x00AE10,
                                              0x008B26,      0x0088C2, 0x0086E6, 0x008C1A, 0x007836, 0x012CC6,
                                              0x008514,      0x00AE2C, k_setup};
    EXPECT_EQ(calls(), order);
    // ws_scene_begin comes after the lists and before the descriptor's fields.
    ASSERT_EQ(hooks_at.size(), order.size());
    ASSERT_GE(hooks.calls.size(), 1u);
    EXPECT_EQ(hooks.calls.back(), (HookCall{"ws_scene_begin", {k_desc}}));
    EXPECT_EQ(hooks_at[11].second, hooks.calls.size() - 1);  // not yet at the tile queue's reset
    EXPECT_EQ(hooks_at[12].second, hooks.calls.size());      // done at the art cache's

    EXPECT_EQ(g_setup.runs, 1);
    EXPECT_EQ(g_setup.section, 0x1300);
    EXPECT_EQ(g_setup.lock, 1);
    EXPECT_EQ(g_setup.busy, 0xFF);
    EXPECT_EQ(stand_ins().pool_blocks, 140);
    EXPECT_EQ(stand_ins().pool_base, 0xFFAD54u);
    EXPECT_EQ(stand_ins().art_blocks, 24);
    for (int n = 0; n < 19; ++n) EXPECT_EQ(vdp_reg(n), regs[std::size_t(n)]) << n;
    EXPECT_EQ(cram(0), 0);

    // Every byte of the scene part is 0 but those the set-up writes last;
    // outside it only the locks, the callback, the exit code, the section
    // and the stack below $FFFE00 change.
    std::vector<std::uint8_t> want(0x10000, 0xA5);
    for (std::uint32_t o = 0x8000; o < 0xF5F8; ++o) want[o] = 0;
    auto put = [&](std::uint32_t a, std::initializer_list<std::uint8_t> b) {
        for (std::uint8_t v : b) want[a++ & 0xFFFF] = v;
    };
    for (std::uint32_t i = 0; i < 16; ++i) put(0xFFE092 + 4 * i, {0x00, 0xFF, 0x00, 0x00});
    put(0xFF9914, {0x12, 0x34});
    put(0xFF9916, {0x00, 0x00, 0x00, 0x28, 0x99, 0x1C});  // the DMA queue's reset (its budget still 0)
    put(0xFFF703, {0x00});                                 // FadeLevel as the test set it
    put(0xFFDFBE, {0x60, 0x00});
    put(0xFFF4C2, {0x01});
    put(0xFFF4E8, {0xFF});
    put(0xFFDEBC, {0, 0, 1, 0});
    put(0xFF9B4C, {0x01, 0x00, 0x00, 0x60, 0x01, 0x60, 0x00, 0x60});
    put(0xFFF6FC, {0x01});
    put(0xFFF6FB, {0xFF});
    put(0xFFF604, {0x00, 0x00, 0x9C, 0xE6});
    put(0xFFF608, {0x00, 0x00});
    put(0xFFF602, {0x13, 0x00});
    const std::vector<std::uint8_t> got = ram.get(0xFF0000, 0x10000);
    for (std::uint32_t o = 0; o < 0x10000; ++o) {
        if (o >= 0xFD00 && o < 0xFE00) continue;  // the stack
        if (got[o] != want[o]) {
            ADD_FAILURE() << std::hex << "$FF" << o << ": " << int(got[o]) << ", want " << int(want[o]);
            break;
        }
    }

    Cpu out = in;
    out.d[0] = (in.d[0] & 0xFFFF0000) | 0x9300 | regs[18];  // as the register load leaves it
    out.d[1] = (in.d[1] & 0xFFFF0000) | 24;
    out.a[4] = 0;  // from the tile queue's reset
    out.a[6] = k_desc + 18;
    out.sr = r.cpu.sr;
    EXPECT_TRUE(same_cpu(out, r.cpu));
}

// The plain set-up: a section word of 0 leaves SectionId; colour memory
// white exactly when FadeLevel is above 13 (signed), and the fade-in then
// starts from white; A6 past the descriptor.
TEST_F(SceneInit, PlainSetUpKeepsOrSetsTheSectionAndStartsTheFadeIn)
{
    struct Case {
        std::uint16_t section;
        std::int8_t fade;
        std::uint16_t want_section;
        bool white;
    } cases[] = {
        {0x0000, 0, 0x0042, false},  {0x1300, 13, 0x1300, false}, {0x1300, 14, 0x1300, true},
        {0x0001, 127, 0x0001, true}, {0x0000, -128, 0x0042, false}, {0x0000, -14, 0x0042, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.section << " " << int(c.fade));
        SetUp();
        desc.section = c.section;
        plant_scene_desc(rom, k_desc, desc);
        SectionId() = 0x0042;
        FadeLevel() = c.fade;
        const RunResult r = run(k_init_plain, in);
        EXPECT_EQ(r.end, End::returned);
        EXPECT_EQ(g_setup.section, c.want_section);
        EXPECT_EQ(SectionId(), c.want_section);
        EXPECT_EQ(cram(0), c.white ? 0x0EEE : 0);
        EXPECT_EQ(cram(63), c.white ? 0x0EEE : 0);
        EXPECT_EQ(calls().back(), 0x00A9F6u);
        EXPECT_EQ(r.cpu.d[0] & 0xFF, c.white ? 14u : 0xF2u);
        EXPECT_EQ(r.cpu.a[6], k_desc + 18);
        EXPECT_EQ(r.cpu.a[7], k_test_stack);
    }
}

// The stage set-up: play area, panel words, start positions and camera as
// whole-pixel words (fractions kept), both player objects linked with
// their records whether the player is present or not, the present flag
// noted, the game-over watch, the HUD, then the fade-in.
TEST_F(SceneInit, StageSetUpPlacesPlayersCameraAndArea)
{
    struct Case {
        std::uint8_t p1_flags, p2_flags, p1_after, p2_after;
    } cases[] = {
        {0x09, 0x05, 0x0B, 0x07},
        {0x01, 0xC8, 0x03, 0xC8},
        {0xCA, 0x01, 0xCA, 0x03},
        {0x00, 0x02, 0x00, 0x02},
    };
    StageDescPlant sd;
    static_cast<SceneDescPlant&>(sd) = desc;
    sd.area_left = 100, sd.area_right = 420, sd.area_top = -16, sd.area_bottom = 208;
    sd.p1_panel[0] = 100, sd.p1_panel[1] = 50, sd.p2_panel[0] = 100, sd.p2_panel[1] = -2;
    sd.p1_start[0] = 40, sd.p1_start[1] = 150, sd.p2_start[0] = -30, sd.p2_start[1] = 160;
    sd.join_x = 24, sd.join_y = 176, sd.mode = 3;
    sd.terrain_air = 0x00010E20, sd.terrain_ground = 0x00010E46;
    sd.camera_x = 512, sd.camera_y = -8;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.p1_flags) << " " << int(c.p2_flags));
        SetUp();
        plant_stage_desc(rom, k_desc, sd);
        ram.put8(0xFFF675, c.p1_flags).put8(0xFFF6B5, c.p2_flags);
        for (std::uint32_t rec : {0xFFF650u, 0xFFF690u}) ram.put32(rec + 46, 0x77771111).put32(rec + 50, 0x77772222);
        // Fractions the scene's own set-up leaves in the area and the camera.
        g_setup_body = [] {
            for (std::uint32_t a : {0xFFDFE8u, 0xFFDFECu, 0xFFDFC4u, 0xFFDFC8u}) *at<qz::mem<u32>>(a) = 0x0000ABCD;
        };
        const RunResult r = run(k_init_stage, in);
        EXPECT_EQ(r.end, End::returned);

        EXPECT_EQ(ram.get32(0xFFDFE8), 0x0064ABCDu);
        EXPECT_EQ(ram.get32(0xFFDFEC), 0xFFF0ABCDu);
        EXPECT_EQ(PlayAreaWidth(), 320);
        EXPECT_EQ(PlayAreaHeight(), 224);
        EXPECT_EQ(ram.get32(0xFFDFC4), 0x0200ABCDu);
        EXPECT_EQ(ram.get32(0xFFDFC8), 0xFFF8ABCDu);
        const std::uint16_t panels[2][2] = {{108, 58}, {312, 6}};
        const std::uint32_t xy[2][2] = {{0x00281111, 0x00962222}, {0xFFE21111, 0x00A02222}};
        const std::uint8_t flags[2] = {c.p1_after, c.p2_after};
        for (int p = 0; p < 2; ++p) {
            SCOPED_TRACE(p);
            const std::uint32_t rec = p ? 0xFFF690 : 0xFFF650, obj = object_block(p);
            EXPECT_EQ(ram.get16(rec + 10), panels[p][0]);
            EXPECT_EQ(ram.get16(rec + 12), panels[p][1]);
            EXPECT_EQ(ram.get32(rec + 46), xy[p][0]);
            EXPECT_EQ(ram.get32(rec + 50), xy[p][1]);
            EXPECT_EQ(ram.get8(rec + 37), flags[p]);
            EXPECT_EQ(ram.get16(rec + 44), obj & 0xFFFF);
            EXPECT_EQ(ram.get32(obj + 30), 0x00FF0000u | (rec & 0xFFFF));
            EXPECT_EQ(ram.get32(obj), 0x000101CEu);
        }
        EXPECT_EQ(JoinPointX(), 24);
        EXPECT_EQ(JoinPointY(), 176);
        EXPECT_EQ(SectionMode(), 3);
        EXPECT_EQ(TerrainRoutines()[0], 0x00010E20u);
        EXPECT_EQ(TerrainRoutines()[1], 0x00010E46u);
        EXPECT_EQ(FrameCallbackFn(), 0x009D72u);
        const std::vector<std::uint32_t> tail(calls().end() - 4, calls().end());
        EXPECT_EQ(tail, (std::vector<std::uint32_t>{0x0089CA, 0x0089CA, 0x0110A2, 0x00A9F6}));

        Cpu out = in;
        out.d[0] = 0x000000F2;  // +8 on the panel word, then the fade-in's start level in the low byte
        out.d[1] = 0x0000003A;
        out.d[2] = 0x00000138;
        out.d[3] = 0xFFFF0006;  // the low word only: -2 + 8
        out.d[4] = 40;
        out.d[5] = 150;
        out.d[6] = 0xFFFFFFE2;
        out.d[7] = 160;
        out.a[0] = 0x00FFF690;
        out.a[2] = object_block(0);
        out.a[3] = object_block(1);
        out.a[4] = 0;
        out.a[6] = k_desc + 60;
        out.sr = r.cpu.sr;
        EXPECT_TRUE(same_cpu(out, r.cpu));
    }
}

// A scene set-up routine that used the pool up leaves no block for a
// player object: a clear end instead of a player linked to nothing.
TEST_F(SceneInit, StageSetUpWithoutPoolBlocksIsFatal)
{
    StageDescPlant sd;
    static_cast<SceneDescPlant&>(sd) = desc;
    plant_stage_desc(rom, k_desc, sd);
    stand_ins().objects_left = 1;
    EXPECT_EXIT(run(k_init_stage, in), ::testing::ExitedWithCode(5),
                fatal_exactly("Scene_InitStage: the object pool has no block left for player 2's object",
                              k_init_stage));
}

// Runs of 32 bytes as longs, then words, then the odd byte; exactly n bytes
// from A0; D7.w $FFFF and D6.w = n AND 1, their high words kept.
TEST_F(SceneInit, MemClearClearsExactlyTheCount)
{
    struct Case {
        std::uint32_t a0;
        std::uint16_t n;
        std::uint32_t words_at, byte_at;  // where the word part and the odd byte begin (0: none)
    } cases[] = {
        {0xFF8000, 30200, 0xFF8000 + 943 * 32, 0},
        {0xFF9001, 1, 0, 0xFF9001},
        {0xFF9000, 0, 0, 0},
        {0xFF9000, 33, 0, 0xFF9020},
        {0xFF9000, 62, 0xFF9020, 0},
        {0xFFFFA000, 3, 0xFFFFA000, 0xFFFFA002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        SetUp();
        for (std::uint32_t a = 0xFF7F00; a < 0x1000000; a += 4) ram.put32(a, 0xA5A5A5A5);
        Cpu mc;
        mc.a[0] = c.a0;
        mc.d[6] = 0x12345678;
        mc.d[7] = 0xABCD0000 | c.n;
        const RunResult r = run(k_mem_clear, mc);
        const std::uint32_t from = c.a0 & 0xFFFFFF, to = from + c.n;
        EXPECT_EQ(ram.get8(from - 1), 0xA5);
        EXPECT_EQ(ram.get8(to), 0xA5);
        std::uint32_t nonzero = 0;
        for (std::uint32_t a = from; a < to; ++a) nonzero += ram.get8(a) != 0;
        EXPECT_EQ(nonzero, 0u);
        if (c.n >= 32) {
            EXPECT_EQ(ram.tag(from), 0x40);  // a long
        }
        if (c.words_at) {
            EXPECT_EQ(ram.tag(c.words_at), 0x20);
        }
        if (c.byte_at) {
            EXPECT_EQ(ram.tag(c.byte_at), 0);
        }
        Cpu want = mc;
        want.d[6] = 0x12340000u | (c.n & 1u);
        want.d[7] = 0xABCDFFFF;
        EXPECT_TRUE(same_cpu(want, r.cpu));
    }
}
