/*
 * Drives one FmChip in whole stereo samples of master clocks, carrying the clocks left over from
 * one call to the next. Each channel's output is scaled and filtered into a flat buffer of pairs
 * that render drains from a read index, and the buffer returns to its start once it is empty. The
 * save and load functions carry the chip's own image together with the remainder, the filter
 * history and the unread pairs. Whichever function runs first resets everything through
 * ensure_init.
 */
#include "sound/ym2612.h"

#include <cstring>
#include <vector>

#include "sound/fm_chip.h"
#include "sound/lowpass.h"
#include "sound/sample_steps.h"

namespace {

FmChip& chip()
{
    // The chip is built on the first call to chip().
    static FmChip s_chip;
    return s_chip;
}

std::int16_t s_buf[2 * k_ym_buffer_pairs];
// Neither index wraps: the buffer is filled from the front, and render puts both indices back to 0
// once it is empty.
std::size_t s_write = 0;  // in pairs
std::size_t s_read = 0;
std::uint32_t s_rem = 0;  // master clocks below one sample
std::int32_t s_prev_in[2];
std::int32_t s_prev_out[2];
bool s_init = false;
// clear() keeps the vector's capacity, so later saves can reuse its storage.
std::vector<std::uint8_t> s_chip_image;  // reused by every save

void ensure_init()
{
    if (!s_init) ym2612_init();
}

// The values are stored in the host's byte order.
void put32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

std::uint32_t get32(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace

void ym2612_init()
{
    chip().reset();
    s_write = s_read = 0;
    s_rem = 0;
    s_prev_in[0] = s_prev_in[1] = s_prev_out[0] = s_prev_out[1] = 0;
    s_init = true;
}

void ym2612_write(std::uint8_t port, std::uint8_t value)
{
    ensure_init();
    if (port <= 3) chip().write(port, value);
}

std::int16_t ym2612_scale_filter(std::int32_t chip_value, std::int32_t& prev_in, std::int32_t& prev_out)
{
    // The product is taken in 64 bits so that a large chip value cannot overflow, and the division
    // truncates toward zero. For example, 256 becomes 195.
    const std::int32_t x = std::int32_t(std::int64_t(chip_value) * 195 / 256);
    return lowpass_step(x, prev_in, prev_out, 9484, 46568);
}

void ym2612_advance(std::uint32_t clocks)
{
    ensure_init();
    if (clocks == 0) return;
    FmChip& c = chip();
    fm_step_samples(s_rem, clocks, k_ym_sample_clocks, s_write, k_ym_buffer_pairs, [&](std::size_t i) {
        std::int32_t out[2];
        c.generate(out, FmChip::Output::ym2612);
        std::int16_t* pair = s_buf + 2 * i;
        pair[0] = ym2612_scale_filter(out[0], s_prev_in[0], s_prev_out[0]);
        pair[1] = ym2612_scale_filter(out[1], s_prev_in[1], s_prev_out[1]);
    });
}

std::size_t ym2612_render(std::int16_t* out, std::size_t n)
{
    if (!out || n == 0) return 0;
    // n is limited to the pairs generated but not yet taken.
    const std::size_t ready = s_write - s_read;
    if (n > ready) n = ready;
    std::memcpy(out, s_buf + 2 * s_read, n * 2 * sizeof(std::int16_t));
    s_read += n;
    if (s_read == s_write) s_read = s_write = 0;
    return n;
}

std::size_t ym2612_samples_available() { return s_write - s_read; }

std::size_t ym2612_rb_save(std::uint8_t* buffer, std::size_t capacity)
{
    ensure_init();
    s_chip_image.clear();
    chip().save(s_chip_image);
    const std::size_t S = s_chip_image.size();
    const std::uint32_t count = std::uint32_t(s_write - s_read);
    // The 28 bytes are the size word plus six words after the chip image: the remainder, four
    // filter values and the count. For example, S 100 with 10 pairs gives 168 bytes.
    const std::size_t size = S + 28 + 4 * std::size_t(count);
    if (!buffer) return size;
    // A buffer that is too short gets nothing written.
    if (capacity < size) return 0;
    std::uint8_t* p = buffer;
    put32(p, std::uint32_t(S));
    std::memcpy(p + 4, s_chip_image.data(), S);
    p += 4 + S;
    put32(p, s_rem);
    put32(p + 4, std::uint32_t(s_prev_in[0]));
    put32(p + 8, std::uint32_t(s_prev_in[1]));
    put32(p + 12, std::uint32_t(s_prev_out[0]));
    put32(p + 16, std::uint32_t(s_prev_out[1]));
    put32(p + 20, count);
    // Only the unread pairs are saved, so after a load they start at index 0.
    std::memcpy(p + 24, s_buf + 2 * s_read, 4 * std::size_t(count));
    return size;
}

int ym2612_rb_load(const std::uint8_t* buffer, std::size_t length)
{
    ensure_init();
    if (!buffer || length <= 3) return 0;
    const std::size_t S = get32(buffer);
    // S is bounded before the sums are formed, so S + 28 cannot overflow. A length of at least S +
    // 28 guarantees that the count word at p + 20 lies inside the buffer.
    if (S > k_ym_max_chip_image || length < S + 28) return 0;
    const std::uint8_t* p = buffer + 4 + S;
    const std::uint32_t count = get32(p + 20);
    // The length must match exactly, so an image with extra bytes after its pairs is refused.
    if (count > k_ym_buffer_pairs || length != S + 28 + 4 * std::size_t(count)) return 0;
    if (!chip().load(buffer + 4, S)) return 0;
    s_rem = get32(p);
    s_prev_in[0] = std::int32_t(get32(p + 4));
    s_prev_in[1] = std::int32_t(get32(p + 8));
    s_prev_out[0] = std::int32_t(get32(p + 12));
    s_prev_out[1] = std::int32_t(get32(p + 16));
    std::memcpy(s_buf, p + 24, 4 * std::size_t(count));
    s_write = count;
    s_read = 0;
    return 1;
}
