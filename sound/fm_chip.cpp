// FM chip core: envelope generator, phase generator, operators, algorithms,
// LFO, DAC and the two output stages. All arithmetic is integer at the
// chip's widths: 20-bit phase, 10-bit phase into a 256-entry quarter-wave
// log-sine table (12 bits), 10-bit envelope attenuation, a 256-entry
// exponent table giving 14-bit signed operator outputs, 9-bit channel sums
// and a 9-bit DAC.
//
// The chip computes its 24 operator slots one after another within each
// sample, in the order S1, S3, S2, S4 of all six channels, and the stages
// of a slot (envelope step, envelope output, operator, phase step) at fixed
// offsets from each other. At sample resolution that pipeline shows as:
// - an operator's envelope output and phase come from before this sample's
//   envelope step, which takes effect from the next sample on (here: each
//   sample first finishes the envelope and phase steps of the sample before,
//   with the key as written now);
// - S1 sees a key change one sample after S2-S4 (channel 2 one sample later
//   than the other channels);
// - inside an algorithm, S2 and S4 take S1's output of this sample, S3 takes
//   S1's and S2's output of the sample before, S4 takes S3's output of this
//   sample and S2's of the sample before;
// - channels 2, 4 and 6 see the LFO and the envelope clock one sample after
//   channels 1, 3 and 5;
// - each carrier adds its output shifted down to 9 bits to the channel sum,
//   limited to -256..255 after each addition, in the order S1, S3, S2, S4.
#include "sound/fm_chip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Envelope increment table columns: the step counter's lock as
// (lowest set bit + 1) x 4 + two low bits; 13 x 4 of them.
constexpr unsigned kEgLocks = 52;

