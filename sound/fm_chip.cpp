// FM chip core: envelope generator, phase generator, operators, algorithms,
// LFO, DAC and the two output stages. All arithmetic is integer at the
// chip's widths: 20-bit phase, 10-bit phase into a 256-entry quarter-wave
// log-sine table (12 bits), 10-bit envelope attenuation, a 256-entry
// exponent table giving 14-bit signed operator outputs, 14-bit channel sums
// and a 9-bit DAC.
#include "sound/fm_chip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

struct Tables {
    uint16_t logsin[256];  // -log2(sin) of a quarter wave, 8 fractional bits
    uint32_t wave[1024];   // logsin by 10-bit phase, sign in bit 31
    uint16_t exp13[256];   // 2^-(x/256) scaled to 13 bits, by fraction x
    uint8_t eg_inc[64][8]; // envelope step per rate and 8-tick position
    uint8_t eg_shift[64];  // rate's tick divider as a power of two

    Tables() {
        const double pi = 3.14159265358979323846;
        for (int i = 0; i < 256; ++i) {
            double s = std::sin((2 * i + 1) * pi / 1024.0);
            logsin[i] = static_cast<uint16_t>(std::lround(-std::log2(s) * 256.0));
            // 10-bit table entry for fraction f: round((2^(f/256) - 1) * 1024);
            // output = ((entry(255 - x) | 1024) << 2) >> (level >> 8).
            long e = std::lround((std::exp2((255 - i) / 256.0) - 1.0) * 1024.0);
            exp13[i] = static_cast<uint16_t>(((e & 0x3FF) | 0x400) << 2);
        }
        for (int p = 0; p < 1024; ++p) {
            int idx = p & 0xFF;
            if (p & 0x100) idx ^= 0xFF;
            wave[p] = logsin[idx] | ((p & 0x200) ? 0x80000000u : 0u);
        }
        // Below rate 48 the patterns select ticks at which the level moves
        // by 1; from 48 up every tick moves it by 1, 2, 4 or 8.
        static const uint8_t low[4][8] = {{0, 1, 0, 1, 0, 1, 0, 1},
                                          {0, 1, 0, 1, 1, 1, 0, 1},
                                          {0, 1, 1, 1, 0, 1, 1, 1},
                                          {0, 1, 1, 1, 1, 1, 1, 1}};
        static const uint8_t high[4][8] = {{1, 1, 1, 1, 1, 1, 1, 1},
                                           {1, 1, 1, 2, 1, 1, 1, 2},
                                           {1, 2, 1, 2, 1, 2, 1, 2},
                                           {1, 2, 2, 2, 1, 2, 2, 2}};
        for (int r = 0; r < 64; ++r) {
            eg_shift[r] = static_cast<uint8_t>(r < 44 ? 11 - r / 4 : 0);
            for (int s = 0; s < 8; ++s) {
                uint8_t v;
                if (r < 2)
                    v = 0;
                else if (r < 48)
                    v = low[r & 3][s];
                else if (r < 60)
                    v = static_cast<uint8_t>(high[r & 3][s] << ((r - 48) / 4));
                else
                    v = 8;
                eg_inc[r][s] = v;
            }
        }
    }
};

const Tables g_tab;

// Detune offsets of the phase generator, by detune magnitude and key code.
constexpr uint8_t kDetune[4][32] = {
    {0},
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2,
     2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 8, 8},
    {1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5,
     5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 16, 16, 16},
    {2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7,
     8, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 20, 22, 22, 22, 22},
};

// LFO step period in samples per LFO frequency setting (128 steps a cycle).
constexpr uint8_t kLfoPeriod[8] = {108, 77, 71, 67, 62, 44, 8, 5};

// AMS: right shift of the 0..126 AM depth (0 dB, 1.4 dB, 5.9 dB, 11.8 dB).
constexpr uint8_t kAmsShift[4] = {8, 3, 1, 0};

// PMS: peak frequency deviation in sixteenths of the F-number's top seven
// bits, on a 12-bit F-number (about 0, 3.4, 6.7, 10, 14, 20, 40, 80 cents).
constexpr uint8_t kPmsDepth[8] = {0, 1, 2, 3, 4, 6, 12, 24};

// Register slot (offset / 4) to operator in chain order: the slots are
// laid out S1, S3, S2, S4.
constexpr uint8_t kSlotToOp[4] = {0, 2, 1, 3};

