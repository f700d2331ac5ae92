// What drives the V-int's fade engine: fade starters, white flashes, a
// random flicker of the fade target, tint flashes and the steps that decay
// them into a line's tints, the loads of a source palette line, and a
// palette copy through the brightness tables.
#include "qz_routines.h"

namespace {

constexpr qz::Flags cc_clear(const qz::Flags* cc) { return qz::Flags{cc->x, false, false, false, false}; }
constexpr qz::Flags cc_zero(const qz::Flags* cc) { return qz::Flags{cc->x, false, true, false, false}; }

void fade_delays(s8 delay)
{
    FadeDelay() = delay;
    FadeDelayReload() = u8(delay);
}

// A white flash of one V-int, then the palette from +14 back to normal.
void flash_white(s8 delay)
{
    fade_delays(delay);
    FadeLevel() = 14;
    FadeTarget() = 0;
    FlashWhitePending() = 0xFF;
    FlashCount() = 2;
}

void tint_flash(s8 peak, s8 delay)
{
    TintTarget() = 0;
    TintLevel() = peak;
    TintDelayReload() = u8(delay);
    TintDelay() = delay;
}

// The twelve line tints, blue, green and red of lines 3 down to 0.
template <class Better> s8 extreme_tint(s8 start, Better better)
{
    s8 best = start;
    for (int line = 3; line >= 0; --line) {
        const LineTintRec& t = LineTint()[line];
        for (const s8 v : {s8(t.blue), s8(t.green), s8(t.red)})
            if (better(v, best)) best = v;
    }
    return best;
}

// 16 colour words from A0 into a source line, and the line's changed flag.
void load_line(int line, u32* a0, u32* a1, qz::Flags* cc)
{
    const u32 dest = k_pal_source + 32 * u32(line);
    u32 value = 0;
    for (u32 i = 0; i < 32; i += 4) {
        value = mem_read32(*a0 + i);
        mem_write32(dest + i, value);
    }
    LineTint()[line].changed = 0xFF;
    *a0 += 32;
    *a1 = dest + 32;
    *cc = qz::Flags{cc->x, (value >> 31) != 0, value == 0, false, false};
}

void set_line_tint(int line, s8 level)
{
    LineTintRec& t = LineTint()[line];
    t.red = level;
    t.green = level;
    t.blue = level;
}

}  // namespace

QZ_ROUTINE(0x009584, Pal_FlashWhite, (qz::Flags* cc))
{
    FlashWhitePending() = 0xFF;
    FlashCount() = 4;
    *cc = cc_clear(cc);
}

// From black, or from white when the level is already that far up.
QZ_ROUTINE_R(0x00A9F6, Fade_StartIn, (), u8, d0)
{
    FadeTarget() = 0;
    FadeDelay() = 0;
    FadeDelayReload() = 2;
    const s8 start = FadeLevel() < 14 ? -14 : 14;
    FadeShownLevel() = start;
    FadeLevel() = start;
    return u8(start);
}

QZ_ROUTINE(0x00AA1A, Fade_ToNormal, (qz::Flags* cc))
{
    FadeDelay() = 0;
    FadeDelayReload() = 2;
    FadeTarget() = 0;
    *cc = cc_zero(cc);
}

// Far enough down that even the most brightened channel reaches black.
QZ_ROUTINE(0x00AA2A, Fade_StartOutBlack, (qz::Flags* cc))
{
    FadeDelay() = 0;
    FadeDelayReload() = 2;
    const s8 target = s8(-14 - s8(hc_Fade_MaxTint()));
    FadeTarget() = target;
    *cc = qz::Flags{cc->x, target < 0, target == 0, false, false};
}

// Far enough up that even the most darkened channel reaches white.
QZ_ROUTINE(0x00AA4C, Fade_StartOutWhite, ())
{
    FadeDelay() = 0;
    FadeDelayReload() = 2;
    FadeTarget() = s8(14 - s8(hc_Fade_MinTint()));
}

// The target wanders by 2 a call, up while it is low enough for the draw's
// sign: between about -2 and +12.
QZ_ROUTINE_R(0x00AA7A, Fade_FlickerTarget, (qz::Flags* cc), u32, d0)
{
    const u32 draw = Rand_Next();
    const s8 t = FadeTarget();
    const bool raise = s32(draw) >= 0 ? t <= 11 : t < -1;
    const u8 before = u8(t);
    u8 after;
    bool carry, overflow;
    if (raise) {
        after = u8(before + 2);
        carry = before > 0xFD;
        overflow = s8(t) > 125;
    } else {
        after = u8(before - 2);
        carry = before < 2;
        overflow = s8(t) < -126;
    }
    FadeTarget() = s8(after);
    *cc = qz::Flags{carry, (after & 0x80) != 0, after == 0, overflow, carry};
    return draw;
}

QZ_ROUTINE(0x00AA9C, Fade_FlashWhite6, (qz::Flags* cc))
{
    flash_white(5);
    *cc = cc_clear(cc);
}

QZ_ROUTINE(0x00AABE, Fade_FlashWhite7, (qz::Flags* cc))
{
    flash_white(6);
    *cc = cc_clear(cc);
}

