// Draw scripts on synthetic scripts: every piece operation's position,
// attributes, key, list and tag; blink and shake; the frame slots kept
// from one drawing to the next and the frames released at the end; a
// refused art change; and the end of a run for a script past ten slots.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/framework/framework.h"
#include "game/sprites/sprites.h"
#include "tests/game/sprites/sprite_stand_ins.h"
#include "tests/support/vm2_fixture.h"

using namespace vt::test;

namespace {

constexpr u32 S = k_script_rom, D = k_script_rom + 0x200;
constexpr u16 k_draw = 0x448A, k_end = 0x44F2, k_spr = 0x4524;
constexpr u32 k_frames = 0x1DDB60;

class DrawTest : public Vm2Test {
protected:
    void SetUp() override
    {
        Vm2Test::SetUp();
        reset_sprite_log();
        ram.put16(actor.obj + 62, 100).put16(actor.obj + 66, 50);
        ram.put16(actor.obj + 78, 200).put16(actor.obj + 80, 60);
        ram.put16(spr(56), 0x8823).put16(spr(58), 1);
        ram.put32(spr(42), D);
        script(S, {k_draw, op2::yield});
    }
    u32 spr(u32 off) const { return actor.sprite + off; }
    // A turn of Draw with the draw script `words` (then DrawEnd) at D.
    Vm2Turn draw(const std::vector<u16>& words)
    {
        script(script(D, words), {k_end});
        resume_at(S);
        return turn();
    }
    std::vector<HookCall> piece_tags() const
    {
        std::vector<HookCall> tags;
        for (const HookCall& c : hooks.calls)
            if (c.name == "hf_spr_piece") tags.push_back(c);
        return tags;
    }
};

}  // namespace

// Every piece operation: operands before the frame word, the list, the
// position (the actor's or the drawn one, the offset turned by the flips),
// attributes, key and whether the sorted add is tagged with the slot.
TEST_F(DrawTest, PieceOperations)
{
    using L = SprList;
    struct Case {
        u16 op;
        std::vector<u16> operands;
        u16 attr;  // the actor's
        SprAdd add;
        bool tagged;
    };
    const u32 f = k_frames + 0x0123;
    const Case cases[] = {
        {0x4524, {}, 0x8823, {L::sorted, 100, 50, 0x8823, 1, f}, true},
        {0x4546, {0x1803}, 0x8823, {L::sorted, 100, 50, 0x0B00, 1, f}, true},
        {0x4546, {0x1803}, 0x9823, {L::sorted, 100, 50, 0x1B00, 1, f}, true},
        {0x4570, {0xFFFF}, 0x8823, {L::sorted, 100, 50, 0x8823, 0, f}, true},
        {0x4594, {0x1803, 0x0010}, 0x8823, {L::sorted, 100, 50, 0x0B00, 0x11, f}, true},
        {0x45C0, {0xFE05}, 0x8023, {L::sorted, 98, 55, 0x8023, 1, f}, true},
        {0x45C0, {0xFE05}, 0x8823, {L::sorted, 102, 55, 0x8823, 1, f}, true},
        {0x45C0, {0xFE05}, 0x9823, {L::sorted, 102, 45, 0x9823, 1, f}, true},
        {0x45FE, {0x1803, 0xFE05}, 0x8823, {L::sorted, 102, 55, 0x0B00, 1, f}, true},
        {0x46CC, {}, 0x8823, {L::front, 100, 50, 0x8823, 0, f}, false},
        {0x46EA, {0x1803}, 0x8823, {L::front, 100, 50, 0x0B00, 0, f}, false},
        {0x4710, {0xFE05}, 0x8823, {L::front, 102, 55, 0x8823, 0, f}, false},
        {0x478C, {}, 0x8823, {L::back, 100, 50, 0x8823, 0, f}, false},
        {0x47AA, {0x1803}, 0x8823, {L::back, 100, 50, 0x0B00, 0, f}, false},
        {0x47D0, {0xFE05}, 0x8823, {L::back, 102, 55, 0x8823, 0, f}, false},
        {0x480A, {0x1803, 0xFE05}, 0x8823, {L::back, 102, 55, 0x0B00, 0, f}, false},
        {0x484C, {}, 0x8823, {L::sorted, 200, 60, 0x8823, 1, f}, false},
        {0x4898, {0x0002}, 0x8823, {L::sorted, 200, 60, 0x8823, 3, f}, false},
        {0x48BC, {0x1803, 0x0002}, 0x8823, {L::sorted, 200, 60, 0x0B00, 3, f}, false},
        {0x48E8, {0xFE05}, 0x8823, {L::sorted, 202, 65, 0x8823, 1, f}, false},
        {0x4AB4, {}, 0x8823, {L::back, 200, 60, 0x8823, 0, f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.op) + " on " + std::to_string(c.attr));
        SetUp();
        hooks.reset();
        ram.put16(spr(56), c.attr);
        std::vector<u16> words{c.op};
        words.insert(words.end(), c.operands.begin(), c.operands.end());
        words.push_back(0x0123);
        const Vm2Turn t = draw(words);
        ASSERT_TRUE(t.yielded());
        EXPECT_EQ(t.resume, S + 4);
        EXPECT_EQ(sprite_log().adds, std::vector<SprAdd>{c.add});
        EXPECT_EQ(ram.get16(spr(0)), 0x0123);
        EXPECT_EQ(ram.get16(spr(20)), 1);
        const std::vector<HookCall> tags{{"hf_spr_piece", {actor.sprite}}, {"hf_spr_piece", {0}}};
        EXPECT_EQ(piece_tags(), c.tagged ? tags : std::vector<HookCall>{});
    }
}