inline unsigned key_code(unsigned fnum, unsigned block) {
    unsigned f11 = (fnum >> 10) & 1, f10 = (fnum >> 9) & 1, f9 = (fnum >> 8) & 1,
             f8 = (fnum >> 7) & 1;
    unsigned n3 = f11 ? (f10 | f9 | f8) : (f10 & f9 & f8);
    return (block << 2) | (f11 << 1) | n3;
}

inline uint8_t eff_rate(unsigned r2, unsigned ksv) {
    if (r2 == 0) return 0;
    unsigned r = r2 + ksv;
    return static_cast<uint8_t>(r > 63 ? 63 : r);
}

// One operator: phase (10 bits) plus modulation through the log-sine and
// exponent tables, attenuated by env (10 bits). Result is 14-bit signed.
// env4 is the attenuation already in log-sine units (x 4). (The shift
// reaches at most 24, so levels past 13 x 256 give 0.)
inline int32_t op_out4(const Tables& t, uint32_t phase20, int32_t mod, unsigned env4) {
    uint32_t w = t.wave[((phase20 >> 10) + static_cast<unsigned>(mod)) & 0x3FF];
    unsigned level = (w & 0xFFFF) + env4;
    int32_t v = static_cast<int32_t>(t.exp13[level & 0xFF] >> (level >> 8));
    int32_t neg = static_cast<int32_t>(w) >> 31;
    return (v ^ neg) - neg;
}

// ---- byte image helpers -------------------------------------------------
constexpr uint32_t kImageMagic = 0x31434D46;  // "FMC1"
constexpr uint32_t kImageVersion = 1;

struct Writer {
    std::vector<uint8_t>& b;
    void u8(unsigned v) { b.push_back(static_cast<uint8_t>(v)); }
    void u16(unsigned v) { u8(v & 0xFF); u8((v >> 8) & 0xFF); }
    void u32(uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); }
};

struct Reader {
    const uint8_t* p;
    size_t n, pos = 0;
    bool ok = true;
    uint32_t u8() {
        if (pos >= n) { ok = false; return 0; }
        return p[pos++];
    }
    uint32_t u16() { uint32_t lo = u8(); return lo | (u8() << 8); }
    uint32_t u32() { uint32_t lo = u16(); return lo | (u16() << 16); }
};

}  // namespace

// ---------------------------------------------------------------------------

void FmChip::reset() {
    std::memset(regs_, 0, sizeof regs_);
    std::memset(ch_, 0, sizeof ch_);
    std::memset(phase_, 0, sizeof phase_);
    std::memset(inc_, 0, sizeof inc_);
    std::memset(sp_fnum_, 0, sizeof sp_fnum_);
    std::memset(sp_block_, 0, sizeof sp_block_);
    addr_ = 0;
    addr_part_ = 0;
    latch_[0] = latch_[1] = 0;
    latch_sp_ = 0;
    lfo_on_ = lfo_rate_ = lfo_cnt_ = lfo_sub_ = 0;
    ch3_special_ = 0;
    dac_on_ = dac_data_ = 0;
    eg_div_ = 0;
    eg_timer_ = 0;
    env_dirty_ = 1;
    for (auto& c : ch_) {
        for (auto& o : c.op) {
            o.atten = 0x3FF;
            o.state = kRelease;
            refresh_eg_out(o);
        }
    }
    for (unsigned part = 0; part < 2; ++part)
        for (unsigned r = 0xB4; r <= 0xB6; ++r) {
            regs_[part][r] = 0xC0;
            apply_reg(part, static_cast<uint8_t>(r), 0xC0);
        }
    for (unsigned c = 0; c < 6; ++c) update_channel(c);
}

void FmChip::write(uint8_t port, uint8_t value) {
    if (port > 3) return;
    env_dirty_ = 1;
    if ((port & 1) == 0) {
        addr_ = value;
        addr_part_ = port >> 1;
        return;
    }
    write_reg(addr_part_, addr_, value);
}

