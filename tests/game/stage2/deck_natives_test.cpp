// The deck thugs' natives: the move over the lift's scrolling block map,
// the barrel throw and the barrel's knock, the pole thug's Y test and its
// slide sparks. The block-map move and the effect run are stood in.
#include <gtest/gtest.h>

#include "qz_routines.h"
#include "tests/game/stage2/pool_kit.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_move = 0x024F70, k_throw = 0x02536E, k_knock = 0x025450, k_drop_y = 0x0258A0,
                        k_sparks = 0x025A8C, k_vm2_enter = 0x0007FE, k_lift_pos = 0xFFFFE00E,
                        k_struck = 0xFFFFDEC6;
// The thug's blocks, apart from the pool; a player record; inline words.
constexpr std::uint32_t k_obj = 0xFFFF0200, k_motion = 0xFFFF0260, k_block = 0xFFFF02C0, k_sprite = 0xFFFF0320,
                        k_player = 0xFFFF9000, k_words = 0xFFFF0480, k_box = 0xFFFF0500;

// The block-map move's stand-in: its inputs, and the outputs it is to give.
struct MapCall {
    int count = 0;
    std::uint32_t d1, d2, d4, d5, d6, d7, a3, a6;
} g_map;
struct MapOut {
    std::uint16_t d3, d4, d5, d6, d7;
    std::uint32_t lift_pos;  // what the lift position turns into meanwhile
} g_map_out;

struct FxCall {
    int count = 0;
    std::uint32_t a0, d4, d5;
} g_fx;

void set_low(std::uint32_t* r, std::uint16_t w) { *r = (*r & 0xFFFF0000u) | w; }

}  // namespace

QZ_ROUTINE(0x010DDC, Coll_MoveOnBlockMap,
           (u32* d0, u32 d1, u32 d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32 a0, u32 a1, u32 a2, u32 a3,
            u32 a4, u32 a5, u32 a6))
{
    (void)d0, (void)a0, (void)a1, (void)a2, (void)a4, (void)a5;
    g_map = {g_map.count + 1, d1, d2, *d4, *d5, *d6, *d7, a3, a6};
    set_low(d3, g_map_out.d3);
    set_low(d4, g_map_out.d4);
    set_low(d5, g_map_out.d5);
    set_low(d6, g_map_out.d6);
    set_low(d7, g_map_out.d7);
    mem_write32(0xFFFFE00E, g_map_out.lift_pos);
}

QZ_ROUTINE(0x0091F2, Fx_RunScript,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)d6, (void)d7, (void)a1, (void)a2, (void)a3, (void)a4, (void)a5,
        (void)a6;
    g_fx = {g_fx.count + 1, *a0, *d4, *d5};
}

namespace {

class DeckNatives : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        g_map = {};
        g_fx = {};
    }
};

