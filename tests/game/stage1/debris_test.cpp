// Sign blasts: the slot a facade position picks, the state byte and the
// sound with or without fragments, the chained form's planted return; the
// fragment group's set-up from the ROM table, its 69 stepped turns and its
// end, and one fragment's flight and spin.
#include <gtest/gtest.h>

#include <vector>

#include "game/stage1/stage1.h"
#include "qz_routines.h"
#include "tests/game/stage1/stage1_stand_ins.h"

using namespace vt::test;
using stage1_test::block;
using stage1_test::entered;
using stage1_test::entries_of;
using stage1_test::entry_of;
using stage1_test::stand_ins;

namespace {

constexpr std::uint32_t k_chained = 0x020866, k_blast = 0x020868, k_spawn = 0x0208BE, k_init = 0x0208F8,
                        k_run = 0x020A12, k_step = 0x020A48, k_table = 0x02095E;
constexpr std::uint32_t k_sfx = 0x1E5F88, k_new_multi = 0x008912, k_change = 0x007EF6, k_front = 0x007B50,
                        k_release = 0x008000, k_free_all = 0x008A3A;
constexpr std::uint32_t k_next_routine = 0x051030;

class DebrisTest : public stage1_test::Stage1Test {
protected:
    // Entry k: frame $0100 + k, offsets (k, -k), speeds (k, -2k) in 1/256 px.
    void table()
    {
        for (std::uint32_t k = 0; k < 18; ++k) {
            const std::uint32_t e = k_table + 10 * k;
            rom.put16(e, std::uint16_t(0x0100 + k)).put16(e + 2, std::uint16_t(k)).put16(e + 4, std::uint16_t(-int(k)));
            rom.put16(e + 6, std::uint16_t(k)).put16(e + 8, std::uint16_t(-2 * int(k)));
        }
    }
};

std::int16_t world_x_for(std::int16_t f)
{
    for (int x = -32768; x < 32768; ++x) {
        const std::int16_t v = std::int16_t(x);
        if (std::int16_t(v + (v >> 3) - (v >> 5)) == f) return v;
    }
    return 0;
}

}  // namespace

QZ_ROUTINE(0x051030, T_AfterBlast, ()) { stand_ins().log.push_back({k_next_routine, cpu_now()}); }

namespace {

// The slot by the facade position less 360 px a period passed; the state
// byte 8 and sound 19 whether or not the fragments could be made.
TEST_F(DebrisTest, BlastPicksTheSlotAndPlaysTheSound)
{
    struct Case {
        std::int16_t f;
        std::uint16_t period;
        int slot;
    } cases[] = {{0, 0, 0},    {-40, 0, 0},   {1, 0, 1},     {168, 0, 1}, {169, 0, 2},
                 {336, 0, 2}, {337, 0, 3},   {360, 1, 0},   {529, 1, 2}, {1000, 0, 3}};
    for (const Case& c : cases) {
        for (const int free : {40, 6}) {
            SCOPED_TRACE(testing::Message() << c.f << " period " << c.period << " free " << free);
            SetUp();
            FacadePeriod() = std::int16_t(c.period);
            stand_ins().blocks_free = free;
            Cpu in;
            in.d[4] = 0xAAAA0000u | std::uint16_t(world_x_for(c.f));
            in.d[5] = 0x55550000;
            in.d[6] = 0x66660000;
            in.a[6] = 0x00FF6666;
            const RunResult r = run(k_blast, in);
            std::vector<std::uint8_t> want(4, 0);
            want[std::size_t(c.slot)] = 8;
            EXPECT_EQ(ram.get(0xFFF4FA, 4), want);
            EXPECT_EQ(entries_of(k_sfx), 1);
            EXPECT_EQ(entry_of(k_sfx).d[0] & 0xFFFF, 19u);
            EXPECT_EQ(entries_of(k_new_multi), 1);
            EXPECT_EQ(entry_of(k_new_multi).d[7] & 0xFFFF, 7u);
            EXPECT_EQ(entries_of(0x00995A), free >= 7 ? 3 * 18 : 0);  // three random words a fragment
            EXPECT_EQ(r.cpu.d[0], 0u);
            EXPECT_EQ(r.cpu.d[5], 0x55550096u);
            EXPECT_EQ(r.cpu.d[6], 0x66662000u);
            EXPECT_EQ(r.cpu.a[6], 0x00FF6666u);
            EXPECT_EQ(r.cpu.d[7], free >= 7 ? 0x0000FFFFu : 7u);
        }
    }
}

// The chained blast returns into the routine whose address (A1) holds;
// that routine's return reaches the blast's caller.
TEST_F(DebrisTest, ChainedBlastContinuesAtTheParameter)
{
    ram.put32(0xFFFF0200, k_next_routine);
    Cpu in;
    in.a[1] = 0xFFFF0200;
    run_called(k_chained, in);
    const std::vector<std::uint32_t> log = entered();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), k_next_routine);
    EXPECT_EQ(log[log.size() - 2], k_sfx);
    EXPECT_EQ(entry_of(k_next_routine).d[0], 0u);
    EXPECT_TRUE(stand_ins().caller_resumed);
    EXPECT_EQ(ram.get8(0xFFF4FA), 8);
}