struct Tables {
    uint16_t logsin[256];  // -log2(sin) of a quarter wave, 8 fractional bits
    uint32_t wave[1024];   // logsin by 10-bit phase, sign in bit 31
    uint16_t exp13[256];   // 2^-(x/256) scaled to 13 bits, by fraction x
    // Envelope increment exponent (0: none; e: decay by 2^(e-1), attack by
    // (~level x 2^e) / 32) per effective rate and counter lock.
    uint8_t eg_inc[64][kEgLocks];
    uint64_t eg_moves[64];  // bit per counter lock: eg_inc is not 0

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
        // Below rate 48 a rate of group g = rate / 4 moves by one step on the
        // clocks whose counter has its lowest set bit at 11 - g, and, when
        // rate bit 1 / bit 0 is set, also at 12 - g / 13 - g. From 48 up every
        // clock moves, by an amount that grows with the group and, within
        // it, follows the counter's two low bits.
        static const uint8_t fine[4][4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 1, 0}, {1, 1, 1, 0}};
        std::memset(eg_moves, 0, sizeof eg_moves);
        for (unsigned r = 0; r < 64; ++r)
            for (unsigned lock = 0; lock < kEgLocks; ++lock) {
                const unsigned shift = lock >> 2, low = lock & 3, g = r >> 2;
                unsigned v = 0;
                if (r < 2) {
                    v = 0;  // register rate 0
                } else if (r < 48) {
                    const unsigned sum = (g + shift) & 15;
                    v = sum == 12 ? 1 : sum == 13 ? (r >> 1) & 1 : sum == 14 ? r & 1 : 0;
                } else {
                    v = std::min(4u, fine[r & 3][low] + g - 11);
                }
                eg_inc[r][lock] = static_cast<uint8_t>(v);
                if (v) eg_moves[r] |= uint64_t{1} << lock;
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
// The divider compares its bits with the period's: a divider that has run
// past a new, shorter period counts on to the next value holding all of
// its bits.
constexpr uint8_t kLfoPeriod[8] = {108, 77, 71, 67, 62, 44, 8, 5};

// AMS: right shift of the 0..126 AM depth (0 dB, 1.4 dB, 5.9 dB, 11.8 dB).
constexpr uint8_t kAmsShift[4] = {7, 3, 1, 0};

// PM: the offset of a 12-bit F-number (F-number x 2) at one position of
// an LFO quarter (0..7) is (f7 >> a) + (f7 >> b), f7 the F-number's top
// seven bits, shifted up by PMS - 5 above PMS 5 and then down by 2; a
// shift of 7 contributes nothing. {a, b} per PMS and position.
constexpr uint8_t kPmShift[8][8][2] = {
    {{7, 7}, {7, 7}, {7, 7}, {7, 7}, {7, 7}, {7, 7}, {7, 7}, {7, 7}},
    {{7, 7}, {7, 7}, {7, 7}, {7, 7}, {7, 2}, {7, 2}, {7, 2}, {7, 2}},
    {{7, 7}, {7, 7}, {7, 7}, {7, 2}, {7, 2}, {7, 2}, {1, 7}, {1, 7}},
    {{7, 7}, {7, 7}, {7, 2}, {7, 2}, {1, 7}, {1, 7}, {1, 2}, {1, 2}},
    {{7, 7}, {7, 7}, {7, 2}, {1, 7}, {1, 7}, {1, 7}, {1, 2}, {0, 7}},
    {{7, 7}, {7, 7}, {1, 7}, {1, 2}, {0, 7}, {0, 7}, {0, 2}, {0, 1}},
    {{7, 7}, {7, 7}, {1, 7}, {1, 2}, {0, 7}, {0, 7}, {0, 2}, {0, 1}},
    {{7, 7}, {7, 7}, {1, 7}, {1, 2}, {0, 7}, {0, 7}, {0, 2}, {0, 1}},
};

// Register slot (offset / 4) to operator in chain order: the slots are
// laid out S1, S3, S2, S4.
constexpr uint8_t kSlotToOp[4] = {0, 2, 1, 3};

// Samples by which a key write reaches S2-S4 of each channel late (S1 one
// more): the chip takes a channel's key-on at that channel's turn in its
// slot sequence. On channels 3 and 5 S2-S4 take it a sample before the
// write's sample; the core, which learns of it only then, catches up on that
// sample's envelope step.
constexpr int8_t kKeyDelay[6] = {0, 1, -1, 0, -1, 0};

// Samples by which a new phase increment reaches each operator early (or,
// negative, late) against this core, which takes it from its next sample
// on: by channel and operator (S1..S4), for a channel's frequency, PMS and
// channel 3's mode, and for an operator's MUL and DT. The chip computes each
// slot's increment at that slot's turn in the sample; the core gives the
// phase that the early or late samples leave behind.
constexpr int8_t kIncEarly[2][6][4] = {
    {{0, 1, 0, 1}, {-1, 0, -1, 0}, {0, 1, 1, 1}, {-1, 0, 0, 0}, {0, 1, 1, 1}, {-1, 0, 0, 0}},
    {{0, 0, 0, 1}, {-1, -1, -1, 0}, {0, 1, 0, 1}, {-1, 0, -1, 0}, {0, 1, 0, 1}, {-1, 0, -1, 0}},
};
enum : unsigned { kChannelTiming = 0, kOperatorTiming = 1 };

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

// The lock of the envelope step counter value v as an increment table column.
inline uint8_t eg_lock(unsigned v) {
    return v ? static_cast<uint8_t>((__builtin_ctz(v) + 1) * 4 + (v & 3)) : 0;
}

// The AM attenuation of an LFO position: a triangle 126..0..126 over the
// cycle, at its deepest where the position is 0 (so also while the LFO is
// stopped).
inline unsigned am_depth(unsigned lfo) {
    return ((lfo & 0x40) ? (lfo & 0x3F) : (lfo ^ 0x3F)) << 1;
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

// An attenuation (x 4) from which op_out4 gives 0 whatever the phase and
// the modulation: the shift reaches 13 and the exponent table holds 13 bits.
constexpr unsigned kMutedEnv4 = 13 * 256;

// Algorithm routing as masks (all ones or zero), so that it needs no
// branches: the modulation inputs of S3 (S1 and S2 of the sample before),
// of S2 (S1) and of S4 (S1, S3, S2 of the sample before), and the carriers.
struct Routing {
    int32_t s3_s1, s3_s2, s2_s1, s4_s1, s4_s3, s4_s2;
    int32_t c1, c2, c3, c4;
};
constexpr int32_t X = -1;
constexpr Routing kRouting[8] = {
    {0, X, X, 0, X, 0, 0, 0, 0, X},  // S1>S2>S3>S4
    {X, X, 0, 0, X, 0, 0, 0, 0, X},  // (S1+S2)>S3>S4
    {0, X, 0, X, X, 0, 0, 0, 0, X},  // (S1+(S2>S3))>S4
    {0, 0, X, 0, X, X, 0, 0, 0, X},  // ((S1>S2)+S3)>S4
    {0, 0, X, 0, X, 0, 0, X, 0, X},  // (S1>S2)+(S3>S4)
    {X, 0, X, X, 0, 0, 0, X, X, X},  // S1>(S2,S3,S4)
    {0, 0, X, 0, 0, 0, 0, X, X, X},  // (S1>S2)+S3+S4
    {0, 0, 0, 0, 0, 0, X, X, X, X},  // S1+S2+S3+S4
};

inline int32_t add_clamped(int32_t acc, int32_t out14) {
    int32_t v = acc + (out14 >> 5);
    v = v < -256 ? -256 : v;
    return v > 255 ? 255 : v;
}

// ---- byte image helpers -------------------------------------------------
constexpr uint32_t kImageMagic = 0x31434D46;  // "FMC1"
constexpr uint32_t kImageVersion = 2;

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
    int32_t s16() { return static_cast<int16_t>(u16()); }
};

}  // namespace

