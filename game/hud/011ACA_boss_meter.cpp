// The boss energy meter: an actor of its own that shows the boss's energy
// left as a two-digit percentage inside a turning ring. Its script and the
// bosses' scripts call these natives; every frame it composes the ring and
// the digits in a RAM tile buffer, queues the buffer's upload and puts one
// 32 x 16 sprite into the sprite table.
#include "enhance/ws_draw.h"
#include "game/actors/actors.h"
#include "game/hud/hud.h"
#include "game/motion/m68k_math.h"
#include "game/players/players.h"
#include "game/sprites/sprites.h"
#include "game/video/video.h"
#include "qz_routines.h"
#include "runtime/flow.h"

namespace {

constexpr u32 k_meter_script = 0x011B3E, k_meter_leaving = 0x011B8E;
constexpr u32 k_meter_spawn = 0x011AEE;
constexpr u32 k_unlock_join = 0x0111DA, k_art_release = 0x0086AA;

// The meter's art record (the art cache's residency word) and its fields.
constexpr u32 k_meter_art = 0xFFED82;
inline qz::mem<u32>& MeterVramCmd() { return *at<qz::mem<u32>>(0xFFED84); }
inline qz::mem<u16>& MeterTile() { return *at<qz::mem<u16>>(0xFFED88); }

// The tile buffer: eight tiles column by column, 4 wide and 2 high.
constexpr u32 k_meter_tiles = 0xFFEC64;
constexpr u32 k_digit_dest[2] = {0xFFECB4, 0xFFECF4};

// Ring tile indexes per phase (top row, bottom row 128 on), the ring tiles,
// the digit glyph indexes and the glyph tiles (masks 10 tiles on).
constexpr u32 k_ring_map = 0x057892, k_ring_tiles = 0x057992;
constexpr u32 k_digit_glyphs = 0x058712, k_glyph_tiles = 0x058AA2, k_mask_offset = 320;
// The VDP write command of the art block whose first tile is t, at + t.
constexpr u32 k_block_cmds = 0x0080B5;

// Tile DMA: 256 words from the buffer.
constexpr u16 k_meter_dma[5] = {0x9300, 0x9401, 0x9532, 0x96F6, 0x977F};
constexpr u16 k_meter_charge = 8;
constexpr u16 k_meter_sprite_size = 0x0D00;  // 4 tiles wide, 2 high
constexpr int k_hud_kind_boss_meter = 4;
constexpr u16 k_meter_x_add = 162;

u16 rd16(u32 a) { return at<const qz::mem<u16>>(a)->get(); }
u32 rd32(u32 a) { return at<const qz::mem<u32>>(a)->get(); }

// A record field by address, so that a handle of 0 ends in the accessors'
// fatal rather than a typed null reference.
template <class T>
qz::mem<T>& field(u32 rec, u32 offset)
{
    if (rec == 0) mem_write16(offset, 0);
    return *at<qz::mem<T>>(rec + offset);
}

u32 meter_block() { return vm2_handle(field<u16>(vm2_handle(HudState().boss_meter_obj), 10)); }

qz::Flags test_l(const qz::Flags& before, u32 v) { return {before.x, s32(v) < 0, v == 0, false, false}; }

}  // namespace

QZ_ROUTINE(0x011ACA, BossMeter_Show,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32 a4, u32 a6, qz::Flags* cc))
{
    (void)d1, (void)d4, (void)d5, (void)d7, (void)a4;
    const u16 e = field<u16>(a6, 82);
    HudState().boss_energy_max = e;
    HudState().boss_energy = e;
    m68k::set_low(*d0, e);
    if (HudState().boss_meter_obj == 0) {
        qz::flow::jump(k_meter_spawn);
        return;
    }
    *a0 = meter_block();
    field<u32>(*a0, 42) = k_meter_script;
    *d0 = 0;
    *cc = test_l(*cc, 0);
}

// A2-A6 come back as the caller had them.
QZ_ROUTINE(0x011AEE, BossMeter_Spawn,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32 a4, qz::Flags* cc))
{
    u32 a2 = 0, a3 = 0, a5 = 0, a6 = 0, a4w = a4;
    BossMeter_SpawnObject(d0, d1, d4, d5, d7, a0, &a2, &a3, &a4w, &a5, &a6);
    if (*d0 == 0) HudState().boss_meter_obj = u16(a6);
    *cc = test_l(*cc, *d0);
}

QZ_ROUTINE(0x011B06, BossMeter_AddPart, (u32* d0, u32 a6, qz::Flags* cc))
{
    const u16 e = field<u16>(a6, 82);
    m68k::set_low(*d0, e);
    HudState().boss_energy_max = u16(HudState().boss_energy_max + e);
    const u16 before = HudState().boss_energy;
    const u16 sum = u16(before + e);
    HudState().boss_energy = sum;
    const bool c = u32(before) + e > 0xFFFF;
    const bool v = ((~(before ^ e)) & (before ^ sum) & 0x8000) != 0;
    *cc = qz::Flags{c, (sum & 0x8000) != 0, sum == 0, v, c};
}

QZ_ROUTINE(0x011B14, BossMeter_Defeated, (u32* d0, qz::Flags* cc))
{
    HudState().boss_energy = 0;
    const u16 obj = HudState().boss_meter_obj;
    m68k::set_low(*d0, obj);
    *cc = qz::Flags{cc->x, (obj & 0x8000) != 0, obj == 0, false, false};
    if (obj == 0) return;
    field<u32>(meter_block(), 56) = k_meter_leaving;
    qz::flow::jump(k_unlock_join);
}

QZ_ROUTINE(0x011B32, BossMeter_SpawnObject,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    *a2 = k_meter_script;
    Obj_SpawnEnemy(d0, d1, d4, d5, d7, a0, *a2, a3, a4, a5, a6);
}

