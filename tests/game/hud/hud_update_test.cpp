// The HUD update's redraw cycle over stand-ins for the DMA reservation and
// the sprite frames, and the GO sign's phases frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/game/hud/hud_kit.h"
#include "tests/support/game_kit.h"

using namespace vt::test;
using hud_fake::Reserve;

namespace {

constexpr std::uint32_t k_init = 0x0110A2, k_update = 0x0112C8, k_ring = 0x011638, k_text = 0x011710;
constexpr std::uint32_t k_step_routines[6] = {0x011310, 0x011314, 0x011318, 0x01131C, 0x011320, 0x011324};
constexpr std::uint32_t k_p1 = 0xFFF650, k_p2 = 0xFFF690, k_buf = 0xFFEA24, k_step_word = 0xFFED64;
constexpr std::uint32_t k_go = 0xFFED72, k_go_update = 0x011A1C, k_keep_lock = 0xFFF4EC;
constexpr std::uint32_t k_lock = 0xFFDFC0, k_camera_x = 0xFFDFC4;

class HudUpdateTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        hud_fake::reset();
        rom.put32(0x011764, 0x011788);  // op 0: Halt, so every unplanted script halts
    }
    // HUD_Init with player 1 and 2 present; `score` clears text mode.
    void init(bool score)
    {
        ram.put8(k_p1 + 37, 0x01).put8(k_p2 + 37, 0x05);
        run(k_init);
        if (score)
            for (std::uint32_t rec : {k_p1, k_p2}) ram.put8(rec + 37, ram.get8(rec + 37) & 0x7F);
    }
    // One stage frame's HUD work after the sprite list reset; its calls
    // join those of the frames before.
    void frame()
    {
        ram.put16(0xFF9B54, 0x9B56).put16(0xFF9DD6, 0);
        run(k_update);
        frames_calls.insert(frames_calls.end(), calls().begin(), calls().end());
    }
    std::vector<std::uint32_t> steps_run() const
    {
        std::vector<std::uint32_t> s;
        for (std::uint32_t a : frames_calls)
            if (std::find(std::begin(k_step_routines), std::end(k_step_routines), a) != std::end(k_step_routines))
                s.push_back(a);
        return s;
    }
    long called(std::uint32_t a) const { return std::count(frames_calls.begin(), frames_calls.end(), a); }
    std::vector<std::uint32_t> frames_calls;
};

struct Entry {
    std::uint32_t step;
    std::uint16_t charge;
    std::vector<std::uint16_t> words;
};

}  // namespace

// 4, 8, 12, 16, 20, 8, 12: the fixed art once, then rings and panels;
// each step one slot, its charge and its seven words.
TEST_F(HudUpdateTest, TheRedrawCycleQueuesEachStepsDma)
{
    init(true);
    const std::vector<std::uint16_t> ring = {0x9390, 0x9400, 0x9512, 0x96F5, 0x977F};
    const std::vector<std::uint16_t> pan = {0x9320, 0x9401, 0x9512, 0x96F5, 0x977F};
    auto with = [](std::vector<std::uint16_t> w, std::uint32_t cmd) {
        w.push_back(std::uint16_t(cmd >> 16));
        w.push_back(std::uint16_t(cmd));
        return w;
    };
    const std::vector<Entry> want = {
        {0x011314, 21, {0x9350, 0x9401, 0x9529, 0x96C2, 0x9702, 0x4280, 0x0080}},
        {0x011318, 10, with(ring, 0x45200080)}, {0x01131C, 19, with(pan, 0x47600080)},
        {0x011320, 10, with(ring, 0x46400080)}, {0x011324, 19, with(pan, 0x49A00080)},
        {0x011318, 10, with(ring, 0x45200080)}, {0x01131C, 19, with(pan, 0x47600080)},
    };
    const std::uint16_t next[] = {8, 12, 16, 20, 8, 12, 16};
    for (std::size_t n = 0; n < want.size(); ++n) {
        SCOPED_TRACE(n);
        frames_calls.clear();
        hud_fake::reserves.clear();
        const std::uint32_t entry = hud_fake::next_entry;
        frame();
        EXPECT_EQ(steps_run(), std::vector<std::uint32_t>{want[n].step});
        EXPECT_EQ(hud_fake::reserves, (std::vector<Reserve>{{1, want[n].charge}}));
        for (std::size_t k = 0; k < 7; ++k) EXPECT_EQ(ram.get16(entry + 2 * k), want[n].words[k]) << k;
        EXPECT_EQ(ram.get16(0xFF991A), std::uint16_t(entry + 14));
        EXPECT_EQ(ram.get16(k_step_word), next[n]);
    }
}

