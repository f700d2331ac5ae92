// The pause, the section skip, the debug menu and the free camera, over a
// V-int stand-in that hands the pads of each wait to the game's pad copy,
// and stand-ins for the exit fade, the sprite output, the terrain and the
// view update.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "game/framework/framework.h"
#include "game/players/players.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "machine/machine.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/support/game_kit.h"
#include "tests/support/rom_plants.h"

using namespace vt::test;

namespace {

// One V-int's pad copy: player 1's new presses and releases, then player
// 2's. After the last one every byte reads 0.
using VInt = std::array<std::uint8_t, 4>;
std::vector<VInt> g_vints;
std::size_t g_next = 0;
std::vector<std::string> g_log;

void note(const char* format, unsigned a = 0, unsigned b = 0, unsigned c = 0, unsigned d = 0, unsigned e = 0,
          unsigned f = 0)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, format, a, b, c, d, e, f);
    g_log.push_back(buf);
}

constexpr std::uint32_t k_menu = 0x01569C;
constexpr std::uint8_t kUp = 0x01, kDown = 0x02, kLeft = 0x04, kRight = 0x08, kB = 0x10, kC = 0x20, kA = 0x40,
                       kStart = 0x80;

}  // namespace

QZ_ROUTINE(0x007736, VInt_Handler, ())
{
    const VInt v = g_next < g_vints.size() ? g_vints[g_next] : VInt{};
    ++g_next;
    for (int p = 0; p < 2; ++p) {
        PadCopy()[p].pressed = v[2 * p];
        PadCopy()[p].released = v[2 * p + 1];
    }
    qz::flow::rte();
}
QZ_ROUTINE(0x009D0E, Scene_FadeOutExit, (qz::Flags* cc))
{
    (void)cc;
    note("fade-out busy=%02X", FrameBusy());
}
// The frame record named by the frame word.
QZ_ROUTINE(0x007EF6, Spr_ChangeFrame, (u32* d0, u16* d1, u32* d2, u32* d3, u32* a0, u32* a1))
{
    (void)d0, (void)d3, (void)a1;
    note("frame %d held %d", *d1, *d2 & 0xFFFF);
    *a0 = 0x070000u + *d1;
}
QZ_ROUTINE(0x007A4A, Spr_AddSorted,
           (u16* d0, u32* d1, u32* d2, u16 d4, u16 d5, u16 d6, u16 d7, u32 a0, u32 a1, u32 a2, qz::Flags* cc))
{
    (void)d0, (void)d1, (void)d2, (void)a1, (void)a2, (void)cc;
    note("sorted %d,%d %04X %04X %06X", d4, d5, d6, d7, a0);
}
QZ_ROUTINE(0x007D5E, Spr_DrawDirect,
           (u32* d0, u32* d1, u16* d2, u32* d3, u16 d4, u16 d5, u16* d6, u16* d7, u32* a0, u32* a1, u32* a2))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)d7, (void)a1, (void)a2;
    note("direct %d,%d %04X %06X", d4, d5, *d6, *a0);
}
// A wall at X = 300: the point stops there; Y moves freely.
QZ_ROUTINE(0x010DCA, Coll_MoveScene,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d0, (void)d3, (void)a0, (void)a1, (void)a2, (void)a3, (void)a4, (void)a5, (void)a6;
    note("terrain %d,%d by %d,%d masks %04X %04X", *d4 & 0xFFFF, *d5 & 0xFFFF, s16(*d1), s16(*d2), *d6 & 0xFFFF,
         *d7 & 0xFFFF);
    const s16 x = s16(s16(*d4) + s16(*d1));
    *d4 = u16(x > 300 ? 300 : x);
    *d5 = u16(*d5 + *d2);
}
QZ_ROUTINE(0x0093DC, Camera_UpdateView, (u32* d0, u32* d1, u32* d2))
{
    (void)d1, (void)d2;
    note("view d0=%04X pending=%d", *d0 & 0xFFFF, u16(LayerA().pending_x.get()));
}

