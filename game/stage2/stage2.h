// Stage 2's named work-RAM variables.
#pragma once
#include "game/objects/objects.h"
#include "runtime/dispatch.h"
#include "runtime/flow.h"
#include "runtime/game_mem.h"
#include "runtime/qz_types.h"

// The stage's spawn stubs beyond the plain jump (spawn_stub::jump_to in
// objects.h).
namespace spawn_stub {

using SpawnOrQuit = void (*)(u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32 a2, u32* a3, u32* a4,
                             u32* a5, u32* a6, qz::Flags* cc);

// A2 = the script; the spawner through the runtime (a short pool leaves the
// stub there), then the finishing routine with the new actor's registers.
template <class... Passed>
void spawn_then(u32 script, SpawnOrQuit spawn, u32 finish, u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0,
                u32* a2, u32* a3, u32* a4, u32* a5, u32* a6, qz::Flags* cc, Passed...)
{
    *a2 = script;
    spawn(d0, d1, d4, d5, d7, a0, *a2, a3, a4, a5, a6, cc);
    qz::flow::jump(finish);
}

using SpawnNOrQuit = void (*)(u32* d0, u16* d1, u16 d4, u16 d5, u16* d7, u32* a0, u32 a2, u32* a3, u32* a4,
                              u32* a5, u32* a6, qz::Flags* cc);

// The ladder actors' shape: six blocks, A2 = the script, the N-block OrQuit
// spawner, then the ladder's set-up.
inline void spawn_ladder(u32 script, SpawnNOrQuit spawn, u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0,
                         u32* a2, u32* a3, u32* a4, u32* a5, u32* a6, qz::Flags* cc)
{
    constexpr u32 k_init_ladder = 0x0265DC;
    u16 blocks = 6;
    *d7 = (*d7 & 0xFFFF0000) | blocks;
    *a2 = script;
    spawn(d0, d1, d4, d5, &blocks, a0, *a2, a3, a4, a5, a6, cc);
    *d7 = (*d7 & 0xFFFF0000) | blocks;
    qz::flow::jump(k_init_ladder);
}

}  // namespace spawn_stub

// The lift's vertical speed, 16.16 pixels a frame, negative while it rises.
inline qz::mem<s32>& LiftSpeed() { return *at<qz::mem<s32>>(0xFFE006); }

namespace flight {

// A point of the airship's map, two signed words.
struct MapPoint {
    qz::mem<s16> x, y;
};
static_assert(sizeof(MapPoint) == 4);

// Handle of the airship path object (the low word of its Vm2Obj address),
// 0 until the object has run its first step.
inline qz::mem<u16>& AirshipPathObj() { return *at<qz::mem<u16>>(0xFFF586); }
// The airship's map origin: the path object's integer position. An object
// on the airship stands at its map position minus the origin.
inline MapPoint& AirshipMapOrigin() { return *at<MapPoint>(0xFFF588); }

}  // namespace flight

// The lift section's vertical position, 16.16: the bottom of the shaft is
// 6416 px, the deck is reached when it turns negative. Its whole pixels are
// the top of the vertical trigger window.
inline qz::mem<s32>& LiftPos() { return *at<qz::mem<s32>>(0xFFE00E); }

// ---- The lift section and its deck ---------------------------------------
// The speed the lift accelerates toward, 16.16 px a frame (negative: up).
inline qz::mem<s32>& LiftTargetSpeed() { return *at<qz::mem<s32>>(0xFFDFFE); }
// LiftPos plus the shake offset: where the section's picture is drawn from.
inline qz::mem<s32>& LiftViewY() { return *at<qz::mem<s32>>(0xFFE012); }