// ---------------------------------------------------------------------------

void FmChip::reset() {
    std::memset(regs_, 0, sizeof regs_);
    std::memset(ch_, 0, sizeof ch_);
    std::memset(phase_, 0, sizeof phase_);
    std::memset(inc_, 0, sizeof inc_);
    std::memset(env_, 0, sizeof env_);
    muted_ = 0;
    std::memset(s1_out_, 0, sizeof s1_out_);
    std::memset(s2_out_, 0, sizeof s2_out_);
    std::memset(idle_, 0, sizeof idle_);
    key_shift_ = 0;
    std::memset(sp_fnum_, 0, sizeof sp_fnum_);
    std::memset(sp_block_, 0, sizeof sp_block_);
    addr_ = 0;
    addr_part_ = 0;
    latch_ = 0;
    latch_sp_ = 0;
    lfo_on_ = lfo_rate_ = lfo_cnt_ = 0;
    lfo_div_ = 0;  // runs from power-on
    lfo_now_[0] = lfo_now_[1] = 0;
    ch3_special_ = 0;
    dac_on_ = 0;
    dac_code_ = 0;
    eg_div_ = 0;
    eg_count_ = 0;
    eg_now_[0] = eg_now_[1] = kNoEgStep;
    env_dirty_ = 1;
    for (auto& c : ch_) {
        for (auto& o : c.op) {
            o.level = 0x3FF;
            o.state = kRelease;
        }
    }
    for (unsigned part = 0; part < 2; ++part)
        for (unsigned c = 0; c < 3; ++c) {
            apply_reg(part, static_cast<uint8_t>(0xB0 + c), 0);
            regs_[part][0xB4 + c] = 0xC0;
            apply_reg(part, static_cast<uint8_t>(0xB4 + c), 0xC0);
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
    uint32_t before[4];  // increments before a write that may change them
    if (r < 0x30) {
        if (part != 0) return;
        regs_[0][r] = v;
        if (r == 0x28) {
            unsigned sel = v & 7;
            if ((sel & 3) == 3) return;
            const unsigned ch = (sel & 3) + (sel & 4 ? 3 : 0);
            ch_[ch].keys[0] = v >> 4;
            key_latch(ch);
            key_shift_ = 2;
        } else if (r == 0x27) {
            const uint8_t special = ch3_special_;
            increments(2, lfo_now_[1], before);
            apply_reg(0, r, v);
            if (ch3_special_ != special) retune(2, kChannelTiming, before);
        } else {
            apply_reg(0, r, v);
        }
        return;
    }
    regs_[part][r] = v;
    unsigned c = r & 3;
    if (c == 3) return;
    unsigned ch = c + part * 3;
    switch (r & 0xFC) {
    case 0x30: case 0x34: case 0x38: case 0x3C:  // DT, MUL
        increments(ch, lfo_now_[1], before);
        apply_reg(part, r, v);
        retune(ch, kOperatorTiming, before);
        break;
    case 0xA0:
        increments(ch, lfo_now_[1], before);
        ch_[ch].fnum = static_cast<uint16_t>(((latch_ & 7) << 8) | v);
        ch_[ch].block = (latch_ >> 3) & 7;
        retune(ch, kChannelTiming, before);
        break;
    case 0xA4:
        latch_ = v;  // one latch for both parts
        break;
    case 0xA8:
        if (part == 0) {
            // $A8 -> S3, $A9 -> S1, $AA -> S2
            static const uint8_t which[3] = {2, 0, 1};
            increments(2, lfo_now_[1], before);
            sp_fnum_[which[c]] = static_cast<uint16_t>(((latch_sp_ & 7) << 8) | v);
            sp_block_[which[c]] = (latch_sp_ >> 3) & 7;
            retune(2, kChannelTiming, before);
        }
        break;
    case 0xAC:
        latch_sp_ = v;  // one latch for both parts
        break;
    case 0xB4:  // panning, AMS, PMS
        increments(ch, lfo_now_[1], before);
        apply_reg(part, r, v);
        retune(ch, kChannelTiming, before);
        break;
    default:  // TL, rates, SSG-EG, algorithm and feedback
        apply_reg(part, r, v);
        update_channel(ch);
        break;
    }
}

// A register write that may change a channel's phase increments: the new
// increments, and the phase as the chip's early or late samples leave it.
// Those samples step with the LFO position before this sample's (the
// increments of `before` were taken there before the write).
void FmChip::retune(unsigned ch, unsigned timing, const uint32_t* before) {
    update_channel(ch);
    uint32_t after[4];
    increments(ch, lfo_now_[1], after);
    for (unsigned k = 0; k < 4; ++k) {
        const int32_t e = kIncEarly[timing][ch][k];
        phase_[k][ch] = (phase_[k][ch] + static_cast<uint32_t>(e) * (after[k] - before[k])) & 0xFFFFF;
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
            if (!lfo_on_) lfo_cnt_ = 0;  // held at 0; the divider runs on
            lfo_check();
            break;
        case 0x27: ch3_special_ = (v & 0xC0) ? 1 : 0; break;
        case 0x2A: dac_code_ = static_cast<int16_t>(static_cast<int8_t>(v ^ 0x80) * 2); break;
        case 0x2B: dac_on_ = v >> 7; break;
        default: break;
        }
        return;
    }
    unsigned c = r & 3;
    if (c == 3) return;
    Channel& ch = ch_[c + part * 3];
    if (r < 0xA0) {
        const unsigned k = kSlotToOp[(r >> 2) & 3];
        Op& o = ch.op[k];
        ch.quiet = static_cast<uint8_t>(ch.quiet & ~(1u << k));
        idle_[c + part * 3] = 0;
        switch (r & 0xF0) {
        case 0x30: o.dt = (v >> 4) & 7; o.mul = v & 15; break;
        case 0x40: o.tl = v & 0x7F; break;
        case 0x50: o.ks = v >> 6; o.ar = v & 31; break;
        case 0x60: o.am_on = v >> 7; o.d1r = v & 31; break;
        case 0x70: o.d2r = v & 31; break;
        case 0x80: {
            unsigned sl = v >> 4;
            o.sl = static_cast<uint8_t>(sl == 15 ? 31 : sl);
            o.rr = v & 15;
            break;
        }
        case 0x90: o.ssg = v & 15; break;
        default: break;
        }
        return;
    }
    const unsigned i = c + part * 3;
    if ((r & 0xFC) == 0xB0) {
        ch.fb = (v >> 3) & 7;
        ch.alg = v & 7;
        const Routing& m = kRouting[ch.alg];
        const int32_t masks[10] = {m.s3_s1, m.s3_s2, m.s2_s1, m.s4_s1, m.s4_s3, m.s4_s2, m.c1, m.c2, m.c3, m.c4};
        for (unsigned k = 0; k < 10; ++k) route_[k][i] = masks[k];
        fb_shift_[i] = 10 - ch.fb;
        fb_mask_[i] = ch.fb ? -1 : 0;
    } else if ((r & 0xFC) == 0xB4) {
        pan_[0][i] = (v & 0x80) ? -1 : 0;
        pan_[1][i] = (v & 0x40) ? -1 : 0;
        ch.ams = (v >> 4) & 3;
        ch.pms = v & 7;
    }
}

