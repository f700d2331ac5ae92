// A player's damage and lives: the struck box's hit taken, the fixed loss
// of health, and the loss of a life with its refill or the player out.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/config/options.h"
#include "qz_routines.h"
#include "tests/game/players/player_stand_ins.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_take_hit = 0x010424, k_hurt_fixed = 0x0103FE, k_lose_life = 0x01048E;
constexpr std::uint32_t k_despawn_native = 0x0102C8;
constexpr std::uint32_t k_p1 = 0xFFF650, k_p2 = 0xFFF690;
constexpr std::uint32_t k_obj = 0xFFFF8000, k_motion = 0xFFFF8100, k_sprite = 0xFFFF8300, k_box = 0xFFFF9000;
constexpr std::uint32_t k_knock = 0xFFFE8000;

class DamageTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        reset_stand_ins();
        ram.put32(k_obj + 30, k_p1).put32(0xFFDEC6, k_box).put32(k_box + 34, k_knock);
        ram.put32(k_motion + 2, 0x77777777).put8(k_p1 + 37, 0x01).put16(k_p1 + 4, 100).put16(k_p1 + 6, 3);
        ram.put16(k_p1 + 42, 5).put16(k_p1 + 38, 600);
    }
    void TearDown() override
    {
        g_opt = saved_;
        GameTest::TearDown();
    }
    std::vector<Seen> sounds() const
    {
        std::vector<Seen> out;
        for (const Seen& s : g_seen)
            if (s.what == "sfx") out.push_back(s);
        return out;
    }
    OptApplied saved_ = g_opt;
};