// A fragment from its table entry around the blast point: the rate from a
// random word, the X speed spread by a signed one, an extra upward speed
// of 6 x an unsigned one; the fractions and accumulator left as they were.
TEST_F(DebrisTest, FragmentSetUpFromItsEntry)
{
    const std::uint32_t e = 0x055000, piece = 0xFFFF3000;
    rom.put16(e, 0x0123).put16(e + 2, 0xFFF6).put16(e + 4, 5).put16(e + 6, 0xFFFE).put16(e + 8, 0xFC00);
    ram.bytes(piece, std::vector<std::uint8_t>(24, 0x77));
    stand_ins().rand_words = {0x00C5, 0xFF00, 0x0010};
    Cpu in;
    in.d[4] = 100;
    in.d[5] = 150;
    in.d[6] = 0x2000;
    in.a[3] = e;
    in.a[5] = piece;
    const RunResult r = run(k_init, in);
    const SignDebrisPiece& p = *at<SignDebrisPiece>(piece);
    EXPECT_EQ(p.frame, 0x0123);
    EXPECT_EQ(p.rate, 128 + 5);
    EXPECT_EQ(p.acc, 0x77);
    EXPECT_EQ(p.anim, 0);
    EXPECT_EQ(std::uint32_t(p.x.get()), 0x005A7777u);  // 100 - 10
    EXPECT_EQ(std::uint32_t(p.y.get()), 0x009B7777u);  // 150 + 5
    EXPECT_EQ(p.vel_x, -2 * 256 - 256);
    EXPECT_EQ(p.vel_y, -1024 * 256 - 6 * 16);
    EXPECT_EQ(p.attr, 0x2000);
    EXPECT_EQ(r.cpu.a[3], e + 10);
    EXPECT_EQ(r.cpu.a[5], piece + 24);
}

