// Weapon items (their value sequences and what a touch gives) and weapon
// drops (the spawner's commands and the placements at screen points).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "qz_routines.h"
#include "tests/game/players/player_stand_ins.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_gone = 0x013C8A, k_init = 0x013C96, k_next = 0x013CBA, k_value = 0x013CD0,
                        k_show_next = 0x013CD6, k_collect = 0x013CE0, k_level_up = 0x013D18,
                        k_command_native = 0x013EF0, k_stop = 0x013F36, k_from_top = 0x013F5E,
                        k_from_right = 0x013F7C, k_from_top_random = 0x013F92, k_items_out = 0x013FBA;
constexpr std::uint32_t k_item = 0xFFFF8600, k_box = 0xFFFF8400, k_toucher = 0xFFFF8000, k_p1 = 0xFFF650;
constexpr std::uint32_t k_items_count = 0xFFF372, k_spawner = 0xFFF374;
constexpr std::uint32_t k_operands = 0x020000, k_sequence = 0x020100;
constexpr std::uint32_t k_test_spawn = 0x02F000;  // an item spawn routine named by a placement

std::vector<Cpu> g_spawns;

}  // namespace

// The placements' spawn routine: notes its registers and clobbers what
// the caller restores.
QZ_ROUTINE(0x02F000, Test_ItemSpawn, (u32* d0, u32* d1, u32* d7, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    g_spawns.push_back(cpu_now());
    *d0 = 0xFFFFFFFF;
    *d1 = 0x11111111;
    *d7 = 0x77777777;
    for (u32* a : {a2, a3, a4, a5, a6}) *a = 0xBADBAD00;
}

namespace {

class WeaponItemTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        reset_stand_ins();
        g_spawns.clear();
        ram.put16(k_box + 46, std::uint16_t(k_toucher)).put16(k_toucher + 88, 1).put32(0xFFDECA, k_box);
        ram.put16(k_item + 42, 0);
    }
    RunResult on_item(std::uint32_t routine, Cpu in = {})
    {
        in.a[6] = k_item;
        return run(routine, in);
    }
    void weapon(std::uint16_t kind, std::uint16_t level, std::uint16_t charge)
    {
        ram.put16(k_p1 + 40, kind).put16(k_p1 + 42, level).put16(k_p1 + 8, charge);
    }
};

}  // namespace

// {1; 5, 3, jump -6}: 5 first, then 3, 5, 3, ...; the value given changes
// only when the next one is shown.
TEST_F(WeaponItemTest, ValueSequence)
{
    rom.put16(k_operands, std::uint16_t(k_sequence - k_operands));
    rom.put16(k_sequence, 1).put16(k_sequence + 2, 5).put16(k_sequence + 4, 3).put16(k_sequence + 6, 0xFFFA);
    g_rand_below = {0};
    Cpu in;
    in.d[0] = 0xD0D00000;
    in.a[2] = k_operands;
    RunResult r = on_item(k_init, in);
    EXPECT_EQ(r.cpu.d[0], 0x00000005u);  // the draw's D0 high word, the value low
    EXPECT_EQ(r.cpu.a[2], k_operands + 2);
    EXPECT_EQ(g_seen, (std::vector<Seen>{{"rand below", 1}}));
    EXPECT_EQ(ram.get16(k_item + 42), 5);
    EXPECT_EQ(ram.get16(k_item + 44), 5);
    EXPECT_EQ(ram.get32(k_item + 30), k_sequence + 4);
    EXPECT_EQ(ram.get16(k_items_count), 1);

    std::vector<std::uint16_t> nexts;
    for (int i = 0; i < 5; ++i) nexts.push_back(std::uint16_t(on_item(k_next).cpu.d[0]));
    EXPECT_EQ(nexts, (std::vector<std::uint16_t>{3, 5, 3, 5, 3}));
    EXPECT_EQ(std::uint16_t(on_item(k_value).cpu.d[0]), 5);
    EXPECT_EQ(std::uint16_t(on_item(k_show_next).cpu.d[0]), 3);
    EXPECT_EQ(std::uint16_t(on_item(k_value).cpu.d[0]), 3);

    // A start count of 3 and a draw of 2: the third entry.
    rom.put16(k_sequence, 3);
    g_rand_below = {2};
    r = on_item(k_init, in);
    EXPECT_EQ(ram.get16(k_item + 42), 0xFFFA);
    EXPECT_EQ(ram.get32(k_item + 30), k_sequence + 8);
    EXPECT_EQ(ram.get16(k_items_count), 2);
}