// The LFO divider reaching its period: it restarts and the position steps.
void FmChip::lfo_check() {
    const unsigned p = kLfoPeriod[lfo_rate_];
    if ((lfo_div_ & p) == p) {
        lfo_div_ = 0;
        lfo_cnt_ = static_cast<uint8_t>((lfo_cnt_ + 1) & (lfo_on_ ? 0x7F : 0));
    }
}

// The keys as they reach the channel's operators now.
void FmChip::key_latch(unsigned ch) {
    Channel& c = ch_[ch];
    const int d = kKeyDelay[ch];
    c.latch = static_cast<uint8_t>((c.keys[d < 0 ? 0 : d] & 0xE) | (c.keys[d + 1] & 1));
    refresh_idle(ch);
}

// The envelope clock steps at which the operator's level moves (with its
// key unchanged): none once it rests at full attenuation, where every step
// leaves it (without SSG-EG).
inline uint64_t FmChip::moves(const Op& o) {
    const bool at_rest = o.state == kRelease && o.level == 0x3FF && !(o.ssg & 8) && !o.ssg_on;
    return at_rest ? 0 : g_tab.eg_moves[o.rate[o.state]];
}

// The envelope clock steps at which some operator of the channel moves.
void FmChip::find_moving(unsigned ch) {
    moving_[ch] = 0;
    for (const Op& o : ch_[ch].op) moving_[ch] |= moves(o);
}

// Whether the channel's envelope steps without a clock leave it as it is.
void FmChip::refresh_idle(unsigned ch) {
    const Channel& c = ch_[ch];
    idle_[ch] = c.quiet == 0xF && c.latch == c.kon;
}

