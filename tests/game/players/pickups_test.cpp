// Pickups: the touching player, the collect effects (a box of anyone else
// changes nothing), the random health drops and their entries, and the
// item actors' spawn entries.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "qz_routines.h"
#include "runtime/bridge.h"
#include "tests/game/players/player_stand_ins.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_found_box_player = 0x012FB8, k_collect_drop = 0x013296;
constexpr std::uint32_t k_big = 0x013440, k_small = 0x013540, k_life = 0x0135F4, k_bomb = 0x01375E,
                        k_rapid = 0x0138D8;
constexpr std::uint32_t k_drop_a = 0x012FE4, k_drop_b = 0x01300E, k_run_drop = 0x013288;
constexpr std::uint32_t k_p1 = 0xFFF650, k_p2 = 0xFFF690;
constexpr std::uint32_t k_box = 0xFFFF8400, k_toucher = 0xFFFF8000, k_found_box = 0xFFDECA;
constexpr std::uint32_t k_count = 0xFFF370;

constexpr std::uint32_t k_caller = 0x02F100;

}  // namespace

// A routine that calls the one whose address is in D6 and, once that call
// has come back, notes it: an abandoned callee's caller goes on.
QZ_ROUTINE(0x02F100, Test_CallAndNote, (u32 d6))
{
    qz::bridge::call_at<void, qz::bridge::NONE>(d6);
    g_seen.push_back({"after", d6});
}

namespace {

class PickupTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        reset_stand_ins();
        ram.put16(k_box + 46, std::uint16_t(k_toucher)).put32(k_found_box, k_box);
        toucher(1);
        for (std::uint32_t rec : {k_p1, k_p2}) {
            ram.put16(rec + 4, 100).put16(rec + 6, 3).put16(rec + 38, 0).put16(rec + 62, rec == k_p1 ? 1 : 2);
        }
    }
    void toucher(std::uint16_t id) { ram.put16(k_toucher + 88, id); }
    // A collect routine, or the drop's hit routine with the box in A2.
    RunResult collect(std::uint32_t routine)
    {
        Cpu in;
        in.a[0] = 0xA0A0A0A0;
        in.a[2] = k_box;
        return run(routine, in);
    }
    // The same, called from a routine that notes when the call is over.
    RunResult collect_from_caller(std::uint32_t routine)
    {
        Cpu in;
        in.a[0] = 0xA0A0A0A0;
        in.a[2] = k_box;
        in.d[6] = routine;
        return run(k_caller, in);
    }
};

}  // namespace

// The player's gain, for either player; A1 = the player's object, A0 kept.
TEST_F(PickupTest, CollectEffects)
{
    struct Case {
        const char* what;
        std::uint32_t routine;
        std::uint32_t offset;
        std::uint16_t before, after;
    };
    for (const Case& c : {Case{"big health 200", k_big, 4, 200, 256}, {"big health 100", k_big, 4, 100, 228},
                          {"small health 250", k_small, 4, 250, 256}, {"small health 100", k_small, 4, 100, 116},
                          {"drop 240", k_collect_drop, 4, 240, 256}, {"drop 100", k_collect_drop, 4, 100, 116},
                          {"drop 250", k_collect_drop, 4, 250, 256}, {"extra life 9", k_life, 6, 9, 10},
                          {"rapid charge 300", k_rapid, 38, 300, 720}}) {
        for (std::uint16_t id : {1, 2}) {
            SCOPED_TRACE(testing::Message() << c.what << ", player " << id);
            SetUp();
            toucher(id);
            const std::uint32_t rec = id == 1 ? k_p1 : k_p2, other = id == 1 ? k_p2 : k_p1;
            ram.put16(rec + c.offset, c.before);
            const std::vector<std::uint8_t> other_before = ram.get(other, 64);
            const RunResult r = collect(c.routine);
            EXPECT_EQ(ram.get16(rec + c.offset), c.after);
            EXPECT_EQ(ram.get(other, 64), other_before);
            EXPECT_EQ(r.cpu.a[1], k_toucher);
            EXPECT_EQ(r.cpu.a[0], 0xA0A0A0A0u);
            EXPECT_EQ(r.cpu.a[7], k_test_stack);
        }
    }
}

