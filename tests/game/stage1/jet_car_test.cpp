// Tessaly's jet spawns and natives, and the police car's camera-relative
// placement.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/game/stage1/stage1_stand_ins.h"

using namespace vt::test;
using namespace stage1_test;

namespace {

// Routine addresses the tests watch for in the entry log, and the RAM byte that records the beaten
// flag.
constexpr std::uint32_t k_spawn_boss = 0x008E58, k_spawn_scripted = 0x008F08, k_flat_floor = 0x010E0A;
constexpr std::uint32_t k_vm2_enter = 0x0007FE, k_beaten = 0xFFF4F4;
constexpr std::uint32_t k_car = 0x01E58C;
// 68000 condition-code masks within SR: N is bit 3 and Z is bit 2.
constexpr std::uint16_t k_sr_n = 0x08, k_sr_z = 0x04;

using JetTest = Stage1Test;

// Each spawn hands its script to the boss spawner, whose answer reaches the
// caller; the second one sets the flat floor at 210 first, pool or not.
TEST_F(JetTest, SpawnsHandTheirScriptToTheBossSpawner)
{
    // Each case gives the spawn routine under test, the script address the boss spawner must
    // receive in A2, and whether the flat floor is set before the spawn.
    struct Case {
        std::uint32_t routine, script;
        bool floor;
    };
    for (const Case& c : {Case{0x01EE58, 0x01EE64, false}, {0x01EE1E, 0x01EE34, true}, {0x01EDE8, 0x01EDF4, false}}) {
        // Three free blocks is too few for the spawner, so the full case shows a failed spawn's
        // answer passing through unchanged.
        for (bool full : {false, true}) {
            SCOPED_TRACE(testing::Message() << std::hex << c.routine << (full ? " full" : ""));
            // SetUp is re-run so that each pass starts with a fresh pool, log and RAM.
            SetUp();
            if (full) stand_ins().blocks_free = 3;
            Cpu in;
            in.d[4] = 0x1234;
            in.d[5] = 0x0056;
            RunResult r = run(c.routine, in);
            EXPECT_EQ(r.cpu.d[0], full ? 0xFFFFFFFFu : 0u);
            const std::vector<std::uint32_t> want =
                c.floor ? std::vector<std::uint32_t>{k_flat_floor, k_spawn_boss} : std::vector<std::uint32_t>{k_spawn_boss};
            EXPECT_EQ(entered(), want);
            if (c.floor) {
                EXPECT_EQ(entry_of(k_flat_floor).d[0] & 0xFFFF, 210u);
            }
            EXPECT_EQ(entry_of(k_spawn_boss).a[2], c.script);
            EXPECT_EQ(entry_of(k_spawn_boss).d[4] & 0xFFFF, 0x1234u);
            if (!full) {
                // Only a successful spawn takes block 0, so the script stored 222 bytes into it is
                // checked only then.
                EXPECT_EQ(ram.get32(block(0) + 180 + 42), c.script);
            }
        }
    }
}

// The script resumes in the VM at 0x01EFCE, 8 bytes past the routine's entry.
TEST_F(JetTest, BeatenFlagIsSetAndTheScriptGoesOn)
{
    ram.put8(k_beaten, 0);
    run(0x01EFC6);
    EXPECT_EQ(ram.get8(k_beaten), 0xFF);
    EXPECT_EQ(entered(), std::vector<std::uint32_t>{k_vm2_enter});
    EXPECT_EQ(entry_of(k_vm2_enter).a[2], 0x01EFCEu);
}

// Exactly 0 or 1 in the whole of D0, the flags as they were.
TEST_F(JetTest, IsFlippedReadsTheMirrorBitAlone)
{
    // Only bit 11 ($0800) of the attribute word at offset 56 counts: $F7FF has every other bit set
    // and still gives 0.
    for (const auto& [attr, want] : std::vector<std::pair<std::uint16_t, std::uint32_t>>{
             {0x0800, 1}, {0xF7FF, 0}, {0xFFFF, 1}, {0x0000, 0}}) {
        SCOPED_TRACE(attr);
        ram.put16(0xFFB000 + 56, attr);
        Cpu in;
        // D0 starts as all ones, so a result of 0 or 1 shows that the whole longword is replaced.
        in.d[0] = 0xFFFFFFFF;
        in.a[5] = 0xFFB000;
        in.cc("X-Z-C");
        RunResult r = run(0x01F0CC, in);
        EXPECT_EQ(r.cpu.d[0], want);
        EXPECT_EQ(r.cpu.sr & 0x1F, in.sr & 0x1F);
    }
}

using PoliceCarTest = Stage1Test;

// Camera X - 80 - the wide margin, camera Y + 108, whatever D4/D5 held;
// the placement always reported.
TEST_F(PoliceCarTest, SitsByTheCameraAndReportsItsPlace)
{
    struct Case {
        std::int32_t camera_x, camera_y;
        int shift;
        std::uint16_t x, y;
    };
    // Only the high word of each camera value counts. For example, $0100FFFF gives 256 - 80 - 48 =
    // 128, and a camera X of $32 gives 50 - 80 = -30 = $FFE2.
    for (const Case& c : {Case{0x01000000, 0x00200000, 0, 256 - 80, 32 + 108}, {0x0100FFFF, 0x0020FFFF, 48, 256 - 128, 140},
                          {0x00320000, 0, 0, 0xFFE2, 108}, {0, -0x00100000, 16, 0xFFA0, 92}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.camera_x << " shift " << std::dec << c.shift);
        SetUp();
        hooks.reset();
        hooks.place_left = c.shift;
        ram.put32(0xFFDFC4, std::uint32_t(c.camera_x)).put32(0xFFDFC8, std::uint32_t(c.camera_y));
        Cpu in;
        in.d[4] = 0x7777;
        in.d[5] = 0x8888;
        // Entering with only X set, the routine must leave X as it was and set Z from D0 = 0.
        in.cc("X----");
        RunResult r = run(k_car, in);
        const std::uint32_t car = block(0);
        EXPECT_EQ(r.cpu.d[0], 0u);
        EXPECT_EQ(r.cpu.sr & 0x1F, 0x10 | k_sr_z);
        EXPECT_EQ(r.cpu.a[6], car);
        // The car's pixel X and Y words sit at offsets 62 and 66.
        EXPECT_EQ(ram.get16(car + 62), c.x);
        EXPECT_EQ(ram.get16(car + 66), c.y);
        EXPECT_EQ(ram.get32(car + 180 + 42), 0x01E5C2u);
        EXPECT_EQ(ram.get16(car + 270 + 58), 1);
        std::vector<HookCall> notes;
        for (const HookCall& h : hooks.calls)
            if (h.name == "ws_note_place") notes.push_back(h);
        // Exactly one report: 4, -80, the negated margin, the car's block and the routine's own
        // address.
        EXPECT_EQ(notes, (std::vector<HookCall>{{"ws_note_place", {4, -80, -c.shift, std::int32_t(car), k_car}}}));
    }
}

// Even with a margin set, a failed scripted spawn returns -1 with N set and Z clear, and makes no
// hook call.
TEST_F(PoliceCarTest, FullPoolPlacesAndReportsNothing)
{
    stand_ins().blocks_free = 3;
    hooks.reset();
    hooks.place_left = 32;
    RunResult r = run(k_car);
    EXPECT_EQ(r.cpu.d[0], 0xFFFFFFFFu);
    EXPECT_EQ(r.cpu.sr & (k_sr_n | k_sr_z), k_sr_n);
    EXPECT_EQ(entered(), std::vector<std::uint32_t>{k_spawn_scripted});
    EXPECT_TRUE(hooks.calls.empty());
}

}  // namespace
