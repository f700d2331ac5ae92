// Quillon's balloon: the screen split at the balloon's line (plane A
// scrolled to show the balloon above it, the frame's own scroll below), its
// set-up natives, the landing sound and the throws.
#include "game/actors/actors.h"
#include "game/framework/framework.h"
#include "game/stage1/stage1.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "runtime/kestron_platform.h"
#include "qz_routines.h"

namespace {

// k_split_handler is VIntSplit's own address, which StartSplit stores in the split object;
// k_hint_restore is where the patched raster code jumps.
constexpr u32 k_split_handler = 0x01C3F2, k_hint_restore = 0x01C468;
constexpr u32 k_balloon_script = 0x01C4E6, k_after_landing = 0x01C602;
constexpr u32 k_spawn_boss_n = 0x008E5A, k_vm2_enter = 0x0007FE, k_actor_handler = 0x0007D2;
constexpr u32 k_throw_table = 0x01DD48, k_throw_fx = 0x01DDA0, k_thrown_scripts = 0x01DE8A;
// Block counts for the balloon and for each thrown object, and the sound LandSound plays.
constexpr u16 k_balloon_blocks = 7, k_thrown_blocks = 5, k_land_sfx = 11;

// Plane A's point (127, 416) shows at the balloon above the split.
constexpr u16 k_split_vscroll = 0x1A0, k_split_hscroll = 127;
// Words for the VDP control port: H-int off and on, the line word for 255, and a base that gives
// 0x8A00 plus the line when d is subtracted.
constexpr u16 k_hint_off = 0x8004, k_hint_on = 0x8014, k_no_line = 0x8AFF, k_line_base = 0x89FF;
constexpr u32 k_vsram_plane_a = 0x40000010, k_hscroll_plane_a = 0x7C000002;
constexpr u16 k_jmp_opcode = 0x4EF9;

// Whole part of a 16.16 long.
u16 whole(const qz::mem<s32>& v) { return u16(u32(s32(v)) >> 16); }

// The balloon reaches its split object through the handle that StartSplit stored.
u32 split_of(u32 balloon) { return vm2_handle(vm2_cell<u16>(balloon, k_balloon_split_handle)); }

}  // namespace

QZ_ROUTINE(0x01C3F2, Boss_QuillonBalloon_VIntSplit, (u32 a0, u32 a1, u32 a6))
{
    const u16 by = vm2_cell<u16>(a6, offsetof(BalloonSplitObj, y));
    const u16 d = u16(whole(ViewY()) - by);
    // d is the view's top minus the balloon line. From 0 up to 32607, the line is at or above the
    // top, so H-int goes off. For example, view 200 and balloon 300 give d -100 and a split 99
    // lines down.
    if (s16(u16(d + 160)) > 159) {
        hw::port_write16(a0, k_hint_off);
        return;
    }
    const u16 vscroll = u16(d + k_split_vscroll);
    const u16 hscroll = u16(vm2_cell<u16>(a6, offsetof(BalloonSplitObj, x)) - whole(ViewX()) - k_split_hscroll);
    // With FrameBusy set, the values go straight to the VDP and the saved scroll stays as it was.
    // Otherwise the frame's plane A scroll is saved for HIntRestore and replaced for this frame.
    if (FrameBusy() != 0) {
        hw::port_write32(a0, k_vsram_plane_a);
        hw::port_write16(a1, vscroll);
        hw::port_write32(a0, k_hscroll_plane_a);
        hw::port_write16(a1, hscroll);
    } else {
        BalloonSavedHScroll() = PlaneAHScroll().get();
        BalloonSavedVScroll() = PlaneAVScroll().get();
        PlaneAHScroll() = hscroll;
        PlaneAVScroll() = vscroll;
    }
    // The line counter is by - vy - 1; a balloon more than 256 lines down
    // has no line in the counter's range (the word would name another
    // register), so no H-int comes this frame.
    const s32 line = -s32(s16(d)) - 1;
    // With d -100, the line is 99 and the word is 0x8A63.
    hw::port_write16(a0, line >= 0 && line <= 255 ? u16(k_line_base - d) : k_no_line);
    // The jump to HIntRestore is in place before H-int is switched on, so the frame's first H-int
    // already lands there.
    mem_write16(k_raster_code, k_jmp_opcode);
    mem_write32(k_raster_code + 2, k_hint_restore);
    hw::port_write16(a0, k_hint_on);
}

// At the split line, this writes the saved plane A scroll back for the rest of the screen, sets
// the counter to 255 and returns from the interrupt.
QZ_ROUTINE(0x01C468, Boss_QuillonBalloon_HIntRestore, ())
{
    hw::port_write32(k_vdp_control, k_vsram_plane_a);
    hw::port_write16(k_vdp_data, BalloonSavedVScroll());
    hw::port_write32(k_vdp_control, k_hscroll_plane_a);
    hw::port_write16(k_vdp_data, BalloonSavedHScroll());
    hw::port_write16(k_vdp_control, k_no_line);
    qz::flow::rte();
}

QZ_ROUTINE(0x01C496, Boss_QuillonBalloon_SyncSplit, (u32 a6))
{
    // Copies the balloon's position to the split object, which VIntSplit reads.
    const u32 split = split_of(a6);
    vm2_cell<u16>(split, offsetof(BalloonSplitObj, x)) = vm2_cell<u16>(a6, offsetof(Vm2Obj, x)).get();
    vm2_cell<u16>(split, offsetof(BalloonSplitObj, y)) = vm2_cell<u16>(a6, offsetof(Vm2Obj, y)).get();
}