// Text mode: no ring; a pending text drawn and sent once, its pointer
// cleared; none pending, nothing sent.
TEST_F(HudUpdateTest, TextModePanelsSendOnlyAPendingText)
{
    init(false);
    ram.bytes(0xFFF000, {'P', 'R', 'E', 'S', 'S', ' ', 'S', 'T', 'A', 'R', 'T', ' '});
    ram.put32(k_p1 + 26, 0xFFF000);
    for (int n = 0; n < 7; ++n) frame();
    EXPECT_EQ(called(k_ring), 0);
    EXPECT_EQ(called(k_text), 1);
    EXPECT_EQ(ram.get32(k_p1 + 26), 0u);
    EXPECT_EQ(hud_fake::reserves, (std::vector<Reserve>{{1, 21}, {1, 19}}));
}

// A refused fixed-art step parks the cycle at idle; refused ring and
// panel steps move on, a drawn text's pointer already cleared.
TEST_F(HudUpdateTest, RefusedReservations)
{
    init(false);
    hud_fake::refuse = true;
    for (int n = 0; n < 3; ++n) frame();
    EXPECT_EQ(steps_run(), (std::vector<std::uint32_t>{0x011314, 0x011310, 0x011310}));
    EXPECT_EQ(ram.get16(k_step_word), 0);

    frames_calls.clear();
    for (std::uint32_t rec : {k_p1, k_p2}) ram.put8(rec + 37, ram.get8(rec + 37) & 0x7F);
    ram.put8(k_p2 + 37, 0x85).put32(k_p2 + 26, 0xFFF000).put16(k_step_word, 8).put16(0xFF991A, 0x1234);
    for (int n = 0; n < 5; ++n) frame();
    EXPECT_EQ(steps_run(), (std::vector<std::uint32_t>{0x011318, 0x01131C, 0x011320, 0x011324, 0x011318}));
    EXPECT_EQ(ram.get32(k_p2 + 26), 0u);
    EXPECT_EQ(called(k_text), 1);
    EXPECT_EQ(ram.get16(0xFF991A), 0x1234);
}

// Score 0: player 1's digit in the first cell, player 2's in the last,
// the other five cleared; each bar from its own map and art.
TEST_F(HudUpdateTest, PanelStepsDrawTheScoreFromEitherSide)
{
    for (std::uint16_t d = 0; d < 10; ++d) rom.put16(0x058712 + 2 * d, std::uint16_t(100 + d));
    hud_test::plant_tiles(rom, 0x058AA2, 0xA1, 110);
    hud_test::plant_tiles(rom, 0x052512, 0xB1, 1);
    hud_test::plant_tiles(rom, 0x055592, 0xB2, 1);
    struct Case {
        std::uint32_t step, rec;
        int digit_cell;
        std::uint8_t bar_tag;
    };
    for (const Case& c : {Case{0x01131C, k_p1, 0, 0xB1}, {0x011324, k_p2, 5, 0xB2}}) {
        SCOPED_TRACE(c.digit_cell);
        hud_test::fill(ram, k_buf, 576, 0xEE);
        ram.put32(c.rec, 0).put8(c.rec + 37, 0x01);
        Cpu in;
        in.d[4] = 0xDDDD0000;
        RunResult r = run(c.step, in);
        for (int k = 0; k < 6; ++k) {
            const std::uint32_t cell = k_buf + 96u * k;
            if (k == c.digit_cell)
                EXPECT_TRUE(hud_test::is_tile(ram, cell, 0xA1, 100)) << k;
            else
                EXPECT_EQ(ram.get(cell, 32), std::vector<std::uint8_t>(32, 0)) << k;
            EXPECT_TRUE(hud_test::is_tile(ram, cell + 32, c.bar_tag, 0)) << k;
            EXPECT_TRUE(hud_test::is_tile(ram, cell + 64, c.bar_tag, 0)) << k;
        }
        EXPECT_EQ(r.cpu.a[6], c.rec);
        EXPECT_EQ(r.cpu.d[4] >> 16, c.rec == k_p1 ? 0u : 0xDDDDu);
    }
}

