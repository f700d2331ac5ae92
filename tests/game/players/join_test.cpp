// The player object between turns in play: the join test and the join,
// the spawn into a running actor (its blocks, fields, place and first
// turn), the wait for free blocks, and the despawn, directly and from
// inside the actor's script.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/objects/objects.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/game/players/player_stand_ins.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

// Script native code that takes the player out of play from one call deeper
// than the turn, with a long of its own on the stack.
QZ_ROUTINE(0x000100, T_NestedDespawn, ())
{
    qz::flow::push_long(0x12345678);
    qz::flow::call(0x0102C8);
    g_seen.push_back({"after despawn", 0});
}

namespace {

constexpr std::uint32_t k_join_or_spawn = 0x0101CE, k_player_run = 0x010322, k_run_script = 0x01036E;
constexpr std::uint32_t k_init_record = 0x0101A8, k_has_free = 0x008772, k_alloc_clear = 0x008718;
constexpr std::uint32_t k_free = 0x008764, k_despawn = 0x0102D6;
constexpr std::uint32_t k_p1 = 0xFFF650, k_p2 = 0xFFF690, k_obj = 0xFFFF8000, k_pool = 0xFFFFAD54;
constexpr std::uint16_t k_serial = 0x0010, k_mode = 0x0041, k_attr = 0x2000;

class JoinTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        reset_stand_ins();
        pool(5);
        ram.put16(0xFFF618, 4).put16(0xFFF614, 1).put16(0xFFF616, 2);  // settings: lives, weapon
        ram.put16(k_p1 + 62, 1).put16(k_p2 + 62, 2);
        ram.put32(0xFFDFC4, 0x01008000).put32(0xFFDFC8, 0x00404000);   // camera (256, 64) and fractions
        ram.put16(0xFFEA0A, 30).put16(0xFFEA0C, 150).put16(0xFFEA08, k_mode);
        ram.put16(0xFFDFBE, k_attr).put16(0xFFDEC0, k_serial).put16(0xFFF64E, 2);
        player(k_p1);
    }
    void pool(int blocks) { hc_ObjPool_Init(std::uint16_t(blocks), k_pool); }
    int free_blocks() { return ram.get8(0xFFF4B0); }
    // The player object of a record, waiting.
    void player(std::uint32_t rec)
    {
        ram.put32(k_obj, k_join_or_spawn).put32(k_obj + 30, rec);
        rec_ = rec;
    }
    RunResult frame()
    {
        Cpu in;
        in.a[6] = k_obj;
        return run(ram.get32(k_obj) & 0xFFFFFF, in);
    }
    std::uint32_t block(int field) { return 0xFFFF0000u | ram.get16(k_obj + field); }
    std::uint32_t rec_ = k_p1;
};

