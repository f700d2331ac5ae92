// The street's scenery: the facade on plane B scrolls at 1.09375 times the
// view with a slant per band of lines and repeats every 360 px; the top band
// of plane A waves, or sways around a burning window whose flames the V-int
// animates by tile DMA; the V-int also redraws the sign panels whose wanted
// state differs from the one drawn.
#include "game/framework/framework.h"
#include "game/stage1/stage1.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"
#include "runtime/kestron_platform.h"

namespace {

constexpr u32 k_sway_fire = 0x015E7E, k_wave_sky = 0x015EEE;
constexpr s32 k_half_period = 0xB40000, k_period = 0x1680000;  // 180 and 360 px
constexpr u32 k_blank_pair = 0x05FC05FC;
constexpr u32 k_sign_add = 0x23122312;
constexpr u32 k_next_row = 0x01000000;  // 256 bytes further in VRAM

// The burning window for a place inside the facade's period: the first
// window whose right edge is at or right of it, else the next period's first.
struct FireWindow {
    u16 right, left;
};
constexpr FireWindow FIRE_WINDOWS[] = {{72, 24}, {128, 80}, {192, 136}, {248, 208}};
constexpr u16 k_past_last_window = 264;

s16 view_y() { return s16(u32(ViewY().get()) >> 16); }
s16 sine(u16 angle) { return s16(mem_read16(k_sine_base + (angle & 0x3FE))); }

// DIVS.W of a 16.16 value by a constant: the quotient word, or the
// dividend's low word when the quotient does not fit.
s16 quotient(s32 value, s16 divisor) { return s16(u16(divs_w(u32(value), divisor))); }

// One band of plane B lines; a count outside 0-224 is the fill's fatal.
void fill(u32& d0, u32 step, s16 lines, u32& a0) { hc_Mem_FillRamp(&d0, step, u16(lines), &a0); }

}  // namespace

// State 2 (the request) blanks the 768 name words of the fire rows at
// VRAM $C000 and starts the animation; state 1 sends the current record's
// tiles by DMA and its name rows, then moves to the next record.
QZ_ROUTINE(0x0159B4, Stage1_VIntFireStep, (u8 d0, u32 a0, u32 a1, u32 a2))
{
    if (d0 != u8(k_street_fire_on)) {
        StreetFxState() = k_street_fire_on;
        hw::port_write32(a0, 0x40000003);
        for (int i = 0; i < 384; ++i) hw::port_write32(a1, k_blank_pair);
        return;
    }
    const u32 p = FireAnimPtr();
    const FireAnimRec& rec = *at<FireAnimRec>(p);
    const u32 base = FireArtBase();
    hw::port_write32(a0, 0x93909401);  // 800 bytes: 25 tiles
    const u32 src = base + mem_read32(base) + u32(s32(rec.tiles.get()));
    hw::port_write32(a0, (0x9700u | ((src >> 17) & 0x7F)) << 16 | 0x9500u | ((src >> 1) & 0xFF));
    hw::port_write16(a0, u16(0x9600 | ((src >> 9) & 0xFF)));
    // The command goes out from RAM: the second word starts the DMA.
    mem_write32(a2, rec.dma_cmd);
    hw::port_write16(a0, mem_read16(a2));
    hw::port_write16(a0, mem_read16(a2 + 2));
    const u32 names = base + 4;
    u32 map = names + mem_read32(names) + u32(s32(rec.names.get()));
    const u32 add = u32(rec.name_add) << 16 | rec.name_add;
    u32 cmd = rec.row_cmd;
    for (u32 row = 0, rows = u32(rec.rows_less1) + 1; row < rows; ++row) {
        hw::port_write32(a0, cmd);
        for (int i = 0; i < 7; ++i) hw::port_write32(a1, mem_read32(map + 4u * u32(i)) + add);
        map += 28;
        cmd += k_next_row;
    }
    FireXOffset() = rec.x_offset.get();
    FireAnimPtr() = rec.last != 0 ? k_fire_anim_first : p + 20;
}

// Nothing while the frame's logic runs: the fire step and the sign
// redraws wait for the next V-int outside it.
QZ_ROUTINE(0x015C5E, Stage1_VIntFacade, (u32 a0, u32 a1, u32 a2))
{
    if (FrameBusy() != 0) return;
    const s8 state = StreetFxState();
    if (state > 0) hc_Stage1_VIntFireStep(u8(state), a0, a1, a2);
    for (u32 i = 0; i < 4; ++i) {
        const u8 wanted = SignWanted()[i];
        if (wanted == SignDrawn()[i]) continue;
        SignDrawn()[i] = wanted;
        hc_Stage1_DrawSignPanel(wanted, a0, a1, k_sign_table + 16 * i);
    }
}

QZ_ROUTINE(0x015CA6, Stage1_DrawSignPanel, (u8 d0, u32 a0, u32 a1, u32 a4))
{
    const Stage1SignSlot& slot = *at<Stage1SignSlot>(a4 + u32(d0 >> 3) * 8);
    u32 cmd = slot.cmd;
    u32 src = slot.source + SignMapBase();
    for (int row = 0; row < 7; ++row) {
        hw::port_write32(a0, cmd);
        for (int i = 0; i < 6; ++i) hw::port_write32(a1, mem_read32(src + 4u * u32(i)) + k_sign_add);
        cmd += k_next_row;
        src += 216;
    }
}

