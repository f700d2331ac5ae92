/*
 * Lays the boot set-up table and the main loop's ROM lists into a RomBuilder, field after field at
 * consecutive addresses, through chained put8/put16/put32 calls. Scene and section lists end with
 * a zero long; the section table records get no end marker. plant_play_order fills both the
 * new-game list and the section table from k_play_order in one pass.
 */
#include "tests/support/rom_plants_main.h"

namespace vt::test {

void plant_boot_setup(RomBuilder& rom, const BootSetupPlant& t)
{
    std::uint32_t a = k_boot_setup;
    rom.put16(a, t.reg_base).put16(a + 2, 0xA5A5).put16(a + 4, t.reg_step);
    rom.put32(a + 6, t.z80_ram).put32(a + 10, t.z80_busreq).put32(a + 14, t.z80_reset);
    rom.put32(a + 18, t.vdp_data).put32(a + 22, t.vdp_ctrl);
    // From here the offsets follow the array sizes: registers at +26, fill command at +50, Z80
    // program at +54, the three longs at +92 and the PSG bytes at +104 to +107.
    a += 26;
    for (std::uint8_t r : t.regs) rom.put8(a++, r);
    rom.put32(a, t.fill_cmd);
    a += 4;
    for (std::uint8_t b : t.z80_program) rom.put8(a++, b);
    rom.put32(a, t.ctrl_long).put32(a + 4, t.cram_cmd).put32(a + 8, t.vsram_cmd);
    a += 12;
    for (std::uint8_t b : t.psg) rom.put8(a++, b);
}

void plant_scene_list(RomBuilder& rom, std::uint32_t addr, std::initializer_list<std::uint32_t> scenes)
{
    for (std::uint32_t s : scenes) {
        rom.put32(addr, s);
        addr += 4;
    }
    // An empty list plants just this zero long.
    rom.put32(addr, 0);
}

void plant_section_list(RomBuilder& rom, std::uint32_t addr,
                        std::initializer_list<std::pair<std::uint16_t, std::uint16_t>> pairs)
{
    for (auto [played, next] : pairs) {
        rom.put16(addr, played).put16(addr + 2, next);
        addr += 4;
    }
    rom.put32(addr, 0);
}

void plant_section_table(RomBuilder& rom,
                         std::initializer_list<std::pair<std::uint16_t, std::uint32_t>> entries)
{
    // Records are 6 bytes each (id word, routine long).
    std::uint32_t addr = k_section_table;
    for (auto [id, routine] : entries) {
        rom.put16(addr, id).put32(addr + 2, routine);
        addr += 6;
    }
}

void plant_play_order(RomBuilder& rom, std::uint32_t section)
{
    std::uint32_t pair = k_sections_new_game, record = k_section_table;
    std::uint16_t played = 0;
    for (std::uint16_t id : k_play_order) {
        // Each pair is (previous id, this id), from (0, $0001) to ($4400, $4401): 23 pairs end at
        // $00A058, and the zero long reaches $00A05C, k_sections_continue.
        rom.put16(pair, played).put16(pair + 2, id);
        pair += 4;
        played = id;
        // Stage openings 1-4 sit 18 bytes apart, so id 3 gets $009F74 + $24 = $009F98; the 23
        // records end at $00A136, k_section_table_end.
        const std::uint32_t routine = id <= 4 ? 0x009F74 + 0x12 * (id - 1u) : section;
        rom.put16(record, id).put32(record + 2, routine);
        record += 6;
    }
    rom.put32(pair, 0);
}

}  // namespace vt::test