namespace {

class Pause : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        g_vints.clear();
        g_next = 0;
        g_log.clear();
        plant_vectors(rom);
        g_machine.vdp.regs[1] = 0x24;  // mode 5, V-int on
        SectionId() = 0x0101;
        PlayerRecOf(0).flags = k_player_present;
        PlayerRecOf(1).flags = k_player_present;
        // Up, then A with B in one V-int, then Down.
        rom.bytes(0x009CDC, {kUp, kA | kB, kDown, 0});
    }
    RunResult pause(std::vector<VInt> vints, const Stops& stops = {})
    {
        g_vints = std::move(vints);
        Cpu in;
        in.sr = 0x2000;
        in.a[0] = 0x11111111;
        in.a[1] = 0x22222222;
        return run(0x009C50, in, stops);
    }
    // Player 1 has just pressed Start; the pause's first V-int releases it.
    RunResult pause_p1(std::vector<VInt> after_release, int stop_after = 0)
    {
        PadCopy()[0].pressed = kStart;
        std::vector<VInt> v{{0, kStart, 0, 0}};
        v.insert(v.end(), after_release.begin(), after_release.end());
        return pause(v, stop_after ? stop_at_vint(stop_after) : Stops{});
    }
};

TEST_F(Pause, NoPauseOutsideSectionsOrWhileFaded)
{
    struct Case {
        std::uint16_t section;
        std::int8_t shown;
    } cases[] = {{0x00FF, 0}, {0x0000, 0}, {0x0100, -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.section << " " << int(c.shown));
        SetUp();
        SectionId() = c.section;
        FadeShownLevel() = c.shown;
        PadCopy()[0].pressed = kStart;
        const RunResult r = pause({});
        EXPECT_EQ(r.cpu.a[0], 0x11111111u);
        EXPECT_EQ(r.cpu.a[1], 0x22222222u);
        EXPECT_EQ(vint_waits(), 0);
        EXPECT_EQ(FrameBusy(), 0);
    }
}

// Without a present player's Start nothing waits; A0 and A1 are left on
// player 2's pad copy and record.
TEST_F(Pause, NoStartOrAbsentPlayerReturnsAtOnce)
{
    for (int absent_starts = 0; absent_starts < 2; ++absent_starts) {
        SetUp();
        if (absent_starts) {
            PlayerRecOf(0).flags = 0;
            PadCopy()[0].pressed = kStart;
        }
        const RunResult r = pause({});
        EXPECT_EQ(r.cpu.a[0], 0xFFF630u);
        EXPECT_EQ(r.cpu.a[1], 0xFFF690u);
        EXPECT_EQ(vint_waits(), 0);
    }
}

// Both Starts in one V-int: player 1 pauses, and only player 1's Start
// ends the pause; player 2's presses do nothing.
TEST_F(Pause, PlayerOnePausesFirstAndOnlyThePauserResumes)
{
    PadCopy()[0].pressed = kStart;
    PadCopy()[1].pressed = kStart;
    const RunResult r = pause({{0, kStart, kStart, 0}, {0, 0, kStart, 0}, {0, 0, kUp, 0}, {kStart, 0, kStart, 0}});
    EXPECT_EQ(r.end, End::returned);
    EXPECT_EQ(g_next, 4u);
    EXPECT_EQ(r.cpu.a[0], 0xFFF62Cu);
    EXPECT_EQ(r.cpu.a[1], 0x009CDCu);
    EXPECT_EQ(FrameBusy(), 0);
    EXPECT_EQ(JoinLock(), 0);

    // Player 2 alone pauses with its own copy.
    SetUp();
    PadCopy()[1].pressed = kStart;
    const RunResult r2 = pause({{kStart, 0, 0, kStart}, {kStart, 0, 0, 0}, {0, 0, kStart | kC, 0}});
    EXPECT_EQ(g_next, 3u);
    EXPECT_EQ(r2.cpu.a[0], 0xFFF630u);
}

