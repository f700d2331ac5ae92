// Actor spawning: every wrapper's actor (where it goes, what the set-up
// writes into its four blocks and what the blocks keep), its registers and
// flags, a short pool with the OrQuit rule, and the serial's wrap.
#include <gtest/gtest.h>

#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/game/objects/objects_fixture.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t M = blk(0), N = blk(1);
constexpr std::uint32_t k_serial = 0xFFFFDEC0, k_scene_attr = 0xFFFFDFBE;
constexpr std::uint32_t k_script = 0x00123456;
constexpr std::uint32_t k_idle = 0x00002D28, k_vm2 = 0x0007D2;

// The routine the caller stand-in calls, and whether its code after the
// call ran.
std::uint32_t g_target;
bool g_after;

enum Where { at_end, after_a6, unlinked };
// Registers a wrapper leaves as they were besides A1 and A2.
enum Keeps {
    none,
    all_but_d7_a6,    // hc_Obj_SpawnEnemyUnlinked
    a0_a3_a5,         // hc_Obj_SpawnBossUnlinked
    direct,           // hc_Obj_Spawn and its siblings: D7.w = 5 blocks, the caller's handler
};

struct Row {
    const char* name;
    std::uint32_t routine;
    Where where;
    std::uint16_t owner;
    bool script;    // stores A2 as the script
    bool d7_word;   // D7.w in (else D7 := 4 as a long)
    bool or_quit;
    bool z_clear;
    Keeps keeps;
};

const Row k_rows[] = {
    {"SpawnEnemy", 0x008DB6, at_end, 10, true, false, false, false, none},
    {"SpawnEnemyN", 0x008DB8, at_end, 10, true, true, false, false, none},
    {"SpawnEnemyOrQuit", 0x008DD0, at_end, 10, true, false, true, true, none},
    {"SpawnEnemyNOrQuit", 0x008DD2, at_end, 10, true, true, true, true, none},
    {"SpawnEnemyUnlinked", 0x008DEC, unlinked, 10, true, false, false, false, all_but_d7_a6},
    {"SpawnEnemyUnlinkedOrQuit", 0x008E06, unlinked, 10, true, false, true, true, none},
    {"SpawnEnemyAfter", 0x008E22, after_a6, 10, true, false, false, false, none},
    {"SpawnBoss", 0x008E58, at_end, 11, true, false, false, false, none},
    {"SpawnBossN", 0x008E5A, at_end, 11, true, true, false, false, none},
    {"SpawnBossOrQuit", 0x008E72, at_end, 11, true, false, true, true, none},
    {"SpawnBossUnlinked", 0x008E8E, unlinked, 11, true, false, false, false, a0_a3_a5},
    {"SpawnScriptedOrQuit", 0x008EFA, at_end, 0, false, false, true, false, none},
    {"SpawnScripted", 0x008F08, at_end, 0, false, false, false, false, none},
    {"SpawnScriptedUnlinked", 0x008F1E, unlinked, 0, false, false, false, false, none},
    {"Spawn", 0x008F0E, at_end, 0, false, true, false, false, direct},
    {"SpawnUnlinked", 0x008F24, unlinked, 0, false, true, false, false, direct},
    {"SpawnAfter", 0x008F3C, after_a6, 0, false, true, false, false, direct},
};

class Spawn : public ObjTest {
protected:
    // The list M, N; blocks 20-27 free, every byte $FF but their links.
    void plant(int count = -1)
    {
        main_list({M, N});
        std::vector<std::uint32_t> free;
        for (int k = 20; k < 28; ++k) {
            ram.bytes(blk(k), std::vector<std::uint8_t>(90, 0xFF));
            free.push_back(blk(k));
        }
        free_list(free, count);
        ram.put16(k_serial, 0x0041);
        ram.put16(k_scene_attr, 0x1234);
        g_after = false;
    }
    Cpu caller(const Row& r)
    {
        Cpu in;
        in.d[0] = 0xD0D0D0D0;
        in.d[1] = 0xD1D1D1D1;
        in.d[4] = 0xD4D4FFE0;  // -32
        in.d[5] = 0xD5D50150;
        in.d[7] = r.keeps == direct ? 0xD7D70005 : r.d7_word ? 0xD7D70004 : 0xD7D7D7D7;
        in.a[0] = r.keeps == direct ? k_job : 0xA0A0A0A0;
        in.a[1] = 0xA1A1A1A1;
        in.a[2] = k_script;
        in.a[3] = 0xA3A3A3A3;
        in.a[4] = 0xA4A4A4A4;
        in.a[5] = 0xA5A5A5A5;
        in.a[6] = M;  // the anchor of the After forms
        in.cc("XN-VC");
        return in;
    }
    // Runs the wrapper from a routine (the caller stand-in), whose own
    // caller is the test.
    RunResult spawn_from_caller(const Row& r, const Cpu& in)
    {
        g_target = r.routine;
        return run(0x050200, in);
    }
    // A block's bytes: $FF but the ranges given.
    static std::vector<std::uint8_t> ff_except(std::initializer_list<std::pair<int, std::vector<std::uint8_t>>> parts)
    {
        std::vector<std::uint8_t> b(90, 0xFF);
        for (const auto& [at, bytes] : parts) std::copy(bytes.begin(), bytes.end(), b.begin() + at);
        return b;
    }
    static std::vector<std::uint8_t> be16(std::uint32_t v) { return {std::uint8_t(v >> 8), std::uint8_t(v)}; }
    static std::vector<std::uint8_t> be32(std::uint32_t v)
    {
        return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
    }
};

}  // namespace

QZ_ROUTINE(0x050200, T_SpawnCaller, ())
{
    qz::flow::call(g_target);
    g_after = true;
}

