// Toy rings: set-up, the spring, the flip word, rolling, box edges and the
// floor, the figures drawn on the ring's chords, and the script natives of
// squash, rebound, knockback and break-up. The ring's actor is laid out by
// hand; the sprite queue and the random words are recording stand-ins.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/game/sprites/sprite_stand_ins.h"
#include "tests/game/stage3/toy_frames.h"
#include "tests/support/game_kit.h"
#include "tests/support/rom_plants.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_obj = 0xFFFF9000, k_motion = 0xFFFF9100, k_block = 0xFFFF9200, k_sprite = 0xFFFF9300,
                        k_ring = 0xFFFF9400, k_body = 0xFFFF9500, k_attack = 0xFFFF9600;
constexpr std::uint32_t k_script = 0x061000, k_args = 0xFFFFDECE, k_frame_count = 0xFFFFE02E;
constexpr std::uint32_t k_init = 0x037752, k_update = 0x037796, k_speed = 0x03772A, k_speed_arg = 0x037724,
                        k_rebound = 0x03773A, k_knockback = 0x0375F6, k_break_up = 0x03768C,
                        k_next_pos = 0x0376C0, k_release = 0x037708;

class ToyRing : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        reset_sprite_log();
        plant_sine_table(rom);
        plant_toy_frames(rom);
        for (std::uint32_t a = k_ring; a < k_ring + 90; ++a) ram.put8(a, 0x5A);
        ram.put16(k_obj + 14, std::uint16_t(k_ring));
        ram.put32(k_obj + 62, 100u << 16).put32(k_obj + 66, 100u << 16);
        ram.put16(k_sprite + 56, 0x2300);
    }
    // A ring of n figures and this size, at rest, no mode, boxes none.
    void init(std::uint16_t n, std::uint16_t size, std::uint16_t pull = 0, std::uint16_t timer = 0,
              std::uint16_t pattern = 0)
    {
        rom.put16(k_script, n).put16(k_script + 2, size).put16(k_script + 4, pull);
        rom.put16(k_script + 6, timer).put16(k_script + 8, pattern);
        run(k_init, init_cpu());
    }
    static Cpu init_cpu()
    {
        Cpu in;
        in.a[2] = k_script;
        in.a[4] = k_block;
        in.a[6] = k_obj;
        return in;
    }
    static Cpu actor_cpu()
    {
        Cpu in;
        in.a[3] = k_motion;
        in.a[4] = k_block;
        in.a[5] = k_sprite;
        in.a[6] = k_obj;
        return in;
    }
    RunResult update() { return run(k_update, actor_cpu()); }
    void set_count(std::uint16_t n) { ram.put16(k_block + 36, n); }
    std::int32_t q() const { return std::int32_t(ram.get32(k_ring + 8)); }
    std::int32_t v() const { return std::int32_t(ram.get32(k_ring + 12)); }
};

}  // namespace

// The chord's direction in 1,024 units a turn, 0 right and 256 down.
QZ_ROUTINE(0x014EC6, Mot_Atan2, (u32* d0, u32* d1, u32* d2))
{
    const double a = std::atan2(double(s32(*d1)), double(s32(*d0))) * 512.0 / M_PI;
    *d2 = (*d2 & 0xFFFF0000) | (u32(std::lround(a)) & 0x3FF);
}

