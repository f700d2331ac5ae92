// Stage 4's enemy natives: riding the tube scroll in 16.16 and in whole
// pixels, the eighth-turn steering, the gun tank's aim clamp, the tread and
// bomb bot frames, and the two hit routines, which reach the struck
// player's motion block only through handles that name one.
#include <gtest/gtest.h>

#include <vector>

#include "qz_routines.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

// Entries of the routines under test. The runs of k_ride, k_steer, k_fx_ride and k_clamp stop at a
// script entry, leaving on top of the stack the return address back into the routine.
constexpr std::uint32_t k_ride = 0x042420, k_steer = 0x042484, k_fx_ride = 0x04291A, k_shot_hit = 0x0429BC,
                        k_tread = 0x042E14, k_puff_hit = 0x042FA6, k_clamp = 0x04309C, k_bomb_frame = 0x04336C;
// k_fx_ride stops at k_vm4_enter; the others stop at k_vm2_enter.
constexpr std::uint32_t k_vm2_enter = 0x0007FE, k_vm4_enter = 0x0053C6;
// k_tube_speed is a signed 16.16 long.
constexpr std::uint32_t k_tube_speed = 0xFFFFF4F8, k_camera_x = 0xFFFFDFC4;
constexpr std::uint32_t k_obj = 0xFFFF8000, k_motion = 0xFFFF8100, k_box = 0xFFFF8200;
// Handles name these blocks by their low words: 0x8300 stands for 0xFFFF8300.
constexpr std::uint32_t k_player = 0xFFFF8300, k_player_motion = 0xFFFF8400;

// Both hit stubs report a hit through Z, set from g_touch_hits, and count their calls.
bool g_touch_hits = true;
int g_touches = 0, g_sparks = 0;

class Stage4Natives : public GameTest {
protected:
    // The globals outlive the fixture, so each test resets them.
    void SetUp() override
    {
        GameTest::SetUp();
        g_touch_hits = true;
        g_touches = g_sparks = 0;
    }
    // The struck box's owner and the owner's motion block, by handle.
    void owners(std::uint16_t owner, std::uint16_t motion)
    {
        // Box +46 names the owner and owner +8 names its motion block. The motion block gets
        // markers at +1 and +28 to show whether a throw wrote it.
        ram.put16(k_box + 46, owner).put16(k_player + 8, motion);
        ram.put8(k_player_motion + 1, 0x55).put32(k_player_motion + 28, 0x00011234);
    }
};

}  // namespace

// The effect script's entry: the tests stop there.
QZ_ROUTINE(0x0053C6, VM4_Enter, (u32* a4, u32* a0)) { (void)a4, (void)a0; }

// Counts the call and reports a hit through Z; the shot hit goes through it.
QZ_ROUTINE(0x0106A8, EnemyAtk_HitTouch, (u32* d0, u16* d1, u32* a1, u32* a2, u32* a6, qz::Flags* cc))
{
    (void)d0, (void)d1, (void)a1, (void)a2, (void)a6;
    ++g_touches;
    cc->z = g_touch_hits;
}

// Does the same for the puff hit.
QZ_ROUTINE(0x0106C0, EnemyAtk_HitTouchSpark,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32 a0, u32 a1, u32 a2,
            u32 a3, u32* a4, u32 a5, u32* a6, qz::Flags* cc))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a0, (void)a1, (void)a2,
        (void)a3, (void)a4, (void)a5, (void)a6;
    ++g_sparks;
    cc->z = g_touch_hits;
}

