// The sound module's saved forms: the "sound" section round trip, every
// refusal leaving the state as it was, and the branch snapshot's piece.
#include <gtest/gtest.h>

#include <cstring>

#include "sound/sn76489.h"
#include "sound/ym2612.h"
#include "tests/sound_m2/sound_fixture.h"

namespace {

using vt::test::chip_reg;
using vt::test::SoundTest;
using Bytes = std::vector<std::uint8_t>;

// One frame's span in chip clocks, the same 895,780 the drain plays up to. A write stamped k_span
// + 5 lies past the frame.
constexpr std::uint32_t k_span = 895780;

// Queries the size with a null buffer, then saves into exactly that many bytes.
Bytes section()
{
    Bytes b(snd_state_save(nullptr, 0));
    EXPECT_EQ(snd_state_save(b.data(), b.size()), b.size());
    return b;
}

// Reads four bytes in host order, the order in which join writes the lengths.
std::uint32_t get32(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The seven parts of a section, and a section made of parts.
std::vector<Bytes> parts_of(const Bytes& s)
{
    // Each part is a 4-byte length followed by that many bytes. The walk ends when the offset
    // reaches the section's end.
    std::vector<Bytes> parts;
    for (std::size_t at = 0; at < s.size();) {
        const std::uint32_t n = get32(s.data() + at);
        parts.emplace_back(s.begin() + std::ptrdiff_t(at + 4), s.begin() + std::ptrdiff_t(at + 4 + n));
        at += 4 + n;
    }
    return parts;
}

// The inverse of parts_of: join(parts_of(s)) gives back s for a section of parts.
Bytes join(const std::vector<Bytes>& parts)
{
    Bytes s;
    for (const Bytes& p : parts) {
        const std::uint32_t n = std::uint32_t(p.size());
        s.insert(s.end(), reinterpret_cast<const std::uint8_t*>(&n), reinterpret_cast<const std::uint8_t*>(&n) + 4);
        s.insert(s.end(), p.begin(), p.end());
    }
    return s;
}

// Gives every part of the section something to hold.
void fill_state()
{
    // Machine1 writes, s_fm1 samples, a write past the span, a held event, advanced reference
    // chips and a queued ring event together make every part non-empty.
    snd_m1_ym(10, 0, 0x30, 0);
    snd_m1_ym(20, 1, 0x71, 0);
    s_fm1.out = {1, -2, 3, -4};
    s_fm2.append(k_span + 5, 2, 0x40);
    s_held.push_back(AudioEvent{77, 4, 0x9F, {0, 0}});
    ym2612_write(0, 0x30);
    ym2612_write(1, 0x12);
    ym2612_advance(5000);
    psg_write(0x85);
    psg_advance(2400);
    audio_event_push(300, 4, 0x90);
}

using StateTest = SoundTest;

TEST_F(StateTest, ASectionSavesWhatItLoads)
{
    fill_state();
    const Bytes a = section();
    const std::vector<Bytes> parts = parts_of(a);
    // Part 0 is the machine record, as large as snd_save reports. Part 3 holds the single held
    // event in 6 bytes.
    ASSERT_EQ(parts.size(), 7u);
    EXPECT_EQ(parts[0].size(), snd_save(nullptr, 0));
    EXPECT_EQ(parts[3].size(), 6u);
    // One byte too little room saves nothing and returns 0.
    Bytes small(a.size() - 1);
    EXPECT_EQ(snd_state_save(small.data(), small.size()), 0u);

    // Changed, then loaded back: the same bytes again, callbacks in place.
    power_on(1);
    audio_event_queue_reset();
    ASSERT_TRUE(snd_state_load(a.data(), a.size()));
    EXPECT_EQ(section(), a);
    // Function pointers don't come from the bytes: the load puts z2_read back and clears user.
    EXPECT_EQ(s_m2.core.read, &z2_read);
    EXPECT_EQ(s_m2.core.user, nullptr);
    EXPECT_EQ(s_fm1.out, (std::vector<std::int16_t>{1, -2, 3, -4}));
    ASSERT_EQ(s_held.size(), 1u);
    EXPECT_EQ(s_held[0].stamp, 77u);
    EXPECT_EQ(audio_event_count(), 1u);

    // Parts 5 and 6 empty: the reference chips are left as they are.
    const Bytes ym = [] { Bytes b(ym2612_rb_save(nullptr, 0)); ym2612_rb_save(b.data(), b.size()); return b; }();
    std::vector<Bytes> p = parts;
    p[4].clear();
    p[5].clear();
    const Bytes b = join(p);
    ASSERT_TRUE(snd_state_load(b.data(), b.size()));
    Bytes ym_after(ym2612_rb_save(nullptr, 0));
    ym2612_rb_save(ym_after.data(), ym_after.size());
    EXPECT_EQ(ym_after, ym);
}

TEST_F(StateTest, ADamagedSectionIsRefusedWithNothingChanged)
{
    fill_state();
    const Bytes good = section();
    const std::vector<Bytes> parts = parts_of(good);
    auto with = [&](int i, auto change) {
        std::vector<Bytes> p = parts;
        change(p[std::size_t(i)]);
        return join(p);
    };
    auto set32 = [](Bytes& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
    // Part 1 opens with the chip image's length. s_fm1's write count sits 20 bytes past the image,
    // and the sample count follows 6 bytes per write.
    const std::uint32_t chip = get32(parts[1].data());
    const std::size_t w_at = 4 + chip + 20;                  // s_fm1's write count
    const std::size_t s_at = w_at + 4 + 6 * get32(parts[1].data() + w_at);  // its sample count
    struct Case {
        const char* what;
        Bytes bytes;
    };
    Bytes shorter(good.begin(), good.end() - 1), longer = good;
    longer.push_back(0);
    const Case cases[] = {
        {"one byte short", shorter},
        {"one byte long", longer},
        {"record short", with(0, [](Bytes& b) { b.pop_back(); })},
        {"record with a bus state of 7", with(0, [](Bytes& b) { b[offsetof(Machine2State, bus_state)] = 7; })},
        {"sample count one more", with(1, [&](Bytes& b) { set32(b, s_at, get32(b.data() + s_at) + 1); })},
        {"write count one more", with(1, [&](Bytes& b) { set32(b, w_at, get32(b.data() + w_at) + 1); })},
        {"write count huge", with(1, [&](Bytes& b) { set32(b, w_at, 0xFFFFFFFFu); })},
        {"chip image damaged", with(2, [](Bytes& b) { b[4] ^= 0xFF; })},
        {"a held event cut", with(3, [](Bytes& b) { b.pop_back(); })},
        {"YM2612 image refused", with(4, [](Bytes& b) { b[0] ^= 0x40; })},
        {"event ring empty", with(6, [](Bytes& b) { b.clear(); })},
        {"event ring refused", with(6, [](Bytes& b) { b[0] = 9; })},
    };

    // The state the refusals must leave: another one than the section's,
    // down to the reference chips the later parts would have loaded.
    power_on(1);
    s_fm2.append(3, 0, 0x31);
    ym2612_write(0, 0x31);
    ym2612_write(1, 0x44);
    psg_write(0x9A);
    audio_event_push(10, 4, 0x91);
    audio_event_push(20, 4, 0x92);
    // Each refusal must leave exactly this section, even when the damage lies in a late part such
    // as the event ring.
    const Bytes before = section();
    ASSERT_NE(before, good);
    for (const Case& c : cases) {
        EXPECT_FALSE(snd_state_load(c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_EQ(section(), before) << c.what;
    }
    // An empty input is refused too.
    EXPECT_FALSE(snd_state_load(nullptr, 0));
    // The good section still loads after all the refusals.
    EXPECT_TRUE(snd_state_load(good.data(), good.size()));
}

TEST_F(StateTest, TheBranchPieceRebuildsTheChipsFromTheShadows)
{
    const std::size_t n = snd_save(nullptr, 0);
    // The branch piece is the raw Machine2State record.
    EXPECT_EQ(n, sizeof(Machine2State));
    s_m2.m1_shadow[0][0x30] = 0x71;
    s_m2.m2_shadow[1][0x40] = 0x22;
    Bytes piece(n);
    // n - 1 bytes of room save nothing.
    EXPECT_EQ(snd_save(piece.data(), n - 1), 0u);
    ASSERT_EQ(snd_save(piece.data(), n), n);
    Machine2State saved;
    std::memcpy(&saved, piece.data(), n);
    // The saved copy holds null callbacks, so no addresses go into the bytes.
    EXPECT_EQ(saved.core.read, nullptr);
    EXPECT_EQ(saved.core.out, nullptr);

    power_on(1);
    // A pending write and a held event that a good load must clear.
    s_fm1.append(5, 0, 0x30);
    s_held.push_back(AudioEvent{1, 4, 0, {0, 0}});
    // A short piece is refused: the shadow stays 0 and the held event remains.
    EXPECT_EQ(snd_load(piece.data(), n - 1), 0);
    EXPECT_EQ(s_m2.m1_shadow[0][0x30], 0);
    EXPECT_EQ(s_held.size(), 1u);
    // The load writes the shadows into the chips. Here machine1's shadow sets s_fm1's part-0
    // register 0x30, and machine2's sets s_fm2's part-1 register 0x40. It also empties the writes
    // and held events and restores core.write.
    ASSERT_EQ(snd_load(piece.data(), n), 1);
    EXPECT_EQ(chip_reg(s_fm1.chip, 0, 0x30), 0x71);
    EXPECT_EQ(chip_reg(s_fm2.chip, 1, 0x40), 0x22);
    EXPECT_TRUE(s_fm1.writes.empty());
    EXPECT_TRUE(s_held.empty());
    EXPECT_EQ(s_m2.core.write, &z2_write);
    // Saving again reproduces the piece byte for byte.
    Bytes again(n);
    snd_save(again.data(), n);
    EXPECT_EQ(again, piece);
}

}  // namespace