// A frame word of $8000 and above names a record in work RAM.
TEST_F(DrawTest, NegativeFrameWordsNameWorkRam)
{
    draw({k_spr, 0x8010});
    ASSERT_EQ(sprite_log().adds.size(), 1u);
    EXPECT_EQ(sprite_log().adds[0].frame, 0xFFFFA764u - 0x7FF0u);
}

// Blink 3 with FrameToggle $FF, $00, $FF: skip, draw, skip (the next
// operation at once, slots, count and shake untouched), then every frame.
TEST_F(DrawTest, BlinkSkipsTheFramesWithTheToggleSet)
{
    ram.put8(spr(22), 3).put8(spr(23), 0x40).put16(spr(0), 0x0777).put16(spr(20), 1);
    script(script(D, {k_spr, 0x0123}), {k_end});
    struct Frame {
        u8 toggle, blink;
        bool drawn;
    };
    const Frame frames[] = {{0xFF, 2, false}, {0x00, 1, true}, {0xFF, 0, false}, {0xFF, 0, true}, {0x00, 0, true}};
    size_t adds = 0;
    u8 shake = 0x40;
    for (const Frame& f : frames) {
        SCOPED_TRACE(int(f.blink));
        FrameToggle() = f.toggle;
        if (!f.drawn) ram.put16(spr(0), 0x0777).put16(spr(20), 1);
        resume_at(S);
        const Vm2Turn t = turn();
        ASSERT_TRUE(t.yielded());
        EXPECT_EQ(t.resume, S + 4);
        EXPECT_EQ(ram.get8(spr(22)), f.blink);
        if (f.drawn) {
            ++adds;
            --shake;
        } else {
            EXPECT_EQ(ram.get16(spr(0)), 0x0777);
        }
        EXPECT_EQ(sprite_log().adds.size(), adds);
        EXPECT_EQ(ram.get8(spr(23)), shake);
    }
}

