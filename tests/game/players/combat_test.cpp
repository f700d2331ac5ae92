// Hits between players and enemies: the can-hit tests, the overlap centre
// and the contact effect, the players' attack hits and the enemies' attack
// hits on player boxes, each run as the strike code runs it (A0 striking
// box, A2 struck box, D4-D7 the striking rectangle, A3-A6 the striker).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "qz_routines.h"
#include "tests/game/players/player_stand_ins.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_can_hit_target = 0x0107DE, k_can_hit_player = 0x0107E8, k_can_hit_owner = 0x0107FA;
constexpr std::uint32_t k_striking = 0xFFFF9000, k_struck = 0xFFFF9100;
// The struck box's owner and its blocks; the striker's blocks and object.
constexpr std::uint32_t k_owner = 0xFFFF8000, k_owner_motion = 0xFFFF8100, k_owner_sprite = 0xFFFF8300;
constexpr std::uint32_t k_motion = 0xFFFF8400, k_state = 0xFFFF8500, k_sprite = 0xFFFF8600, k_striker = 0xFFFF8700;
constexpr std::uint32_t k_operands = 0x020000;  // inline operands of the script natives
constexpr std::uint32_t k_untouched = 0xDEADBEEF;
constexpr std::uint16_t k_striker_id = 10;

class CombatTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        reset_stand_ins();
        // The struck box: a player box at (100, 50)-(140, 90), centre X 120,
        // carrying the striker's id as the strike code leaves it.
        box(0);
        ram.put16(k_struck + 16, 1).put16(k_struck + 26, k_striker_id).put16(k_struck + 32, 100);
        ram.put32(k_struck + 34, k_untouched).put16(k_struck + 30, 50).put16(k_struck + 46, std::uint16_t(k_owner));
        ram.put16(k_owner + 8, std::uint16_t(k_owner_motion)).put16(k_owner + 12, std::uint16_t(k_owner_sprite));
        ram.put16(k_owner + 88, 2).put16(k_owner_motion + 84, 0x0001);
        // The striking box: strength 20, knock power 2 pixels per frame.
        ram.put16(k_striking + 52, 20).put16(k_striking + 54, 0x0200);
        ram.put16(k_striker + 18, 7).put8(k_motion + 1, 0x55).put32(k_motion + 2, 0x77777777);
        camera_at(120);
    }
    // The struck box moved by dx from the striking rectangle's centre.
    void box(std::int16_t dx)
    {
        ram.put16(k_struck + 18, std::uint16_t(100 + dx)).put16(k_struck + 20, 50);
        ram.put16(k_struck + 22, std::uint16_t(140 + dx)).put16(k_struck + 24, 90);
    }
    // The camera placed so that the struck box's centre is at screen X x.
    void camera_at(std::int16_t screen_x)
    {
        const std::int16_t centre = std::int16_t((std::int16_t(ram.get16(k_struck + 18)) +
                                                  std::int16_t(ram.get16(k_struck + 22))) >> 1);
        ram.put32(0xFFDFC4, std::uint32_t(std::uint16_t(centre - screen_x)) << 16 | 0x8000);
    }
    // The strike code's registers; the striking rectangle (110, 60)-(130, 80).
    Cpu strike() const
    {
        Cpu in;
        in.a[0] = k_striking;
        in.a[2] = k_struck;
        in.d[4] = 0x00AA006E;
        in.d[5] = 0x00BB003C;
        in.d[6] = 0x00CC0082;
        in.d[7] = 0x00DD0050;
        in.a[3] = k_motion;
        in.a[4] = k_state;
        in.a[5] = k_sprite;
        in.a[6] = k_striker;
        return in;
    }
    std::vector<std::uint32_t> effects() const
    {
        std::vector<std::uint32_t> out;
        for (const Seen& s : g_seen)
            if (s.what == "fx") out.push_back(s.value);
        return out;
    }
};