// Only a newly pressed Start on the player's own pad joins, with a credit
// and joining open; the join spends the credit and starts the panel before
// the record's reset, and the player spawns in the same frame.
TEST_F(JoinTest, JoinsOnItsOwnNewStartWithACreditAndNoLock)
{
    struct Case {
        const char* what;
        std::uint16_t id;
        std::uint8_t p1_held, p1_pressed, p2_pressed;
        std::uint16_t credits;
        std::uint8_t lock;
        bool joins;
    };
    for (const Case& c : {Case{"player 1, pad 1", 1, 0x80, 0x80, 0, 2, 0, true},
                          {"player 2, pad 2", 2, 0, 0, 0x80, 1, 0, true},
                          {"Start held", 1, 0x80, 0x00, 0, 2, 0, false},
                          {"other buttons", 1, 0x7F, 0x7F, 0, 2, 0, false},
                          {"the other pad", 1, 0, 0, 0x80, 2, 0, false},
                          {"player 2, pad 1", 2, 0x80, 0x80, 0, 2, 0, false},
                          {"no credits", 1, 0x80, 0x80, 0, 0, 0, false},
                          {"joining locked", 1, 0x80, 0x80, 0, 2, 0xFF, false}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        const std::uint32_t rec = c.id == 1 ? k_p1 : k_p2;
        player(rec);
        ram.put8(rec + 37, 0x80).put32(rec, 777).put16(rec + 4, 12);
        ram.put8(0xFFF624, c.p1_held).put8(0xFFF626, c.p1_pressed).put8(0xFFF62A, c.p2_pressed);
        ram.put16(0xFFF64E, c.credits).put8(0xFFF4EB, c.lock);
        RunResult r = frame();
        EXPECT_EQ(r.cpu.a[7], k_test_stack);
        if (!c.joins) {
            EXPECT_EQ(calls(), std::vector<std::uint32_t>{k_join_or_spawn});
            EXPECT_EQ(ram.get8(rec + 37), 0x80);
            EXPECT_EQ(ram.get16(0xFFF64E), c.credits);
            EXPECT_EQ(ram.get32(k_obj), k_join_or_spawn);
            EXPECT_EQ(ram.get32(rec), 777u);
            continue;
        }
        EXPECT_EQ(ram.get16(0xFFF64E), c.credits - 1);
        EXPECT_EQ(ram.get8(rec + 37), 0x81);
        EXPECT_EQ(ram.get32(rec), 0u);
        EXPECT_EQ(ram.get16(rec + 4), 256);
        EXPECT_EQ(ram.get16(rec + 6), 4);
        const std::vector<std::uint32_t> head(calls().begin(), calls().begin() + 4);
        EXPECT_EQ(head, (std::vector<std::uint32_t>{k_join_or_spawn, 0x011100, k_init_record, k_has_free}));
        EXPECT_EQ(g_seen.front(), (Seen{"joined", rec}));
        EXPECT_EQ(ram.get32(k_obj), k_player_run);
        EXPECT_EQ(ram.get8(block(12) + 22), 120);  // a joiner blinks
    }
}

// A spawned actor: handler, three cleared blocks, sprite depth and
// attribute, the serial, owner id, control word and script; its place at
// the start position or the join point plus the camera (16-bit sums) with
// the camera's fractions; its first turn in the same frame.
TEST_F(JoinTest, SpawnBuildsTheActorAndRunsItsFirstTurn)
{
    struct Case {
        const char* what;
        std::uint8_t flags;
        std::int16_t start_x, start_y, join_x;
        std::uint16_t want_x, want_y;
        std::uint32_t script;
        std::uint8_t blink;
    };
    for (const Case& c : {Case{"present at start, Drelk", 0x03, 40, 100, 30, 296, 164, 0x04ACD0, 0},
                          {"present at start, Tavik", 0x8B, 40, 100, 30, 296, 164, 0x04D80C, 0},
                          {"start left of the camera", 0x03, -300, -70, 30, 0xFFD4, 0xFFFA, 0x04ACD0, 0},
                          {"joined, Tavik", 0x09, 40, 100, 30, 286, 214, 0x04D80C, 120},
                          {"joined, left of the camera", 0x01, 40, 100, -260, 0xFFFC, 214, 0x04ACD0, 120}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        ram.put8(k_p1 + 37, c.flags).put16(k_p1 + 46, std::uint16_t(c.start_x)).put16(k_p1 + 50, std::uint16_t(c.start_y));
        ram.put16(0xFFEA0A, std::uint16_t(c.join_x)).put16(k_p1 + 60, 0xEEEE);
        // Dirty blocks: the allocation clears them.
        for (std::uint32_t k = 0; k < 5 * 90; k += 2) ram.put16(k_pool + k + (k % 90 == 0 ? 2 : 0), 0x5A5A);
        pool(5);
        RunResult r = frame();
        EXPECT_EQ(r.cpu.a[7], k_test_stack);
        EXPECT_EQ(ram.get16(0xFFF64E), 2);  // no credit spent
        EXPECT_EQ(calls(), (std::vector<std::uint32_t>{k_join_or_spawn, k_has_free, k_alloc_clear, k_alloc_clear,
                                                       k_alloc_clear, k_run_script, 0x0007D2}));
        EXPECT_EQ(free_blocks(), 2);
        EXPECT_EQ(ram.get32(k_obj), k_player_run);
        const std::uint32_t motion = block(8), state = block(10), sprite = block(12);
        EXPECT_EQ(std::vector<std::uint32_t>({motion, state, sprite}),
                  std::vector<std::uint32_t>({k_pool, k_pool + 90, k_pool + 180}));
        EXPECT_EQ(ram.get(motion, 90), std::vector<std::uint8_t>(90, 0));
        EXPECT_EQ(ram.get16(sprite + 58), 1);
        EXPECT_EQ(ram.get16(sprite + 56), k_attr);
        EXPECT_EQ(ram.get8(sprite + 22), c.blink);
        EXPECT_EQ(ram.get16(state + 36), k_mode);
        EXPECT_EQ(ram.get32(state + 42), c.script);
        EXPECT_EQ(g_seen.back(), (Seen{"turn", c.script}));
        EXPECT_EQ(ram.get16(k_obj + 86), k_serial);
        EXPECT_EQ(ram.get16(0xFFDEC0), k_serial + 1);
        EXPECT_EQ(ram.get16(k_p1 + 60), k_serial);
        EXPECT_EQ(ram.get16(k_obj + 88), 1);
        EXPECT_EQ(ram.get8(k_p1 + 37), c.flags & ~0x02);
        // The stand-in turn moved the actor (5, 1); the record has its place after the turn.
        EXPECT_EQ(ram.get32(k_obj + 62), (std::uint32_t(std::uint16_t(c.want_x + 5)) << 16) | 0x8000);
        EXPECT_EQ(ram.get32(k_obj + 66), (std::uint32_t(std::uint16_t(c.want_y + 1)) << 16) | 0x4000);
        EXPECT_EQ(ram.get32(k_p1 + 46), ram.get32(k_obj + 62));
        EXPECT_EQ(ram.get32(k_p1 + 50), ram.get32(k_obj + 66));
    }
}

// Under three free blocks nothing is taken and the presence stays; the
// spawn comes in the first frame that has them.
TEST_F(JoinTest, SpawnWaitsForThreeFreeBlocks)
{
    pool(2);
    ram.put8(k_p1 + 37, 0x80).put8(0xFFF626, 0x80);
    RunResult r = frame();
    EXPECT_EQ(r.cpu.d[0], 0xFFFFFFFFu);
    EXPECT_EQ(ram.get8(k_p1 + 37), 0x81);
    EXPECT_EQ(ram.get16(0xFFF64E), 1);
    EXPECT_EQ(ram.get32(k_obj), k_join_or_spawn);
    EXPECT_EQ(free_blocks(), 2);
    EXPECT_EQ(calls_of(0x0007D2), 0);

    pool(3);
    frame();
    EXPECT_EQ(ram.get16(0xFFF64E), 1);  // joined once only
    EXPECT_EQ(ram.get32(k_obj), k_player_run);
    EXPECT_EQ(free_blocks(), 0);
    EXPECT_EQ(ram.get8(block(12) + 22), 120);
}

// The despawn: the join handler again, presence and targeting cleared, the
// frames and boxes given back (no boxes), the three blocks freed; score,
// lives and weapon kept. A later join in the section uses the join point.
TEST_F(JoinTest, DespawnTakesTheActorApartAndALaterJoinUsesTheJoinPoint)
{
    ram.put8(k_p1 + 37, 0x03).put16(k_p1 + 46, 40).put16(k_p1 + 50, 100);
    frame();
    const std::uint32_t motion = block(8), state = block(10), sprite = block(12);
    ram.put32(k_p1, 5000).put16(k_p1 + 6, 1).put16(k_p1 + 40, 2);
    ram.put16(k_p1 + 54, 3).put16(k_p1 + 56, 4).put8(k_p1 + 58, 0xFF);
    kit_reset();
    g_seen.clear();
    Cpu in;
    in.a[2] = k_p1;
    in.a[6] = k_obj;
    in.d[7] = 0xABCD1234;
    RunResult r = run(k_despawn, in);
    EXPECT_EQ(r.cpu.a[7], k_test_stack);
    EXPECT_EQ(ram.get32(k_obj), k_join_or_spawn);
    EXPECT_EQ(ram.get8(k_p1 + 37), 0x00);
    EXPECT_EQ(ram.get16(k_p1 + 54), 0);
    EXPECT_EQ(ram.get16(k_p1 + 56), 0);
    EXPECT_EQ(ram.get8(k_p1 + 58), 0);
    EXPECT_EQ(ram.get32(k_p1), 5000u);
    EXPECT_EQ(ram.get16(k_p1 + 6), 1);
    EXPECT_EQ(ram.get16(k_p1 + 40), 2);
    EXPECT_EQ(g_seen, (std::vector<Seen>{{"frames", sprite}, {"body", 0}, {"body a4", state}, {"attack", 0}}));
    EXPECT_EQ(calls(), (std::vector<std::uint32_t>{k_despawn, 0x0009C4, 0x00385A, 0x003798, k_free, k_free, k_free}));
    EXPECT_EQ(free_blocks(), 5);
    EXPECT_EQ(ram.get16(0xFFAD52), std::uint16_t(sprite));  // the last freed is the next taken
    EXPECT_EQ(r.cpu.a[0], sprite);
    EXPECT_EQ(std::vector<std::uint32_t>({r.cpu.a[3], r.cpu.a[4], r.cpu.a[5]}),
              std::vector<std::uint32_t>({motion, state, sprite}));

    ram.put8(0xFFF626, 0x80);
    frame();
    EXPECT_EQ(ram.get16(0xFFF64E), 1);
    EXPECT_EQ(ram.get32(k_p1), 0u);
    EXPECT_EQ(ram.get16(k_obj + 62), 256 + 30 + 5);
    EXPECT_EQ(ram.get8(block(12) + 22), 120);
}

// Out of play from inside the script: the turn ends at its start's stack
// (the native's long and the nested returns dropped), back in the player's
// turn, whose bookkeeping then runs on the freed block's control word.
TEST_F(JoinTest, DespawnNativeFromANestedCallEndsTheTurn)
{
    ram.put8(k_p1 + 37, 0x03);
    frame();
    ram.put16(block(10) + 36, 0x0440);  // pad off, targetable
    ram.put16(k_p1 + 56, 6);
    g_turn = [] { qz::flow::call(0x000100); };
    g_seen.clear();
    kit_reset();
    RunResult r = frame();
    EXPECT_EQ(r.cpu.a[7], k_test_stack);
    EXPECT_EQ(ram.get32(k_obj), k_join_or_spawn);
    EXPECT_EQ(ram.get8(k_p1 + 37), 0x00);
    EXPECT_EQ(free_blocks(), 5);
    for (const Seen& s : g_seen) EXPECT_NE(s.what, "after despawn");
    EXPECT_EQ(calls().back(), k_free);
    EXPECT_EQ(calls_of(0x0102C8), 1);
    EXPECT_EQ(ram.get8(k_p1 + 58), 0xFF);  // the control word read from the freed block
    EXPECT_EQ(ram.get16(k_p1 + 54), 0);    // the despawn cleared this frame's count
    EXPECT_EQ(ram.get16(k_p1 + 56), 0);
}

}  // namespace
