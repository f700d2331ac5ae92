// The YM2612 glue: sample timing, the port filter, the output stage, the
// buffer and the compact image around the FM chip's own state.
#include "sound/ym2612.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::vector<std::uint8_t> image()
{
    // A null buffer with length 0 returns the size an image needs, so the vector is sized by the
    // first call and filled by the second.
    std::vector<std::uint8_t> v(ym2612_rb_save(nullptr, 0));
    EXPECT_EQ(ym2612_rb_save(v.data(), v.size()), v.size());
    return v;
}

std::uint32_t get32(const std::uint8_t* p)
{
    // The copy reads four bytes in host order from any alignment.
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

std::uint32_t remainder()
{
    const std::vector<std::uint8_t> v = image();
    // The image opens with the chip-state length S, then S bytes of chip state; the glue's sample
    // remainder comes next, at 4 + S.
    return get32(v.data() + 4 + get32(v.data()));
}

std::vector<std::int16_t> take_all()
{
    // The available count is in stereo pairs, so the buffer holds two values per pair while render
    // takes and returns pairs.
    std::vector<std::int16_t> v(2 * ym2612_samples_available());
    EXPECT_EQ(ym2612_render(v.data(), v.size() / 2), v.size() / 2);
    return v;
}

void reg(unsigned part, std::uint8_t r, std::uint8_t v)
{
    // Part 0 uses ports 0 and 1 and part 1 ports 2 and 3: the even port takes the address, the odd
    // port the data.
    ym2612_write(std::uint8_t(part * 2), r);
    ym2612_write(std::uint8_t(part * 2 + 1), v);
}

// Channels 0 and 4 keyed with plain voices of all four operators summed,
// at different pitches, panned both sides.
void sound_two_channels()
{
    for (unsigned ch : {0u, 4u}) {
        // Channel 4 maps to part 1, slot 1, while channel 0 maps to part 0, slot 0.
        const unsigned part = ch / 3, c = ch % 3;
        reg(part, std::uint8_t(0xB0 + c), 0x07);
        reg(part, std::uint8_t(0xB4 + c), 0xC0);
        for (unsigned op = 0; op < 4; ++op) {
            const std::uint8_t o = std::uint8_t(op * 4 + c);
            reg(part, std::uint8_t(0x30 + o), 0x01);
            reg(part, std::uint8_t(0x40 + o), 0x10);
            reg(part, std::uint8_t(0x50 + o), 0x1F);
            reg(part, std::uint8_t(0x80 + o), 0x0F);
        }
        // The high byte goes first because the frequency takes effect only with the low-byte write
        // that follows it.
        reg(part, std::uint8_t(0xA4 + c), std::uint8_t(0x20 + ch));
        reg(part, std::uint8_t(0xA0 + c), 0x90);
        // Key-on is always written through part 0; its channel code is part * 4 + slot, which
        // skips 3, so channel 4 is code 5. The upper nibble keys all four operators.
        reg(0, 0x28, std::uint8_t(0xF0 | (part * 4 + c)));
    }
}

class Ym : public ::testing::Test {
protected:
    void SetUp() override { ym2612_init(); }
};

TEST_F(Ym, MixerFramesCarryTheRemainder)
{
    // Frames of 895,780 clocks: 888 pairs, then 889 once the carried
    // remainder has grown past a sample.
    ym2612_advance(895780);
    // At 1,008 clocks a pair, 888 pairs use 895,104 clocks and leave 676.
    EXPECT_EQ(ym2612_samples_available(), 888u);
    EXPECT_EQ(remainder(), 676u);
    // Draining the buffer makes the next count only the new frame's: 676 + 895,780 = 896,456
    // clocks, 889 pairs with 344 left over.
    take_all();
    ym2612_advance(895780);
    EXPECT_EQ(ym2612_samples_available(), 889u);
}

TEST_F(Ym, WritesPastPort3ChangeNothing)
{
    sound_two_channels();
    ym2612_advance(1008 * 10);
    const std::vector<std::uint8_t> before = image();
    for (std::uint8_t port : {4, 5, 7, 0x80, 0xFF}) {
        // Honoured, this address and data pair would key channel 0 off, so an unchanged image
        // shows these ports were dropped.
        ym2612_write(port, 0x28);
        ym2612_write(port, 0x00);
    }
    EXPECT_EQ(image(), before);
}

TEST_F(Ym, OutputStageScalesThenFiltersWithUnitGain)
{
    struct Case {
        std::int32_t chip_value;
        std::int16_t first, settled;
    } cases[] = {
        {10000, 1102, 7614},  // 7,617 after scaling, less the truncation
        {-10000, -1102, -7614},
        {0, 0, 0},
        {4000000, 32767, 32767},  // limited to 16 bits
        {-4000000, -32768, -32768},
    };
    for (const Case& c : cases) {
        // Each case starts from zeroed filter state, which the call updates through the
        // references.
        std::int32_t in = 0, out = 0;
        EXPECT_EQ(ym2612_scale_filter(c.chip_value, in, out), c.first) << c.chip_value;
        std::int16_t y = 0;
        for (int i = 0; i < 200; ++i) y = ym2612_scale_filter(c.chip_value, in, out);
        EXPECT_EQ(y, c.settled) << c.chip_value;
        EXPECT_EQ(out, c.settled) << c.chip_value;
    }
}

TEST_F(Ym, ImageRestoresChipAndGlueSampleForSample)
{
    sound_two_channels();
    ym2612_advance(1008 * 300 + 333);
    std::int16_t skip[2 * 100];
    ym2612_render(skip, 100);
    const std::vector<std::uint8_t> saved = image();
    const std::uint32_t S = get32(saved.data());
    // The 28 bytes are the length prefix plus 24 bytes of glue; the 200 pairs left after rendering
    // 100 of 300 are stored at 4 bytes each.
    ASSERT_EQ(saved.size(), S + 28 + 4 * 200);
    ym2612_advance(1008 * 2000);
    const std::vector<std::int16_t> expected = take_all();
    ASSERT_EQ(expected.size(), 2u * 2200);
    bool sounding = false;
    // A silent run would make the comparison below pass trivially.
    for (std::int16_t v : expected) sounding |= v != 0;
    ASSERT_TRUE(sounding);

    ym2612_init();
    ASSERT_EQ(ym2612_rb_load(saved.data(), saved.size()), 1);
    EXPECT_EQ(image(), saved);
    ym2612_advance(1008 * 2000);
    EXPECT_EQ(take_all(), expected);

    // A buffer one byte short of the image gets nothing written and a return of 0.
    std::vector<std::uint8_t> small(image().size() - 1);
    EXPECT_EQ(ym2612_rb_save(small.data(), small.size()), 0u);
}

TEST_F(Ym, MalformedImagesAreRefusedWithNothingChanged)
{
    sound_two_channels();
    ym2612_advance(1008 * 20 + 7);
    const std::vector<std::uint8_t> before = image();
    const std::uint32_t S = get32(before.data());

    // A different, well-formed image to damage: silent chip, other glue state.
    ym2612_init();
    ym2612_advance(1008 * 3 + 1);
    const std::vector<std::uint8_t> other = image();
    // The model is put back to `before`, while the cases damage copies of `other`, so any partial
    // load would show up as a difference.
    ASSERT_EQ(ym2612_rb_load(before.data(), before.size()), 1);

    auto edited = [&](auto edit) {
        std::vector<std::uint8_t> v = other;
        edit(v);
        return v;
    };
    auto put32 = [](std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) { std::memcpy(v.data() + at, &x, 4); };
    // The buffered-pair count is the last glue field, 20 bytes after the remainder.
    const std::size_t count_at = 4 + S + 20;
    const std::vector<std::uint8_t> cases[] = {
        edited([](auto& v) { v.resize(3); }),
        edited([&](auto& v) { put32(v, count_at, 4); }),     // count past the length
        edited([&](auto& v) { v.push_back(0); }),            // length past the count
        edited([&](auto& v) { v.resize(4 + S + 27); }),      // shorter than S + 28
        edited([&](auto& v) {                                // count 8,193
            put32(v, count_at, 8193);
            // The length is made to match 8,193 pairs, so only the cap of 8,192 can refuse it.
            v.resize(S + 28 + 4 * 8193);
        }),
        edited([&](auto& v) {                                // S above 1,048,576
            // A zero-filled image whose length agrees with its declared S tests the size limit
            // alone.
            v.assign(1048577 + 28, 0);
            put32(v, 0, 1048577);
        }),
        edited([&](auto& v) { v[4] ^= 0xFF; }),              // the chip refuses its state
        edited([&](auto& v) { put32(v, 0, S - 1); v.erase(v.begin() + 4); }),  // a short chip state
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(ym2612_rb_load(cases[i].data(), cases[i].size()), 0) << "case " << i;
        EXPECT_EQ(image(), before) << "case " << i;
    }
    EXPECT_EQ(ym2612_rb_load(nullptr, before.size()), 0);
    EXPECT_EQ(image(), before);
}

}  // namespace
