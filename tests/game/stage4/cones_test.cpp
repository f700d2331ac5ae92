// The cone records: claims and their failure, the inline settings read
// byte by byte, the easing and turning of the per-frame update by mode,
// and the release.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

// Entries for the cone records' claim, per-frame update, inline settings and release; k_free is
// also counted when the update releases a record itself.
constexpr std::uint32_t k_alloc = 0x047336, k_update = 0x0473BA, k_set = 0x0474C0, k_free = 0x0474F8;
constexpr std::uint32_t k_rand_next = 0x00995A, k_rand_below = 0x00998E;
// The same three 30-byte records the draw code visits.
constexpr std::uint32_t k_rec[3] = {0xFFFFF444, 0xFFFFF462, 0xFFFFF480};
// Colour counter. Each claim advances it before use, wrapping 1, 2, 0, and the colour stored is
// counter × 8, giving 8, 16, 0.
constexpr std::uint32_t k_counter = 0xFFFFF4A0;
constexpr std::uint32_t k_camera_x = 0xFFFFDFC4, k_camera_y = 0xFFFFDFC8;
// The settings begin at an odd address, so they can only be fetched a byte at a time.
constexpr std::uint32_t k_motion = 0xFFFF8400, k_ops = 0xFFFF8501;  // odd on purpose

// Actor blocks lie 0x60 bytes apart from 0xFFFF8000. The word at +30 holds the low word of the
// owned record's address, or 0 for none.
std::uint32_t actor(int n) { return 0xFFFF8000u + std::uint32_t(n) * 0x60; }

class Cones : public GameTest {
protected:
    // D7 carries a marker so the test sees what the claim does to it. It comes back as 2 minus the
    // index of the record taken, as 0xFFFF in its low word when none is free, and unchanged when
    // the actor already owns one.
    RunResult alloc(int n)
    {
        Cpu in;
        in.d[7] = 0xD7D7D7D7;
        in.a[6] = actor(n);
        return run(k_alloc, in);
    }
    // A3 must point at the actor's motion block, which the update reads for heading and rate.
    RunResult update(int n)
    {
        Cpu in;
        in.a[3] = k_motion;
        in.a[6] = actor(n);
        return run(k_update, in);
    }
    // Gives actor n the record `r` with the fields a test needs.
    void own(int n, int r, std::uint8_t mode)
    {
        ram.put16(actor(n) + 30, std::uint16_t(k_rec[r])).put8(k_rec[r], 0xFF).put8(k_rec[r] + 1, mode);
    }
};

}  // namespace

