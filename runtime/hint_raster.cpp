#include "runtime/hint_raster.h"

#include "runtime/flow.h"
#include "runtime/game_mem.h"
#include "runtime/kestron_platform.h"

namespace {

constexpr std::uint32_t k_code = 0xFFE560;      // where the game puts the code
constexpr std::uint32_t k_template = 0x00B20C;  // the raster handler in ROM
constexpr int k_template_bytes = 38;

qz::mem<std::uint8_t>& byte_at(std::uint32_t a) { return *qz::at<qz::mem<std::uint8_t>>(a); }
qz::mem<std::uint16_t>& word_at(std::uint32_t a) { return *qz::at<qz::mem<std::uint16_t>>(a); }

}  // namespace

int qz_ram_code(std::uint32_t address)
{
    if (address != k_code) return 0;
    if (word_at(k_code) == 0x4EF9) {  // JMP absolute long: the handler's own RTE ends it
        qz::flow::jump(qz::at<qz::mem<std::uint32_t>>(k_code + 2)->get());
        return 1;
    }
    // The raster form: the copied template, but for its source word (+2, +3)
    // and its branch displacement (+13), which it rewrites as it runs.
    for (int i = 0; i < k_template_bytes; ++i) {
        if (i == 2 || i == 3 || i == 13) continue;
        const std::uint8_t ram = byte_at(k_code + i), rom = g_rom[k_template + i];
        if (ram != rom)
            qz::fatal("hint_raster: RAM code at $FFE560 matches no known handler (byte $%02X at +$%02X, "
                      "the raster template has $%02X)",
                      ram, i, rom);
    }
    // move.w (source).w,(VDP data): the short address is sign-extended.
    const std::uint16_t source = word_at(k_code + 2);
    const std::uint32_t from = source & 0x8000 ? 0xFFFF0000u | source : source;
    hw::port_write16(0xC00000, word_at(from));
    const unsigned sum = byte_at(k_code + 3) + 2u;
    byte_at(k_code + 3) = std::uint8_t(sum);
    if (sum > 0xFF) {
        const auto d = std::int8_t(byte_at(k_code + 13).get());
        if (d == 2) {  // next page, and arm the branch that ends the raster
            byte_at(k_code + 2) = std::uint8_t(byte_at(k_code + 2) + 1);
            byte_at(k_code + 13) = 14;
        } else if (d == 14) {  // register 0 = $04: H-int off
            hw::port_write16(0xC00004, 0x8004);
        } else {
            qz::fatal("hint_raster: the raster's bcs.s goes to $%06X (displacement $%02X): no "
                      "instruction starts there",
                      unsigned(0xFFE56E + d), std::uint8_t(d));
        }
    }
    qz::flow::rte();
    return 1;
}
