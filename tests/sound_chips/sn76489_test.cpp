// The PSG model: register writes, sample timing, tone and noise stepping,
// the output filter, the buffer and the compact image.
#include "sound/sn76489.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

std::vector<std::uint8_t> image()
{
    std::vector<std::uint8_t> v(psg_rb_save(nullptr, 0));
    EXPECT_EQ(psg_rb_save(v.data(), v.size()), v.size());
    return v;
}

// The chip state and remainder as the image holds them.
PsgState state()
{
    PsgState s;
    std::memcpy(&s, image().data(), sizeof s);
    return s;
}

std::uint32_t remainder()
{
    std::uint32_t r;
    std::memcpy(&r, image().data() + sizeof(PsgState), 4);
    return r;
}

std::vector<std::int16_t> take_all()
{
    std::vector<std::int16_t> v(psg_samples_available());
    EXPECT_EQ(psg_render(v.data(), v.size()), v.size());
    return v;
}

void write(std::initializer_list<std::uint8_t> bytes)
{
    for (std::uint8_t b : bytes) psg_write(b);
}

class Psg : public ::testing::Test {
protected:
    void SetUp() override { psg_init(); }
};

TEST_F(Psg, LatchAndDataBytesSetTheirRegisters)
{
    write({0x90});  // channel 0 loudest
    write({0x9F});
    EXPECT_EQ(state().atten[0], 15);
    write({0xC5, 0x3F});
    EXPECT_EQ(state().period[2], 0x3F5);
    write({0xCA});  // a latch replaces the low four bits only
    EXPECT_EQ(state().period[2], 0x3FA);
    write({0xD0, 0x07});  // a data byte after an attenuation latch
    EXPECT_EQ(state().atten[2], 7);
    EXPECT_EQ(state().latch, 5);

    // Noise: a latch and a later data byte each set the control and restart
    // the shift register.
    write({0xE3});  // periodic noise at channel 2's rate
    psg_advance(240 * 40);
    ASSERT_NE(state().noise_shift, 0x8000);
    const PsgState before = state();
    write({0x06});
    const PsgState s = state();
    EXPECT_EQ(s.noise_ctrl, 6);
    EXPECT_EQ(s.noise_shift, 0x8000);
    // Counters, outputs and the half-cycle flag are left alone.
    EXPECT_EQ(std::memcmp(s.counter, before.counter, sizeof s.counter), 0);
    EXPECT_EQ(std::memcmp(s.output, before.output, sizeof s.output), 0);
    EXPECT_EQ(s.noise_counter, before.noise_counter);
    EXPECT_EQ(s.noise_half, before.noise_half);
}

TEST_F(Psg, AMixerFrameAndItsLeftover)
{
    psg_advance(240 * 3732 + 100);
    EXPECT_EQ(psg_samples_available(), 3732u);
    EXPECT_EQ(remainder(), 100u);
    psg_reset_leftover();
    EXPECT_EQ(remainder(), 0u);
}

TEST_F(Psg, PeriodZeroFlipsEverySample)
{
    write({0x80, 0x00});  // channel 0 period 0
    for (int i = 0; i < 6; ++i) {
        psg_advance(240);
        EXPECT_EQ(state().output[0], (i + 1) & 1) << "sample " << i;
    }
    write({0x81});  // period 1 flips every sample as well
    for (int i = 0; i < 4; ++i) {
        psg_advance(240);
        EXPECT_EQ(state().output[0], (i + 1) & 1) << "sample " << i;
    }
}

TEST_F(Psg, NoiseStepsOnEverySecondReload)
{
    // Rate 3 at channel 2's period of 5; the noise counter starts at 16, so
    // the reloads fall on samples 16, 21, 26, ... and the register steps on
    // the first, third, fifth ...
    write({0xC5, 0x00, 0xE3});
    std::vector<int> steps;
    std::uint16_t last = state().noise_shift;
    for (int n = 1; n <= 60; ++n) {
        psg_advance(240);
        const std::uint16_t now = state().noise_shift;
        if (now != last) steps.push_back(n);
        last = now;
    }
    EXPECT_EQ(steps, (std::vector<int>{16, 26, 36, 46, 56}));
    // Periodic noise feeds bit 0 back: the single bit walks down.
    EXPECT_EQ(last, 0x8000 >> 5);

    // Rate 0 reloads every 16 samples, so the register steps every 32; white
    // noise feeds back bit 0 XOR bit 3.
    psg_init();
    write({0xE4});
    psg_advance(240 * 32 * 15);  // 0x8000 walks down to 8, which feeds a 1 back
    EXPECT_EQ(state().noise_shift, 0x2001);
    psg_advance(240 * 32);
    EXPECT_EQ(state().noise_shift, 0x9000);
    EXPECT_EQ(state().noise_out, 0);
}

