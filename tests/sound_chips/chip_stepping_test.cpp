// What both chip models share: one sample a fixed number of master clocks
// with the rest carried, and their sample buffers: a full buffer drops whole
// samples without stepping the chip and keeps the remainder; a partly read
// buffer has no room at its end; a read-out one starts again.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sound/sn76489.h"
#include "sound/ym2612.h"

namespace {

struct Chip {
    const char* name;
    void (*init)();
    void (*advance)(std::uint32_t);
    std::size_t (*render)(std::int16_t*, std::size_t);
    std::size_t (*available)();
    std::size_t (*save)(std::uint8_t*, std::size_t);
    std::size_t (*remainder_at)(const std::vector<std::uint8_t>& image);
    std::uint32_t clocks;  // a sample's master clocks
    std::size_t capacity;  // samples
    std::size_t width;     // int16 values a sample
};

const Chip k_chips[] = {
    {"PSG", psg_init, psg_advance, psg_render, psg_samples_available, psg_rb_save,
     [](const std::vector<std::uint8_t>&) { return sizeof(PsgState); }, 240, k_psg_buffer_samples, 1},
    {"YM2612", ym2612_init, ym2612_advance, ym2612_render, ym2612_samples_available, ym2612_rb_save,
     [](const std::vector<std::uint8_t>& v) {
         std::uint32_t S;
         std::memcpy(&S, v.data(), 4);
         return 4 + std::size_t(S);
     },
     1008, k_ym_buffer_pairs, 2},
};

std::vector<std::uint8_t> image(const Chip& c)
{
    std::vector<std::uint8_t> v(c.save(nullptr, 0));
    EXPECT_EQ(c.save(v.data(), v.size()), v.size());
    return v;
}

std::uint32_t remainder(const Chip& c)
{
    const std::vector<std::uint8_t> v = image(c);
    std::uint32_t r;
    std::memcpy(&r, v.data() + c.remainder_at(v), 4);
    return r;
}

TEST(ChipStepping, OneSampleAPeriod)
{
    for (const Chip& c : k_chips) {
        SCOPED_TRACE(c.name);
        c.init();
        c.advance(c.clocks - 1);
        EXPECT_EQ(c.available(), 0u);
        EXPECT_EQ(remainder(c), c.clocks - 1);
        c.advance(1);
        EXPECT_EQ(c.available(), 1u);
        EXPECT_EQ(remainder(c), 0u);
        c.advance(0);
        EXPECT_EQ(remainder(c), 0u);
        c.advance(c.clocks * 3 + 5);
        EXPECT_EQ(c.available(), 4u);
        EXPECT_EQ(remainder(c), 5u);
    }
}

TEST(ChipStepping, FullPartlyReadAndReadOutBuffers)
{
    for (const Chip& c : k_chips) {
        SCOPED_TRACE(c.name);
        c.init();
        c.advance(c.clocks * std::uint32_t(c.capacity - 2));
        c.advance(c.clocks * 5 + 7);
        EXPECT_EQ(c.available(), c.capacity);
        EXPECT_EQ(remainder(c), 7u);
        const std::vector<std::uint8_t> full = image(c);
        c.advance(c.clocks * 10);
        EXPECT_EQ(image(c), full);
        c.advance(c.clocks - 1);
        EXPECT_EQ(remainder(c), 6u);  // (7 + clocks - 1) mod clocks

        std::vector<std::int16_t> out(c.width * c.capacity);
        EXPECT_EQ(c.render(out.data(), 16), 16u);
        EXPECT_EQ(c.render(nullptr, 16), 0u);
        EXPECT_EQ(c.render(out.data(), 0), 0u);
        c.advance(c.clocks);
        EXPECT_EQ(c.available(), c.capacity - 16);
        EXPECT_EQ(c.render(out.data(), c.capacity), c.capacity - 16);
        EXPECT_EQ(c.available(), 0u);
        c.advance(c.clocks);
        EXPECT_EQ(c.available(), 1u);
    }
}

}  // namespace