// Recomputes key codes and envelope rates of a channel's operators from
// its registers and frequency, and its phase increments at its current LFO
// position.
void FmChip::update_channel(unsigned ch) {
    Channel& c = ch_[ch];
    for (unsigned i = 0; i < 4; ++i) {
        Op& o = c.op[i];
        const bool special = ch == 2 && ch3_special_ && i < 3;
        o.kc = static_cast<uint8_t>(special ? key_code(sp_fnum_[i], sp_block_[i]) : key_code(c.fnum, c.block));
        unsigned ksv = o.kc >> (3 - o.ks);
        o.rate[kAttack] = eff_rate(o.ar * 2u, ksv);
        o.rate[kDecay] = eff_rate(o.d1r * 2u, ksv);
        o.rate[kSustain] = eff_rate(o.d2r * 2u, ksv);
        o.rate[kRelease] = eff_rate(o.rr * 4u + 2, ksv);
    }
    find_moving(ch);
    const unsigned lfo = lfo_now_[ch & 1];
    c.pm_step = static_cast<uint8_t>(c.pms ? lfo >> 2 : 0);
    uint32_t inc[4];
    increments(ch, lfo, inc);
    for (unsigned i = 0; i < 4; ++i) inc_[i][ch] = inc[i];
}

// A channel's four phase increments at LFO position lfo (key codes as
// update_channel left them).
void FmChip::increments(unsigned ch, unsigned lfo, uint32_t* inc) const {
    const Channel& c = ch_[ch];
    const unsigned pm = c.pms ? lfo >> 2 : 0;  // sign in bit 4
    unsigned quarter = pm & 15;
    if (quarter & 8) quarter ^= 15;
    const auto& sh = kPmShift[c.pms][quarter];
    for (unsigned i = 0; i < 4; ++i) {
        const Op& o = c.op[i];
        const bool special = ch == 2 && ch3_special_ && i < 3;
        const unsigned fnum = special ? sp_fnum_[i] : c.fnum, block = special ? sp_block_[i] : c.block;
        // 12-bit F-number (one extra fractional bit) with the PM offset.
        uint32_t f12 = fnum << 1;
        const unsigned f7 = fnum >> 4;
        unsigned off = (f7 >> sh[0]) + (f7 >> sh[1]);
        if (c.pms > 5) off <<= c.pms - 5;
        off >>= 2;
        f12 = (pm & 16) ? f12 - off : f12 + off;
        uint32_t base = ((f12 & 0xFFF) << block) >> 2;
        int32_t d = kDetune[o.dt & 3][o.kc];
        if (o.dt & 4) d = -d;
        base = (base + static_cast<uint32_t>(d)) & 0x1FFFF;
        inc[i] = (o.mul ? base * o.mul : base >> 1) & 0xFFFFF;
    }
}

// The envelope step of the sample before (its SSG-EG latches, this sample's
// clock), with nkon the key as it reaches the operator now. Returns whether
// the operator's phase restarts.
bool FmChip::eg_step(Op& o, unsigned nkon, unsigned step) const {
    const unsigned okon = o.kon;
    const bool repeat = okon && o.ssg_rep;
    const bool kon_event = (nkon && !okon) || repeat;
    const unsigned sel = (repeat || (!okon && nkon)) ? unsigned{kAttack} : o.state;
    const unsigned rate = o.rate[sel];
    const unsigned inc = step == kNoEgStep ? 0 : g_tab.eg_inc[rate][step];
    const bool ratemax = rate >= 62;

    int level = o.level;
    if (okon && !nkon && o.ssg_inv) level = (512 - level) & 0x3FF;  // key-off keeps the inverted level
    const bool off = o.ssg_on ? (level >> 9) != 0 : (level & 0x3F0) == 0x3F0;
    const int attack_step = (~level * (1 << inc)) >> 5;
    const int decay_step = inc ? (1 << (inc - 1)) << (o.ssg_on ? 2 : 0) : 0;
    int next = level, add = 0;
    unsigned state = o.state;
    if (kon_event) {
        state = kAttack;
        if (ratemax)
            next = 0;
        else if (o.state == kAttack && level != 0 && inc && nkon)
            add = attack_step;
    } else {
        switch (o.state) {
        case kAttack:
            if (level == 0)
                state = kDecay;
            else if (inc && !ratemax && nkon)
                add = attack_step;
            break;
        case kDecay:
            if ((level >> 5) == o.sl)
                state = kSustain;
            else if (!off)
                add = decay_step;
            break;
        default:
            if (!off) add = decay_step;
            break;
        }
        if (!nkon) state = kRelease;
    }
    const bool hold = nkon && (o.ssg & 8) && ((o.ssg & 7) == 5 || (o.ssg & 7) == 3);
    if (!kon_event && !hold && o.state != kAttack && off) {
        state = kRelease;
        next = 0x3FF;
    }
    const bool restart = (nkon && !okon) || o.ssg_rst;
    o.kon = static_cast<uint8_t>(nkon);
    o.level = static_cast<uint16_t>((next + add) & 0x3FF);
    o.state = static_cast<uint8_t>(state);
    return restart;
}

