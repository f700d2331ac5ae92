// Shots: effects that fly straight, test for enemies on every second
// frame (those on which the frame toggle equals their hit phase), leave at
// the screen's edge on the others, and draw the frames of a ring of
// records. A shot holds no art-cache use and no hit box of its own: its
// art is resident already, and its sprite node goes straight into the
// front list.
#include "enhance/widescreen.h"
#include "game/effects/effects.h"
#include "game/framework/framework.h"
#include "game/motion/m68k_math.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_unlink_free = 0x008ABE;
constexpr u32 k_sine_table = 0x059B22;

// Adds a 16.16 long to a position field.
void add_to(u32 object, u32 offset, u32 amount)
{
    auto& cell = vm4_cell<s32>(object, offset);
    cell = s32(u32(cell.get()) + amount);
}

constexpr u32 k_x = offsetof(Vm4Obj, x), k_y = offsetof(Vm4Obj, y);

// Inside the screen, widened for the wide view: unsigned tests on wrapped
// differences from the camera.
bool on_screen(u16 x, u16 y)
{
    const u16 l = u16(ws_win_left()), r = u16(ws_win_right());
    const u16 dx = u16(x - u16(u32(CameraX()) >> 16) + l), dy = u16(y - u16(u32(CameraY()) >> 16));
    return dx < u16(320 + l + r) && dy <= 223;
}

}  // namespace

// Operand: the ring's first record; the word after it is the resume point.
QZ_ROUTINE(0x006952, Op4_SetShotFrames, (u32* a4, u32 a6))
{
    VM4_FIELD(a6, anim) = vm4_long(*a4);
    *a4 += 4;
    VM4_FIELD(a6, resume) = *a4;
    vm4_dispatch(a4);
}

// Operand: a signed speed. The velocity is speed x (cos, sin) >> 8; the
// position steps back by it once, so that the first step leaves the shot
// where it starts.
QZ_ROUTINE(0x00695E, Op4_SetVelFromHeading, (u32* d1, u32* a4, u32 a6))
{
    const u16 speed = vm4_take(a4);
    const u32 offset = u16(u32(VM4_FIELD(a6, heading).get()) >> 16) & 0x3FE;
    const u32 vx = u32(s32(m68k::muls(speed, mem_read16(k_sine_table + offset + 256))) >> 8);
    const u32 vy = u32(s32(m68k::muls(speed, mem_read16(k_sine_table + offset))) >> 8);
    VM4_FIELD(a6, vel[2]) = s32(vx);
    VM4_FIELD(a6, vel[3]) = s32(vy);
    *d1 = vy;
    add_to(a6, k_x, 0u - vx);
    add_to(a6, k_y, 0u - vy);
    vm4_dispatch(a4);
}

// Operands half-width, half-height (words) and the hit branch (rel16),
// read only on frames that test for enemies; D4/D5 the shot's whole X, Y.
QZ_ROUTINE(0x0069A8, Op4_ShotStepAt,
           (u32* d0, u16* d2, u16* d3, u16* d4, u16* d5, u16* d6, u16* d7, u32* a0, u32* a1, u32* a2, u32* a4,
            u32 a6, qz::Flags* cc))
{
    *d2 = *d4;
    *d3 = *d5;
    const u8 toggle = FrameToggle();
    *d0 = (*d0 & 0xFFFFFF00u) | toggle;
    if (toggle != VM4_FIELD(a6, hit_phase)) {
        if (!on_screen(*d4, *d5)) {
            vm4_end_turn_of(a6);
            return qz::flow::jump(k_unlink_free);
        }
    } else {
        const u16 hw = vm4_take(a4), hh = vm4_take(a4);
        *d4 = u16(*d2 - hw);
        *d5 = u16(*d3 - hh);
        *d6 = u16(*d2 + hw);
        *d7 = u16(*d3 + hh);
        hc_Hitbox_FindEnemyBox(d0, s16(*d4), s16(*d5), s16(*d6), s16(*d7), a2, cc);
        if (mem_read16(*a2) != 0) {
            *cc = qz::Flags{};
            *a4 = vm4_rel(*a4);
            return vm4_dispatch(a4, a0);
        }
    }
    const u32 record = VM4_FIELD(a6, anim);
    VM4_FIELD(a6, anim) = mem_read32(record);
    *a0 = mem_read32(record + 4);
    const u8 left = SpriteSlotsLeft();
    SpriteSlotsLeft() = u8(left - 1);
    if (s8(left - 1) < 0) {
        SpriteSlotsLeft() = 0;
        *cc = qz::Flags{cc->x, false, true, false, false};
        return;
    }
    const u16 p = SprFrontPool();
    const u16 attr = VM4_FIELD(a6, attr);
    SprListNode& node = short_rec<SprListNode>(u16(p - 12));
    node.link = p;
    node.x = s16(*d2);
    node.y = s16(*d3);
    node.attributes = attr;
    node.frame = *a0;
    *d4 = attr;
    SprFrontPool() = u16(p + 18);
    m68k::set_low(*d0, p);
    *a1 = short_addr(u16(p - 12));
    *cc = qz::Flags{cc->x, (attr & 0x8000) != 0, attr == 0, false, false};
}

QZ_ROUTINE(0x006990, Op4_ShotStep,
           (u32* d0, u16* d2, u16* d3, u16* d4, u16* d5, u16* d6, u16* d7, u32* a0, u32* a1, u32* a2, u32* a4,
            u32 a6, qz::Flags* cc))
{
    add_to(a6, k_x, u32(VM4_FIELD(a6, vel[2]).get()));
    add_to(a6, k_y, u32(VM4_FIELD(a6, vel[3]).get()));
    *d4 = u16(u32(VM4_FIELD(a6, x).get()) >> 16);
    *d5 = u16(u32(VM4_FIELD(a6, y).get()) >> 16);
    hc_Op4_ShotStepAt(d0, d2, d3, d4, d5, d6, d7, a0, a1, a2, a4, a6, cc);
}
