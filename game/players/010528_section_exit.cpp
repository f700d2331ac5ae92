// The section exit's start, the control bits $0300 switched in the section
// mode and in the present players' control words together, and the push
// back from the edges of the players' area.
#include <cstddef>

#include "enhance/widescreen.h"
#include "game/actors/actors.h"
#include "game/framework/framework.h"
#include "game/motion/m68k_math.h"
#include "game/objects/objects.h"
#include "game/players/players.h"
#include "game/world/world.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_set_exit_flag = 0x01054A, k_set_bits300 = 0x010580, k_clear_bits300 = 0x0105AE;
constexpr u16 k_exit_frames = 130;
// The players' area on a 4:3 screen, in screen pixels.
constexpr s16 k_area_left = 48, k_area_right = 272;

bool present(u32 rec) { return (PLAYER_CELL(u8, rec, flags) & k_player_present) != 0; }

// The control word of the record's player: the object's script-state block +36.
qz::mem<u16>& control_of(u32 rec)
{
    const u32 obj = vm2_handle(PLAYER_CELL(u16, rec, object));
    const u32 block = vm2_handle(vm2_cell<u16>(obj, offsetof(Vm2Obj, block)));
    return vm2_cell<u16>(block, offsetof(Vm2Block, var) + 2);
}

// Player 1 through a call, player 2 through a jump, as every "All" form
// and the exit start end.
template <class Call>
void both_players(u32* a0, u32 routine, Call call)
{
    *a0 = k_player_recs[0];
    call(*a0);
    *a0 = k_player_recs[1];
    qz::flow::jump(routine);
}

void start_exit(u32* a0, qz::Flags* cc)
{
    SectionMode() = u16(SectionMode() | k_mode_exit);
    both_players(a0, k_set_exit_flag, [cc](u32 rec) { Player_SetExitFlag(rec, cc); });
}

}  // namespace

QZ_ROUTINE(0x010528, Section_StartExit, (u32* a0, qz::Flags* cc))
{
    ExitCountdown() = k_exit_frames;
    start_exit(a0, cc);
}

// The countdown is the script's inline word.
QZ_ROUTINE(0x010530, Section_StartExitN, (u32* a0, u32* a2, qz::Flags* cc))
{
    ExitCountdown() = vm2_word(*a2);
    *a2 += 2;
    start_exit(a0, cc);
}

// A present player's control word gets the exit bit and the exit's frame
// callback is installed; an absent player changes nothing (Z set).
QZ_ROUTINE(0x01054A, Player_SetExitFlag, (u32 a0, qz::Flags* cc))
{
    if (!present(a0)) {
        cc->z = true;
        return;
    }
    qz::mem<u16>& control = control_of(a0);
    control = u16(control | k_mode_exit);
    FrameCallbackFn() = k_cb_wait_players_exit;
    *cc = {cc->x, false, false, false, false};
}

QZ_ROUTINE(0x01056A, Player_SetBits300All, (u32* a0))
{
    SectionMode() = u16(SectionMode() | k_mode_bits300);
    both_players(a0, k_set_bits300, [](u32 rec) { Player_SetBits300(rec); });
}

QZ_ROUTINE(0x010580, Player_SetBits300, (u32 a0))
{
    if (!present(a0)) return;
    qz::mem<u16>& control = control_of(a0);
    control = u16(control | k_mode_bits300);
}

QZ_ROUTINE(0x010598, Player_ClearBits300All, (u32* a0))
{
    SectionMode() = u16(SectionMode() & ~k_mode_bits300);
    both_players(a0, k_clear_bits300, [](u32 rec) { Player_ClearBits300(rec); });
}

QZ_ROUTINE(0x0105AE, Player_ClearBits300, (u32 a0))
{
    if (!present(a0)) return;
    qz::mem<u16>& control = control_of(a0);
    control = u16(control & ~k_mode_bits300);
}

bool edge_push(u32* d0, u32* d1, u32* d2, u32 a2)
{
    const u16 sum = u16(vm2_cell<u16>(a2, offsetof(HitBox, left)) + vm2_cell<u16>(a2, offsetof(HitBox, right)));
    const s16 x = s16(u16((s16(sum) >> 1) - u16(u32(CameraX().get()) >> 16)));
    m68k::set_low(*d2, u16(x));
    const s16 lo = s16(k_area_left - ws_area_left()), hi = s16(k_area_right + ws_area_right());
    if (x < hi && x > lo) return false;
    u32 v = *d0;
    if (x > lo) v = m68k::neg(v);
    *d1 = m68k::asr(v, 2);
    *d0 = v + *d1;
    return true;
}
