// Z80 interpreter core: see z80.h.
//
// One switch per opcode page (unprefixed, CB, ED, DD/FD, DD/FD CB). Every
// page adds its base T-states from a table first; the cases add only the
// conditional extras. The DD and FD pages are one template, instantiated
// for IX and IY.
#include "machine/z80.h"

#include <array>
#include <cstring>

namespace {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;

// One mask per bit of F, from carry at bit 0 up to sign at bit 7.
constexpr u8 CF = 0x01;
constexpr u8 NF = 0x02;
constexpr u8 PF = 0x04;  // parity / overflow
constexpr u8 XF = 0x08;  // undocumented bit 3
constexpr u8 HF = 0x10;
constexpr u8 YF = 0x20;  // undocumented bit 5
constexpr u8 ZF = 0x40;
constexpr u8 SF = 0x80;

// ---------------------------------------------------------------------------
// Tables

struct FlagTables {
    u8 sz53[256];   // S, Z, and bits 5 and 3 of the value
    u8 sz53p[256];  // the same plus even parity in P
};

constexpr FlagTables make_flag_tables()
{
    // These tables are built at compile time. sz53 keeps bits 7, 5 and 3 of the value and adds Z
    // for 0. sz53p also sets P when the count of set bits is even. For example, 0x03 has two bits
    // set, so P is set; 0x01 has one, so P is clear.
    FlagTables t{};
    for (int v = 0; v < 256; ++v) {
        u8 f = static_cast<u8>(v & (SF | YF | XF));
        if (v == 0) f |= ZF;
        t.sz53[v] = f;
        int bits = 0;
        for (int k = 0; k < 8; ++k) bits += (v >> k) & 1;
        t.sz53p[v] = static_cast<u8>(f | ((bits & 1) ? 0 : PF));
    }
    return t;
}

constexpr FlagTables k_flags = make_flag_tables();

// Base T-states, unprefixed page. The prefix bytes themselves are 0 here:
// their pages add their own counts.
constexpr u8 k_cycles_main[256] = {
    4,  10, 7,  6,  4,  4,  7,  4,  4,  11, 7,  6,  4,  4,  7,  4,   // 00
    8,  10, 7,  6,  4,  4,  7,  4,  12, 11, 7,  6,  4,  4,  7,  4,   // 10
    7,  10, 16, 6,  4,  4,  7,  4,  7,  11, 16, 6,  4,  4,  7,  4,   // 20
    7,  10, 13, 6,  11, 11, 10, 4,  7,  11, 13, 6,  4,  4,  7,  4,   // 30
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // 40
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // 50
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // 60
    7,  7,  7,  7,  7,  7,  4,  7,  4,  4,  4,  4,  4,  4,  7,  4,   // 70
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // 80
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // 90
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // A0
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // B0
    5,  10, 10, 10, 10, 11, 7,  11, 5,  10, 10, 0,  10, 17, 7,  11,  // C0
    5,  10, 10, 11, 10, 11, 7,  11, 5,  4,  10, 11, 10, 0,  7,  11,  // D0
    5,  10, 10, 19, 10, 11, 7,  11, 5,  4,  10, 4,  10, 0,  7,  11,  // E0
    5,  10, 10, 4,  10, 11, 7,  11, 5,  6,  10, 4,  10, 0,  7,  11,  // F0
};

constexpr std::array<u8, 256> make_ed_cycles()
{
    std::array<u8, 256> t{};
    // Opcodes outside the ranges below keep 8 T-states, matching the two-NOP behaviour in exec_ed.
    for (int op = 0; op < 256; ++op) t[op] = 8;  // undefined: two NOPs
    for (int op = 0x40; op < 0x80; ++op) {
        int y = (op >> 3) & 7;
        switch (op & 7) {
        case 0: case 1: t[op] = 12; break;                       // IN r,(C) / OUT (C),r
        case 2: t[op] = 15; break;                               // SBC/ADC HL,rr
        case 3: t[op] = 20; break;                               // LD (nn),rr / LD rr,(nn)
        case 4: t[op] = 8; break;                                // NEG
        case 5: t[op] = 14; break;                               // RETN / RETI
        case 6: t[op] = 8; break;                                // IM
        case 7: t[op] = (y < 4) ? 9 : (y < 6 ? 18 : 8); break;   // LD I/R, RRD/RLD, NOP
        }
    }
    // These are the block transfer, compare, input and output instructions, at 16 T-states for one
    // pass. block_repeat adds 5 when a repeating form loops, giving 21.
    for (int op : {0xA0, 0xA1, 0xA2, 0xA3, 0xA8, 0xA9, 0xAA, 0xAB,
                   0xB0, 0xB1, 0xB2, 0xB3, 0xB8, 0xB9, 0xBA, 0xBB})
        t[op] = 16;
    return t;
}

constexpr std::array<u8, 256> k_cycles_ed = make_ed_cycles();

// Base T-states of DD/FD yy, the prefix included. Opcodes that do not touch
// HL, H or L run as the plain opcode after a 4 T-state prefix.
constexpr std::array<u8, 256> make_xy_cycles()
{
    std::array<u8, 256> t{};
    // Each entry starts as the prefix's 4 plus the plain cost. Because the prefix entries in
    // k_cycles_main are 0, a DD followed by DD or FD costs only 4 here.
    for (int op = 0; op < 256; ++op) t[op] = static_cast<u8>(4 + k_cycles_main[op]);
    for (int op : {0x09, 0x19, 0x29, 0x39}) t[op] = 15;
    t[0x21] = 14; t[0x22] = 20; t[0x23] = 10; t[0x24] = 8; t[0x25] = 8; t[0x26] = 11;
    t[0x2A] = 20; t[0x2B] = 10; t[0x2C] = 8; t[0x2D] = 8; t[0x2E] = 11;
    t[0x34] = 23; t[0x35] = 23; t[0x36] = 19;
    // For 0x40–0xBF, an opcode whose operand is (XY+d) costs 19. That means a source code of 6, or
    // a destination code of 6 for the loads. All others cost 8, which also covers forms such as LD
    // B,C that ignore the prefix.
    for (int op = 0x40; op < 0xC0; ++op) {
        if (op == 0x76) continue;
        bool mem = (op & 7) == 6 || (op < 0x80 && ((op >> 3) & 7) == 6);
        t[op] = mem ? 19 : 8;
    }
    t[0xCB] = 0;  // DD CB d op: 20 for BIT, 23 otherwise, added by its page
    t[0xE1] = 14; t[0xE3] = 23; t[0xE5] = 15; t[0xE9] = 8; t[0xF9] = 10;
    return t;
}

constexpr std::array<u8, 256> k_cycles_xy = make_xy_cycles();

// ---------------------------------------------------------------------------
// Bus and register helpers

inline u8 rd(Z80* z, u16 a) { return z->read(z->user, a); }
inline void wr(Z80* z, u16 a, u8 v) { z->write(z->user, a, v); }

// Reads at PC and steps PC, which wraps from 0xFFFF to 0.
inline u8 fetch(Z80* z) { return rd(z, z->pc++); }

inline u16 fetch16(Z80* z)
{
    u16 lo = fetch(z);
    return static_cast<u16>(lo | fetch(z) << 8);
}

// Only the low 7 bits of R count, and bit 7 is kept. For example, 0x7F becomes 0x00 and 0xFF
// becomes 0x80.
inline void inc_r(Z80* z) { z->r = static_cast<u8>((z->r & 0x80) | ((z->r + 1) & 0x7F)); }

// An M1 cycle: opcode fetch with the refresh counter.
inline u8 fetch_op(Z80* z)
{
    inc_r(z);
    return fetch(z);
}

// Reads low byte then high byte. The second address wraps, so a read at 0xFFFF takes its high byte
// from 0x0000.
inline u16 rd16(Z80* z, u16 a)
{
    u16 lo = rd(z, a);
    return static_cast<u16>(lo | rd(z, static_cast<u16>(a + 1)) << 8);
}

inline void wr16(Z80* z, u16 a, u16 v)
{
    wr(z, a, static_cast<u8>(v));
    wr(z, static_cast<u16>(a + 1), static_cast<u8>(v >> 8));
}

inline void push(Z80* z, u16 v)
{
    // Writes the high byte at SP-1 and then the low byte at SP-2, so the word sits little-endian
    // at the new SP, as pop expects.
    wr(z, --z->sp, static_cast<u8>(v >> 8));
    wr(z, --z->sp, static_cast<u8>(v));
}

inline u16 pop(Z80* z)
{
    u16 lo = rd(z, z->sp++);
    return static_cast<u16>(lo | rd(z, z->sp++) << 8);
}

inline u16 BC(const Z80* z) { return static_cast<u16>(z->b << 8 | z->c); }
inline u16 DE(const Z80* z) { return static_cast<u16>(z->d << 8 | z->e); }
inline u16 HL(const Z80* z) { return static_cast<u16>(z->h << 8 | z->l); }
inline u16 AF(const Z80* z) { return static_cast<u16>(z->a << 8 | z->f); }
inline void set_BC(Z80* z, u16 v) { z->b = static_cast<u8>(v >> 8); z->c = static_cast<u8>(v); }
inline void set_DE(Z80* z, u16 v) { z->d = static_cast<u8>(v >> 8); z->e = static_cast<u8>(v); }
inline void set_HL(Z80* z, u16 v) { z->h = static_cast<u8>(v >> 8); z->l = static_cast<u8>(v); }
inline void set_AF(Z80* z, u16 v) { z->a = static_cast<u8>(v >> 8); z->f = static_cast<u8>(v); }

// Register by its 3-bit code (B C D E H L - A); code 6 is not a register.
inline u8 get_reg(const Z80* z, int code)
{
    // Code 6 falls to A together with code 7. Callers handle (HL) themselves before calling this.
    switch (code) {
    case 0: return z->b;
    case 1: return z->c;
    case 2: return z->d;
    case 3: return z->e;
    case 4: return z->h;
    case 5: return z->l;
    default: return z->a;
    }
}

inline void set_reg(Z80* z, int code, u8 v)
{
    switch (code) {
    case 0: z->b = v; break;
    case 1: z->c = v; break;
    case 2: z->d = v; break;
    case 3: z->e = v; break;
    case 4: z->h = v; break;
    case 5: z->l = v; break;
    default: z->a = v; break;
    }
}

// ---------------------------------------------------------------------------
// ALU

inline void add8(Z80* z, u8 v)
{
    // r holds nine bits, and r>>8 moves bit 8 into the carry. H is bit 4 of a^v^r. Overflow is set
    // when both operands differ in sign from the result, and that bit 7 is moved down to bit 2.
    // For example, 0x7F+0x01 = 0x80 sets S, H and V and leaves C clear.
    u32 r = z->a + v;
    z->f = static_cast<u8>(k_flags.sz53[r & 0xFF] | ((z->a ^ v ^ r) & HF) |
                           (((z->a ^ r) & (v ^ r) & 0x80) >> 5) | (r >> 8));
    z->a = static_cast<u8>(r);
}

inline void adc8(Z80* z, u8 v)
{
    u32 r = z->a + v + (z->f & CF);
    z->f = static_cast<u8>(k_flags.sz53[r & 0xFF] | ((z->a ^ v ^ r) & HF) |
                           (((z->a ^ r) & (v ^ r) & 0x80) >> 5) | (r >> 8));
    z->a = static_cast<u8>(r);
}

inline void sub8(Z80* z, u8 v)
{
    // The unsigned wrap leaves bits 8 and up set on a borrow, so (r>>8)&CF yields the carry. For
    // example, 0x00-0x01 gives A=0xFF with S, H, N and C set.
    u32 r = static_cast<u32>(z->a - v);
    z->f = static_cast<u8>(k_flags.sz53[r & 0xFF] | NF | ((z->a ^ v ^ r) & HF) |
                           (((z->a ^ v) & (z->a ^ r) & 0x80) >> 5) | ((r >> 8) & CF));
    z->a = static_cast<u8>(r);
}

inline void sbc8(Z80* z, u8 v)
{
    u32 r = static_cast<u32>(z->a - v - (z->f & CF));
    z->f = static_cast<u8>(k_flags.sz53[r & 0xFF] | NF | ((z->a ^ v ^ r) & HF) |
                           (((z->a ^ v) & (z->a ^ r) & 0x80) >> 5) | ((r >> 8) & CF));
    z->a = static_cast<u8>(r);
}

// CP takes bits 5 and 3 from the operand, not from the result.
inline void cp8(Z80* z, u8 v)
{
    // A is left unchanged; only the flags are written.
    u32 r = static_cast<u32>(z->a - v);
    z->f = static_cast<u8>((k_flags.sz53[r & 0xFF] & (SF | ZF)) | (v & (YF | XF)) | NF |
                           ((z->a ^ v ^ r) & HF) | (((z->a ^ v) & (z->a ^ r) & 0x80) >> 5) |
                           ((r >> 8) & CF));
}

// AND sets H. XOR and OR leave H, N and C clear, because the table holds no other bits.
inline void and8(Z80* z, u8 v) { z->a &= v; z->f = static_cast<u8>(k_flags.sz53p[z->a] | HF); }
inline void xor8(Z80* z, u8 v) { z->a ^= v; z->f = k_flags.sz53p[z->a]; }
inline void or8(Z80* z, u8 v) { z->a |= v; z->f = k_flags.sz53p[z->a]; }

// ALU operation by its 3-bit code (ADD ADC SUB SBC AND XOR OR CP).
inline void alu(Z80* z, int code, u8 v)
{
    switch (code) {
    case 0: add8(z, v); break;
    case 1: adc8(z, v); break;
    case 2: sub8(z, v); break;
    case 3: sbc8(z, v); break;
    case 4: and8(z, v); break;
    case 5: xor8(z, v); break;
    case 6: or8(z, v); break;
    default: cp8(z, v); break;
    }
}

inline u8 inc8(Z80* z, u8 v)
{
    // Carry is kept. H is set when the low nibble wraps to 0, and V is set only on 0x7F to 0x80.
    u8 r = static_cast<u8>(v + 1);
    z->f = static_cast<u8>((z->f & CF) | k_flags.sz53[r] | ((r & 0x0F) == 0 ? HF : 0) |
                           (r == 0x80 ? PF : 0));
    return r;
}

inline u8 dec8(Z80* z, u8 v)
{
    // Carry is kept and N is set. H is set when the input's low nibble was 0, which borrows. V is
    // set only on 0x80 to 0x7F.
    u8 r = static_cast<u8>(v - 1);
    z->f = static_cast<u8>((z->f & CF) | NF | k_flags.sz53[r] | ((v & 0x0F) == 0 ? HF : 0) |
                           (r == 0x7F ? PF : 0));
    return r;
}

inline u16 add16(Z80* z, u16 x, u16 v)
{
    // S, Z and P are kept. Y, X and H come from the high byte of the 17-bit sum, and C comes from
    // bit 16. For example, 0x0FFF+0x0001 sets H.
    u32 r = x + v;
    z->memptr = static_cast<u16>(x + 1);
    z->f = static_cast<u8>((z->f & (SF | ZF | PF)) | ((r >> 8) & (YF | XF)) |
                           (((x ^ v ^ r) >> 8) & HF) | (r >> 16));
    return static_cast<u16>(r);
}

inline void adc16(Z80* z, u16 v)
{
    u32 x = HL(z);
    u32 r = x + v + (z->f & CF);
    z->memptr = static_cast<u16>(x + 1);
    // Z is tested on the whole 16-bit result rather than looked up in the table. Overflow is bit
    // 15 shifted right by 13 into bit 2.
    z->f = static_cast<u8>(((r >> 8) & (SF | YF | XF)) | ((r & 0xFFFF) ? 0 : ZF) |
                           (((x ^ v ^ r) >> 8) & HF) | (((x ^ r) & (v ^ r) & 0x8000) >> 13) |
                           (r >> 16));
    set_HL(z, static_cast<u16>(r));
}

inline void sbc16(Z80* z, u16 v)
{
    u32 x = HL(z);
    u32 r = x - v - (z->f & CF);
    z->memptr = static_cast<u16>(x + 1);
    z->f = static_cast<u8>(((r >> 8) & (SF | YF | XF)) | ((r & 0xFFFF) ? 0 : ZF) | NF |
                           (((x ^ v ^ r) >> 8) & HF) | (((x ^ v) & (x ^ r) & 0x8000) >> 13) |
                           ((r >> 16) & CF));
    set_HL(z, static_cast<u16>(r));
}

// CB-page rotate or shift by its 3-bit code (RLC RRC RL RR SLA SRA SLL SRL).
inline u8 rot(Z80* z, int code, u8 v)
{
    // c is the bit shifted out. SLL, code 6, shifts a 1 into bit 0 and SRA keeps bit 7. The flags
    // are S, Z, Y, X and parity of the result plus that carry, with H and N clear.
    u8 c;
    switch (code) {
    case 0: c = v >> 7; v = static_cast<u8>(v << 1 | c); break;
    case 1: c = v & 1; v = static_cast<u8>(v >> 1 | c << 7); break;
    case 2: c = v >> 7; v = static_cast<u8>(v << 1 | (z->f & CF)); break;
    case 3: c = v & 1; v = static_cast<u8>(v >> 1 | (z->f & CF) << 7); break;
    case 4: c = v >> 7; v = static_cast<u8>(v << 1); break;
    case 5: c = v & 1; v = static_cast<u8>((v >> 1) | (v & 0x80)); break;
    case 6: c = v >> 7; v = static_cast<u8>(v << 1 | 1); break;
    default: c = v & 1; v = static_cast<u8>(v >> 1); break;
    }
    z->f = static_cast<u8>(k_flags.sz53p[v] | c);
    return v;
}

// BIT n: bits 5 and 3 come from `xy` (the operand for a register, the high
// byte of MEMPTR or of the effective address for memory forms).
inline void bit(Z80* z, int n, u8 v, u8 xy)
{
    // When the tested bit is clear, Z and P are set. When it is set, S is set only for bit 7,
    // because only there does r reach SF. Carry is kept and H is always set.
    u8 r = static_cast<u8>(v & (1u << n));
    z->f = static_cast<u8>((z->f & CF) | HF | (xy & (YF | XF)) | (r ? (r & SF) : (ZF | PF)));
}

inline void daa(Z80* z)
{
    // The correction is 0x06 for a low nibble above 9 or a set H, and 0x60 for A above 0x99 or a
    // set carry. For example, ADD 0x15 + 0x27 gives 0x3C; the low nibble 0xC adds 0x06, leaving
    // 0x42 with H set.
    u8 a = z->a;
    u8 corr = 0;
    u8 carry = z->f & CF;
    if ((z->f & HF) || (a & 0x0F) > 9) corr |= 0x06;
    if (carry || a > 0x99) {
        corr |= 0x60;
        carry = CF;
    }
    u8 h;
    if (z->f & NF) {
        // After a subtraction, H stays set only if it was set and the low nibble was below 6. The
        // correction is then subtracted instead of added.
        h = ((z->f & HF) && (a & 0x0F) < 6) ? HF : 0;
        a = static_cast<u8>(a - corr);
    } else {
        h = ((a & 0x0F) > 9) ? HF : 0;
        a = static_cast<u8>(a + corr);
    }
    z->f = static_cast<u8>(k_flags.sz53p[a] | h | (z->f & NF) | carry);
    z->a = a;
}

// ---------------------------------------------------------------------------
// Shared instruction bodies

inline void jr(Z80* z)
{
    // The displacement is signed and relative to PC after the displacement byte. memptr takes the
    // target.
    auto d = static_cast<std::int8_t>(fetch(z));
    z->pc = static_cast<u16>(z->pc + d);
    z->memptr = z->pc;
}

inline void jr_cond(Z80* z, bool taken)
{
    // When not taken, PC skips the displacement byte and the base cost stands. When taken, 5
    // T-states are added, so 7 becomes 12.
    if (taken) {
        jr(z);
        z->cycles += 5;
    } else {
        ++z->pc;
    }
}

inline void jp_cond(Z80* z, bool taken)
{
    // The target is fetched and stored in memptr whether or not the jump is taken.
    u16 nn = fetch16(z);
    z->memptr = nn;
    if (taken) z->pc = nn;
}

inline void call_cond(Z80* z, bool taken)
{
    u16 nn = fetch16(z);
    z->memptr = nn;
    if (taken) {
        push(z, z->pc);
        z->pc = nn;
        // A taken call adds 7 T-states, so 10 becomes 17.
        z->cycles += 7;
    }
}

inline void ret_cond(Z80* z, bool taken)
{
    if (taken) {
        z->pc = z->memptr = pop(z);
        // A taken return adds 6 T-states, so 5 becomes 11.
        z->cycles += 6;
    }
}

inline void rst(Z80* z, u16 target)
{
    push(z, z->pc);
    z->pc = z->memptr = target;
}

inline void ex_sp(Z80* z, u16& rr)
{
    // Both stack bytes are read before either is written. The high byte is written first, then the
    // low byte.
    u16 v = rd16(z, z->sp);
    wr(z, static_cast<u16>(z->sp + 1), static_cast<u8>(rr >> 8));
    wr(z, z->sp, static_cast<u8>(rr));
    rr = z->memptr = v;
}

// exec_xy and z80_take_irq need this out-of-line entry into the unprefixed page.
void exec_op(Z80* z, u8 op);

// ---------------------------------------------------------------------------
// CB page

void exec_cb(Z80* z)
{
    // The CB opcode is a second M1 fetch, so R steps again. CB's entry in k_cycles_main is 0, so
    // this page adds the whole cost.
    u8 op = fetch_op(z);
    int code = op & 7;
    int y = (op >> 3) & 7;
    if (code != 6) {
        z->cycles += 8;
        u8 v = get_reg(z, code);
        switch (op >> 6) {
        case 0: set_reg(z, code, rot(z, y, v)); break;
        case 1: bit(z, y, v, v); break;
        case 2: set_reg(z, code, static_cast<u8>(v & ~(1u << y))); break;
        default: set_reg(z, code, static_cast<u8>(v | (1u << y))); break;
        }
        return;
    }
    u16 hl = HL(z);
    u8 v = rd(z, hl);
    switch (op >> 6) {
    case 0: z->cycles += 15; wr(z, hl, rot(z, y, v)); break;
    // BIT n,(HL) takes bits 5 and 3 from the high byte of memptr rather than from the operand.
    case 1: z->cycles += 12; bit(z, y, v, static_cast<u8>(z->memptr >> 8)); break;
    case 2: z->cycles += 15; wr(z, hl, static_cast<u8>(v & ~(1u << y))); break;
    default: z->cycles += 15; wr(z, hl, static_cast<u8>(v | (1u << y))); break;
    }
}

// DD CB d op / FD CB d op: the operand is always (XY+d); forms with a
// register code other than 6 also store the result in that register.
void exec_xycb(Z80* z, u16 xy)
{
    // The displacement comes before the opcode. The opcode is read with fetch, not fetch_op, so R
    // does not step for it. k_cycles_xy gives CB 0, so the 20 or 23 below is the full cost.
    u16 addr = static_cast<u16>(xy + static_cast<std::int8_t>(fetch(z)));
    u8 op = fetch(z);
    z->memptr = addr;
    u8 v = rd(z, addr);
    int y = (op >> 3) & 7;
    int code = op & 7;
    u8 r;
    switch (op >> 6) {
    case 0: r = rot(z, y, v); break;
    case 1:
        z->cycles += 20;
        bit(z, y, v, static_cast<u8>(addr >> 8));
        return;
    case 2: r = static_cast<u8>(v & ~(1u << y)); break;
    default: r = static_cast<u8>(v | (1u << y)); break;
    }
    z->cycles += 23;
    wr(z, addr, r);
    // Register codes other than 6 also receive the result. BIT returned earlier, so it never does
    // this.
    if (code != 6) set_reg(z, code, r);
}

// ---------------------------------------------------------------------------
// ED page

// Flags of INI/IND/OUTI/OUTD (and their repeats): k is the transferred byte
// plus the adjusted C (input) or L (output).
inline void io_block_flags(Z80* z, u8 v, u32 k)
{
    // For example, v=0x80 with k=0x180 sets N, H and C. P is the parity of (k&7)^B after B was
    // decremented.
    z->f = static_cast<u8>(k_flags.sz53[z->b] | ((v & 0x80) ? NF : 0) | (k > 255 ? (HF | CF) : 0) |
                           (k_flags.sz53p[(k & 7) ^ z->b] & PF));
}

void ldx(Z80* z, int dir)
{
    u8 v = rd(z, HL(z));
    wr(z, DE(z), v);
    set_HL(z, static_cast<u16>(HL(z) + dir));
    set_DE(z, static_cast<u16>(DE(z) + dir));
    u16 bc = static_cast<u16>(BC(z) - 1);
    set_BC(z, bc);
    u8 n = static_cast<u8>(v + z->a);
    // S, Z and C are kept. P stays set while BC is nonzero after the decrement. X is bit 3 and Y
    // is bit 1 of A plus the byte. H and N are cleared.
    z->f = static_cast<u8>((z->f & (SF | ZF | CF)) | (bc ? PF : 0) | (n & XF) | ((n & 0x02) << 4));
}

// Returns true when the compare found no match (A != (HL)).
bool cpx(Z80* z, int dir)
{
    u8 v = rd(z, HL(z));
    u8 r = static_cast<u8>(z->a - v);
    set_HL(z, static_cast<u16>(HL(z) + dir));
    u16 bc = static_cast<u16>(BC(z) - 1);
    set_BC(z, bc);
    // memptr steps in the same direction as HL.
    z->memptr = static_cast<u16>(z->memptr + dir);
    u8 h = (z->a ^ v ^ r) & HF;
    // Y and X come from the difference minus H, not from the difference itself.
    u8 n = static_cast<u8>(r - (h ? 1 : 0));
    z->f = static_cast<u8>((z->f & CF) | NF | (k_flags.sz53[r] & (SF | ZF)) | h | (bc ? PF : 0) |
                           (n & XF) | ((n & 0x02) << 4));
    return r != 0;
}

void inx(Z80* z, int dir)
{
    // The port is read at C first. memptr uses BC before B is decremented. The flag sum uses C+dir
    // truncated to 8 bits.
    u8 v = z->in(z, z->c);
    z->memptr = static_cast<u16>(BC(z) + dir);
    --z->b;
    wr(z, HL(z), v);
    set_HL(z, static_cast<u16>(HL(z) + dir));
    io_block_flags(z, v, static_cast<u32>(v + static_cast<u8>(z->c + dir)));
}

void outx(Z80* z, int dir)
{
    u8 v = rd(z, HL(z));
    // B is decremented before the output, so memptr uses the new B. The flag sum uses L after HL
    // has moved.
    --z->b;
    z->memptr = static_cast<u16>(BC(z) + dir);
    z->out(z, z->c, v);
    set_HL(z, static_cast<u16>(HL(z) + dir));
    io_block_flags(z, v, static_cast<u32>(v + z->l));
}

// Repeat of a block instruction: back to its first byte, 5 more T-states.
inline void block_repeat(Z80* z)
{
    // PC minus 2 points back at the ED prefix, so the instruction runs again on the next step.
    // memptr is set to that address plus 1.
    z->pc = static_cast<u16>(z->pc - 2);
    z->memptr = static_cast<u16>(z->pc + 1);
    z->cycles += 5;
}

void exec_ed(Z80* z)
{
    u8 op = fetch_op(z);
    // The ED entry in k_cycles_main is 0, so this table gives the full base cost.
    z->cycles += k_cycles_ed[op];
    if (op >= 0x40 && op < 0x80) {
        int y = (op >> 3) & 7;
        switch (op & 7) {
        case 0: {  // IN r,(C); code 6 sets the flags only
            u8 v = z->in(z, z->c);
            z->memptr = static_cast<u16>(BC(z) + 1);
            z->f = static_cast<u8>((z->f & CF) | k_flags.sz53p[v]);
            if (y != 6) set_reg(z, y, v);
            return;
        }
        case 1:  // OUT (C),r; code 6 outputs 0
            z->out(z, z->c, y == 6 ? 0 : get_reg(z, y));
            z->memptr = static_cast<u16>(BC(z) + 1);
            return;
        case 2: {
            u16 v;
            switch (y >> 1) {
            case 0: v = BC(z); break;
            case 1: v = DE(z); break;
            case 2: v = HL(z); break;
            default: v = z->sp; break;
            }
            if (y & 1) adc16(z, v);
            else sbc16(z, v);
            return;
        }
        case 3: {
            u16 nn = fetch16(z);
            z->memptr = static_cast<u16>(nn + 1);
            if (y & 1) {
                u16 v = rd16(z, nn);
                switch (y >> 1) {
                case 0: set_BC(z, v); break;
                case 1: set_DE(z, v); break;
                case 2: set_HL(z, v); break;
                default: z->sp = v; break;
                }
            } else {
                u16 v;
                switch (y >> 1) {
                case 0: v = BC(z); break;
                case 1: v = DE(z); break;
                case 2: v = HL(z); break;
                default: v = z->sp; break;
                }
                wr16(z, nn, v);
            }
            return;
        }
        case 4: {  // NEG
            u8 v = z->a;
            z->a = 0;
            sub8(z, v);
            return;
        }
        case 5:  // RETN, RETI
            // RETN and RETI both copy iff2 into iff1.
            z->iff1 = z->iff2;
            z->pc = z->memptr = pop(z);
            return;
        case 6: {
            // y&3 maps 0 and 1 to IM 0, 2 to IM 1 and 3 to IM 2. For example, ED 56 has y=2 and
            // gives IM 1, and ED 66 has y=4, which maps to IM 0.
            static constexpr u8 modes[4] = {0, 0, 1, 2};
            z->im = modes[y & 3];
            return;
        }
        default:
            switch (y) {
            case 0: z->i = z->a; return;
            case 1: z->r = z->a; return;
            case 2:
            case 3:
                z->a = (y == 2) ? z->i : z->r;
                z->f = static_cast<u8>((z->f & CF) | k_flags.sz53[z->a] | (z->iff2 ? PF : 0));
                return;
            case 4: {  // RRD
                u16 hl = HL(z);
                u8 v = rd(z, hl);
                z->memptr = static_cast<u16>(hl + 1);
                wr(z, hl, static_cast<u8>(z->a << 4 | v >> 4));
                z->a = static_cast<u8>((z->a & 0xF0) | (v & 0x0F));
                z->f = static_cast<u8>((z->f & CF) | k_flags.sz53p[z->a]);
                return;
            }
            case 5: {  // RLD
                u16 hl = HL(z);
                u8 v = rd(z, hl);
                z->memptr = static_cast<u16>(hl + 1);
                wr(z, hl, static_cast<u8>(v << 4 | (z->a & 0x0F)));
                z->a = static_cast<u8>((z->a & 0xF0) | (v >> 4));
                z->f = static_cast<u8>((z->f & CF) | k_flags.sz53p[z->a]);
                return;
            }
            default: return;
            }
        }
    }
    switch (op) {
    case 0xA0: ldx(z, 1); return;
    case 0xA8: ldx(z, -1); return;
    // The repeating loads loop while BC is nonzero. The repeating compares also stop on a match.
    // The repeating input and output forms loop until B reaches 0.
    case 0xB0: ldx(z, 1); if (BC(z)) block_repeat(z); return;
    case 0xB8: ldx(z, -1); if (BC(z)) block_repeat(z); return;
    case 0xA1: cpx(z, 1); return;
    case 0xA9: cpx(z, -1); return;
    case 0xB1: if (cpx(z, 1) && BC(z)) block_repeat(z); return;
    case 0xB9: if (cpx(z, -1) && BC(z)) block_repeat(z); return;
    case 0xA2: inx(z, 1); return;
    case 0xAA: inx(z, -1); return;
    case 0xB2: inx(z, 1); if (z->b) block_repeat(z); return;
    case 0xBA: inx(z, -1); if (z->b) block_repeat(z); return;
    case 0xA3: outx(z, 1); return;
    case 0xAB: outx(z, -1); return;
    case 0xB3: outx(z, 1); if (z->b) block_repeat(z); return;
    case 0xBB: outx(z, -1); if (z->b) block_repeat(z); return;
    default: return;  // undefined: acts as two NOPs
    }
}

// ---------------------------------------------------------------------------
// DD / FD page

template <u16 Z80::*XY>
inline u8 xy_hi(const Z80* z) { return static_cast<u8>(z->*XY >> 8); }
template <u16 Z80::*XY>
inline u8 xy_lo(const Z80* z) { return static_cast<u8>(z->*XY); }

// Register by code with H and L replaced by the index register's halves.
template <u16 Z80::*XY>
inline u8 get_reg_xy(const Z80* z, int code)
{
    // Codes 4 and 5 select the index register's halves. Code 6 is left to the caller, as it is for
    // get_reg.
    if (code == 4) return xy_hi<XY>(z);
    if (code == 5) return xy_lo<XY>(z);
    return get_reg(z, code);
}

template <u16 Z80::*XY>
inline void set_reg_xy(Z80* z, int code, u8 v)
{
    if (code == 4) z->*XY = static_cast<u16>((z->*XY & 0x00FF) | v << 8);
    else if (code == 5) z->*XY = static_cast<u16>((z->*XY & 0xFF00) | v);
    else set_reg(z, code, v);
}

template <u16 Z80::*XY>
inline u16 xy_addr(Z80* z)
{
    // The signed displacement is fetched here and memptr takes the address. Each caller fetches d
    // exactly once.
    u16 a = static_cast<u16>(z->*XY + static_cast<std::int8_t>(fetch(z)));
    z->memptr = a;
    return a;
}

template <u16 Z80::*XY>
void exec_xy(Z80* z)
{
    u8 op = fetch_op(z);
    // The table includes the prefix. The DD and FD entries in k_cycles_main are 0, so nothing else
    // adds to it.
    z->cycles += k_cycles_xy[op];
    u16& xy = z->*XY;
    switch (op) {
    case 0x09: xy = add16(z, xy, BC(z)); return;
    case 0x19: xy = add16(z, xy, DE(z)); return;
    case 0x29: xy = add16(z, xy, xy); return;
    case 0x39: xy = add16(z, xy, z->sp); return;
    case 0x21: xy = fetch16(z); return;
    case 0x22: {
        u16 nn = fetch16(z);
        z->memptr = static_cast<u16>(nn + 1);
        wr16(z, nn, xy);
        return;
    }
    case 0x2A: {
        u16 nn = fetch16(z);
        z->memptr = static_cast<u16>(nn + 1);
        xy = rd16(z, nn);
        return;
    }
    case 0x23: ++xy; return;
    case 0x2B: --xy; return;
    case 0x24: set_reg_xy<XY>(z, 4, inc8(z, xy_hi<XY>(z))); return;
    case 0x25: set_reg_xy<XY>(z, 4, dec8(z, xy_hi<XY>(z))); return;
    case 0x26: set_reg_xy<XY>(z, 4, fetch(z)); return;
    case 0x2C: set_reg_xy<XY>(z, 5, inc8(z, xy_lo<XY>(z))); return;
    case 0x2D: set_reg_xy<XY>(z, 5, dec8(z, xy_lo<XY>(z))); return;
    case 0x2E: set_reg_xy<XY>(z, 5, fetch(z)); return;
    case 0x34: {
        u16 a = xy_addr<XY>(z);
        wr(z, a, inc8(z, rd(z, a)));
        return;
    }
    case 0x35: {
        u16 a = xy_addr<XY>(z);
        wr(z, a, dec8(z, rd(z, a)));
        return;
    }
    case 0x36: {
        u16 a = xy_addr<XY>(z);
        wr(z, a, fetch(z));
        return;
    }
    // Index CB costs 0 in k_cycles_xy, so exec_xycb adds all of it.
    case 0xCB: exec_xycb(z, xy); return;
    case 0xE1: xy = pop(z); return;
    case 0xE3: ex_sp(z, xy); return;
    case 0xE5: push(z, xy); return;
    case 0xE9: z->pc = xy; return;
    case 0xF9: z->sp = xy; return;
    default: break;
    }
    // 0x76 is excluded, so the prefixed HALT reaches the fallback below and runs as a plain HALT.
    if (op >= 0x40 && op < 0xC0 && op != 0x76) {
        int src = op & 7;
        int y = (op >> 3) & 7;
        u8 v;
        if (src == 6) v = rd(z, xy_addr<XY>(z));
        else if (op < 0x80 && y == 6) v = get_reg(z, src);  // LD (XY+d),r: real H and L
        else v = get_reg_xy<XY>(z, src);
        // ALU forms take v as their operand. Loads with a destination code of 6 store at (XY+d).
        // Other loads go to a register, using XY halves only when no memory operand is involved.
        if (op >= 0x80) alu(z, y, v);
        else if (y == 6) wr(z, xy_addr<XY>(z), v);
        else if (src == 6) set_reg(z, y, v);  // LD r,(XY+d): real H and L
        else set_reg_xy<XY>(z, y, v);
        return;
    }
    // Not an index-register opcode: the prefix was a 4 T-state no-op.
    z->cycles -= k_cycles_main[op];
    exec_op(z, op);
}

// ---------------------------------------------------------------------------
// Unprefixed page

#define LD_R_R(base, dst)                    \
    case base + 0: z->dst = z->b; return;    \
    case base + 1: z->dst = z->c; return;    \
    case base + 2: z->dst = z->d; return;    \
    case base + 3: z->dst = z->e; return;    \
    case base + 4: z->dst = z->h; return;    \
    case base + 5: z->dst = z->l; return;    \
    case base + 6: z->dst = rd(z, HL(z)); return; \
    case base + 7: z->dst = z->a; return;

#define ALU_R(base, fn)                      \
    case base + 0: fn(z, z->b); return;      \
    case base + 1: fn(z, z->c); return;      \
    case base + 2: fn(z, z->d); return;      \
    case base + 3: fn(z, z->e); return;      \
    case base + 4: fn(z, z->h); return;      \
    case base + 5: fn(z, z->l); return;      \
    case base + 6: fn(z, rd(z, HL(z))); return; \
    case base + 7: fn(z, z->a); return;

[[gnu::always_inline]] inline void exec_main(Z80* z, u8 op)
{
    // The CB, DD, ED and FD entries are 0 here; their pages add their own counts.
    z->cycles += k_cycles_main[op];
    switch (op) {
    case 0x00: return;
    case 0x01: set_BC(z, fetch16(z)); return;
    case 0x02:
        wr(z, BC(z), z->a);
        // memptr is A in the high byte and the low byte of C+1, wrapped to 8 bits.
        z->memptr = static_cast<u16>(z->a << 8 | ((z->c + 1) & 0xFF));
        return;
    case 0x03: set_BC(z, static_cast<u16>(BC(z) + 1)); return;
    case 0x04: z->b = inc8(z, z->b); return;
    case 0x05: z->b = dec8(z, z->b); return;
    case 0x06: z->b = fetch(z); return;
    case 0x07:
        // Bit 7 rotates into bit 0, so the masked A supplies the carry as well as Y and X. S, Z
        // and P are kept, and H and N are cleared.
        z->a = static_cast<u8>(z->a << 1 | z->a >> 7);
        z->f = static_cast<u8>((z->f & (SF | ZF | PF)) | (z->a & (YF | XF | CF)));
        return;
    case 0x08: {
        // Swaps only A and F with their alternates. The other pairs are swapped by EXX.
        u8 t = z->a; z->a = z->alt_a; z->alt_a = t;
        t = z->f; z->f = z->alt_f; z->alt_f = t;
        return;
    }
    case 0x09: set_HL(z, add16(z, HL(z), BC(z))); return;
    case 0x0A:
        z->a = rd(z, BC(z));
        z->memptr = static_cast<u16>(BC(z) + 1);
        return;
    case 0x0B: set_BC(z, static_cast<u16>(BC(z) - 1)); return;
    case 0x0C: z->c = inc8(z, z->c); return;
    case 0x0D: z->c = dec8(z, z->c); return;
    case 0x0E: z->c = fetch(z); return;
    case 0x0F: {
        u8 c = z->a & 1;
        z->a = static_cast<u8>(z->a >> 1 | c << 7);
        z->f = static_cast<u8>((z->f & (SF | ZF | PF)) | (z->a & (YF | XF)) | c);
        return;
    }
    case 0x10: {  // DJNZ
        // DJNZ costs 8 when it falls through and 13 when taken. It skips the displacement byte
        // once B reaches 0.
        if (--z->b) {
            jr(z);
            z->cycles += 5;
        } else {
            ++z->pc;
        }
        return;
    }
    case 0x11: set_DE(z, fetch16(z)); return;
    case 0x12:
        wr(z, DE(z), z->a);
        z->memptr = static_cast<u16>(z->a << 8 | ((z->e + 1) & 0xFF));
        return;
    case 0x13: set_DE(z, static_cast<u16>(DE(z) + 1)); return;
    case 0x14: z->d = inc8(z, z->d); return;
    case 0x15: z->d = dec8(z, z->d); return;
    case 0x16: z->d = fetch(z); return;
    case 0x17: {
        u8 c = z->a >> 7;
        z->a = static_cast<u8>(z->a << 1 | (z->f & CF));
        z->f = static_cast<u8>((z->f & (SF | ZF | PF)) | (z->a & (YF | XF)) | c);
        return;
    }
    case 0x18: jr(z); return;
    case 0x19: set_HL(z, add16(z, HL(z), DE(z))); return;
    case 0x1A:
        z->a = rd(z, DE(z));
        z->memptr = static_cast<u16>(DE(z) + 1);
        return;
    case 0x1B: set_DE(z, static_cast<u16>(DE(z) - 1)); return;
    case 0x1C: z->e = inc8(z, z->e); return;
    case 0x1D: z->e = dec8(z, z->e); return;
    case 0x1E: z->e = fetch(z); return;
    case 0x1F: {
        u8 c = z->a & 1;
        z->a = static_cast<u8>(z->a >> 1 | (z->f & CF) << 7);
        z->f = static_cast<u8>((z->f & (SF | ZF | PF)) | (z->a & (YF | XF)) | c);
        return;
    }
    case 0x20: jr_cond(z, !(z->f & ZF)); return;
    case 0x21: set_HL(z, fetch16(z)); return;
    case 0x22: {
        u16 nn = fetch16(z);
        z->memptr = static_cast<u16>(nn + 1);
        wr16(z, nn, HL(z));
        return;
    }
    case 0x23: set_HL(z, static_cast<u16>(HL(z) + 1)); return;
    case 0x24: z->h = inc8(z, z->h); return;
    case 0x25: z->h = dec8(z, z->h); return;
    case 0x26: z->h = fetch(z); return;
    case 0x27: daa(z); return;
    case 0x28: jr_cond(z, z->f & ZF); return;
    case 0x29: set_HL(z, add16(z, HL(z), HL(z))); return;
    case 0x2A: {
        u16 nn = fetch16(z);
        z->memptr = static_cast<u16>(nn + 1);
        set_HL(z, rd16(z, nn));
        return;
    }
    case 0x2B: set_HL(z, static_cast<u16>(HL(z) - 1)); return;
    case 0x2C: z->l = inc8(z, z->l); return;
    case 0x2D: z->l = dec8(z, z->l); return;
    case 0x2E: z->l = fetch(z); return;
    case 0x2F:
        z->a = static_cast<u8>(~z->a);
        // CPL sets H and N, keeps S, Z, P and C, and takes Y and X from the new A.
        z->f = static_cast<u8>((z->f & (SF | ZF | PF | CF)) | HF | NF | (z->a & (YF | XF)));
        return;
    case 0x30: jr_cond(z, !(z->f & CF)); return;
    case 0x31: z->sp = fetch16(z); return;
    case 0x32: {
        u16 nn = fetch16(z);
        wr(z, nn, z->a);
        z->memptr = static_cast<u16>(z->a << 8 | ((nn + 1) & 0xFF));
        return;
    }
    case 0x33: ++z->sp; return;
    case 0x34: {
        u16 hl = HL(z);
        wr(z, hl, inc8(z, rd(z, hl)));
        return;
    }
    case 0x35: {
        u16 hl = HL(z);
        wr(z, hl, dec8(z, rd(z, hl)));
        return;
    }
    case 0x36: {
        u8 n = fetch(z);
        wr(z, HL(z), n);
        return;
    }
    case 0x37:
        // SCF sets C, clears H and N, and takes Y and X from A.
        z->f = static_cast<u8>((z->f & (SF | ZF | PF)) | (z->a & (YF | XF)) | CF);
        return;
    case 0x38: jr_cond(z, z->f & CF); return;
    case 0x39: set_HL(z, add16(z, HL(z), z->sp)); return;
    case 0x3A: {
        u16 nn = fetch16(z);
        z->a = rd(z, nn);
        z->memptr = static_cast<u16>(nn + 1);
        return;
    }
    case 0x3B: --z->sp; return;
    case 0x3C: z->a = inc8(z, z->a); return;
    case 0x3D: z->a = dec8(z, z->a); return;
    case 0x3E: z->a = fetch(z); return;
    case 0x3F:
        // CCF moves the old carry up 4 bits into H, then toggles C. For example, C=1 gives H=1 and
        // C=0.
        z->f = static_cast<u8>(((z->f & (SF | ZF | PF | CF)) | ((z->f & CF) << 4) |
                                (z->a & (YF | XF))) ^ CF);
        return;

    LD_R_R(0x40, b)
    LD_R_R(0x48, c)
    LD_R_R(0x50, d)
    LD_R_R(0x58, e)
    LD_R_R(0x60, h)
    LD_R_R(0x68, l)
    case 0x70: wr(z, HL(z), z->b); return;
    case 0x71: wr(z, HL(z), z->c); return;
    case 0x72: wr(z, HL(z), z->d); return;
    case 0x73: wr(z, HL(z), z->e); return;
    case 0x74: wr(z, HL(z), z->h); return;
    case 0x75: wr(z, HL(z), z->l); return;
    // PC is already past the HALT byte. z80_exec_one then costs 4 T-states per call until
    // z80_take_irq clears halted.
    case 0x76: z->halted = 1; return;
    case 0x77: wr(z, HL(z), z->a); return;
    LD_R_R(0x78, a)

    ALU_R(0x80, add8)
    ALU_R(0x88, adc8)
    ALU_R(0x90, sub8)
    ALU_R(0x98, sbc8)
    ALU_R(0xA0, and8)
    ALU_R(0xA8, xor8)
    ALU_R(0xB0, or8)
    ALU_R(0xB8, cp8)

    case 0xC0: ret_cond(z, !(z->f & ZF)); return;
    case 0xC1: set_BC(z, pop(z)); return;
    case 0xC2: jp_cond(z, !(z->f & ZF)); return;
    case 0xC3: z->pc = z->memptr = fetch16(z); return;
    case 0xC4: call_cond(z, !(z->f & ZF)); return;
    case 0xC5: push(z, BC(z)); return;
    case 0xC6: add8(z, fetch(z)); return;
    case 0xC7: rst(z, 0x00); return;
    case 0xC8: ret_cond(z, z->f & ZF); return;
    case 0xC9: z->pc = z->memptr = pop(z); return;
    case 0xCA: jp_cond(z, z->f & ZF); return;
    case 0xCB: exec_cb(z); return;
    case 0xCC: call_cond(z, z->f & ZF); return;
    case 0xCD: {
        u16 nn = fetch16(z);
        push(z, z->pc);
        z->pc = z->memptr = nn;
        return;
    }
    case 0xCE: adc8(z, fetch(z)); return;
    case 0xCF: rst(z, 0x08); return;
    case 0xD0: ret_cond(z, !(z->f & CF)); return;
    case 0xD1: set_DE(z, pop(z)); return;
    case 0xD2: jp_cond(z, !(z->f & CF)); return;
    case 0xD3: {
        u8 n = fetch(z);
        z->out(z, n, z->a);
        z->memptr = static_cast<u16>(z->a << 8 | ((n + 1) & 0xFF));
        return;
    }
    case 0xD4: call_cond(z, !(z->f & CF)); return;
    case 0xD5: push(z, DE(z)); return;
    case 0xD6: sub8(z, fetch(z)); return;
    case 0xD7: rst(z, 0x10); return;
    case 0xD8: ret_cond(z, z->f & CF); return;
    case 0xD9: {
        u8 t[6];
        // The six bytes starting at c and at alt_c are swapped as one block. This relies on those
        // six register bytes being adjacent in the Z80 struct, with their alternates in matching
        // order.
        std::memcpy(t, &z->c, 6);
        std::memcpy(&z->c, &z->alt_c, 6);
        std::memcpy(&z->alt_c, t, 6);
        return;
    }
    case 0xDA: jp_cond(z, z->f & CF); return;
    case 0xDB: {
        u8 n = fetch(z);
        // memptr is computed from A before the input overwrites it: (A<<8 | n) + 1.
        z->memptr = static_cast<u16>((z->a << 8 | n) + 1);
        z->a = z->in(z, n);
        return;
    }
    case 0xDC: call_cond(z, z->f & CF); return;
    case 0xDD: exec_xy<&Z80::ix>(z); return;
    case 0xDE: sbc8(z, fetch(z)); return;
    case 0xDF: rst(z, 0x18); return;
    case 0xE0: ret_cond(z, !(z->f & PF)); return;
    case 0xE1: set_HL(z, pop(z)); return;
    case 0xE2: jp_cond(z, !(z->f & PF)); return;
    case 0xE3: {
        u16 hl = HL(z);
        ex_sp(z, hl);
        set_HL(z, hl);
        return;
    }
    case 0xE4: call_cond(z, !(z->f & PF)); return;
    case 0xE5: push(z, HL(z)); return;
    case 0xE6: and8(z, fetch(z)); return;
    case 0xE7: rst(z, 0x20); return;
    case 0xE8: ret_cond(z, z->f & PF); return;
    case 0xE9: z->pc = HL(z); return;
    case 0xEA: jp_cond(z, z->f & PF); return;
    case 0xEB: {
        u8 t = z->d; z->d = z->h; z->h = t;
        t = z->e; z->e = z->l; z->l = t;
        return;
    }
    case 0xEC: call_cond(z, z->f & PF); return;
    case 0xED: exec_ed(z); return;
    case 0xEE: xor8(z, fetch(z)); return;
    case 0xEF: rst(z, 0x28); return;
    case 0xF0: ret_cond(z, !(z->f & SF)); return;
    case 0xF1: set_AF(z, pop(z)); return;
    case 0xF2: jp_cond(z, !(z->f & SF)); return;
    // DI also cancels an EI whose enable has not yet taken effect.
    case 0xF3: z->iff1 = z->iff2 = 0; z->ei_delay = 0; return;
    case 0xF4: call_cond(z, !(z->f & SF)); return;
    case 0xF5: push(z, AF(z)); return;
    case 0xF6: or8(z, fetch(z)); return;
    case 0xF7: rst(z, 0x30); return;
    case 0xF8: ret_cond(z, z->f & SF); return;
    case 0xF9: z->sp = HL(z); return;
    case 0xFA: jp_cond(z, z->f & SF); return;
    // EI only sets ei_delay. z80_exec_one sets both interrupt flip-flops once this instruction has
    // finished.
    case 0xFB: z->ei_delay = 1; return;
    case 0xFC: call_cond(z, z->f & SF); return;
    case 0xFD: exec_xy<&Z80::iy>(z); return;
    case 0xFE: cp8(z, fetch(z)); return;
    case 0xFF: rst(z, 0x38); return;
    // All 256 opcodes have a case, so this point is never reached.
    default: __builtin_unreachable();
    }
}

#undef LD_R_R
#undef ALU_R

// Out-of-line copy for the prefix pages and mode 0 interrupts; the
// instruction loop gets the page inlined.
void exec_op(Z80* z, u8 op) { exec_main(z, op); }

}  // namespace