TEST_F(HudUpdateTest, AStepWordNamingNoRoutineIsFatal)
{
    ram.put16(0xFF9B54, 0x9B56).put16(k_step_word, 6);
    EXPECT_EXIT(run(k_update), ::testing::ExitedWithCode(5), "\\[rirur\\] flow: no C for code address \\$011316 ");
}

namespace {

class GoSignTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        hud_fake::reset();
        ram.put32(k_lock, 0x00A00000).put32(k_camera_x, 500u << 16);
    }
    std::int32_t speed() { return std::int32_t(ram.get32(k_go + 4)); }
    std::uint32_t x() { return ram.get32(k_go + 8); }
    std::int16_t timer() { return std::int16_t(ram.get16(k_go + 12)); }
    void frame() { run(k_go_update); }
    // Entered and standing, from a whole X.
    void standing()
    {
        ram.put32(k_go + 8, 0);
        run(0x0119EA);
        while (speed() != 0) frame();
    }
};

}  // namespace

// From 360 px with fraction 0: 39 frames of motion and the stop on the
// 40th at 283.21875, drawn at 315; the lock freed then unless kept.
TEST_F(GoSignTest, EntersDeceleratesAndStops)
{
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        SetUp();
        ram.put32(k_go + 8, 0x0123ABCD);
        RunResult r = run(keep ? 0x0119E4 : 0x0119EA, Cpu{}.cc("X----"));
        EXPECT_EQ(x(), 0x0168ABCDu);  // the fraction stays
        if (keep) {
            EXPECT_EQ(r.cpu.d[0], 0u);
            EXPECT_EQ(r.cpu.sr & 0x1F, 0x14);  // X kept, Z set
        }
        EXPECT_EQ(ram.get8(k_keep_lock), keep ? 0xFF : 0);
        EXPECT_EQ(speed(), -0x40000);
        EXPECT_EQ(timer(), -1);
        EXPECT_EQ(ram.get16(k_go + 14), 500);
        ram.put32(k_go + 8, 360u << 16);
        for (int n = 1; n <= 39; ++n) {
            frame();
            ASSERT_LT(speed(), 0) << n;
        }
        EXPECT_EQ(ram.get32(k_lock), 0x00A00000u);
        frame();
        EXPECT_EQ(speed(), 0);
        EXPECT_EQ(x(), 283u * 65536 + 14336);  // 283.21875
        EXPECT_EQ(ram.get32(k_lock), keep ? 0x00A00000u : 0u);
        ASSERT_EQ(hud_fake::drawn.size(), 40u);
        EXPECT_EQ(hud_fake::drawn.back().x, 315);
        EXPECT_EQ(hud_fake::drawn.back().y, 144);
        EXPECT_EQ(hud_fake::drawn.back().attr, 0x8000);
        EXPECT_EQ(std::count(hooks.calls.begin(), hooks.calls.end(), HookCall{"ws_hud_direct_begin", {5}}), 40);
    }
}

// Only a camera X past the one recorded makes a standing sign leave.
TEST_F(GoSignTest, TheSignLeavesOnceTheCameraHasPassed)
{
    standing();
    for (std::uint32_t camera : {500u << 16 | 0xFFFF, 499u << 16, 0u}) {
        ram.put32(k_camera_x, camera);
        for (int n = 0; n < 3; ++n) frame();
        EXPECT_EQ(speed(), 0);
        EXPECT_EQ(timer(), -1);
    }
    ram.put32(k_camera_x, 501u << 16);
    frame();
    EXPECT_EQ(speed(), 0x1A00);
    EXPECT_EQ(timer(), 71);
}

