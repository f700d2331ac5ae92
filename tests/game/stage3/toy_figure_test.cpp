// Toy figures: the four frame pickers over the shared drawing step (the
// direction, the look, the attribute, the frame change and the queue), the
// tumble divisor, and the figure effects' spin and end at the view's edge.
#include <gtest/gtest.h>

#include <vector>

#include "qz_routines.h"
#include "tests/game/sprites/sprite_stand_ins.h"
#include "tests/game/stage3/toy_frames.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_obj = 0xFFFF9000, k_motion = 0xFFFF9100, k_block = 0xFFFF9200, k_sprite = 0xFFFF9300,
                        k_shown = 0xFFFF9400, k_fx = 0xFFFF9500;
constexpr std::uint32_t k_script = 0x061000, k_frame_count = 0xFFFFE02E, k_cull_x = 0xFFFFDFD4;
constexpr std::uint32_t k_spin1 = 0x036CD4, k_spin3 = 0x036CEA, k_by_vel = 0x036D0E, k_angle = 0x036D2C,
                        k_divisor = 0x036D00, k_fx_spin = 0x0370DC, k_op4_kill = 0x005406;

class ToyFigure : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        reset_sprite_log();
        plant_toy_frames(rom);
        ram.put16(k_obj + 62, 0x0123).put16(k_obj + 66, 0x0045);
        ram.put16(k_sprite + 56, 0x2300);
    }
    static Cpu figure_cpu()
    {
        Cpu in;
        in.a[1] = k_shown;
        in.a[2] = k_script;
        in.a[3] = k_motion;
        in.a[4] = k_block;
        in.a[5] = k_sprite;
        in.a[6] = k_obj;
        return in;
    }
    // The direction the last drawing took (and the frame it queued).
    int drawn() const
    {
        const std::uint16_t index = ram.get16(k_sprite + 34);
        EXPECT_EQ(ram.get16(k_shown), toy_frame(index));
        return index;
    }
};

}  // namespace

// The effect's end; the tests stop before it runs.
QZ_ROUTINE(0x005406, Op4_Kill, (u32* d0, u32* d2, u32* a0, u32 a6)) { (void)d0, (void)d2, (void)a0, (void)a6; }

TEST_F(ToyFigure, PickersChooseTheDirection)
{
    struct Case {
        const char* what;
        std::uint32_t routine;
        std::uint16_t last;
        std::int32_t vel, range;
        std::uint16_t divisor;
        int want;
    } cases[] = {
        {"spin 1 from 59 wraps to 0", k_spin1, 59, 0, 0, 0, 0},
        {"spin 1 from 126: 127 less 120", k_spin1, 126, 0, 0, 0, 7},
        {"spin 3 from 58", k_spin3, 58, 0, 0, 0, 1},
        {"spin 3 from 10", k_spin3, 10, 0, 0, 0, 13},
        {"tumble, falling back below the band", k_by_vel, 0, -1, 0, 0, 0},
        {"tumble, no divisor: the speed itself", k_by_vel, 0, 40, 0, 0, 40},
        {"tumble, no divisor, past 59", k_by_vel, 0, 60, 0, 0, 0},
        {"tumble, bottom of the band", k_by_vel, 0, -3000, 3000, 100, 0},
        {"tumble, top of the band", k_by_vel, 0, 2999, 3000, 100, 59},
        {"tumble, quotient too big for a word", k_by_vel, 0, 0x01000000, 0, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        ram.put16(k_sprite + 34, c.last);
        ram.put32(k_motion + 28, std::uint32_t(c.vel)).put32(k_motion + 40, 0);
        ram.put32(k_sprite + 50, std::uint32_t(c.range)).put16(k_sprite + 54, c.divisor);
        run(c.routine, figure_cpu());
        EXPECT_EQ(drawn(), c.want);
    }
    rom.put16(k_script, 17);
    const RunResult r = run(k_angle, figure_cpu());
    EXPECT_EQ(drawn(), 17);
    EXPECT_EQ(r.cpu.a[2], k_script + 2);
}

// The frame change sees the frame shown until now; the figure goes to the
// back list at depth 0 and by its key otherwise, at its position, with the
// attribute from the entry's mask and flip bits.
TEST_F(ToyFigure, DrawingStepChangesAndQueuesTheFrame)
{
    ram.put16(k_shown, 0x0BEE);
    rom.put16(k_script, 5);
    RunResult r = run(k_angle, figure_cpu());
    const SpriteLog& log = sprite_log();
    ASSERT_EQ(log.adds.size(), 1u);
    EXPECT_EQ(log.changes, (std::vector<std::uint32_t>{std::uint32_t(toy_frame(5)) << 16 | 0x0BEE}));
    EXPECT_EQ(log.adds[0].list, SprList::back);
    EXPECT_EQ(log.adds[0].x, 0x0123);
    EXPECT_EQ(log.adds[0].y, 0x0045);
    EXPECT_EQ(log.adds[0].attr, 0x2300);
    EXPECT_EQ(r.cpu.a[1], k_shown + 2);
    EXPECT_EQ(r.cpu.d[6] & 0xFFFF, 0x2300u);

    ram.put16(k_sprite + 58, 7).put16(k_block + 34, 4).put32(k_frame_count, 4);
    r = run(k_angle, figure_cpu());
    ASSERT_EQ(log.adds.size(), 2u);
    EXPECT_EQ(log.adds[1].list, SprList::sorted);
    EXPECT_EQ(log.adds[1].key, 7);
    EXPECT_EQ(log.adds[1].attr, 0xA300);
    EXPECT_EQ(ram.get16(k_shown), toy_frame(65));
}

// Bit 2 of variable 0 alternates the looks every 4 frames (and wins over
// bit 3); bit 3 alone flickers at random on 8 frames of 16.
TEST_F(ToyFigure, LooksFollowTheModeBits)
{
    auto look = [&](std::uint16_t mode, std::uint32_t frame) {
        ram.put16(k_block + 34, mode).put32(k_frame_count, frame);
        rom.put16(k_script, 0);
        run(k_angle, figure_cpu());
        return ram.get16(k_shown) == toy_frame(60) ? 1 : 0;
    };
    for (std::uint16_t mode : {4, 12}) {
        std::vector<int> looks;
        for (std::uint32_t f = 0; f < 12; ++f) looks.push_back(look(mode, f));
        EXPECT_EQ(looks, (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0})) << mode;
    }
    EXPECT_EQ(look(0, 4), 0);
    sprite_log().rand_words = {0x0003, 0x0002};
    EXPECT_EQ(look(8, 7), 0);
    EXPECT_EQ(sprite_log().rand_words.size(), 2u);  // no number drawn
    EXPECT_EQ(look(8, 8), 1);
    EXPECT_EQ(look(8, 15), 0);
}

