/*
 * Keeps one process-wide PSG state and a linear sample buffer. psg_write decodes port bytes into
 * periods, attenuations and the noise control. psg_advance turns master clocks into samples
 * appended at s_write, and psg_render takes them from s_read. Writes, advances and the save/load
 * pair call ensure_init first, so the first use sees power-on state. The image holds only the
 * unread samples, so a load always puts them at the buffer's start.
 */
#include "sound/sn76489.h"

#include <cstddef>
#include <cstring>

#include "sound/lowpass.h"

// These offsets fix the layout that the compact image copies byte for byte; moving a field changes
// the image format.
static_assert(offsetof(PsgState, counter) == 8 && offsetof(PsgState, output) == 20 &&
              offsetof(PsgState, atten) == 23 && offsetof(PsgState, noise_ctrl) == 27 &&
              offsetof(PsgState, noise_counter) == 28 && offsetof(PsgState, noise_shift) == 32 &&
              offsetof(PsgState, latch) == 36 && offsetof(PsgState, filter_out) == 40 &&
              offsetof(PsgState, filter_in) == 44);

namespace {

// The image header is the state, then the u32 remainder, then the u32 sample count; samples start
// here, at byte 56.
constexpr std::size_t k_image_head = sizeof(PsgState) + 8;

PsgState s_psg;
// s_buf is filled from its start, not used as a ring: space is only regained when psg_render takes
// every ready sample, and with s_write at 8192 advances produce nothing.
std::int16_t s_buf[k_psg_buffer_samples];
std::size_t s_write = 0;
std::size_t s_read = 0;
std::uint32_t s_rem = 0;  // master clocks below one sample
bool s_init = false;

void ensure_init()
{
    if (!s_init) psg_init();
}

// A counter step: true when the counter ran out and was reloaded. Written
// as a comparison before the decrement so that any stored counter works.
inline bool count_down(std::int32_t& counter, std::int32_t reload)
{
    // With a period of 3 the counter runs 3, 2, 1, then reloads to 3 and reports true, so the
    // output toggles every third sample.
    if (counter > 1) {
        --counter;
        return false;
    }
    counter = reload;
    return true;
}

// A tone period's low four bits (a latch byte) or high six (a data byte),
// or the noise control, which also restarts the shift register.
void set_tone_or_noise(unsigned channel, std::uint8_t v, bool data_byte)
{
    // Channel 3 is the noise control, reached by a latch or a data byte alike; every such write
    // restarts the shift register.
    if (channel == 3) {
        s_psg.noise_ctrl = v & 7;
        s_psg.noise_shift = 0x8000;
        return;
    }
    std::uint16_t& p = s_psg.period[channel];
    // A data byte supplies bits 4-9 from its low six bits and keeps the low four: period 0x2A5
    // with data byte 0x0F gives 0x0F5.
    p = data_byte ? std::uint16_t(((v << 4) & 0x3F0) | (p & 15)) : std::uint16_t((p & 0x3F0) | (v & 15));
}

}  // namespace

void psg_init()
{
    std::memset(&s_psg, 0, sizeof s_psg);
    // With period and counter 1 each tone toggles every sample until it is programmed.
    for (int i = 0; i < 3; ++i) s_psg.period[i] = 1, s_psg.counter[i] = 1;
    for (int i = 0; i < 4; ++i) s_psg.atten[i] = 15;
    // 16 is the reload for noise rate 0.
    s_psg.noise_counter = 16;
    s_psg.noise_shift = 0x8000;
    s_write = s_read = 0;
    s_rem = 0;
    s_init = true;
}

void psg_write(std::uint8_t v)
{
    ensure_init();
    // Latch byte: bits 5-6 pick the channel and bit 4 picks attenuation, and the latch keeps bits
    // 4-6 for later data bytes. For 0x9F: latch 1, channel 0, attenuation 15.
    if (v & 0x80) {
        s_psg.latch = (v >> 4) & 7;
        const unsigned channel = (v >> 5) & 3;
        if (v & 0x10)
            s_psg.atten[channel] = v & 15;
        else
            set_tone_or_noise(channel, v, false);
        return;
    }
    // A data byte goes where the latch points, with the layout the latch byte stored.
    const unsigned channel = (s_psg.latch >> 1) & 3;
    if (s_psg.latch & 1)
        s_psg.atten[channel] = v & 15;
    else
        set_tone_or_noise(channel, v, true);
}