void FmChip::write_reg(unsigned part, uint8_t r, uint8_t v) {
    if (r < 0x30) {
        if (part != 0) return;
        regs_[0][r] = v;
        if (r == 0x28) {
            unsigned sel = v & 7;
            if ((sel & 3) == 3) return;
            key_on_off((sel & 3) + (sel & 4 ? 3 : 0), v >> 4);
        } else {
            apply_reg(0, r, v);
        }
        return;
    }
    regs_[part][r] = v;
    unsigned c = r & 3;
    if (c == 3) return;
    unsigned ch = c + part * 3;
    if (r < 0xA0) {
        apply_reg(part, r, v);
        update_channel(ch);
        return;
    }
    switch (r & 0xFC) {
    case 0xA0:
        ch_[ch].fnum = static_cast<uint16_t>(((latch_[part] & 7) << 8) | v);
        ch_[ch].block = (latch_[part] >> 3) & 7;
        update_channel(ch);
        break;
    case 0xA4:
        latch_[part] = v;
        break;
    case 0xA8:
        if (part == 0) {
            // $A8 -> S3, $A9 -> S1, $AA -> S2
            static const uint8_t which[3] = {2, 0, 1};
            sp_fnum_[which[c]] = static_cast<uint16_t>(((latch_sp_ & 7) << 8) | v);
            sp_block_[which[c]] = (latch_sp_ >> 3) & 7;
            update_channel(2);
        }
        break;
    case 0xAC:
        if (part == 0) latch_sp_ = v;
        break;
    default:
        apply_reg(part, r, v);
        update_channel(ch);
        break;
    }
}

// Register effects that depend only on the value (no key events, no
// frequency commits): used by writes and when rebuilding from an image.
void FmChip::apply_reg(unsigned part, uint8_t r, uint8_t v) {
    if (r < 0x30) {
        if (part != 0) return;
        switch (r) {
        case 0x22:
            lfo_on_ = (v >> 3) & 1;
            lfo_rate_ = v & 7;
            if (!lfo_on_) {
                lfo_cnt_ = 0;
                lfo_sub_ = 0;
            }
            for (auto& c : ch_) c.pm_dirty = 1;
            break;
        case 0x27: {
            uint8_t sp = (v & 0xC0) ? 1 : 0;
            if (sp != ch3_special_) {
                ch3_special_ = sp;
                update_channel(2);
            }
            break;
        }
        case 0x2A: dac_data_ = v; break;
        case 0x2B: dac_on_ = v >> 7; break;
        default: break;
        }
        return;
    }
    unsigned c = r & 3;
    if (c == 3) return;
    Channel& ch = ch_[c + part * 3];
    if (r < 0xA0) {
        Op& o = ch.op[kSlotToOp[(r >> 2) & 3]];
        switch (r & 0xF0) {
        case 0x30: o.dt = (v >> 4) & 7; o.mul = v & 15; break;
        case 0x40: o.tl3 = static_cast<uint16_t>((v & 0x7F) << 3); refresh_eg_out(o); break;
        case 0x50: o.ks = v >> 6; o.ar = v & 31; break;
        case 0x60:
            o.am_on = v >> 7;
            o.am_mask = o.am_on ? 0xFFFF : 0;
            o.d1r = v & 31;
            break;
        case 0x70: o.d2r = v & 31; break;
        case 0x80: {
            unsigned sl = v >> 4;
            if (sl == 15) sl = 31;
            o.sl = static_cast<uint16_t>(sl << 5);
            o.rr = v & 15;
            break;
        }
        case 0x90: o.ssg = v & 15; refresh_eg_out(o); break;
        default: break;
        }
        return;
    }
    if ((r & 0xFC) == 0xB0) {
        ch.fb = (v >> 3) & 7;
        ch.alg = v & 7;
    } else if ((r & 0xFC) == 0xB4) {
        ch.pan_l = v >> 7;
        ch.pan_r = (v >> 6) & 1;
        ch.ams = (v >> 4) & 3;
        ch.pms = v & 7;
        ch.pm_dirty = 1;
    }
}

void FmChip::key_on_off(unsigned ch, uint8_t mask) {
    Channel& c = ch_[ch];
    for (unsigned i = 0; i < 4; ++i) {
        Op& o = c.op[i];
        uint8_t on = (mask >> i) & 1;
        if (on && !o.key) {
            phase_[i][ch] = 0;
            o.ssg_inv = 0;
            o.state = kAttack;
            if (o.rate[kAttack] >= 62) {
                o.atten = 0;
                o.state = kDecay;
            }
        } else if (!on && o.key) {
            if ((o.ssg & 8) && o.state != kRelease && (((o.ssg >> 2) & 1) ^ o.ssg_inv))
                o.atten = static_cast<uint16_t>((0x200 - o.atten) & 0x3FF);
            o.ssg_inv = 0;
            o.state = kRelease;
        }
        o.key = on;
        refresh_eg_out(o);
    }
}

