// The sprite block operations on synthetic scripts: the attribute bit
// operations and tests, the plain setters, the depth from the screen Y,
// taking a block from the pool (and waiting on an empty one), selecting,
// resetting and releasing blocks, another block's animation and the
// palette loads.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/objects/objects.h"
#include "game/sprites/sprites.h"
#include "game/world/world.h"
#include "tests/game/sprites/sprite_stand_ins.h"
#include "tests/support/vm2_fixture.h"

using namespace vt::test;

namespace {

constexpr u32 S = k_script_rom, T = k_script_rom + 0x40;

class SpriteBlockTest : public Vm2Test {
protected:
    void SetUp() override
    {
        Vm2Test::SetUp();
        reset_sprite_log();
        script(T, {op2::yield});
    }
    u32 spr(u32 off) const { return actor.sprite + off; }
};

}  // namespace

// Mask and value: (high byte AND mask) XOR value, D0's low byte the value;
// the low byte of the word never changes.
TEST_F(SpriteBlockTest, ModSprAttrMasksAndTogglesTheHighByte)
{
    struct Case {
        u16 operand, before, after;
    };
    const Case cases[] = {
        {0xFF18, 0x8123, 0x9923},  // both flips toggled on
        {0xF708, 0x8123, 0x8923},  // H flip set
        {0xF700, 0x8923, 0x8123},  // H flip cleared
        {0xFF08, 0x8923, 0x8123},  // H flip toggled off
        {0x0060, 0xFFFF, 0x60FF},  // everything but the value cleared
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operand);
        SetUp();
        ram.put16(spr(56), c.before);
        Cpu in = actor_cpu();
        in.d[0] = 0x12345678;
        const Vm2Turn t = run_script({0x0B16, c.operand}, in);
        ASSERT_TRUE(t.yielded());
        EXPECT_EQ(ram.get16(spr(56)), c.after);
        EXPECT_EQ(t.yields.at(0).d[0], 0x12345600u | u8(c.operand));
        EXPECT_EQ(t.yields.at(0).a[0], 0x000822u);
    }
}

// $0808: Eq branches exactly when the H flip is set, Ne exactly when it is
// clear; D0's low byte holds the masked bits either way.
TEST_F(SpriteBlockTest, AttrBranchesFollowTheMaskedBits)
{
    for (const u16 op : {u16(0x0B26), u16(0x0B38)}) {
        for (const u16 attr : {u16(0x0800), u16(0xF7FF), u16(0xFFFF), u16(0x0000)}) {
            SCOPED_TRACE(std::to_string(op) + " on " + std::to_string(attr));
            SetUp();
            ram.put16(spr(56), attr);
            script(S, {op, 0x0808, rel(S + 4, T), op2::yield});
            resume_at(S);
            const Vm2Turn t = turn();
            const bool flip = (attr & 0x0800) != 0;
            const bool taken = op == 0x0B26 ? flip : !flip;
            EXPECT_EQ(t.resume, (taken ? T : S + 6) + 2);
            EXPECT_EQ(u8(t.yields.at(0).d[0]), flip ? 0x08 : 0x00);
        }
    }
}

