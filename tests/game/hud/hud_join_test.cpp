// The HUD at stage start and the panel scripts of the join situation: a
// join, a player out of lives, the boss-time lock and its unlock.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

// Routine entry points, the two 64-byte player records, the join lock byte and the credit count.
constexpr std::uint32_t k_init = 0x0110A2, k_init_panel = 0x0110BC, k_joined = 0x011100, k_out = 0x011140;
constexpr std::uint32_t k_lock = 0x0111A8, k_boss_time = 0x0111C2, k_unlock = 0x0111DA, k_press_start = 0x0111FC;
constexpr std::uint32_t k_p1 = 0xFFF650, k_p2 = 0xFFF690;
constexpr std::uint32_t k_lock_byte = 0xFFF4EB, k_credits = 0xFFF64E;

class HudJoinTest : public GameTest {
protected:
    // Both records filled with a pattern, their flags given.
    void players(std::uint8_t p1_flags, std::uint8_t p2_flags)
    {
        // Byte k of each record becomes 0x40 + k, so every byte is distinct and any write shows
        // when a whole record is compared.
        for (std::uint32_t rec : {k_p1, k_p2})
            for (std::uint32_t k = 0; k < 64; ++k) ram.put8(rec + k, std::uint8_t(0x40 + k));
        // Offset 37 holds the flags that each case sets.
        ram.put8(k_p1 + 37, p1_flags).put8(k_p2 + 37, p2_flags);
    }
    std::vector<std::uint8_t> record(std::uint32_t rec) { return ram.get(rec, 64); }
    // The panel's script pointer is the long at offset 32, and its timer is the word at offset 30.
    std::uint32_t script(std::uint32_t rec) { return ram.get32(rec + 32); }
    std::uint16_t timer(std::uint32_t rec) { return ram.get16(rec + 30); }
    // The routine gets its record in A0.
    RunResult on(std::uint32_t routine, std::uint32_t rec)
    {
        Cpu in;
        in.a[0] = rec;
        return run(routine, in);
    }
};

// Every panel reset into text mode with the script of its situation.
TEST_F(HudJoinTest, InitResetsBothPanels)
{
    struct Case {
        std::uint8_t p1, p2;
        std::uint16_t credits;
        std::uint32_t s1, s2;
    };
    for (const Case& c : {Case{0x01, 0x04, 3, 0x010F84, 0x010F8A}, {0x00, 0x05, 3, 0x010F8A, 0x010F84},
                          {0x09, 0x04, 0, 0x010F84, 0x010FB6}, {0x03, 0x85, 0, 0x010F84, 0x010F84},
                          {0x70, 0x04, 0, 0x010FB6, 0x010FB6}}) {
        SCOPED_TRACE(testing::Message() << int(c.p1) << " " << int(c.p2) << " " << c.credits);
        // Every case starts from a reset kit, so calls() lists only this run.
        kit_reset();
        players(c.p1, c.p2);
        // The lock byte and 0xFFED64 are preset to values other than the expected 0 and 4, so the
        // init's writes are seen.
        ram.put16(k_credits, c.credits).put8(k_lock_byte, 0xFF).put16(0xFFED64, 12);
        RunResult r = run(k_init);
        // A0 ends at the second record, since the panel init runs on P1 and then on P2.
        EXPECT_EQ(r.cpu.a[0], k_p2);
        EXPECT_EQ(ram.get8(k_lock_byte), 0);
        EXPECT_EQ(ram.get16(0xFFED64), 4);
        // One panel-init call for each record, and nothing else is called.
        EXPECT_EQ(calls(), (std::vector<std::uint32_t>{k_init, k_init_panel, k_init_panel}));
        for (const auto& [rec, flags, want] : {std::tuple{k_p1, c.p1, c.s1}, {k_p2, c.p2, c.s2}}) {
            EXPECT_EQ(timer(rec), 1);
            EXPECT_EQ(ram.get32(rec + 26), 0u);
            EXPECT_EQ(ram.get8(rec + 36), 0);
            EXPECT_EQ(ram.get8(rec + 58), 0);
            EXPECT_EQ(ram.get8(rec + 37), flags | 0x80);
            EXPECT_EQ(script(rec), want);
            // Bytes 14 and 15 keep their pattern values 0x4E and 0x4F.
            EXPECT_EQ(ram.get16(rec + 14), 0x4E4F);  // the slide words stay
        }
    }
}

