// The player records at a new game and a continue: ids, presence and
// character flags, the seven fields of a fresh set of lives, and the
// settings copied into the live counters.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_init_record = 0x0101A8, k_new_game = 0x011038, k_init_records = 0x011050;
constexpr std::uint32_t k_p1 = 0xFFF650, k_p2 = 0xFFF690;

class RecordsTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // Settings: flag word, credits, weapon kind and level, lives, the
        // energy factors.
        ram.put16(0xFFF610, 1).put16(0xFFF612, 6).put16(0xFFF614, 2).put16(0xFFF616, 5).put16(0xFFF618, 9);
        ram.put16(0xFFF61E, 0x0180).put16(0xFFF620, 0x0240);
    }
    // A record full of a pattern, so that every byte a routine leaves alone shows.
    void fill(std::uint32_t rec)
    {
        for (std::uint32_t k = 0; k < 64; ++k) ram.put8(rec + k, std::uint8_t(0xA0 + k));
    }
    // The record as a fresh set of lives leaves a filled one, with the
    // flags and (when given) the id.
    std::vector<std::uint8_t> fresh(std::uint8_t flags, int id = -1)
    {
        std::vector<std::uint8_t> want(64);
        for (std::uint32_t k = 0; k < 64; ++k) want[k] = std::uint8_t(0xA0 + k);
        auto w16 = [&](int at, std::uint16_t v) {
            want[at] = std::uint8_t(v >> 8);
            want[at + 1] = std::uint8_t(v);
        };
        w16(0, 0), w16(2, 0), w16(4, 256), w16(6, 9), w16(8, 0), w16(38, 0), w16(40, 2), w16(42, 5);
        want[37] = flags;
        if (id >= 0) w16(62, std::uint16_t(id));
        return want;
    }
};

TEST_F(RecordsTest, InitRecordWritesItsSevenFieldsAndNothingElse)
{
    fill(k_p1 - 4), fill(k_p1), fill(k_p1 + 64);
    ram.put8(k_p1 + 37, 0x09);
    const std::vector<std::uint8_t> before = ram.get(k_p1 - 4, 4), after = ram.get(k_p1 + 64, 64);
    Cpu in;
    in.a[0] = k_p1;
    RunResult r = run(k_init_record, in);
    EXPECT_TRUE(same_cpu(in, r.cpu));
    EXPECT_EQ(ram.get(k_p1, 64), fresh(0x09));
    EXPECT_EQ(ram.get(k_p1 - 4, 4), before);
    EXPECT_EQ(ram.get(k_p1 + 64, 64), after);
}

// One player present (the starting pad's; anything but 2 is pad 1), one
// playing Tavik; the flags bytes are written whole, player 2's with its
// right-hand text-mode panel.
TEST_F(RecordsTest, InitRecordsGivesIdsPresenceAndCharacter)
{
    struct Case {
        std::uint8_t starting, hero, p1, p2;
    };
    for (const Case& c : {Case{2, 0x00, 0x00, 0x8D}, {2, 0xFF, 0x08, 0x85}, {1, 0x00, 0x01, 0x8C},
                          {1, 0xFF, 0x09, 0x84}, {0, 0x00, 0x01, 0x8C}, {3, 0x01, 0x09, 0x84}}) {
        SCOPED_TRACE(testing::Message() << "start " << int(c.starting) << " hero " << int(c.hero));
        fill(k_p1), fill(k_p2);
        ram.put8(0xFFF6FF, c.starting).put8(0xFFF700, c.hero).put16(0xFFF64E, 3);
        RunResult r = run(k_init_records);
        EXPECT_EQ(r.cpu.a[0], k_p2);
        EXPECT_EQ(ram.get(k_p1, 64), fresh(c.p1, 1));
        EXPECT_EQ(ram.get(k_p2, 64), fresh(c.p2, 2));
        EXPECT_EQ(calls_of(k_init_record), 2);
        EXPECT_EQ(ram.get16(0xFFF64E), 3);  // a continue keeps the credits
    }
}

TEST_F(RecordsTest, NewGameCopiesTheSettingsThenInitialisesBothRecords)
{
    ram.put16(0xFFF64E, 1).put16(0xFFF634, 0x7777).put8(0xFFF6FF, 1);
    RunResult r = run(k_new_game);
    EXPECT_EQ(r.cpu.a[0], k_p2);
    EXPECT_EQ(ram.get16(0xFFF634), 1);
    EXPECT_EQ(ram.get16(0xFFF64E), 6);
    EXPECT_EQ(ram.get16(0xFFF64A), 0x0180);
    EXPECT_EQ(ram.get16(0xFFF64C), 0x0240);
    EXPECT_EQ(calls(), (std::vector<std::uint32_t>{k_new_game, k_init_records, k_init_record, k_init_record}));
    EXPECT_EQ(ram.get8(k_p1 + 37), 0x01);
    EXPECT_EQ(ram.get16(k_p2 + 4), 256);
}

}  // namespace