// A box owned by anyone but the players: the collect routine stops at the
// player test, and its caller goes on as if it had finished.
TEST_F(PickupTest, NotAPlayerChangesNothing)
{
    for (std::uint16_t id : {0, 3, 10, 11}) {
        for (std::uint32_t routine : {k_big, k_small, k_life, k_bomb, k_rapid, k_collect_drop, 0x013CE0u, 0x013D18u}) {
            SCOPED_TRACE(testing::Message() << "owner " << id << " at $" << std::hex << routine);
            SetUp();
            toucher(id);
            const std::vector<std::uint8_t> before = ram.get(0xFFF600, 0x100);
            const RunResult r = collect_from_caller(routine);
            EXPECT_EQ(ram.get(0xFFF600, 0x100), before);
            EXPECT_EQ(ram.get16(0xFFDFBC), 0);
            EXPECT_EQ(r.end, End::returned);
            EXPECT_EQ(r.cpu.a[7], k_test_stack);
            EXPECT_EQ(g_seen, (std::vector<Seen>{{"after", routine}}));
        }
    }
}

// The bomb: 512 damage to every enemy box from the player's id, and the
// trigger scans held for 15 frames.
TEST_F(PickupTest, Bomb)
{
    toucher(2);
    const RunResult r = collect(k_bomb);
    EXPECT_EQ(g_seen, (std::vector<Seen>{{"damage all", 512}, {"attacker", 2}}));
    EXPECT_EQ(ram.get16(0xFFDFBC), 15);
    EXPECT_EQ(r.cpu.a[1], k_toucher);
    EXPECT_EQ(r.cpu.d[0] & 0xFFFF, 512u);
}

// The player test's registers and the drop's flags: X the add's carry,
// then the compare with 256, or all clear when capped.
TEST_F(PickupTest, PlayerTestAndDropFlags)
{
    toucher(2);
    RunResult r = run(k_found_box_player, Cpu{}.cc("X----"));
    EXPECT_EQ(r.cpu.a[0], k_p2);
    EXPECT_EQ(r.cpu.a[1], k_toucher);
    EXPECT_EQ(r.cpu.sr & 0x1F, 0x14u);  // X kept, Z set

    struct Case {
        std::uint16_t before, after;
        const char* cc;
    };
    for (const Case& c : {Case{100, 116, "-N--C"}, {250, 256, "-----"}, {240, 256, "--Z--"},
                          {0xFFF8, 8, "XN--C"}, {0x7FF8, 0x8008, "---V-"}}) {
        SCOPED_TRACE(c.before);
        ram.put16(k_p2 + 4, c.before);
        r = collect(k_collect_drop);
        EXPECT_EQ(ram.get16(k_p2 + 4), c.after);
        Cpu want;
        want.cc(c.cc);
        EXPECT_EQ(r.cpu.sr & 0x1F, want.sr & 0x1F);
    }
}

