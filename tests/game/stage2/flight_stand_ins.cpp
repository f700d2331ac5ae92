// Stand-ins for the neighbours of the flight scene and its modes that the
// lift's stand-ins do not cover: each notes its entry.
#include <cmath>

#include "qz_routines.h"
#include "runtime/flow.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "tests/game/stage2/flight_kit.h"

// Returns one vector that lives for the whole program, so recorded distances pile up across runs
// unless a caller clears it.
std::vector<std::uint32_t>& flight_kit::distances()
{
    static std::vector<std::uint32_t> seen;
    return seen;
}

void flight_kit::plant_recorder()
{
    vt::test::ram_stub(k_recorder, [] {
        lift_kit::note(k_recorder);
        distances().push_back(mem_read32(k_distance));
    });
}

using lift_kit::note;

QZ_ROUTINE(0x0094D8, Camera_TrackPlayersY, (u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7))
{
    note(0x0094D8);
}
QZ_ROUTINE(0x02F5F4, Flight_SpawnAirshipPathObj,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    note(0x02F5F4);
}
QZ_ROUTINE(0x02F60E, Flight_AirshipStartPath, (u16* d1, u32* d6, u16* d7, u32* a0, u32* a1, u32* a4, u32* a6))
{
    note(0x02F60E);
}
QZ_ROUTINE(0x012DC2, Trigger_LoadX, (u32* d6, u16* d7, u32* a0, u32* a1)) { note(0x012DC2); }
QZ_ROUTINE(0x012E02, Trigger_RunX,
           (u32* d0, u32* d1, u32* d2, u32 d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32* a5, u32* a6))
{
    note(0x012E02);
}
QZ_ROUTINE(0x00AE44, Scroll_SetMode, (u16 d0)) { note(0x00AE44); }
QZ_ROUTINE(0x00B1A4, HInt_InstallVScrollB, (u32* d7, u32* a0, u32* a1)) { note(0x00B1A4); }
QZ_ROUTINE(0x00B1AE, HInt_InstallVScrollA, (u32* d7, u32* a0, u32* a1)) { note(0x00B1AE); }
QZ_ROUTINE(0x007094, VM6_Start, (u32* d0, u32 a6, qz::Flags* cc)) { note(0x007094); }
QZ_ROUTINE(0x0126F2, Layer_AnimateTiles,
           (u16* d1, u32* d2, u32* d3, u32* d4, u16* d5, u32* a4, u32* a5, u32 a6))
{
    note(0x0126F2);
}
QZ_ROUTINE(0x0097F6, Scroll_NextCmd, (u16* d0, u32* a5)) { note(0x0097F6); }

// The flight's own routines that these tests stand in.
QZ_ROUTINE(0x024824, Flight_UpdateCorridor, (u32* d1, u16* d7)) { note(0x024824); }
QZ_ROUTINE(0x029250, Boss_BeamShip_Spawn, (u32* d1, u16 d4, u16 d5, u32* a3, u32* a4, u32* a5, u32* a6))
{
    note(0x029250);
}

// Headings of 1,024 a turn with Y down: 0 right, 256 down, 768 up; 0 for
// the zero vector.
QZ_ROUTINE(0x014EC6, Mot_Atan2, (u32* d0, u32* d1, u32* d2))
{
    note(0x014EC6);
    // Only the low word of D0 and D1 counts, read as signed, so 0x0001FFFF gives -1.
    const double dx = std::int16_t(*d0), dy = std::int16_t(*d1);
    long heading = 0;
    // The atan2 angle in radians, scaled by 512/pi, becomes units of 1,024 a turn, rounded to
    // nearest. For dx 0 and dy -1 that is -256, which the wrap below turns into 768. The zero
    // vector skips atan2 and stays 0.
    if (dx != 0 || dy != 0) heading = std::lround(std::atan2(dy, dx) * 512.0 / 3.14159265358979323846);
    *d2 = std::uint32_t((heading + 1024) % 1024);
}
