// The camera: horizontal and vertical tracking of the players with their
// snaps, caps and clamps, the lock routines, and the view update's derived
// values and countdowns.
#include <gtest/gtest.h>

#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

// Entry points of the camera routines run here; calls_of counts entries at these addresses.
constexpr std::uint32_t k_is_locked = 0x0093A0, k_lock_here = 0x0093AE, k_lock_right_edge = 0x0093C2,
                        k_update_view = 0x0093DC, k_track_x = 0x00943E, k_track_y = 0x0094D8;

// Camera state in RAM: positions, the X speed and the Y step are 16.16 fixed point as px() builds
// them, while the two timers are read and written as 16-bit words.
constexpr std::uint32_t k_lock = 0xFFFFDFC0, k_camera_x = 0xFFFFDFC4, k_camera_y = 0xFFFFDFC8,
                        k_speed_x = 0xFFFFDFCC, k_step_y = 0xFFFFDFD0, k_script_timer = 0xFFFFDFBA,
                        k_clear_timer = 0xFFFFDFBC;
// Whole-pixel words that the view update sets to 32 minus the view's pixel, so a camera at 291 px
// gives -259.
constexpr std::uint32_t k_sprite_offset_x = 0xFFFF9DD8, k_sprite_offset_y = 0xFFFF9DDA;

// px(3) is $30000: the pixel count goes in the high word and the fraction in the low word.
constexpr std::int32_t px(int p) { return p * 0x10000; }

class Camera : public GameTest {
protected:
    // Players present by bit (1: player 1, 2: player 2) at these 16.16
    // positions; the absent ones keep theirs too.
    void players(int present, std::uint32_t x1, std::uint32_t x2, std::uint32_t y1 = 0, std::uint32_t y2 = 0)
    {
        // The two player records lie 64 bytes apart; each keeps its presence flag in the byte at
        // +37, X in the long at +46 and Y in the long at +50.
        const std::uint32_t rec[2] = {0xFFFFF650, 0xFFFFF690};
        const std::uint32_t x[2] = {x1, x2}, y[2] = {y1, y2};
        for (int k = 0; k < 2; ++k) {
            // Both values leave bits 1 to 7 set, so only bit 0 separates a present player from an
            // absent one.
            ram.put8(rec[k] + 37, (present >> k) & 1 ? 0xFE | 1 : 0xFE);
            ram.put32(rec[k] + 46, x[k]);
            ram.put32(rec[k] + 50, y[k]);
        }
    }
    // Reading signed lets negative camera positions and speeds compare directly with the int32
    // expectations.
    std::int32_t get(std::uint32_t a) { return std::int32_t(ram.get32(a)); }
};

}  // namespace

