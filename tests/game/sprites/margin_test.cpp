// The screen box test of the drawing and the margin walk of the 16:9 view:
// which screen positions draw, which are handed to the margins and which
// neither; the nodes the walk makes from a draw script; what makes a walk
// unsupported (an operation it does not follow, a seventeenth piece, an
// address outside game memory); and that the walk writes nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/framework/framework.h"
#include "game/sprites/sprites.h"
#include "game/world/world.h"
#include "tests/game/sprites/sprite_stand_ins.h"
#include "tests/support/vm2_fixture.h"

using namespace vt::test;

namespace {

constexpr u32 S = k_script_rom, D = k_script_rom + 0x200;
constexpr u16 k_box = 0x4454, k_end = 0x44F2, k_spr_off = 0x45C0;
constexpr s16 k_cam_x = 1000, k_cam_y = 500;

class MarginTest : public Vm2Test {
protected:
    void SetUp() override
    {
        Vm2Test::SetUp();
        reset_sprite_log();
        Camera().x = s32(k_cam_x) << 16 | 0x8000;
        Camera().y = s32(k_cam_y) << 16;
        ram.put16(spr(56), 0x8823).put16(spr(58), 7);
        ram.put32(spr(42), D);
        script(D, {k_spr_off, 0xFE05, 0x0123, k_end});
        script(S, {k_box, u16(-16), 335, 0, 240, op2::yield});
        hooks.draw_on = true;
    }
    u32 spr(u32 off) const { return actor.sprite + off; }
    void at_screen(s16 sx, s16 sy)
    {
        ram.put16(actor.obj + 62, u16(k_cam_x + sx)).put16(actor.obj + 66, u16(k_cam_y + sy));
    }
    std::vector<HookCall> margin_calls() const
    {
        std::vector<HookCall> out;
        for (const HookCall& c : hooks.calls)
            if (c.name == "ws_draw_node" || c.name == "ws_draw_unsupported") out.push_back(c);
        return out;
    }
    HookCall node(int kind, u32 frame, s16 sx, s16 sy, u16 attr, u16 key) const
    {
        return {"ws_draw_node", {kind, frame, k_cam_x + sx, k_cam_y + sy, attr, key, actor.obj}};
    }
    // The walk alone, on the actor as it stands.
    void walk()
    {
        rom.install();
        ws_draw_list(actor.sprite, actor.obj);
    }
};

}  // namespace

// Box (-16, 335, 0, 240): drawn inside; beside it within 80 pixels in the
// same rows, handed to the margins when margin drawing is on; a vertical
// miss never. D0's low word is left on sx, or sy after the rows' test.
TEST_F(MarginTest, BoxDrawsInsideAndReportsTheMargins)
{
    enum Outcome { drawn, margin, nothing };
    struct Case {
        s16 sx, sy;
        Outcome on, off;
        bool d0_is_sy;
    };
    const Case cases[] = {
        {335, 100, drawn, drawn, true},     {-16, 0, drawn, drawn, true},      {100, 239, drawn, drawn, true},
        {336, 100, margin, nothing, false}, {415, 100, margin, nothing, false}, {416, 100, nothing, nothing, false},
        {-17, 239, margin, nothing, false}, {-96, 0, margin, nothing, false},   {-97, 0, nothing, nothing, false},
        {100, 240, nothing, nothing, true}, {350, 240, nothing, nothing, false}, {100, -1, nothing, nothing, true},
        {-50, -1, nothing, nothing, false},
    };
    for (const Case& c : cases) {
        for (const bool on : {true, false}) {
            SCOPED_TRACE(std::to_string(c.sx) + ", " + std::to_string(c.sy) + (on ? " on" : " off"));
            SetUp();
            hooks.draw_on = on;
            at_screen(c.sx, c.sy);
            resume_at(S);
            const Vm2Turn t = turn();
            ASSERT_TRUE(t.yielded());
            EXPECT_EQ(t.resume, S + 12);
            const Outcome want = on ? c.on : c.off;
            EXPECT_EQ(sprite_log().adds.size(), want == drawn ? 1u : 0u);
            EXPECT_EQ(ram.get16(spr(20)), want == drawn ? 1 : 0);
            const std::vector<HookCall> nodes =
                want == margin ? std::vector<HookCall>{node(1, 0x1DDB60 + 0x0123, c.sx + 2, c.sy + 5, 0x8823, 7)}
                               : std::vector<HookCall>{};
            EXPECT_EQ(margin_calls(), nodes);
            if (want != drawn) {
                EXPECT_EQ(u16(t.yields.at(0).d[0]), u16(c.d0_is_sy ? c.sy : c.sx));
            }
        }
    }
}