// The three tests on their own: the kinds each accepts, the blinking owner
// and the struck mark; a pass marks the box, D0 = 0 and only Z is set (X
// kept); a refusal by kind leaves D0.w = the id, D1 and the box alone.
TEST_F(CombatTest, CanHitTests)
{
    struct Case {
        const char* what;
        std::uint32_t routine;
        std::uint16_t id;
        std::uint8_t blink, mark;
        const char* cc;
        bool owner_ran;  // D1.w = the owner id, A1 = its sprite block
    };
    for (const Case& c : {Case{"player 1, target", k_can_hit_target, 1, 0, 0, "X-Z--", true},
                          {"player 2, target", k_can_hit_target, 2, 0, 0, "X-Z--", true},
                          {"player 1, player", k_can_hit_player, 1, 0, 0, "X-Z--", true},
                          {"player 2, player", k_can_hit_player, 2, 0, 0, "X-Z--", true},
                          {"id 5, target", k_can_hit_target, 5, 0, 0, "X-Z--", true},
                          {"id 5, player", k_can_hit_player, 5, 0, 0, "X----", false},
                          {"id 3, target", k_can_hit_target, 3, 0, 0, "X----", false},
                          {"id 0, target", k_can_hit_target, 0, 0, 0, "XN--C", false},
                          {"id 10, player", k_can_hit_player, 10, 0, 0, "X----", false},
                          {"id $8001, player", k_can_hit_player, 0x8001, 0, 0, "X--V-", false},
                          {"any id, owner", k_can_hit_owner, 10, 0, 0, "X-Z--", true},
                          {"blinking, bit 7", k_can_hit_target, 1, 0x80, 0, "XN---", true},
                          {"blinking", k_can_hit_player, 2, 0x01, 0, "X----", true},
                          {"marked", k_can_hit_target, 1, 0, 0x01, "X----", true},
                          {"other bits of +60", k_can_hit_owner, 1, 0, 0xFE, "X-Z--", true}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        ram.put16(k_struck + 16, c.id).put8(k_owner_sprite + 22, c.blink).put8(k_struck + 60, c.mark);
        Cpu in = strike();
        in.d[0] = 0xABCD1234;
        in.d[1] = 0x5555AAAA;
        in.a[1] = 0x11111111;
        in.cc("X----");
        const RunResult r = run(c.routine, in);
        EXPECT_EQ(r.cpu.sr & 0x1F, ccr_of(c.cc));
        const bool pass = (r.cpu.sr & 0x04) != 0;
        EXPECT_EQ(r.cpu.d[0], pass ? 0u : 0xABCD0000u | c.id);
        EXPECT_EQ(r.cpu.d[1], c.owner_ran ? 0x55550002u : 0x5555AAAAu);
        EXPECT_EQ(r.cpu.a[1], c.owner_ran ? k_owner_sprite : 0x11111111u);
        const bool marked_now = pass || c.mark & 1;
        EXPECT_EQ(ram.get8(k_struck + 60), std::uint8_t(c.mark | (marked_now ? 1 : 0)));
        EXPECT_EQ(ram.get16(k_struck + 26), k_striker_id);
        EXPECT_EQ(ram.get16(k_struck + 32), 100);
    }
}

// The overlap of the striking rectangle and the box, centred with an
// arithmetic halving; only the low words of D4-D7 change; D0 and D1 are
// the box's left and top.
TEST_F(CombatTest, OverlapCentre)
{
    struct Case {
        const char* what;
        std::int16_t box[4], rect[4], want[4];  // left, top, right, bottom; want D4-D7
    };
    for (const Case& c : {Case{"rectangle inside", {100, 50, 140, 90}, {110, 60, 130, 80}, {120, 70, 130, 80}},
                          {"box inside", {100, 50, 140, 90}, {90, 40, 150, 100}, {120, 70, 140, 90}},
                          {"touching edges", {100, 50, 140, 90}, {140, 90, 160, 110}, {140, 90, 140, 90}},
                          {"odd sums", {100, 50, 140, 90}, {101, 51, 150, 100}, {120, 70, 140, 90}},
                          {"negative odd sums", {-11, -21, -4, -2}, {-20, -30, 0, 0}, {-8, -12, -4, -2}}}) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 4; ++i) ram.put16(k_struck + 18 + 2 * i, std::uint16_t(c.box[i]));
        Cpu in;
        in.a[2] = k_struck;
        for (int i = 0; i < 4; ++i) in.d[4 + i] = 0x12340000u * (i + 1) | std::uint16_t(c.rect[i]);
        const RunResult r = run(0x0108A6, in);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(r.cpu.d[4 + i], 0x12340000u * (i + 1) | std::uint16_t(c.want[i])) << "D" << 4 + i;
        EXPECT_EQ(r.cpu.d[0], std::uint32_t(std::int32_t(c.box[0])));
        EXPECT_EQ(r.cpu.d[1], std::uint32_t(std::int32_t(c.box[1])));
    }
}