// The shared countdown: the first call of a section drops; a reload of
// $8001 or more drops at the next call, $8000 waits 32,769 calls, 0 drops
// at the next call and 7 at the eighth.
TEST_F(PickupTest, RandomDropCountdown)
{
    int calls_made = 0;
    std::vector<int> drops;
    auto call = [&](std::uint32_t routine) {
        g_fx_runs.clear();
        Cpu in;
        in.d[0] = 0xD0D0D0D0;
        in.d[1] = 0xD1D1D1D1;
        const RunResult r = run(routine, in);
        ++calls_made;
        if (!g_fx_runs.empty()) drops.push_back(calls_made);
        return r;
    };
    g_rand_words = {0x8001, 0x8000, 0x0000, 0x0007, 0xFFFF};
    call(k_drop_a);
    EXPECT_EQ(ram.get16(k_count), 0x8001);
    call(k_drop_b);
    EXPECT_EQ(ram.get16(k_count), 0x8000);
    // The 32,768 calls that must not drop, made directly (a drop would
    // need the run loop): each finds a count that its subtraction leaves
    // zero or positive.
    for (int i = 0; i < 32768; ++i) {
        ASSERT_FALSE(std::uint16_t(ram.get16(k_count) - 1) & 0x8000) << i;
        std::uint32_t d0 = 0, d1 = 0;
        qz::Flags cc{};
        if (i % 2) hc_Drop_RandomHealthA(&d0, &d1, &cc);
        else hc_Drop_RandomHealthB(&d0, &d1, &cc);
        ++calls_made;
    }
    EXPECT_EQ(ram.get16(k_count), 0);
    call(k_drop_a);
    EXPECT_EQ(drops, (std::vector<int>{1, 2, 32771}));
    call(k_drop_a);
    EXPECT_EQ(drops.back(), 32772);
    for (int i = 0; i < 8; ++i) call(k_drop_b);
    EXPECT_EQ(drops, (std::vector<int>{1, 2, 32771, 32772, 32780}));

    // No drop: D0 and D1 as they were; Z once the count reaches 0.
    ram.put16(k_count, 2);
    RunResult r = call(k_drop_a);
    EXPECT_EQ(r.cpu.d[0], 0xD0D0D0D0u);
    EXPECT_EQ(r.cpu.d[1], 0xD1D1D1D1u);
    EXPECT_EQ(r.cpu.sr & 0x1F, 0u);
    r = call(k_drop_a);
    EXPECT_EQ(r.cpu.sr & 0x1F, 0x04u);
}

// Bits 9 and 10 of the random word choose the cell; the cell's entry runs
// its script at the point, the pixels made 16.16.
TEST_F(PickupTest, RandomDropEntries)
{
    struct Case {
        std::uint32_t routine;
        std::uint16_t word;
        std::uint32_t cell, entry, script;
    };
    for (const Case& c : {Case{k_drop_a, 0x0000, 0x013006, 0x013038, 0x0130F0},
                          {k_drop_a, 0x0203, 0x013008, 0x013042, 0x0130E8},
                          {k_drop_a, 0xFDFF, 0x01300A, 0x013038, 0x0130F0},
                          {k_drop_a, 0x0605, 0x01300C, 0x01304C, 0x0130E0},
                          {k_drop_b, 0x0100, 0x013030, 0x013074, 0x01313A},
                          {k_drop_b, 0x0200, 0x013032, 0x01307E, 0x013132},
                          {k_drop_b, 0x0400, 0x013034, 0x013074, 0x01313A},
                          {k_drop_b, 0x0E06, 0x013036, 0x013088, 0x01312A}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.routine << " " << c.word);
        SetUp();
        g_rand_words = {c.word};
        Cpu in;
        in.d[0] = 0xD0D00000;
        in.d[1] = 0xD1D10000;
        in.d[2] = in.d[3] = 0x99999999;
        in.d[4] = 0x00000050;
        in.d[5] = 0x12340070;
        run(c.routine, in);
        EXPECT_EQ(calls(), (std::vector<std::uint32_t>{c.routine, 0x00995A, c.cell, c.entry, k_run_drop, 0x00923C}));
        ASSERT_EQ(g_fx_runs.size(), 1u);
        const Cpu& f = g_fx_runs[0];
        EXPECT_EQ(f.a[4], c.script);
        EXPECT_EQ(f.d[0] & 0xFFFF, c.cell - (c.routine == k_drop_a ? 0x013006u : 0x013030u));
        EXPECT_EQ(f.d[1], 0xD1D10000u | (c.word & 7));
        EXPECT_EQ(f.d[2], 0u);
        EXPECT_EQ(f.d[3], 0u);
        EXPECT_EQ(f.d[4], 0x00500000u);
        EXPECT_EQ(f.d[5], 0x00701234u);
        EXPECT_EQ(ram.get16(k_count), c.word);
    }
}

