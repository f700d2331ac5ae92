// The turret pod: its turrets' turns pinned to the pod at their offsets,
// the report bits gathered into the pod's variable 0, Vm2YieldSP and the
// pod's registers kept across the nested turns; the turret spawns through
// the self-relative operand, which fill a slot and give the bit only when
// the pool has room; clearing the slots.
#include <gtest/gtest.h>

#include <vector>

#include "game/actors/actors.h"
#include "qz_routines.h"
#include "tests/game/stage2/pool_kit.h"
#include "tests/support/vm2_fixture.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_clear = 0x028D70, k_run_turrets = 0x029082, k_run_turret = 0x0290B6;
constexpr std::uint32_t k_yield_sp = 0xFFFFDEC2, k_marker_sp = 0x00ABCDEF;
constexpr std::uint32_t k_turret_script = k_script_rom;
constexpr std::uint32_t k_slots[3] = {30, 34, 38};

// What the turret script's look operation saw at each turn.
struct Look {
    std::uint32_t turret;
    std::uint16_t x, y;
    std::uint32_t yield_sp;
};
std::vector<Look> g_looks;
std::uint32_t g_clear_var0_of = 0;  // the turret that clears its report bit at its turn

class TurretPod : public Vm2Test {
protected:
    void SetUp() override
    {
        Vm2Test::SetUp();
        g_looks.clear();
        g_clear_var0_of = 0;
        // Each turn: look, then yield to start over next turn.
        script(k_turret_script, {std::uint16_t(k_vm2_free_op), op2::yield_goto, rel(k_turret_script + 4, k_turret_script)});
        ram.put16(pod.obj + 62, 100).put16(pod.obj + 66, 50);
    }
    // A turret of actor n in slot k, at offset (dx, dy), reporting `bits`.
    Vm2Actor turret(int n, int k, std::int16_t dx, std::int16_t dy, std::uint16_t bits)
    {
        const Vm2Actor t = vm2_actor(n);
        plant_vm2_actor(t);
        ram.put32(t.block + 42, k_turret_script);
        ram.put16(t.motion + 20, std::uint16_t(dx)).put16(t.motion + 22, std::uint16_t(dy));
        ram.put16(t.block + 34, bits);
        ram.put16(t.obj + 64, 0x4444);  // a fraction the pinning keeps
        ram.put16(pod.obj + k_slots[k], std::uint16_t(t.obj));
        return t;
    }
    Cpu pod_cpu() const
    {
        Cpu in;
        in.a[1] = 0xA1A1A1A1;
        in.a[2] = 0x0002A2A2;
        in.a[3] = pod.motion;
        in.a[4] = pod.block;
        in.a[5] = pod.sprite;
        in.a[6] = pod.obj;
        return in;
    }
    // A call of the turrets' run, which must hand back the pod's A1-A6 and
    // A7 and its Vm2YieldSP.
    RunResult run_turrets()
    {
        ram.put32(k_yield_sp, k_marker_sp);
        const Cpu in = pod_cpu();
        const RunResult r = run(k_run_turrets, in);
        for (int k = 1; k <= 7; ++k) EXPECT_EQ(r.cpu.a[k], in.a[k]) << "A" << k;
        EXPECT_EQ(ram.get32(k_yield_sp), k_marker_sp);
        return r;
    }
    std::uint16_t pod_var0() const { return ram.get16(pod.block + 34); }

    const Vm2Actor pod = actor;
};

}  // namespace

// The turret script's look: records where the turret stands, may clear its
// report, and moves the turret away (the next turn pins it again).
QZ_ROUTINE(0x000100, T_TurretLook, (u32* a2, u32 a4, u32 a6))
{
    g_looks.push_back({a6, mem_read16(a6 + 62), mem_read16(a6 + 66), mem_read32(k_yield_sp)});
    if (a6 == g_clear_var0_of) mem_write16(a4 + 34, 0);
    mem_write16(a6 + 62, 999);
    mem_write16(a6 + 66, 999);
    vm2_dispatch(a2);
}

TEST_F(TurretPod, WithNoTurretsOnlyThePodsReportIsCleared)
{
    ram.put16(pod.block + 34, 0xFFFF);
    run_turrets();
    EXPECT_EQ(pod_var0(), 0);
    EXPECT_TRUE(g_looks.empty());
}