TEST_F(Psg, OutputFilter)
{
    // Channel 0 alone at full level: its output flips high on the first
    // sample and stays there for its period of 1,023.
    write({0x8F, 0x3F, 0x90});
    psg_advance(240 * 3);
    const std::vector<std::int16_t> first = take_all();
    EXPECT_EQ(first, (std::vector<std::int16_t>{314, 919, 1477}));
    psg_advance(240 * 1000);
    const std::vector<std::int16_t> settled = take_all();
    // The DC gain of 5034/5032 less what the truncation toward zero loses:
    // the output rests where one more step no longer moves it.
    EXPECT_EQ(settled.back(), 8182);

    // Silence: the channel sum is 0 and the output decays to 0.
    write({0x9F});
    psg_advance(240 * 2000);
    EXPECT_EQ(take_all().back(), 0);
}

TEST_F(Psg, ImageRestoresTheModelSampleForSample)
{
    write({0x8A, 0x01, 0x91, 0xAB, 0x02, 0xB4, 0xCF, 0x00, 0xD8, 0xE7, 0xF2});
    psg_advance(240 * 50 + 120);
    std::int16_t skip[10];
    psg_render(skip, 10);
    const std::vector<std::uint8_t> saved = image();
    EXPECT_EQ(saved.size(), 56u + 2 * 40);
    psg_advance(240 * 500);
    const std::vector<std::int16_t> expected = take_all();

    psg_init();
    ASSERT_EQ(psg_rb_load(saved.data(), saved.size()), 1);
    EXPECT_EQ(image(), saved);
    psg_advance(240 * 500);
    EXPECT_EQ(take_all(), expected);
}

TEST_F(Psg, MalformedImagesAreRefusedWithTheModelUnchanged)
{
    write({0x85, 0x90});
    psg_advance(240 * 3);
    const std::vector<std::uint8_t> before = image();
    std::vector<std::uint8_t> big(56 + 2 * 8193);
    const std::uint32_t count = 8193;
    std::memcpy(big.data() + 52, &count, 4);
    std::vector<std::uint8_t> longer = before;
    longer.push_back(0);
    struct Case {
        const char* what;
        const std::uint8_t* data;
        std::size_t length;
    } cases[] = {
        {"null buffer", nullptr, 56},
        {"55 bytes", before.data(), 55},
        {"count above 8,192", big.data(), big.size()},
        {"length short of the count", before.data(), before.size() - 1},
        {"length past the count", longer.data(), longer.size()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(psg_rb_load(c.data, c.length), 0) << c.what;
        EXPECT_EQ(image(), before) << c.what;
    }
    std::uint8_t small[56];
    EXPECT_EQ(psg_rb_save(small, sizeof small), 0u);
}

TEST_F(Psg, StoredAttenuationsAreUsedAsFourBits)
{
    // An image whose attenuation bytes carry upper bits sounds exactly as
    // the one with those bits clear.
    write({0x83, 0x00, 0xA7, 0x01, 0xE4});
    std::vector<std::uint8_t> clean = image();
    std::vector<std::uint8_t> dirty = clean;
    const std::uint8_t att[4] = {0x00, 0x05, 0x0F, 0x02};
    const std::uint8_t att_high[4] = {0x10, 0x25, 0x4F, 0xF2};
    std::memcpy(clean.data() + 23, att, 4);
    std::memcpy(dirty.data() + 23, att_high, 4);
    ASSERT_EQ(psg_rb_load(clean.data(), clean.size()), 1);
    psg_advance(240 * 400);
    const std::vector<std::int16_t> expected = take_all();
    ASSERT_EQ(psg_rb_load(dirty.data(), dirty.size()), 1);
    psg_advance(240 * 400);
    EXPECT_EQ(take_all(), expected);
}

}  // namespace