void psg_advance(std::uint32_t clocks)
{
    ensure_init();
    if (clocks == 0) return;
    // The remainder is kept even when the buffer caps n, so samples that find no room are dropped
    // with their clocks consumed. For s_rem 100 and 500 clocks: total 600, two samples, s_rem 120.
    const std::uint64_t total = std::uint64_t(s_rem) + clocks;
    s_rem = std::uint32_t(total % k_psg_sample_clocks);
    std::size_t n = std::size_t(total / k_psg_sample_clocks);
    const std::size_t room = k_psg_buffer_samples - s_write;
    if (n > room) n = room;
    if (n == 0) return;

    // Steps a local copy and stores it back once, after the loop.
    PsgState s = s_psg;
    std::int32_t period[3], level[4];
    bool out[3];
    for (int c = 0; c < 3; ++c) {
        // A stored zero period counts as 1, and the rate 3 noise reload uses this adjusted value.
        period[c] = s.period[c] ? s.period[c] : 1;
        out[c] = s.output[c] != 0;
    }
    // Stored attenuations are used as 4-bit values whatever their upper bits.
    for (int c = 0; c < 4; ++c) level[c] = SN_VOL[s.atten[c] & 15];
    const unsigned rate = s.noise_ctrl & 3;
    // Rates 0-2 reload after 16, 32 or 64 samples; rate 3 follows tone channel 2's period.
    const std::int32_t noise_reload = rate == 3 ? period[2] : std::int32_t(16) << rate;
    const bool white = (s.noise_ctrl & 4) != 0;
    bool noise_out = s.noise_out != 0;

    std::int16_t* dst = s_buf + s_write;
    for (std::size_t i = 0; i < n; ++i) {
        for (int c = 0; c < 3; ++c)
            if (count_down(s.counter[c], period[c])) out[c] = !out[c];
        if (count_down(s.noise_counter, noise_reload)) {
            if (s.noise_half) {
                s.noise_half = 0;
            } else {
                s.noise_half = 1;
                const unsigned r = s.noise_shift;
                // White noise feeds back bit 0 XOR bit 3. Periodic noise feeds back bit 0 alone,
                // so from 0x8000 the single bit comes round every 16 shifts.
                const unsigned feedback = white ? (r ^ (r >> 3)) & 1 : r & 1;
                s.noise_shift = std::uint16_t(feedback << 15 | r >> 1);
                noise_out = (s.noise_shift & 1) != 0;
            }
        }
        // Each channel adds plus or minus its level, so the sum stays within ±32,764 before the
        // filter.
        std::int32_t x = noise_out ? level[3] : -level[3];
        for (int c = 0; c < 3; ++c) x += out[c] ? level[c] : -level[c];
        // The filter's history sits in the state, so it is saved and loaded with it.
        dst[i] = lowpass_step(x, s.filter_in, s.filter_out, 2517, 60504);
    }

    for (int c = 0; c < 3; ++c) s.output[c] = out[c] ? 1 : 0;
    s.noise_out = noise_out ? 1 : 0;
    s_psg = s;
    s_write += n;
}

std::size_t psg_render(std::int16_t* out, std::size_t n)
{
    if (!out || n == 0) return 0;
    const std::size_t ready = s_write - s_read;
    if (n > ready) n = ready;
    std::memcpy(out, s_buf + s_read, n * sizeof(std::int16_t));
    s_read += n;
    // Rewinding only when the buffer is empty is what frees room for psg_advance.
    if (s_read == s_write) s_read = s_write = 0;
    return n;
}

std::size_t psg_samples_available() { return s_write - s_read; }

void psg_reset_leftover() { s_rem = 0; }

std::size_t psg_rb_save(std::uint8_t* buffer, std::size_t capacity)
{
    ensure_init();
    // Only unread samples are saved, oldest first.
    const std::uint32_t count = std::uint32_t(s_write - s_read);
    const std::size_t size = k_image_head + 2 * std::size_t(count);
    if (!buffer) return size;
    // A short buffer gets 0 and nothing is written.
    if (capacity < size) return 0;
    std::memcpy(buffer, &s_psg, sizeof s_psg);
    std::memcpy(buffer + sizeof s_psg, &s_rem, 4);
    std::memcpy(buffer + sizeof s_psg + 4, &count, 4);
    std::memcpy(buffer + k_image_head, s_buf + s_read, 2 * std::size_t(count));
    return size;
}

int psg_rb_load(const std::uint8_t* buffer, std::size_t length)
{
    ensure_init();
    if (!buffer || length < k_image_head) return 0;
    std::uint32_t count;
    std::memcpy(&count, buffer + sizeof(PsgState) + 4, 4);
    // Both checks come before any state is touched: a count of 10 needs a length of exactly 76.
    if (count > k_psg_buffer_samples || length != k_image_head + 2 * std::size_t(count)) return 0;
    std::memcpy(&s_psg, buffer, sizeof s_psg);
    std::memcpy(&s_rem, buffer + sizeof s_psg, 4);
    std::memcpy(s_buf, buffer + k_image_head, 2 * std::size_t(count));
    // Loaded samples always start at the buffer's beginning.
    s_write = count;
    s_read = 0;
    return 1;
}
