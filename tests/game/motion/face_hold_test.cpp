// Facing and following the player target: face and cruise, the jitter,
// the distance band beside the player with its slack, edges and crossing,
// the box test against the player's body boxes, and the player window.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/game/motion/motion_test_kit.h"

using namespace vt::test;

namespace {

namespace op {
constexpr u16 face_cruise_x = 0x2EFE, cruise_x = 0x2F7C, jitter = 0x2FCE, hold = 0x2FF6, hold_turn = 0x300C,
              face_cruise_x_turn = 0x3342, face = 0x3386, face_turn = 0x33AE, cruise_y = 0x33E2,
              in_box = 0x3434, window_args = 0x3490, hold_window = 0x34BE;
}

constexpr u32 S = k_script_rom;
constexpr u32 P1 = 0xFFF650, k_camera_x = 0xFFDFC4, k_camera_y = 0xFFDFC8, k_args = 0xFFDECE;
constexpr u32 k_cruise_x = 0x00018000, k_cruise_y = 0xFFFF4000;
constexpr u32 px(int p) { return u32(p) << 16; }

// What the box walk was asked, and its answer.
struct BoxQuery {
    s16 id, left, top, right, bottom;
};
std::vector<BoxQuery> g_box_queries;
bool g_box_hit = false;

}  // namespace

// The body-box walk: notes the query, clobbers its own A2 and flags, and
// answers -1 when told to.
QZ_ROUTINE(0x008CB6, Hitbox_FindPlayerBoxOfId,
           (u32* d0, s16 d3, s16 d4, s16 d5, s16 d6, s16 d7, u32* a2, qz::Flags* cc))
{
    g_box_queries.push_back({d3, d4, d5, d6, d7});
    *a2 = 0xFFDEAC;
    cc->z = true;
    if (g_box_hit) *d0 = 0xFFFFFFFF;
}

namespace {

// The actor at (200, 100) facing right, the camera at (50, 20), player 1
// the target.
class FaceHoldTest : public MotionTest {
protected:
    void SetUp() override
    {
        MotionTest::SetUp();
        g_box_queries.clear();
        g_box_hit = false;
        set_x(px(200));
        set_y(px(100));
        ram.put32(k_camera_x, px(50) | 0x8000).put32(k_camera_y, px(20));
        ram.put32(actor.motion + 48, k_cruise_x).put32(actor.motion + 52, k_cruise_y);
        ram.put32(actor.motion + 36, 0x11111111).put32(actor.motion + 44, 0x22222222);
        ram.put16(actor.sprite + 56, 0x0007);
        ram.put16(actor.block + 16, 0xF650);
        player(200, 100);
        ram.put16(P1 + 62, 1);
    }
    void player(s16 x, s16 y) { ram.put32(P1 + 46, px(x) | 0xFFFF).put32(P1 + 50, px(y) | 0xFFFF); }
    void no_target() { ram.put16(actor.block + 16, 0); }
    bool left() const { return (ram.get16(actor.sprite + 56) & 0x0800) != 0; }
    void face_left(bool l) { ram.put16(actor.sprite + 56, l ? 0x0807 : 0x0007); }
    u32 speed_x() const { return ram.get32(actor.motion + 36); }
    u32 speed_y() const { return ram.get32(actor.motion + 44); }
    // Where the probe that ran sits (index of its word in the script).
    int probe_index() const { return seen.empty() ? -1 : int((seen[0].a[2] - S) / 2) - 1; }
};

constexpr u32 plus_x = k_cruise_x, minus_x = 0u - k_cruise_x;

}  // namespace

