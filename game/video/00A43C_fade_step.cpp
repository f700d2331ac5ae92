// The V-int's palette work: the fade step, which moves the brightness level
// toward its target and recomputes the faded lines whose levels or source
// changed, and the upload of the recomputed lines to CRAM (or a white flash).
#include "qz_routines.h"
#include "runtime/kestron_platform.h"

namespace {

constexpr u32 k_pal_descs = 0x00A87A;  // 16 descriptor addresses, by dirty-line mask

// The entry of channel value 0 of a brightness table at a level: the value
// c is the word at +2c from there.
const qz::mem<u16>* clamp_table(u32 table, s8 level)
{
    return static_cast<const qz::mem<u16>*>(qz::host(table + u32(s32(level))));
}

void recompute(int line, s8 r, s8 g, s8 b)
{
    LineAppliedRec& applied = LineApplied()[line];
    applied.red = r;
    applied.green = g;
    applied.blue = b;
    applied.dirty = 0xFF;
    const qz::mem<u16>* tr = clamp_table(k_bright_red, r);
    const qz::mem<u16>* tg = clamp_table(k_bright_green, g);
    const qz::mem<u16>* tb = clamp_table(k_bright_blue, b);
    const qz::mem<u16>* src = PalSource() + 16 * line;
    qz::mem<u16>* dst = PalFaded() + 16 * line;
    for (int i = 0; i < 16; ++i) {
        const u16 y = src[i];
        dst[i] = u16(tr[(y >> 1) & 7] | tg[(y >> 5) & 7] | tb[(y >> 9) & 7]);
    }
}

}  // namespace

QZ_ROUTINE(0x00A43C, Fade_Step, ())
{
    s8 level = FadeLevel();
    const s8 target = FadeTarget();
    if (target != level) {
        const s8 step = (u8(target - level) & 0x80) ? -2 : 2;
        const s8 delay = s8(FadeDelay() - 1);
        FadeDelay() = delay;
        if (delay < 0) {
            FadeDelay() = s8(FadeDelayReload());
            level = s8(level + step);
            FadeLevel() = level;
        }
    }
    for (int line = 0; line < 4; ++line) {
        LineTintRec& tint = LineTint()[line];
        const s8 r = s8(level + tint.red), g = s8(level + tint.green), b = s8(level + tint.blue);
        if (tint.changed != 0) {
            tint.changed = 0;
        } else {
            LineAppliedRec& applied = LineApplied()[line];
            if (applied.red == r && applied.green == g && applied.blue == b) {
                applied.dirty = 0;
                continue;
            }
        }
        recompute(line, r, g, b);
    }
    PalFaded()[0] = 0;  // the backdrop stays black
}

QZ_ROUTINE(0x00A7F0, Pal_VIntUpload, (u32 a0, u32 a1, u32 a2))
{
    u32 mask = 0x3C;
    if (FlashCount() != 0) {
        FlashCount() = u8(FlashCount() - 1);
        if (FlashCount() != 0) {
            if (FlashWhitePending() == 0) return;
            FlashWhitePending() = 0;
            hw::port_write32(a0, 0xC0000000);
            for (int i = 0; i < 32; ++i) hw::port_write32(a1, 0x0EEE0EEE);
            hw::port_write16(a0, 0x8C81);  // shadow/highlight off while white
            return;
        }
        // The flash ends: shadow/highlight back on, and all four lines.
        if (ShadowHilite() != 0) hw::port_write16(a0, 0x8C89);
    } else {
        const LineAppliedRec* applied = LineApplied();
        mask = (applied[0].dirty & 0x20u) | (applied[1].dirty & 0x10u) | (applied[2].dirty & 0x08u) |
               (applied[3].dirty & 0x04u);
        if (mask == 0) return;
    }
    // Read by address: a descriptor address of 0 is the runtime's null read.
    const u32 desc = mem_read32(k_pal_descs + mask);
    mem_write16(a2 + 2, 0x0080);
    mem_write16(a2, mem_read16(desc));
    hw::port_write32(a0, mem_read32(desc + 2));
    hw::port_write32(a0, mem_read32(desc + 6));
    hw::port_write16(a0, mem_read16(a2));
    hw::port_write16(a0, mem_read16(a2 + 2));
    const u16 c2 = mem_read16(desc + 10);
    mem_write16(a2, c2);
    if (c2 == 0) return;
    hw::port_write32(a0, mem_read32(desc + 12));
    hw::port_write32(a0, mem_read32(desc + 16));
    hw::port_write16(a0, mem_read16(a2));
    hw::port_write16(a0, mem_read16(a2 + 2));
}
