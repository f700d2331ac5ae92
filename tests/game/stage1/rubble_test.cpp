// Rubble rain: the director's set-up, its 1,400 turns of one piece every
// seventh turn over a cyclic kind list and its removal; a piece's free
// flight, its terrain-tested moves and bounce, its animation and its end
// below line 256.
#include <gtest/gtest.h>

#include <vector>

#include "game/stage1/stage1.h"
#include "game/world/world.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/game/stage1/stage1_stand_ins.h"

using namespace vt::test;
using stage1_test::block;
using stage1_test::entries_of;
using stage1_test::entry_of;
using stage1_test::stand_ins;

namespace {

constexpr std::uint32_t k_start = 0x020AA8, k_rain = 0x020ACE, k_piece = 0x020B54, k_kinds = 0x020C26;
constexpr std::uint32_t k_new = 0x008A08, k_unlink = 0x008ABE, k_release = 0x008000, k_change = 0x007EF6,
                        k_back = 0x007B1C;
constexpr std::uint32_t k_kind_a = 0x055000, k_kind_b = 0x055100;

class RubbleTest : public stage1_test::Stage1Test {
protected:
    void SetUp() override
    {
        Stage1Test::SetUp();
        stand_ins().blocks_free = 400;
        TerrainRoutines()[0] = stage1_test::k_terrain;
    }
    // A kind: free-flight count, Y speed and gravity, then its animation
    // list (step, limit, three frame words).
    void kind(std::uint32_t at, std::int16_t free, std::int32_t vy, std::int32_t gravity, std::int16_t step = 0x80)
    {
        rom.put16(at, std::uint16_t(free)).put32(at + 2, std::uint32_t(vy)).put32(at + 6, std::uint32_t(gravity));
        rom.put16(at + 10, std::uint16_t(step)).put16(at + 12, 0x0300);
        rom.put16(at + 14, 0x0111).put16(at + 16, 0x0222).put16(at + 18, 0x0333);
    }
    std::uint32_t start()
    {
        run(k_start);
        return block(0);
    }
    RunResult turn(std::uint32_t object, std::uint32_t handler)
    {
        Cpu in;
        in.a[6] = object;
        return run(handler, in);
    }
};

// The director from a cleared block: its handler, the kind list, 1,400
// turns and the first spawn seven turns off; A6 kept. An empty pool: -1.
TEST_F(RubbleTest, StartMakesTheDirector)
{
    Cpu in;
    in.a[6] = 0x00FF1234;
    RunResult r = run(k_start, in);
    EXPECT_EQ(r.cpu.d[0], 0u);
    EXPECT_EQ(r.cpu.a[6], 0x00FF1234u);
    const RubbleRainObj& d = *at<RubbleRainObj>(block(0));
    EXPECT_EQ(d.handler, k_rain);
    EXPECT_EQ(d.kinds, k_kinds);
    EXPECT_EQ(d.turns, 1400);
    EXPECT_EQ(d.countdown, 6);

    SetUp();
    stand_ins().blocks_free = 0;
    r = run(k_start, in);
    EXPECT_EQ(r.cpu.d[0], 0xFFFFFFFFu);
}

// 200 pieces on turns 7, 14, ..., 1,400, the kinds taken in turn and the
// list restarted at its end mark; the director gone on its 1,401st turn.
TEST_F(RubbleTest, DirectorSpawnsTwoHundredPiecesThenGoes)
{
    kind(k_kind_a, 5, -0x10000, 0x4000);
    kind(k_kind_b, 0, 0x20000, 0x2000);
    rom.put32(k_kinds, k_kind_a).put32(k_kinds + 4, k_kind_b).put32(k_kinds + 8, 0);
    const std::uint32_t director = start();
    std::vector<int> spawn_turns;
    for (int t = 1; t <= 1401; ++t) {
        const int before = entries_of(k_new);
        const RunResult r = turn(director, k_rain);
        ASSERT_EQ(r.cpu.a[6], director);
        if (entries_of(k_new) != before) spawn_turns.push_back(t);
        ASSERT_EQ(entries_of(k_unlink), t == 1401 ? 1 : 0) << t;
    }
    ASSERT_EQ(spawn_turns.size(), 200u);
    EXPECT_EQ(spawn_turns.front(), 7);
    EXPECT_EQ(spawn_turns.back(), 1400);
    EXPECT_EQ(entry_of(k_unlink).a[6], director);
    for (int k = 0; k < 4; ++k) {
        const RubblePieceObj& p = *at<RubblePieceObj>(block(1 + k));
        const std::uint32_t kind = k % 2 == 0 ? k_kind_a : k_kind_b;
        EXPECT_EQ(p.anim, kind + 10) << k;
        EXPECT_EQ(p.handler, k_piece);
    }
}

// A piece from a one-kind list: its fields from the kind, X from a random
// word around the view's centre, Y the view's top; an empty pool skips the
// spawn and the next try comes seven turns later.
TEST_F(RubbleTest, PieceSpawnTakesTheKind)
{
    kind(k_kind_a, 12, -0x18000, 0x3000);
    rom.put32(k_kinds, k_kind_a).put32(k_kinds + 4, 0);
    const std::uint32_t director = start();
    CameraX() = 0x01000000;
    CameraY() = 0x00208000;
    ram.bytes(block(1), std::vector<std::uint8_t>(90, 0xAB));
    stand_ins().rand_words = {0x7FFF, 0x8000};
    for (int t = 0; t < 7; ++t) turn(director, k_rain);
    const RubblePieceObj& p = *at<RubblePieceObj>(block(1));
    EXPECT_EQ(std::uint32_t(p.x.get()), 0x7FFFu * 300 + 0x00A00000 + 0x01000000);
    EXPECT_EQ(p.y, 0x00208000);
    EXPECT_EQ(p.free, 12);
    EXPECT_EQ(p.vel_y, -0x18000);
    EXPECT_EQ(p.acc_y, 0x3000);
    EXPECT_EQ(p.anim, k_kind_a + 10);
    EXPECT_EQ(p.vel_x, 0);
    EXPECT_EQ(p.acc_x, 0);
    EXPECT_EQ(p.frame, 0);
    EXPECT_EQ(p.phase, 0);
    EXPECT_EQ(at<RubbleRainObj>(director)->kinds, k_kinds + 4);
    for (int t = 0; t < 7; ++t) turn(director, k_rain);
    EXPECT_EQ(std::uint32_t(at<RubblePieceObj>(block(2))->x.get()), std::uint32_t(-0x8000 * 300) + 0x01A00000u);
    EXPECT_EQ(at<RubbleRainObj>(director)->kinds, k_kinds + 4);

    stand_ins().blocks_free = 0;
    for (int t = 0; t < 7; ++t) turn(director, k_rain);
    EXPECT_EQ(entries_of(k_new), 3);
    EXPECT_EQ(at<RubbleRainObj>(director)->countdown, 6);
    stand_ins().blocks_free = 1;
    for (int t = 0; t < 6; ++t) turn(director, k_rain);
    EXPECT_EQ(entries_of(k_new), 3);
    turn(director, k_rain);
    EXPECT_EQ(entries_of(k_new), 4);
}

class PieceTest : public RubbleTest {
protected:
    const std::uint32_t piece = block(5);
    // The arena is mapped here, before the fixture's own set-up, so that
    // the record can be named for the whole test.
    RubblePieceObj& p = (qz_arena_init(), *at<RubblePieceObj>(block(5)));
    void SetUp() override
    {
        RubbleTest::SetUp();
        kind(k_kind_a, 0, 0, 0);
        p.x = 0x00500000;
        p.y = 0x00608000;
        p.vel_x = 0;
        p.acc_x = 0;
        p.vel_y = 0x00020000;
        p.acc_y = 0x00008000;
        p.anim = k_kind_a + 10;
        p.frame = 0x0111;
        p.phase = 0;
    }
};

// Free flight while the countdown stays at 0 or above; from a countdown of
// 0 the first move goes through the terrain routine with the pixel steps,
// D6 = 0 and D7 = 3, the fractions kept here.
TEST_F(PieceTest, FreeFlightThenTerrainMoves)
{
    p.free = 1;
    turn(piece, k_piece);
    EXPECT_EQ(p.free, 0);
    EXPECT_EQ(p.y, 0x00608000 + 0x00028000);
    EXPECT_EQ(entries_of(stage1_test::k_terrain), 0);

    p.free = 0;
    p.vel_x = 0x00014000;
    p.y = 0x00608000;
    p.vel_y = 0x00020000;
    stand_ins().on_terrain = [] {
        qz::flow::g_regs.d[4] = (qz::flow::g_regs.d[4] & 0xFFFF0000u) | 0x0051;
        qz::flow::g_regs.d[5] = (qz::flow::g_regs.d[5] & 0xFFFF0000u) | 0x0062;
        qz::flow::g_regs.d[7] = 0;
    };
    turn(piece, k_piece);
    const Cpu& t = entry_of(stage1_test::k_terrain);
    EXPECT_EQ(t.d[1] & 0xFFFF, 1u);  // $50 + 1.25
    EXPECT_EQ(t.d[2] & 0xFFFF, 3u);  // $60.8 + 2.5 (with the new speed) = $63.0
    EXPECT_EQ(t.d[4] & 0xFFFF, 0x50u);
    EXPECT_EQ(t.d[5] & 0xFFFF, 0x60u);
    EXPECT_EQ(t.d[6], 0u);
    EXPECT_EQ(t.d[7] & 0xFFFF, 3u);
    EXPECT_EQ(t.a[6], piece);
    EXPECT_EQ(std::uint32_t(p.x.get()), 0x00514000u);
    EXPECT_EQ(std::uint32_t(p.y.get()), 0x00620000u);  // the terrain's $62, the fraction of $63.0
    EXPECT_EQ(p.free, -1);
}

// A floor contact: 50 turns of free flight, the Y speed halved and turned
// up, a random sideways speed of 2 x a signed word.
TEST_F(PieceTest, ContactBounces)
{
    p.free = 0;
    p.vel_y = 0x00030000 - 0x8000;  // 3 px after this turn's gravity
    stand_ins().rand_words = {0xC000};
    stand_ins().on_terrain = [] { qz::flow::g_regs.d[7] = 1; };
    turn(piece, k_piece);
    EXPECT_EQ(p.free, 50);
    EXPECT_EQ(p.vel_y, -0x00018000);
    EXPECT_EQ(p.vel_x, 2 * -0x4000);
}

// Line 256 still draws; 257 gives the art back and removes the piece
// without drawing it.
TEST_F(PieceTest, RemovedBelowLine256)
{
    for (const auto& [y, removed] : {std::pair{256, false}, std::pair{257, true}}) {
        SetUp();
        p.free = 10;
        p.vel_y = 0;
        p.acc_y = 0;
        p.y = std::int32_t(y << 16);
        turn(piece, k_piece);
        EXPECT_EQ(entries_of(k_back), removed ? 0 : 1) << y;
        EXPECT_EQ(entries_of(k_unlink), removed ? 1 : 0) << y;
        EXPECT_EQ(entries_of(k_release), removed ? 1 : 0) << y;
        if (removed) {
            EXPECT_EQ(entry_of(k_release).d[2] & 0xFFFF, 0x0111u);
            EXPECT_EQ(entry_of(k_unlink).a[6], piece);
        } else {
            EXPECT_EQ(entry_of(k_back).d[4] & 0xFFFF, 0x50u);
            EXPECT_EQ(entry_of(k_back).d[5] & 0xFFFF, std::uint32_t(y));
            EXPECT_EQ(entry_of(k_back).d[6] & 0xFFFF, 0x8000u);
        }
    }
}

// The phase steps by the list's step and wraps once at its limit (exactly
// reaching it shows frame 0); the frame word of the phase's high byte is
// the one changed to and kept.
TEST_F(PieceTest, AnimationWrapsAtTheLimit)
{
    p.free = 10;
    std::vector<std::uint16_t> frames;
    for (int t = 0; t < 7; ++t) {
        turn(piece, k_piece);
        frames.push_back(p.frame);
    }
    // Step $80 over a limit of $300: phases $80, $100, ..., $300 -> 0.
    EXPECT_EQ(frames, (std::vector<std::uint16_t>{0x0111, 0x0222, 0x0222, 0x0333, 0x0333, 0x0111, 0x0111}));
    EXPECT_EQ(entry_of(k_change, 1).d[1] & 0xFFFF, 0x0222u);
    EXPECT_EQ(entry_of(k_change, 1).d[2] & 0xFFFF, 0x0111u);
}

}  // namespace