// The pause proper begins with the V-int in which Start is released: a
// Start read before it does not end the pause, one read in it does.
TEST_F(Pause, TheLoopBeginsWhenStartIsReleased)
{
    struct Case {
        std::vector<VInt> vints;
        std::size_t taken;
    } cases[] = {
        {{{0, 0, 0, 0}, {kStart, 0, 0, 0}, {0, kStart, 0, 0}, {kStart, 0, 0, 0}}, 4},
        {{{kStart, kStart, 0, 0}}, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        PadCopy()[0].pressed = kStart;
        const RunResult r = pause(c.vints);
        EXPECT_EQ(r.end, End::returned);
        EXPECT_EQ(g_next, c.taken);
        EXPECT_EQ(FrameBusy(), 0);
    }
}

// Sequences of V-ints after the release (new presses of player 1 only):
// whether the section is skipped, or the pause still waits at the end.
TEST_F(Pause, SkipSequenceMatchesWholeBytes)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> presses;
        bool skipped;
    } cases[] = {
        {"exact", {kUp, 0, kA | kB, 0, kDown, 0}, true},
        {"no release between steps", {kUp, kA | kB, 0, kA | kB, 0, kDown, 0}, true},
        {"two buttons in two V-ints", {kUp, 0, kA, kB, 0, kDown, 0}, false},
        {"extra button in a step", {kUp, 0, kA | kB | kC, 0, kDown, 0}, false},
        {"wrong button restarts", {kUp, 0, kDown, 0, kA | kB, 0, kDown, 0}, false},
        {"wrong button equal to the first step counts", {kUp, 0, kUp, 0, kA | kB, 0, kDown, 0}, true},
        {"miss right after a miss", {kLeft, kUp, 0, kA | kB, 0, kDown, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        std::vector<VInt> v;
        for (std::uint8_t p : c.presses) v.push_back({p, 0, 0, 0});
        const RunResult r = pause_p1(v, int(v.size()) + 3);
        if (c.skipped) {
            EXPECT_EQ(r.end, End::returned);
            EXPECT_EQ(JoinLock(), 0xFF);
            EXPECT_EQ(g_log, std::vector<std::string>{"fade-out busy=FF"});
            EXPECT_EQ(FrameBusy(), 0);
            EXPECT_EQ(r.cpu.a[1], 0x009CDFu);
            EXPECT_EQ(r.cpu.a[0], 0xFFF62Cu);
            EXPECT_EQ(g_next, v.size() + 1);
        } else {
            EXPECT_EQ(r.end, End::vint_wait);
            EXPECT_EQ(JoinLock(), 0);
            EXPECT_TRUE(g_log.empty());
            EXPECT_EQ(FrameBusy(), 0xFF);
        }
        EXPECT_EQ(calls_of(k_menu), 0);
    }
}

// Start with other buttons ends the pause without looking at the
// sequence, even in the middle of it.
TEST_F(Pause, StartWithOtherButtonsResumes)
{
    const RunResult r = pause_p1({{kUp, 0, 0, 0}, {0, 0, 0, 0}, {kStart | kA | kB, 0, 0, 0}});
    EXPECT_EQ(r.end, End::returned);
    EXPECT_EQ(r.cpu.a[1], 0x009CDDu);
    EXPECT_EQ(JoinLock(), 0);
    EXPECT_TRUE(g_log.empty());
}

// With the debug word set the menu takes over once Start is released,
// with the pauser's pad copy and record.
TEST_F(Pause, DebugWordOpensTheMenu)
{
    DebugEnable() = 1;
    PadCopy()[1].pressed = kStart;
    const RunResult r = pause({{0, 0, 0, 0}, {0, 0, 0, kStart}}, stop_at(k_menu));
    EXPECT_EQ(r.end, End::address);
    EXPECT_EQ(g_next, 2u);
    EXPECT_EQ(r.cpu.a[0], 0xFFF630u);
    EXPECT_EQ(r.cpu.a[1], 0xFFF690u);
    EXPECT_EQ(FrameBusy(), 0xFF);
}

// --- the debug menu ---

class DebugMenu : public Pause {
protected:
    RunResult menu(std::uint8_t pressed, std::vector<VInt> vints = {})
    {
        PadCopy()[0].pressed = pressed;
        g_vints = std::move(vints);
        Cpu in;
        in.sr = 0x2000;
        in.a[0] = 0xFFFFF62C;
        in.a[1] = 0xFFF650;
        return run(k_menu, in);
    }
    static constexpr std::uint32_t k_p1_object = 0xFFFF9400, k_p2_object = 0xFFFF9500;
};

// A and B together act as A alone; Start resumes; with nothing pressed the
// menu waits, each frame naming its pad again.
TEST_F(DebugMenu, ButtonsActInTheirOrder)
{
    struct Case {
        std::uint8_t pressed;
        std::uint8_t slow, free_cam;
        std::size_t waits;
    } cases[] = {
        {kA | kB, 0xFF, 0, 0}, {kA | kStart | kC, 0xFF, 0, 0}, {kStart, 0, 0, 0}, {0, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.pressed));
        SetUp();
        const RunResult r = menu(c.pressed, {{0, 0, 0, 0}, {kStart, 0, 0, 0}});
        EXPECT_EQ(r.end, End::returned);
        EXPECT_EQ(SlowMotion(), c.slow);
        EXPECT_EQ(FreeCamera(), c.free_cam);
        EXPECT_EQ(g_next, c.waits);
        EXPECT_EQ(FrameBusy(), 0);
        EXPECT_EQ(DebugCursor().pad, 0xF62C);
    }
}