TEST_F(Spawn, EveryWrapperMakesAReadyActor)
{
    const std::uint32_t rec = blk(20), motion = blk(21), state = blk(22), sprite = blk(23);
    for (const Row& r : k_rows) {
        SCOPED_TRACE(r.name);
        SetUp();
        plant();
        const Cpu in = caller(r);
        const RunResult run_ = spawn_from_caller(r, in);
        EXPECT_TRUE(g_after);
        const int blocks = r.keeps == direct ? 5 : 4;

        Cpu want = in;
        want.d[0] = 0;
        want.d[1] = 0xD1D10000u | std::uint32_t(2 * blocks);
        want.d[7] = (r.d7_word ? 0xD7D70000u : 0u) | std::uint16_t(-4 * blocks);
        want.a[0] = sprite + 42;
        want.a[3] = motion;
        want.a[4] = state;
        want.a[5] = sprite;
        want.a[6] = rec;
        want.cc(r.z_clear ? "X----" : "X-Z--");
        if (r.keeps == all_but_d7_a6) {
            want.d[0] = in.d[0];
            want.d[1] = in.d[1];
            want.a[0] = in.a[0];
            want.a[3] = in.a[3];
            want.a[4] = in.a[4];
            want.a[5] = in.a[5];
        } else if (r.keeps == a0_a3_a5) {
            want.a[0] = in.a[0];
            want.a[3] = in.a[3];
            want.a[5] = in.a[5];
        }
        EXPECT_TRUE(same_cpu(want, run_.cpu));

        const std::vector<std::uint32_t> list = r.where == at_end     ? std::vector<std::uint32_t>{M, N, rec}
                                                : r.where == after_a6 ? std::vector<std::uint32_t>{M, rec, N}
                                                                      : std::vector<std::uint32_t>{M, N};
        EXPECT_EQ(list_of(k_head, k_tail), list);
        const std::uint32_t prev = r.where == at_end ? N : r.where == after_a6 ? M : 0;
        const std::uint32_t next = r.where == at_end ? k_tail : r.where == after_a6 ? N : 0;
        // The handler, the links, the sub-blocks' handles, then fill words of 0.
        std::vector<std::uint8_t> head = be32(r.keeps == direct ? k_job : k_vm2);
        for (std::uint32_t w : {prev, next, motion, state, sprite, blocks == 5 ? blk(24) : 0u}) {
            const std::vector<std::uint8_t> b = be16(w);
            head.insert(head.end(), b.begin(), b.end());
        }
        head.resize(24, 0);
        EXPECT_EQ(ram.get(rec, 90), ff_except({{0, head},
                                               {24, std::vector<std::uint8_t>(26, 0)},
                                               {62, be16(0xFFE0)},
                                               {66, be16(0x0150)},
                                               {86, be16(0x0041)},
                                               {88, be16(r.owner)}}));
        EXPECT_EQ(ram.get(motion, 90), ff_except({{0, std::vector<std::uint8_t>(64, 0)}}));
        std::vector<std::uint8_t> coroutines;
        for (int i = 0; i < 4; ++i) {
            const std::vector<std::uint8_t> idle = be32(k_idle);
            coroutines.insert(coroutines.end(), idle.begin(), idle.end());
        }
        EXPECT_EQ(ram.get(state, 90), ff_except({{0, std::vector<std::uint8_t>(42, 0)},
                                                 {42, be32(r.script ? k_script : 0xFFFFFFFF)},
                                                 {56, coroutines}}));
        EXPECT_EQ(ram.get(sprite, 90),
                  ff_except({{0, std::vector<std::uint8_t>(42, 0)}, {56, be16(0x1234)}, {58, be16(1)}}));
        EXPECT_EQ(ram.get16(k_serial), 0x0042);
        EXPECT_EQ(free_count(), 8 - blocks);
        EXPECT_EQ(ram.get16(k_free_head), std::uint16_t(blk(20 + blocks)));
    }
}

// Three free blocks: nothing is taken and the serial stays; D0 = -1 with
// N set (from the creation); an OrQuit wrapper abandons the routine that
// called it.
TEST_F(Spawn, AShortPoolSpawnsNothing)
{
    for (const Row& r : k_rows) {
        SCOPED_TRACE(r.name);
        SetUp();
        plant(3);
        const std::vector<std::uint8_t> before = ram.get(k_free_head, 0xDEAC - 0xAD52);
        const Cpu in = caller(r);
        const RunResult run_ = spawn_from_caller(r, in);
        EXPECT_EQ(g_after, !r.or_quit);
        // The wrappers' own first steps stand: D7 := 4 and the handler in A0.
        Cpu want = in;
        if (r.keeps != all_but_d7_a6) want.d[0] = 0xFFFFFFFF;
        if (!r.d7_word) want.d[7] = 4;
        if (r.keeps == none) want.a[0] = k_vm2;
        want.cc("XN---");
        EXPECT_TRUE(same_cpu(want, run_.cpu));
        EXPECT_EQ(ram.get(k_free_head, 0xDEAC - 0xAD52), before);
        EXPECT_EQ(free_count(), 3);
        EXPECT_EQ(ram.get16(k_serial), 0x0041);
    }
}

TEST_F(Spawn, SerialsFollowOnAndWrap)
{
    plant();
    ram.put16(k_serial, 0xFFFF);
    const Cpu in = caller(k_rows[0]);
    run(0x008DB6, in);
    Cpu second = in;
    run(0x008DB6, second);
    EXPECT_EQ(ram.get16(blk(20) + 86), 0xFFFF);
    EXPECT_EQ(ram.get16(blk(24) + 86), 0x0000);
    EXPECT_EQ(ram.get16(k_serial), 0x0001);
}
