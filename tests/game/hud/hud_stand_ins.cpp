// The HUD's neighbours in the video pipeline, recording what they were
// asked.
#include "qz_routines.h"
#include "tests/game/hud/hud_kit.h"

namespace hud_fake {

std::vector<Reserve> reserves;
bool refuse = false;
// Each granted reservation hands this address out through A0 and then adds 14 to it, so each entry
// has room for seven words.
std::uint32_t next_entry = 0xFFFF9930;
std::vector<Change> changes;
bool no_frame = false;
std::vector<std::uint16_t> released;
std::vector<Direct> drawn;

// Puts every record and flag back to its start value; the test fixtures call this in SetUp so that
// one test's records cannot leak into the next.
void reset()
{
    reserves.clear();
    refuse = false;
    next_entry = 0xFFFF9930;
    changes.clear();
    no_frame = false;
    released.clear();
    drawn.clear();
}

}  // namespace hud_fake

QZ_ROUTINE_NZ(0x00799C, DMA_Reserve, (u32* d0, u16 d1, u32* a0))
{
    hud_fake::reserves.push_back({*d0, d1});
    // A refused reservation leaves A0 untouched and does not use up an entry.
    if (hud_fake::refuse) {
        *d0 = 0xFFFFFFFF;
        return;
    }
    *d0 = 0;
    *a0 = hud_fake::next_entry;
    hud_fake::next_entry += 14;
}

QZ_ROUTINE(0x007EF6, Spr_ChangeFrame, (u32* d0, u16* d1, u32* d2, u32* d3, u32* a0, u32* a1))
{
    (void)d0, (void)d3, (void)a1;
    // Records the wanted frame from D1 and the low word of D2; A0 becomes 0x1DDB60 plus that
    // frame, so a later draw shows which frame it was given.
    hud_fake::changes.push_back({*d1, u16(*d2)});
    *a0 = 0x1DDB60 + *d1;
    // The frame is recorded before D1 is zeroed, so a change that yields no frame still appears in
    // `changes`.
    if (hud_fake::no_frame) *d1 = 0;
}

QZ_ROUTINE(0x008000, Spr_ReleaseFrame, (u16* d0, u16* d2, u32* a0))
{
    (void)d0, (void)a0;
    hud_fake::released.push_back(*d2);
}

QZ_ROUTINE(0x007D5E, Spr_DrawDirect,
           (u32* d0, u32* d1, u16* d2, u32* d3, u16 d4, u16 d5, u16* d6, u16* d7, u32* a0, u32* a1, u32* a2))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)d7, (void)a1, (void)a2;
    // Records the sprite's X from D4, its Y from D5, its attribute from D6 and its frame pointer
    // from A0.
    hud_fake::drawn.push_back({d4, d5, *d6, *a0});
}

namespace hud_test {

std::vector<std::uint8_t> tile_bytes(std::uint8_t tag, std::uint16_t t)
{
    std::vector<std::uint8_t> b(32);
    b[0] = tag;
    b[1] = std::uint8_t(t >> 8);
    b[2] = std::uint8_t(t);
    // Bytes 1 and 2 hold the tile number and the rest depend on both tag and number, so two tiles
    // match only if their tag and number match; for example, tag 0xA1 with tile 100 gives b[1] = 0
    // and b[2] = 100.
    for (int k = 3; k < 32; ++k) b[k] = std::uint8_t(tag * 7 + t * 3 + k);
    return b;
}

void plant_tiles(vt::test::RomBuilder& rom, std::uint32_t base, std::uint8_t tag, std::uint16_t count)
{
    // Tiles are 32 bytes each, so tile t sits at base + 32 * t.
    for (std::uint16_t t = 0; t < count; ++t) rom.bytes(base + 32u * t, tile_bytes(tag, t));
}

bool is_tile(const vt::test::Ram& ram, std::uint32_t at, std::uint8_t tag, std::uint16_t t)
{
    return ram.get(at, 32) == tile_bytes(tag, t);
}

void fill(vt::test::Ram& ram, std::uint32_t at, std::uint32_t n, std::uint8_t v)
{
    for (std::uint32_t k = 0; k < n; ++k) ram.put8(at + k, v);
}

}  // namespace hud_test