// SSG-EG at the start of a sample: from the level and key the envelope
// step left, the inversion this sample's output uses and the latches for
// the next envelope step (phase restart, repeat). Returns whether an
// envelope step without a clock or key change would leave the operator as
// it is.
bool FmChip::ssg_latch(Op& o) {
    o.ssg_rst = o.ssg_rep = o.ssg_inv = 0;
    o.ssg_on = (o.ssg >> 3) & 1;
    if (o.ssg_on) {
        unsigned dir = o.ssg_dir;
        if (o.level & 0x200) {
            if ((o.ssg & 3) == 0) o.ssg_rst = 1;
            if ((o.ssg & 1) == 0) o.ssg_rep = 1;
            if ((o.ssg & 3) == 2) dir ^= 1;
            if ((o.ssg & 3) == 3) dir = 1;
        }
        o.ssg_dir = static_cast<uint8_t>(dir & o.kon);
        o.ssg_inv = static_cast<uint8_t>((dir ^ ((o.ssg >> 2) & 1)) & o.kon);
        return false;
    }
    o.ssg_dir = 0;
    const unsigned level = o.level;
    const bool off = (level & 0x3F0) == 0x3F0;
    switch (o.state) {
    case kAttack: return level != 0 && o.kon;
    case kDecay: return o.kon && !off && (level >> 5) != o.sl;
    case kSustain: return o.kon && !off;
    default: return !off || level == 0x3FF;
    }
}

// The operators and the channel sums of one sample: each channel's 9-bit
// code, and S1's and S2's outputs kept for the next samples.
void FmChip::operators(int32_t* code) {
    const Tables& t = g_tab;
    const auto& env = env_;
    int32_t o1[6], o2[6], o3[6], o4[6];
    for (unsigned i = 0; i < 6; ++i) {
        const int32_t fbm = ((s1_out_[0][i] + s1_out_[1][i]) >> fb_shift_[i]) & fb_mask_[i];
        o1[i] = op_out4(t, phase_[0][i], fbm, env[0][i]);
    }
#pragma GCC unroll 6
    for (unsigned i = 0; i < 6; ++i) {
        const int32_t mod = ((s1_out_[0][i] & route_[0][i]) + (s2_out_[i] & route_[1][i])) >> 1;
        o3[i] = op_out4(t, phase_[2][i], mod, env[2][i]);
    }
#pragma GCC unroll 6
    for (unsigned i = 0; i < 6; ++i) o2[i] = op_out4(t, phase_[1][i], (o1[i] & route_[2][i]) >> 1, env[1][i]);
#pragma GCC unroll 6
    for (unsigned i = 0; i < 6; ++i) {
        const int32_t mod = ((o1[i] & route_[3][i]) + (o3[i] & route_[4][i]) + (s2_out_[i] & route_[5][i])) >> 1;
        o4[i] = op_out4(t, phase_[3][i], mod, env[3][i]);
    }

    // Channel sums: each carrier adds its output shifted down to 9 bits,
    // limited after each addition (the first term alone cannot overflow).
    for (unsigned i = 0; i < 6; ++i) {
        int32_t v = (o1[i] & route_[6][i]) >> 5;
        v = add_clamped(v, o3[i] & route_[8][i]);
        v = add_clamped(v, o2[i] & route_[7][i]);
        code[i] = add_clamped(v, o4[i]);
        s1_out_[1][i] = s1_out_[0][i];
        s1_out_[0][i] = o1[i];
        s2_out_[i] = o2[i];
    }
}

