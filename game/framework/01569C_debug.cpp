// The debug menu and the free camera, reached from the pause only while the
// debug word is set: A toggles slow motion, B the free camera, C ends the
// section. The free camera replaces the world step: the pad moves a cursor
// through the stage, the view follows it to the right, and a column of
// hexadecimal numbers shows where it is. Turning it off puts the present
// players at the cursor.
#include "game/framework/framework.h"
#include "game/players/players.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"
#include "runtime/flow.h"

namespace {

constexpr u8 k_up = 0x01, k_down = 0x02, k_left = 0x04, k_right = 0x08;
constexpr u8 k_b = 0x10, k_c = 0x20, k_a = 0x40, k_start = 0x80;
constexpr u8 k_directions = k_up | k_down | k_left | k_right;

constexpr u32 k_speed_step = 0x2000;   // 1/8 pixel a frame, each frame
constexpr u32 k_speed_top = 0x3FFFF;   // raised while at most this: 4 pixels
constexpr u16 k_cursor_frame = 170, k_cursor_grid_frame = 180;
constexpr u16 k_digit_frames = 10;     // frame of digit d: 10 + 10 d
constexpr u16 k_sprite_attr = 0x8000;
constexpr u16 k_cursor_key = 0x7FFF;
constexpr s16 k_follow_step = 4;       // pixels a frame at most
constexpr s16 k_view_half_w = 160, k_view_half_h = 112;
constexpr u32 k_scene_fade_out_exit = 0x009D0E;

u16 whole(u32 v) { return u16(v >> 16); }
void set_whole(qz::mem<u32>& cell, u16 w) { cell = (u32(w) << 16) | (cell & 0xFFFFu); }
void set_lo(u32* r, u16 v) { *r = (*r & 0xFFFF0000u) | v; }

// A sprite frame made current for a drawing whose frame state is `held`;
// A0 is left on the record of the frame shown.
void take_frame(u16 frame, qz::mem<u16>& held, u32* d0, u32* d2, u32* d3, u32* a0, u32* a1)
{
    set_lo(d2, held);
    hc_Spr_ChangeFrame(d0, &frame, d2, d3, a0, a1);
    held = frame;
}

// The cursor's sprite at a position, in the sorted list in front of all.
void draw_cursor(u16 frame, u16 x, u16 y, u32* d0, u32* d1, u32* d2, u32* d3, u32* a0, u32* a1, u32* a2)
{
    take_frame(frame, DebugCursor().cursor_frame, d0, d2, d3, a0, a1);
    u16 w0 = u16(*d0);
    qz::Flags cc{};
    hc_Spr_AddSorted(&w0, d1, d2, x, y, k_sprite_attr, k_cursor_key, *a0, *a1, *a2, &cc);
    set_lo(d0, w0);
}

}  // namespace

QZ_ROUTINE(0x01569C, Debug_PauseMenu, (u32* a0, u32* a1))
{
    for (;;) {
        FrameBusy() = 0xFF;
        DebugCursor().pad = u16(*a0);
        const u8 n = mem_read8(*a0 + offsetof(PadRec, pressed));
        if (n & k_a) {
            SlowMotion() = u8(~SlowMotion());
            FrameBusy() = 0;
            return;
        }
        if (n & k_b) {
            FrameBusy() = 0;
            FreeCamera() = u8(~FreeCamera());
            if (FreeCamera() != 0) return hc_Debug_CentreCursor();
            *a1 = k_player_recs[0];
            hc_Debug_PlacePlayerAtCursor(a1);
            *a1 = k_player_recs[1];
            return hc_Debug_PlacePlayerAtCursor(a1);
        }
        if (n & k_c) {
            // The section ends as the pause's skip ends it, joining left open.
            FrameBusy() = 0;
            qz::flow::jump(k_scene_fade_out_exit);
            return;
        }
        if (n & k_start) {
            FrameBusy() = 0;
            return;
        }
        qz::flow::irq_wait();
    }
}

// A present player's object at the cursor's whole pixels; its fractions
// stay.
QZ_ROUTINE(0x0156FC, Debug_PlacePlayerAtCursor, (u32* a1))
{
    if ((mem_read8(*a1 + offsetof(PlayerRec, flags)) & k_player_present) == 0) return;
    *a1 = short_addr(mem_read16(*a1 + offsetof(PlayerRec, object)));
    mem_write16(*a1 + 62, whole(DebugCursor().x));
    mem_write16(*a1 + 66, whole(DebugCursor().y));
}

// The cursor at the middle of the 320 x 224 view.
QZ_ROUTINE(0x015716, Debug_CentreCursor, ())
{
    set_whole(DebugCursor().x, u16(whole(u32(CameraX().get())) + k_view_half_w));
    set_whole(DebugCursor().y, u16(whole(u32(CameraY().get())) + k_view_half_h));
}