// The thug at (100.25, 50.75) on a lift 256.5 px down, probe box A at
// (-4, 10) sized (-8, 5); a step of (1.5, D2). The stand-in reaches
// (D4.w, D5.w) while the lift moves to 258.0, which the way back reads.
TEST_F(DeckNatives, TheMapMoveWorksInMapRowsAndClearsBlockedSpeeds)
{
    struct Case {
        const char* name;
        std::uint32_t d2;
        MapOut out;
        std::uint16_t x, y;          // the object's words after the move
        bool vel_x, vel_y, target_y;  // kept
    } cases[] = {
        {"D2 = 0 falls 2 px, free", 0, {7, 0x61, 0x13E, 0, 0, 0x01020000}, 0x65, 0x32, true, true, true},
        {"a wall, held in place", 0x00020000, {7, 0x60, 0x13C, 1, 0, 0x01000000}, 0x64, 0x32, false, true, true},
        {"a floor", 0x00020000, {3, 0x61, 0x13C, 0, 0x100, 0x01000000}, 0x65, 0x32, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ram.put32(k_lift_pos, 0x01008000);
        ram.put32(k_obj + 62, 0x00644000).put32(k_obj + 66, 0x0032C000);
        ram.put16(k_motion + 64, 0xFFFC).put16(k_motion + 66, 10).put16(k_motion + 68, 0xFFF8).put16(k_motion + 70, 5);
        for (std::uint32_t f : {24u, 28u, 36u, 44u}) ram.put32(k_motion + f, 0x11111111);
        g_map_out = c.out;
        Cpu in;
        in.d[1] = 0x00018000;
        in.d[2] = c.d2;
        in.a[3] = k_motion;
        in.a[6] = k_obj;
        const RunResult r = run(k_move, in);
        ASSERT_EQ(g_map.count, 1);
        EXPECT_EQ(g_map.d1, 0xC0000001u);
        EXPECT_EQ(g_map.d2, 0xC0000002u);
        EXPECT_EQ(g_map.d4, 0x40000060u);
        EXPECT_EQ(g_map.d5, 0xC000013Cu);
        EXPECT_EQ(g_map.d6, 0xFFFFFFF8u);
        EXPECT_EQ(g_map.d7, 5u);
        EXPECT_EQ(g_map.a3, k_motion);
        EXPECT_EQ(g_map.a6, k_obj);
        // The fractions are the target's, blocked or not.
        EXPECT_EQ(ram.get32(k_obj + 62), std::uint32_t(c.x) << 16 | 0xC000);
        EXPECT_EQ(ram.get32(k_obj + 66), std::uint32_t(c.y) << 16 | 0xC000);
        EXPECT_EQ(ram.get16(k_motion + 80), c.out.d3);
        EXPECT_EQ(ram.get16(k_motion + 82), c.out.d6);
        EXPECT_EQ(ram.get16(k_motion + 84), c.out.d7);
        EXPECT_EQ(ram.get32(k_motion + 24), c.vel_x ? 0x11111111u : 0u);
        EXPECT_EQ(ram.get32(k_motion + 28), c.vel_y ? 0x11111111u : 0u);
        EXPECT_EQ(ram.get32(k_motion + 36), 0x11111111u);
        EXPECT_EQ(ram.get32(k_motion + 44), c.target_y ? 0x11111111u : 0u);
        EXPECT_EQ(r.cpu.d[4] & 0xFFFF, c.out.d4);
        EXPECT_EQ(r.cpu.a[3], k_motion);
    }
}

class Throw : public DeckNatives {
protected:
    // The thug at (40.0, 120.0), a member of group block $1234, aiming at
    // the player `dx` (16.16) to its right (or at nobody); inline offset
    // (8, -16).
    Cpu thug(bool target, std::uint32_t dx, int free)
    {
        flight_pool(ram, free);
        ram.put32(k_obj + 62, 0x00280000).put32(k_obj + 66, 0x00780000);
        ram.put8(k_obj + 25, 1).put16(k_obj + 26, 0x1234);
        ram.put16(k_block + 16, target ? std::uint16_t(k_player) : 0);
        ram.put32(k_player + 46, 0x00280000 + dx);
        ram.put16(k_words, 8).put16(k_words + 2, 0xFFF0);
        Cpu in;
        in.a[1] = 0xA1A1A1A1;
        in.a[2] = k_words;
        in.a[3] = k_motion;
        in.a[4] = k_block;
        in.a[5] = k_sprite;
        in.a[6] = k_obj;
        return in;
    }
};

TEST_F(Throw, TheBarrelFliesAtAFifthOfDxOver102AndTakesTheThugsMembership)
{
    struct Case {
        bool target;
        std::uint32_t dx, speed;
    } cases[] = {{true, 0x02000000, 0x00050000}, {true, 0xFFFFFFFF, 0xFFFFFFFE}, {false, 0x02000000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.dx << " target " << c.target);
        SetUp();
        const Cpu in = thug(c.target, c.dx, 8);
        const RunResult r = run(k_throw, in);
        const std::uint32_t barrel = blk(20), motion = blk(21), state = blk(22);
        EXPECT_EQ(r.cpu.d[0], 0u);
        EXPECT_EQ(ram.get32(state + 42), 0x0253DCu);
        EXPECT_EQ(ram.get16(barrel + 62), 48);
        EXPECT_EQ(ram.get16(barrel + 66), 104);
        EXPECT_EQ(r.cpu.d[4] & 0xFFFF, 48u);
        EXPECT_EQ(r.cpu.d[5] & 0xFFFF, 104u);
        EXPECT_EQ(ram.get32(motion + 24), c.speed);
        EXPECT_EQ(ram.get32(motion + 36), c.speed);
        EXPECT_EQ(ram.get8(barrel + 25), 1);
        EXPECT_EQ(ram.get16(barrel + 26), 0x1234);
        EXPECT_EQ(ram.get8(k_obj + 25), 0);
        EXPECT_EQ(ram.get16(k_obj + 26), 0x1234);
        EXPECT_EQ(r.cpu.a[2], k_words + 4);
        for (int k : {1, 3, 4, 5, 6}) EXPECT_EQ(r.cpu.a[k], in.a[k]) << "A" << k;
    }
}

TEST_F(Throw, WithNoRoomNothingIsThrownAndTheThugStaysAMember)
{
    const Cpu in = thug(true, 0x02000000, 3);
    const RunResult r = run(k_throw, in);
    EXPECT_EQ(r.cpu.d[0], 0xFFFFFFFFu);
    EXPECT_EQ(ram.get8(k_obj + 25), 1);
    EXPECT_EQ(ram.get16(k_obj + 26), 0x1234);
    EXPECT_EQ(r.cpu.a[2], k_words + 4);
    for (int k : {1, 3, 4, 5, 6}) EXPECT_EQ(r.cpu.a[k], in.a[k]) << "A" << k;
}

// Half the struck box's push, floored, on both horizontal speeds; the
// script goes on after the native.
TEST_F(DeckNatives, AKnockAddsHalfTheBlowsPush)
{
    ram.put32(k_struck, k_box).put32(k_box + 34, 0xFFFFFFFD);
    ram.put32(k_motion + 24, 0x00010000).put32(k_motion + 36, 0x00020000);
    Cpu in;
    in.a[3] = k_motion;
    const RunResult r = run(k_knock, in, stop_at(k_vm2_enter));
    EXPECT_EQ(r.cpu.d[0], 0xFFFFFFFEu);
    EXPECT_EQ(r.cpu.a[0], k_box);
    EXPECT_EQ(ram.get32(k_motion + 24), 0x0000FFFEu);
    EXPECT_EQ(ram.get32(k_motion + 36), 0x0001FFFEu);
    EXPECT_EQ(ram.get32(r.cpu.a[7]), 0x025466u);
}

// Variable 0 = 100 (the one-shot), variable 1 = 200 (the slide's end), in
// signed compares; each row runs after the previous one.
TEST_F(DeckNatives, ThePoleThugsYTestFiresOnceAndThenAnswersTheEnd)
{
    struct Step {
        std::uint16_t y;
        std::uint32_t answer;
        std::uint16_t var0;
    } steps[] = {{200, 1, 100}, {99, 0, 100}, {0xFF00, 0, 100}, {100, 2, 0x7FFF},
                 {150, 0, 0x7FFF}, {199, 0, 0x7FFF}, {300, 1, 0x7FFF}};
    ram.put16(k_block + 34, 100).put16(k_block + 36, 200);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.y);
        ram.put16(k_obj + 66, s.y);
        Cpu in;
        in.d[0] = 0xD0D0D0D0;
        in.a[4] = k_block;
        in.a[6] = k_obj;
        const RunResult r = run(k_drop_y, in);
        EXPECT_EQ(r.cpu.d[0], s.answer);
        EXPECT_EQ(ram.get16(k_block + 34), s.var0);
        EXPECT_EQ(ram.get16(k_block + 36), 200);
    }
}

