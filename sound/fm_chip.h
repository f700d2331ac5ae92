// FM sound chip core: the YM2612 (and its CMOS successor, the YM3438) at the
// level of its register interface and integer signal path.
//
// One call of generate() produces one stereo sample, i.e. 144 FM clocks or
// 1,008 master clocks (53,267 Hz at the console's clock). Timers, the busy
// flag, interrupts and CSM are not modelled: the machines keep their own
// timer model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class FmChip {
public:
    // The analogue output stage applied to the 9-bit DAC codes.
    enum class Output : uint8_t {
        ym2612,  // discrete NMOS part: DAC ladder crossover offset
        ym3438,  // CMOS part: clean DAC
    };

    static constexpr uint32_t kMasterClocksPerSample = 1008;
    static constexpr uint32_t kFmClocksPerSample = 144;
    static constexpr size_t kMaxStateBytes = size_t{1} << 20;

    FmChip() { reset(); }

    // Power-on state: all registers 0 except panning (both sides on), every
    // operator keyed off at full attenuation, LFO stopped, DAC off.
    void reset();

    // One bus write. Ports 0/2 latch a register address for the first/second
    // part, ports 1/3 write data to the latched register. Other ports are
    // ignored.
    void write(uint8_t port, uint8_t value);

    // One stereo sample: out[0] left, out[1] right. Each side is the sum of
    // the six channels' 9-bit DAC codes in 14-bit scale (code x 32).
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

    struct Op {
        // dynamic state (the phase accumulator is in FmChip::phase_)
        uint16_t atten;   // 10-bit envelope attenuation (0 = loudest)
        uint8_t state;    // envelope phase
        uint8_t key;      // keyed on
        uint8_t ssg_inv;  // SSG-EG inversion flip-flop
        // derived from registers
        uint8_t dt, mul, ks, am_on, ssg;
        uint8_t ar, d1r, d2r, rr;
        uint16_t tl3;     // total level in envelope units (TL x 8)
        uint16_t sl;      // sustain level in envelope units
        uint8_t kc;       // key code used for detune and key scaling
        uint8_t rate[4];  // effective envelope rates per phase
        uint16_t eg_out;  // attenuation after SSG inversion and TL, before AM
        uint16_t am_mask; // 0xFFFF when AM applies to this operator
    };

    struct Channel {
        Op op[4];            // chain order S1, S2, S3, S4
        int32_t fb_prev[2];  // S1's last two outputs (feedback)
        uint16_t fnum;       // committed 11-bit F-number
        uint8_t block;       // committed block
        uint8_t alg, fb, pan_l, pan_r, ams, pms;
        uint8_t pm_dirty;    // increments need recomputing
    };

    void write_reg(unsigned part, uint8_t r, uint8_t v);
    void apply_reg(unsigned part, uint8_t r, uint8_t v);
    void key_on_off(unsigned ch, uint8_t mask);
    void update_channel(unsigned ch);
    void eg_tick(Op& o, unsigned fire_min);
    void eg_step(Op& o, unsigned fire_min) const;
    static void refresh_eg_out(Op& o);

    uint8_t regs_[2][256];
    Channel ch_[6];
    uint16_t sp_fnum_[3];  // channel 3 special-mode F-numbers for S1, S2, S3
    uint8_t sp_block_[3];
    uint8_t addr_;         // latched register address
    uint8_t addr_part_;    // part the address was latched for
    uint8_t latch_[2];     // $A4-$A6 high-byte latch per part
    uint8_t latch_sp_;     // $AC-$AE high-byte latch
    uint8_t lfo_on_, lfo_rate_;
    uint8_t lfo_cnt_;      // 7-bit LFO position
    uint8_t lfo_sub_;      // samples since the last LFO step
    uint8_t ch3_special_;
    uint8_t dac_on_, dac_data_;
    uint8_t eg_div_;       // samples since the last envelope tick (0..2)
    uint32_t eg_timer_;    // envelope tick counter
    uint32_t phase_[4][6]; // 20-bit phase accumulators by operator and channel
    uint32_t inc_[4][6];   // phase increments
    uint8_t env_dirty_;    // env_ needs recomputing
    uint16_t env_[4][6];   // attenuation x 4 by operator and channel
};