TEST_F(ToyFigure, TumbleDivisorIsTheRangeOverThirty)
{
    struct Case {
        std::uint32_t range, want_d1;
        std::uint16_t want_divisor;
    } cases[] = {{3000, 100, 100}, {0xFFFFFFC3 /* -61 */, 0xFFFFFFFE, 0xFFFE}, {0x7FFFFFFF, 0x7FFFFFFF, 0xFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        ram.put32(k_sprite + 50, c.range);
        const RunResult r = run(k_divisor, figure_cpu());
        EXPECT_EQ(r.cpu.d[1], c.want_d1);
        EXPECT_EQ(ram.get16(k_sprite + 54), c.want_divisor);
    }
}

// With the console's own view the effect lives from camera X - 24 to camera
// X + 343 and down to Y 229; outside it ends without returning to its script.
TEST_F(ToyFigure, EffectSpinsInsideTheViewAndEndsOutside)
{
    struct Case {
        std::uint16_t x, y;
        bool lives;
    } cases[] = {{1000, 100, true},  {999, 100, false}, {1367, 100, true},  {1368, 100, false},
                 {1200, 229, true},  {1200, 230, false}, {1200, 0xFFF0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        ram.put16(k_cull_x, 1000);
        ram.put8(k_fx + 28, 57).put16(k_fx + 34, 0xFF12);
        Cpu in;
        in.d[4] = c.x;
        in.d[5] = c.y;
        in.a[6] = k_fx;
        in.cc("X---C");
        const RunResult r = run(k_fx_spin, in, stop_at(k_op4_kill));
        if (!c.lives) {
            EXPECT_EQ(r.end, End::address);
            EXPECT_EQ(r.cpu.a[7], in.a[7]);  // the return to the script dropped
            EXPECT_EQ(ram.get8(k_fx + 28), 57);
            continue;
        }
        EXPECT_EQ(r.end, End::returned);
        EXPECT_EQ(ram.get8(k_fx + 28), 2);
        EXPECT_EQ(ram.get16(k_fx + 30), toy_frame(2));
        EXPECT_EQ(ram.get16(k_fx + 34), 0x6012);  // only the palette bits kept, low byte untouched
        EXPECT_EQ(r.cpu.d[0], 0x60u);
        EXPECT_EQ(r.cpu.a[0], 0x036DA8u + 12);
        EXPECT_EQ(r.cpu.sr & 0x1F, 0x10);
    }
}
