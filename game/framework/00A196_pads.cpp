// The pads: one select cycle per read of each pad, the four bytes derived
// from each read, the V-int's two reads (a finished frame's and a busy
// frame's), and the test for a new Start press.
#include "game/framework/framework.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "runtime/kestron_platform.h"

namespace {

constexpr u32 k_pad1_data = 0xA10003;
constexpr u32 k_pad2_data = 0xA10005;
constexpr u32 k_pad_update = 0x00A3E8;

}  // namespace

QZ_ROUTINE_R(0x00A196, Pad_CheckStart, (), u32, d0)
{
    if (PadRecs()[0].pressed & 0x80) {
        StartPlayer() = 1;
        return 1;
    }
    if (PadRecs()[1].pressed & 0x80) {
        StartPlayer() = 2;
        return 1;
    }
    return 0;
}

// Both records from the pads, then copied for the game.
QZ_ROUTINE(0x00A3AE, Pad_ReadAll, ())
{
    u32 a5 = k_pad_rec;
    hc_Pad_Update(k_pad1_data, &a5);
    hc_Pad_Update(k_pad2_data, &a5);
    for (u32 i = 0; i < 8; ++i) *at<qz::mem<u8>>(k_pad_copy + i) = at<const qz::mem<u8>>(k_pad_rec + i)->get();
}

// The game's copies only; the records keep the last finished frame's read.
QZ_ROUTINE(0x00A3D4, Pad_ReadLive, (u32* a4, u32* a5))
{
    *a5 = k_pad_copy;
    hc_Pad_Update(k_pad1_data, a5);
    *a4 = k_pad2_data;
    qz::flow::jump(k_pad_update);
}

QZ_ROUTINE(0x00A3E8, Pad_Update, (u32 a4, u32* a5))
{
    u32 d0 = 0;
    hc_Pad_ReadPort(&d0, a4);
    const u8 now = u8(d0);
    PadRec& r = *at<PadRec>(*a5);
    const u8 before = r.held;
    r.held = now;
    r.previous = before;
    r.pressed = u8(now & ~before);
    r.released = u8(before & ~now);
    *a5 += 4;
}

// TH low gives A and Start on bits 4 and 5, TH high the rest on bits 0-5;
// lines are low when pressed. Up with Down, and Left with Right, cancel.
QZ_ROUTINE(0x00A400, Pad_ReadPort, (u32* d0, u32 a4))
{
    hw::port_write8(a4, 0x00);
    const u8 low = hw::port_read8(a4);
    hw::port_write8(a4, 0x40);
    const u8 high = hw::port_read8(a4);
    const u8 lines = u8((low & 0x30) << 2 | (high & 0x3F));
    u8 pad = (high & 0x03) != 0 ? u8(~lines) : u8(lines ^ 0xFC);
    if ((pad & 0x0C) == 0x0C) pad = u8(pad & ~0x0C);
    *d0 = (*d0 & 0xFFFFFF00) | pad;
}