// Every spawn entry: plain and drifting forms spawn with the script 12
// bytes on; from-hit forms with the one 16 bytes on, then take half the
// last strike's knock speed; a full pool gives D0 = -1, or no item and no
// launch.
TEST_F(PickupTest, SpawnEntries)
{
    const std::uint32_t plain[] = {0x0133DE, 0x01340A, 0x0134DE, 0x01350A, 0x01358E, 0x0135BA, 0x013706,
                                   0x013732, 0x013876, 0x0138A2, 0x01393C, 0x013956, 0x013970, 0x01398A,
                                   0x0139A4, 0x0139BE, 0x013A8C, 0x013AA6, 0x013AC0, 0x013ADA, 0x013AF4,
                                   0x013B0E, 0x013B28, 0x013B4A};
    const std::uint32_t from_hit[] = {0x0133F2, 0x0134F2, 0x0135A2, 0x01371A, 0x01388A, 0x0139D8,
                                      0x0139F6, 0x013A14, 0x013A32, 0x013A50, 0x013A6E};
    constexpr std::uint32_t struck = 0xFFFF8600;
    Cpu in;
    in.d[4] = 0x1111012C;
    in.d[5] = 0x22220050;
    in.a[2] = 0xA2A2A2A2;
    in.a[3] = 0xA3A3A3A3;
    in.a[4] = 0xFFFF8800;
    in.a[5] = 0xFFFF8900;
    in.a[6] = 0xFFFF8A00;
    for (std::uint32_t entry : plain) {
        SCOPED_TRACE(testing::Message() << std::hex << entry);
        SetUp();
        RunResult r = run(entry, in);
        EXPECT_EQ(g_seen, (std::vector<Seen>{{"spawn enemy", entry + 12}, {"at", 0x012C0050}}));
        EXPECT_EQ(r.cpu.a[2], entry + 12);
        EXPECT_EQ(r.cpu.a[6], k_spawned_obj);
        g_pool_full = true;
        r = run(entry, in);
        EXPECT_EQ(r.cpu.d[0], 0xFFFFFFFFu);
    }
    for (std::uint32_t knock : {0xFFFF0000u, 0x00010000u}) {
        for (std::uint32_t entry : from_hit) {
            SCOPED_TRACE(testing::Message() << std::hex << entry << " " << knock);
            SetUp();
            ram.put32(0xFFDEC6, struck).put32(struck + 34, knock).put32(k_spawned_motion + 24, 0x77777777);
            RunResult r = run(entry, in);
            EXPECT_EQ(g_seen, (std::vector<Seen>{{"spawn enemy or quit", entry + 16}, {"at", 0x012C0050}}));
            EXPECT_EQ(ram.get32(k_spawned_motion + 24), knock == 0xFFFF0000u ? 0xFFFF8000u : 0x00008000u);
            EXPECT_EQ(r.cpu.d[0], 0u);
            EXPECT_EQ(r.cpu.a[3], k_spawned_motion);
            for (int a : {2, 4, 5, 6}) EXPECT_EQ(r.cpu.a[a], in.a[a]) << "A" << a;
            g_pool_full = true;
            g_seen.clear();
            ram.put32(k_spawned_motion + 24, 0x77777777);
            Cpu from_caller = in;
            from_caller.d[6] = entry;
            r = run(k_caller, from_caller);
            EXPECT_EQ(ram.get32(k_spawned_motion + 24), 0x77777777u);
            EXPECT_EQ(calls_of(0x0132BE), 0);
            EXPECT_EQ(g_seen, (std::vector<Seen>{{"after", entry}}));
            EXPECT_EQ(r.cpu.a[7], k_test_stack);
        }
    }
}
