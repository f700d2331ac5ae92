// Synthetic ROM data for the boot and the main loop: the boot set-up table,
// scene lists, section lists and the section table, planted on a RomBuilder
// at the addresses the routines read them from. The values are made up for
// the tests.
#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "tests/support/rom_builder.h"

namespace vt::test {

// The boot set-up table at $00038E, field by field.
struct BootSetupPlant {
    std::uint16_t reg_base = 0x8055;  // only the high byte counts
    std::uint16_t reg_step = 0x0100;
    // The Z80 program lands off the start of its RAM: the routine must take
    // the addresses from here.
    std::uint32_t z80_ram = 0xA00100;
    std::uint32_t z80_busreq = 0xA11100;
    std::uint32_t z80_reset = 0xA11200;
    std::uint32_t vdp_data = 0xC00000;
    std::uint32_t vdp_ctrl = 0xC00004;
    // Display and V-int off, auto-increment 2.
    std::array<std::uint8_t, 24> regs = {0x14, 0x04, 0x38, 0x3C, 0x06, 0x6E, 0x00, 0x00,
                                         0x00, 0x00, 0xDF, 0x00, 0x81, 0x3E, 0x00, 0x02,
                                         0x11, 0x00, 0x00, 0x10, 0x20, 0x00, 0x00, 0x00};
    std::uint32_t fill_cmd = 0x40200000;  // VRAM write at $0020
    std::array<std::uint8_t, 38> z80_program = make_program();
    std::uint32_t ctrl_long = 0x81448F02;
    std::uint32_t cram_cmd = 0xC0000000;
    std::uint32_t vsram_cmd = 0x40000010;
    std::array<std::uint8_t, 4> psg = {0x9F, 0xBF, 0xDF, 0xFF};

    static constexpr std::array<std::uint8_t, 38> make_program()
    {
        std::array<std::uint8_t, 38> p{};
        for (int i = 0; i < 38; ++i) p[std::size_t(i)] = std::uint8_t(0x5A + 37 * i);
        return p;
    }
};
inline constexpr std::uint32_t k_boot_setup = 0x00038E;
void plant_boot_setup(RomBuilder& rom, const BootSetupPlant& t = BootSetupPlant{});

// The main loop's ROM lists.
inline constexpr std::uint32_t k_list_attract = 0x00A136;
inline constexpr std::uint32_t k_list_power_on = 0x00A152;
inline constexpr std::uint32_t k_list_opening[4] = {0x00A166, 0x00A172, 0x00A17E, 0x00A18A};
inline constexpr std::uint32_t k_sections_new_game = 0x009FFC;
inline constexpr std::uint32_t k_sections_continue = 0x00A05C;
inline constexpr std::uint32_t k_section_table = 0x00A0AC;
inline constexpr std::uint32_t k_section_table_end = 0x00A136;

// The 23 sections in play order.
inline constexpr std::uint16_t k_play_order[23] = {
    0x0001, 0x1100, 0x1300, 0x1301, 0x1400, 0x0002, 0x2100, 0x2200, 0x2300, 0x2400, 0x2401, 0x0003,
    0x3100, 0x3101, 0x3200, 0x3300, 0x3400, 0x3401, 0x0004, 0x4000, 0x4300, 0x4400, 0x4401};

// Routine addresses, then a zero long.
void plant_scene_list(RomBuilder& rom, std::uint32_t addr, std::initializer_list<std::uint32_t> scenes);
// (played, next) pairs, then a zero long.
void plant_section_list(RomBuilder& rom, std::uint32_t addr,
                        std::initializer_list<std::pair<std::uint16_t, std::uint16_t>> pairs);
// (id, routine) records from $00A0AC on.
void plant_section_table(RomBuilder& rom,
                         std::initializer_list<std::pair<std::uint16_t, std::uint32_t>> entries);

// The whole play order: the new-game list pairs each section with the next
// (0 before the first), the section table sends the four stage openings to
// the stage intros ($009F74 ...) and every other section to `section`.
void plant_play_order(RomBuilder& rom, std::uint32_t section);

}  // namespace vt::test