// What a touch gives, and the registers it leaves.
TEST_F(WeaponItemTest, CollectWeapon)
{
    struct Case {
        const char* what;
        std::uint16_t kind, level, value;
        std::uint16_t want_kind, want_level, want_charge;
        std::uint16_t d1, d2;
    };
    for (const Case& c : {Case{"same kind", 2, 3, 3, 2, 4, 0x1234, 4, 2},
                          {"another kind", 2, 3, 1, 0, 3, 0, 3, 0},
                          {"level down", 2, 3, 0, 2, 2, 0x1234, 2, 0},
                          {"same kind at 6", 2, 6, 3, 2, 6, 0x1234, 6, 2},
                          {"level down at 0", 1, 0, 0, 1, 0, 0x1234, 0xFFFF, 0}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        weapon(c.kind, c.level, 0x1234);
        ram.put16(k_item + 42, c.value);
        const RunResult r = on_item(k_collect);
        EXPECT_EQ(ram.get16(k_p1 + 40), c.want_kind);
        EXPECT_EQ(ram.get16(k_p1 + 42), c.want_level);
        EXPECT_EQ(ram.get16(k_p1 + 8), c.want_charge);
        EXPECT_EQ(std::uint16_t(r.cpu.d[0]), c.want_kind);
        EXPECT_EQ(std::uint16_t(r.cpu.d[1]), c.d1);
        EXPECT_EQ(std::uint16_t(r.cpu.d[2]), c.d2);
        EXPECT_EQ(r.cpu.a[1], k_toucher);
    }
}

// The level alone, up to 6; at 6 nothing changes and Z is set.
TEST_F(WeaponItemTest, CollectWeaponLevelUp)
{
    for (std::uint16_t level : {0, 3, 5, 6}) {
        SCOPED_TRACE(level);
        weapon(1, level, 0x1234);
        const RunResult r = on_item(k_level_up);
        EXPECT_EQ(ram.get16(k_p1 + 42), level == 6 ? 6 : level + 1);
        EXPECT_EQ(ram.get16(k_p1 + 40), 1);
        EXPECT_EQ(ram.get16(k_p1 + 8), 0x1234);
        EXPECT_EQ((r.cpu.sr & 0x04) != 0, level == 6);
        EXPECT_EQ(r.cpu.a[0], k_p1);
        EXPECT_EQ(r.cpu.a[1], k_toucher);
    }
}

// Counted in and out, never below 0; the test of any item out.
TEST_F(WeaponItemTest, ItemsOut)
{
    Cpu in;
    in.d[0] = 0xD0D0D0D0;
    EXPECT_EQ(run(k_items_out, in).cpu.d[0], 0xD0D00000u);
    run(k_gone);
    EXPECT_EQ(ram.get16(k_items_count), 0);
    ram.put16(k_items_count, 2);
    EXPECT_EQ(run(k_items_out, in).cpu.d[0], 1u);
    run(k_gone);
    EXPECT_EQ(ram.get16(k_items_count), 1);
}

// The spawner is made once, at the command's point with its own script;
// every command sets its coroutine 0; a full pool makes nothing and the
// native goes on; stopping forgets it and continues the running script.
TEST_F(WeaponItemTest, DropCommandsAndStop)
{
    rom.put32(k_operands, 0x030000).put32(k_operands + 4, 0x030100);
    ram.put16(k_spawned_obj + 10, std::uint16_t(k_spawned_state));
    Cpu in;
    in.d[4] = 0x00000140;
    in.d[5] = 0x00000020;
    for (int a = 3; a <= 6; ++a) in.a[a] = 0xA0000000u + std::uint32_t(a);
    in.a[2] = k_operands;

    g_pool_full = true;
    RunResult r = run(k_command_native, in);
    EXPECT_EQ(ram.get16(k_spawner), 0);
    EXPECT_EQ(r.cpu.a[2], k_operands + 4);
    EXPECT_EQ(r.cpu.a[7], k_test_stack);
    g_pool_full = false;

    g_seen.clear();
    r = run(k_command_native, in);
    EXPECT_EQ(g_seen, (std::vector<Seen>{{"spawn boss or quit", 0x013F2A}, {"at", 0x01400020}}));
    EXPECT_EQ(ram.get32(k_spawned_state + 56), 0x030000u);
    EXPECT_EQ(ram.get16(k_spawner), std::uint16_t(k_spawned_obj));
    EXPECT_EQ(r.cpu.d[0], 0u);
    EXPECT_EQ(r.cpu.a[1], k_operands + 4);
    for (int a = 2; a <= 6; ++a) EXPECT_EQ(r.cpu.a[a], a == 2 ? k_operands + 4 : in.a[a]) << "A" << a;

    g_seen.clear();
    in.a[2] = k_operands + 4;
    r = run(k_command_native, in);
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(ram.get32(k_spawned_state + 56), 0x030100u);
    EXPECT_EQ(r.cpu.a[1], k_operands + 8);

    r = run(k_stop);
    EXPECT_EQ(ram.get16(k_spawner), 0);
    EXPECT_EQ(g_seen, (std::vector<Seen>{{"enter", 0x013F3E}}));
}

// The placements: the screen point (the centre's X plus a listed offset
// or a random one above the top, or a random height right of the screen)
// made a world point by the camera; A2-A6 restored, A2 past the operands;
// D0, D1 and D7 as the spawn routine left them.
TEST_F(WeaponItemTest, Placements)
{
    ram.put32(0xFFDFC4, 0x03E80000).put32(0xFFDFC8, 0x00200000);  // camera (1000.0, 32.0)
    struct Case {
        const char* what;
        std::uint32_t routine;
        std::vector<std::uint16_t> words;  // the operands before the routine's address
        std::uint16_t drawn;
        std::int16_t x, y;                 // the world point
    };
    for (const Case& c : {Case{"from the top", k_from_top, {3, std::uint16_t(-100), 0, 100}, 2, 1260, 22},
                          {"from the top, first", k_from_top, {3, std::uint16_t(-100), 0, 100}, 0, 1060, 22},
                          {"from the right", k_from_right, {}, 50, 1330, 194},
                          {"from the top at random", k_from_top_random, {}, std::uint16_t(-145), 1015, 22}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        ram.put32(0xFFDFC4, 0x03E80000).put32(0xFFDFC8, 0x00200000);
        std::uint32_t at = k_operands;
        for (std::uint16_t w : c.words) {
            rom.put16(at, w);
            at += 2;
        }
        rom.put32(at, k_test_spawn);
        (c.routine == k_from_top ? g_rand_below : g_rand_signed) = {c.drawn};
        Cpu in;
        in.d[4] = 0x44440000;
        in.d[5] = 0x55550000;
        in.a[2] = k_operands;
        for (int a = 3; a <= 6; ++a) in.a[a] = 0xA0000000u + std::uint32_t(a);
        const RunResult r = run(c.routine, in);
        ASSERT_EQ(g_spawns.size(), 1u);
        EXPECT_EQ(std::int16_t(g_spawns[0].d[4]), c.x);
        EXPECT_EQ(std::int16_t(g_spawns[0].d[5]), c.y);
        EXPECT_EQ(g_spawns[0].a[2], at + 4);
        EXPECT_EQ(r.cpu.a[2], at + 4);
        for (int a = 3; a <= 6; ++a) EXPECT_EQ(r.cpu.a[a], in.a[a]) << "A" << a;
        EXPECT_EQ(r.cpu.d[0], 0xFFFFFFFFu);
        EXPECT_EQ(r.cpu.d[1], 0x11111111u);
        EXPECT_EQ(r.cpu.d[7], 0x77777777u);
        EXPECT_EQ(g_seen.at(0).value, c.routine == k_from_top ? 3u : c.routine == k_from_right ? 190u : 290u);
    }
}
