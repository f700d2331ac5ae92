// FM sound chip core: the YM2612 (and its CMOS successor, the YM3438) at the
// level of its register interface and integer signal path.
//
// One call of generate() produces one stereo sample, i.e. 144 FM clocks or
// 1,008 master clocks (53,267 Hz at the console's clock). Timers, the busy
// flag, interrupts and CSM are not modelled: the machines keep their own
// timer model.
//
// The core matches the chip's recorded output on the register programs of
// tests/data/fm/ (see its README), taking writes as arriving at the start
// of the sample whose generate() follows them. The chip acts on some writes
// one to three samples before theirs (the README's Timing section): the
// core shows those from the write's sample on, and carries on with the
// phase that the early samples leave.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class FmChip {
public:
    // The analogue output stage applied to the 9-bit DAC codes.
    enum class Output : uint8_t {
        ym2612,  // discrete NMOS part: DAC ladder, per channel and side the
                 // code +4 (0 or more) or -3 (negative), or +-4 by the code's
                 // sign on a side the channel is not panned to
        ym3438,  // CMOS part: clean DAC
    };

    static constexpr uint32_t kMasterClocksPerSample = 1008;
    static constexpr uint32_t kFmClocksPerSample = 144;
    static constexpr size_t kMaxStateBytes = size_t{1} << 20;

    FmChip() { reset(); }

    // Power-on state: all registers 0 except panning (both sides on), every
    // operator keyed off at full attenuation, LFO stopped, DAC off (and its
    // code 0 until the first $2A write).
    void reset();

    // One bus write. Ports 0/2 latch a register address for the first/second
    // part, ports 1/3 write data to the latched register. Other ports are
    // ignored.
    void write(uint8_t port, uint8_t value);

    // One stereo sample: out[0] left, out[1] right. Each side is the sum of
    // the six channels' 9-bit DAC codes, after the output stage, in 14-bit
    // scale (code x 32): a reset chip gives 0 on the YM3438 stage and 24
    // codes (768) on the YM2612's.
    void generate(int32_t* out, Output stage = Output::ym2612);

    // The whole chip state as bytes; load() accepts exactly what save()
    // produced (from any instance) and refuses anything else without
    // changing the chip. A restored chip continues sample for sample.
    void save(std::vector<uint8_t>& out) const;
    std::vector<uint8_t> save() const;
    bool load(const uint8_t* data, size_t size);
    bool load(const std::vector<uint8_t>& image) { return load(image.data(), image.size()); }

private:
    enum : uint8_t { kAttack = 0, kDecay = 1, kSustain = 2, kRelease = 3 };

    // An envelope clock step as the chip's envelope generators see it: off
    // (no level moves), or on with the lock of the step counter (its lowest
    // set bit plus one, 0 for none; its two low bits), as an index into the
    // increment table.
    static constexpr uint8_t kNoEgStep = 0xFF;

    struct Op {
        // registers
        uint8_t dt, mul, ks, ar, d1r, d2r, rr, am_on, ssg;
        uint8_t tl;       // total level, 7 bits
        uint8_t sl;       // sustain level, 5 bits (15 reads as 31)
        // derived from registers and frequency
        uint8_t kc;       // key code used for detune and key scaling
        uint8_t rate[4];  // effective envelope rates per phase, 0 when the register rate is 0
        // envelope state
        uint16_t level;   // 10-bit attenuation (0 = loudest)
        uint8_t state;    // envelope phase
        uint8_t kon;      // key as the last envelope step saw it
        uint8_t ssg_dir;  // SSG-EG direction flip-flop
        // SSG-EG latches of the last sample, used by the next envelope step
        uint8_t ssg_inv, ssg_rst, ssg_rep, ssg_on;
    };

    struct Channel {
        Op op[4];            // chain order S1, S2, S3, S4
        uint16_t fnum;       // committed 11-bit F-number
        uint8_t block;       // committed block
        uint8_t alg, fb, ams, pms;
        uint8_t keys[3];     // key-on mask written now, one and two samples ago
        uint8_t latch;       // keys as they reach S1..S4 now (from keys and the delays)
        uint8_t kon;         // operators' kon as a mask
        uint8_t quiet;       // mask of operators that an envelope step without a
                             // clock or key change leaves as they are
        uint8_t pm_step;     // PM position the increments were computed for
    };

    void write_reg(unsigned part, uint8_t r, uint8_t v);
    void apply_reg(unsigned part, uint8_t r, uint8_t v);
    void update_channel(unsigned ch);
    void retune(unsigned ch, unsigned timing, const uint32_t* before);
    void increments(unsigned ch, unsigned lfo, uint32_t* inc) const;
    void lfo_check();
    bool eg_step(Op& o, unsigned nkon, unsigned step) const;
    static bool ssg_latch(Op& o);
    void key_latch(unsigned ch);
    static uint64_t moves(const Op& o);
    void find_moving(unsigned ch);
    void refresh_idle(unsigned ch);
    void operators(int32_t* code);

    uint8_t regs_[2][256];
    Channel ch_[6];
    uint16_t sp_fnum_[3];  // channel 3 special-mode F-numbers for S1, S2, S3
    uint8_t sp_block_[3];
    uint8_t addr_;         // latched register address
    uint8_t addr_part_;    // part the address was latched for
    uint8_t latch_;        // $A4-$A6 high-byte latch, one for both parts
    uint8_t latch_sp_;     // $AC-$AE high-byte latch, one for both parts
    uint8_t lfo_on_, lfo_rate_;
    uint8_t lfo_cnt_;      // 7-bit LFO position
    uint8_t lfo_div_;      // samples counted towards the next LFO step
    uint8_t lfo_now_[2];   // LFO position this sample for channels 1, 3, 5 and 2, 4, 6
    uint8_t ch3_special_;
    uint8_t dac_on_;
    int16_t dac_code_;     // 9-bit DAC code of the last $2A write
    uint8_t eg_div_;       // samples since the last envelope clock (0..2)
    uint16_t eg_count_;    // envelope step counter (1..4095; 0 before the first step)
    uint8_t eg_now_[2];    // envelope clock steps of this sample for channels 1, 3, 5 and 2, 4, 6
    uint32_t phase_[4][6]; // 20-bit phase accumulators by operator and channel
    uint32_t inc_[4][6];   // phase increments
    uint16_t env_[4][6];   // attenuation x 4 by operator and channel
    uint8_t env_dirty_;    // env_ needs recomputing
    uint8_t muted_;        // every operator's env_ silences it (see kMutedEnv4)
    // By channel, side by side for the operator stages:
    int32_t s1_out_[2][6]; // S1's output one and two samples ago
    int32_t s2_out_[6];    // S2's output one sample ago
    int32_t route_[10][6]; // the algorithm's routing masks
    int32_t fb_shift_[6];  // feedback: shift of S1's last two outputs' sum
    int32_t fb_mask_[6];   // feedback on (all ones) or off
    int32_t pan_[2][6];    // left, right routed (all ones) or not
    uint64_t moving_[6];   // envelope clock steps (bits by counter lock) at
                           // which some operator's rate moves its level
    uint8_t idle_[6];      // all quiet, no key change to take
    uint8_t key_shift_;    // samples of key history still to move on
};