// The lift section's cells in the section overlay $FFF4F4-$FFF5F7 (other
// sections give the same addresses other meanings).
namespace lift {

inline constexpr int k_columns = 20;  // 16-px columns of the screen

inline qz::mem<u16>& DeckMode() { return *at<qz::mem<u16>>(0xFFF4F4); }        // 0 lift ride, else deck
inline qz::mem<s16>& DeckSlopeSpeed() { return *at<qz::mem<s16>>(0xFFF4F6); }  // slope change a frame
inline qz::mem<u16>& DeckTiltStartWord() { return *at<qz::mem<u16>>(0xFFF4F8); }  // cleared at each tilt start
// The floor's slope in 1/65536 px of height per px, and the slope it swings to.
inline qz::mem<s16>& DeckSlope() { return *at<qz::mem<s16>>(0xFFF4FA); }
inline qz::mem<s16>& DeckSlopeTarget() { return *at<qz::mem<s16>>(0xFFF4FC); }
// Column vertical scroll words: plane A, plane B above and below the split,
// and the V-int's copy of the lower ones that the split's H-int sends.
inline qz::mem<u16>* DeckColumnsA() { return at<qz::mem<u16>>(0xFFF4FE); }
inline qz::mem<u16>* DeckColumnsBTop() { return at<qz::mem<u16>>(0xFFF526); }
inline qz::mem<u16>* DeckColumnsBLow() { return at<qz::mem<u16>>(0xFFF54E); }
inline qz::mem<u16>* DeckColumnsBLowHInt() { return at<qz::mem<u16>>(0xFFF576); }
// The tilt's pivot X (16.16; only its whole pixels are drawn), where it
// slides to and how fast.
inline qz::mem<s32>& DeckPivotTarget() { return *at<qz::mem<s32>>(0xFFF59E); }
inline qz::mem<s32>& DeckPivotSpeed() { return *at<qz::mem<s32>>(0xFFF5A2); }
inline qz::mem<s32>& DeckPivotX() { return *at<qz::mem<s32>>(0xFFF5A6); }
// The floor line's height at the pivot, whole pixels (no fraction word).
inline qz::mem<s16>& DeckFloorY() { return *at<qz::mem<s16>>(0xFFF5AA); }
// The vertical drift of plane A's picture while tilting, and its speed
// (nonzero exactly while a tilt is under way).
inline qz::mem<s32>& DeckDrift() { return *at<qz::mem<s32>>(0xFFF5AC); }
inline qz::mem<s32>& DeckDriftSpeed() { return *at<qz::mem<s32>>(0xFFF5B0); }
// Where the upper plane B picture (the boss's hull) stands, 16.16.
inline qz::mem<s32>& DeckUpperScrollX() { return *at<qz::mem<s32>>(0xFFF5B4); }
inline qz::mem<s32>& DeckUpperScrollY() { return *at<qz::mem<s32>>(0xFFF5B8); }
// The plane B split line of the frame, and the V-int's copy the H-int uses.
inline qz::mem<u16>& DeckSplitLine() { return *at<qz::mem<u16>>(0xFFF5BC); }
inline qz::mem<u16>& DeckSplitLineVInt() { return *at<qz::mem<u16>>(0xFFF5BE); }
inline qz::mem<u16>& DeckTiltCountdown() { return *at<qz::mem<u16>>(0xFFF5C0); }  // rumble frames left
// The section's V-int object (short address; 0: none was made).
inline qz::mem<u16>& LiftVIntObj() { return *at<qz::mem<u16>>(0xFFF5C2); }
// The lift floor's split line and plane A's vertical scroll below it.
inline qz::mem<u16>& LiftHIntLine() { return *at<qz::mem<u16>>(0xFFF5C4); }
inline qz::mem<u16>* LiftFloorVScroll() { return at<qz::mem<u16>>(0xFFF5C6); }
inline qz::mem<u8>& DeckFightStarted() { return *at<qz::mem<u8>>(0xFFF5F4); }
inline qz::mem<u8>& DeckDebrisAccum() { return *at<qz::mem<u8>>(0xFFF5F5); }
inline qz::mem<u8>& DeckTiltAllowed() { return *at<qz::mem<u8>>(0xFFF5F6); }
inline qz::mem<u8>& DeckWreckShown() { return *at<qz::mem<u8>>(0xFFF5F7); }

// The 68000 addresses the section's routines hand control to one another by.
inline constexpr u32 k_lift_vint_scroll = 0x0244A8, k_lift_hint_floor = 0x024526,
                     k_arena_vint_scroll = 0x02456A, k_arena_hint_split = 0x0245E0,
                     k_tilt_floor = 0x0247C6, k_tilt_floor_rest = 0x0247F8;

// The whole register file of a JSR whose callee may read or leave any
// register (section set-up and frame steps).
struct Regs {
    u32 d[8];
    u32 a[7];
};
inline void jsr(u32 address, Regs& r)
{
    FlightFrameFn(address, &r.d[0], &r.d[1], &r.d[2], &r.d[3], &r.d[4], &r.d[5], &r.d[6], &r.d[7], &r.a[0],
                  &r.a[1], &r.a[2], &r.a[3], &r.a[4], &r.a[5], &r.a[6]);
}

}  // namespace lift