// Face and cruise along X, cruise along X or Y and face: a level player
// counts as to the right (below); toward the right the cruise is copied as
// stored, toward the left forced negative.
TEST_F(FaceHoldTest, FaceAndCruise)
{
    struct Case {
        const char* what;
        u16 op;
        s16 px, py;
        u32 cruise_x;
        u32 speed_x, speed_y;
        bool left;
    };
    const Case cases[] = {
        {"face cruise: right", op::face_cruise_x, 201, 0, k_cruise_x, plus_x, 0x22222222, false},
        {"face cruise: level", op::face_cruise_x, 200, 0, k_cruise_x, plus_x, 0x22222222, false},
        {"face cruise: left", op::face_cruise_x, 199, 0, k_cruise_x, minus_x, 0x22222222, true},
        {"face cruise: left, negative cruise", op::face_cruise_x, 199, 0, minus_x, plus_x, 0x22222222, true},
        {"cruise X: level", op::cruise_x, 200, 0, k_cruise_x, plus_x, 0x22222222, false},
        {"cruise X: right, negative cruise", op::cruise_x, 300, 0, minus_x, minus_x, 0x22222222, false},
        {"cruise X: left, negative cruise", op::cruise_x, 100, 0, minus_x, minus_x, 0x22222222, false},
        {"cruise X: left", op::cruise_x, 100, 0, k_cruise_x, minus_x, 0x22222222, false},
        {"cruise Y: level", op::cruise_y, 0, 100, k_cruise_x, 0x11111111, k_cruise_y, false},
        {"cruise Y: above", op::cruise_y, 0, 99, k_cruise_x, 0x11111111, k_cruise_y, false},
        {"cruise Y: below, negative cruise", op::cruise_y, 0, 101, k_cruise_x, 0x11111111, k_cruise_y, false},
        {"face: level", op::face, 200, 0, k_cruise_x, 0x11111111, 0x22222222, false},
        {"face: left", op::face, 150, 0, k_cruise_x, 0x11111111, 0x22222222, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        ram.put32(actor.motion + 48, c.cruise_x);
        player(c.px, c.py);
        const u32 end = go_probed({c.op});
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].a[2], end);
        EXPECT_EQ(speed_x(), c.speed_x);
        EXPECT_EQ(speed_y(), c.speed_y);
        EXPECT_EQ(left(), c.left);
        EXPECT_EQ(ram.get16(actor.sprite + 56) & 0xF7FF, 0x0007);
        const u16 player_word = c.op == op::cruise_y ? u16(c.py) : u16(c.px);
        if (c.op == op::face_cruise_x && c.left) EXPECT_EQ(seen[0].d[0], c.speed_x);
        else EXPECT_EQ(u16(seen[0].d[0]), player_word);
    }
}

// The turn-branch forms branch when the facing changed.
TEST_F(FaceHoldTest, TurnBranches)
{
    struct Case {
        u16 op;
        bool was_left;
        s16 px;
        bool branches;
    };
    const Case cases[] = {
        {op::face_turn, false, 150, true},         {op::face_turn, true, 150, false},
        {op::face_turn, true, 200, true},          {op::face_turn, false, 250, false},
        {op::face_cruise_x_turn, false, 150, true}, {op::face_cruise_x_turn, true, 250, true},
        {op::face_cruise_x_turn, true, 150, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.op << " " << c.was_left << " " << c.px);
        SetUp();
        face_left(c.was_left);
        player(c.px, 0);
        ASSERT_TRUE(go({c.op, 4, probe, probe}).yielded());
        EXPECT_EQ(probe_index(), c.branches ? 3 : 2);
        EXPECT_EQ(left(), c.px < 200);
    }
}