TEST_F(Camera, TrackingXFollowsToTheRightOnly)
{
    // The target is the followed X less 160 px, and the gap is target minus camera: a player at
    // 292 px over a camera at 100 px leaves 32 px. Gaps up to $C000 snap with the speed untouched;
    // larger ones move the speed toward the wanted value by at most $3000, capped at 4 px only
    // while speeding up; a target at or behind the camera zeroes the speed.
    struct Case {
        const char* what;
        int present;
        std::uint32_t x1, x2, lock;
        std::int32_t camera, speed;
        std::int32_t want_camera, want_speed;
    } cases[] = {
        {"a gap of $C000 snaps, the speed kept", 1, px(260) + 0xC000, 0, 0, px(100), 0x12345, px(100) + 0xC000,
         0x12345},
        {"a gap of $C001 moves by W = $1200", 1, px(260) + 0xC001, 0, 0, px(100), 0, px(100) + 0x1200, 0x1200},
        {"a 32 px gap wants 3 px a frame", 1, px(292), 0, 0, px(100), 0x2F000, px(103), 0x30000},
        {"slowing down takes $3000 off", 1, px(292), 0, 0, px(100), 0x40000, px(100) + 0x3D000, 0x3D000},
        {"slowing down has no 4 px cap", 1, px(308), 0, 0, px(100), 0x50000, px(100) + 0x4D000, 0x4D000},
        {"speeding up stops at 4 px", 1, px(360), 0, 0, px(100), 0x3E000, px(104), 0x40000},
        {"two players: each position halved on its own", 3, 0x00640001, 0x012C0001, 0, px(40) - 0x8000, 0, px(40),
         0},
        {"player 2 alone", 2, px(900), px(260) + 0x8000, 0, px(100), 0, px(100) + 0x8000, 0},
        {"the lock wins over the players", 1, px(1000), 0, std::uint32_t(px(460)), px(300) - 0x4000, 0, px(300), 0},
        {"a lock left of the camera stops it", 1, px(1000), 0, std::uint32_t(px(360)), px(300), 0x20000, px(300), 0},
        {"a target behind stops it", 1, px(360), 0, 0, px(300), 0x20000, px(300), 0},
        {"a target level with it stops it", 1, px(460), 0, 0, px(300), 0x20000, px(300), 0},
        {"no player: speed 0, the camera stays", 0, px(900), px(900), 0, px(300), 0x20000, px(300), 0},
        {"a negative camera X becomes 0", 1, px(155) + 0x8000, 0, 0, -px(5), 0x1000, 0, 0x1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // With both players present each X is halved before adding, so $00640001 and $012C0001
        // give 50 + 150 = 200 px (both low bits lost), a target of 40 px that the camera $8000
        // behind snaps to.
        players(c.present, c.x1, c.x2);
        // A nonzero lock replaces the players' X: a lock at 460 px aims at 300 px, while one at
        // 360 px aims at 200 px, left of the camera, so the camera stops with speed 0.
        ram.put32(k_lock, c.lock);
        ram.put32(k_camera_x, std::uint32_t(c.camera));
        ram.put32(k_speed_x, std::uint32_t(c.speed));
        run(k_track_x);
        // In the last case the snap target is -5 px + $8000, still negative, so the camera is
        // clamped to 0 while the speed $1000 is kept.
        EXPECT_EQ(get(k_camera_x), c.want_camera);
        EXPECT_EQ(get(k_speed_x), c.want_speed);
        // Every path goes on into the view update.
        EXPECT_EQ(calls_of(k_update_view), 1);
        // The sprite X offset is 32 minus the camera's whole pixels, which shows the view update
        // ran on the final camera X.
        EXPECT_EQ(std::int16_t(ram.get16(k_sprite_offset_x)), std::int16_t(32 - (c.want_camera >> 16)));
    }
}

// From rest the speed grows by $3000 a frame and reaches 4 px on the 22nd.
TEST_F(Camera, TrackingXAcceleratesToItsTopSpeed)
{
    // At 20,000 px the gap stays far above any speed, so each frame adds $3000: frame 21 gives
    // $3F000 and frame 22 would give $42000, held at $40000. The camera is the running sum of
    // those speeds.
    players(1, std::uint32_t(px(20000)), 0);
    std::int32_t camera = 0;
    for (int frame = 1; frame <= 24; ++frame) {
        run(k_track_x);
        const std::int32_t speed = std::min(frame * 0x3000, 0x40000);
        camera += speed;
        ASSERT_EQ(get(k_speed_x), speed) << "frame " << frame;
        ASSERT_EQ(get(k_camera_x), camera) << "frame " << frame;
    }
}

TEST_F(Camera, TrackingYStaysWithinItsRangeAndLimits)
{
    // Per the cases, the top moves the step up by half a pixel plus a sixteenth of the camera Y,
    // so a camera at 16 px gives -$18000; the camera is held between 0 and 168 px and moves at
    // most 4 px a frame.
    struct Case {
        const char* what;
        int present;
        std::uint32_t y1, y2;
        std::int32_t camera;
        std::int32_t step, want_camera, d6, d7;
    } cases[] = {
        {"player 1 absent: player 2 followed though absent too", 0, px(500), px(162), px(48), px(2), px(50),
         0x38000, 0x40000},
        {"player 1 alone", 1, px(122), px(500), px(10), 0, px(10), 0x12000, 0x40000},
        {"two players: each position halved on its own", 3, 0x00C80001, 0x00C80001, px(88), 0, px(88), 0x40000,
         0x40000},
        {"at the top: half a pixel up, held at 0", 1, 0, 0, 0, -0x8000, 0, -0x8000, 0x40000},
        {"near the top: half a pixel and a sixteenth", 1, 0, 0, px(16), -0x18000, px(16) - 0x18000, -0x18000,
         0x40000},
        {"at the bottom: half a pixel down, held at 168 px", 1, px(1000), 0, px(168), 0x8000, px(168), 0x40000,
         0x8000},
        {"at most 4 px a frame", 1, px(246), 0, px(84), px(4), px(88), 0x40000, 0x40000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // Two players at $00C80001 each give 100 + 100 = 200 px after halving, which leaves the
        // camera at 88 px with step 0.
        players(c.present, 0, 0, c.y1, c.y2);
        ram.put32(k_camera_y, std::uint32_t(c.camera));
        Cpu in;
        // Distinct sentinels in d0 to d7 and the flags let same_cpu confirm that only d2 to d7
        // change and the flags come back as given.
        for (int i = 0; i < 8; ++i) in.d[i] = 0xDD000000u + std::uint32_t(i);
        in.cc("XN-V-");
        const RunResult r = run(k_track_y, in);
        Cpu want = in;
        want.d[2] = std::uint32_t(c.step);
        want.d[3] = std::uint32_t(c.want_camera);
        want.d[4] = 0x4000;
        // $A80000 is 168 px, the value the bottom case is held at.
        want.d[5] = 0xA80000;
        want.d[6] = std::uint32_t(c.d6);
        want.d[7] = std::uint32_t(c.d7);
        EXPECT_TRUE(same_cpu(want, r.cpu));
        EXPECT_EQ(get(k_camera_y), c.want_camera);
        EXPECT_EQ(get(k_step_y), c.step);
    }
}

// The shake step first (here an offset of 3 px and a wobble at 5 px, both
// at rest), then what follows from the shaken view and the camera.
TEST_F(Camera, ViewUpdateDerivesTheFrameValues)
{
    ram.put32(k_camera_x, 0x01234567);  // 291 px
    ram.put32(k_camera_y, 0x00400000);  // 64 px
    // Added to the camera by the update: X + 16 px gives $01334567 at $DFD8, and Y + 8 px gives 72
    // px, the play-area top stored at $DFE0 and returned in d0.
    ram.put32(0xFFFFDFE8, 0x00100000);
    ram.put32(0xFFFFDFEC, 0x00080000);
    // The 3 px shake offset lands in the view Y only: 64 + 3 = 67 px at $DFF4, while the view X
    // stays the camera X.
    ram.put32(0xFFFFE016, 0x00030000);
    ram.put32(0xFFFFE022, 0x00050000);
    Cpu in;
    in.d[0] = 0xD0D0D0D0;
    in.d[1] = 0xD1D1D1D1;
    in.d[2] = 0xD2D2D2D2;
    const RunResult r = run(k_update_view, in);
    // d1's high word is the 5 px wobble and its low word $FEFD is 32 - 291 = -259.
    Cpu want = in;
    want.d[0] = 0x00480000;  // the new play-area top
    want.d[1] = 0x0005FEFD;  // the wobble's pixels, the sprite X offset
    EXPECT_TRUE(same_cpu(want, r.cpu));
    EXPECT_EQ(ram.get32(0xFFFFDFF0), 0x01234567u);
    EXPECT_EQ(ram.get32(0xFFFFDFF4), 0x00430000u);
    EXPECT_EQ(std::int16_t(ram.get16(k_sprite_offset_y)), 32 - 67);
    EXPECT_EQ(std::int16_t(ram.get16(k_sprite_offset_x)), 32 - 291);
    // These subtract 24 px from the whole pixels of the unshaken camera, dropping the fraction:
    // 291 - 24 = 267.
    EXPECT_EQ(ram.get16(0xFFFFDFD4), 291 - 24);
    EXPECT_EQ(ram.get16(0xFFFFDFD6), 64 - 24);  // the unshaken camera
    EXPECT_EQ(ram.get32(0xFFFFDFD8), 0x01334567u);
    EXPECT_EQ(ram.get32(0xFFFFDFE0), 0x00480000u);
}

TEST_F(Camera, ViewUpdateCountsTheTimersDownToZero)
{
    // Each call takes one off both words and holds them at 0: the clear timer reads 0 from the
    // 15th call on and the script timer from the 3rd.
    ram.put16(k_clear_timer, 15);
    ram.put16(k_script_timer, 3);
    for (int n = 1; n <= 16; ++n) {
        run(k_update_view);
        ASSERT_EQ(ram.get16(k_clear_timer), std::max(15 - n, 0)) << n;
        ASSERT_EQ(ram.get16(k_script_timer), std::max(3 - n, 0)) << n;
    }
}

TEST_F(Camera, LockRoutines)
{
    Cpu in;
    in.d[0] = 0xD0D0D0D0;
    in.cc("XNZVC");
    // k_is_locked returns 1 in d0 for any nonzero lock and 0 otherwise, touching no other register
    // and keeping all five flags.
    for (std::uint32_t lock : {0u, 0x00000001u}) {
        ram.put32(k_lock, lock);
        Cpu want = in;
        want.d[0] = lock != 0;
        EXPECT_TRUE(same_cpu(want, run(k_is_locked, in).cpu));
    }

    // The lock becomes the camera X with its fraction dropped plus 160 px: $0123ABCD gives
    // $01230000 + $A00000 = $01C30000, with every register unchanged.
    ram.put32(k_camera_x, 0x0123ABCD);
    EXPECT_TRUE(same_cpu(in, run(k_lock_here, in).cpu));
    EXPECT_EQ(ram.get32(k_lock), 0x0123ABCDu - 0xABCD + 0xA00000);

    struct Case {
        std::uint16_t edge;
        std::uint32_t lock;
    } edges[] = {{400, 240u << 16}, {160, 0}, {100, 0xFFC40000}};  // below 160: near 65,536 px
    for (const Case& c : edges) {
        SCOPED_TRACE(c.edge);
        Cpu e = in;
        e.d[4] = 0xD4D40000u | c.edge;
        e.cc("XN-VC");
        Cpu want = e;
        want.d[4] = c.lock;
        // The routine returns the lock in d4 and leaves Z set with N, V and C clear and X
        // untouched.
        want.cc("X-Z--");
        EXPECT_TRUE(same_cpu(want, run(k_lock_right_edge, e).cpu));
        EXPECT_EQ(ram.get32(k_lock), c.lock);
    }
}
