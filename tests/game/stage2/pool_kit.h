// The real object pool for the flight tests' spawns: `free` blocks from
// pool block 20, every byte $FF but their links, and an empty object list.
#pragma once
#include <vector>

#include "qz_routines.h"
#include "tests/game/objects/objects_fixture.h"
#include "tests/support/ram_fixture.h"

namespace vt::test {

inline void flight_pool(Ram& ram, int free)
{
    for (int k = 20; k < 20 + free; ++k) ram.bytes(blk(k), std::vector<std::uint8_t>(90, 0xFF));
    hc_ObjPool_Init(std::uint16_t(free), blk(20));
    hc_Obj_InitList();
}

}  // namespace vt::test
