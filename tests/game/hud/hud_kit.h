// Shared by the HUD tests: stand-ins for the DMA reservation and the
// sprite-frame routines that record what the HUD asked of them, and ROM
// tiles whose bytes name their art and number, so that a copied tile
// tells where it came from.
#pragma once
#include <cstdint>
#include <vector>

#include "tests/support/rom_builder.h"
#include "tests/support/ram_fixture.h"

namespace hud_fake {

struct Reserve {
    std::uint32_t slots;
    std::uint16_t charge;
    bool operator==(const Reserve&) const = default;
};
struct Change {
    std::uint16_t wanted, held;
    bool operator==(const Change&) const = default;
};
struct Direct {
    std::uint16_t x, y, attr;
    std::uint32_t frame;
    bool operator==(const Direct&) const = default;
};

extern std::vector<Reserve> reserves;
extern bool refuse;                    // every reservation gives D0 = -1
extern std::uint32_t next_entry;       // A0 of the next granted one (then + 14)
extern std::vector<Change> changes;
extern bool no_frame;                  // the frame change gives back D1 = 0
extern std::vector<std::uint16_t> released;
extern std::vector<Direct> drawn;

void reset();

}  // namespace hud_fake

namespace hud_test {

// A tile of art `tag` and number t: bytes tag, t high, t low, then a
// running pattern of both.
std::vector<std::uint8_t> tile_bytes(std::uint8_t tag, std::uint16_t t);
// Tiles 0 to count - 1 of art `tag` at base.
void plant_tiles(vt::test::RomBuilder& rom, std::uint32_t base, std::uint8_t tag, std::uint16_t count);
// Whether the 32 bytes at a RAM address are that tile.
bool is_tile(const vt::test::Ram& ram, std::uint32_t at, std::uint8_t tag, std::uint16_t t);

// n bytes of v from a RAM address.
void fill(vt::test::Ram& ram, std::uint32_t at, std::uint32_t n, std::uint8_t v);

}  // namespace hud_test