TEST_F(Cones, ClaimsTakeTheFirstFreeRecordAndDealTheColoursInTurn)
{
    // Garbage written over all three records shows which bytes a claim clears.
    for (std::uint32_t a = k_rec[0]; a < k_rec[0] + 90; a += 2) ram.put16(a, 0x5A5A);
    for (std::uint32_t r : k_rec) ram.put8(r, 0);
    // Only actor 0 has a position; 40 and 0xFFF0 become its record's +4 and +6.
    ram.put16(actor(0) + 62, 40).put16(actor(0) + 66, 0xFFF0);
    const std::uint16_t colours[3] = {8, 16, 0};  // the counter moves before it is used
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        const RunResult r = alloc(n);
        EXPECT_EQ(r.cpu.d[0], 0u);
        EXPECT_EQ(r.cpu.d[7], std::uint32_t(2 - n));
        EXPECT_EQ(ram.get16(actor(n) + 30), std::uint16_t(k_rec[n]));
        EXPECT_EQ(ram.get8(k_rec[n]), 0xFF);
        EXPECT_EQ(ram.get16(k_rec[n] + 2), colours[n]);
        EXPECT_EQ(ram.get16(k_rec[n] + 20), 144);
        std::vector<std::uint8_t> zeros(30, 0);
        std::vector<std::uint8_t> got = ram.get(k_rec[n], 30);
        // Masks the bytes a claim sets (in-use flag, colour, position at +4 to +7, depth at +20),
        // so all the others, the mode included, must be zero.
        got[0] = got[2] = got[3] = got[4] = got[5] = got[6] = got[7] = got[20] = got[21] = 0;
        EXPECT_EQ(got, zeros);
    }
    EXPECT_EQ(ram.get16(k_rec[0] + 4), 40);
    EXPECT_EQ(ram.get16(k_rec[0] + 6), 0xFFF0);

    // A fourth finds none free.
    ram.put16(actor(3) + 30, 0);
    // Actor 3 owns nothing, so the claim must search and fail.
    RunResult r = alloc(3);
    // D0 = 1 marks failure; the actor's link stays 0.
    EXPECT_EQ(r.cpu.d[0], 1u);
    EXPECT_EQ(r.cpu.d[7], 0x0000FFFFu);
    EXPECT_EQ(ram.get16(actor(3) + 30), 0);

    // A second claim of an owner changes nothing, the counter neither.
    const auto before = ram.get(k_rec[0], 94);
    // The 94 bytes compared cover the three records plus the counter word at +92 (0xFFFFF4A0). An
    // actor that already owns a record returns at once.
    r = alloc(1);
    EXPECT_EQ(r.cpu.d[0], 0u);
    EXPECT_EQ(r.cpu.d[7], 0xD7D7D7D7u);
    EXPECT_EQ(ram.get(k_rec[0], 94), before);

    // A freed record 1 is the next one taken.
    Cpu in;
    in.a[6] = actor(1);
    r = run(k_free, in);
    // Release returns the freed record's address in D0's low word and clears only the in-use byte
    // and the link.
    EXPECT_EQ(r.cpu.d[0] & 0xFFFF, k_rec[1] & 0xFFFF);
    EXPECT_EQ(ram.get16(actor(1) + 30), 0);
    EXPECT_EQ(ram.get8(k_rec[1]), 0);
    EXPECT_EQ(ram.get16(k_rec[1] + 2), 16);  // the other fields stay
    // The search takes the lowest free record, index 1, so D7 = 2 − 1 = 1. The counter was last
    // wrapped to 0 and left alone by the failed and repeated claims, so it moves to 1.
    r = alloc(3);
    EXPECT_EQ(r.cpu.d[7], 1u);
    EXPECT_EQ(ram.get16(actor(3) + 30), std::uint16_t(k_rec[1]));
    EXPECT_EQ(ram.get16(k_counter), 1);

    // Freeing an actor without a cone: D0.w = 0, nothing written.
    in.d[0] = 0xD0D0D0D0;
    in.a[6] = actor(5);
    // D0's low word is cleared and its high word kept, with no record touched.
    EXPECT_EQ(run(k_free, in).cpu.d[0], 0xD0D00000u);
}

TEST_F(Cones, TheInlineSettingsAreReadByteByByteAndAlwaysSkipped)
{
    // The first settings byte picks the colour: 0 keeps the existing one, and any other value n
    // stores n − 8 (8 → 0, 16 → 8, 24 → 16). The second byte is the mode, returned in D0.
    struct Case {
        std::uint8_t selector, mode;
        std::uint16_t colour;  // from $0016
        std::uint32_t d0;
    } cases[] = {
        {0, 1, 0x0016, 1}, {8, 3, 0, 3}, {16, 0, 8, 0}, {24, 1, 16, 1},
    };
    // Actor 0 owns record 1 for every case.
    own(0, 1, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.selector));
        // Reset each case, so an unchanged colour shows up for selector 0.
        ram.put16(k_rec[1] + 2, 0x0016);
        // Bytes 0x01,0x2C give 300 at +22, and 0xFF,0xB0 give 0xFFB0 at +24.
        ram.bytes(k_ops, {c.selector, c.mode, 0x01, 0x2C, 0xFF, 0xB0});
        Cpu in;
        in.d[0] = 0xD0D0D0D0;
        in.a[2] = k_ops;
        in.a[6] = actor(0);
        const RunResult r = run(k_set, in);
        // All six operand bytes are skipped, whatever the selector.
        EXPECT_EQ(r.cpu.a[2], k_ops + 6);
        EXPECT_EQ(r.cpu.d[0], c.d0);
        EXPECT_EQ(ram.get16(k_rec[1] + 2), c.colour);
        EXPECT_EQ(ram.get8(k_rec[1] + 1), c.mode);
        EXPECT_EQ(ram.get16(k_rec[1] + 22), 300);
        EXPECT_EQ(ram.get16(k_rec[1] + 24), 0xFFB0);
        EXPECT_EQ(calls_of(k_rand_next), 0);
    }

    // Mode 2 starts the spin from a random angle.
    ram.bytes(k_ops, {0, 2, 0, 0, 0, 0});
    // Only mode 2 draws a random number; it becomes the starting spin at +10 and is left in D0.
    Cpu in;
    in.a[2] = k_ops;
    in.a[6] = actor(0);
    RunResult r = run(k_set, in);
    EXPECT_EQ(calls_of(k_rand_next), 1);
    EXPECT_EQ(ram.get16(k_rec[1] + 10), std::uint16_t(r.cpu.d[0]));

    // No cone: only the operands are skipped.
    const auto before = ram.get(k_rec[0], 90);
    // Actor 2 has no record link, so no record byte may change.
    in.a[6] = actor(2);
    r = run(k_set, in);
    EXPECT_EQ(r.cpu.a[2], k_ops + 6);
    EXPECT_EQ(ram.get(k_rec[0], 90), before);
}