// The effect script in A1 runs at the overlap centre, whole pixels in the
// high words, with D2 = D3 = 0.
TEST_F(CombatTest, ContactEffectAtTheOverlapCentre)
{
    Cpu in = strike();
    in.a[1] = 0x0ABCDE;
    in.d[2] = 0x99999999;
    in.d[3] = 0x88888888;
    const RunResult r = run(0x01088A, in);
    EXPECT_EQ(effects(), std::vector<std::uint32_t>{0x0ABCDE});
    EXPECT_EQ(g_fx_regs[0], 0u);
    EXPECT_EQ(g_fx_regs[1], 0u);
    EXPECT_EQ(g_fx_regs[2], 0x007800AAu);  // X 120
    EXPECT_EQ(g_fx_regs[3], 0x004600BBu);  // Y 70
    EXPECT_EQ(r.cpu.d[2], 0u);
    EXPECT_EQ(r.cpu.a[4], k_state);
    EXPECT_EQ(r.cpu.a[6], k_striker);
}

// A player's attack: sound 10, the attack pause (and the steering hold in
// the short form), damage and toughness by the strength (wrapping), the
// knock by the player's facing, the recoil unless floor bit 3, the struck
// mark and the contact effect. No can-hit test: a blinking owner's box,
// already marked, is hit as well; +26 keeps the striker's id.
TEST_F(CombatTest, PlayerAttackHits)
{
    struct Case {
        const char* what;
        std::uint32_t routine;
        std::uint16_t attr, floor, power, damage, toughness;
        std::uint8_t pause, hold;
        std::uint32_t knock, recoil, fx;
        std::uint16_t want_damage, want_toughness;
    };
    for (const Case& c :
         {Case{"short, facing right", 0x010818, 0x0000, 0, 0x0200, 100, 50, 8, 6, 0x00020000, 0xFFFF0000, 0x0108F4,
               120, 30},
          {"short, facing left", 0x010818, 0x0800, 0, 0x0200, 100, 50, 8, 6, 0xFFFE0000, 0x00010000, 0x0108F4, 120,
           30},
          {"long, facing left", 0x010836, 0x0800, 0x0003, 0x0200, 100, 50, 12, 0x55, 0xFFFE0000, 0x00010000,
           0x0108CE, 120, 30},
          {"long, floor bit 3", 0x010836, 0x0000, 0x0008, 0x0200, 100, 50, 12, 0x55, 0x00020000, 0x77777777,
           0x0108CE, 120, 30},
          {"negative power", 0x010818, 0x0000, 0, 0xFF00, 100, 50, 8, 6, 0xFFFF0000, 0xFFFF0000, 0x0108F4, 120, 30},
          {"words wrap", 0x010818, 0x0000, 0, 0x0200, 0xFFF0, 0x0010, 8, 6, 0x00020000, 0xFFFF0000, 0x0108F4, 0x0004,
           0xFFFC}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        ram.put16(k_sprite + 56, c.attr).put16(k_motion + 84, c.floor).put16(k_striking + 54, c.power);
        ram.put16(k_struck + 32, c.damage).put16(k_struck + 30, c.toughness);
        ram.put8(k_owner_sprite + 22, 30).put8(k_struck + 60, 0x01).put16(k_struck + 16, 10);
        const RunResult r = run(c.routine, strike());
        EXPECT_EQ(ram.get8(k_state + 1), c.pause);
        EXPECT_EQ(ram.get8(k_motion + 1), c.hold);
        EXPECT_EQ(ram.get16(k_struck + 32), c.want_damage);
        EXPECT_EQ(ram.get16(k_struck + 30), c.want_toughness);
        EXPECT_EQ(ram.get32(k_struck + 34), c.knock);
        EXPECT_EQ(ram.get32(k_motion + 2), c.recoil);
        EXPECT_EQ(ram.get8(k_struck + 60), 0x01);
        EXPECT_EQ(ram.get16(k_struck + 26), k_striker_id);
        EXPECT_EQ(g_seen.front(), (Seen{"sfx", 10}));
        EXPECT_EQ(effects(), std::vector<std::uint32_t>{c.fx});
        EXPECT_EQ(r.cpu.a[1], c.fx);
        EXPECT_EQ(g_fx_regs[2] >> 16, 120u);
        EXPECT_EQ(calls_of(k_can_hit_target) + calls_of(k_can_hit_player) + calls_of(k_can_hit_owner), 0);
    }
}

// Every enemy attack on a player box: where its damage comes from, the
// reaction code, the knock velocity (speed, edge push, striker velocity,
// positions, facing) and the contact effect; refused hits change nothing
// and leave the striker's id in +26.
TEST_F(CombatTest, EnemyAttackHits)
{
    constexpr std::uint32_t knock_speed = 0x0105C6, apply_speed = 0x0105D0, knock = 0x010614,
                            away = 0x01064C, apply = 0x01065C, touch = 0x0106A8, touch_spark = 0x0106C0,
                            down3 = 0x0106E2, down4 = 0x0106EA, script_spark = 0x010726, found = 0x010742,
                            player_a = 0x01075E, player_b = 0x010770, apply_hit = 0x0107B0;
    constexpr std::uint32_t spark = 0x010964, none = 0;
    struct Case {
        const char* what;
        std::uint32_t routine;
        std::uint16_t id = 1;
        std::int16_t dx = 0;         // struck box centre - striking centre
        std::int16_t screen_x = 120; // struck box centre on screen
        std::int32_t vel = 0;        // striker's X velocity
        std::uint16_t power = 0x0200;
        std::uint16_t attr = 0;
        std::uint16_t floor = 0x0001;
        std::uint32_t d0 = 0;
        std::uint8_t blink = 0, mark = 0;
        std::uint16_t damage = 100;
        std::uint16_t want_damage = 100, want_reaction = k_striker_id;
        std::uint32_t want_knock = k_untouched, want_fx = none;
    };
    const Case cases[] = {
        {.what = "knock speed, grounded", .routine = knock_speed, .want_damage = 120, .want_reaction = 8,
         .want_knock = 0x00020000, .want_fx = spark},
        {.what = "knock speed, floor bit 3", .routine = knock_speed, .floor = 0x0008, .want_damage = 120,
         .want_reaction = 8, .want_knock = 0x00020000, .want_fx = spark},
        {.what = "knock speed, airborne", .routine = knock_speed, .floor = 0x0004, .want_damage = 120,
         .want_reaction = 9, .want_knock = 0x00020000, .want_fx = spark},
        {.what = "knock speed, box to the left", .routine = knock_speed, .dx = -1, .want_damage = 120,
         .want_reaction = 8, .want_knock = 0xFFFE0000, .want_fx = spark},
        {.what = "knock speed, id 5", .routine = knock_speed, .id = 5, .want_damage = 120, .want_reaction = 8,
         .want_knock = 0x00020000, .want_fx = spark},
        {.what = "knock speed, id 3", .routine = knock_speed, .id = 3},
        {.what = "knock speed, marked", .routine = knock_speed, .mark = 1},
        {.what = "knock speed, damage wraps", .routine = knock_speed, .damage = 0xFFF0, .want_damage = 0x0004,
         .want_reaction = 8, .want_knock = 0x00020000, .want_fx = spark},
        {.what = "apply speed, no test", .routine = apply_speed, .id = 3, .mark = 1, .want_damage = 120,
         .want_reaction = 8, .want_knock = 0x00020000, .want_fx = spark},
        {.what = "faster to the right", .routine = apply_speed, .vel = 0x00020001, .want_damage = 120,
         .want_reaction = 8, .want_knock = 0xFFFE0000, .want_fx = spark},
        {.what = "exactly the speed to the right", .routine = apply_speed, .vel = 0x00020000, .want_damage = 120,
         .want_reaction = 8, .want_knock = 0x00020000, .want_fx = spark},
        {.what = "faster to the left", .routine = apply_speed, .dx = -1, .vel = -0x00020001, .want_damage = 120,
         .want_reaction = 8, .want_knock = 0x00020000, .want_fx = spark},
        {.what = "exactly the speed to the left", .routine = apply_speed, .dx = -1, .vel = -0x00020000,
         .want_damage = 120, .want_reaction = 8, .want_knock = 0xFFFE0000, .want_fx = spark},
        {.what = "left edge beats a faster striker", .routine = apply_speed, .screen_x = 40, .vel = 0x00030000,
         .want_damage = 120, .want_reaction = 8, .want_knock = 0x00028000, .want_fx = spark},
        {.what = "right edge", .routine = apply_speed, .screen_x = 272, .vel = -0x00030000, .want_damage = 120,
         .want_reaction = 8, .want_knock = 0xFFFD8000, .want_fx = spark},
        {.what = "negative power, positions", .routine = apply_speed, .power = 0xFE00, .want_damage = 120,
         .want_reaction = 8, .want_knock = 0xFFFE0000, .want_fx = spark},
        {.what = "negative power, left edge", .routine = apply_speed, .screen_x = 48, .power = 0xFE00,
         .want_damage = 120, .want_reaction = 8, .want_knock = 0xFFFD8000, .want_fx = spark},
        {.what = "knock ignores the velocity", .routine = knock, .vel = 0x00030000, .want_damage = 120,
         .want_reaction = 8, .want_knock = 0x00020000, .want_fx = spark},
        {.what = "knock, box to the left", .routine = knock, .dx = -1, .want_damage = 120, .want_reaction = 8,
         .want_knock = 0xFFFE0000, .want_fx = spark},
        {.what = "knock, right edge", .routine = knock, .dx = -1, .screen_x = 280, .floor = 0, .want_damage = 120,
         .want_reaction = 9, .want_knock = 0xFFFD8000, .want_fx = spark},
        {.what = "knock, negative power", .routine = knock, .dx = 5, .power = 0xFE00, .want_damage = 120,
         .want_reaction = 8, .want_knock = 0xFFFE0000, .want_fx = spark},
        {.what = "knock, blinking owner", .routine = knock, .blink = 5},
        {.what = "away from the box", .routine = away, .id = 3, .dx = -1, .d0 = 0x00018000, .want_damage = 120,
         .want_reaction = 8, .want_knock = 0xFFFE8000, .want_fx = spark},
        {.what = "away, equal centres", .routine = away, .d0 = 0x00018000, .want_damage = 120, .want_reaction = 8,
         .want_knock = 0x00018000, .want_fx = spark},
        {.what = "apply knock as given", .routine = apply, .dx = -1, .screen_x = 40, .d0 = 0x00018000,
         .want_damage = 120, .want_reaction = 8, .want_knock = 0x00018000, .want_fx = spark},
        {.what = "touch", .routine = touch, .want_damage = 107, .want_reaction = 6},
        {.what = "touch, id 5", .routine = touch, .id = 5, .want_damage = 107, .want_reaction = 6},
        {.what = "touch, refused", .routine = touch, .id = 4},
        {.what = "touch spark", .routine = touch_spark, .want_damage = 107, .want_reaction = 6, .want_fx = spark},
        {.what = "knockdown 3", .routine = down3, .want_damage = 107, .want_reaction = 9, .want_knock = 0x00030000,
         .want_fx = spark},
        {.what = "knockdown 3, to the left", .routine = down3, .dx = -1, .want_damage = 107, .want_reaction = 9,
         .want_knock = 0xFFFD0000, .want_fx = spark},
        {.what = "knockdown 4, grounded too", .routine = down4, .floor = 0x000B, .want_damage = 107,
         .want_reaction = 9, .want_knock = 0x00040000, .want_fx = spark},
        {.what = "knockdown 4, refused", .routine = down4, .mark = 1},
        {.what = "script spark", .routine = script_spark, .want_damage = 109, .want_reaction = 6,
         .want_fx = 0x0ABCDE},
        {.what = "script spark, refused", .routine = script_spark, .blink = 1},
        {.what = "found box", .routine = found, .want_damage = 109, .want_reaction = 6},
        {.what = "found box, refused", .routine = found, .id = 0},
        {.what = "player A", .routine = player_a, .dx = -1, .want_damage = 120, .want_reaction = 7,
         .want_knock = 0x00020000, .want_fx = 0x010940},
        {.what = "player B, facing left", .routine = player_b, .attr = 0x0800, .want_damage = 120,
         .want_reaction = 7, .want_knock = 0xFFFE0000, .want_fx = 0x01091A},
        {.what = "player B, negative power facing left", .routine = player_b, .power = 0xFE00, .attr = 0x0800,
         .want_damage = 120, .want_reaction = 7, .want_knock = 0x00020000, .want_fx = 0x01091A},
        {.what = "player A, id 5", .routine = player_a, .id = 5},
        {.what = "apply hit, no test", .routine = apply_hit, .id = 3, .blink = 9, .want_damage = 120,
         .want_reaction = 7, .want_knock = 0x00020000, .want_fx = 0x0CAFE0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        box(c.dx);
        camera_at(c.screen_x);
        ram.put16(k_struck + 16, c.id).put16(k_struck + 32, c.damage).put8(k_struck + 60, c.mark);
        ram.put8(k_owner_sprite + 22, c.blink).put16(k_owner_motion + 84, c.floor);
        ram.put32(k_motion + 24, std::uint32_t(c.vel)).put16(k_striking + 54, c.power).put16(k_sprite + 56, c.attr);
        rom.put16(k_operands, 9).put32(k_operands + 2, 0x0ABCDE);
        ram.put32(0xFFDECA, k_struck);
        Cpu in = strike();
        in.d[0] = c.d0;
        in.a[1] = 0x0CAFE0;
        if (c.routine == script_spark) in.a[4] = k_operands;
        if (c.routine == found) in.a[2] = k_operands;
        run(c.routine, in);
        EXPECT_EQ(ram.get16(k_struck + 32), c.want_damage);
        EXPECT_EQ(ram.get16(k_struck + 26), c.want_reaction);
        EXPECT_EQ(ram.get32(k_struck + 34), c.want_knock);
        EXPECT_EQ(effects(), c.want_fx == none ? std::vector<std::uint32_t>{} : std::vector{c.want_fx});
        EXPECT_EQ(ram.get8(k_motion + 1), c.routine == apply_hit || c.want_reaction == 7 ? 7 : 0x55);
    }
}

// What the hit routines leave in registers: the knock-down speed in D2
// when the hit is refused, the script spark's A4 past both operands,
// the found-box damage's A2 past its operand with Z clear, and D0 = 0 with
// Z set after a knock or a touch.
TEST_F(CombatTest, EnemyAttackRegisters)
{
    struct Case {
        const char* what;
        std::uint32_t routine;
        bool refused;
        int reg;  // 0-7 D0-D7, 8-14 A0-A6
        std::uint32_t want;
        const char* cc;  // nullptr: not checked
    };
    for (const Case& c : {Case{"knockdown 3, refused", 0x0106E2, true, 2, 0x00030000, nullptr},
                          {"knockdown 4, refused", 0x0106EA, true, 2, 0x00040000, nullptr},
                          {"script spark", 0x010726, false, 12, k_operands + 6, "X-Z--"},
                          {"script spark, refused", 0x010726, true, 12, k_operands + 6, "X----"},
                          {"found box", 0x010742, false, 10, k_operands + 2, "X----"},
                          {"found box, refused", 0x010742, true, 10, k_operands + 2, "X----"},
                          {"found box's damage in D7", 0x010742, false, 7, 0x77770009, nullptr},
                          {"knock", 0x010614, false, 0, 0, "X-Z--"},
                          {"touch spark", 0x0106C0, false, 0, 0, "X-Z--"},
                          {"touch, refused", 0x0106A8, true, 0, 0x12340001, "X----"}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        rom.put16(k_operands, 9).put32(k_operands + 2, 0x0ABCDE);
        ram.put32(0xFFDECA, k_struck).put8(k_struck + 60, c.refused ? 1 : 0);
        Cpu in = strike();
        in.d[0] = 0x12345678;
        in.d[2] = 0x22222222;
        in.d[7] = 0x7777FFFF;
        in.cc("X----");
        if (c.routine == 0x010726) in.a[4] = k_operands;
        if (c.routine == 0x010742) in.a[2] = k_operands;
        const RunResult r = run(c.routine, in);
        EXPECT_EQ(c.reg < 8 ? r.cpu.d[c.reg] : r.cpu.a[c.reg - 8], c.want);
        if (c.cc) {
            EXPECT_EQ(r.cpu.sr & 0x1F, ccr_of(c.cc));
        }
    }
}

}  // namespace