// The envelope's output before AM: SSG-EG's inverted shapes, then TL.
void FmChip::refresh_eg_out(Op& o) {
    unsigned a = o.atten;
    if ((o.ssg & 8) && o.state != kRelease && (((o.ssg >> 2) & 1) ^ o.ssg_inv))
        a = (0x200 - a) & 0x3FF;
    a += o.tl3;
    o.eg_out = static_cast<uint16_t>(a > 0x3FF ? 0x3FF : a);
}

// Recomputes key codes, envelope rates and phase increments of a channel's
// operators from its registers, frequency and the current PM step.
void FmChip::update_channel(unsigned ch) {
    Channel& c = ch_[ch];
    int pm_step = -1;
    if (lfo_on_ && c.pms) {
        unsigned s = lfo_cnt_ >> 2;  // 0..31
        unsigned q = s & 7;
        if (s & 8) q = 7 - q;
        pm_step = static_cast<int>((s & 16) ? 16 + q : q);
    }
    c.pm_dirty = 0;
    for (unsigned i = 0; i < 4; ++i) {
        Op& o = c.op[i];
        unsigned fnum = c.fnum, block = c.block;
        if (ch == 2 && ch3_special_ && i < 3) {
            fnum = sp_fnum_[i];
            block = sp_block_[i];
        }
        o.kc = static_cast<uint8_t>(key_code(fnum, block));
        unsigned ksv = o.kc >> (3 - o.ks);
        o.rate[kAttack] = eff_rate(o.ar * 2u, ksv);
        o.rate[kDecay] = eff_rate(o.d1r * 2u, ksv);
        o.rate[kSustain] = eff_rate(o.d2r * 2u, ksv);
        o.rate[kRelease] = eff_rate(o.rr * 4u + 2, ksv);

        // 12-bit F-number (one extra fractional bit) with the PM offset.
        int32_t f2 = static_cast<int32_t>(fnum << 1);
        if (pm_step >= 0) {
            unsigned q = static_cast<unsigned>(pm_step) & 15;
            int32_t off = static_cast<int32_t>(((fnum >> 4) * kPmsDepth[c.pms] * q) / 112);
            f2 += (pm_step & 16) ? -off : off;
        }
        uint32_t base = ((static_cast<uint32_t>(f2) & 0xFFF) << block) >> 2;
        int32_t d = kDetune[o.dt & 3][o.kc];
        if (o.dt & 4) d = -d;
        base = (base + static_cast<uint32_t>(d)) & 0x1FFFF;
        uint32_t inc = o.mul ? base * o.mul : base >> 1;
        inc_[i][ch] = inc & 0xFFFFF;
    }
}

// One envelope tick (every third sample); rates below fire_min do not move
// on this tick.
void FmChip::eg_tick(Op& o, unsigned fire_min) {
    const uint16_t atten0 = o.atten;
    const uint8_t state0 = o.state, inv0 = o.ssg_inv;
    eg_step(o, fire_min);
    if (o.atten != atten0 || o.state != state0 || o.ssg_inv != inv0) {
        refresh_eg_out(o);
        env_dirty_ = 1;
    }
}

void FmChip::eg_step(Op& o, unsigned fire_min) const {
    const Tables& t = g_tab;
    if (o.state == kAttack && o.atten == 0) o.state = kDecay;
    if (o.state == kDecay && o.atten >= o.sl) o.state = kSustain;

    const bool ssg = (o.ssg & 8) != 0;
    if (ssg && o.key && o.state != kRelease && o.state != kAttack && o.atten >= 0x200) {
        if (o.ssg & 1) {  // hold
            if (o.ssg & 2) o.ssg_inv = 1;
            o.atten = (((o.ssg >> 2) & 1) ^ o.ssg_inv) ? 0x200 : 0x3FF;
        } else {          // repeat, alternating or not
            if (o.ssg & 2) o.ssg_inv ^= 1;
            o.state = kAttack;
            if (o.rate[kAttack] >= 62) {
                o.atten = 0;
                o.state = kDecay;
            }
        }
    }

    unsigned rate = o.rate[o.state];
    if (rate < fire_min) return;
    unsigned shift = t.eg_shift[rate];
    unsigned inc = t.eg_inc[rate][(eg_timer_ >> shift) & 7];

    if (o.state == kAttack) {
        if (rate >= 62) {
            o.atten = 0;
        } else if (inc) {
            int a = o.atten;
            a += (~a * static_cast<int>(inc)) >> 4;
            o.atten = static_cast<uint16_t>(a < 0 ? 0 : a);
        }
        return;
    }
    if (!inc) return;
    if (ssg) {
        // SSG-EG moves four times as fast and stops at the half-way level.
        if (o.state == kRelease && o.atten >= 0x200) {
            o.atten = 0x3FF;
        } else if (o.atten < 0x200) {
            unsigned a = o.atten + 4 * inc;
            o.atten = static_cast<uint16_t>(a > 0x200 ? 0x200 : a);
        }
        return;
    }
    unsigned a = o.atten + inc;
    o.atten = static_cast<uint16_t>(a > 0x3FF ? 0x3FF : a);
}