// The joiner's panel; the other one only when it is absent and the join
// spent the last credit.
TEST_F(HudJoinTest, PlayerJoinedTouchesTheOtherPanelOnlyOnTheLastCredit)
{
    struct Case {
        std::uint32_t joiner, other;
        std::uint8_t other_flags;
        std::uint16_t credits;
        bool other_changes;
    };
    // The other panel changes only with 0 credits and other flags 0x04 or 0x00. Flags 0x05 or
    // 0x01, or credits left, leave it alone.
    for (const Case& c : {Case{k_p1, k_p2, 0x04, 0, true}, {k_p2, k_p1, 0x00, 0, true},
                          {k_p1, k_p2, 0x05, 0, false}, {k_p1, k_p2, 0x04, 2, false}, {k_p2, k_p1, 0x01, 1, false}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.joiner << " " << int(c.other_flags) << " " << c.credits);
        // Each case rewrites both records and the credits, so no reset is needed between cases.
        players(0x01, 0x01);
        ram.put8(c.other + 37, c.other_flags).put16(k_credits, c.credits);
        // This snapshot proves that all 64 bytes of the untouched record stay as they were.
        const std::vector<std::uint8_t> other_before = record(c.other);
        RunResult r = on(k_joined, c.joiner);
        // A1 ends at the other record in every case.
        EXPECT_EQ(r.cpu.a[1], c.other);
        // The joiner's panel always gets the same script with timer 1.
        EXPECT_EQ(script(c.joiner), 0x010F76u);
        EXPECT_EQ(timer(c.joiner), 1);
        if (c.other_changes) {
            EXPECT_EQ(script(c.other), 0x010FBEu);
            EXPECT_EQ(timer(c.other), 1);
        } else {
            EXPECT_EQ(record(c.other), other_before);
        }
    }
}

// The out panel's timer is 4 whatever happens; nobody left: both panels'
// game-over scripts and the lock.
TEST_F(HudJoinTest, PlayerOutPicksTheScriptsOfWhoIsLeft)
{
    struct Case {
        const char* what;
        std::uint8_t other_flags;
        std::uint16_t credits;
        std::uint8_t lock;
        std::uint32_t want;
        bool nobody_left;
    };
    // Cases vary the other player's flags, the credits and the lock byte. They cover the game-over
    // path and the three scripts of the out player's panel when the other still plays.
    for (const Case& c : {Case{"nobody left", 0x04, 3, 0, 0x010FD2, true},
                          {"nobody left, no credits", 0x00, 0, 0, 0x010FD2, true},
                          {"other plays, joining open", 0x01, 3, 0, 0x010FE0, false},
                          {"other plays, joining locked", 0x01, 3, 0xFF, 0x011012, false},
                          {"other plays, no credits", 0x01, 0, 0xFF, 0x010FB2, false}}) {
        // Each case runs once with P1 out and once with P2 out, so the routine must behave the
        // same for both.
        for (const auto& [out, other] : {std::pair{k_p1, k_p2}, {k_p2, k_p1}}) {
            SCOPED_TRACE(testing::Message() << c.what << " " << std::hex << out);
            players(0x00, 0x00);
            ram.put8(other + 37, c.other_flags).put16(k_credits, c.credits).put8(k_lock_byte, c.lock);
            const std::vector<std::uint8_t> other_before = record(other);
            RunResult r = on(k_out, out);
            EXPECT_EQ(r.cpu.a[1], other);
            EXPECT_EQ(timer(out), 4);
            EXPECT_EQ(script(out), c.want);
            if (c.nobody_left) {
                EXPECT_EQ(script(other), 0x010FD8u);
                EXPECT_EQ(timer(other), 1);
                // With nobody left, the routine itself sets the lock byte to 0xFF.
                EXPECT_EQ(ram.get8(k_lock_byte), 0xFF);
            } else {
                EXPECT_EQ(record(other), other_before);
                EXPECT_EQ(ram.get8(k_lock_byte), c.lock);
            }
        }
    }
}

