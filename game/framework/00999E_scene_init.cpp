// Scene set-up from the scene's descriptor in ROM: the common part every
// scene and stage section starts with (scene RAM, video memories, object
// pool and lists, the descriptor's VDP registers, art cache and own set-up
// routine), the stage part (play area, the two player objects, camera,
// game-over watch, HUD), the memory clear it uses and the job scripts'
// buffer pointers.
#include "enhance/widescreen.h"
#include "game/framework/framework.h"
#include "game/objects/objects.h"
#include "game/players/players.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"
#include "runtime/dispatch.h"
#include "runtime/kestron_platform.h"

namespace {

// The scene part of work RAM: everything below VIntCount ($FFF5F8) down to
// $FF8000 is born and dies with the scene.
constexpr u32 k_scene_ram = 0xFF8000;
constexpr u16 k_scene_ram_bytes = 0xFFF5F8 - 0xFF8000;

constexpr u32 k_cb_none = 0x009CE6;
constexpr u32 k_cb_check_game_over = 0x009D72;
constexpr u32 k_player_join_or_spawn = 0x0101CE;
constexpr u32 k_fade_start_in = 0x00A9F6;

// A player object's long +30: the 68000 address of the player's record.
constexpr u32 k_obj_player_rec = 30;

// The whole-pixel (high) word of a 16.16 cell; the fraction stays.
void set_whole(qz::mem<s32>& cell, s16 v) { *at<qz::mem<s16>>(qz::addr(&cell)) = v; }

}  // namespace

// Clears D7.w bytes from A0 up: runs of eight longs, then words, then the
// odd byte, each through its 68000 address (work RAM; the ROM image, the
// null page and an address past work RAM are fatal).
QZ_ROUTINE(0x00999E, Mem_Clear, (u16* d6, u16* d7, u32 a0))
{
    const u16 n = *d7;
    u32 a = a0;
    for (u32 run = n >> 5; run != 0; --run)
        for (int i = 0; i < 8; ++i, a += 4) mem_write32(a, 0);
    for (u32 w = (n & 31u) >> 1; w != 0; --w, a += 2) mem_write16(a, 0);
    *d6 = n & 1;
    if (*d6) qz::mem_set(qz::host(a), 0, 1);
    *d7 = 0xFFFF;
}

QZ_ROUTINE(0x00A228, Scene_ResetBufPtrs, ())
{
    qz::mem<u32>* slots = Vm6BufPtrs();
    for (int i = 0; i < 16; ++i) slots[i] = 0x00FF0000;
}

// From here until the scene's first frame end VIntLock is 1 and FrameBusy
// $FF: no V-int runs while the scene is built.
QZ_ROUTINE(0x009AAC, Scene_InitCommon, (u32* d0, u16* d1, u32* a4, u32* a6))
{
    VIntLock() = 1;
    FrameBusy() = 0xFF;
    hw::port_write16(k_vdp_control, 0x8004);  // H-interrupt off
    hw::port_write16(k_vdp_control, 0x8F02);  // auto-increment 2
    u16 d6w = 0, d7w = k_scene_ram_bytes;
    hc_Mem_Clear(&d6w, &d7w, k_scene_ram);
    VDP_ClearHScroll();
    VDP_ClearSAT();
    if (FadeLevel() > 13)  // the scene starts from white
        VDP_WhiteCRAM();
    else
        VDP_ClearCRAM();
    VDP_ClearVSRAM();
    VDP_ClearPlanes();
    VIntObj_InitList();
    Obj_InitList();
    *d0 = (*d0 & 0xFFFF0000) | k_pool_blocks;
    ObjPool_Init(u16(*d0), k_pool_first & 0xFFFFFF);
    Hitbox_InitLists();
    DMA_ResetQueue();
    hc_Scene_ResetBufPtrs();
    *a4 = Layer_ResetTileQueue();

    const SceneDesc& desc = *at<const SceneDesc>(*a6);
    ws_scene_begin(*a6 & 0xFFFFFF);
    if (const u16 section = desc.section; section != 0) SectionId() = section;
    *d1 = desc.art_blocks;
    u16 blocks = *d1;
    u32 d2 = 0, a2 = 0, a3 = 0;
    ArtCache_Init(&blocks, &d2, &a2, &a3);
    u16 d0w = u16(*d0);
    u32 d7 = 0;
    VDP_LoadRegs(&d0w, &d7, desc.vdp_regs);
    *d0 = (*d0 & 0xFFFF0000) | d0w;
    SceneSetupFn(desc.setup & 0xFFFFFF);

    DmaBudget() = desc.dma_budget.get();
    SceneSpriteAttr() = desc.sprite_attr.get();
    ShadowHilite() = desc.shadow_hilite.get();
    LeftColumnMask() = desc.left_column_mask.get();
    GlobalSpeed() = 0x100;
    SprClipWindowRec& clip = SprClipWindow();
    clip.y_limit = 256;
    clip.y_add = 96;
    clip.x_limit = 352;
    clip.x_add = 96;
    FrameCallbackFn() = k_cb_none;
    SceneExit() = 0;
    *a6 += sizeof(SceneDesc);
}

