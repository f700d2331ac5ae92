// Every stage 4 spawn stub from one table: the script it names, 12 bytes
// behind its own entry, and the spawner it jumps to with the caller's other
// registers untouched.
#include <gtest/gtest.h>

#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_enemy = 0x008DB6, k_boss = 0x008E58;

struct Row {
    std::uint32_t entry, spawner;
};

const Row k_rows[] = {
    // gas orbs, the boss variants too through the enemy spawner
    {0x0434DE, k_enemy}, {0x0435B4, k_enemy}, {0x04367E, k_enemy}, {0x043748, k_enemy}, {0x043812, k_enemy},
    {0x043ACC, k_enemy}, {0x043BA0, k_enemy}, {0x043C74, k_enemy}, {0x043D48, k_enemy},
    // hover pods
    {0x0443DC, k_enemy}, {0x044418, k_enemy}, {0x044460, k_enemy}, {0x0444A8, k_enemy}, {0x0444F0, k_enemy},
    {0x044538, k_enemy}, {0x044580, k_enemy}, {0x0445C8, k_enemy}, {0x044610, k_enemy}, {0x044658, k_enemy},
    {0x0446A0, k_enemy}, {0x0446E8, k_enemy}, {0x044730, k_enemy},
    // jet troopers, the lab tech
    {0x0453F4, k_enemy}, {0x045454, k_enemy}, {0x0454B6, k_enemy}, {0x045514, k_enemy}, {0x045572, k_enemy},
    {0x0455F2, k_enemy}, {0x045676, k_enemy}, {0x0456F6, k_enemy}, {0x045802, k_enemy},
    // vent tanks, gun tanks, bomb bots
    {0x045850, k_enemy}, {0x0458C0, k_enemy}, {0x04592C, k_enemy}, {0x04597E, k_enemy}, {0x045A02, k_enemy},
    {0x045A74, k_enemy}, {0x045BFC, k_enemy}, {0x045D06, k_enemy}, {0x045DB6, k_enemy}, {0x045E44, k_enemy},
    {0x045ED2, k_enemy}, {0x045F5A, k_enemy}, {0x04601A, k_enemy}, {0x046100, k_enemy}, {0x046134, k_enemy},
    {0x04616A, k_enemy},
    // Glacen
    {0x046D26, k_boss},
};

class Stage4Spawns : public GameTest {};

}  // namespace

TEST_F(Stage4Spawns, EachStubNamesTheScriptBehindItAndJumpsToItsSpawner)
{
    EXPECT_EQ(std::size(k_rows), 48u);
    for (const Row& row : k_rows) {
        SCOPED_TRACE(row.entry);
        Cpu in;
        for (int i = 0; i < 8; ++i) in.d[i] = 0xD0000000u + std::uint32_t(i);
        for (int i = 0; i < 7; ++i) in.a[i] = 0xA0000000u + std::uint32_t(i);
        const RunResult r = run(row.entry, in, stop_at(row.spawner));
        EXPECT_EQ(r.end, End::address);
        Cpu want = in;
        want.a[2] = row.entry + 12;
        want.a[7] -= 4;  // the run's own return address: the stub pushes nothing
        EXPECT_TRUE(same_cpu(want, r.cpu));
    }
}
