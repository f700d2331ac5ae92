// The 68000's integer arithmetic where C++ would differ: word multiplies
// into 32 bits, the 32 / 16 divisions with their overflow rule, arithmetic
// shifts, and sums and negations that wrap at 32 bits (NEG of -2^31 gives
// -2^31). Registers are u32; a word is a register's low 16 bits.
#pragma once
#include <cstdint>

#include "runtime/flow.h"
#include "runtime/qz_types.h"

namespace m68k {

inline u16 low(u32 r) { return u16(r); }
inline void set_low(u32& r, u16 w) { r = (r & 0xFFFF0000u) | w; }
inline u32 swap(u32 r) { return r << 16 | r >> 16; }

// 32-bit sums and negation, wrapping.
inline u32 add(u32 a, u32 b) { return a + b; }
inline u32 neg(u32 v) { return 0u - v; }
inline u32 abs(u32 v) { return s32(v) < 0 ? neg(v) : v; }
inline u32 asr(u32 v, int n) { return u32(s32(v) >> n); }

inline u32 muls(u16 a, u16 b) { return u32(s32(s16(a)) * s32(s16(b))); }
inline u32 mulu(u16 a, u16 b) { return u32(a) * u32(b); }

// DIVS.W: the register divided by a signed word (not 0), the quotient
// truncated toward zero. When it fits 16 bits the register takes the
// remainder (the dividend's sign) in its high word and the quotient in its
// low word; otherwise it is left unchanged and false is returned.
// $80000000 / -1 is such an overflow.
inline bool divs(u32& r, s16 divisor)
{
    const std::int64_t n = s32(r);
    const std::int64_t q = n / divisor, rem = n % divisor;
    if (q < -32768 || q > 32767) return false;
    r = u32(u16(rem)) << 16 | u16(q);
    return true;
}

// DIVU.W: the same, unsigned, for a quotient up to 65,535.
inline bool divu(u32& r, u16 divisor)
{
    const u32 q = r / divisor, rem = r % divisor;
    if (q > 0xFFFF) return false;
    r = rem << 16 | q;
    return true;
}

// The condition codes of a - b at 16 or 32 bits: SUB sets X as C, CMP
// keeps the X it is given.
template <class T>
inline qz::Flags sub_flags(T a, T b, bool x)
{
    constexpr T sign = T(T(1) << (sizeof(T) * 8 - 1));
    const T r = T(a - b);
    const bool c = b > a;
    return qz::Flags{x, (r & sign) != 0, r == 0, ((a ^ b) & (a ^ r) & sign) != 0, c};
}
inline qz::Flags sub_w(u16 a, u16 b) { return sub_flags<u16>(a, b, b > a); }
inline qz::Flags cmp_l(u32 a, u32 b, bool x) { return sub_flags<u32>(a, b, x); }

}  // namespace m68k
