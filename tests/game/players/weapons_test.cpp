// Weapons: the shot art kept loaded over frames, firing a shot pattern, a
// shot's damage to an enemy box; and the skid puffs.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "qz_routines.h"
#include "tests/game/players/player_stand_ins.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_keep_art = 0x01098A, k_fire = 0x010A84, k_fire_flying = 0x010A7E,
                        k_damage = 0x010C78;
constexpr std::uint32_t k_p1 = 0xFFF650, k_p2 = 0xFFF690, k_slot1 = 0xFFEA0E, k_slot2 = 0xFFEA14;
constexpr std::uint32_t k_art = 0x010A1E, k_patterns = 0x010AF8;
constexpr std::uint32_t k_obj = 0xFFFF8000, k_motion = 0xFFFF8100, k_state = 0xFFFF8200, k_sprite = 0xFFFF8300;
constexpr std::uint32_t k_script = 0x020000;  // an actor or effect script's operands

// Art frame id of table word i, and pattern script of table long i.
std::uint16_t art_id(int i) { return std::uint16_t(0x0100 + i); }
std::uint32_t pattern(int i) { return 0x030000 + 0x10 * std::uint32_t(i); }

class WeaponTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        reset_stand_ins();
        for (int i = 0; i < 48; ++i) rom.put16(k_art + 2 * i, art_id(i));
        for (int i = 0; i < 96; ++i) rom.put32(k_patterns + 4 * i, pattern(i));
        ram.put32(k_obj + 30, k_p1).put16(k_obj + 88, 1).put16(k_obj + 62, 100).put16(k_obj + 66, 50);
        ram.put16(k_obj + 8, std::uint16_t(k_motion)).put16(k_obj + 10, std::uint16_t(k_state));
    }
    void weapon(std::uint32_t rec, bool present, std::uint16_t kind, std::uint16_t level)
    {
        ram.put8(rec + 37, present ? 1 : 0).put16(rec + 40, kind).put16(rec + 42, level);
    }
    // One frame's art keeping, and what it changed and released.
    std::vector<Seen> frame()
    {
        g_seen.clear();
        run(k_keep_art);
        return g_seen;
    }
};

using Seens = std::vector<Seen>;

}  // namespace

// Per frame for both players: a leaving player's art goes 20 frames later;
// a second change within 20 frames releases the first old art at once and
// the second 20 frames later; a flight section switches rows next frame.
TEST_F(WeaponTest, ShotArtOverFrames)
{
    weapon(k_p1, true, 1, 2);
    weapon(k_p2, false, 2, 2);
    const std::uint16_t a = art_id(10);
    EXPECT_EQ(frame(), (Seens{{"change", a}}));
    EXPECT_EQ(frame(), Seens{});
    EXPECT_EQ(ram.get16(k_slot1), a);
    EXPECT_EQ(ram.get16(k_slot2), 0);

    // Player 1 leaves: nothing wanted; the art is held for 20 frames.
    ram.put8(k_p1 + 37, 0);
    EXPECT_EQ(frame(), (Seens{{"change", 0}}));
    EXPECT_EQ(ram.get16(k_slot1), 0);
    EXPECT_EQ(ram.get16(k_slot1 + 2), 20);
    for (int i = 1; i < 20; ++i) ASSERT_EQ(frame(), Seens{}) << i;
    EXPECT_EQ(frame(), (Seens{{"release", a}}));
    EXPECT_EQ(ram.get16(k_slot1 + 2), 0);
    EXPECT_EQ(frame(), Seens{});

    // Back with level 3, then level 4 five frames later.
    weapon(k_p1, true, 1, 3);
    EXPECT_EQ(frame(), (Seens{{"change", art_id(11)}}));
    weapon(k_p1, true, 1, 4);
    EXPECT_EQ(frame(), (Seens{{"change", art_id(12)}}));
    for (int i = 0; i < 5; ++i) frame();
    weapon(k_p1, true, 1, 5);
    EXPECT_EQ(frame(), (Seens{{"change", art_id(13)}, {"release", art_id(11)}}));
    for (int i = 1; i < 20; ++i) ASSERT_EQ(frame(), Seens{}) << i;
    EXPECT_EQ(frame(), (Seens{{"release", art_id(12)}}));

    // A flight section: the flight row from the next frame, player 2 too.
    weapon(k_p2, true, 2, 2);
    EXPECT_EQ(frame(), (Seens{{"change", art_id(18)}}));
    ram.put16(0xFFEA08, 0x0002);
    EXPECT_EQ(frame(), (Seens{{"change", art_id(24 + 13)}, {"change", art_id(24 + 18)}}));
    EXPECT_EQ(ram.get16(k_slot1), art_id(37));
    EXPECT_EQ(ram.get16(k_slot2), art_id(42));
    EXPECT_EQ(ram.get16(k_slot2 + 4), art_id(18));
}