TEST_F(ToyRing, InitReadsFiveOperandsAndSplitsTheTurnAmongTheFigures)
{
    struct Case {
        std::uint16_t n;
        std::uint32_t step;
    } cases[] = {{8, 0x800000}, {6, 0xAAAu << 12}, {1, 0x4000000}, {27, (0x4000u / 27) << 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        rom.put16(k_script, c.n).put16(k_script + 2, 40).put16(k_script + 4, 0xFF80);
        rom.put16(k_script + 6, 3).put16(k_script + 8, 0xF0F0);
        const RunResult r = run(k_init, init_cpu());
        EXPECT_EQ(r.cpu.a[2], k_script + 10);
        EXPECT_EQ(ram.get16(k_block + 36), c.n);
        EXPECT_EQ(ram.get32(k_ring + 0), 40u << 16);
        EXPECT_EQ(ram.get32(k_ring + 4), 40u << 16);
        EXPECT_EQ(ram.get32(k_ring + 16), 0xFFFF8000u);
        EXPECT_EQ(ram.get32(k_ring + 24), c.step);
        EXPECT_EQ(r.cpu.d[1], c.step);
        EXPECT_EQ(ram.get16(k_ring + 28), 0xF0F0);
        EXPECT_EQ(ram.get16(k_ring + 32), 3);
        EXPECT_EQ(ram.get16(k_ring + 34), 3);
        for (std::uint32_t o : {8u, 12u, 20u, 30u, 36u, 88u}) EXPECT_EQ(ram.get16(k_ring + o), 0) << o;
    }
}

TEST_F(ToyRing, InitWithNoFiguresIsTheDivisionFatal)
{
    rom.put16(k_script, 0).put16(k_script + 2, 40);
    EXPECT_EXIT(run(k_init, init_cpu()), ::testing::ExitedWithCode(5),
                fatal_exactly("ToyRing_Init: divu.w by zero (a figure count of 0)", k_init));
}

// One frame of the spring from (q, v) under pull k at size 16.
TEST_F(ToyRing, SpringSwingsDampsAtCrossingsAndRests)
{
    struct Case {
        const char* what;
        std::int32_t q, v, k, want_q, want_v;
    } cases[] = {
        {"at rest with a pull of 1.0 stays at rest", 0, 0, 0x10000, 0, 0},
        {"stretched, pulled back without crossing", 0x20000, 0, 0x8000, 0x18000, -0x8000},
        {"squashed, crossing out fast loses a quarter", -0x10000, 0x40000, 0, 0x30000, 0x30000},
        {"crossing at a pixel a frame comes to rest", -0x8000, 0x10000, 0, 0, 0},
        {"stretched, crossing inward fast", 0x10000, -0x40000, 0, -0x30000, -0x30000},
        {"deeper than 7/8 of the size: speed 0, squash kept", -0xF0000, -0x10000, 0x8000, -0xF8000, 0},
        {"as deep as 7/8 exactly goes on", -0xD0000, -0x10000, 0, -0xE0000, -0x10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        init(1, 16);
        set_count(0);
        ram.put32(k_ring + 8, std::uint32_t(c.q)).put32(k_ring + 12, std::uint32_t(c.v));
        ram.put32(k_ring + 16, std::uint32_t(c.k));
        update();
        EXPECT_EQ(q(), c.want_q);
        EXPECT_EQ(v(), c.want_v);
    }
}

// The spin grows by the roll factor times the X speed in 1/256 px: 0 for
// whole sizes 0 and 1, and backwards for size 2 ($8000 read as a word).
TEST_F(ToyRing, RollingTurnsBy256OverTheSizePerPixel)
{
    struct Case {
        std::uint16_t size;
        std::uint32_t vel_x, want_spin;
    } cases[] = {
        {0, 0x10000, 0}, {1, 0x10000, 0}, {2, 0x10000, 0xFF800000}, {4, 0x10000, 0x400000},
        {4, 0xFFFF0000, 0xFFC00000}, {64, 0x8000, 0x20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " at " << std::hex << c.vel_x);
        init(1, c.size);
        set_count(0);
        ram.put32(k_motion + 24, c.vel_x);
        update();
        EXPECT_EQ(ram.get32(k_ring + 20), c.want_spin);
    }
}

// Pattern mode: the timer counts down and, past 0, reloads and turns the
// pattern right; random mode draws only while bit 3 of the frame count is
// set; neither mode clears the flip word.
TEST_F(ToyRing, FlipWordFollowsTheMode)
{
    init(1, 16, 0, 1, 0x8001);
    set_count(0);
    ram.put16(k_block + 34, 4);
    std::vector<std::uint16_t> flips, timers;
    for (int f = 0; f < 4; ++f) {
        update();
        flips.push_back(ram.get16(k_ring + 30));
        timers.push_back(ram.get16(k_ring + 32));
    }
    EXPECT_EQ(flips, (std::vector<std::uint16_t>{0x8001, 0xC000, 0xC000, 0x6000}));
    EXPECT_EQ(timers, (std::vector<std::uint16_t>{0, 1, 0, 1}));

    // 12 has the pattern bit: it acts as pattern mode.
    ram.put16(k_block + 34, 12);
    update();
    EXPECT_EQ(ram.get16(k_ring + 30), 0x6000);

    ram.put16(k_block + 34, 8);
    sprite_log().rand_words = {0x0001, 0x0000};
    ram.put32(k_frame_count, 0x07);
    update();
    EXPECT_EQ(ram.get16(k_ring + 30), 0);
    EXPECT_EQ(sprite_log().rand_words.size(), 2u);  // none drawn
    ram.put32(k_frame_count, 0x08);
    update();
    EXPECT_EQ(ram.get16(k_ring + 30), 0xFFFF);
    update();
    EXPECT_EQ(ram.get16(k_ring + 30), 0);

    ram.put16(k_block + 34, 0);
    ram.put16(k_ring + 30, 0x1234);
    update();
    EXPECT_EQ(ram.get16(k_ring + 30), 0);
}

// The first body and attack boxes take the squashed ring's half extents;
// the attack byte becomes 2 with an attack box outside pattern mode.
TEST_F(ToyRing, BoxesTakeTheSquashedExtents)
{
    struct Case {
        std::uint16_t body, attack, mode;
        std::uint8_t want_attack_byte;
    } cases[] = {{std::uint16_t(k_body), std::uint16_t(k_attack), 0, 2},
                 {std::uint16_t(k_body), std::uint16_t(k_attack), 4, 0x77},
                 {std::uint16_t(k_body), 0, 0, 0x77},
                 {0, std::uint16_t(k_attack), 8, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.body << " " << c.attack << " mode " << c.mode);
        init(1, 40);
        set_count(0);
        for (std::uint32_t a : {k_body, k_attack}) ram.put32(a + 8, 0x77777777).put32(a + 12, 0x77777777);
        ram.put16(k_block + 4, c.body).put16(k_block + 12, c.attack).put16(k_block + 34, c.mode);
        ram.put8(k_block + 1, 0x77);
        ram.put32(k_ring + 8, 0xFFF80000);  // q = -8: width 44, height 32
        ram.put32(k_ring + 12, 0);
        update();
        const std::uint16_t edges[] = {0xFFEA, 0xFFF0, 0x0016, 0x0010};  // -22, -16, 22, 16
        for (int e = 0; e < 4; ++e) {
            if (c.body) {
                EXPECT_EQ(ram.get16(k_body + 8 + 2 * e), edges[e]) << e;
            }
            if (c.attack) {
                EXPECT_EQ(ram.get16(k_attack + 8 + 2 * e), edges[e]) << e;
            }
        }
        if (!c.body) {
            EXPECT_EQ(ram.get32(k_body + 8), 0x77777777u);
        }
        EXPECT_EQ(ram.get8(k_block + 1), c.want_attack_byte);
    }
}

// On the floor the ring's bottom stays put as its height changes, and both
// probes follow; in the air the probes hang 10 px under the half height.
TEST_F(ToyRing, FloorContactKeepsTheBottomOrPlacesTheProbes)
{
    init(1, 32);
    set_count(0);
    ram.put16(k_motion + 84, 0x0002);
    ram.put16(k_motion + 66, 0x0011).put16(k_motion + 74, 0x0010);
    ram.put32(k_ring + 8, 0xFFFE0000);  // q = -2: height 30 from 32
    update();
    EXPECT_EQ(ram.get32(k_obj + 66), 101u << 16);
    EXPECT_EQ(ram.get16(k_motion + 66), 0x000F);
    EXPECT_EQ(ram.get16(k_motion + 74), 0x000F);
    EXPECT_EQ(ram.get32(k_ring + 4), 30u << 16);

    struct Case {
        std::uint16_t before, want_b;
    } cases[] = {{20, 20}, {30, 25}, {0xFFF0, 0xFFF0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        init(1, 32);
        set_count(0);
        ram.put32(k_obj + 66, 100u << 16);
        ram.put16(k_motion + 84, 0x0004);  // bit 2 is no floor bit
        ram.put16(k_motion + 66, c.before);
        ram.put32(k_ring + 8, 0xFFFE0000);
        update();
        EXPECT_EQ(ram.get16(k_motion + 66), 25);  // 15 + 10
        EXPECT_EQ(ram.get16(k_motion + 74), c.want_b);
        EXPECT_EQ(ram.get32(k_obj + 66), 100u << 16);
    }
}

// Four figures a quarter turn apart on a ring of size 32 at (100, 100):
// each on the middle of its chord (8 px out both ways, a hair short),
// turned along it, its look from the flip word's bits from 15 down, queued
// in front with the attribute from the entry's mask and flip.
TEST_F(ToyRing, FiguresStandOnTheChordMiddles)
{
    init(4, 32, 0, 0, 0);
    ram.put16(k_ring + 36 + 2, toy_frame(52));  // figure 1 already shows its frame
    ram.put32(k_ring + 20, 0);
    ram.put16(k_block + 34, 4);
    ram.put16(k_ring + 28, 0x4000).put16(k_ring + 32, 5);  // flip word $4000: figure 1 in the second look
    const RunResult r = update();
    struct Want {
        std::int16_t x, y;
        int entry;
    } want[] = {{107, 92, 37}, {107, 107, 52 + 60}, {92, 107, 7}, {92, 92, 22}};
    const SpriteLog& log = sprite_log();
    ASSERT_EQ(log.adds.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(log.adds[i].list, SprList::front);
        EXPECT_EQ(log.adds[i].x, want[i].x);
        EXPECT_EQ(log.adds[i].y, want[i].y);
        EXPECT_EQ(log.adds[i].attr, want[i].entry >= 60 ? 0xA300 : 0x2300);
        EXPECT_EQ(ram.get16(k_ring + 36 + 2 * i), toy_frame(want[i].entry));
    }
    EXPECT_EQ(log.changes.size(), 4u);
    EXPECT_EQ(ram.get16(k_ring + 30), 0x0004);  // rotated left once per figure
    EXPECT_EQ(r.cpu.d[7] & 0xFFFF, 0xFFFFu);
    EXPECT_EQ(r.cpu.a[1], k_ring + 44);
    EXPECT_EQ(r.cpu.d[0], (32u << 16) | 32u);
    EXPECT_EQ(r.cpu.d[1], 0x1000000u);
    EXPECT_EQ(r.cpu.d[4], 100u << 16);
    EXPECT_EQ(r.cpu.d[6], 0x4000000u);
}

TEST_F(ToyRing, NoFiguresDrawNothing)
{
    init(3, 32);
    set_count(0);
    const RunResult r = update();
    EXPECT_TRUE(sprite_log().adds.empty());
    EXPECT_TRUE(sprite_log().changes.empty());
    EXPECT_EQ(r.cpu.d[7] & 0xFFFF, 0xFFFFu);
    EXPECT_EQ(r.cpu.a[1], k_ring + 36);
}

// A count past the block's 27 figure words draws and releases only those
// 27, so nothing behind the block is read or written.
TEST_F(ToyRing, CountsPastTheBlockStopAtItsEnd)
{
    init(1, 32);
    set_count(40);
    ram.put32(k_ring + 90, 0xCAFEF00D);
    const RunResult r = update();
    EXPECT_EQ(sprite_log().adds.size(), 27u);
    EXPECT_EQ(r.cpu.a[1], k_ring + 90);
    EXPECT_EQ(ram.get32(k_ring + 90), 0xCAFEF00Du);
    run(k_release, actor_cpu());
    EXPECT_EQ(sprite_log().released.size(), 27u);
}

TEST_F(ToyRing, SquashSpeedsAndTheReboundTest)
{
    init(1, 32);
    Cpu in = init_cpu();
    rom.put16(k_script, 0xFF80);
    RunResult r = run(k_speed, in);
    EXPECT_EQ(r.cpu.d[0], 0xFFFF8000u);
    EXPECT_EQ(ram.get32(k_ring + 12), 0xFFFF8000u);
    EXPECT_EQ(r.cpu.a[2], k_script + 2);

    ram.put32(k_args, 0x0100BEEF);
    r = run(k_speed_arg, in);
    EXPECT_EQ(ram.get32(k_ring + 12), 0x10000u);
    EXPECT_EQ(r.cpu.a[2], k_script);

    struct Case {
        std::int32_t q, v;
        std::uint32_t want;
    } cases[] = {{0, 0, 1}, {0x10000, 5, 1}, {0, -1, 0}, {-1, 0, 0}, {-1, 0x10000, 0}};
    for (const Case& c : cases) {
        ram.put32(k_ring + 8, std::uint32_t(c.q)).put32(k_ring + 12, std::uint32_t(c.v));
        EXPECT_EQ(run(k_rebound, in).cpu.d[0], c.want) << c.q << " " << c.v;
    }
}

// The knockback doubles (its top bit lost) and the actor script goes on
// right behind the routine's code.
TEST_F(ToyRing, DoubleKnockbackGoesOnWithTheScriptBehindIt)
{
    ram.put32(k_motion + 2, 0xC0000000);
    const RunResult r = run(k_knockback, actor_cpu(), stop_at(0x0007FE));
    EXPECT_EQ(r.end, End::address);
    EXPECT_EQ(ram.get32(k_motion + 2), 0x80000000u);
    EXPECT_EQ(ram.get32(r.cpu.a[7]), 0x037604u);
}

// The break-up gives back the figures' frames and then hands out their
// places one call at a time on the squashed ring's ellipse, first figure
// first, until the count is spent.
TEST_F(ToyRing, BreakUpHandsOutEachFigurePlace)
{
    init(3, 32);
    for (int i = 0; i < 3; ++i) ram.put16(k_ring + 36 + 2 * i, toy_frame(i));
    ram.put32(k_ring + 24, 0x1000000);  // a quarter turn apart
    ram.put32(k_ring + 20, 0x800000);   // chord middle of figure 0: angle 0
    ram.put32(k_ring + 8, 0xFFFC0000);  // q = -4: width 34, height 28
    RunResult r = run(k_break_up, actor_cpu());
    EXPECT_EQ(sprite_log().released, (std::vector<std::uint16_t>{toy_frame(0), toy_frame(1), toy_frame(2)}));
    EXPECT_EQ(r.cpu.d[7] & 0xFFFF, 0xFFFFu);
    EXPECT_EQ(ram.get32(k_args), 0u);
    EXPECT_EQ(ram.get32(k_args + 4), 0x1000000u);
    EXPECT_EQ(ram.get32(k_args + 8), 34u << 16);
    EXPECT_EQ(ram.get32(k_args + 12), 28u << 16);
    EXPECT_EQ(r.cpu.d[2], 0xFFFE0000u);

    // rx, ry times the sine words (32,767 a unit) give half the radii:
    // 17 px right, then 14 px down, then 17 px left.
    const std::int32_t want_dx[] = {34 * 32767, 0, -34 * 32767}, want_dy[] = {0, 28 * 32767, 0};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        r = run(k_next_pos, actor_cpu());
        EXPECT_EQ(r.cpu.d[0], 0u);
        EXPECT_EQ(ram.get32(k_obj + 70), (100u << 16) + std::uint32_t(want_dx[k]));
        EXPECT_EQ(ram.get32(k_obj + 74), (100u << 16) + std::uint32_t(want_dy[k]));
    }
    for (int k = 0; k < 2; ++k) {
        r = run(k_next_pos, actor_cpu());
        EXPECT_EQ(r.cpu.d[0], 1u);
        EXPECT_EQ(ram.get16(k_block + 36), 0);
    }
    // No figures left: the release gives nothing back.
    sprite_log().released.clear();
    r = run(k_release, actor_cpu());
    EXPECT_TRUE(sprite_log().released.empty());
    EXPECT_EQ(r.cpu.d[7] & 0xFFFF, 0xFFFFu);
    EXPECT_EQ(r.cpu.a[1], k_ring + 36);
}