// The operations that store an operand word (or its low byte) in the block.
TEST_F(SpriteBlockTest, SettersStoreTheirOperand)
{
    struct Case {
        const char* what;
        u16 op;
        u32 offset;
        bool byte;
        u32 d0;  // D0 after, from $AAAAAAAA
    };
    const Case cases[] = {
        {"SetSprAttr", 0x0B0E, 56, false, 0xAAAAAAAA}, {"SetSprDepth", 0x0B4A, 58, false, 0xAAAAAAAA},
        {"SetSprVar0", 0x3FFE, 34, false, 0xAAAAAAAA}, {"SetSprVar1", 0x4098, 36, false, 0xAAAAAAAA},
        {"SetSprVar2", 0x4132, 38, false, 0xAAAAAAAA}, {"SetShakeTimer", 0x430E, 23, true, 0xAAAA0123},
        {"SetBlinkTimer", 0x4326, 22, true, 0xAAAA0123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        for (u32 k = 0; k < 90; ++k) ram.put8(spr(k), 0x55);
        Cpu in = actor_cpu();
        in.d[0] = 0xAAAAAAAA;
        const Vm2Turn t = run_script({c.op, 0x0123}, in);
        ASSERT_TRUE(t.yielded());
        EXPECT_EQ(t.resume, S + 6);
        if (c.byte) {
            EXPECT_EQ(ram.get8(spr(c.offset)), 0x23);
            EXPECT_EQ(ram.get8(spr(c.offset ^ 1)), 0x55);  // the other timer
        } else {
            EXPECT_EQ(ram.get16(spr(c.offset)), 0x0123);
        }
        EXPECT_EQ(t.yields.at(0).d[0], c.d0);
    }
}

// 32 units a pixel below the camera's top, at most $2000; above it, or so
// far below that the 16-bit product wraps negative, $0800; then the operand.
TEST_F(SpriteBlockTest, DepthFromTheScreenY)
{
    struct Case {
        u16 y, operand, depth;
    };
    const Case cases[] = {
        {110, 0, 320},   {400, 0, 0x2000}, {99, 0, 0x0800}, {100 + 1024, 0, 0x0800},
        {356, 0, 0x2000}, {110, 5, 325},   {99, 0xFFFF, 0x07FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        SetUp();
        Camera().y = s32(0x00648000);  // 100.5
        ram.put16(actor.obj + 62, 0x7777).put16(actor.obj + 66, c.y);
        const Vm2Turn t = run_script({0x0B82, c.operand});
        EXPECT_EQ(ram.get16(spr(58)), c.depth);
        EXPECT_EQ(u16(t.yields.at(0).d[0]), c.depth);
    }
}

// An empty pool: the actor waits on the operation, one attempt a turn,
// with A2, A5 and its records as they were; the first turn with a free
// block takes it.
TEST_F(SpriteBlockTest, AllocSprBlockWaitsForAFreeBlockThenTakesIt)
{
    const Vm2Actor other = vm2_actor(1);
    const u32 block = other.obj;
    for (u32 k = 0; k < 90; ++k) ram.put8(block + k, u8(0xA0 + k));
    ram.put16(block, 0);  // the free list ends after it
    SceneSpriteAttr() = 0x6789;
    ObjPoolFreeCount() = 0;
    script(S, {0x3B84, 14, op2::yield});
    resume_at(S);
    const std::vector<std::uint8_t> obj_before = ram.get(actor.obj, 90);
    Cpu in = actor_cpu();
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Vm2Turn t = turn(in);
        ASSERT_TRUE(t.yielded());
        EXPECT_EQ(t.resume, S);
        EXPECT_EQ(t.yields.at(0).a[2], S);
        EXPECT_EQ(t.yields.at(0).a[5], actor.sprite);
        EXPECT_EQ(ram.get(actor.obj, 90), obj_before);
    }

    ObjPoolFreeCount() = 1;
    ObjPoolFreeHead() = u16(block);
    const Vm2Turn t = turn(in);
    ASSERT_TRUE(t.yielded());
    EXPECT_EQ(t.resume, S + 6);
    EXPECT_EQ(ram.get16(actor.obj + 14), u16(block));
    EXPECT_EQ(t.yields.at(0).a[5], block | 0xFFFF0000u);
    EXPECT_EQ(t.yields.at(0).d[0], 0u);
    EXPECT_EQ(ram.get16(block + 58), 1);
    EXPECT_EQ(ram.get16(block + 56), 0x6789);
    EXPECT_EQ(ram.get(block, 42), std::vector<std::uint8_t>(42, 0));
    for (u32 k = 42; k < 56; ++k) EXPECT_EQ(ram.get8(block + k), u8(0xA0 + k)) << k;
}

// Select, reset and release other blocks through the handles in the actor.
TEST_F(SpriteBlockTest, BlocksNamedByHandleAreSelectedResetAndReleased)
{
    const u32 other = vm2_actor(1).obj;
    const auto plant = [&] {
        SetUp();
        ram.put16(actor.obj + 16, u16(other));
        SceneSpriteAttr() = 0x2222;
        for (u32 k = 0; k < 60; ++k) ram.put8(other + k, 0x5A);
        ram.put16(other + 0, 0x0111).put16(other + 2, 0x0222).put16(other + 20, 2);
    };

    // LoadA5Handle switches A5 for the rest of the turn; ResetA5 goes back.
    plant();
    Vm2Turn t = run_script({0x3BC2, 16});
    EXPECT_EQ(t.yields.at(0).a[5], other | 0xFFFF0000u);
    EXPECT_EQ(u16(t.yields.at(0).d[0]), 16);
    t = run_script({0x3BC2, 16, 0x3BF6});
    EXPECT_EQ(t.yields.at(0).a[5], actor.sprite);

    // Releasing another block's frames leaves A5 and the stack as they were.
    plant();
    t = run_script({0x3C06, 16});
    ASSERT_TRUE(t.yielded());
    EXPECT_EQ(sprite_log().released, (std::vector<std::uint16_t>{0x0111, 0x0222}));
    EXPECT_EQ(ram.get16(other + 0), 0);
    EXPECT_EQ(ram.get16(other + 2), 0);
    EXPECT_EQ(ram.get16(other + 20), 0);
    EXPECT_EQ(t.yields.at(0).a[5], actor.sprite);

    // The own block with no frames held releases nothing.
    reset_sprite_log();
    t = run_script({0x3BFE});
    ASSERT_TRUE(t.yielded());
    EXPECT_TRUE(sprite_log().released.empty());
    EXPECT_EQ(ram.get16(spr(20)), 0);

    // A reset gives the scene's attribute word and clears +0 .. +41; the
    // depth, the scripts and A5 stay.
    plant();
    t = run_script({0x3BCC, 16});
    EXPECT_EQ(ram.get(other, 42), std::vector<std::uint8_t>(42, 0));
    EXPECT_EQ(ram.get16(other + 56), 0x2222);
    EXPECT_EQ(ram.get16(other + 58), 0x5A5A);
    EXPECT_EQ(ram.get32(other + 42), 0x5A5A5A5Au);
    EXPECT_EQ(t.yields.at(0).a[5], actor.sprite);

    // Another block's animation: position, timer 0, the stopped bit clear.
    plant();
    ram.put8(other + 24, 0xFF).put16(other + 30, 0x1234);
    script(S, {0x3C18, rel(S + 2, 0x061234), 16, op2::yield});
    resume_at(S);
    t = turn();
    EXPECT_EQ(ram.get32(other + 46), 0x061234u);
    EXPECT_EQ(ram.get16(other + 30), 0);
    EXPECT_EQ(ram.get8(other + 24), 0xFE);
    EXPECT_EQ(t.yields.at(0).d[0], 0x061234u);
    EXPECT_EQ(u16(t.yields.at(0).d[1]), 16);
}

TEST_F(SpriteBlockTest, ResetOfAMissingBlockIsANullStore)
{
    script(S, {0x3BCC, 16, op2::yield});
    resume_at(S);
    EXPECT_EXIT(turn(), ::testing::ExitedWithCode(5),
                fatal_exactly("a store through a null reference (+$0038)", 0x003BCC));
}

// Each palette operation loads its line from the long operand and goes on.
TEST_F(SpriteBlockTest, PaletteOperationsLoadTheirLines)
{
    const Vm2Turn t = run_script({0x0B5E, 0x0007, 0x1000, 0x0B6A, 0x0007, 0x1020, 0x0B76, 0x0007, 0x1040});
    ASSERT_TRUE(t.yielded());
    EXPECT_EQ(sprite_log().palettes, (std::vector<std::uint32_t>{0x01071000, 0x02071020, 0x03071040}));
    EXPECT_EQ(t.resume, S + 20);
}