// Without a target each operation takes its own way on.
TEST_F(FaceHoldTest, NoTarget)
{
    struct Case {
        const char* what;
        std::vector<u16> words;  // then two probes
        int probe;               // the index of the probe that runs
        u32 speed_x, speed_y;
    };
    const Case cases[] = {
        {"face cruise X", {op::face_cruise_x}, 1, 0, 0x22222222},
        {"face cruise X turn", {op::face_cruise_x_turn, 4}, 2, 0x11111111, 0x22222222},
        {"cruise X", {op::cruise_x}, 1, 0, 0x22222222},
        {"cruise Y", {op::cruise_y}, 1, 0x11111111, 0},
        {"face", {op::face}, 1, 0x11111111, 0x22222222},
        {"face turn", {op::face_turn, 4}, 2, 0x11111111, 0x22222222},
        {"hold", {op::hold, 1, 2, 3, 4}, 5, 0, 0x22222222},
        {"hold turn", {op::hold_turn, 1, 2, 3, 4, 4, 4}, 7, 0, 0x22222222},
        {"box", {op::in_box, 1, 2, 3, 4, 4}, 6, 0x11111111, 0x22222222},
        {"window", {op::hold_window}, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        no_target();
        std::vector<u16> words = c.words;
        words.push_back(probe);
        words.push_back(probe);
        ASSERT_TRUE(go(words).yielded());
        EXPECT_EQ(probe_index(), c.probe);
        EXPECT_EQ(speed_x(), c.speed_x);
        EXPECT_EQ(speed_y(), c.speed_y);
        EXPECT_FALSE(left());
        EXPECT_TRUE(g_box_queries.empty());
    }
}

// The jitter: 2 r w, its high word; r = -32768 gives exactly -w.
TEST_F(FaceHoldTest, RandJitter)
{
    struct Case {
        u16 r;
        s16 w, jitter;
    };
    const Case cases[] = {{0x8000, 10, -10}, {0x4000, 10, 5}, {0x7FFF, 10, 9}, {0, 10, 0}, {0xC000, -6, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        SetUp();
        rand_draws() = {c.r};
        go_probed({op::jitter, u16(c.w)});
        EXPECT_EQ(s16(ram.get16(actor.obj + 28)), c.jitter);
        const u32 p = u32(s32(s16(c.r)) * c.w * 2);
        EXPECT_EQ(seen.at(0).d[0], p << 16 | p >> 16);
    }
    // The draw leaves the condition codes as they were (a draw of 0 would
    // set Z): N set by an operation before it is still set after.
    SetUp();
    vm2_ram_op(0xFF8030, [] { qz::flow::set_status_register(0x2708); });
    rand_draws() = {0};
    go_probed({0x8030, op::jitter, 3});
    EXPECT_EQ(seen.at(0).sr & 0x1F, 0x08);
}

// The band beside the player, in screen X (camera 50). Q = player, P =
// actor.
TEST_F(FaceHoldTest, HoldRange)
{
    enum Result { inside, go_right, go_left };
    struct Case {
        const char* what;
        s16 q, p;
        s16 near_, far_, cross;
        u32 speed;  // the target speed X before
        s16 jitter;
        int wide;   // ws_area_left/right
        Result result;
        s16 d2, d3;
    };
    const Case cases[] = {
        {"right side, inside", 100, 140, 30, 60, 10, 0x10000, 0, 0, inside, 130, 160},
        {"right side, beyond", 100, 165, 30, 60, 10, 0x10000, 0, 0, go_left, 130, 160},
        {"right side, too near", 100, 125, 30, 60, 10, 0x10000, 0, 0, go_right, 130, 160},
        {"far edge inclusive", 100, 160, 30, 60, 10, 0x10000, 0, 0, inside, 130, 160},
        {"stopped: slack", 100, 125, 30, 60, 10, 0, 0, 0, inside, 124, 166},
        {"creeping right: slack", 100, 166, 30, 60, 10, 0x8000, 0, 0, inside, 124, 166},
        {"moving left: no slack", 100, 125, 30, 60, 10, 0xFFFF8000, 0, 0, go_right, 130, 160},
        {"jitter", 100, 133, 30, 60, 10, 0x10000, 5, 0, go_right, 135, 165},
        {"level player: right side", 100, 100, 30, 60, 10, 0x10000, 0, 0, go_right, 130, 160},
        {"left side, inside", 100, 55, 30, 60, 10, 0x10000, 0, 0, inside, 70, 40},
        {"left side, too near", 100, 75, 30, 60, 10, 0x10000, 0, 0, go_left, 70, 40},
        {"left side, beyond", 100, 35, 30, 60, 10, 0x10000, 0, 0, go_right, 70, 40},
        {"right edge: band shrinks", 280, 305, 30, 60, 20, 0x10000, 0, 0, inside, 300, 310},
        {"right edge: crosses", 280, 290, 30, 60, 20, 0x10000, 0, 0, go_left, 300, 310},
        {"right edge, far only", 260, 300, 30, 60, 20, 0x10000, 0, 0, inside, 290, 310},
        {"left edge: band shrinks", 40, 15, 30, 60, 20, 0x10000, 0, 0, inside, 20, 10},
        {"left edge: crosses", 40, 25, 30, 60, 20, 0x10000, 0, 0, go_right, 20, 10},
        {"wide: far limit 350", 330, 345, 10, 30, 5, 0x10000, 0, 40, inside, 340, 350},
        {"wide: near limit", 330, 345, 15, 30, 20, 0x10000, 0, 40, go_left, 340, 350},
        {"wide: far limit -30", -10, -25, 10, 30, 5, 0x10000, 0, 40, inside, -20, -30},
        {"4:3 would cross", 330, 345, 10, 30, 20, 0x10000, 0, 0, go_left, 300, 310},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        hooks.area_left = hooks.area_right = c.wide;
        player(s16(c.q + 50), 0);
        set_x(px(c.p + 50));
        ram.put16(actor.obj + 28, u16(c.jitter));
        ram.put32(actor.motion + 36, c.speed);
        ASSERT_TRUE(go({op::hold, u16(c.near_), u16(c.far_), u16(c.cross), 4, probe, probe}).yielded());
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(probe_index(), c.result == inside ? 6 : 5);
        EXPECT_EQ(speed_x(), c.result == inside ? 0u : c.result == go_right ? plus_x : minus_x);
        // Inside it faces the player; moving, the way it goes.
        const bool want_left = c.result == inside ? c.q <= c.p : c.result == go_left;
        EXPECT_EQ(left(), want_left);
        EXPECT_EQ(s16(seen[0].d[2]), c.d2);
        EXPECT_EQ(s16(seen[0].d[3]), c.d3);
        EXPECT_EQ(s16(seen[0].d[5]), c.q);
        EXPECT_EQ(s16(seen[0].d[6]), c.p);
        if (c.result == go_left) EXPECT_EQ(seen[0].d[0], minus_x);
        else EXPECT_EQ(u16(seen[0].d[0]), 0xF650);
    }
}

// The turn-branch hold: offsets hold, turn-left, turn-right (each to its own
// probe); the facing is never written.
TEST_F(FaceHoldTest, HoldTurnBranch)
{
    enum Taken { none, hold, turn_left, turn_right };
    struct Case {
        const char* what;
        s16 p;  // the player at screen 100, band 130-160 on the right, 40-70 on the left
        bool facing_left;
        Taken taken;
    };
    const Case cases[] = {
        {"inside, facing the player", 140, true, hold},
        {"inside, facing away", 140, false, turn_left},
        {"left side inside, facing the player", 55, false, hold},
        {"left side inside, facing away", 55, true, turn_right},
        {"going right, facing left", 125, true, turn_right},
        {"going right, facing right", 125, false, none},
        {"going left, facing right", 165, false, turn_left},
        {"going left, facing left", 165, true, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        face_left(c.facing_left);
        player(150, 0);
        set_x(px(c.p + 50));
        ASSERT_TRUE(go({op::hold_turn, 30, 60, 10, 8, 8, 8, probe, probe, probe, probe}).yielded());
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(probe_index(), 7 + int(c.taken));
        EXPECT_EQ(left(), c.facing_left);
    }
}

// The box around the actor, mirrored with the sprite, in world coordinates;
// the script's A2 survives the walk.
TEST_F(FaceHoldTest, PlayerInBox)
{
    struct Case {
        const char* what;
        u16 attr;
        bool hit;
        s16 l, t, r, b;
    };
    const Case cases[] = {
        {"facing right", 0x0000, true, 208, 84, 224, 100},
        {"facing left", 0x0800, true, 176, 84, 192, 100},
        {"flipped", 0x1000, false, 208, 100, 224, 116},
        {"both", 0x1800, false, 176, 100, 192, 116},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        ram.put16(actor.sprite + 56, c.attr);
        ram.put16(P1 + 62, 2);
        g_box_hit = c.hit;
        ASSERT_TRUE(go({op::in_box, 8, u16(-16), 24, 0, 4, probe, probe}).yielded());
        EXPECT_EQ(probe_index(), c.hit ? 7 : 6);
        ASSERT_EQ(g_box_queries.size(), 1u);
        const BoxQuery& q = g_box_queries[0];
        EXPECT_EQ(q.id, 2);
        EXPECT_EQ(q.left, c.l);
        EXPECT_EQ(q.top, c.t);
        EXPECT_EQ(q.right, c.r);
        EXPECT_EQ(q.bottom, c.b);
        if (c.hit) EXPECT_EQ(seen.at(0).d[0], 0xFFFFFFFFu);
        else EXPECT_EQ(u16(seen.at(0).d[0]), 0xF650);
        EXPECT_EQ(u16(seen[0].d[1]), 200);
        EXPECT_EQ(u16(seen[0].d[2]), 100);
    }
}

// The window packs half offsets into bytes: -40 / 41 gives $EC14, read
// back as -40 / +40.
TEST_F(FaceHoldTest, StoreWindow)
{
    ram.put16(k_args, u16(-40)).put16(k_args + 4, 41).put16(k_args + 8, u16(-10)).put16(k_args + 12, 11);
    go_probed({op::window_args});
    EXPECT_EQ(ram.get16(actor.motion + 20), 0xEC14);
    EXPECT_EQ(ram.get16(actor.motion + 22), 0xFB05);
    EXPECT_EQ(u16(seen.at(0).d[0]), 0xEC14);
    EXPECT_EQ(u16(seen[0].d[1]), 20);
    EXPECT_EQ(u16(seen[0].d[2]), 0xFB05);
    EXPECT_EQ(u16(seen[0].d[3]), 5);
}

// The window hold: the screen bounds first, then the window around the
// player (its right edge outside, its bottom edge inside).
TEST_F(FaceHoldTest, HoldWindow)
{
    struct Case {
        const char* what;
        s16 x, y;  // the actor, world (camera at 50, 20)
        s16 jitter;
        u32 speed_x, speed_y;
    };
    const u32 plus_y = k_cruise_y, minus_y = 0u - k_cruise_y;
    // The player at (200, 100), window -40..+40 across, -10..+10 down.
    const Case cases[] = {
        {"screen right", 341, 100, 0, minus_x, 0},
        {"screen left", 79, 100, 0, plus_x, 0},
        {"left of the window", 159, 100, 0, plus_x, 0},
        {"left edge", 160, 100, 0, 0, 0},
        {"right edge is outside", 240, 100, 0, minus_x, 0},
        {"jitter moves the window", 240, 100, 1, 0, 0},
        {"screen bottom", 200, 215, 0, 0, minus_y},
        {"screen top", 200, 49, 0, 0, plus_y},
        {"above the window", 200, 89, 0, 0, plus_y},
        {"bottom edge is inside", 200, 110, 0, 0, 0},
        {"below the window", 200, 111, 0, 0, minus_y},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        ram.put16(actor.motion + 20, 0xEC14).put16(actor.motion + 22, 0xFB05);
        ram.put16(actor.obj + 28, u16(c.jitter));
        set_x(px(c.x));
        set_y(px(c.y));
        go_probed({op::hold_window});
        EXPECT_EQ(speed_x(), c.speed_x);
        EXPECT_EQ(speed_y(), c.speed_y);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(u16(seen[0].d[1]), u16(c.y));
        EXPECT_EQ(u16(seen[0].d[2]), u16(c.y - 20));
    }
}