QZ_ROUTINE(0x015D34, Stage1_UpdateStreetScroll, (u32* d1, u32* d2, u32* d3, u32* d4, u32* d6, u32 a1))
{
    const u32 v = u32(ViewX().get());
    const u32 f = v + (v >> 3) - (v >> 5);
    FacadeX() = f;
    const u32 q = (f >> 9) / 46080, r = (f >> 9) % 46080;  // 46,080 = 360 px << 7
    const s32 pos = s32(r << 9);
    s16 period = s16(q);
    if (pos < k_half_period) {
        FacadeScroll() = -pos;
    } else {
        FacadeScroll() = k_period - pos;
        period = s16(period + 1);
    }
    if (period > FacadePeriod()) {
        FacadePeriod() = period;
        SignWanted()[0] = SignWanted()[2].get();
        SignWanted()[1] = SignWanted()[3].get();
        SignWanted()[2] = k_sign_intact;
        SignWanted()[3] = k_sign_intact;
    }
    u16 d6w = u16(*d6);
    hc_Stage1_ScrollFacadeLines(d1, d2, d3, d4, &d6w, a1);
    *d6 = (*d6 & 0xFFFF0000u) | d6w;
    const s8 state = StreetFxState();
    if (state == k_street_no_fire) return qz::flow::jump(k_wave_sky);
    if (state > 0) return qz::flow::jump(k_sway_fire);
}

// Five bands from the top line down, 224 lines in all; the fourth goes on
// from the first as if the second and third had followed it.
QZ_ROUTINE(0x015D90, Stage1_ScrollFacadeLines, (u32* d1, u32* d2, u32* d3, u32* d4, u16* d6, u32 a1))
{
    (void)a1;
    const s32 e = FacadeScroll();
    *d2 = u32(e);
    const s16 vy = view_y();
    u32 a0 = k_line_scroll_b;
    const u32 s1 = u32(-16 * s32(quotient(e, 14112)));
    u32 d0 = u32(e) - 0xAF8000;  // 175.5 px
    d0 += s1 * u32(u16(vy));     // one step per line of vy, a word count
    *d6 = 0xFFFF;
    fill(d0, s1, s16(88 - vy), a0);
    *d3 = d0;
    *d4 = s1;
    const u32 s2 = u32(16 * s32(quotient(e, 5280)));
    fill(d0, s2, 16, a0);
    d0 -= s2;
    const u32 s3 = u32(-16 * s32(quotient(e, 7200)));
    fill(d0, s3, 8, a0);
    *d4 = u32(24 * s32(s16(u16(s1))));
    d0 = *d3 + *d4;
    fill(d0, s1, 64, a0);
    const u32 s5 = u32(16 * s32(quotient(e, 6480)));
    *d1 = s5;
    fill(d0, s5, s16(vy + 48), a0);
}

QZ_ROUTINE_NZ(0x015E22, Stage1_StartFireAt, (u32* d0, u32* d1, u16* d2, u16 d4))
{
    const u16 h = u16(d4 + (d4 >> 3) - (d4 >> 5));
    const u16 q = h / 360, r = h % 360;
    *d1 = u32(q) << 16 | r;
    u16 left = k_past_last_window;
    for (const FireWindow& w : FIRE_WINDOWS) {
        if (w.right >= r) {
            left = w.left;
            break;
        }
    }
    *d2 = left;
    FireX() = (u32(u16(h - r + left)) << 16) | (FireX() & 0xFFFF);
    if (StreetFxState() == k_street_no_fire) StreetFxState() = k_street_fire_wanted;
    *d0 = 0;
}

// The fire's lines, written bottom-up from line 79 - vy. A band of no
// lines (vy 80 or more) writes nothing.
QZ_ROUTINE(0x015E7E, Stage1_SwayFireLines, (u32* d1, u32* d4))
{
    const s32 g = s32(FireX() - FacadeX());
    if (g < -0x9FFFFF) return;  // 160 px or more left of the facade origin
    *d4 = u32(1280 * s32(quotient(g, 14112)));
    const u16 phase = u16(FireSwayPhase() + 2);
    FireSwayPhase() = phase;
    *d1 = u32(s32(sine(phase)) - 0x2000);
    u32 k = u32(g) - *d4 + 0x8000 + (u32(u16(FireXOffset().get())) << 16);
    const s16 lines = s16(80 - view_y());
    for (s16 line = s16(lines - 1); line >= 0; --line) {
        LineScrollA()[line] = u16(k >> 16);
        k += *d1;
    }
}

// The waving band, 48 - vy lines from the top (none from vy 48 on); bit 0
// of each line follows the frame toggle.
QZ_ROUTINE(0x015EEE, Stage1_WaveSkyLines, (u16* d1, u32* d6))
{
    const u16 phase = u16(SkyWavePhase() + 2);
    SkyWavePhase() = phase;
    const s16 vy = view_y();
    u16 a = u16(phase + 24 * vy);
    const u16 x = u16(FacadeX() >> 16);
    const bool odd = FrameToggle() != 0;
    for (s16 line = 0, lines = s16(48 - vy); line < lines; ++line) {
        const u16 value = u16(u16(sine(a) >> 10) - x);
        LineScrollA()[line] = odd ? u16(value | 1) : u16(value & 0xFFFE);
        a = u16(a + 24);
    }
    *d1 = a;
    *d6 = u32(24 * s32(vy));
}
