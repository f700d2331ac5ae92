#include <gtest/gtest.h>

#include <cstring>

#include "machine/state.h"

namespace {

std::uint8_t g_a[4], g_b[3], g_c[13];
std::uint32_t g_custom;
int g_hooks;

std::size_t custom_save(std::uint8_t* dst, std::size_t room)
{
    if (!dst) return 4;
    if (room < 4) return 0;
    std::memcpy(dst, &g_custom, 4);
    return 4;
}

bool custom_load(const std::uint8_t* src, std::size_t n)
{
    if (n != 4) return false;
    std::memcpy(&g_custom, src, 4);
    return true;
}

std::size_t empty_save(std::uint8_t*, std::size_t) { return 0; }

// Registers: "fiber" (range), "ram" (two ranges), "custom", "empty", "odd".
void register_sections()
{
    state_section_range("fiber", g_b, sizeof g_b);
    state_section_range("ram", g_a, sizeof g_a);
    state_section_range("ram", g_b, sizeof g_b);
    state_section_custom("custom", custom_save, custom_load);
    state_section_custom("empty", empty_save, nullptr);
    state_section_range("odd", g_c, sizeof g_c);
    state_after_load([] { ++g_hooks; });
}

// The section registry is process-wide: every test registers into an empty
// one and leaves it empty, with the test's own records at zero.
class State : public ::testing::Test {
protected:
    void SetUp() override
    {
        state_reset_for_tests();
        std::memset(g_a, 0, sizeof g_a);
        std::memset(g_b, 0, sizeof g_b);
        std::memset(g_c, 0, sizeof g_c);
        g_custom = 0;
        g_hooks = 0;
    }
    void TearDown() override { state_reset_for_tests(); }
};

}  // namespace

TEST_F(State, SaveLoadSkipAndHooks)
{
    register_sections();
    EXPECT_EQ(state_sections_json(), "{\"fiber\": 0, \"ram\": 0, \"custom\": 0, \"empty\": 0, \"odd\": 0}");
    std::memcpy(g_a, "ABCD", 4);
    std::memcpy(g_b, "xyz", 3);
    g_custom = 0x11223344;
    Snapshot s;
    state_save(s);
    ASSERT_EQ(s.spans.size(), 5u);
    EXPECT_EQ(s.spans[1].offset, 3u);
    EXPECT_EQ(s.spans[1].length, 7u);  // two ranges back to back
    EXPECT_EQ(std::memcmp(s.bytes.data() + 3, "ABCDxyz", 7), 0);
    EXPECT_EQ(s.spans[3].length, 0u);  // a save of 0 bytes for a size of 0 is fine
    EXPECT_EQ(s.bytes.size(), 3u + 7 + 4 + 0 + 13);
    EXPECT_EQ(state_sections_json(), "{\"fiber\": 3, \"ram\": 7, \"custom\": 4, \"empty\": 0, \"odd\": 13}");

    std::memcpy(g_a, "____", 4);
    g_custom = 0;
    state_load(s, "custom");
    EXPECT_EQ(std::memcmp(g_a, "ABCD", 4), 0);
    EXPECT_EQ(g_custom, 0u);
    EXPECT_EQ(g_hooks, 1);
    state_load(s, "no such section");
    EXPECT_EQ(g_custom, 0x11223344u);
    EXPECT_EQ(g_hooks, 2);
}

TEST_F(State, DigestSkipsFiberAndWorksInWords)
{
    register_sections();
    for (int i = 0; i < 13; ++i) g_c[i] = std::uint8_t(i + 1);
    Snapshot s;
    state_save(s);
    const std::uint64_t d = state_digest(s);
    g_b[0] ^= 0xFF;  // also in "ram": changes the digest
    Snapshot t;
    state_save(t);
    EXPECT_NE(state_digest(t), d);
    // Differ only in "fiber": same digest.
    Snapshot u = s;
    u.bytes[0] ^= 0x55;
    EXPECT_EQ(state_digest(u), d);

    // The 13-byte section alone: its length, one little-endian word, five bytes.
    const std::uint64_t P = 0x100000001B3ull;
    std::uint64_t h = 0xCBF29CE484222325ull;
    auto mix = [&](std::uint64_t v) { h = (h ^ v) * P; };
    Snapshot only;
    only.spans.resize(5);  // sections 0-3 empty, "odd" last
    only.bytes.assign(g_c, g_c + 13);
    only.spans[4] = {0, 13};
    mix(0), mix(0), mix(0);  // "fiber" is skipped; ram, custom and empty are empty
    std::uint64_t w;
    std::memcpy(&w, g_c, 8);
    mix(13), mix(w);
    for (int i = 8; i < 13; ++i) mix(g_c[i]);
    EXPECT_EQ(state_digest(only), h);
    EXPECT_EQ(state_digest(Snapshot{}), 0xCBF29CE484222325ull);
}

TEST_F(State, LoadFailuresAreFatal)
{
    register_sections();
    Snapshot s;
    state_save(s);
    Snapshot fewer = s;
    fewer.spans.pop_back();
    EXPECT_EXIT(state_load(fewer), ::testing::ExitedWithCode(5),
                "^\\[native\\] state: a snapshot of 4 sections for 5\n$");
    Snapshot bad_custom = s;
    bad_custom.spans[2].length = 3;
    EXPECT_EXIT(state_load(bad_custom), ::testing::ExitedWithCode(5),
                "^\\[native\\] state: section custom: its load failed\n$");
    // A raw-range span of another length than its ranges, or past the
    // bytes, is a failed load rather than a read outside the snapshot.
    Snapshot short_range = s;
    short_range.spans[4].length = 12;
    EXPECT_EXIT(state_load(short_range), ::testing::ExitedWithCode(5), "section odd: its load failed");
    Snapshot past_end = s;
    past_end.spans[4].offset = s.bytes.size() - 5;
    EXPECT_EXIT(state_load(past_end), ::testing::ExitedWithCode(5), "section odd: its load failed");
    state_section_custom("broken", [](std::uint8_t* d, std::size_t) -> std::size_t { return d ? 0 : 8; },
                         nullptr);
    EXPECT_EXIT(state_save(s), ::testing::ExitedWithCode(5), "section broken: its save failed");
}