// The reaction picks the knock (none for 6), the blink and the level; the
// damage is taken and cleared from the box. Below 0 is clamped and gives 3
// without a blink; exactly 0 is survived. A blinking player takes nothing.
TEST_F(DamageTest, TakeHit)
{
    struct Case {
        const char* what;
        std::uint16_t reaction, damage;
        std::int16_t health;
        std::uint8_t blink;
        std::int16_t want_health;
        std::uint32_t want_d0;
        std::uint8_t want_blink;
        bool knocked;
        std::uint16_t sound;
    };
    for (const Case& c : {Case{"touch", 6, 20, 100, 0, 80, 0, 30, false, 0},
                          {"facing knock", 7, 20, 100, 0, 80, 1, 40, true, 0},
                          {"grounded knock", 8, 20, 100, 0, 80, 1, 60, true, 0},
                          {"knock-down", 9, 20, 100, 0, 80, 2, 60, true, 0},
                          {"another code", 0, 20, 100, 0, 80, 2, 60, true, 0},
                          {"exactly 0 survived", 9, 100, 100, 0, 0, 2, 60, true, 0},
                          {"health gone", 9, 300, 256, 0, 0, 3, 0, true, 1},
                          {"touch takes the last point", 6, 101, 100, 0, 0, 3, 0, false, 1}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        ram.put16(k_box + 26, c.reaction).put16(k_box + 32, c.damage).put16(k_p1 + 4, std::uint16_t(c.health));
        ram.put8(k_sprite + 22, c.blink);
        Cpu in;
        in.d[0] = in.d[1] = in.d[2] = in.d[7] = 0xAAAA5555;
        in.a[3] = k_motion;
        in.a[5] = k_sprite;
        in.a[6] = k_obj;
        const RunResult r = run(k_take_hit, in);
        EXPECT_EQ(std::int16_t(ram.get16(k_p1 + 4)), c.want_health);
        EXPECT_EQ(r.cpu.d[0], c.want_d0);
        EXPECT_EQ(ram.get8(k_sprite + 22), c.want_blink);
        EXPECT_EQ(ram.get32(k_motion + 2), c.knocked ? k_knock : 0x77777777u);
        EXPECT_EQ(ram.get16(k_box + 32), 0);
        EXPECT_EQ(r.cpu.d[2], 0xAAAA0000u | c.damage);
        EXPECT_EQ(r.cpu.a[1], k_p1);
        EXPECT_EQ(sounds(), std::vector<Seen>{(Seen{"sfx", c.sound})});
        if (c.want_d0 < 3) {
            EXPECT_EQ(r.cpu.d[1], c.want_blink);
            EXPECT_EQ(r.cpu.d[7], 0xAAAA0000u | c.want_d0);
        }
    }
}

TEST_F(DamageTest, TakeHitWhileBlinkingChangesNothing)
{
    ram.put16(k_box + 26, 9).put16(k_box + 32, 20).put8(k_sprite + 22, 1);
    Cpu in;
    in.d[0] = in.d[1] = in.d[2] = in.d[7] = 0xAAAA5555;
    in.a[1] = 0x12345678;
    in.a[3] = k_motion;
    in.a[5] = k_sprite;
    in.a[6] = k_obj;
    const RunResult r = run(k_take_hit, in);
    Cpu want = in;
    want.d[0] = 0;
    EXPECT_TRUE(same_cpu(want, r.cpu));
    EXPECT_EQ(ram.get16(k_p1 + 4), 100);
    EXPECT_EQ(ram.get16(k_box + 32), 20);
    EXPECT_EQ(ram.get8(k_sprite + 22), 1);
    EXPECT_EQ(ram.get32(k_motion + 2), 0x77777777u);
    EXPECT_TRUE(g_seen.empty());
}

// A lost life: counted down unless lives are infinite; with lives left the
// player is refilled at half the weapon level (D0 = 0, Z set), else the
// player is out (lives and health 0, the HUD told, D0 = 1, Z clear). X is
// kept; N, V and C are cleared.
TEST_F(DamageTest, LoseLife)
{
    struct Case {
        const char* what;
        std::int32_t option;
        std::int16_t lives;
        std::uint16_t level;
        std::int16_t want_lives;
        std::uint16_t want_level;
        bool out;
    };
    for (const Case& c : {Case{"lives left", 0, 3, 5, 2, 2, false},
                          {"the last life in reserve", 5, 1, 1, 0, 0, false},
                          {"level 0", 0, 2, 0, 1, 0, false},
                          {"level 6", 0, 2, 6, 1, 3, false},
                          {"infinite lives", -1, 3, 4, 3, 2, false},
                          {"infinite lives at 0", -1, 0, 4, 0, 2, false},
                          {"out", 0, 0, 5, 0, 5, true},
                          {"out with a chosen count", 3, 0, 5, 0, 5, true}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        g_opt.lives = c.option;
        ram.put16(k_p1 + 6, std::uint16_t(c.lives)).put16(k_p1 + 42, c.level).put16(k_p1 + 4, 0);
        Cpu in;
        in.d[0] = 0xFFFFFFFF;
        in.a[1] = 0x12345678;
        in.a[6] = k_obj;
        in.cc("XN-VC");
        const RunResult r = run(k_lose_life, in);
        EXPECT_EQ(std::int16_t(ram.get16(k_p1 + 6)), c.want_lives);
        EXPECT_EQ(ram.get16(k_p1 + 42), c.want_level);
        EXPECT_EQ(ram.get16(k_p1 + 4), c.out ? 0 : 256);
        EXPECT_EQ(ram.get16(k_p1 + 38), c.out ? 600 : 0);
        EXPECT_EQ(r.cpu.d[0], c.out ? 1u : 0u);
        EXPECT_EQ(r.cpu.sr & 0x1F, ccr_of(c.out ? "X----" : "X-Z--"));
        EXPECT_EQ(r.cpu.a[1], c.out ? k_p2 : 0x12345678u);
        EXPECT_EQ(g_seen, (c.out ? std::vector<Seen>{{"out", k_p1}} : std::vector<Seen>{}));
        EXPECT_EQ(ram.get8(k_p1 + 37), 0x01);  // the despawn clears presence, not this
    }
}

// 32 points: above 0 nothing more happens (the subtraction's flags come
// back); at 0 or below, sound 1 and a life lost, back to the script with Z
// set while lives remain, else the turn ends through the despawn.
TEST_F(DamageTest, HurtFixed)
{
    struct Case {
        const char* what;
        std::int16_t health, lives;
        std::int16_t want_health, want_lives;
        bool lost, out;
        const char* cc;
    };
    for (const Case& c : {Case{"at 33", 33, 3, 1, 3, false, false, "-----"},
                          {"at 100", 100, 3, 68, 3, false, false, "-----"},
                          {"at 32", 32, 3, 256, 2, true, false, "--Z--"},
                          {"at 10", 10, 1, 256, 0, true, false, "X-Z--"},
                          {"at 10, the last life", 10, 0, 0, 0, true, true, nullptr}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        g_opt.lives = 0;
        ram.put16(k_p1 + 4, std::uint16_t(c.health)).put16(k_p1 + 6, std::uint16_t(c.lives));
        Cpu in;
        in.a[6] = k_obj;
        in.cc("X---C");
        const RunResult r = run(k_hurt_fixed, in, stop_at(k_despawn_native));
        EXPECT_EQ(std::int16_t(ram.get16(k_p1 + 4)), c.want_health);
        EXPECT_EQ(std::int16_t(ram.get16(k_p1 + 6)), c.want_lives);
        EXPECT_EQ(r.cpu.a[0], k_p1);
        EXPECT_EQ(r.end, c.out ? End::address : End::returned);
        EXPECT_EQ(calls_of(k_lose_life), c.lost ? 1 : 0);
        EXPECT_EQ(sounds(), (c.lost ? std::vector<Seen>{{"sfx", 1}} : std::vector<Seen>{}));
        if (c.cc) {
            EXPECT_EQ(r.cpu.sr & 0x1F, ccr_of(c.cc));
        }
        if (c.out) {
            EXPECT_EQ(g_seen.back(), (Seen{"out", k_p1}));
            EXPECT_EQ(r.cpu.a[6], k_obj);
        }
    }
}

}  // namespace