TEST_F(Cones, SizesEaseToTheirTargetsWithoutOvershoot)
{
    own(0, 0, 1);
    // Length target 40 at +22 and half-width target 100 at +24, both starting from zero.
    ram.put16(k_rec[0] + 22, 40).put16(k_rec[0] + 24, 100);
    std::vector<std::int16_t> halves, lengths;
    for (int f = 0; f < 4; ++f) {
        update(0);
        halves.push_back(std::int16_t(ram.get16(k_rec[0] + 28)));
        lengths.push_back(std::int16_t(ram.get16(k_rec[0] + 26)));
    }
    // Half width steps 31 a frame (31, 62, 93) and then clamps at 100 instead of reaching 124.
    // Length steps 32 and clamps at 40 instead of reaching 64.
    EXPECT_EQ(halves, (std::vector<std::int16_t>{31, 62, 93, 100}));
    EXPECT_EQ(lengths, (std::vector<std::int16_t>{32, 40, 40, 40}));
    ram.put16(k_rec[0] + 22, 0xFFC0).put16(k_rec[0] + 24, 40);  // -64 and back down to 40
    halves.clear();
    lengths.clear();
    for (int f = 0; f < 4; ++f) {
        update(0);
        halves.push_back(std::int16_t(ram.get16(k_rec[0] + 28)));
        lengths.push_back(std::int16_t(ram.get16(k_rec[0] + 26)));
    }
    // The same steps apply going down: half 100 → 69 → 40 (not 38), and length 40 → 8 → −24 → −56
    // → −64 (not −88).
    EXPECT_EQ(halves, (std::vector<std::int16_t>{69, 40, 40, 40}));
    EXPECT_EQ(lengths, (std::vector<std::int16_t>{8, -24, -56, -64}));
}