QZ_ROUTINE(0x011BBA, BossMeter_Exists, (u32* d0))
{
    const u16 obj = HudState().boss_meter_obj;
    m68k::set_low(*d0, obj);
    if (obj != 0) *d0 = 1;
}

QZ_ROUTINE(0x011BC4, BossMeter_AnimRing, (u32* d0, u32* d6, u32* d7, u32* a1, u32 a4))
{
    qz::mem<u16>& phase = field<u16>(a4, 34);
    const u16 p = u16((phase + 8) & 0x78);
    phase = p;
    u16 k = 0;
    for (u32 r = 0; r < 2; ++r) {
        for (u32 c = 0; c < 4; ++c) {
            k = rd16(k_ring_map + 128 * r + p + 2 * c);
            const u32 src = k_ring_tiles + u32(s32(s16(u16(k << 5))));
            const u32 dst = k_meter_tiles + 64 * c + 32 * r;
            for (u32 i = 0; i < 32; i += 4) mem_write32(dst + i, rd32(src + i));
        }
    }
    m68k::set_low(*d0, u16(k << 5));
    *d6 = 0xFFFF;
    *d7 = 0xFFFF;
    *a1 = k_ring_tiles;
}

QZ_ROUTINE(0x011C20, BossMeter_DrawPercent, (u32* d0, u32* d1, u32* a1, u32 a4))
{
    const u16 e = HudState().boss_energy;
    m68k::set_low(*d0, e);
    if (e == 0) {
        if (field<u16>(a4, 36) & 0x0002) return;
    } else {
        *d0 = m68k::mulu(e, 99);
        const u16 max = HudState().boss_energy_max;
        if (max == 0) qz::fatal("BossMeter_DrawPercent: divu by g_BossEnergyMax = 0");
        m68k::divu(*d0, max);
        *d0 = u32(s32(s16(u16(*d0))));
        if (*d0 == 0)
            *d0 = 0x00010000;
        else if (*d0 <= 0x9FFFF)
            m68k::divu(*d0, 10);
    }
    qz::flow::push_long(0);
    BossMeter_DrawDigit(d0, d1, a1, k_digit_dest[0]);
    *d0 = m68k::swap(*d0);
    BossMeter_DrawDigit(d0, d1, a1, k_digit_dest[1]);
    qz::flow::pop_long();
}

// Seven pixel rows of the glyph over the destination through its mask.
QZ_ROUTINE(0x011C5E, BossMeter_DrawDigit, (u32* d0, u32* d1, u32* a1, u32 a2))
{
    const u16 g = rd16(k_digit_glyphs + 2u * u16(*d0));
    const u16 offset = u16(g << 5);
    m68k::set_low(*d0, offset);
    const u32 glyph = k_glyph_tiles + u32(s32(s16(offset)));
    const u32 mask = glyph + k_mask_offset;
    for (u32 i = 0; i < 28; i += 4) {
        *d1 = rd32(glyph + i) | (rd32(a2 + i) & rd32(mask + i));
        mem_write32(a2 + i, *d1);
    }
    *a1 = mask + 28;
}

QZ_ROUTINE(0x011CB2, BossMeter_QueueTileDMA, (u32* d0, u32* d1, u32* a0))
{
    *d0 = 1;
    *d1 = k_meter_charge;
    DMA_Reserve(d0, k_meter_charge, a0);
    if (*d0 != 0) return;
    for (u16 w : k_meter_dma) {
        mem_write16(*a0, w);
        *a0 += 2;
    }
    const u32 cmd = MeterVramCmd();
    mem_write16(*a0, u16(cmd >> 16));
    mem_write16(*a0 + 2, u16(cmd));
    *a0 += 4;
    DmaWritePtr() = u16(*a0);
    *d0 = 0;
}

QZ_ROUTINE(0x011CD8, BossMeter_DrawSprite, (u32* d0, u32 a5, u32 a6))
{
    const u16 p = SprTableNext();
    const u32 entry = short_addr(p);
    mem_write16(entry, field<u16>(a6, 66));
    qz::mem<u16>& count = SprTableCount();
    count = u16((count & 0xFF00) | u8(count + 1));
    mem_write16(entry + 2, u16(count | k_meter_sprite_size));
    const u16 attr = u16(MeterTile() | field<u16>(a5, 56));
    mem_write16(entry + 4, attr);
    mem_write16(entry + 6, field<u16>(a6, 62));
    ws_hud_tag(p, u16(p + 8), k_hud_kind_boss_meter);
    SprTableNext() = u16(p + 8);
    m68k::set_low(*d0, attr);
}

QZ_ROUTINE(0x011D04, BossMeter_Init,
           (u32* d0, u16* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a3,
            u32 a6))
{
    *d1 = 1;
    *a0 = k_meter_art;
    qz::Flags cc{};
    ArtCache_Acquire(d1, d2, d3, d4, d5, d6, d7, *a0, a1, a3, &cc);
    if (cc.n) {
        *d0 = 1;
        return;
    }
    if (cc.z) {
        const u16 t = rd16(*a3);
        MeterVramCmd() = rd32(k_block_cmds + t);
        MeterTile() = t;
    }
    const u16 sum = u16(HudPanelOf(k_player_recs[0]).home_x + HudPanelOf(k_player_recs[1]).home_x);
    field<u16>(a6, 62) = u16(u16(s16(sum) >> 1) + k_meter_x_add);
    *d0 = 0;
}

QZ_ROUTINE(0x011D4E, BossMeter_Free, (u32* d0, u16* d1, u32* a0))
{
    (void)d0, (void)d1;
    HudState().boss_meter_obj = 0;
    *a0 = k_meter_art;
    qz::flow::jump(k_art_release);
}