QZ_ROUTINE(0x01C4A8, Boss_QuillonBalloon_HideSplit, (u32 a6))
{
    // A y of 0 makes d the view's own whole y, which turns H-int off for any view y from 0 to
    // 32607.
    vm2_cell<u16>(split_of(a6), offsetof(BalloonSplitObj, y)) = 0;
}

QZ_ROUTINE(0x01C4B2, Boss_QuillonBalloon_StartSplit, (u32* d0, u32* a1, u32 a6))
{
    u32 a0 = 0, job = 0;
    // A nonzero D0 from VIntObj_NewIdle is a failure and is returned as 1. On success the split
    // starts hidden with y 0 and runs VIntSplit.
    VIntObj_NewIdle(d0, &a0, a1, &job);
    if (*d0 != 0) {
        *d0 = 1;
        return;
    }
    // Only the job address's low word is kept, as the handle that split_of resolves.
    vm2_cell<u16>(a6, k_balloon_split_handle) = u16(job);
    vm2_cell<u16>(job, offsetof(BalloonSplitObj, y)) = 0;
    vm2_cell<u32>(job, offsetof(BalloonSplitObj, handler)) = k_split_handler;
    *d0 = 0;
}

QZ_ROUTINE(0x01C4D6, Boss_QuillonBalloon_Spawn, (u16* d7, u32* a2))
{
    *d7 = k_balloon_blocks;
    *a2 = k_balloon_script;
    // Shared boss spawner, with the block count in D7 and the script in A2.
    qz::flow::jump(k_spawn_boss_n);
}

QZ_ROUTINE(0x01C5EE, Boss_QuillonBalloon_LandSound, (u32* d0))
{
    // The landing sound plays only while ShakePos is 0; the script resumes either way.
    if (ShakePos() == 0) {
        *d0 = (*d0 & 0xFFFF0000u) | k_land_sfx;
        Snd_PlaySfx(d0);
    }
    qz::flow::jump_script(k_vm2_enter, k_after_landing);
}

QZ_ROUTINE(0x01DCFE, Boss_QuillonBalloon_ThrowByArg,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32 a1, u32 a2,
            u32 a3, u32 a4, u32 a5, u32 a6))
{
    *d0 = ScriptArgs(0) >> 13;
    *d0 &= 0xFFFFFFF8u;
    // Shifting right 13 and clearing three bits gives the argument's high word times 8, one 8-byte
    // entry: x offset, y offset, D3's whole part, D6's word. For example, high word 3 gives byte
    // 24.
    const u32 entry = k_throw_table + u32(s32(s16(u16(*d0))));
    auto place = [&] {
        *d4 = u32(u16(vm2_cell<u16>(a6, offsetof(Vm2Obj, x)) + mem_read16(entry))) << 16;
        *d5 = u32(u16(vm2_cell<u16>(a6, offsetof(Vm2Obj, y)) + mem_read16(entry + 2))) << 16;
        *d6 = (*d6 & 0xFFFF0000u) | mem_read16(entry + 6);
    };
    *d2 = 0;
    *d3 = u32(mem_read16(entry + 4)) << 16;
    place();
    *a0 = k_throw_fx;
    Fx_RunScript(d0, d1, d2, d3, d4, d5, d6, d7, a0, &a1, &a2, &a3, &a4, &a5, &a6);
    // Fx_RunScript gets D4 to D6 by pointer, so place runs again and SpawnThrown starts at the
    // table's spot with the table's D6.
    place();
    u16 d1w = u16(*d1);
    // D1's low word goes through SpawnThrown and back into D1.
    Boss_QuillonBalloon_SpawnThrown(d0, &d1w, *d4, *d5, u16(*d6), d7, a0, &a3, &a4, &a5, &a6);
    *d1 = (*d1 & 0xFFFF0000u) | d1w;
}

QZ_ROUTINE(0x01DE6A, Boss_QuillonBalloon_SpawnThrown,
           (u32* d0, u16* d1, u32 d4, u32 d5, u16 d6, u32* d7, u32* a0, u32* a3, u32* a4, u32* a5, u32* a6))
{
    *d7 = (*d7 & 0xFFFF0000u) | k_thrown_blocks;
    *a0 = k_actor_handler;
    u16 d7w = k_thrown_blocks;
    Obj_Spawn(d0, d1, u16(d4), u16(d5), &d7w, a0, a3, a4, a5, a6);
    *d7 = (*d7 & 0xFFFF0000u) | d7w;
    // On failure (nonzero D0) the new object is left as spawned. Otherwise its resume point and
    // its full 16.16 position are set.
    if (*d0 != 0) return;
    // D6 is a sign-extended byte offset, so consecutive scripts are 4 apart.
    vm2_cell<u32>(*a4, offsetof(Vm2Block, resume)) = mem_read32(k_thrown_scripts + u32(s32(s16(d6))));
    vm2_cell<u32>(*a6, offsetof(Vm2Obj, x)) = d4;
    vm2_cell<u32>(*a6, offsetof(Vm2Obj, y)) = d5;
}
