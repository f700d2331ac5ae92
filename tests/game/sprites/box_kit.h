// What the box tests share: pool blocks by number, both box lists emptied,
// and a list's boxes from head to tail.
#pragma once
#include <cstdint>
#include <vector>

#include "game/objects/objects.h"
#include "tests/support/ram_fixture.h"

namespace vt::test {

inline std::uint32_t pool_block(int k) { return k_pool_first + 90 * std::uint32_t(k); }

inline void empty_box_lists(Ram& ram)
{
    for (std::uint32_t head : {k_player_box_head, k_enemy_box_head}) {
        ram.put16(head, std::uint16_t(head + 4)).put16(head + 2, 0);
        ram.put16(head + 4, 0).put16(head + 6, std::uint16_t(head));
    }
}

// The handles in the list whose head sentinel is at `head`, in link order.
inline std::vector<std::uint16_t> box_list(const Ram& ram, std::uint32_t head)
{
    std::vector<std::uint16_t> out;
    for (std::uint16_t h = ram.get16(head); h != std::uint16_t(head + 4);
         h = ram.get16(std::uint32_t(std::int32_t(std::int16_t(h)))))
        out.push_back(h);
    return out;
}

}  // namespace vt::test
