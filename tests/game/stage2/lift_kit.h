// The lift section's tests: stand-ins for the section's neighbours that
// note the registers each was entered with, planted random results, a V-int
// object the stand-in makes (or refuses), and the shaft's column groups.
#pragma once
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "tests/support/game_kit.h"

namespace lift_kit {

using vt::test::Cpu;

// A stand-in entered: its address and the registers it found.
struct Entry {
    std::uint32_t address;
    Cpu cpu;
    std::size_t ports;  // port accesses of the run before it
};
std::vector<Entry>& entries();
// Notes a stand-in's entry with the registers it found.
void note(std::uint32_t address);
// The first entry of a stand-in (fails the test when there is none).
const Entry& entry_of(std::uint32_t address);

// Results of the random draws, one a call (0 once they run out).
std::deque<std::uint16_t>& rand_below();
std::deque<std::uint16_t>& rand_signed();
// The V-int object the stand-in makes; 0: the pool is empty.
inline std::uint32_t g_vint_obj = 0x00FFB100;

void reset();

inline constexpr std::uint32_t k_column_groups = 0x024642;
// The shaft's groups {columns, divisor} at their ROM address.
void plant_groups(vt::test::RomBuilder& rom, const std::vector<std::pair<int, std::int16_t>>& groups);

class LiftTest : public vt::test::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        reset();
    }
};

// Addresses of the section's routines and cells.
inline constexpr std::uint32_t k_lift_stop = 0x0240EE, k_lift_start = 0x0240F6, k_lift_update = 0x02410A,
                               k_arrive_top = 0x02417E, k_request_tilt = 0x0241D0, k_force_tilt = 0x0241DE,
                               k_install_vint = 0x0241EA, k_update_scroll = 0x0241FC,
                               k_lift_vint = 0x0244A8, k_lift_hint = 0x024526, k_arena_vint = 0x02456A,
                               k_arena_upload = 0x024576, k_arena_columns = 0x0245B0,
                               k_arena_hint = 0x0245E0, k_column_scroll = 0x02461C, k_draw_tilt = 0x024660,
                               k_tilt_floor = 0x0247C6, k_tilt_floor_rest = 0x0247F8, k_run_lift = 0x032F14,
                               k_spawn_lamp = 0x033BAC, k_lamp_init_y = 0x033BD8;
inline constexpr std::uint32_t k_shake_start = 0x0095A2, k_shake_big = 0x0095EC, k_rumble = 0x00961E,
                               k_set_bits = 0x01056A, k_clear_bits = 0x010598, k_boss_spawn = 0x025BE2,
                               k_fx_no_parent = 0x00923C, k_dma_lines = 0x00AFFC, k_dma_columns = 0x00B08A,
                               k_scroll_step = 0x012A28;
inline constexpr std::uint32_t k_target_speed = 0xFFFFDFFE, k_speed = 0xFFFFE006, k_pos = 0xFFFFE00E,
                               k_view_y = 0xFFFFE012, k_shake = 0xFFFFE016, k_camera_y = 0xFFFFDFC8;
inline constexpr std::uint32_t k_deck_mode = 0xFFFFF4F4, k_slope_speed = 0xFFFFF4F6, k_slope = 0xFFFFF4FA,
                               k_slope_target = 0xFFFFF4FC, k_columns_a = 0xFFFFF4FE,
                               k_columns_b_top = 0xFFFFF526, k_columns_b_low = 0xFFFFF54E,
                               k_columns_b_hint = 0xFFFFF576, k_pivot_target = 0xFFFFF59E,
                               k_pivot_speed = 0xFFFFF5A2, k_pivot = 0xFFFFF5A6, k_floor_y = 0xFFFFF5AA,
                               k_drift = 0xFFFFF5AC, k_drift_speed = 0xFFFFF5B0, k_upper_x = 0xFFFFF5B4,
                               k_upper_y = 0xFFFFF5B8, k_split = 0xFFFFF5BC, k_split_vint = 0xFFFFF5BE,
                               k_countdown = 0xFFFFF5C0, k_vint_obj_cell = 0xFFFFF5C2,
                               k_hint_line = 0xFFFFF5C4, k_floor_vscroll = 0xFFFFF5C6,
                               k_fight_started = 0xFFFFF5F4, k_debris_accum = 0xFFFFF5F5,
                               k_tilt_allowed = 0xFFFFF5F6, k_wreck_shown = 0xFFFFF5F7;
inline constexpr std::uint32_t k_line_scroll_a = 0xFFFFE1D2, k_line_scroll_b = 0xFFFFE392,
                               k_column_buffer = 0xFFFF9000, k_hint_entry = 0xFFFFE560,
                               k_frame_busy = 0xFFFFF6FB, k_vint_lock = 0xFFFFF6FC;

constexpr std::int32_t px(int p) { return p * 0x10000; }

}  // namespace lift_kit