void FmChip::generate(int32_t* out, Output stage) {
    // Envelope clock: one sample in three, stepping a 12-bit counter that
    // runs 1..4095 (its first clock sees 0).
    eg_now_[1] = eg_now_[0];
    eg_now_[0] = kNoEgStep;
    if (eg_div_ == 0) {
        eg_now_[0] = eg_lock(eg_count_);
        eg_count_ = static_cast<uint16_t>(eg_count_ == 4095 ? 1 : eg_count_ + 1);
    }
    eg_div_ = static_cast<uint8_t>((eg_div_ + 1) & -(eg_div_ != 2));

    // The envelope and phase steps of the sample before.
#pragma GCC unroll 4
    for (unsigned k = 0; k < 4; ++k)
        for (unsigned i = 0; i < 6; ++i) phase_[k][i] = (phase_[k][i] + inc_[k][i]) & 0xFFFFF;
    bool env_changed = false;
    const uint64_t clock[2] = {eg_now_[0] == kNoEgStep ? 0 : uint64_t{1} << eg_now_[0],
                               eg_now_[1] == kNoEgStep ? 0 : uint64_t{1} << eg_now_[1]};
    for (unsigned i = 0; i < 6; ++i) {
        Channel& c = ch_[i];
        if (idle_[i] && !(moving_[i] & clock[i & 1])) continue;
        const unsigned step = eg_now_[i & 1];
        const unsigned latch = c.latch;
        env_changed = true;
        const bool early = kKeyDelay[i] < 0;
        for (unsigned k = 0; k < 4; ++k) {
            Op& o = c.op[k];
            const unsigned nkon = (latch >> k) & 1;
            const unsigned bit = 1u << k;
            if ((c.quiet & bit) && nkon == o.kon && !(moves(o) & clock[i & 1])) continue;
            bool caught_up = false;  // restarted on the sample before
            if (early && k != 0 && nkon != o.kon) {
                caught_up = eg_step(o, nkon, kNoEgStep);
                ssg_latch(o);
            }
            const bool restart = eg_step(o, nkon, step);
            c.quiet = static_cast<uint8_t>(ssg_latch(o) ? c.quiet | bit : c.quiet & ~bit);
            c.kon = static_cast<uint8_t>((c.kon & ~bit) | (nkon << k));
            if (restart)
                phase_[k][i] = 0;
            else if (caught_up)
                phase_[k][i] = inc_[k][i];
        }
        find_moving(i);
        refresh_idle(i);
    }

    // LFO: the divider and position stand at this sample's writes. Channels
    // 2, 4, 6 take the position at the start of the next sample, channels
    // 1, 3, 5 the one a sample later (as the writes so far leave it).
    const uint8_t lfo_a = lfo_now_[0], lfo_b = lfo_now_[1];
    {
        const unsigned p = kLfoPeriod[lfo_rate_];
        const unsigned mask = lfo_on_ ? 0x7F : 0;
        auto count = [&](uint8_t& div, uint8_t& cnt) {
            if ((div & p) == p) {
                div = 0;
                cnt = static_cast<uint8_t>((cnt + 1) & mask);
            } else {
                ++div;
            }
        };
        count(lfo_div_, lfo_cnt_);
        lfo_now_[1] = lfo_cnt_;
        lfo_check();
        uint8_t div = lfo_div_, cnt = lfo_cnt_;
        count(div, cnt);
        lfo_now_[0] = cnt;
    }
    if (lfo_now_[0] != lfo_a || lfo_now_[1] != lfo_b) {
        env_changed = true;
        for (unsigned i = 0; i < 6; ++i)
            if (ch_[i].pms && (lfo_now_[i & 1] >> 2) != ch_[i].pm_step) update_channel(i);
    }

    // Envelope outputs: SSG-EG inversion, AM, TL.
    if (env_changed || env_dirty_) {
        env_dirty_ = 0;
        unsigned loud = 0;
        for (unsigned i = 0; i < 6; ++i) {
            const Channel& c = ch_[i];
            const unsigned am_att = am_depth(lfo_now_[i & 1]) >> kAmsShift[c.ams];
            for (unsigned k = 0; k < 4; ++k) {
                const Op& o = c.op[k];
                unsigned a = o.level;
                if (o.ssg_inv) a = (512 - a) & 0x3FF;
                a += (o.am_on ? am_att : 0) + (o.tl << 3);
                env_[k][i] = static_cast<uint16_t>((a > 0x3FF ? 0x3FF : a) << 2);
                loud |= env_[k][i] < kMutedEnv4;
            }
        }
        muted_ = loud == 0;
    }

    // Operators stage by stage across the six channels (independent work
    // side by side) in the chip's order S1, S3, S2, S4. A chip whose every
    // operator is attenuated to silence gives 0 from all of them.
    int32_t code[6];
    if (muted_) {
        for (unsigned i = 0; i < 6; ++i) {
            code[i] = 0;
            s1_out_[1][i] = s1_out_[0][i];
            s1_out_[0][i] = 0;
            s2_out_[i] = 0;
        }
    } else {
        operators(code);
    }
    if (dac_on_) code[5] = dac_code_;
    if (key_shift_) {
        --key_shift_;
        for (unsigned i = 0; i < 6; ++i) {
            Channel& c = ch_[i];
            c.keys[2] = c.keys[1];
            c.keys[1] = c.keys[0];
            key_latch(i);
        }
    }

    int32_t l = 0, r = 0;
    if (stage == Output::ym2612) {
        // Ladder DAC: a routed side gets the code 4 steps up when it is 0 or
        // more, 3 steps down when negative; an unrouted side still gets 4
        // steps of the code's sign.
        for (unsigned i = 0; i < 6; ++i) {
            const int32_t neg = code[i] >> 31;
            const int32_t sign = 4 - (neg & 8);
            const int32_t routed = code[i] + 4 - (neg & 7);
            l += (routed & pan_[0][i]) | (sign & ~pan_[0][i]);
            r += (routed & pan_[1][i]) | (sign & ~pan_[1][i]);
        }
    } else {
        for (unsigned i = 0; i < 6; ++i) {
            l += code[i] & pan_[0][i];
            r += code[i] & pan_[1][i];
        }
    }
    l *= 32;
    r *= 32;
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
    w.u8(latch_);
    w.u8(latch_sp_);
    w.u8(lfo_cnt_);
    w.u8(lfo_div_);
    w.u8(lfo_now_[0]);
    w.u8(lfo_now_[1]);
    w.u16(static_cast<uint16_t>(dac_code_));
    w.u8(eg_div_);
    w.u16(eg_count_);
    w.u8(eg_now_[0]);
    w.u8(eg_now_[1]);
    for (unsigned ch = 0; ch < 6; ++ch) {
        const Channel& c = ch_[ch];
        w.u16(c.fnum);
        w.u8(c.block);
        w.u16(static_cast<uint16_t>(s1_out_[0][ch]));
        w.u16(static_cast<uint16_t>(s1_out_[1][ch]));
        w.u16(static_cast<uint16_t>(s2_out_[ch]));
        for (unsigned k = 0; k < 3; ++k) w.u8(c.keys[k]);
        for (unsigned i = 0; i < 4; ++i) {
            const Op& o = c.op[i];
            w.u32(phase_[i][ch]);
            w.u16(o.level);
            w.u8(o.state);
            w.u8(o.kon);
            w.u8(o.ssg_dir | o.ssg_inv << 1 | o.ssg_rst << 2 | o.ssg_rep << 3 | o.ssg_on << 4);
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
    n.latch_ = static_cast<uint8_t>(rd.u8());
    n.latch_sp_ = static_cast<uint8_t>(rd.u8());
    const uint32_t lfo_cnt = rd.u8(), lfo_div = rd.u8(), lfo_a = rd.u8(), lfo_b = rd.u8();
    const int32_t dac_code = rd.s16();
    const uint32_t eg_div = rd.u8(), eg_count = rd.u16(), eg_a = rd.u8(), eg_b = rd.u8();
    auto step_ok = [](uint32_t s) { return s == kNoEgStep || s < kEgLocks; };
    ok &= n.addr_part_ <= 1 && lfo_cnt < 128 && lfo_a < 128 && lfo_b < 128;
    ok &= dac_code >= -256 && dac_code <= 255 && eg_div < 3 && eg_count <= 4095 && step_ok(eg_a) && step_ok(eg_b);
    for (unsigned ch = 0; ch < 6; ++ch) {
        Channel& c = n.ch_[ch];
        c.fnum = static_cast<uint16_t>(rd.u16());
        c.block = static_cast<uint8_t>(rd.u8());
        const int32_t s1a = rd.s16(), s1b = rd.s16(), s2 = rd.s16();
        n.s1_out_[0][ch] = s1a;
        n.s1_out_[1][ch] = s1b;
        n.s2_out_[ch] = s2;
        ok &= c.fnum <= 0x7FF && c.block <= 7;
        for (int32_t v : {s1a, s1b, s2}) ok &= v >= -8192 && v <= 8191;
        for (unsigned k = 0; k < 3; ++k) {
            c.keys[k] = static_cast<uint8_t>(rd.u8());
            ok &= c.keys[k] <= 15;
        }
        for (unsigned i = 0; i < 4; ++i) {
            Op& o = c.op[i];
            n.phase_[i][ch] = rd.u32();
            o.level = static_cast<uint16_t>(rd.u16());
            o.state = static_cast<uint8_t>(rd.u8());
            o.kon = static_cast<uint8_t>(rd.u8());
            const uint32_t ssg = rd.u8();
            o.ssg_dir = ssg & 1;
            o.ssg_inv = (ssg >> 1) & 1;
            o.ssg_rst = (ssg >> 2) & 1;
            o.ssg_rep = (ssg >> 3) & 1;
            o.ssg_on = (ssg >> 4) & 1;
            ok &= n.phase_[i][ch] <= 0xFFFFF && o.level <= 0x3FF && o.state <= kRelease && o.kon <= 1 &&
                  ssg < 32;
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
    n.lfo_div_ = static_cast<uint8_t>(lfo_div);
    n.lfo_now_[0] = static_cast<uint8_t>(lfo_a);
    n.lfo_now_[1] = static_cast<uint8_t>(lfo_b);
    n.dac_code_ = static_cast<int16_t>(dac_code);
    n.eg_div_ = static_cast<uint8_t>(eg_div);
    n.eg_count_ = static_cast<uint16_t>(eg_count);
    n.eg_now_[0] = static_cast<uint8_t>(eg_a);
    n.eg_now_[1] = static_cast<uint8_t>(eg_b);
    for (unsigned c = 0; c < 6; ++c) n.update_channel(c);
    for (unsigned ch = 0; ch < 6; ++ch) {
        Channel& c = n.ch_[ch];
        c.quiet = 0;
        c.kon = 0;
        for (unsigned k = 0; k < 4; ++k) c.kon = static_cast<uint8_t>(c.kon | c.op[k].kon << k);
        n.key_latch(ch);
    }
    n.key_shift_ = 2;
    n.env_dirty_ = 1;
    *this = n;
    return true;
}