// ---------------------------------------------------------------------------
// Public interface

void z80_set_callbacks(Z80* core, Z80ReadFn read, Z80WriteFn write, Z80InFn in, Z80OutFn out,
                       void* user)
{
    // Only the bus callbacks and the user pointer are replaced; the register state is untouched.
    core->read = read;
    core->write = write;
    core->in = in;
    core->out = out;
    core->user = user;
}

void z80_init(Z80* core, Z80ReadFn read, Z80WriteFn write, Z80InFn in, Z80OutFn out, void* user)
{
    // After zeroing everything, SP and AF become 0xFFFF. z80_reset leaves SP, A and F alone, so
    // these values survive it.
    std::memset(core, 0, sizeof *core);
    z80_set_callbacks(core, read, write, in, out, user);
    core->sp = 0xFFFF;
    core->a = core->f = 0xFF;
    z80_reset(core);
}

void z80_reset(Z80* core)
{
    // Clears PC, I, R, the interrupt mode, both flip-flops, the halt state and both pending
    // requests. irq_data becomes 0xFF, which IM 0 runs as RST 0x38.
    core->pc = 0;
    core->i = 0;
    core->r = 0;
    core->im = 0;
    core->iff1 = core->iff2 = 0;
    core->halted = 0;
    core->irq_pending = 0;
    core->nmi_pending = 0;
    core->ei_delay = 0;
    core->irq_data = 0xFF;
}