// The walk follows the thirteen draw operations of the actor's position:
// kinds, positions, attributes and keys as the operations would add them;
// records with frame word 0 are passed over.
TEST_F(MarginTest, WalkMakesANodePerPiece)
{
    at_screen(350, 20);
    script(D, {0x4524, 0x0001, 0x4546, 0x1803, 0x0002, 0x4570, 0xFFFF, 0x0003, 0x4594, 0x1803, 0x0010, 0x0004,
               0x45FE, 0x1803, 0xFE05, 0x0005, 0x46CC, 0x0006, 0x46EA, 0x1803, 0x0007, 0x4710, 0xFE05, 0x0000,
               0x478C, 0x0009, 0x47AA, 0x1803, 0x000A, 0x47D0, 0xFE05, 0x000B, 0x480A, 0x1803, 0xFE05, 0x8010,
               k_end});
    walk();
    const u32 f = 0x1DDB60;
    EXPECT_EQ(margin_calls(), (std::vector<HookCall>{
                                  node(1, f + 1, 350, 20, 0x8823, 7),
                                  node(1, f + 2, 350, 20, 0x0B00, 7),
                                  node(1, f + 3, 350, 20, 0x8823, 6),
                                  node(1, f + 4, 350, 20, 0x0B00, 0x17),
                                  node(1, f + 5, 352, 25, 0x0B00, 7),
                                  node(0, f + 6, 350, 20, 0x8823, 0),
                                  node(0, f + 7, 350, 20, 0x0B00, 0),
                                  node(2, f + 9, 350, 20, 0x8823, 0),
                                  node(2, f + 10, 350, 20, 0x0B00, 0),
                                  node(2, f + 11, 352, 25, 0x8823, 0),
                                  node(2, 0xFFFFA764 - 0x7FF0, 352, 25, 0x0B00, 0),
                              }));
}

// What ends a walk as unsupported, with nothing emitted: an operation the
// walk does not follow, a seventeenth piece, an address outside game
// memory or odd (the draw script pointer a block keeps from its last owner
// may be anything). Sixteen pieces are walked.
TEST_F(MarginTest, UnsupportedWalksEmitNothing)
{
    at_screen(350, 20);
    std::vector<u16> sixteen;
    for (int k = 0; k < 16; ++k) sixteen.insert(sixteen.end(), {0x4524, u16(k)});
    auto with = [&](std::vector<u16> tail) {
        std::vector<u16> w = sixteen;
        w.insert(w.end(), tail.begin(), tail.end());
        return w;
    };
    struct Case {
        const char* what;
        u32 script_at;
        std::vector<u16> words;
        size_t nodes;  // 0 and one unsupported, unless nodes
    };
    const u32 end_of_ram = 0x00FFFFFC;
    const Case cases[] = {
        {"sixteen pieces", D, with({k_end}), 15},
        {"a seventeenth", D, with({0x4524, 0x0100, k_end}), 0},
        {"a drawn-position piece", D, {0x4524, 0x0001, 0x484C, 0x0002, k_end}, 0},
        {"another operation", D, {0x4524, 0x0001, 0x0822, k_end}, 0},
        {"outside ROM and work RAM", 0x00400000, {}, 0},
        {"an odd address", D + 1, {}, 0},
        {"a script running off work RAM", end_of_ram, {0x4524, 0x0001}, 0},
        {"an operand off work RAM", end_of_ram, {0x4546, 0x1803}, 0},
        {"the high byte's other views", 0x80FF9000, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        at_screen(350, 20);
        if (!c.words.empty()) script(c.script_at, c.words);
        ram.put32(spr(42), c.script_at);
        walk();
        const std::vector<HookCall> calls = margin_calls();
        if (c.nodes) {
            EXPECT_EQ(calls.size(), c.nodes);
            for (const HookCall& n : calls) EXPECT_EQ(n.name, "ws_draw_node");
        } else {
            EXPECT_EQ(calls, (std::vector<HookCall>{{"ws_draw_unsupported", {}}}));
        }
    }
}

// A blinking actor is walked only on frames with FrameToggle 0, and the
// walk leaves its timer; a draw script of 0 ends the walk without a count.
// No walk writes to work RAM.
TEST_F(MarginTest, BlinkAndNullScriptAndNoWrites)
{
    at_screen(350, 20);
    ram.put8(spr(22), 5);
    FrameToggle() = 0xFF;
    walk();
    EXPECT_TRUE(margin_calls().empty());
    FrameToggle() = 0x00;
    const std::vector<std::uint8_t> before0 = ram.get(0xFF0000, 0x10000);
    walk();
    EXPECT_EQ(margin_calls().size(), 1u);
    EXPECT_EQ(ram.get(0xFF0000, 0x10000), before0);
    EXPECT_EQ(ram.get8(spr(22)), 5);

    hooks.reset();
    ram.put32(spr(42), 0);
    walk();
    EXPECT_TRUE(margin_calls().empty());
}

// A script may leave A5 on a block of 0 (a zero handle selected): beside
// the box the 4:3 game reads nothing through it, and neither does the walk.
TEST_F(MarginTest, NoSpriteBlockIsUnsupported)
{
    at_screen(350, 20);
    script(S, {0x3BC2, 20, k_box, u16(-16), 335, 0, 240, op2::yield});
    resume_at(S);
    const Vm2Turn t = turn();
    ASSERT_TRUE(t.yielded());
    EXPECT_EQ(t.yields.at(0).a[5], 0u);
    EXPECT_EQ(margin_calls(), (std::vector<HookCall>{{"ws_draw_unsupported", {}}}));
}
