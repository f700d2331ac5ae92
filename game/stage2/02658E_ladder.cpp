// The swinging ladder: the deck boss's end ladder's spawn stub, the set-up
// every ladder actor's spawn ends in, the hull anchoring, the throw, and
// the pendulum that swings and draws the ten segments; the thug's drawn
// position follows the sixth.
#include "game/actors/actors.h"
#include "game/motion/m68k_math.h"
#include "game/stage2/stage2.h"
#include "qz_routines.h"

namespace {

using spawn_stub::spawn_ladder;

constexpr u32 k_vm2_enter = 0x0007FE, k_anchor_hull = 0x026644;
constexpr u32 k_sine = 0x059B22, k_cosine = 0x059C22;  // words, 512 a turn
constexpr u32 k_frame_table = 0x026A46;                // 20 x {frame word, attribute word}
constexpr s32 k_swing_pull = 384;                      // toward hanging straight down, a frame
constexpr s32 k_draw_top = -0x00100000;                // segments above Y -16 are not drawn
constexpr u16 k_segment_depth = 0x0100;
constexpr u32 k_fx_script_cell = 68;                   // Vm2Block: the throw's effect script

void go_on(u32 script) { qz::flow::jump_script(k_vm2_enter, script); }

u32 ladder_block(u32 a6) { return vm2_handle(mem_read16(a6 + offsetof(Vm2Obj, extra) + 2)); }

// The table offset of an angle register: its high word's even bytes.
u32 offset_of(u32 d2) { return (d2 >> 16) & 0x3FE; }
u32 sine(u32 b) { return u32(s32(s16(mem_read16(k_sine + b)))); }
u32 cosine(u32 b) { return u32(s32(s16(mem_read16(k_cosine + b)))); }

// The segment sprite for an offset: a quarter turn back is entry 0, then
// one entry per 13 offset units, up to entry 19.
u32 frame_entry(u32 b)
{
    const s16 a = s16(b - 128);
    const int index = a < -12 ? 0 : (a / 13 > 19 ? 19 : a / 13);
    return k_frame_table + 4 * u32(index);
}

}  // namespace

QZ_ROUTINE(0x02658E, Boss_Stage2_SpawnEndLadder,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6,
            qz::Flags* cc))
{
    spawn_ladder(0x0265A4, Obj_SpawnEnemyNOrQuit, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc);
}

// The ladder block named by the object's +16 cleared, the swing angle 6.0
// and the speed 0. D0 = 0 with N and Z from it, V and C clear, X kept.
QZ_ROUTINE(0x0265DC, Enemy_LadderThug_InitLadder, (u32* d0, u32 a6, qz::Flags* cc))
{
    const u32 block = vm2_handle(mem_read16(a6 + 16));
    hc_ObjPool_Clear(block);
    mem_write32(block + offsetof(LadderBlock, angle), 0x00060000);
    *d0 = 0;
    *cc = qz::Flags{cc->x, false, true, false, false};
}

// Once the boss fight is on, the ladder hangs from the hull.
QZ_ROUTINE(0x02661C, Enemy_LadderThug_PickAnchor, ())
{
    if (lift::DeckFightStarted() != 0) {
        qz::flow::jump(k_anchor_hull);
    } else {
        go_on(0x026626);
    }
}

QZ_ROUTINE(0x026644, Enemy_LadderThug_AnchorHull, ()) { go_on(0x026648); }

// The position relative to the hull (variables 1 and 2) for the script's turn.
QZ_ROUTINE(0x026656, Enemy_LadderThug_LoadHullPos, (u32 a4, u32 a6))
{
    mem_write16(a6 + offsetof(Vm2Obj, x), mem_read16(a4 + offsetof(Vm2Block, var) + 2));
    mem_write16(a6 + offsetof(Vm2Obj, y), mem_read16(a4 + offsetof(Vm2Block, var) + 4));
    go_on(0x026666);
}

// The relative position kept, then turned into the world position on the
// tilted hull, 80 px lower.
QZ_ROUTINE(0x026672, Enemy_LadderThug_PlaceOnHull,
           (u16* d0, u16* d1, u16* d2, u32* d3, u32* d4, u32* d5, u32 a4, u32 a6))
{
    mem_write16(a4 + offsetof(Vm2Block, var) + 2, mem_read16(a6 + offsetof(Vm2Obj, x)));
    mem_write16(a4 + offsetof(Vm2Block, var) + 4, mem_read16(a6 + offsetof(Vm2Obj, y)));
    hc_Boss_Stage2_PlaceTurret(d0, d1, d2, d3, d4, d5, a4, a6);
    mem_write16(a6 + offsetof(Vm2Obj, y), u16(mem_read16(a6 + offsetof(Vm2Obj, y)) + 80));
    go_on(0x02668C);
}