TEST_F(Stage4Natives, TroopersRideTheTubeIn16Dot16AndEffectsInWholePixels)
{
    // 0xFFFD8000 is −2.5: a high word of −3 plus a half.
    ram.put32(k_tube_speed, 0xFFFD8000);  // -2.5 px
    ram.put32(k_obj + 62, 0x00640000);
    Cpu in;
    in.a[6] = k_obj;
    RunResult r = run(k_ride, in, stop_at(k_vm2_enter));
    // 100.0 − 2.5 = 97.5 = 0x00618000, and D0 keeps the speed it loaded.
    EXPECT_EQ(ram.get32(k_obj + 62), 0x00618000u);
    EXPECT_EQ(r.cpu.d[0], 0xFFFD8000u);
    // The routine calls the script entry; 0x04242C is 12 bytes past k_ride.
    EXPECT_EQ(ram.get32(r.cpu.a[7]), 0x04242Cu);

    ram.put16(k_obj + 46, 100).put16(k_obj + 48, 0x1234);
    in.d[0] = 0xD0D0D0D0;
    r = run(k_fx_ride, in, stop_at(k_vm4_enter));
    // The effect rides only the high word, −3 rather than −2.5, so 100 − 3 = 97; the word at +48
    // is untouched.
    EXPECT_EQ(ram.get16(k_obj + 46), 97);
    EXPECT_EQ(ram.get16(k_obj + 48), 0x1234);
    // Only D0's low word is loaded, with the whole-pixel step.
    EXPECT_EQ(r.cpu.d[0], 0xD0D0FFFDu);
    EXPECT_EQ(ram.get32(r.cpu.a[7]), 0x042926u);
}

TEST_F(Stage4Natives, SteeringAimsAnEighthOfATurnOnAndTheTankClampsUpward)
{
    struct Steer {
        std::uint32_t heading;
        std::uint16_t target;
    } steers[] = {{1000u << 16 | 0x8000, 104}, {0, 128}, {895u << 16, 1023}, {0xFFFF0000, 127}};
    for (const Steer& c : steers) {
        SCOPED_TRACE(c.heading);
        ram.put32(k_motion + 12, c.heading).put16(k_motion + 10, 0x7777);
        Cpu in;
        in.a[3] = k_motion;
        const RunResult r = run(k_steer, in, stop_at(k_vm2_enter));
        EXPECT_EQ(ram.get16(k_motion + 10), c.target);
        EXPECT_EQ(r.cpu.d[0], c.target);
        EXPECT_EQ(ram.get32(r.cpu.a[7]), 0x042498u);
    }
    // D0 = target mod 1024, set to 1022 when 256 or less and to 514 when 257 to 512. The word is
    // written back only when changed, so 1800 stays 1800 with D0 = 776, while 1536 (512) becomes
    // 514.
    struct Clamp {
        std::uint16_t target, after, d0;
    } clamps[] = {{0, 1022, 1022},     {256, 1022, 1022}, {257, 514, 514},   {512, 514, 514},
                  {513, 513, 513},     {768, 768, 768},   {1536, 514, 514},  {1800, 1800, 776}};
    for (const Clamp& c : clamps) {
        SCOPED_TRACE(c.target);
        ram.put16(k_motion + 10, c.target);
        Cpu in;
        in.a[3] = k_motion;
        const RunResult r = run(k_clamp, in, stop_at(k_vm2_enter));
        EXPECT_EQ(ram.get16(k_motion + 10), c.after);
        EXPECT_EQ(r.cpu.d[0], c.d0);
        EXPECT_EQ(ram.get32(r.cpu.a[7]), 0x0430C2u);
    }
}