// Shake: r asr 14 on both axes for the drawing only; the position is back
// before the operation after Draw starts, and the stack is balanced.
TEST_F(DrawTest, ShakeMovesTheDrawingOnly)
{
    struct Case {
        u16 r;
        s16 offset;
    };
    const Case cases[] = {{0x7FFF, 1}, {0x4000, 1}, {0x3FFF, 0}, {0x0000, 0}, {0xC000, -1}, {0x8000, -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        SetUp();
        ram.put8(spr(23), 1);
        sprite_log().rand_words = {c.r};
        std::vector<u16> seen;
        vm2_ram_op(0xFFFF9000, [&] {
            seen.push_back(ram.get16(actor.obj + 62));
            seen.push_back(ram.get16(actor.obj + 66));
        });
        script(S, {k_draw, 0x9000, op2::yield});
        const Vm2Turn t = draw({k_spr, 0x0123});
        ASSERT_TRUE(t.yielded());
        EXPECT_EQ(t.resume, S + 6);
        ASSERT_EQ(sprite_log().adds.size(), 1u);
        EXPECT_EQ(sprite_log().adds[0].x, 100 + c.offset);
        EXPECT_EQ(sprite_log().adds[0].y, 50 + c.offset);
        EXPECT_EQ(seen, (std::vector<u16>{100, 50}));
        EXPECT_EQ(ram.get8(spr(23)), 0);
    }
}

// The count becomes the pieces drawn; slots past them that the last
// drawing used are released and cleared; a piece keeps its slot.
TEST_F(DrawTest, DrawEndReleasesTheSlotsNoLongerUsed)
{
    struct Case {
        int before, now;
        std::vector<u16> released;
    };
    const Case cases[] = {{5, 3, {0x0134, 0x0145}}, {2, 4, {}}, {1, 0, {0x0101}}, {3, 2, {0x0123}}, {0, 0, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " then " + std::to_string(c.now));
        SetUp();
        for (int k = 0; k < c.before; ++k) ram.put16(spr(2 * u32(k)), u16(0x0101 + 0x11 * k));
        ram.put16(spr(20), u16(c.before));
        std::vector<u16> words;
        for (int k = 0; k < c.now; ++k) words.insert(words.end(), {k_spr, u16(0x0101 + 0x11 * k)});
        const Vm2Turn t = draw(words);
        ASSERT_TRUE(t.yielded());
        EXPECT_EQ(sprite_log().released, c.released);
        EXPECT_EQ(ram.get16(spr(20)), c.now);
        for (int k = 0; k < 10; ++k)
            EXPECT_EQ(ram.get16(spr(2 * u32(k))), k < c.now ? u16(0x0101 + 0x11 * k) : 0) << k;
    }
}

// A frame of the same art goes into the slot without an art change; a
// refused change keeps the held frame, which the piece then shows.
TEST_F(DrawTest, HeldFramesAndRefusedArtChanges)
{
    ram.put16(spr(0), 0x0120).put16(spr(20), 1);
    draw({k_spr, 0x0121});
    EXPECT_EQ(ram.get16(spr(0)), 0x0121);
    EXPECT_EQ(sprite_log().adds.at(0).frame, k_frames + 0x0121);

    reset_sprite_log();
    sprite_log().refuse_art = true;
    draw({k_spr, 0x0500});
    EXPECT_EQ(ram.get16(spr(0)), 0x0121);
    EXPECT_EQ(sprite_log().adds.at(0).frame, k_frames + 0x0121);
    EXPECT_EQ(sprite_log().changes, (std::vector<u32>{0x05000121}));
    EXPECT_TRUE(sprite_log().released.empty());
}

// Two drawings in one turn start again from slot +0; the count is the
// second's.
TEST_F(DrawTest, TwoDrawingsInATurnShareTheSlots)
{
    const u32 D2 = D + 0x40;
    script(script(D, {k_spr, 0x0200, k_spr, 0x0300}), {k_end});
    script(script(D2, {k_spr, 0x0210}), {k_end});
    vm2_ram_op(0xFFFF9000, [&] { ram.put32(spr(42), D2); });
    script(S, {k_draw, 0x9000, k_draw, op2::yield});
    resume_at(S);
    const Vm2Turn t = turn();
    ASSERT_TRUE(t.yielded());
    EXPECT_EQ(ram.get16(spr(0)), 0x0210);
    EXPECT_EQ(ram.get16(spr(2)), 0);
    EXPECT_EQ(ram.get16(spr(20)), 1);
    EXPECT_EQ(sprite_log().released, (std::vector<u16>{0x0300}));
}

// Ten pieces fill the slots; an eleventh would lie on the count and the
// timers, and ends the run.
TEST_F(DrawTest, MoreThanTenPiecesEndTheRun)
{
    std::vector<u16> words;
    for (int k = 0; k < 10; ++k) words.insert(words.end(), {k_spr, u16(0x0100 + k)});
    ram.put8(spr(22), 0).put8(spr(23), 0);
    const Vm2Turn t = draw(words);
    ASSERT_TRUE(t.yielded());
    EXPECT_EQ(ram.get16(spr(20)), 10);
    EXPECT_EQ(ram.get16(spr(18)), 0x0109);

    for (const u16 op : {k_spr, u16(0x46CC), u16(0x478C), u16(0x484C)}) {
        SCOPED_TRACE(op);
        SetUp();
        std::vector<u16> eleven = words;
        eleven.insert(eleven.end(), {op, 0x0200});
        script(script(D, eleven), {k_end});
        resume_at(S);
        EXPECT_EXIT(turn(), ::testing::ExitedWithCode(5),
                    fatal_exactly("Op2_Draw: draw script uses more than 10 frame slots", op));
    }
}