// The effect script in the script block's +68, at the drawn position plus
// the inline offset (s16 dx, s16 dy).
QZ_ROUTINE(0x0268F2, Enemy_LadderThug_Throw,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32* a5, u32* a6))
{
    *d2 = 0;
    *d3 = 0;
    *d4 = u32(u16(mem_read16(*a6 + offsetof(Vm2Obj, drawn_x)) + mem_read16(*a2))) << 16;
    *d5 = u32(u16(mem_read16(*a6 + offsetof(Vm2Obj, drawn_y)) + mem_read16(*a2 + 2))) << 16;
    *a2 += 4;
    *a0 = mem_read32(*a4 + k_fx_script_cell);
    hc_Fx_RunScript(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
}

// Every one of the ten slots gives its art back, used or not.
QZ_ROUTINE(0x026914, Enemy_LadderThug_ReleaseLadder, (u16* d0, u16* d2, u16* d7, u32* a1, u32 a6))
{
    *a1 = ladder_block(a6) + offsetof(LadderBlock, slot);
    u32 a0 = 0;
    for (*d7 = 9;; --*d7) {
        *d2 = mem_read16(*a1);
        *a1 += 2;
        hc_Spr_ReleaseFrame(d0, d2, &a0);
        if (*d7 == 0) break;
    }
    *d7 = 0xFFFF;
}

// One pendulum step, then the ten segments from the pivot down: the
// first four segment lengths out along the angle, each next segment
// turning further (twice as fast below the sixth), so that the lower
// ladder curls. Segments above the screen's top take no slot.
QZ_ROUTINE(0x02692E, Enemy_LadderThug_SwingLadder,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a1, u32 a2, u32 a6))
{
    const u32 ladder = ladder_block(a6);
    const s32 angle0 = s32(mem_read32(ladder + offsetof(LadderBlock, angle)));
    const s32 pull = angle0 < 0 ? k_swing_pull : -k_swing_pull;
    const u32 speed = mem_read32(ladder + offsetof(LadderBlock, speed)) + u32(pull);
    mem_write32(ladder + offsetof(LadderBlock, speed), speed);
    const u32 angle = u32(angle0) + speed;
    mem_write32(ladder + offsetof(LadderBlock, angle), angle);

    *d3 = angle;
    *d2 = angle * 4 + 0x01008000;
    *d4 = mem_read32(a6 + offsetof(Vm2Obj, x)) + (cosine(offset_of(*d2)) << 7);
    *d5 = mem_read32(a6 + offsetof(Vm2Obj, y)) + (sine(offset_of(*d2)) << 7);
    *a1 = ladder + offsetof(LadderBlock, slot);
    for (*d7 = (*d7 & 0xFFFF0000) | 9;; --*d7) {
        const u32 b = offset_of(*d2);
        *d4 += cosine(b) << 5;
        *d5 += sine(b) << 5;
        const u32 entry = frame_entry(b);
        m68k::set_low(*d1, mem_read16(entry));
        m68k::set_low(*d6, mem_read16(entry + 2));
        if (s32(*d5) >= k_draw_top) {
            const u32 saved[5] = {*d2, *d3, *d4, *d5, *d7};
            u16 frame = u16(*d1);
            u32 a0 = 0;
            m68k::set_low(*d2, mem_read16(*a1));
            hc_Spr_ChangeFrame(d0, &frame, d2, d3, &a0, a1);
            m68k::set_low(*d1, frame);
            mem_write16(*a1, frame);
            *a1 += 2;
            u16 d0w = u16(*d0);
            qz::Flags cc{};
            hc_Spr_AddSorted(&d0w, d1, d2, u16(saved[2] >> 16), u16(saved[3] >> 16), u16(*d6), k_segment_depth,
                             a0, *a1, a2, &cc);
            m68k::set_low(*d0, d0w);
            *d2 = saved[0];
            *d3 = saved[1];
            *d4 = saved[2];
            *d5 = saved[3];
            *d7 = saved[4];
        }
        if (u16(*d7) == 4) {
            // The thug hangs from the sixth segment, an eighth of a turn back.
            const u32 back = ((*d2 >> 16) - 128) & 0x3FE;
            mem_write16(a6 + offsetof(Vm2Obj, drawn_x), u16(((*d4 + (cosine(back) << 4)) >> 16) - 13));
            mem_write16(a6 + offsetof(Vm2Obj, drawn_y), u16(((*d5 + (sine(back) << 4)) >> 16) + 28));
            *d3 *= 2;
        }
        *d2 += *d3;
        if (u16(*d7) == 0) break;
    }
    m68k::set_low(*d7, 0xFFFF);
}