// The deck boss's own cells and views of the deck's (the deck cells
// themselves are the lift section's).
namespace deck_boss {

// One bit per destroyed turret; bits are only ever added.
inline qz::mem<u16>& DeckTurretsDown() { return *at<qz::mem<u16>>(0xFFF5F2); }
// The floor height at the pivot over the drift's whole pixels, read as one
// long: the vertical reference of the hull's tilt.
inline u32 pivot_y() { return mem_read32(0xFFFFF5AA); }

}  // namespace deck_boss

// The swinging ladder's state, one pool block named by the ladder actor's
// object +16 (cleared when the ladder is set up).
struct LadderBlock {
    qz::mem<s32> angle;        // +0 16.16; 0 hangs straight down
    qz::mem<s32> speed;        // +4 added to the angle each frame
    qz::mem<u16> slot[10];     // +8 frame words of the segments last queued
    qz::mem<u8> unnamed_28[62];
};
static_assert(sizeof(LadderBlock) == 90);

// The flight sections' cells and the register file their routines hand on.
namespace flight {

// The 68000 address of the current mode's frame routine, called once a frame.
inline qz::mem<u32>& FlightFrameRoutine() { return *at<qz::mem<u32>>(0xFFF58C); }
// The flight's forward distance, +384 a frame from the section's start.
inline qz::mem<u32>& FlightDistance() { return *at<qz::mem<u32>>(0xFFE00A); }
// $FF from the clouds' start until the cloud bank has been passed.
inline qz::mem<u8>& CloudsActive() { return *at<qz::mem<u8>>(0xFFF597); }
// The sky's two layer scrolls (also read as one long, fast word high), the
// cloud bank's wobble phase and its offsets: one sine period, then a copy
// of its first 224 entries so a screen's run never wraps.
inline qz::mem<s16>& SkyScrollFast() { return *at<qz::mem<s16>>(0xFFF590); }
inline qz::mem<s16>& SkyScrollSlow() { return *at<qz::mem<s16>>(0xFFF592); }
inline qz::mem<u16>& CloudWobblePhase() { return *at<qz::mem<u16>>(0xFFF594); }
inline constexpr u32 k_cloud_wobble_table = 0xFFFF9400;
inline constexpr int k_wobble_entries = 480;

// The corridor scenery's cells (the lift section gives some of these
// addresses other meanings). Phase Y is 8.16 (an integer 0-255), the
// shifts 16.16; the band's 32 rows carry their own positions.
inline qz::mem<u32>& CorridorPhaseY() { return *at<qz::mem<u32>>(0xFFF4F4); }
inline qz::mem<s32>& CorridorShiftNear() { return *at<qz::mem<s32>>(0xFFF4F8); }
inline qz::mem<s32>& CorridorShiftFar() { return *at<qz::mem<s32>>(0xFFF4FC); }
inline qz::mem<s32>& CorridorShiftStep() { return *at<qz::mem<s32>>(0xFFF500); }
inline qz::mem<s16>& CorridorLinesLeft() { return *at<qz::mem<s16>>(0xFFF504); }
inline constexpr u32 k_corridor_band_rows = 0xFFFFF506;
inline constexpr int k_band_rows = 32;

// The beam ship: nonzero while its death disc is drawn, and the radius of
// the beam's spot (or of the death disc) in pixels, 0 for nothing drawn.
inline qz::mem<u8>& BeamShipDying() { return *at<qz::mem<u8>>(0xFFF596); }
inline qz::mem<s16>& BeamSpotRadius() { return *at<qz::mem<s16>>(0xFFE5F6); }

// The routines' register file as it is now: most flight routines use a few
// registers and hand all the others on as their callees leave them.
inline lift::Regs regs_now()
{
    const qz::flow::Regs& g = qz::flow::g_regs;
    lift::Regs r;
    for (int i = 0; i < 8; ++i) r.d[i] = g.d[i];
    for (int i = 0; i < 7; ++i) r.a[i] = g.a[i];
    return r;
}
// Leaves the registers as the routine's callees left them (bound registers
// are written over this by the routine's adapter).
inline void hand_on(const lift::Regs& r)
{
    qz::flow::Regs& g = qz::flow::g_regs;
    for (int i = 0; i < 8; ++i) g.d[i] = r.d[i];
    for (int i = 0; i < 7; ++i) g.a[i] = r.a[i];
}

}  // namespace flight
