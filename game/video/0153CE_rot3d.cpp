// The fixed-point 3D kit: a rotation matrix built from three angles with
// the ROM's sine words, vertices rotated and translated by it, and a
// perspective projection for the screen.
#include "qz_routines.h"

namespace {

constexpr u32 k_cosine_base = k_sine_base + 0x100;  // a quarter turn on

// Sine and cosine of an angle, sign-extended; the cosine is read past the
// period's end rather than wrapped.
s32 sine(u32 u) { return s16(mem_read16(k_sine_base + (u & 0x3FE))); }
s32 cosine(u32 u) { return s16(mem_read16(k_cosine_base + (u & 0x3FE))); }

s32 halved(s32 v) { return v >> 1; }

// Bits 15-30 of the 32-bit product of two words: the product doubled with
// its halves exchanged, which the register also keeps.
u32 product_15(s32 a, s32 b)
{
    const u32 doubled = u32(s16(a) * s16(b)) << 1;
    return doubled << 16 | doubled >> 16;
}

// Rotate and translate the vertex at A1 (three words x, y, z): the sums,
// in the units of the translation, in D4, D5 and D7.
void transform(const Rot3D* m, u32* d0, u32* d1, u32* d4, u32* d5, u32* d7, u32* a1)
{
    *d4 = u32(m->t[0].get()), *d5 = u32(m->t[1].get()), *d7 = u32(m->t[2].get());
    for (int col = 0; col < 3; ++col) {
        const u16 v = mem_read16(*a1);
        *a1 += 2;
        *d0 = (*d0 & 0xFFFF0000u) | v;
        if (v == 0) continue;
        const s32 sv = s16(v);
        *d1 = u32(sv * m->m[0][col]);
        *d4 += *d1;
        *d1 = u32(sv * m->m[1][col]);
        *d5 += *d1;
        *d0 = u32(sv * m->m[2][col]);
        *d7 += *d0;
    }
}

u32 to_coordinate(u32 sum)
{
    const u32 doubled = sum << 1;
    return doubled << 16 | doubled >> 16;
}

}  // namespace

QZ_ROUTINE(0x0153CE, Rot3D_ProjectPoint, (u32* d0, u32* d1, u32* d4, u32* d5, u32* d7, u32 a0, u32* a1))
{
    transform(at<Rot3D>(a0), d0, d1, d4, d5, d7, a1);
    *d4 = u32(s32(*d4) >> 3);
    *d5 = u32(s32(*d5) >> 3);
    const u32 shifted = *d7 << 4;
    *d7 = shifted << 16 | shifted >> 16;  // the depth: bits 12-27 of the sum
    const s16 z = s16(*d7);
    if (z == 0) {
        *d7 = 1;
        return;
    }
    *d4 = divs_w(*d4, z);
    *d5 = divs_w(*d5, z);
}

QZ_ROUTINE(0x01543E, Rot3D_TransformPoint, (u32* d0, u32* d1, u32* d4, u32* d5, u32* d7, u32 a0, u32* a1))
{
    transform(at<Rot3D>(a0), d0, d1, d4, d5, d7, a1);
    *d4 = to_coordinate(*d4);
    *d5 = to_coordinate(*d5);
    *d7 = to_coordinate(*d7);
}

// The nine words in the order m10, m00, m20, m11, m12, m21, m01, m22, m02,
// from the sums and differences of the angles (products of sines and
// cosines as halved sums).
QZ_ROUTINE(0x0154A6, Rot3D_BuildMatrix, (u32* d0, u32* d1, u32* d2, u32* d3, u32 a0, u32* a2, u32* a3, u32* a4))
{
    Rot3D* rec = at<Rot3D>(a0);
    const u32 a = rec->angle[0].value & 0x3FE, b = rec->angle[1].value & 0x3FE, c = rec->angle[2].value & 0x3FE;
    auto& m = rec->m;

    m[1][0] = s16(sine(b));
    m[0][0] = s16(halved(cosine(a + b) + cosine(a - b)));
    const s32 p = halved(cosine(a - b) - cosine(a + b));  // sin a sin b
    m[2][0] = s16(-halved(sine(a + b) + sine(a - b)));
    const s32 q = halved(sine(a + b) - sine(a - b));  // cos a sin b
    m[1][1] = s16(halved(cosine(b - c) + cosine(b + c)));
    m[1][2] = s16(-halved(sine(b + c) - sine(b - c)));
    const s32 u = halved(sine(a + c) + sine(a - c));      // sin a cos c
    const s32 v = halved(sine(a + c) - sine(a - c));      // cos a sin c
    const s32 w = halved(cosine(a + c) + cosine(a - c));  // cos a cos c
    const s32 x = halved(cosine(a - c) - cosine(a + c));  // sin a sin c
    const s32 kc = cosine(c), sc = sine(c);

    *d3 = product_15(p, kc);
    *d3 = (*d3 & 0xFFFF0000u) | u16(u16(*d3) + u16(v));
    m[2][1] = s16(u16(*d3));
    m[0][1] = s16(u16(x) - u16(product_15(q, kc)));
    *d2 = product_15(p, sc);
    *d0 = (u32(w) & 0xFFFF0000u) | u16(u16(w) - u16(*d2));
    m[2][2] = s16(u16(*d0));
    *d1 = product_15(q, sc);
    m[0][2] = s16(u16(u16(*d1) + u16(u)));
    *a2 = u32(cosine(a + c));
    *a3 = k_sine_base;
    *a4 = k_cosine_base;
}
