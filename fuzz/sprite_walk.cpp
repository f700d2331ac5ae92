// The margin walk of an actor's draw script on random scripts and random
// draw-script pointers (+42, which a sprite block keeps from its last
// owner): it must never end the run, never write work RAM and never keep
// more than 16 pieces.
//
// Input: a control block (the pointer's choice, the actor's look, the
// frame toggle), then script words planted both in ROM and in work RAM.
// A word whose first byte has bit 7 set picks a draw operation (or the
// end, or an operation the walk does not follow) so that walks get deep;
// other words are taken as they are.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "enhance/ws_draw.h"
#include "game/framework/framework.h"
#include "game/sprites/sprites.h"
#include "qz_routines.h"
#include "runtime/arena.h"
#include "runtime/game_mem.h"

namespace {

constexpr std::uint32_t k_rom_script = 0x060000, k_ram_script = 0xFFFF9000;
constexpr std::uint32_t k_sprite = 0xFFFFAD54, k_actor = 0xFFFFADAE;
constexpr std::size_t k_words_max = 512;
constexpr std::uint16_t k_tokens[] = {0x4524, 0x4546, 0x4570, 0x4594, 0x45C0, 0x45FE, 0x46CC, 0x46EA, 0x4710,
                                      0x478C, 0x47AA, 0x47D0, 0x480A, 0x44F2, 0x484C, 0x0822};

std::uint32_t take(const std::uint8_t*& p, const std::uint8_t* end, int bytes)
{
    std::uint32_t v = 0;
    for (int k = 0; k < bytes; ++k) v = v << 8 | (p < end ? *p++ : 0);
    return v;
}

void put16(std::uint32_t address, std::uint16_t v)
{
    std::uint8_t* h = static_cast<std::uint8_t*>(qz::host(address));
    if ((address & 0xFFFFFF) >= 0xFF0000) {
        const std::uint8_t b[2] = {std::uint8_t(v >> 8), std::uint8_t(v)};
        qz::mem_copy(h, b, 2);
    } else {
        h[0] = std::uint8_t(v >> 8);
        h[1] = std::uint8_t(v);
    }
}

}  // namespace

// The sprite-list routines the drawing calls; the walk must call none of
// them.
QZ_ROUTINE(0x007EF6, Spr_ChangeFrame, (u32* d0, u16* d1, u32* d2, u32* d3, u32* a0, u32* a1))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)a0, (void)a1;
    std::abort();
}
QZ_ROUTINE(0x007A4A, Spr_AddSorted,
           (u16* d0, u32* d1, u32* d2, u16 d4, u16 d5, u16 d6, u16 d7, u32 a0, u32 a1, u32 a2, qz::Flags* cc))
{
    (void)d0, (void)d1, (void)d2, (void)d4, (void)d5, (void)d6, (void)d7, (void)a0, (void)a1, (void)a2, (void)cc;
    std::abort();
}
QZ_ROUTINE(0x007B1C, Spr_AddBack, (u16* d0, u32* d1, u16 d4, u16 d5, u16 d6, u32 a0, u32 a1, qz::Flags* cc))
{
    (void)d0, (void)d1, (void)d4, (void)d5, (void)d6, (void)a0, (void)a1, (void)cc;
    std::abort();
}
QZ_ROUTINE(0x008000, Spr_ReleaseFrame, (u16* d0, u16* d2, u32* a0))
{
    (void)d0, (void)d2, (void)a0;
    std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = [] {
        qz_arena_init();
        return true;
    }();
    (void)ready;
    const std::uint8_t* p = data;
    const std::uint8_t* end = data + size;

    const std::uint32_t choice = take(p, end, 1);
    const std::uint32_t raw = take(p, end, 4);
    const std::uint16_t attr = std::uint16_t(take(p, end, 2)), depth = std::uint16_t(take(p, end, 2));
    const std::uint16_t x = std::uint16_t(take(p, end, 2)), y = std::uint16_t(take(p, end, 2));
    const std::uint8_t blink = std::uint8_t(take(p, end, 1)), toggle = std::uint8_t(take(p, end, 1));

    std::memset(g_rom + k_rom_script, 0, 2 * k_words_max);
    for (std::size_t n = 0; n < k_words_max && p < end; ++n) {
        const std::uint16_t in = std::uint16_t(take(p, end, 2));
        const std::uint16_t w = (in & 0x8000) ? k_tokens[in % std::size(k_tokens)] : in;
        put16(k_rom_script + 2 * std::uint32_t(n), w);
        put16(k_ram_script + 2 * std::uint32_t(n), w);
    }
    std::uint32_t script = raw;
    switch (choice % 4) {
    case 0: script = k_rom_script; break;
    case 1: script = k_ram_script; break;
    case 2: script = (raw & 1 ? k_ram_script : k_rom_script) + (raw >> 1 & 0x3FF); break;
    default: break;
    }
    qz::mem_set(qz::host(k_sprite), 0, 90);
    put16(k_sprite + 42, std::uint16_t(script >> 16));
    put16(k_sprite + 44, std::uint16_t(script));
    put16(k_sprite + 56, attr);
    put16(k_sprite + 58, depth);
    put16(k_sprite + 22, std::uint16_t(blink << 8));
    put16(k_actor + 62, x);
    put16(k_actor + 66, y);
    put16(0xFFF4B6, std::uint16_t(toggle << 8 | qz_arena[0xF4B7]));

    static std::uint8_t ram_before[k_ram_size], tags_before[k_ram_size];
    std::memcpy(ram_before, qz_arena, k_ram_size);
    std::memcpy(tags_before, qz_tags, k_ram_size);
    ws_draw_list_reset();
    ws_draw_list(k_sprite, k_actor);
    const SprHostNode* nodes = nullptr;
    if (ws_draw_nodes(&nodes) > 16) std::abort();
    if (std::memcmp(ram_before, qz_arena, k_ram_size) || std::memcmp(tags_before, qz_tags, k_ram_size)) std::abort();
    return 0;
}