TEST_F(Cones, TheUpdatePlacesTheTipOnScreenAndTurnsItByMode)
{
    // Camera at x 100.0 and y 20.5 in 16.16.
    ram.put32(k_camera_x, 0x00640000).put32(k_camera_y, 0x00148000);
    ram.put32(k_motion + 12, 0x00408000).put32(k_motion + 16, 0x00050000);  // heading 64, rate 5
    own(0, 0, 1);
    // An actor at (150, 10) gives a screen tip of (150 − 100, 10 − 20) = (50, −10), with the
    // camera y's fraction dropped.
    ram.put16(actor(0) + 62, 150).put16(actor(0) + 66, 10).put16(k_rec[0] + 24, 50);
    // Each case sets a mode and a starting spin and gives the spin word expected after one update.
    struct Case {
        std::uint8_t mode;
        std::uint16_t spin, spin_after;
    } spins[] = {{1, 0, 0}, {1, 1015, 0}, {1, 100, 111}, {3, 1012, 1023}, {1, 0x0405, 16}, {2, 0xFFF0, 0}};
    for (const Case& c : spins) {
        SCOPED_TRACE(c.spin);
        ram.put8(k_rec[0] + 1, c.mode).put16(k_rec[0] + 10, c.spin);
        // Both set to 7 each case, to see the update zero them.
        ram.put16(k_rec[0] + 16, 7).put16(k_rec[0] + 18, 7);
        update(0);
        EXPECT_EQ(ram.get16(k_rec[0] + 10), c.spin_after);
        // 64 − 256 = −192 = 0xFF40, with 1024 units to a turn.
        EXPECT_EQ(ram.get16(k_rec[0] + 14), 0xFF40);  // heading 64 less a quarter turn
        EXPECT_EQ(ram.get16(k_rec[0] + 16), 0);
        EXPECT_EQ(ram.get16(k_rec[0] + 18), 0);
        EXPECT_EQ(ram.get16(k_rec[0] + 4), 50);
        EXPECT_EQ(ram.get16(k_rec[0] + 6), std::uint16_t(-10));
    }

    // Mode 0 tumbles and draws its colour set at random every frame.
    ram.put8(k_rec[0] + 1, 0).put16(k_rec[0] + 14, 1).put16(k_rec[0] + 18, 10);
    // Mode 0, with +14 = 1, +18 = 10 and marker words at +8 to +13, all of which the update
    // changes.
    for (std::uint32_t f = k_rec[0] + 8; f < k_rec[0] + 14; f += 2) ram.put16(f, 0x1111);
    const RunResult r = update(0);
    EXPECT_EQ(calls_of(k_rand_below), 1);
    // The colour set is the random result × 8, with the result at most 2, matching the three sets
    // the claims deal out.
    EXPECT_EQ(ram.get16(k_rec[0] + 2), std::uint16_t(r.cpu.d[0] * 8));
    EXPECT_LE(r.cpu.d[0], 2u);
    EXPECT_EQ(ram.get16(k_rec[0] + 14), 6);
    EXPECT_EQ(ram.get16(k_rec[0] + 18), std::uint16_t(-5));
    EXPECT_EQ(ram.get(k_rec[0] + 8, 6), std::vector<std::uint8_t>(6, 0));
}

TEST_F(Cones, ModeThreeFreesTheRecordOnceTheConeHasClosed)
{
    ram.put32(k_camera_x, 0x00100000);
    own(0, 2, 3);
    // Tip x 0x30 − camera 0x10 = 0x20. Half width 20, with its target at +24 left 0, is within one
    // 31-step of closing, and length eases from 0 to 32 toward 64.
    ram.put16(actor(0) + 62, 0x30).put16(k_rec[2] + 28, 20).put16(k_rec[2] + 22, 64).put16(k_rec[2] + 10, 0x0123);
    Cpu in;
    in.a[3] = k_motion;
    in.a[6] = actor(0);
    const RunResult r = run(k_update, in);
    // The update releases through k_free, so D0 holds release's result.
    EXPECT_EQ(calls_of(k_free), 1);
    EXPECT_EQ(r.cpu.d[0] & 0xFFFF, k_rec[2] & 0xFFFF);
    EXPECT_EQ(ram.get16(actor(0) + 30), 0);
    EXPECT_EQ(ram.get8(k_rec[2]), 0);
    EXPECT_EQ(ram.get16(k_rec[2] + 4), 0x20);     // placed before it went
    EXPECT_EQ(ram.get16(k_rec[2] + 26), 32);      // and its length eased
    EXPECT_EQ(ram.get16(k_rec[2] + 10), 0x0123);  // not turned
    EXPECT_EQ(ram.get8(k_rec[2] + 1), 3);

    // A later update of the actor does nothing.
    const auto before = ram.get(k_rec[0], 90);
    // The actor's link is now 0, so this update leaves every record as it was.
    run(k_update, in);
    EXPECT_EQ(ram.get(k_rec[0], 90), before);
}