// Boss time: the lock, and while credits are left the absent panels say so.
TEST_F(HudJoinTest, LockJoinShowsBossTimeOnAbsentPanels)
{
    // The routine sets the lock either way. Credits decide whether the panels are visited.
    for (const std::uint16_t credits : {0, 2}) {
        SCOPED_TRACE(credits);
        kit_reset();
        // P1 with flags 0x01 is never changed, and P2 with flags 0x04 gets the boss-time script.
        players(0x01, 0x04);
        ram.put16(k_credits, credits);
        const std::vector<std::uint8_t> p1 = record(k_p1), p2 = record(k_p2);
        // A0 holds a sentinel. It stays unchanged when no panel is visited and ends at P2 when
        // both are.
        RunResult r = on(k_lock, 0x00ABCDEF);
        EXPECT_EQ(ram.get8(k_lock_byte), 0xFF);
        EXPECT_EQ(record(k_p1), p1);
        if (credits == 0) {
            EXPECT_EQ(r.cpu.a[0], 0x00ABCDEFu);
            EXPECT_EQ(record(k_p2), p2);
            EXPECT_EQ(calls(), std::vector<std::uint32_t>{k_lock});
        } else {
            EXPECT_EQ(r.cpu.a[0], k_p2);
            EXPECT_EQ(script(k_p2), 0x011012u);
            EXPECT_EQ(timer(k_p2), 1);
            // The boss-time routine runs once for each record, even for P1, whose record stays the
            // same.
            EXPECT_EQ(calls(), (std::vector<std::uint32_t>{k_lock, k_boss_time, k_boss_time}));
        }
    }
}

// The unlock: none while the frame callback lies in $020000-$02FFFF; else
// the lock cleared and, with credits, press-start on the absent panels.
// Z is clear after the press-start path.
TEST_F(HudJoinTest, UnlockJoinShowsPressStartUnlessTheCallbackHoldsIt)
{
    struct Case {
        const char* what;
        std::uint32_t callback;
        std::uint16_t credits;
        std::uint8_t want_lock;
        bool panels;
        const char* cc;
    };
    // 0x020000 and 0x02FFFE sit inside the held range and 0x030000 lies just past it. With no
    // credits the lock clears but no panel changes.
    for (const Case& c : {Case{"held, $020000", 0x020000, 3, 0xFF, false, "X-Z--"},
                          {"held, $02FFFE", 0x02FFFE, 3, 0xFF, false, "X-Z--"},
                          {"no credits", 0x009D72, 0, 0, false, "X-Z--"},
                          {"credits", 0x009D72, 3, 0, true, "X----"},
                          {"credits, callback $030000", 0x030000, 1, 0, true, "X----"}}) {
        SCOPED_TRACE(c.what);
        kit_reset();
        players(0x00, 0x05);
        // The frame callback is the long at 0xFFF604.
        ram.put32(0xFFF604, c.callback).put16(k_credits, c.credits).put8(k_lock_byte, 0xFF);
        const std::vector<std::uint8_t> p1 = record(k_p1), p2 = record(k_p2);
        Cpu in;
        in.a[0] = 0x00ABCDEF;
        // X, N, V and C are set on entry. The expected flags show X kept, N, V and C cleared, and
        // Z set only where no panel is visited.
        in.cc("XN-VC");
        RunResult r = run(k_unlock, in);
        EXPECT_EQ(ram.get8(k_lock_byte), c.want_lock);
        // P2, with flags 0x05, is never changed.
        EXPECT_EQ(record(k_p2), p2);  // present: left alone
        // Only the five condition bits are compared, built from the case's flag string.
        EXPECT_EQ(r.cpu.sr & 0x1F, Cpu{}.cc(c.cc).sr & 0x1F);
        if (c.panels) {
            EXPECT_EQ(script(k_p1), 0x010FF6u);
            EXPECT_EQ(timer(k_p1), 1);
            EXPECT_EQ(r.cpu.a[0], k_p2);
            EXPECT_EQ(calls(), (std::vector<std::uint32_t>{k_unlock, k_press_start, k_press_start}));
        } else {
            EXPECT_EQ(record(k_p1), p1);
            EXPECT_EQ(r.cpu.a[0], 0x00ABCDEFu);
        }
    }
}

// Both routines must leave every register, every flag and the RAM window 0xFFF600 to 0xFFF6FF
// unchanged.
TEST_F(HudJoinTest, TheEmptyRoutinesOnlyReturn)
{
    players(0x00, 0x04);
    const std::vector<std::uint8_t> ram_before = ram.get(0xFFF600, 0x100);
    for (const std::uint32_t routine : {0x0111D8u, 0x011212u}) {
        Cpu in;
        // D0 to D7 get 0x11111111 up to 0x88888888, so each register holds a distinct value.
        for (int k = 0; k < 8; ++k) in.d[k] = 0x11111111u * std::uint32_t(k + 1);
        in.a[0] = k_p1;
        in.cc("XNZVC");
        RunResult r = run(routine, in);
        EXPECT_TRUE(same_cpu(in, r.cpu));
        EXPECT_EQ(ram.get(0xFFF600, 0x100), ram_before);
    }
}

}  // namespace
