// The fixture of the road section tests: a real pool of the first 100
// blocks (each filled with leftovers, so that what a spawn leaves shows),
// an empty object list, and the test's own actor past the pool (blocks
// 120-123), so that spawns never touch it.
#pragma once
#include <cstdint>

#include "game/objects/objects.h"
#include "tests/support/game_kit.h"
#include "tests/support/vm2_fixture.h"

namespace vt::test {

class RoadTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        for (std::uint32_t a = k_pool_first; a < k_pool_first + 90u * k_road_pool_blocks; ++a) ram.put8(a, 0x5A);
        Cpu in;
        in.d[0] = k_road_pool_blocks;
        in.a[0] = k_pool_first;
        run(0x0086E6, in);
        run(0x0088C2);
        actor = vm2_actor(30);
        plant_vm2_actor(actor);
    }
    static constexpr std::uint16_t k_road_pool_blocks = 100;
    Vm2Actor actor;
};

}  // namespace vt::test