// A group of 18 fragments (three in each of six blocks) sharing the
// group's one art slot: stepped and drawn on 69 turns, its art released
// and its blocks freed on the 70th.
TEST_F(DebrisTest, GroupLivesSeventyTurns)
{
    table();
    Cpu in;
    in.d[4] = 200;
    in.d[5] = 150;
    in.d[6] = 0x2000;
    RunResult r = run(k_spawn, in);
    const std::uint32_t group = r.cpu.a[6];
    ASSERT_EQ(group, block(0));
    EXPECT_EQ(at<SignDebrisObj>(group)->turns, 70);
    EXPECT_EQ(mem_read32(group), 0x020A12u);
    // Entry 3 is the first fragment of the second block.
    const SignDebrisPiece& p3 = *at<SignDebrisPiece>(block(2));
    EXPECT_EQ(p3.frame, 0x0103);
    EXPECT_EQ(std::uint16_t(std::uint32_t(p3.x.get()) >> 16), 203);
    EXPECT_EQ(std::uint16_t(std::uint32_t(p3.y.get()) >> 16), 147);
    EXPECT_EQ(at<SignDebrisPiece>(block(6) + 48)->frame, 0x0111);

    Cpu turn;
    turn.a[6] = group;
    for (int t = 1; t <= 69; ++t) {
        r = run(k_run, turn);
        ASSERT_EQ(entries_of(k_front), 18 * t);
        ASSERT_EQ(entries_of(k_free_all), 0);
        ASSERT_EQ(r.cpu.a[7], k_test_stack);
    }
    EXPECT_EQ(entries_of(k_change), 18 * 69);
    EXPECT_EQ(entry_of(k_front, 1).a[0], 0x1DDB60u + 0x0101);  // the frame the change left in A0
    EXPECT_EQ(r.cpu.d[7] & 0xFFFF, 0xFFFFu);
    const std::uint16_t held = at<SignDebrisObj>(group)->frame;
    EXPECT_EQ(held, entry_of(k_change, 18 * 69 - 1).d[1] & 0xFFFF);
    run(k_run, turn);
    EXPECT_EQ(entries_of(k_front), 18 * 69);
    EXPECT_EQ(entries_of(k_release), 1);
    EXPECT_EQ(entry_of(k_release).d[2] & 0xFFFF, held);
    EXPECT_EQ(entries_of(k_free_all), 1);
    EXPECT_EQ(entry_of(k_free_all).a[6], group);
}

// One step: gravity $7000, the move, the spin offset advancing on each
// carry of the accumulator and wrapping from 50 to 0, the frame drawn the
// offset plus the base, at the pixel position with the fragment's
// attributes.
TEST_F(DebrisTest, FragmentStepFliesAndSpins)
{
    const std::uint32_t group = block(0), piece = block(1);
    SignDebrisPiece& p = *at<SignDebrisPiece>(piece);
    p.vel_x = 0x00018000;
    p.x = 0x00640000;
    p.vel_y = -0x00030000;
    p.y = 0x00960000;
    p.rate = 128;
    p.acc = 0;
    p.anim = 0;
    p.frame = 0x0200;
    p.attr = 0x2000;
    at<SignDebrisObj>(group)->frame = 0x0055;
    Cpu in;
    in.a[5] = piece;
    in.a[6] = group;
    std::vector<std::uint16_t> anims;
    for (int t = 0; t < 13; ++t) {
        const RunResult r = run(k_step, in);
        EXPECT_EQ(r.cpu.a[5], piece + 24);
        anims.push_back(p.anim);
    }
    EXPECT_EQ(anims, (std::vector<std::uint16_t>{0, 10, 10, 20, 20, 30, 30, 40, 40, 50, 50, 0, 0}));
    EXPECT_EQ(p.vel_y, -0x00030000 + 13 * 0x7000);
    EXPECT_EQ(p.x, 0x00640000 + 13 * 0x00018000);
    const Cpu& first = entry_of(k_change);
    EXPECT_EQ(first.d[1] & 0xFFFF, 0x0200u);
    EXPECT_EQ(first.d[2] & 0xFFFF, 0x0055u);
    EXPECT_EQ(entry_of(k_change, 1).d[1] & 0xFFFF, 0x020Au);
    EXPECT_EQ(entry_of(k_change, 1).d[2] & 0xFFFF, 0x0200u);  // the group took the frame drawn
    const Cpu& drawn = entry_of(k_front);
    EXPECT_EQ(drawn.d[4] & 0xFFFF, 101u);  // 100 + 1.5
    EXPECT_EQ(drawn.d[5] & 0xFFFF, 147u);  // 150 - 3 + 0.4375
    EXPECT_EQ(drawn.d[6] & 0xFFFF, 0x2000u);
}

}  // namespace