// A pause of 36 frames, 38 frames moving right, then the art given back
// without a draw, and nothing after that.
TEST_F(GoSignTest, PausesLeavesAndReleasesItsArt)
{
    standing();
    run(0x011A0C);
    hud_fake::drawn.clear();
    const std::uint32_t at = x();
    for (int n = 1; n <= 36; ++n) {
        frame();
        EXPECT_EQ(timer(), 71 - 2 * n) << n;
    }
    EXPECT_EQ(x(), at);
    for (int n = 1; n <= 38; ++n) frame();
    EXPECT_EQ(speed(), 0x3F600);
    EXPECT_EQ(hud_fake::drawn.size(), 74u);
    const std::uint16_t held = ram.get16(k_go);
    EXPECT_NE(held, 0);
    frame();
    EXPECT_EQ(timer(), 0);
    EXPECT_EQ(ram.get16(k_go), 0);
    EXPECT_EQ(hud_fake::released, std::vector<std::uint16_t>{held});
    EXPECT_EQ(hud_fake::drawn.size(), 74u);
    const std::vector<std::uint8_t> state = ram.get(k_go, 16);
    kit_reset();
    frame();
    EXPECT_EQ(ram.get(k_go, 16), state);
    EXPECT_EQ(calls(), std::vector<std::uint32_t>{k_go_update});
}

// The counter steps 1-31 (31 + 1 is 1), four steps a picture; a change
// that gives no frame skips the draw, not the motion.
TEST_F(GoSignTest, AnimationCounterAndFrames)
{
    struct Case {
        std::uint16_t before, after;
    };
    for (const Case& c : {Case{0, 1}, {3, 4}, {30, 31}, {31, 1}, {40, 10}}) {
        SCOPED_TRACE(c.before);
        hud_fake::reset();
        ram.put16(k_go, 0x2C92).put16(k_go + 2, c.before).put16(k_go + 12, 9);
        frame();
        EXPECT_EQ(ram.get16(k_go + 2), c.after);
        const std::uint16_t wanted = std::uint16_t(0x2C88 + 10 * (c.after >> 2));
        EXPECT_EQ(hud_fake::changes, (std::vector<hud_fake::Change>{{wanted, 0x2C92}}));
        EXPECT_EQ(ram.get16(k_go), wanted);
        ASSERT_EQ(hud_fake::drawn.size(), 1u);
        EXPECT_EQ(hud_fake::drawn[0].frame, 0x1DDB60u + wanted);
    }
    hud_fake::reset();
    hooks.reset();
    hud_fake::no_frame = true;
    ram.put32(k_go + 4, 0xFFFC0000).put32(k_go + 8, 360u << 16).put16(k_go + 12, 0xFFFF).put16(k_go + 2, 5);
    frame();
    EXPECT_EQ(ram.get16(k_go), 0);
    EXPECT_TRUE(hud_fake::drawn.empty());
    EXPECT_EQ(ram.get16(k_go + 2), 6);
    EXPECT_EQ(x(), (360u << 16) - 0x40000 + 0x1A00);
    EXPECT_TRUE(hooks.calls.empty());
}

TEST_F(GoSignTest, AnOffSignDoesNothing)
{
    hud_test::fill(ram, k_go, 16, 0x5A);
    ram.put16(k_go + 12, 0);
    const std::vector<std::uint8_t> state = ram.get(k_go, 16);
    run(k_go_update);
    EXPECT_EQ(ram.get(k_go, 16), state);
    EXPECT_EQ(calls(), std::vector<std::uint32_t>{k_go_update});
    EXPECT_TRUE(hooks.calls.empty());
    EXPECT_EQ(ram.get32(k_lock), 0x00A00000u);
}

// The wave scripts' callback: the plain start, D0 = 0 with Z set.
TEST_F(GoSignTest, TheCallbackStartsThePlainSign)
{
    ram.put8(k_keep_lock, 0xFF);
    Cpu in;
    in.d[0] = 0x12345678;
    RunResult r = run(0x0093D2, in.cc("XN-VC"));
    EXPECT_EQ(r.cpu.d[0], 0u);
    EXPECT_EQ(r.cpu.sr & 0x1F, 0x14);
    EXPECT_EQ(ram.get8(k_keep_lock), 0);
    EXPECT_EQ(timer(), -1);
    EXPECT_EQ(calls(), (std::vector<std::uint32_t>{0x0093D2}));
}