// B turns the free camera on with the cursor at the view's middle; C ends
// the section through the exit fade without locking joins.
TEST_F(DebugMenu, FreeCameraOnCentresTheCursorAndCEndsTheSection)
{
    CameraX() = 0x01000080;
    CameraY() = 0x00200040;
    DebugCursor().x = 0x00000123;
    DebugCursor().y = 0x00000456;
    menu(kB);
    EXPECT_EQ(FreeCamera(), 0xFF);
    EXPECT_EQ(u32(DebugCursor().x), 0x01A00123u);
    EXPECT_EQ(u32(DebugCursor().y), 0x00900456u);

    SetUp();
    const RunResult r = menu(kC);
    EXPECT_EQ(r.end, End::returned);
    EXPECT_EQ(g_log, std::vector<std::string>{"fade-out busy=00"});
    EXPECT_EQ(JoinLock(), 0);
}

// B turning the free camera off moves the present players' objects to the
// cursor's whole pixels; an absent player's object stays.
TEST_F(DebugMenu, FreeCameraOffPlacesPresentPlayers)
{
    FreeCamera() = 0xFF;
    PlayerRecOf(1).flags = 0;
    PlayerRecOf(0).object = u16(k_p1_object);
    PlayerRecOf(1).object = u16(k_p2_object);
    *at<qz::mem<u32>>(k_p1_object + 62) = 0x00050006;
    *at<qz::mem<u32>>(k_p2_object + 62) = 0x00070008;
    DebugCursor().x = 0x0140FFFF;
    DebugCursor().y = 0x00A00001;
    const RunResult r = menu(kB);
    EXPECT_EQ(FreeCamera(), 0);
    EXPECT_EQ(*at<qz::mem<u32>>(k_p1_object + 62), 0x01400006u);
    EXPECT_EQ(*at<qz::mem<u16>>(k_p1_object + 66), 0x00A0);
    EXPECT_EQ(*at<qz::mem<u32>>(k_p2_object + 62), 0x00070008u);
    EXPECT_EQ(r.cpu.a[1], 0xFFF690u);
}

// --- the free camera ---

class FreeCam : public Pause {
protected:
    void SetUp() override
    {
        Pause::SetUp();
        DebugCursor().pad = 0xF62C;
        CameraX() = 0x00400000;
        CameraY() = 0x00100000;
        DebugCursor().x = 0x00E00000;  // the view's middle
        DebugCursor().y = 0x00800000;
    }
    RunResult step(std::uint8_t held, std::uint8_t pressed = 0)
    {
        g_log.clear();
        PadCopy()[0].held = held;
        PadCopy()[0].pressed = pressed;
        return run(0x015730);
    }
};

// From rest the cursor moves 0 in the first frame, then 1/8 pixel more each
// frame up to 4 pixels; a release stops it at once.
TEST_F(FreeCam, HeldDirectionAccelerates)
{
    std::uint32_t x = DebugCursor().x, y = DebugCursor().y;
    for (int frame = 0; frame < 40; ++frame) {
        SCOPED_TRACE(frame);
        step(kRight | kUp);
        const std::uint32_t want = std::min<std::uint32_t>(0x2000u * std::uint32_t(frame), 0x40000u);
        EXPECT_EQ(DebugCursor().x - x, want);
        EXPECT_EQ(y - DebugCursor().y, want);
        x = DebugCursor().x;
        y = DebugCursor().y;
    }
    step(0);
    EXPECT_EQ(DebugCursor().x, x);
    EXPECT_EQ(DebugCursor().speed, 0u);
    step(kLeft);
    step(kLeft);
    EXPECT_EQ(x - DebugCursor().x, 0x2000u);
}