QZ_ROUTINE(0x015730, Debug_FreeCamStep,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    DebugCursorRec& c = DebugCursor();
    const u32 pad = short_addr(c.pad);
    const u8 held = mem_read8(pad + offsetof(PadRec, held));
    const u8 pressed = mem_read8(pad + offsetof(PadRec, pressed));
    const u16 cam_x = whole(u32(CameraX().get())), cam_y = whole(u32(CameraY().get()));

    if (pressed & k_c) CameraLock() = CameraLock() != 0 ? 0u : u32(u16(cam_x + k_view_half_w)) << 16;

    if (held & k_directions) {
        // The speed is taken before it is raised: from rest the first frame
        // moves nothing.
        const u32 s = c.speed;
        if (s <= k_speed_top) c.speed = s + k_speed_step;
        u32 dx = 0, dy = 0;
        if (held & k_left) dx -= s;
        if (held & k_right) dx += s;
        if (held & k_up) dy -= s;
        if (held & k_down) dy += s;
        const u32 x = c.x, y = c.y, nx = x + dx, ny = y + dy;
        if (held & k_a) {
            // Against the terrain: the fractions move freely, the whole
            // pixels as far as the scene's terrain routine lets them.
            c.x = (x & 0xFFFF0000u) | (nx & 0xFFFFu);
            c.y = (y & 0xFFFF0000u) | (ny & 0xFFFFu);
            *d1 = u32(s32(s16(u16(whole(nx) - whole(x)))));
            *d2 = u32(s32(s16(u16(whole(ny) - whole(y)))));
            set_lo(d4, whole(x));
            set_lo(d5, whole(y));
            set_lo(d6, 0xFFFF);
            set_lo(d7, 0xFFFF);
            Coll_MoveScene(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
            set_whole(c.x, u16(*d4));
            set_whole(c.y, u16(*d5));
        } else {
            c.x = nx;
            c.y = ny;
        }
    } else {
        c.speed = 0;
    }

    const u16 cx = whole(c.x), cy = whole(c.y);
    draw_cursor(k_cursor_frame, cx, cy, d0, d1, d2, d3, a0, a1, a2);
    c.x16 = u16(cx & ~15u);
    c.y16 = u16(cy & ~15u);
    draw_cursor(k_cursor_grid_frame, c.x16, c.y16, d0, d1, d2, d3, a0, a1, a2);

    c.dist_x = c.x + *at<qz::mem<u32>>(0xFFE00A);
    c.dist_y = c.y + *at<qz::mem<u32>>(0xFFE00E);
    const u32 scratch = k_debug_cursor + offsetof(DebugCursorRec, scratch);
    struct Shown {
        u16 position;
        u32 bytes;
        int scratch;  // 1: cursor X from the view's centre, 2: Y
    } const shown[] = {
        {0x2317, 0xFFDFC0, 0},
        {0x1E18, scratch, 1},
        {0x2318, scratch, 2},
        {0x1E1A, k_debug_cursor + offsetof(DebugCursorRec, x), 0},
        {0x231A, k_debug_cursor + offsetof(DebugCursorRec, y), 0},
        {0x1E19, k_debug_cursor + offsetof(DebugCursorRec, x16), 0},
        {0x2319, k_debug_cursor + offsetof(DebugCursorRec, y16), 0},
        {0x1E15, k_debug_cursor + offsetof(DebugCursorRec, dist_x), 0},
        {0x2315, k_debug_cursor + offsetof(DebugCursorRec, dist_y), 0},
    };
    for (const Shown& s : shown) {
        if (s.scratch == 1) c.scratch = u16(cx - cam_x - k_view_half_w);
        if (s.scratch == 2) c.scratch = u16(cy - cam_y - k_view_half_h);
        set_lo(d0, s.position);
        set_lo(d1, 2);
        *a6 = s.bytes;
        hc_Debug_DrawHexBytes(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a6);
    }

    // The view follows the cursor, or the lock, to the right only.
    const u16 target = CameraLock() != 0 ? whole(CameraLock()) : cx;
    u16 dist = u16(target - whole(u32(CameraX().get())) - k_view_half_w);
    set_lo(d0, dist);
    if (s16(dist) < 0) return hc_Debug_FreeCamSyncLayer(d0, d1, d2, a6);
    LowWord w0(*d0);
    hc_Debug_FreeCamScroll(&w0, d1, d2, a6);
}

QZ_ROUTINE(0x015916, Debug_FreeCamScroll, (u16* d0, u32* d1, u32* d2, u32* a6))
{
    if (s16(*d0) > k_follow_step) *d0 = u16(k_follow_step);
    u16 x = u16(whole(u32(CameraX().get())) + *d0);
    if (x & 0x8000) x = 0;
    CameraX() = s32((u32(x) << 16) | (u32(CameraX().get()) & 0xFFFFu));
    u32 d0l = *d0;
    hc_Debug_FreeCamSyncLayer(&d0l, d1, d2, a6);
    *d0 = u16(d0l);
}

// The camera's movement handed to layer A, then the view's update, whose
// return ends the frame's world step.
QZ_ROUTINE(0x01592A, Debug_FreeCamSyncLayer, (u32* d0, u32* d1, u32* d2, u32* a6))
{
    *a6 = k_layer_a;
    MapLayer& l = LayerA();
    set_lo(d0, u16(whole(u32(CameraX().get())) - l.x));
    l.pending_x = s16(u16(*d0));
    hc_Camera_UpdateView(d0, d1, d2);
}

// Each byte at A6 as two digit sprites, high digit first, from column x 8 +
// 32 and row x 8 + 32 (the position word's low and high bytes), 8 pixels
// apart.
QZ_ROUTINE(0x015940, Debug_DrawHexBytes,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a6))
{
    const u16 position = u16(*d0);
    u16 x = u16((position & 0xFF) * 8 + 32);
    const u16 y = u16((position >> 8) * 8 + 32);
    const u16 count = u16(*d1);
    for (u16 i = 0; i < count; ++i) {
        const u8 byte = mem_read8(*a6);
        *a6 += 1;
        for (const u8 digit : {u8(byte >> 4), u8(byte & 15)}) {
            take_frame(u16(k_digit_frames + 10 * digit), DebugCursor().digit_frame, d0, d2, d3, a0, a1);
            u16 w2 = u16(*d2), w6 = k_sprite_attr, w7 = u16(*d7);
            set_lo(d4, x);
            set_lo(d5, y);
            hc_Spr_DrawDirect(d0, d1, &w2, d3, x, y, &w6, &w7, a0, a1, a2);
            set_lo(d2, w2);
            set_lo(d6, w6);
            set_lo(d7, w7);
            x = u16(x + 8);
        }
    }
}
