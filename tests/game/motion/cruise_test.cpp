// Target points, accelerations for a distance and a time, cruise speeds
// and what the direction, burst, arc, brake and facing operations make of
// them.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/game/motion/motion_test_kit.h"

using namespace vt::test;

namespace {

namespace op {
constexpr u16 target_args = 0x16CA, target = 0x16DA, target_y = 0x16DE, target_x = 0x16E6, add_target_y = 0x1708,
              add_target_x = 0x1712, target_self = 0x171C, random_screen = 0x1736, random_area = 0x175E,
              accel_for_dist = 0x1782, set_cruise = 0x1792, clear_impulse_x = 0x17A4, accel_x_for_dist = 0x17AC,
              set_cruise_x = 0x17B8, vel_x_forward = 0x17C6, cruise_now = 0x17EA, cruise_targets = 0x17F6,
              cruise_target_x = 0x17FC, cruise_forward = 0x1806, cruise_right = 0x180E, cruise_left = 0x1820,
              cruise_right_now = 0x1832, stop_cruise_x = 0x185A, clear_speed_x = 0x185E, clear_speeds = 0x1866,
              brake_x_goto = 0x1872, stop_x = 0x1884, arc_x = 0x1890, burst_x = 0x18B4, burst_y = 0x18DC,
              face_speed_x = 0x18FA, accel_y_for_dist = 0x1BB4, set_cruise_y = 0x1BBE, clear_vel_y = 0x1BDA,
              cruise_down = 0x1BEC, cruise_up = 0x1BFE, clear_speed_y = 0x1C3C, stop_y = 0x1C44;
}

constexpr u32 px(int p) { return u32(p) << 16; }
constexpr u32 k_rand_signed = 0x009982;

class CruiseTest : public MotionTest {
protected:
    void SetUp() override
    {
        MotionTest::SetUp();
        ram.put16(actor.block + 46, 0x0100).put16(actor.block + 48, 0x0010).put16(actor.block + 50, 0x0100);
    }
    void m(u32 offset, u32 v) { ram.put32(actor.motion + offset, v); }
    u32 m(u32 offset) const { return ram.get32(actor.motion + offset); }
    u16 m16(u32 offset) const { return ram.get16(actor.motion + offset); }
    void face_left(bool left) { ram.put16(actor.sprite + 56, left ? 0x0800 : 0x0000); }
    u16 attr() const { return ram.get16(actor.sprite + 56); }
};

}  // namespace