QZ_ROUTINE(0x00AAE0, Fade_FlashWhite3, (qz::Flags* cc))
{
    flash_white(2);
    *cc = cc_clear(cc);
}

QZ_ROUTINE(0x00AB24, Fade_InFromPale6, (qz::Flags* cc))
{
    fade_delays(5);
    FadeLevel() = 10;
    FadeTarget() = 0;
    *cc = cc_zero(cc);
}

QZ_ROUTINE_R(0x00AB6C, Fade_MaxTint, (), u8, d0)
{
    return u8(extreme_tint(-14, [](s8 v, s8 best) { return v > best; }));
}

QZ_ROUTINE_R(0x00AB92, Fade_MinTint, (), u8, d0)
{
    return u8(extreme_tint(14, [](s8 v, s8 best) { return v < best; }));
}

QZ_ROUTINE(0x00ABCA, Pal_LoadLine0, (u32* a0, u32* a1, qz::Flags* cc)) { load_line(0, a0, a1, cc); }
QZ_ROUTINE(0x00ABE6, Pal_LoadLine1, (u32* a0, u32* a1, qz::Flags* cc)) { load_line(1, a0, a1, cc); }
QZ_ROUTINE(0x00AC02, Pal_LoadLine2, (u32* a0, u32* a1, qz::Flags* cc)) { load_line(2, a0, a1, cc); }
QZ_ROUTINE(0x00AC1E, Pal_LoadLine3, (u32* a0, u32* a1, qz::Flags* cc)) { load_line(3, a0, a1, cc); }

QZ_ROUTINE(0x00AC66, Tint_FlashC1, (qz::Flags* cc))
{
    tint_flash(12, 0);
    *cc = cc_zero(cc);
}

QZ_ROUTINE(0x00AC7E, Tint_FlashC3, ()) { tint_flash(12, 2); }

QZ_ROUTINE(0x00AC96, Tint_FlashE2, (qz::Flags* cc))
{
    tint_flash(14, 1);
    *cc = cc_clear(cc);
}

QZ_ROUTINE(0x00ACAE, Tint_FlashA2, (qz::Flags* cc))
{
    tint_flash(10, 1);
    *cc = cc_clear(cc);
}

QZ_ROUTINE(0x00ACC6, Tint_FlashE6, (qz::Flags* cc))
{
    tint_flash(14, 5);
    *cc = cc_clear(cc);
}

// The global tint's step into a line's three tints; the next fade step sees
// the new levels and recomputes the line.
QZ_ROUTINE(0x00ACDE, Tint_StepLine0, (u32* d1)) { set_line_tint(0, s8(hc_Tint_Step(d1))); }

QZ_ROUTINE_R_NZ(0x00ACF0, Tint_StepLine1, (u32* d1), u8, d0)
{
    const u8 level = hc_Tint_Step(d1);
    set_line_tint(1, s8(level));
    return level;
}

QZ_ROUTINE_R_NZ(0x00AD14, Tint_StepLine3, (u32* d1), u8, d0)
{
    const u8 level = hc_Tint_Step(d1);
    set_line_tint(3, s8(level));
    return level;
}

// One step of the global tint toward its target, every TintDelayReload + 1
// calls. D1 is the step's direction as a word (+2 or -2).
QZ_ROUTINE_R(0x00AD26, Tint_Step, (u32* d1), u8, d0)
{
    s8 level = TintLevel();
    const s8 target = TintTarget();
    if (level == target) {
        *d1 = 0xFFFFFFFE;
    } else {
        const bool up = (u8(level - target) & 0x80) != 0;
        *d1 = up ? 0xFFFFFF02 : 0xFFFFFFFE;
        const s8 delay = s8(TintDelay() - 1);
        TintDelay() = delay;
        if (delay < 0) {
            TintDelay() = s8(TintDelayReload());
            level = s8(level + (up ? 2 : -2));
        }
    }
    TintLevel() = level;
    return u8(level);
}

// D7.w + 1 colours from A0 to A1 through the brightness tables at a level
// (D0.w). The channel indexes are the colour's nibbles taken as byte offsets.
QZ_ROUTINE(0x00AD4A, Pal_CopyBright, (u16* d0, u16* d1, u16* d2, u16* d6, u16 d7, u32* a0, u32* a1, u32* a2,
                                      u32* a3, u32* a4))
{
    const u32 level = u32(s32(s16(*d0)));
    *a2 = k_bright_red + level;
    *a3 = k_bright_green + level;
    *a4 = k_bright_blue + level;
    *d6 = 0x000F;
    for (u32 n = u32(d7) + 1; n != 0; --n) {
        const u16 y = mem_read16(*a0);
        *a0 += 2;
        *d1 = (y >> 4) & 0xF;
        *d2 = (y >> 8) & 0xF;
        *d0 = u16(mem_read16(*a2 + (y & 0xF)) | mem_read16(*a3 + *d1) | mem_read16(*a4 + *d2));
        mem_write16(*a1, *d0);
        *a1 += 2;
    }
}