// Sparks from faster than half a pixel a frame down, at the thug's whole
// pixels plus the inline offset (mirrored for a flipped thug); the old
// high words slide into the low words.
TEST_F(DeckNatives, SlideSparksNeedASpeedAboveHalfAPixelAndMirrorWithTheThug)
{
    struct Case {
        std::uint32_t vel_y;
        bool flipped, spark;
        std::uint16_t x;
    } cases[] = {{0x00008000, false, false, 0}, {0x00008001, false, true, 46},
                 {0xFFFF0000, false, false, 0}, {0x00020000, true, true, 34}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.vel_y << " flipped " << c.flipped);
        SetUp();
        ram.put32(k_motion + 28, c.vel_y);
        ram.put16(k_sprite + 56, c.flipped ? 0x8800 : 0x8000);
        ram.put32(k_obj + 62, 0x0028FFFF).put32(k_obj + 66, 0x0078FFFF);
        ram.put16(k_words, 6).put16(k_words + 2, 0xFFFE);
        Cpu in;
        in.d[4] = 0x12345678;
        in.d[5] = 0x9ABCDEF0;
        in.a[2] = k_words;
        in.a[3] = k_motion;
        in.a[5] = k_sprite;
        in.a[6] = k_obj;
        const RunResult r = run(k_sparks, in);
        EXPECT_EQ(r.cpu.a[2], k_words + 4);
        EXPECT_EQ(g_fx.count, c.spark ? 1 : 0);
        if (!c.spark) {
            EXPECT_EQ(r.cpu.d[4], in.d[4]);
            continue;
        }
        EXPECT_EQ(g_fx.a0, 0x025AC0u);
        EXPECT_EQ(g_fx.d4, std::uint32_t(c.x) << 16 | 0x1234);
        EXPECT_EQ(g_fx.d5, 118u << 16 | 0x9ABC);
    }
}

// The effect script named by the script block's +68, at the drawn
// position plus the inline offset, whole pixels.
TEST_F(DeckNatives, TheLadderThugThrowsFromItsDrawnPosition)
{
    ram.put16(k_obj + 78, 40).put16(k_obj + 80, 120);
    ram.put32(k_block + 68, 0x00012340);
    ram.put16(k_words, 6).put16(k_words + 2, 0xFFFE);
    Cpu in;
    in.d[2] = in.d[3] = in.d[4] = in.d[5] = 0xFFFFFFFF;
    in.a[2] = k_words;
    in.a[4] = k_block;
    in.a[6] = k_obj;
    const RunResult r = run(0x0268F2, in);
    ASSERT_EQ(g_fx.count, 1);
    EXPECT_EQ(g_fx.a0, 0x00012340u);
    EXPECT_EQ(g_fx.d4, 46u << 16);
    EXPECT_EQ(g_fx.d5, 118u << 16);
    EXPECT_EQ(r.cpu.d[2], 0u);
    EXPECT_EQ(r.cpu.d[3], 0u);
    EXPECT_EQ(r.cpu.a[2], k_words + 4);
}

}  // namespace
