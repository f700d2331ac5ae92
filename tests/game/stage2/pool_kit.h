// The real object pool for the flight tests' spawns: `free` blocks from
// pool block 20, every byte $FF but their links, and an empty object list.
#pragma once
#include <cstdint>
#include <vector>

#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/game/objects/objects_fixture.h"
#include "tests/support/game_kit.h"
#include "tests/support/ram_fixture.h"

namespace vt::test {

inline void flight_pool(Ram& ram, int free)
{
    for (int k = 20; k < 20 + free; ++k) ram.bytes(blk(k), std::vector<std::uint8_t>(90, 0xFF));
    hc_ObjPool_Init(std::uint16_t(free), blk(20));
    hc_Obj_InitList();
}

// Spawn stub tests: a stub is called from a caller routine of the test's
// own at k_stub_caller, which calls stub_target() and then notes that it
// got control back:
//   QZ_ROUTINE(0x050200, T_StubCaller, ()) { vt::test::call_stub_target(); }
inline constexpr std::uint32_t k_stub_caller = 0x050200;
inline constexpr std::uint32_t k_stub_params = 0xFFFF0100;  // a trigger record's parameter words
inline std::uint32_t g_stub_target;
inline bool g_stub_returned;
inline void call_stub_target()
{
    qz::flow::call(g_stub_target);
    g_stub_returned = true;
}

class SpawnStubTest : public GameTest {
protected:
    // The real pool with `free` blocks from block 20.
    void pool(int free)
    {
        flight_pool(ram, free);
        g_stub_returned = false;
    }
    // A trigger's registers: position (100, -16), the parameters at A1.
    static Cpu caller()
    {
        Cpu in;
        in.d[0] = 0xD0D0D0D0;
        in.d[4] = 0xD4D40064;
        in.d[5] = 0xD5D5FFF0;
        in.a[1] = k_stub_params;
        in.a[2] = 0xA2A2A2A2;
        in.cc("XN-VC");
        return in;
    }
    RunResult from_caller(std::uint32_t stub, const Cpu& in)
    {
        g_stub_target = stub;
        return run(k_stub_caller, in);
    }
    static bool z(const RunResult& r) { return (r.cpu.sr & 0x04) != 0; }
    // A stub run on a pool of three free blocks: the spawner called once,
    // the finishing routine `then` (0: none) never, the caller back with
    // `d0`, Z clear, A1 unmoved, and the pool and objects untouched.
    void expect_short_pool_run(std::uint32_t stub, std::uint32_t spawner, std::uint32_t then, bool keeps_d0)
    {
        pool(3);
        const std::vector<std::uint8_t> before = ram.get(k_free_head, 0xFFFFDEAC - k_free_head);
        const Cpu in = caller();
        const RunResult r = from_caller(stub, in);
        EXPECT_TRUE(g_stub_returned);
        EXPECT_EQ(calls_of(spawner), 1);
        if (then != 0) {
            EXPECT_EQ(calls_of(then), 0);
        }
        EXPECT_EQ(r.cpu.d[0], keeps_d0 ? in.d[0] : 0xFFFFFFFFu);
        EXPECT_FALSE(z(r));
        EXPECT_EQ(r.cpu.a[1], k_stub_params);
        EXPECT_EQ(ram.get(k_free_head, 0xFFFFDEAC - k_free_head), before);
    }
};

}  // namespace vt::test