TEST_F(TurretPod, TurretsRunPinnedToThePodAndReportTheirBits)
{
    const Vm2Actor first = turret(1, 0, -24, 8, 1);
    const Vm2Actor third = turret(2, 2, 10, -4, 4);
    run_turrets();
    EXPECT_EQ(pod_var0(), 5);
    ASSERT_EQ(g_looks.size(), 2u);
    EXPECT_EQ(g_looks[0].turret, first.obj);
    EXPECT_EQ(g_looks[0].x, 76);
    EXPECT_EQ(g_looks[0].y, 58);
    EXPECT_EQ(g_looks[1].turret, third.obj);
    EXPECT_EQ(g_looks[1].x, 110);
    EXPECT_EQ(g_looks[1].y, 46);
    // Each nested turn has its own stack mark.
    EXPECT_NE(g_looks[0].yield_sp, k_marker_sp);
    EXPECT_EQ(ram.get16(first.obj + 64), 0x4444);

    // Moved away by their own turns, pinned again; the third one now
    // clears its bit during its turn.
    g_looks.clear();
    g_clear_var0_of = third.obj;
    run_turrets();
    EXPECT_EQ(pod_var0(), 1);
    ASSERT_EQ(g_looks.size(), 2u);
    EXPECT_EQ(g_looks[0].x, 76);
    EXPECT_EQ(g_looks[1].x, 110);
    EXPECT_EQ(g_looks[1].y, 46);
}

// Z in says whether D0.w names a turret at all.
TEST_F(TurretPod, OneTurretRunsOnlyWhenZIsClear)
{
    const Vm2Actor t = turret(1, 1, 0, 0, 2);
    Cpu in = pod_cpu();
    in.d[0] = 0x12340000u | std::uint16_t(t.obj);
    in.cc("--Z--");
    RunResult r = run(k_run_turret, in);
    EXPECT_TRUE(g_looks.empty());
    EXPECT_EQ(r.cpu.d[0], in.d[0]);
    EXPECT_EQ(pod_var0(), 0);

    in.cc("-----");
    r = run(k_run_turret, in);
    EXPECT_EQ(g_looks.size(), 1u);
    EXPECT_EQ(r.cpu.d[0], 2u);
    EXPECT_EQ(pod_var0(), 2);
    EXPECT_EQ(r.cpu.a[4], pod.block);
    EXPECT_EQ(r.cpu.a[6], pod.obj);
    EXPECT_EQ(r.cpu.a[7], in.a[7]);
}

// Each native's operand, $FFF4, names its creation stub 12 bytes before the
// operand word: a turret made from a pool of four blocks and more fills the
// native's slot and carries its bit; a short pool changes neither.
TEST_F(TurretPod, SpawnedTurretsFillTheirSlotOnlyWhenMade)
{
    struct Case {
        std::uint32_t native, create;
        int slot;
        std::uint16_t bit;
    } cases[] = {{0x0290EE, 0x02F038, 0, 1}, {0x029112, 0x02F05A, 1, 2}, {0x029136, 0x02F07C, 2, 4}};
    for (const Case& c : cases) {
        for (const int free : {8, 3}) {
            SCOPED_TRACE(testing::Message() << std::hex << c.native << " free " << free);
            SetUp();
            flight_pool(ram, free);
            for (std::uint32_t s : k_slots) ram.put16(pod.obj + s, 0x1111);
            const std::uint32_t operand = c.create + 12;
            rom.put16(operand, 0xFFF4);
            Cpu in = pod_cpu();
            in.a[2] = operand;
            in.d[4] = 30;
            in.d[5] = 40;
            const RunResult r = run(c.native, in);
            EXPECT_EQ(calls_of(c.create), 1);
            const bool made = free == 8;
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(ram.get16(pod.obj + k_slots[k]), k == c.slot && made ? std::uint16_t(blk(20)) : 0x1111);
            EXPECT_EQ(ram.get16(blk(22) + 34), made ? c.bit : 0xFFFF);
            if (made) {
                EXPECT_EQ(ram.get16(blk(20) + 88), 11);  // a boss part
                EXPECT_EQ(ram.get16(blk(20) + 4), 0);    // in no list
                EXPECT_EQ(ram.get16(blk(20) + 62), 30);
                EXPECT_EQ(ram.get32(blk(22) + 42), operand);  // its script lies behind its stub
            }
            EXPECT_EQ(r.cpu.d[0], made ? 0u : 0xFFFFFFFFu);
            EXPECT_EQ(r.cpu.a[2], operand + 2);
            for (int k : {1, 3, 4, 5, 6, 7}) EXPECT_EQ(r.cpu.a[k], in.a[k]) << "A" << k;
        }
    }
}

TEST_F(TurretPod, ClearingEmptiesTheThreeSlots)
{
    ram.bytes(pod.obj + 28, std::vector<std::uint8_t>(14, 0x77));
    Cpu in = pod_cpu();
    in.cc("XN-VC");
    const RunResult r = run(k_clear, in);
    std::vector<std::uint8_t> want(14, 0x77);
    for (std::uint32_t s : k_slots) want[s - 28] = want[s - 27] = 0;
    EXPECT_EQ(ram.get(pod.obj + 28, 14), want);
    Cpu expect = in;
    expect.cc("X-Z--");
    EXPECT_TRUE(same_cpu(expect, r.cpu));
}