QZ_ROUTINE(0x009AA4, Scene_InitPlain, (u32* d0, u16* d1, u32* a4, u32* a6))
{
    hc_Scene_InitCommon(d0, d1, a4, a6);
    qz::flow::jump(k_fade_start_in);
}

namespace {

// One player at section start: the present flag noted, the panel words,
// the start position's whole pixels, and the links between record and
// object. An absent player gets all of it too.
void place_player(int player, u16 panel_x, u16 panel_y, s16 x, s16 y, u32 object)
{
    PlayerRec& rec = PlayerRecOf(player);
    if (rec.flags & k_player_present) rec.flags = u8(rec.flags | k_player_started);
    rec.panel_x = panel_x;
    rec.panel_y = panel_y;
    set_whole(rec.x, x);
    set_whole(rec.y, y);
    rec.object = u16(object);
    *at<qz::mem<u32>>(object + k_obj_player_rec) = k_player_recs[player];
}

// A new cleared player object; the pool was rebuilt just before, so only a
// scene set-up routine that used it up leaves none.
u32 new_player_object(u32* d0, u32 a0, u32* a6, int player)
{
    Obj_NewClear(d0, a0, a6);
    if (*d0 == 0xFFFFFFFF)
        qz::fatal("Scene_InitStage: the object pool has no block left for player %d's object", player + 1);
    return *a6;
}

u32 sign_extended(s16 v) { return u32(s32(v)); }
u32 plus_low(u32 r, u16 v) { return (r & 0xFFFF0000) | u16(r + v); }

}  // namespace

QZ_ROUTINE(0x0099D4, Scene_InitStage,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a2,
            u32* a3, u32* a4, u32* a6))
{
    u16 d1w = u16(*d1);
    hc_Scene_InitCommon(d0, &d1w, a4, a6);
    const u32 base = *a6 - sizeof(SceneDesc);
    const StageDesc& desc = *at<const StageDesc>(base);

    *d0 = sign_extended(desc.area_left);
    *d1 = sign_extended(desc.area_right);
    *d2 = sign_extended(desc.area_top);
    *d3 = sign_extended(desc.area_bottom);
    set_whole(PlayAreaOffsetX(), s16(*d0));
    *d1 = plus_low(*d1, u16(-*d0));
    PlayAreaWidth() = u16(*d1);
    set_whole(PlayAreaOffsetY(), s16(*d2));
    *d3 = plus_low(*d3, u16(-*d2));
    PlayAreaHeight() = u16(*d3);

    qz::flow::push_long(*a6);
    *a0 = k_player_join_or_spawn;
    *a2 = new_player_object(d0, *a0, a6, 0);
    *a3 = new_player_object(d0, *a0, a6, 1);
    *a6 = qz::flow::pop_long();

    *d0 = plus_low(sign_extended(desc.p1_panel_x), 8);
    *d1 = plus_low(sign_extended(desc.p1_panel_y), 8);
    *d2 = plus_low(sign_extended(desc.p2_panel_x), 212);
    *d3 = plus_low(sign_extended(desc.p2_panel_y), 8);
    *d4 = sign_extended(desc.p1_x);
    *d5 = sign_extended(desc.p1_y);
    *d6 = sign_extended(desc.p2_x);
    *d7 = sign_extended(desc.p2_y);
    place_player(0, u16(*d0), u16(*d1), s16(*d4), s16(*d5), *a2);
    place_player(1, u16(*d2), u16(*d3), s16(*d6), s16(*d7), *a3);

    JoinPointX() = s16(desc.join_x.get());
    JoinPointY() = s16(desc.join_y.get());
    SectionMode() = desc.section_mode.get();
    TerrainRoutines()[0] = desc.terrain_air.get();
    TerrainRoutines()[1] = desc.terrain_ground.get();
    set_whole(CameraX(), desc.camera_x);
    set_whole(CameraY(), desc.camera_y);
    FrameCallbackFn() = k_cb_check_game_over;
    *a6 = base + sizeof(StageDesc);
    *a0 = HUD_Init();
    qz::flow::jump(k_fade_start_in);
}
