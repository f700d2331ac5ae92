// The cones on screen: one record a frame in turn, its triangle turned
// twice in 3D, projected and handed to the span rasteriser, which writes
// its left edges into plane A's line scroll and its right edges into the
// raster table the H-int feeds to plane A's vertical scroll. The drawn
// cone's colours go into palette line 3.
#include "game/stage4/stage4.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_colour_table = 0x047508;
constexpr int k_cone_pal_words[4] = {58, 59, 60, 62};
constexpr u32 k_pal_line3_upload = 0xFFF4E6;
constexpr s8 k_faded_out = -9;  // below this the palette is left alone
constexpr u32 k_rot_angle_a = 0, k_rot_angle_b = 4, k_rot_angle_c = 8, k_rot_t = 12;

// A word store at a long's address: the upper half of the long, its lower
// half kept.
void set_high_word(u32 address, u16 value) { mem_write16(address, value); }

void set_angles(u16 b, u16 a, u16 c)
{
    mem_write16(stage4::k_cone_rot3d + k_rot_angle_b, b);
    mem_write16(stage4::k_cone_rot3d + k_rot_angle_a, a);
    mem_write16(stage4::k_cone_rot3d + k_rot_angle_c, c);
}

}  // namespace

QZ_ROUTINE(0x0471C0, Stage4_InitConeRaster, ())
{
    ScrollMode() = 0x38;
    qz::flow::jump(0x00B1AE);  // HInt_InstallVScrollA returns for it
}

// A6: the record handled this frame. An empty record clears the tables on
// at most two frames in a row.
QZ_ROUTINE(0x0471CC, Stage4_DrawCones,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)a5;
    u16 n = u16(stage4::ConeDrawSlot() + 1);
    if (n > 2) n = 0;
    stage4::ConeDrawSlot() = n;
    *a6 = stage4::k_cone_records + u32(n) * sizeof(ConeRecord);
    const ConeRecord* r = at<ConeRecord>(*a6);
    *a0 = k_line_scroll_a;
    *a1 = u32(s32(s16(RasterNext().get())));
    if (r->in_use == 0 || r->half_width == 0) {
        if (stage4::ConeClearCount() == 2) return;
        stage4::ConeClearCount() = u8(stage4::ConeClearCount() + 1);
        u16 lines = u16(*d7);
        Span_ClearScreenAlt(d0, d2, &lines, a0, a1);
        *d7 = (*d7 & 0xFFFF0000u) | lines;
        return;
    }

    if (FadeShownLevel() >= k_faded_out) {
        for (int i = 0; i < 4; ++i) {
            const u16 colour = mem_read16(k_colour_table + r->colour + 2 * u32(i));
            PalFaded()[k_cone_pal_words[i]] = colour;
            PalSource()[k_cone_pal_words[i]] = colour;
        }
        *at<qz::mem<u8>>(k_pal_line3_upload) = 0xFF;
    }

    TriVertex* tri = TriVertices();
    const s16 x0 = r->x;
    const s16 y0 = s16(r->y - s16(u32(ShakePos().get()) >> 16));
    tri[0].x = x0;
    tri[0].y = y0;

    const u32 rot = stage4::k_cone_rot3d;
    for (int i = 0; i < 3; ++i) set_high_word(rot + k_rot_t + 4 * u32(i), 0);
    set_angles(r->turn1[0], r->turn1[1], r->turn1[2]);
    Rot3D_BuildMatrix(d0, d1, d2, d3, rot, a2, a3, a4);

    const s16 h = s16(r->half_width >> 5), l = s16(r->length >> 4);
    qz::mem<s16>* v = at<qz::mem<s16>>(stage4::k_cone_vertices);
    v[0] = h, v[1] = l, v[2] = 0, v[3] = s16(-h), v[4] = l, v[5] = 0;
    for (int k = 0; k < 2; ++k) {
        *a1 = stage4::k_cone_vertices + 6 * u32(k);
        Rot3D_TransformPoint(d0, d1, d4, d5, d7, rot, a1);
        v[3 * k] = s16(u16(*d4));
        v[3 * k + 1] = s16(u16(*d5));
        v[3 * k + 2] = s16(u16(*d7));
    }

    set_angles(r->turn2[0], r->turn2[1], r->turn2[2]);
    set_high_word(rot + k_rot_t + 8, u16(r->depth));
    Rot3D_BuildMatrix(d0, d1, d2, d3, rot, a2, a3, a4);
    *a1 = stage4::k_cone_vertices;
    for (int k = 1; k <= 2; ++k) {
        Rot3D_ProjectPoint(d0, d1, d4, d5, d7, rot, a1);
        tri[k].x = s16(u16(*d4) + u16(x0));
        tri[k].y = s16(u16(*d5) + u16(y0));
    }

    stage4::ConeClearCount() = 0;
    *a0 = k_line_scroll_a;
    *a1 = u32(s32(s16(RasterNext().get())));
    Span_DrawTriangle(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3);
}