// With A held the whole pixels move through the terrain, the fractions
// freely.
TEST_F(FreeCam, AHeldMovesAgainstTheTerrain)
{
    DebugCursor().x = 0x012A8000;  // 298.5
    DebugCursor().speed = 0x40000;
    step(kRight | kDown | kA);
    EXPECT_EQ(g_log.front(), "terrain 298,128 by 4,4 masks FFFF FFFF");
    EXPECT_EQ(u32(DebugCursor().x), 0x012C8000u);
    EXPECT_EQ(u32(DebugCursor().y), 0x00840000u);
}

// The camera follows the cursor (or the lock) only to the right, 4 pixels
// a frame at most, and hands its move to layer A.
TEST_F(FreeCam, ViewFollowsToTheRightOnly)
{
    struct Case {
        std::int16_t cursor_from_middle;
        std::uint32_t lock;
        std::int16_t moved;
    } cases[] = {{-10, 0, 0}, {0, 0, 0}, {2, 0, 2}, {50, 0, 4}, {-50, 0x00E30000, 3}, {50, 0x00E10000, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cursor_from_middle);
        SetUp();
        CameraX() = 0x00400123;
        LayerA().x = 0x3E;
        CameraLock() = c.lock;
        DebugCursor().x = u32(0xE0 + c.cursor_from_middle) << 16;
        step(0);
        EXPECT_EQ(u32(CameraX().get()), (u32(0x40 + c.moved) << 16) | 0x123);
        char want[64];
        std::snprintf(want, sizeof want, "view d0=%04X pending=%d", 0x40 + c.moved - 0x3E, 0x40 + c.moved - 0x3E);
        EXPECT_EQ(g_log.back(), want);
    }
}

TEST_F(FreeCam, CTogglesTheLock)
{
    step(0, kC);
    EXPECT_EQ(CameraLock(), 0x00E00000u);
    step(0, kC);
    EXPECT_EQ(CameraLock(), 0u);
}

// The cursor's two sprites, then nine words of four digits each: the first
// is the lock's whole part, the second the cursor's distance from the
// view's middle.
TEST_F(FreeCam, DrawsTheCursorAndItsNumbers)
{
    DebugCursor().x = 0x00E5C000;
    CameraLock() = 0x12AB0000;
    DebugCursor().cursor_frame = 7;
    step(0);
    ASSERT_GE(g_log.size(), 4u + 9 * 8);
    EXPECT_EQ(std::vector<std::string>(g_log.begin(), g_log.begin() + 4),
              (std::vector<std::string>{"frame 170 held 7", "sorted 229,128 8000 7FFF 0700AA", "frame 180 held 170",
                                        "sorted 224,128 8000 7FFF 0700B4"}));
    EXPECT_EQ(DebugCursor().x16, 224);
    EXPECT_EQ(DebugCursor().y16, 128);
    auto digit_frames = [&](int word) {
        std::vector<std::string> got;
        for (int i = 0; i < 4; ++i) got.push_back(g_log[std::size_t(4 + 8 * word + 2 * i)]);
        return got;
    };
    // Lock $12AB; the cursor 5 pixels right of the middle: $0005.
    EXPECT_EQ(digit_frames(0), (std::vector<std::string>{"frame 20 held 0", "frame 30 held 20", "frame 110 held 30",
                                                         "frame 120 held 110"}));
    EXPECT_EQ(digit_frames(1), (std::vector<std::string>{"frame 10 held 120", "frame 10 held 10", "frame 10 held 10",
                                                         "frame 60 held 10"}));
}

// Each byte as two digits, high first, 8 pixels apart from column x 8 + 32,
// row x 8 + 32; A6 ends past the bytes.
TEST_F(FreeCam, HexBytesAsDigitSprites)
{
    *at<qz::mem<u16>>(0xFFFF9000) = 0x1FA0;
    DebugCursor().digit_frame = 50;
    Cpu in;
    in.d[0] = 0x00000203;
    in.d[1] = 2;
    in.a[6] = 0xFFFF9000;
    const RunResult r = run(0x015940, in);
    EXPECT_EQ(g_log, (std::vector<std::string>{
                         "frame 20 held 50", "direct 56,48 8000 070014", "frame 160 held 20", "direct 64,48 8000 0700A0",
                         "frame 110 held 160", "direct 72,48 8000 07006E", "frame 10 held 110",
                         "direct 80,48 8000 07000A"}));
    EXPECT_EQ(r.cpu.a[6], 0xFFFF9002u);
    EXPECT_EQ(DebugCursor().digit_frame, 10);
}

}  // namespace
