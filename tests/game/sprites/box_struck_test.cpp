// Struck tests, energy and damage on synthetic actors: which mark a test
// consumes and which box it keeps in StruckBox, the scaled energy and its
// percentage test, damage and knockback taken from the struck box, the
// boss meter's energy and the switch on the attacker.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/objects/objects.h"
#include "tests/game/sprites/box_kit.h"
#include "tests/support/vm2_fixture.h"

using namespace vt::test;

namespace {

constexpr u32 S = k_script_rom;
constexpr u16 k_struck = 0x38F0, k_not_struck = 0x38FE, k_box_struck = 0x3928, k_box_not_struck = 0x3936;
constexpr u16 k_energy_1p2p = 0x39AC, k_energy = 0x39BA, k_at_pct = 0x39E6, k_damage = 0x39FA;
constexpr u16 k_knockback = 0x3A18, k_hit = 0x3A26, k_set_boss = 0x3A4A, k_add_boss = 0x3A54,
              k_switch = 0x3A74;
constexpr u32 k_struck_box = 0xFFDEC6;

u32 box_at(int k) { return pool_block(8 + k); }

class BoxStruckTest : public Vm2Test {
protected:
    void SetUp() override
    {
        Vm2Test::SetUp();
        ram.put16(0xFFF636, 1).put16(0xFFF64A, 0x0100).put16(0xFFF64C, 0x0100);
        ram.put16(actor.obj + 88, 10);
        ram.put32(k_struck_box, 0x5A5A5A5A);
    }
    // Body-box slots: a box number, or -1 for an empty slot.
    void slots(std::vector<int> boxes)
    {
        ram.put16(actor.block + 2, u16(boxes.size()));
        for (size_t i = 0; i < boxes.size(); ++i)
            ram.put16(actor.block + 4 + 2 * u32(i), boxes[i] < 0 ? 0 : u16(box_at(boxes[i])));
    }
    // The script is `w` (a branch whose offset is its last word) followed
    // by a Yield and the branch target, another Yield: whether it branched.
    bool branches(std::vector<u16> w)
    {
        const u32 offset_at = S + 2 * u32(w.size());
        w.push_back(rel(offset_at, offset_at + 4));
        w.push_back(op2::yield);
        const Vm2Turn t = run_script(w);
        EXPECT_TRUE(t.yielded());
        EXPECT_TRUE(t.resume == offset_at + 4 || t.resume == offset_at + 6) << std::hex << t.resume;
        return t.resume == offset_at + 6;
    }
    void turn_of(const std::vector<u16>& w)
    {
        const Vm2Turn t = run_script(w);
        ASSERT_TRUE(t.yielded());
        EXPECT_EQ(t.resume, S + 2 * u32(w.size()) + 2);
    }
    u8 mark(int k) const { return ram.get8(box_at(k) + 60); }
    s16 energy() const { return s16(ram.get16(actor.obj + 82)); }
};

}  // namespace

// Each test consumes the first marked box in slot order (empty slots
// skipped) and keeps it in StruckBox; other bits of the flags stay. The
// not-struck twin branches the other way and consumes marks the same.
TEST_F(BoxStruckTest, StruckTestsConsumeOneMarkAtATime)
{
    slots({0, -1, 1, 2});
    ram.put8(box_at(0) + 60, 0x81).put8(box_at(1) + 60, 0x01).put8(box_at(2) + 60, 0x02);
    EXPECT_TRUE(branches({k_struck}));
    EXPECT_EQ(ram.get32(k_struck_box), box_at(0));
    EXPECT_EQ(mark(0), 0x80);
    EXPECT_EQ(mark(1), 0x01);
    EXPECT_FALSE(branches({k_not_struck}));
    EXPECT_EQ(ram.get32(k_struck_box), box_at(1));
    EXPECT_EQ(mark(1), 0x00);
    EXPECT_FALSE(branches({k_struck}));
    EXPECT_TRUE(branches({k_not_struck}));
    EXPECT_EQ(ram.get32(k_struck_box), box_at(1));
    EXPECT_EQ(mark(2), 0x02);

    slots({});
    EXPECT_FALSE(branches({k_struck}));
}

