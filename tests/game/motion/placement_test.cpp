// Placing an actor at screen positions: camera whole-pixel words plus the
// operands with zero fractions, the stopping forms' cleared motion, and the
// wide view's widening and report of X placements.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "qz_routines.h"
#include "tests/game/motion/motion_test_kit.h"
#include "tests/support/hook_fakes.h"

using namespace vt::test;

namespace {

namespace op {
constexpr u16 place = 0x1668, place_keep = 0x1678, place_x = 0x1696, place_y = 0x16B0, place_y_keep = 0x16B8;
}

constexpr u32 S = k_script_rom;
constexpr u32 k_camera_x = 0xFFDFC4, k_camera_y = 0xFFDFC8;
constexpr u32 k_motion_fields[] = {24, 28, 36, 44};  // vel X, vel Y, speed X, speed Y

class PlacementTest : public MotionTest {
protected:
    void SetUp() override
    {
        MotionTest::SetUp();
        for (u32 f : k_motion_fields) ram.put32(actor.motion + f, 0x11110000 + f);
        set_x(0x77778888);
        set_y(0x99995555);
        ram.put32(k_camera_x, 0x01238000).put32(k_camera_y, 0xFFF0C000);
    }
};

}  // namespace

// Positions, the 16.16 results and which motion fields are zeroed.
TEST_F(PlacementTest, PlacesAndStops)
{
    struct Case {
        const char* what;
        std::vector<u16> words;
        u32 x, y;           // after
        u32 d0, d1;         // the registers after (d1 ~0: not checked)
        bool stop_x, stop_y;
    };
    // Camera X $0123.8000, Y $FFF0.C000: the fractions are not carried.
    const Case cases[] = {
        {"PlaceOnScreen", {op::place, 100, 0x20}, 0x01870000, 0x00100000, 0x01870000, 0x00100000, true, true},
        {"KeepVel", {op::place_keep, 0xFFFF, 0}, 0x01220000, 0xFFF00000, 0x01220000, 0xFFF00000, false, false},
        {"PlaceX", {op::place_x, 319}, 0x02620000, 0x99995555, 0x02620000, ~0u, true, false},
        {"PlaceY", {op::place_y, 0x20}, 0x77778888, 0x00100000, 0x00100000, ~0u, false, true},
        {"PlaceYKeepVel", {op::place_y_keep, 2}, 0x77778888, 0xFFF20000, 0xFFF20000, ~0u, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const u32 end = go_probed(c.words);
        EXPECT_EQ(x(), c.x);
        EXPECT_EQ(y(), c.y);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].d[0], c.d0);
        if (c.d1 != ~0u) {
            EXPECT_EQ(seen[0].d[1], c.d1);
        }
        EXPECT_EQ(seen[0].a[2], end);
        for (u32 f : k_motion_fields) {
            const bool stops = (f == 24 || f == 36) ? c.stop_x : c.stop_y;
            EXPECT_EQ(ram.get32(actor.motion + f), stops ? 0u : 0x11110000 + f) << "field +" << f;
        }
    }
}

// The widening at the screen's edges and the report of every X placement
// (kind 3, the operand, the pixels moved, the actor and the operation word).
TEST_F(PlacementTest, WideViewWidensAndNotes)
{
    struct Case {
        s16 sx;
        int left, right;
        s16 placed;  // relative to the camera
        int moved;
    };
    const Case cases[] = {
        {319, 40, 40, 319, 0}, {320, 0, 7, 327, 7}, {-1, 5, 0, -6, -5},  {0, 40, 40, 0, 0},
        {336, 40, 40, 376, 40}, {-16, 40, 40, -56, -40}, {100, 0, 0, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sx);
        SetUp();
        ram.put32(k_camera_x, 0x01238000);
        HookFakes hooks;
        hooks.place_left = c.left;
        hooks.place_right = c.right;
        ASSERT_TRUE(go({op::place_x, u16(c.sx), probe}).yielded());
        EXPECT_EQ(s16(x() >> 16), s16(0x123 + c.placed));
        EXPECT_EQ(u16(x()), 0);
        std::vector<HookCall> notes;
        for (const HookCall& h : hooks.calls)
            if (h.name == "ws_note_place") notes.push_back(h);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].args, (std::vector<std::int64_t>{3, c.sx, c.moved, std::int32_t(actor.obj), S}));
    }
}

// Camera X 291 and any fraction: X 100 lands on 391 with no fraction.
TEST_F(PlacementTest, CameraFractionDropped)
{
    ram.put32(k_camera_x, (291u << 16) | 0xFFFF);
    ASSERT_TRUE(go({op::place_x, 100, probe}).yielded());
    EXPECT_EQ(x(), 391u << 16);
    EXPECT_EQ(seen.at(0).d[0], 391u * 65536u);
}
