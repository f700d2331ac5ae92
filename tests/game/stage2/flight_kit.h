// The flight scene's tests: the lift's stand-in log, and a frame routine in
// work RAM that notes the distance it sees.
#pragma once
#include <cstdint>
#include <vector>

#include "tests/game/stage2/lift_kit.h"

namespace flight_kit {

std::vector<std::uint32_t>& distances();
inline constexpr std::uint32_t k_recorder = 0x00FF8000;
void plant_recorder();

inline constexpr std::uint32_t k_frame_routine = 0xFFFFF58C, k_distance = 0xFFFFE00A,
                               k_clouds_active = 0xFFFFF597, k_scroll_mode = 0xFFFFE55A,
                               k_layer_a = 0xFFFFED9C;

class FlightTest : public lift_kit::LiftTest {
protected:
    void SetUp() override
    {
        LiftTest::SetUp();
        distances().clear();
    }
    std::vector<std::uint32_t> stand_ins() const
    {
        std::vector<std::uint32_t> got;
        for (const lift_kit::Entry& e : lift_kit::entries()) got.push_back(e.address);
        return got;
    }
};

}  // namespace flight_kit