// The subroutines' results: D0 with N and Z from it (V and C clear, X
// kept), A1 past the slot read, D7 the slots left, A2 past the index.
TEST_F(BoxStruckTest, SubroutinesGiveD0AndTheirPointers)
{
    slots({0, 1, 2});
    ram.put8(box_at(0) + 60, 0).put8(box_at(1) + 60, 1);
    Cpu in;
    in.a[4] = actor.block;
    in.sr = 0x2713;
    RunResult r = run(0x003960, in);
    EXPECT_EQ(r.cpu.d[0], 1u);
    EXPECT_EQ(r.cpu.sr & 0x1F, 0x10);
    EXPECT_EQ(r.cpu.a[1], actor.block + 8);
    EXPECT_EQ(u16(r.cpu.d[7]), 1);
    r = run(0x003960, in);
    EXPECT_EQ(r.cpu.d[0], 0u);
    EXPECT_EQ(r.cpu.sr & 0x1F, 0x14);
    EXPECT_EQ(r.cpu.a[1], actor.block + 10);
    EXPECT_EQ(u16(r.cpu.d[7]), 0xFFFF);

    script(S, {2});
    in.a[2] = S;
    ram.put8(box_at(2) + 60, 1);
    r = run(0x00398A, in);
    EXPECT_EQ(r.cpu.d[0], 1u);
    EXPECT_EQ(r.cpu.sr & 0x1F, 0x10);
    EXPECT_EQ(r.cpu.a[2], S + 2);
    EXPECT_EQ(ram.get32(k_struck_box), box_at(2));

    in.a[0] = 0xFFFF1234;
    r = run(0x003982, in);
    EXPECT_EQ(r.cpu.d[0], 1u);
    EXPECT_EQ(ram.get32(k_struck_box), 0xFFFF1234u);
}