int z80_base_cycles(Z80* core)
{
    // Predicts the base T-states of the next instruction without running it or changing registers;
    // it only reads through the read callback. Conditional extras are not included. For example,
    // DD CB d op reads its opcode at PC+3 and gives 20 for BIT and 23 otherwise.
    if (core->halted) return 4;
    u16 pc = core->pc;
    u8 op = rd(core, pc);
    switch (op) {
    case 0xCB: {
        u8 x = rd(core, static_cast<u16>(pc + 1));
        if ((x & 7) != 6) return 8;
        return (x >> 6) == 1 ? 12 : 15;
    }
    case 0xED: return k_cycles_ed[rd(core, static_cast<u16>(pc + 1))];
    case 0xDD:
    case 0xFD: {
        u8 y = rd(core, static_cast<u16>(pc + 1));
        if (y == 0xCB) return (rd(core, static_cast<u16>(pc + 3)) >> 6) == 1 ? 20 : 23;
        return k_cycles_xy[y];
    }
    default: return k_cycles_main[op];
    }
}

int z80_take_irq(Z80* core)
{
    // Returns 0 when no request is pending or iff1 is clear. Otherwise it clears both flip-flops,
    // leaves the halt state, drops the request and steps R.
    if (!core->irq_pending || !core->iff1) return 0;
    core->iff1 = core->iff2 = 0;
    core->halted = 0;
    core->irq_pending = 0;
    inc_r(core);
    switch (core->im) {
    case 1:
        // IM 1 costs 13 T-states: it pushes PC and jumps to 0x0038.
        core->cycles += 13;
        rst(core, 0x0038);
        break;
    case 2: {
        core->cycles += 19;
        // In IM 2 the vector is read at I<<8 | irq_data, low byte first. For example, I=0x80 with
        // data 0xFF reads 0x80FF and 0x8100.
        u16 vector = rd16(core, static_cast<u16>(core->i << 8 | core->irq_data));
        push(core, core->pc);
        core->pc = core->memptr = vector;
        break;
    }
    default: {
        // The byte on the bus runs as an opcode (normally an RST); the
        // acknowledge cycle and the opcode together cost 11 T-states.
        std::uint64_t start = core->cycles;
        exec_op(core, core->irq_data);
        // Whatever exec_op added is discarded, so the whole acknowledge costs exactly 11 T-states.
        core->cycles = start + 11;
        break;
    }
    }
    return 1;
}

int z80_exec_one(Z80* core)
{
    // While halted, each call costs 4 T-states and steps R. PC does not move.
    if (core->halted) {
        core->cycles += 4;
        inc_r(core);
    } else {
        exec_main(core, fetch_op(core));
    }
    // ei_delay is set only when the instruction just run was EI. The flip-flops are set after it
    // completes, and 1 tells the caller that this call enabled interrupts.
    if (core->ei_delay) {
        core->iff1 = core->iff2 = 1;
        core->ei_delay = 0;
        return 1;
    }
    return 0;
}
