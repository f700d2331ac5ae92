// The pole thugs' natives: where the sliding thug stands against the two
// Y positions its trigger gave it, and the sparks of a fast slide.
#include "game/actors/actors.h"
#include "game/motion/m68k_math.h"
#include "game/stage2/stage2.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_spark = 0x025AC0;
constexpr s32 k_spark_speed = 0x00008000;  // faster than half a pixel a frame
constexpr u32 k_attr = 56;                 // Vm2Sprite: the attribute word

}  // namespace

// D0 = 1 from the slide's end (variable 1) on, 2 once when the thug first
// passes variable 0 (which is then disarmed with $7FFF), else 0.
QZ_ROUTINE(0x0258A0, Enemy_PoleThug_CheckDropY, (u32* d0, u32 a4, u32 a6))
{
    const s16 y = s16(mem_read16(a6 + offsetof(Vm2Obj, y)));
    const u32 trigger = a4 + offsetof(Vm2Block, var), slide_end = trigger + 2;
    if (y >= s16(mem_read16(slide_end))) {
        *d0 = 1;
    } else if (y < s16(mem_read16(trigger))) {
        *d0 = 0;
    } else {
        mem_write16(trigger, 0x7FFF);
        *d0 = 2;
    }
}

// A2: the spark's offset, two inline words (dx mirrored for a flipped thug).
QZ_ROUTINE(0x025A8C, Enemy_PoleThug_SlideSparks,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32* a5, u32* a6))
{
    const u32 inline_words = *a2;
    *a2 += 4;
    if (s32(mem_read32(*a3 + offsetof(Vm2Motion, vel_y))) <= k_spark_speed) return;
    u16 dx = mem_read16(inline_words);
    const u16 dy = mem_read16(inline_words + 2);
    if (mem_read16(*a5 + k_attr) & k_attr_faces_left) dx = u16(-dx);
    *d4 = u32(u16(mem_read16(*a6 + offsetof(Vm2Obj, x)) + dx)) << 16 | *d4 >> 16;
    *d5 = u32(u16(mem_read16(*a6 + offsetof(Vm2Obj, y)) + dy)) << 16 | *d5 >> 16;
    *a0 = k_spark;
    hc_Fx_RunScript(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
}