// One box by index: an index at or past the count, an empty slot or an
// unmarked box do not branch; the index is consumed either way.
TEST_F(BoxStruckTest, BoxStruckTestsOneSlot)
{
    struct Case {
        u16 index;
        bool branches;
        u32 struck_box;
    };
    const Case cases[] = {
        {0, false, 0x5A5A5A5A}, {1, false, 0x5A5A5A5A}, {2, true, box_at(2)}, {3, false, 0x5A5A5A5A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        SetUp();
        slots({0, -1, 2});
        ram.put8(box_at(0) + 60, 0).put8(box_at(2) + 60, 1);
        ram.put16(actor.block + 10, 0x0001);  // the word after the slots is no box
        EXPECT_EQ(branches({k_box_struck, c.index}), c.branches);
        EXPECT_EQ(ram.get32(k_struck_box), c.struck_box);
        EXPECT_EQ(mark(2), c.branches ? 0 : 1);
        SetUp();
        slots({0, -1, 2});
        ram.put8(box_at(0) + 60, 0).put8(box_at(2) + 60, 1);
        EXPECT_EQ(branches({k_box_not_struck, c.index}), !c.branches);
    }
}

// Energy = value x scale / 256 (the bosses' scale for id 11), the percent
// unit energy / 100; the two-value form picks by the players present.
TEST_F(BoxStruckTest, SetEnergyScalesAndPicksByPlayers)
{
    struct Case {
        std::vector<u16> words;
        u16 id, players, enemy_scale, boss_scale;
        u16 energy, unit;
    };
    const Case cases[] = {
        {{k_energy, 250}, 10, 1, 0x0100, 0x0300, 250, 2},
        {{k_energy, 250}, 11, 1, 0x0300, 0x0180, 375, 3},
        {{k_energy, 99}, 2, 1, 0x0100, 0x0100, 99, 0},
        {{k_energy, 0xFFFF}, 10, 1, 0x0200, 0x0100, 0xFFFE, 655},
        {{k_energy_1p2p, 40, 60}, 10, 1, 0x0100, 0x0100, 40, 0},
        {{k_energy_1p2p, 40, 60}, 10, 2, 0x0100, 0x0100, 60, 0},
        {{k_energy_1p2p, 400, 600}, 11, 2, 0x0100, 0x0080, 300, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.words[1] << " id " << c.id << " players " << c.players);
        SetUp();
        ram.put16(actor.obj + 88, c.id).put16(0xFFF636, c.players);
        ram.put16(0xFFF64A, c.enemy_scale).put16(0xFFF64C, c.boss_scale);
        turn_of(c.words);
        EXPECT_EQ(ram.get16(actor.obj + 82), c.energy);
        EXPECT_EQ(ram.get16(actor.obj + 84), c.unit);
    }
}

// At or below pct percent of the energy set last (signed): 250 gives a
// unit of 2, so 50 % branches at 100 and not at 125; below 100 the unit is
// 0 and only an energy of 0 or less branches.
TEST_F(BoxStruckTest, EnergyPercentTest)
{
    struct Case {
        u16 set, now;
        bool branches;
    };
    const Case cases[] = {{250, 100, true}, {250, 101, false}, {250, 125, false}, {99, 1, false},
                          {99, 0, true},    {99, 0xFFF0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.set << " " << c.now);
        SetUp();
        turn_of({k_energy, c.set});
        ram.put16(actor.obj + 82, c.now);
        EXPECT_EQ(branches({k_at_pct, 50}), c.branches);
    }
}

// The struck box's damage comes off the energy, floored at 0, and is gone
// from the box; the branch when nothing is left. The hit form also takes
// the knockback; the knockback form takes only the horizontal impulse.
TEST_F(BoxStruckTest, DamageAndKnockbackFromTheStruckBox)
{
    struct Case {
        u16 op, energy, damage;
        u16 left;
        bool branches;
    };
    const Case cases[] = {
        {k_damage, 30, 30, 0, true}, {k_damage, 30, 0, 30, false}, {k_damage, 0, 0, 0, true},
        {k_damage, 30, 50, 0, true}, {k_damage, 30, 7, 23, false}, {k_hit, 30, 30, 0, true},
        {k_hit, 30, 7, 23, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.op << " " << c.energy << " " << c.damage);
        SetUp();
        ram.put32(k_struck_box, box_at(1));
        ram.put16(box_at(1) + 32, c.damage).put32(box_at(1) + 34, 0xFFFE8000);
        ram.put16(actor.obj + 82, c.energy);
        ram.put32(actor.motion + 2, 0x11111111).put32(actor.motion + 6, 0x22222222);
        EXPECT_EQ(branches({c.op}), c.branches);
        EXPECT_EQ(ram.get16(actor.obj + 82), c.left);
        EXPECT_EQ(ram.get16(box_at(1) + 32), 0);
        EXPECT_EQ(ram.get32(actor.motion + 2), c.op == k_hit ? 0xFFFE8000u : 0x11111111u);
        EXPECT_EQ(ram.get32(actor.motion + 6), 0x22222222u);
    }
    SetUp();
    ram.put32(k_struck_box, box_at(1));
    ram.put16(box_at(1) + 32, 9).put32(box_at(1) + 34, 0x00030000).put16(actor.obj + 82, 30);
    ram.put32(actor.motion + 6, 0x22222222);
    turn_of({k_knockback});
    EXPECT_EQ(ram.get32(actor.motion + 2), 0x00030000u);
    EXPECT_EQ(ram.get32(actor.motion + 6), 0x22222222u);
    EXPECT_EQ(ram.get16(actor.obj + 82), 30);
    EXPECT_EQ(ram.get16(box_at(1) + 32), 9);
}

// The boss meter's energy set to, and raised by, the actor's (wrapping).
TEST_F(BoxStruckTest, BossMeterEnergy)
{
    ram.put16(actor.obj + 82, 0x9000).put16(0xFFED8C, 0x1234).put16(0xFFED8E, 7);
    turn_of({k_set_boss});
    EXPECT_EQ(ram.get16(0xFFED8E), 0x9000);
    turn_of({k_add_boss});
    EXPECT_EQ(ram.get16(0xFFED8E), 0x2000);
    EXPECT_EQ(ram.get16(0xFFED8C), 0x1234);
}

// n = 1 with (1, a), (2, b): the first id equal to the struck box's
// attacker branches by its own offset; none goes on after the table.
TEST_F(BoxStruckTest, SwitchOnTheAttacker)
{
    // S: switch, 1, 1, a, 2, b, Yield (S + 12); a: Yield (S + 14); b: Yield (S + 16).
    const std::vector<u16> w{k_switch, 1, 1, rel(S + 6, S + 14), 2, rel(S + 10, S + 16), op2::yield, op2::yield,
                             op2::yield};
    struct Case {
        u16 attacker;
        u32 resume;
    };
    for (const Case& c : {Case{1, S + 16}, Case{2, S + 18}, Case{10, S + 14}, Case{0, S + 14}}) {
        SCOPED_TRACE(c.attacker);
        SetUp();
        ram.put32(k_struck_box, box_at(0)).put16(box_at(0) + 26, c.attacker);
        const Vm2Turn t = run_script(w);
        ASSERT_TRUE(t.yielded());
        EXPECT_EQ(t.resume, c.resume);
    }
}