// Algorithm routing: for operators S2..S4, which earlier outputs (S1..S3)
// are summed into its modulation input, and which operators are carriers.
// Masks are all ones or zero so the routing needs no branches.
struct Routing {
    int32_t mod[4][3];
    int32_t carrier[4];
};
constexpr int32_t X = -1;
constexpr Routing kRouting[8] = {
    {{{0, 0, 0}, {X, 0, 0}, {0, X, 0}, {0, 0, X}}, {0, 0, 0, X}},  // S1>S2>S3>S4
    {{{0, 0, 0}, {0, 0, 0}, {X, X, 0}, {0, 0, X}}, {0, 0, 0, X}},  // (S1+S2)>S3>S4
    {{{0, 0, 0}, {0, 0, 0}, {0, X, 0}, {X, 0, X}}, {0, 0, 0, X}},  // (S1+(S2>S3))>S4
    {{{0, 0, 0}, {X, 0, 0}, {0, 0, 0}, {0, X, X}}, {0, 0, 0, X}},  // ((S1>S2)+S3)>S4
    {{{0, 0, 0}, {X, 0, 0}, {0, 0, 0}, {0, 0, X}}, {0, X, 0, X}},  // (S1>S2)+(S3>S4)
    {{{0, 0, 0}, {X, 0, 0}, {X, 0, 0}, {X, 0, 0}}, {0, X, X, X}},  // S1>(S2,S3,S4)
    {{{0, 0, 0}, {X, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {0, X, X, X}},  // (S1>S2)+S3+S4
    {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {X, X, X, X}},  // S1+S2+S3+S4
};

void FmChip::generate(int32_t* out, Output stage) {
    const Tables& t = g_tab;
    // LFO: 128 steps a cycle; stopped and held at 0 while disabled.
    if (lfo_on_) {
        if (++lfo_sub_ >= kLfoPeriod[lfo_rate_]) {
            lfo_sub_ = 0;
            lfo_cnt_ = (lfo_cnt_ + 1) & 0x7F;
            if ((lfo_cnt_ & 3) == 0)
                for (auto& c : ch_) c.pm_dirty |= c.pms != 0;
            env_dirty_ = 1;
        }
    }
    // AM: triangle 0..126 over the LFO cycle.
    unsigned am = (lfo_cnt_ & 0x40) ? ((lfo_cnt_ & 0x3F) ^ 0x3F) : (lfo_cnt_ & 0x3F);
    am <<= 1;

    if (++eg_div_ >= 3) {
        eg_div_ = 0;
        ++eg_timer_;
        // A rate with tick divider 2^shift moves when the counter's low
        // shift bits are zero.
        unsigned tz = eg_timer_ ? static_cast<unsigned>(__builtin_ctz(eg_timer_)) : 32;
        unsigned fire_min = tz >= 11 ? 0 : 4 * (11 - tz);
        for (auto& c : ch_)
            for (auto& o : c.op) {
                // Fast path: no SSG-EG and a rate that does not move on this
                // tick; only the phase changes that the level calls for.
                if (!(o.ssg & 8)) {
                    uint8_t st = o.state;
                    if (st < kSustain) {
                        if (st == kAttack && o.atten == 0) st = kDecay;
                        if (st == kDecay && o.atten >= o.sl) st = kSustain;
                    }
                    if (o.rate[st] < fire_min) {
                        o.state = st;
                        continue;
                    }
                }
                eg_tick(o, fire_min);
            }
    }
    for (unsigned i = 0; i < 6; ++i)
        if (ch_[i].pm_dirty) update_channel(i);

    // Operators stage by stage across the six channels (independent work
    // side by side), S1 with its feedback first.
    if (env_dirty_) {
        env_dirty_ = 0;
        for (unsigned i = 0; i < 6; ++i) {
            const Channel& c = ch_[i];
            const unsigned am_att = am >> kAmsShift[c.ams];
            for (unsigned k = 0; k < 4; ++k) {
                unsigned a = c.op[k].eg_out + (am_att & c.op[k].am_mask);
                env_[k][i] = static_cast<uint16_t>((a > 0x3FF ? 0x3FF : a) << 2);
            }
        }
    }
    const auto& env = env_;
    int32_t o[4][6];
    for (unsigned i = 0; i < 6; ++i) {
        Channel& c = ch_[i];
        int32_t fbm = c.fb ? (c.fb_prev[0] + c.fb_prev[1]) >> (10 - c.fb) : 0;
        o[0][i] = op_out4(t, phase_[0][i], fbm, env[0][i]);
        c.fb_prev[1] = c.fb_prev[0];
        c.fb_prev[0] = o[0][i];
    }
#pragma GCC unroll 6
    for (unsigned i = 0; i < 6; ++i) {
        const int32_t* m = kRouting[ch_[i].alg].mod[1];
        o[1][i] = op_out4(t, phase_[1][i], (o[0][i] & m[0]) >> 1, env[1][i]);
    }
#pragma GCC unroll 6
    for (unsigned i = 0; i < 6; ++i) {
        const int32_t* m = kRouting[ch_[i].alg].mod[2];
        int32_t mod = ((o[0][i] & m[0]) + (o[1][i] & m[1])) >> 1;
        o[2][i] = op_out4(t, phase_[2][i], mod, env[2][i]);
    }
#pragma GCC unroll 6
    for (unsigned i = 0; i < 6; ++i) {
        const int32_t* m = kRouting[ch_[i].alg].mod[3];
        int32_t mod = ((o[0][i] & m[0]) + (o[1][i] & m[1]) + (o[2][i] & m[2])) >> 1;
        o[3][i] = op_out4(t, phase_[3][i], mod, env[3][i]);
    }

    for (unsigned k = 0; k < 4; ++k)
        for (unsigned i = 0; i < 6; ++i) phase_[k][i] = (phase_[k][i] + inc_[k][i]) & 0xFFFFF;

    int32_t l = 0, r = 0;
    for (unsigned i = 0; i < 6; ++i) {
        Channel& c = ch_[i];
        const int32_t* cm = kRouting[c.alg].carrier;
        int32_t s = (o[0][i] & cm[0]) + (o[1][i] & cm[1]) + (o[2][i] & cm[2]) + (o[3][i] & cm[3]);
        s = std::clamp(s, -8192, 8191);  // 14-bit channel sum
        if (i == 5 && dac_on_) s = (static_cast<int32_t>(dac_data_) - 128) << 6;
        int32_t code = s >> 5;  // 9-bit DAC code
        int32_t lc = c.pan_l ? code : 0;
        int32_t rc = c.pan_r ? code : 0;
        if (stage == Output::ym2612) {
            // Ladder DAC: non-negative codes come out one step higher, so
            // the zero crossing has a two-step gap and silent or unrouted
            // channels still contribute one step.
            lc += lc >= 0;
            rc += rc >= 0;
        }
        l += lc * 32;
        r += rc * 32;
    }
    out[0] = l;
    out[1] = r;
}

// ---- state image ------------------------------------------------------------

void FmChip::save(std::vector<uint8_t>& out) const {
    out.clear();
    Writer w{out};
    w.u32(kImageMagic);
    w.u32(kImageVersion);
    for (unsigned p = 0; p < 2; ++p)
        for (unsigned r = 0; r < 256; ++r) w.u8(regs_[p][r]);
    for (unsigned i = 0; i < 3; ++i) {
        w.u16(sp_fnum_[i]);
        w.u8(sp_block_[i]);
    }
    w.u8(addr_);
    w.u8(addr_part_);
    w.u8(latch_[0]);
    w.u8(latch_[1]);
    w.u8(latch_sp_);
    w.u8(lfo_cnt_);
    w.u8(lfo_sub_);
    w.u8(eg_div_);
    w.u32(eg_timer_);
    for (unsigned ch = 0; ch < 6; ++ch) {
        const Channel& c = ch_[ch];
        w.u16(c.fnum);
        w.u8(c.block);
        w.u32(static_cast<uint32_t>(c.fb_prev[0]));
        w.u32(static_cast<uint32_t>(c.fb_prev[1]));
        for (unsigned i = 0; i < 4; ++i) {
            const Op& o = c.op[i];
            w.u32(phase_[i][ch]);
            w.u16(o.atten);
            w.u8(o.state);
            w.u8(o.key);
            w.u8(o.ssg_inv);
        }
    }
}

std::vector<uint8_t> FmChip::save() const {
    std::vector<uint8_t> v;
    save(v);
    return v;
}

bool FmChip::load(const uint8_t* data, size_t size) {
    if (!data || size > kMaxStateBytes) return false;
    Reader rd{data, size};
    if (rd.u32() != kImageMagic || rd.u32() != kImageVersion) return false;

    // Decode into a scratch chip; only a fully valid image replaces this one.
    FmChip n;
    for (unsigned p = 0; p < 2; ++p)
        for (unsigned r = 0; r < 256; ++r) n.regs_[p][r] = static_cast<uint8_t>(rd.u8());
    bool ok = true;
    for (unsigned i = 0; i < 3; ++i) {
        n.sp_fnum_[i] = static_cast<uint16_t>(rd.u16());
        n.sp_block_[i] = static_cast<uint8_t>(rd.u8());
        ok &= n.sp_fnum_[i] <= 0x7FF && n.sp_block_[i] <= 7;
    }
    n.addr_ = static_cast<uint8_t>(rd.u8());
    n.addr_part_ = static_cast<uint8_t>(rd.u8());
    n.latch_[0] = static_cast<uint8_t>(rd.u8());
    n.latch_[1] = static_cast<uint8_t>(rd.u8());
    n.latch_sp_ = static_cast<uint8_t>(rd.u8());
    uint32_t lfo_cnt = rd.u8(), lfo_sub = rd.u8(), eg_div = rd.u8();
    n.eg_timer_ = rd.u32();
    ok &= n.addr_part_ <= 1 && lfo_cnt < 128 && lfo_sub < 128 && eg_div < 3;
    for (unsigned ch = 0; ch < 6; ++ch) {
        Channel& c = n.ch_[ch];
        c.fnum = static_cast<uint16_t>(rd.u16());
        c.block = static_cast<uint8_t>(rd.u8());
        c.fb_prev[0] = static_cast<int32_t>(rd.u32());
        c.fb_prev[1] = static_cast<int32_t>(rd.u32());
        ok &= c.fnum <= 0x7FF && c.block <= 7;
        ok &= c.fb_prev[0] >= -8192 && c.fb_prev[0] <= 8191;
        ok &= c.fb_prev[1] >= -8192 && c.fb_prev[1] <= 8191;
        for (unsigned i = 0; i < 4; ++i) {
            Op& o = c.op[i];
            n.phase_[i][ch] = rd.u32();
            o.atten = static_cast<uint16_t>(rd.u16());
            o.state = static_cast<uint8_t>(rd.u8());
            o.key = static_cast<uint8_t>(rd.u8());
            o.ssg_inv = static_cast<uint8_t>(rd.u8());
            ok &= n.phase_[i][ch] <= 0xFFFFF && o.atten <= 0x3FF && o.state <= kRelease &&
                  o.key <= 1 && o.ssg_inv <= 1;
        }
    }
    if (!rd.ok || !ok || rd.pos != size) return false;

    // Rebuild everything derived from the registers.
    for (unsigned p = 0; p < 2; ++p)
        for (unsigned r = 0x20; r < 0xB8; ++r) {
            if (r == 0x28 || (r & 0xF0) == 0xA0) continue;
            n.apply_reg(p, static_cast<uint8_t>(r), n.regs_[p][r]);
        }
    n.lfo_cnt_ = static_cast<uint8_t>(lfo_cnt);
    n.lfo_sub_ = static_cast<uint8_t>(lfo_sub);
    n.eg_div_ = static_cast<uint8_t>(eg_div);
    for (unsigned c = 0; c < 6; ++c) n.update_channel(c);
    for (auto& c : n.ch_)
        for (auto& o : c.op) refresh_eg_out(o);
    n.env_dirty_ = 1;
    *this = n;
    return true;
}