TEST_F(Stage4Natives, TreadAndBombBotFramesStepEveryTwoPixels)
{
    // The frame is x / 2 divided by 3, with the quotient in D0's high word and the remainder in
    // the low word. So 6 gives 3 → 1 r 0, and 65535 gives 32767 → 10922 r 1.
    struct Tread {
        std::uint16_t x;
        std::uint32_t d0;
    } treads[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 1u << 16}, {65535, 10922u << 16 | 1}};
    for (const Tread& c : treads) {
        SCOPED_TRACE(c.x);
        ram.put16(k_obj + 62, c.x);
        Cpu in;
        in.d[0] = 0xFFFFFFFF;
        in.a[6] = k_obj;
        // The marker 0xFFFFFFFF is overwritten in full.
        EXPECT_EQ(run(k_tread, in).cpu.d[0], c.d0);
    }
    // The frame is bit 1 of the camera's whole-pixel x: 0 and 1 give 0, 2 and 3 give 1, and 4
    // gives 0 again. D0's high word is kept.
    struct Bomb {
        std::uint32_t camera;
        std::uint32_t d0;
    } bombs[] = {{0x00000000, 0xABCD0000}, {0x0001FFFF, 0xABCD0000}, {0x00020000, 0xABCD0001},
                 {0x0003FFFF, 0xABCD0001}, {0x00040000, 0xABCD0000}};
    for (const Bomb& c : bombs) {
        SCOPED_TRACE(c.camera);
        ram.put32(k_camera_x, c.camera);
        Cpu in;
        in.d[0] = 0xABCDEEEE;
        EXPECT_EQ(run(k_bomb_frame, in).cpu.d[0], c.d0);
    }
}

// A handle of 0 on the way (box without owner, owner without motion block)
// gives A1 = 0 and writes nothing.
TEST_F(Stage4Natives, TheShotHitGivesTheStruckPlayersMotionBlockAfterAHit)
{
    // A1 becomes the motion block only for a hit through two nonzero handles; a miss leaves the
    // caller's A1.
    struct Case {
        bool hits;
        std::uint16_t owner, motion;
        std::uint32_t a1;
    } cases[] = {
        {true, std::uint16_t(k_player), std::uint16_t(k_player_motion), k_player_motion},
        {true, 0, std::uint16_t(k_player_motion), 0},
        {true, std::uint16_t(k_player), 0, 0},
        {false, std::uint16_t(k_player), std::uint16_t(k_player_motion), 0xA1A1A1A1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.owner + c.motion + c.hits);
        g_touch_hits = c.hits;
        owners(c.owner, c.motion);
        Cpu in;
        in.a[1] = 0xA1A1A1A1;
        in.a[2] = k_box;
        in.a[6] = k_obj;
        EXPECT_EQ(run(k_shot_hit, in).cpu.a[1], c.a1);
    }
    // The touch check runs in every case, including those with a zero handle.
    EXPECT_EQ(g_touches, 4);
}

TEST_F(Stage4Natives, ThePuffThrowsTheStruckPlayerUpEvenWithoutAHit)
{
    // Unlike the shot, a miss still yields A1 and the throw; a zero handle on the way yields A1 =
    // 0 and no writes.
    struct Case {
        bool hits;
        std::uint16_t owner, motion;
        std::uint32_t a1;
        bool thrown;
    } cases[] = {
        {true, std::uint16_t(k_player), std::uint16_t(k_player_motion), k_player_motion, true},
        {false, std::uint16_t(k_player), std::uint16_t(k_player_motion), k_player_motion, true},
        {true, 0, std::uint16_t(k_player_motion), 0, false},
        {true, std::uint16_t(k_player), 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.owner + c.motion + c.hits);
        g_touch_hits = c.hits;
        owners(c.owner, c.motion);
        const auto low = ram.get(0xFFFF0000, 0x40);
        Cpu in;
        in.a[1] = 0xA1A1A1A1;
        in.a[2] = k_box;
        in.a[6] = k_obj;
        EXPECT_EQ(run(k_puff_hit, in).cpu.a[1], c.a1);
        EXPECT_EQ(ram.get8(k_player_motion + 1), c.thrown ? 2 : 0x55);
        // A throw sets +1 to 2 and replaces the high word of +28 with −4, keeping 0x1234.
        EXPECT_EQ(ram.get32(k_player_motion + 28), c.thrown ? 0xFFFC1234u : 0x00011234u);
        // Low RAM is compared to show a zero handle is not followed to a write at 0xFFFF0000.
        EXPECT_EQ(ram.get(0xFFFF0000, 0x40), low);
    }
    // The spark check runs in every case.
    EXPECT_EQ(g_sparks, 4);
}