// The target point from operands, the argument slots, sums and the
// actor's own position; the other word stays.
TEST_F(CruiseTest, TargetPoints)
{
    struct Case {
        const char* what;
        std::vector<u16> words;
        u16 x, y;  // from (1000, 2000)
    };
    const Case cases[] = {
        {"SetTargetArgs", {op::target_args}, 0xFFF1, 0x0022},
        {"SetTarget", {op::target, 5, 6}, 5, 6},
        {"SetTargetY", {op::target_y, 6}, 1000, 6},
        {"SetTargetX", {op::target_x, 5}, 5, 2000},
        {"AddTargetY wraps", {op::add_target_y, 0xF82F}, 1000, 0xFFFF},
        {"AddTargetX", {op::add_target_x, 0xFFFE}, 998, 2000},
        {"TargetSelf", {op::target_self}, 0x0123, 0xFF80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        ram.put16(actor.motion + 20, 1000).put16(actor.motion + 22, 2000);
        ram.put32(0xFFDECE, 0xFFF1AAAA).put32(0xFFDED2, 0x0022BBBB);
        set_x(0x01238000);
        set_y(0xFF804000);
        std::vector<u16> words = c.words;
        words.push_back(probe);
        ASSERT_TRUE(go(words).yielded());
        EXPECT_EQ(m16(20), c.x);
        EXPECT_EQ(m16(22), c.y);
        EXPECT_EQ(seen[0].a[2], k_script_rom + 2 * u32(words.size()));
        if (c.words[0] == op::add_target_y) {
            EXPECT_EQ(u16(seen[0].d[0]), 0xF82F);
        }
    }
}

// Random screen points: X drawn first, then Y, one draw each, around the
// fixed centre (160, 112); the condition codes stay. The plain form keeps
// D0; the area form leaves the last draw's value there.
TEST_F(CruiseTest, RandomScreenTargets)
{
    struct Case {
        const char* what;
        std::vector<u16> words;
        std::vector<u16> draws;
        u16 x, y;
        u32 d0;
    };
    const Case cases[] = {
        {"the screen, extremes", {op::random_screen}, {0x8000, 0x7FFF}, 160 - 75, 112 + 54, 0xDEADBEEF},
        {"the screen, X before Y", {op::random_screen}, {0x7FFF, 0x8000}, 160 + 74, 112 - 55, 0xDEADBEEF},
        {"an area of 0", {op::random_area, 0, 0}, {0x7FFF, 0x8000}, 160, 112, 0},
        {"an area", {op::random_area, 40, 0xFFF6}, {0x4000, 0x4000}, 170, 112 - 3, u32(-3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        rand_draws().assign(c.draws.begin(), c.draws.end());
        rand_draws().push_back(0x1234);
        vm2_ram_op(0xFF8030, [] { qz::flow::set_status_register(0x271F); });
        Cpu in = actor_cpu();
        in.d[0] = 0xDEADBEEF;
        std::vector<u16> words = {0x8030};
        words.insert(words.end(), c.words.begin(), c.words.end());
        words.push_back(probe);
        ASSERT_TRUE(run_script(words, in).yielded());
        EXPECT_EQ(m16(20), c.x);
        EXPECT_EQ(m16(22), c.y);
        EXPECT_EQ(seen[0].d[0], c.d0);
        EXPECT_EQ(seen[0].sr & 0x1F, 0x1F);
        EXPECT_EQ(rand_draws().size(), 1u);
        EXPECT_EQ(calls_of(k_rand_signed), 2);
    }
}

// The acceleration for a distance d and a time t at the actor's speed,
// into the axes each form names; D0-D3 as the subroutine leaves them.
TEST_F(CruiseTest, AccelerationForADistance)
{
    struct Case {
        const char* what;
        u16 op, d, t;
        u32 accel;
        bool x, y;
        u32 d1, d2;
    };
    const Case cases[] = {
        {"both axes", op::accel_for_dist, 100, 160, 256, true, true, 256, 0x00003700},
        {"X", op::accel_x_for_dist, 100, 160, 256, true, false, 256, 0x00003700},
        {"Y", op::accel_y_for_dist, 100, 160, 256, false, true, 256, 0x00003700},
        // 0x7FFF x 256 / 8 does not fit: the dividend's low word is used.
        {"overflow", op::accel_for_dist, 0x7FFF, 1, 0x00FF0000, true, true, 0x00FF0000, 0x00000008},
        // The division is unsigned: -25,600 overflows like a large number.
        {"a negative distance", op::accel_for_dist, 0xFF9C, 160, 0x009C0000, true, true, 0x009C0000, 0x00003700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        m(32, 0x1111);
        m(40, 0x2222);
        Cpu in = actor_cpu();
        in.d[0] = 0xAAAA0000;
        in.d[3] = 0xBBBB0000;
        ASSERT_TRUE(run_script({c.op, c.d, c.t, probe}, in).yielded());
        EXPECT_EQ(m(32), c.x ? c.accel : 0x1111u);
        EXPECT_EQ(m(40), c.y ? c.accel : 0x2222u);
        EXPECT_EQ(seen[0].d[0], 0xAAAA0010u);  // the tick
        EXPECT_EQ(seen[0].d[1], c.d1);
        EXPECT_EQ(seen[0].d[2], c.d2);
        EXPECT_EQ(seen[0].d[3], 0xBBBB0000u | c.t);
        EXPECT_EQ(seen[0].a[2], k_script_rom + 8);
    }
}

// A halved product of 0 stops the run: a time of 0, or a time of 1 with a
// tick of 0.
TEST_F(CruiseTest, AccelerationForADistanceGuard)
{
    struct Case {
        u16 speed, t;
    };
    for (const Case& c : {Case{0x0100, 0}, Case{0x000F, 1}}) {
        SCOPED_TRACE(c.t);
        SetUp();
        ram.put16(actor.block + 46, c.speed);
        EXPECT_EXIT(go({op::accel_for_dist, 100, c.t}), ::testing::ExitedWithCode(5),
                    fatal_exactly("Mot_AccelForDistance: divu.w by zero (a move time of 0)", op::accel_for_dist));
    }
}

// The cruise and forward speeds scale the operand by the speed factor,
// signed or unsigned as each form has it.
TEST_F(CruiseTest, CruiseSpeedsSignedAndUnsigned)
{
    struct Case {
        const char* what;
        u16 op;
        bool left;
        u32 cruise_x, cruise_y, vel_x, d0;  // from 0x11, 0x22, 0x33
    };
    const Case cases[] = {
        {"SetCruise", op::set_cruise, false, px(-1), px(-1), 0x33, px(-1)},
        {"SetCruiseX", op::set_cruise_x, false, px(-1), 0x22, 0x33, px(-1)},
        {"SetCruiseY, unsigned", op::set_cruise_y, false, 0x11, 0x00FF0000, 0x33, 0x00FF0000},
        {"SetVelXForward right", op::vel_x_forward, false, 0x11, 0x22, 0x00FF0000, 0x00FF0000},
        {"SetVelXForward left", op::vel_x_forward, true, 0x11, 0x22, u32(-0x00FF0000), 0x00FF0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        face_left(c.left);
        m(48, 0x11);
        m(52, 0x22);
        m(24, 0x33);
        ASSERT_TRUE(go({c.op, 0xFF00, probe}).yielded());
        EXPECT_EQ(m(48), c.cruise_x);
        EXPECT_EQ(m(52), c.cruise_y);
        EXPECT_EQ(m(24), c.vel_x);
        EXPECT_EQ(seen[0].d[0], c.d0);
    }
}

// The direction cruises copy the cruise speed with the direction's sign;
// CruiseForward takes the facing.
TEST_F(CruiseTest, DirectionCruises)
{
    const u32 a = 0x00038000;  // 3.5 px
    struct Case {
        u16 op;
        bool left;
        u32 cruise, out;
    };
    const Case cases[] = {
        {op::cruise_left, false, u32(-a), u32(-a)}, {op::cruise_left, false, a, u32(-a)},
        {op::cruise_left, false, 0, 0},             {op::cruise_right, false, u32(-a), a},
        {op::cruise_right, false, a, a},            {op::cruise_right, false, 0x80000000, 0x80000000},
        {op::cruise_down, false, u32(-a), a},       {op::cruise_up, false, a, u32(-a)},
        {op::cruise_up, false, u32(-a), u32(-a)},   {op::cruise_forward, true, a, u32(-a)},
        {op::cruise_forward, false, u32(-a), a},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.op << " " << c.cruise);
        SetUp();
        face_left(c.left);
        const bool y = c.op == op::cruise_down || c.op == op::cruise_up;
        m(y ? 52 : 48, c.cruise);
        m(y ? 48 : 52, 0x00990000);
        ASSERT_TRUE(go({c.op, probe}).yielded());
        EXPECT_EQ(m(y ? 44 : 36), c.out);
        EXPECT_EQ(m(y ? 36 : 44), 0u);
        EXPECT_EQ(seen[0].a[0], 0xFF8010u);
    }
}

// The copies and clears, with the chains they fall through: each field
// starts with its own value; the case names those that change.
TEST_F(CruiseTest, CopiesAndClears)
{
    using Fields = std::map<u32, u32>;  // offset -> value after
    struct Case {
        const char* what;
        u16 op;
        Fields changed;
    };
    const u32 cx = 0x00048000, cy = u32(-0x00020000);
    const Case cases[] = {
        {"ClearImpulseX", op::clear_impulse_x, {{2, 0}}},
        {"CruiseNow", op::cruise_now, {{24, cx}, {28, cy}, {36, cx}, {44, cy}}},
        {"CruiseTargets", op::cruise_targets, {{36, cx}, {44, cy}}},
        {"CruiseTargetX", op::cruise_target_x, {{36, cx}}},
        {"CruiseRightNow", op::cruise_right_now, {{24, cx}, {36, cx}}},
        {"StopCruiseX", op::stop_cruise_x, {{48, 0}, {36, 0}}},
        {"ClearTargetSpeedX", op::clear_speed_x, {{36, 0}}},
        {"ClearTargetSpeeds", op::clear_speeds, {{36, 0}, {44, 0}}},
        {"StopX", op::stop_x, {{36, 0}, {24, 0}}},
        {"ClearVelY", op::clear_vel_y, {{28, 0}}},
        {"ClearTargetSpeedY", op::clear_speed_y, {{44, 0}}},
        {"StopY", op::stop_y, {{44, 0}, {28, 0}}},
    };
    const u32 fields[] = {2, 6, 24, 28, 32, 36, 40, 44, 48, 52};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        for (u32 f : fields) m(f, 0x1000 + f);
        m(48, cx);
        m(52, cy);
        ASSERT_TRUE(go({c.op}).yielded());
        for (u32 f : fields) {
            const auto it = c.changed.find(f);
            const u32 before = f == 48 ? cx : f == 52 ? cy : 0x1000 + f;
            EXPECT_EQ(m(f), it == c.changed.end() ? before : it->second) << f;
        }
    }
    // CruiseRightNow on a negative cruise: its magnitude, in D0 as well.
    SetUp();
    m(48, u32(-cx));
    ASSERT_TRUE(go({op::cruise_right_now, probe}).yielded());
    EXPECT_EQ(m(24), cx);
    EXPECT_EQ(seen[0].d[0], cx);
}

// Braking clears the target speed X and branches only once the whole
// velocity X is 0.
TEST_F(CruiseTest, BrakeBranchesOnlyWhenStopped)
{
    for (u32 v : {1u, 0u, 0x00010000u}) {
        SCOPED_TRACE(v);
        SetUp();
        m(24, v);
        m(36, px(2));
        ASSERT_TRUE(go({op::brake_x_goto, 4, op2::yield, probe}).yielded());
        EXPECT_EQ(m(36), 0u);
        EXPECT_EQ(seen.size(), v == 0 ? 1u : 0u);
    }
}

// The arc in X: |g| as the acceleration, the launch speed (opposite to g)
// as the velocity, cruise X as the target whatever the sign of g.
TEST_F(CruiseTest, ArcX)
{
    struct Case {
        u16 distance;
        u32 vel;
    };
    for (const Case& c : {Case{64, u32(-0x61800)}, Case{0xFFC0, 0x61800}}) {
        SCOPED_TRACE(c.distance);
        SetUp();
        m(48, px(-2));
        ASSERT_TRUE(go({op::arc_x, c.distance, 320, probe}).yielded());
        EXPECT_EQ(m(32), 0x4E00u);
        EXPECT_EQ(m(24), c.vel);
        EXPECT_EQ(m(36), px(-2));
        EXPECT_EQ(seen[0].d[1], c.vel);
        EXPECT_EQ(seen[0].a[2], k_script_rom + 8);
    }
}

// A burst of w: velocity 2w (mirrored for X when facing left),
// acceleration |w|, target speed 0.
TEST_F(CruiseTest, Bursts)
{
    struct Case {
        u16 op;
        u16 w;
        bool left;
        u32 vel;
    };
    const Case cases[] = {
        {op::burst_x, 0xFFFC, true, px(8)},
        {op::burst_x, 0xFFFC, false, px(-8)},
        {op::burst_x, 3, true, px(-6)},
        {op::burst_y, 0xFFFC, true, px(-8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.op << " " << c.w << " " << c.left);
        SetUp();
        face_left(c.left);
        const bool y = c.op == op::burst_y;
        m(y ? 44 : 36, px(9));
        ASSERT_TRUE(go({c.op, c.w, probe}).yielded());
        EXPECT_EQ(m(y ? 28 : 24), c.vel);
        EXPECT_EQ(m(y ? 40 : 32), px(s16(c.w) < 0 ? -s16(c.w) : s16(c.w)));
        EXPECT_EQ(m(y ? 44 : 36), 0u);
        EXPECT_EQ(seen[0].d[1], c.vel);
    }
}

// Facing by the target speed X: below a pixel a frame either way nothing
// changes; only bit 11 of the attribute word is touched.
TEST_F(CruiseTest, FaceTargetSpeedX)
{
    struct Case {
        u32 speed;
        u16 attr, out;
    };
    const Case cases[] = {
        {0xFFFF8000, 0x0000, 0x0800}, {0x00008000, 0x0000, 0x0000}, {0x00008000, 0x0800, 0x0800},
        {px(1), 0xFFFF, 0xF7FF},      {px(-2), 0x1234, 0x1A34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.speed << " " << c.attr);
        SetUp();
        m(36, c.speed);
        ram.put16(actor.sprite + 56, c.attr);
        ASSERT_TRUE(go({op::face_speed_x}).yielded());
        EXPECT_EQ(attr(), c.out);
    }
}