// The pattern by weapon, level, charge and flight, run on the spawn block
// with the spawn registers from the facing; the charge is spent.
TEST_F(WeaponTest, Fire)
{
    struct Case {
        const char* what;
        std::uint32_t entry;
        std::uint16_t attr, charge, kind, level, id;
        int pattern;
        std::uint16_t x, heading;
    };
    // Operands: X offset 12, Y offset -8, headings 16 (right) and 496 (left).
    for (const Case& c : {Case{"right", k_fire, 0x2000, 0x0000, 0, 0, 1, 0, 112, 16},
                          {"left", k_fire, 0x2800, 0x0000, 0, 0, 1, 0, 88, 496},
                          {"charge $2AFF", k_fire, 0x0000, 0x2AFF, 1, 3, 1, 16 + 6, 112, 16},
                          {"charge $2B00", k_fire, 0x0000, 0x2B00, 1, 3, 1, 16 + 6 + 1, 112, 16},
                          {"flying, player 2", k_fire_flying, 0x0800, 0xFFFF, 2, 6, 2, 48 + 32 + 12 + 1, 88, 496}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        rom.put16(k_script, 12).put16(k_script + 2, std::uint16_t(-8)).put16(k_script + 4, 16).put16(k_script + 6, 496);
        ram.put16(k_obj + 88, c.id).put16(k_sprite + 56, c.attr);
        ram.put16(k_p1 + 8, c.charge).put16(k_p1 + 40, c.kind).put16(k_p1 + 42, c.level);
        Cpu in;
        in.d[2] = in.d[3] = in.d[4] = in.d[5] = 0x99999999;
        in.d[7] = 0x12345678;
        in.a[2] = k_script;
        in.a[3] = k_motion;
        in.a[4] = k_state;
        in.a[5] = k_sprite;
        in.a[6] = k_obj;
        const RunResult r = run(c.entry, in);
        EXPECT_EQ(r.cpu.a[2], k_script + 8);
        EXPECT_EQ(r.cpu.a[4], k_state);
        EXPECT_EQ(r.cpu.a[6], k_obj);
        EXPECT_EQ(ram.get16(k_p1 + 8), 0);
        EXPECT_EQ(ram.get16(0xFFDEF2), c.id + 2);
        EXPECT_EQ(ram.get16(0xFFDF04), c.attr);
        ASSERT_EQ(g_fx_runs.size(), 1u);
        const Cpu& f = g_fx_runs[0];
        EXPECT_EQ(f.a[4], pattern(c.pattern));
        EXPECT_EQ(f.a[6] & 0xFFFFFF, 0xFFDEE2u);
        EXPECT_EQ(f.a[5], k_sprite);
        EXPECT_EQ(f.d[2], 0u);
        EXPECT_EQ(f.d[3], std::uint32_t(c.heading) << 16);
        EXPECT_EQ(f.d[4], std::uint32_t(c.x) << 16);
        EXPECT_EQ(f.d[5], 42u << 16);
    }
}

// Box struck: marked, credited, pushed away from the shot's travel and
// damaged; the toughness decides the branch, except on a boss box.
TEST_F(WeaponTest, ShotDamageTarget)
{
    constexpr std::uint32_t box = 0xFFFF8400, shot = 0xFFFF8500;
    struct Case {
        const char* what;
        std::uint16_t heading, toughness, id;
        std::uint32_t push;
        bool second;
        std::uint16_t attr;
        const char* cc;
    };
    for (const Case& c : {Case{"heading 256", 256, 10, 10, 0xFFFF0000, true, 0x0000, "-----"},
                          {"heading 769", 769, 10, 10, 0xFFFF0000, true, 0x0000, "-----"},
                          {"heading 255", 255, 10, 10, 0x00010000, true, 0x0000, "-----"},
                          {"heading 770", 770, 10, 10, 0x00010000, true, 0x0000, "-----"},
                          {"used up exactly", 0, 4, 10, 0x00010000, false, 0x0000, "--Z--"},
                          {"used up past 0", 0, 3, 10, 0x00010000, false, 0x0000, "XN--C"},
                          {"boss box, used up", 512, 3, 11, 0xFFFF0000, true, 0x8000, "XN--C"},
                          {"overflow, greater", 0, 0x8002, 10, 0x00010000, false, 0x0000, "---V-"}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        ram.put16(box + 16, c.id).put16(box + 30, c.toughness).put16(box + 32, 100).put8(box + 60, 0x80);
        ram.put16(shot + 16, 3).put16(shot + 18, 4).put16(shot + 34, 0x0123).put16(shot + 42, c.heading);
        rom.put16(k_script, 0x0010).put16(k_script + 2, std::uint16_t(-0x20));
        Cpu in;
        in.d[0] = 0xABCD0000;
        in.a[2] = box;
        in.a[4] = k_script;
        in.a[6] = shot;
        const RunResult r = run(k_damage, in);
        EXPECT_EQ(r.cpu.a[4], c.second ? k_script + 2 - 0x20 : k_script + 0x10);
        EXPECT_EQ(r.cpu.d[0], 0xABCD0004u);
        EXPECT_EQ(ram.get8(box + 60), 0x81);
        EXPECT_EQ(ram.get16(box + 26), 3);
        EXPECT_EQ(ram.get32(box + 34), c.push);
        EXPECT_EQ(ram.get16(box + 32), 104);
        EXPECT_EQ(ram.get16(box + 30), std::uint16_t(c.toughness - 4));
        EXPECT_EQ(ram.get16(shot + 34), 0x0123 | c.attr);
        Cpu want = r.cpu;
        want.cc(c.cc);
        EXPECT_EQ(r.cpu.sr & 0x1F, want.sr & 0x1F);
    }
}

namespace {

constexpr std::uint32_t k_timed = 0x010CD0, k_skid = 0x010D12, k_frame_test = 0x010D1C;
constexpr std::uint32_t k_frame_count = 0xFFE02E;

class SkidTest : public WeaponTest {
protected:
    void SetUp() override
    {
        WeaponTest::SetUp();
        // Operands: X offset 6, Y offset 20, spread 8; the spread draws 3.
        rom.put16(k_script, 6).put16(k_script + 2, 20).put16(k_script + 4, 8);
        g_rand_signed = {3};
        ram.put16(k_motion + 84, 0x0001);
    }
    void speeds(std::int32_t target, std::int32_t impulse, std::int32_t velocity)
    {
        ram.put32(k_motion + 36, std::uint32_t(target)).put32(k_motion + 2, std::uint32_t(impulse));
        ram.put32(k_motion + 24, std::uint32_t(velocity));
    }
    RunResult call(std::uint32_t entry)
    {
        Cpu in;
        in.d[4] = 0x4444AAAA;
        in.d[5] = 0x5555BBBB;
        in.a[2] = k_script;
        in.a[3] = k_motion;
        in.a[5] = k_sprite;
        in.a[6] = k_obj;
        return run(entry, in);
    }
};

}  // namespace

// Frames with a low count bit set, and an airborne actor on the skid
// entry, never puff: the three words are stepped over.
TEST_F(SkidTest, NoPuffSkipsTheWords)
{
    speeds(0x10000, 0, -0x40000);
    struct Case {
        const char* what;
        std::uint32_t entry, count;
        std::uint16_t floor;
    };
    for (const Case& c : {Case{"timed, count 1", k_timed, 1, 1}, {"timed, count 2", k_timed, 2, 1},
                          {"timed, count 3", k_timed, 0x80000003, 1}, {"skid, count 5", k_skid, 5, 1},
                          {"skid, count 6", k_skid, 6, 8}, {"frame test, count 7", k_frame_test, 7, 2},
                          {"skid, airborne", k_skid, 4, 0x0004}}) {
        SCOPED_TRACE(c.what);
        g_fx_runs.clear();
        ram.put32(k_frame_count, c.count).put16(k_motion + 84, c.floor);
        const RunResult r = call(c.entry);
        EXPECT_EQ(r.cpu.a[2], k_script + 6);
        EXPECT_TRUE(g_fx_runs.empty());
    }
}

// The skid speed tests against the target speed, on a frame that may puff.
TEST_F(SkidTest, SpeedAgainstTarget)
{
    struct Case {
        std::int32_t target, impulse, velocity;
        bool puff;
    };
    for (const Case& c : {Case{0x10000, 0, -0x18000, false}, {0x10000, -0x8000, -0x10001, true},
                          {-0x10000, 0, 0x18000, true}, {-0x10000, 0x8000, 0xFFFF, false},
                          {0, 0, 0x14000, false}, {0, 0, -0x14000, false},
                          {0, 0x4000, 0x10001, true}, {0, 0, -0x14001, true},
                          {0x10000, 0, 0x40000, false}, {-0x10000, 0, -0x40000, false}}) {
        SCOPED_TRACE(testing::Message() << c.target << ": " << c.impulse << " + " << c.velocity);
        g_fx_runs.clear();
        g_rand_signed = {3};
        ram.put32(k_frame_count, 8);
        speeds(c.target, c.impulse, c.velocity);
        const RunResult r = call(k_skid);
        EXPECT_EQ(g_fx_runs.size(), c.puff ? 1u : 0u);
        EXPECT_EQ(r.cpu.a[2], k_script + 6);
    }
}

// The puff's place and script: the actor's place plus the offset and the
// spread; for a leftward slide (D1 negative) both are mirrored and the
// second script runs.
TEST_F(SkidTest, PuffPlaceAndScript)
{
    struct Case {
        const char* what;
        std::uint32_t entry, count;
        std::int32_t target, velocity;
        std::uint32_t script;
        std::uint16_t x;
    };
    for (const Case& c : {Case{"timed", k_timed, 0x00000004, 0, 0, 0x010D9A, 100 + 6 + 3},
                          {"timed, count's sign set", k_timed, 0x80000000, 0, 0, 0x010DAC, 100 - 6 - 3},
                          {"sliding right", k_skid, 0, -0x10000, 0x20000, 0x010D9A, 100 + 6 + 3},
                          {"sliding left", k_skid, 0, 0x10000, -0x20000, 0x010DAC, 100 - 6 - 3}}) {
        SCOPED_TRACE(c.what);
        g_fx_runs.clear();
        g_seen.clear();
        g_rand_signed = {3};
        ram.put32(k_frame_count, c.count);
        speeds(c.target, 0, c.velocity);
        const RunResult r = call(c.entry);
        ASSERT_EQ(g_fx_runs.size(), 1u);
        const Cpu& f = g_fx_runs[0];
        EXPECT_EQ(f.a[0], c.script);
        EXPECT_EQ(f.d[4], std::uint32_t(c.x) << 16 | 0x4444);
        EXPECT_EQ(f.d[5], std::uint32_t(50 + 20) << 16 | 0x5555);
        EXPECT_EQ(f.a[3], k_motion);
        EXPECT_EQ(f.a[5], k_sprite);
        EXPECT_EQ(r.cpu.a[2], k_script + 6);
        EXPECT_EQ(g_seen.front(), (Seen{"rand signed", 8}));
    }
}
