/*
 * Defines the routines the frame code calls at fixed ROM addresses, each doing the least its
 * caller needs and leaving the register values the header's constants name. All of them read and
 * write one StandIns record, which FrameTest::SetUp replaces before each test. A test therefore
 * tunes that record (rand_words, objects_left, vint_done_after, on_objects) after SetUp and before
 * it runs. run_frame then lets VInt_Handler fire during the run, and the handler's vint_busy log
 * shows FrameBusy at each interrupt.
 */
#include "tests/game/framework/frame_stand_ins.h"

#include "game/framework/framework.h"
#include "game/video/video.h"
#include "machine/machine.h"
#include "qz_routines.h"
#include "tests/support/rom_plants.h"

namespace frame_test {

StandIns& stand_ins()
{
    // A function-local static, so every routine shares one record for the whole process; only
    // SetUp's reset keeps one test's state out of the next.
    static StandIns s;
    return s;
}

void FrameTest::SetUp()
{
    GameTest::SetUp();
    // Replaced whole, so counters, the rand_words cursor and any on_objects callback from an
    // earlier test are gone.
    stand_ins() = StandIns{};
    vt::test::plant_vectors(rom);
    g_machine.vdp.regs[1] = 0x04;  // mode 5, as the boot leaves the chip
}

vt::test::RunResult FrameTest::run_frame(std::uint32_t address, vt::test::Cpu in, const vt::test::Stops& stops)
{
    // Bit 5 of register 1 enables the vertical interrupt; OR keeps SetUp's mode bit, so 0x04
    // becomes 0x24.
    g_machine.vdp.regs[1] |= 0x20;  // V-int on
    // Clears SR bits 8 to 10, the interrupt mask, so the interrupt is taken: 0x2704 becomes
    // 0x2004.
    in.sr = std::uint16_t(in.sr & ~0x0700);
    return run(address, in, stops);
}

}  // namespace frame_test

using frame_test::stand_ins;

// The V-int handler: nothing under VIntLock; else counts, and on its full
// path (FrameBusy 0) marks the frame done.
QZ_ROUTINE(0x007736, VInt_Handler, ())
{
    frame_test::StandIns& s = stand_ins();
    // While VIntLock is nonzero the handler only returns: no count and no log entry.
    if (VIntLock() == 0) {
        VIntCount() = VIntCount() + 1;
        s.vint_busy.push_back(FrameBusy());
        // Short-circuit: full_runs advances only when FrameBusy is 0. With vint_done_after 2, the
        // second full run sets VIntDone and zeroes the count for the next wait.
        if (FrameBusy() == 0 && ++s.vint_full_runs >= s.vint_done_after) {
            VIntDone() = 0xFF;
            s.vint_full_runs = 0;
        }
    }
    // Every path ends in the interrupt return.
    qz::flow::rte();
}

// The DMA queue and the sprite list emptied; the left-column mask's seven
// entries when the scene wants them.
QZ_ROUTINE(0x007836, DMA_ResetQueue, ())
{
    *at<qz::mem<s16>>(0xFF9916) = s16(DmaBudget().get());
    *at<qz::mem<s16>>(0xFF9918) = 40;
    *at<qz::mem<u16>>(0xFF991A) = 0x991C;
}
QZ_ROUTINE(0x007A08, Spr_ResetList, (u32* a0, u32* a1))
{
    *at<qz::mem<u16>>(0xFF9B54) = 0x9B56;
    *at<qz::mem<u16>>(0xFF9DD6) = 0;
    *a0 = 0xFFFF9DE0;
    *a1 = 0xFFFF9DF2;
}
QZ_ROUTINE(0x00F808, Spr_MaskLeftColumn, (u32* d0, u32* d1, u32* d7))
{
    if (LeftColumnMask() == 0) return;
    qz::mem<u16>& count = *at<qz::mem<u16>>(0xFF9DD6);
    qz::mem<u16>& next = *at<qz::mem<u16>>(0xFF9B54);
    // Only the low byte counts entries; the high byte is kept, so 0x0203 becomes 0x020A.
    const u32 c = count & 0xFF;
    count = u16((count & 0xFF00) | (c + 7));
    // 56 bytes are seven entries of 8 bytes each.
    next = u16(next + 56);
    *d0 = c + 0x01400707;
    *d1 = 0x85D80080;
    *d7 = 0x0000FFFF;
}
QZ_ROUTINE(0x007B72, Spr_BuildSAT,
           (u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a1, u32* a2, u32* a4,
            u32* a5, u32* a6))
{
    (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a2, (void)a4, (void)a5, (void)a6;
    *a1 = frame_test::k_sat_a1;
}
QZ_ROUTINE(0x0079C0, Spr_QueueSATDMA, (u32* d1, u32* a3))
{
    (void)a3;
    *d1 = frame_test::k_dma_d1;
}
QZ_ROUTINE(0x007086, VM6_RunHook, (u32* d0, u32* a0))
{
    (void)a0;
    *d0 = *at<const qz::mem<u32>>(0xFFE03A);  // no hook set in these tests
}
QZ_ROUTINE(0x00A20C, BgTask_Resume,
           (u32* d0, u32* d1, u32* d2, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4,
            qz::Flags* cc))
{
    (void)d0, (void)d1, (void)d2, (void)d6, (void)d7, (void)a0, (void)a1, (void)a2, (void)a3, (void)a4;
    *cc = qz::Flags{cc->x, false, true, false, false};  // no task
}
QZ_ROUTINE(0x009C50, Pause_Update, (u32* a0, u32* a1)) { (void)a0, (void)a1; }
QZ_ROUTINE_R_NZ(0x00995A, Rand_Next, (), u32, d0)
{
    frame_test::StandIns& s = stand_ins();
    // Past the end of rand_words it yields 0, but rand_next still advances.
    const std::uint16_t w = s.rand_next < s.rand_words.size() ? s.rand_words[s.rand_next] : 0;
    ++s.rand_next;
    // Sign-extended: word 0x8000 comes back as 0xFFFF8000.
    return u32(s32(s16(w)));
}

// The fade starters: the target, and for the fade-in the level it starts at.
QZ_ROUTINE_R(0x00A9F6, Fade_StartIn, (), u8, d0)
{
    FadeTarget() = 0;
    FadeDelayReload() = 2;
    // A level below 14 starts the fade at -14, any other at 14: level 3 gives -14, level 14 gives
    // 14.
    const s8 start = FadeLevel() < 14 ? -14 : 14;
    FadeShownLevel() = start;
    FadeLevel() = start;
    return u8(start);
}
QZ_ROUTINE(0x00AA2A, Fade_StartOutBlack, (qz::Flags* cc))
{
    FadeDelayReload() = 2;
    FadeTarget() = -14;
    *cc = qz::Flags{cc->x, true, false, false, false};
}
QZ_ROUTINE(0x00AA4C, Fade_StartOutWhite, ())
{
    FadeDelayReload() = 2;
    FadeTarget() = 14;
}

QZ_ROUTINE(0x008514, ArtCache_Init, (u16* d1, u32* d2, u32* a2, u32* a3))
{
    // The requested block count is kept before D1 is overwritten with 0xFFFF.
    stand_ins().art_blocks = *d1;
    *d1 = 0xFFFF;
    *d2 = 0x0000FFFF;
    *a2 = 0x00FF8E64;
    *a3 = 0x00FF8F00;
}
QZ_ROUTINE(0x0086E6, ObjPool_Init, (u16 d0, u32 a0))
{
    stand_ins().pool_blocks = d0;
    stand_ins().pool_base = a0;
}
QZ_ROUTINE(0x0088C2, Obj_InitList, ()) {}
QZ_ROUTINE(0x008B26, VIntObj_InitList, ()) {}
QZ_ROUTINE(0x008C1A, Hitbox_InitLists, ()) {}
QZ_ROUTINE_NZ(0x0089CA, Obj_NewClear, (u32* d0, u32 a0, u32* a6))
{
    frame_test::StandIns& s = stand_ins();
    // With the default of 2, the third call fails: D0 becomes 0xFFFFFFFF and A6 is left unchanged.
    if (s.objects_left == 0) {
        *d0 = 0xFFFFFFFF;
        return;
    }
    --s.objects_left;
    *a6 = frame_test::object_block(s.objects_made++);
    *at<qz::mem<u32>>(*a6) = a0;
    for (u32 i = 8; i < 24; i += 4) *at<qz::mem<u32>>(*a6 + i) = 0;
    *d0 = 0;
}
QZ_ROUTINE(0x0087B6, Obj_RunList,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a0, (void)a1, (void)a2,
        (void)a3, (void)a4;
    // Runs the test's frame code only when one is set.
    if (stand_ins().on_objects) stand_ins().on_objects();
    *a5 = 0x000088BE;
    *a6 = 0xFFFFDE94;
}

QZ_ROUTINE(0x0093DC, Camera_UpdateView, (u32* d0, u32* d1, u32* d2))
{
    (void)d0, (void)d1;
    *d2 = frame_test::k_view_d2;
}
QZ_ROUTINE(0x00943E, Camera_TrackPlayersX, (u32* d0, u32* d1, u32* d2))
{
    // Passes the same registers through, so the D2 result is k_view_d2 here too.
    hc_Camera_UpdateView(d0, d1, d2);
}
QZ_ROUTINE(0x012790, Camera_TrackPlayersXLayerA, (u32* d1, u32* d2, u32* a6))
{
    u32 d0 = 0;
    // D0 is a local that starts at 0, so the caller's D0 is neither read nor changed.
    hc_Camera_TrackPlayersX(&d0, d1, d2);
    *a6 = 0x00FFED9C;
}
QZ_ROUTINE_R(0x012CC6, Layer_ResetTileQueue, (), u32, a4) { return 0; }
// The trigger scan: the cursor and the records in A2 and A3.
QZ_ROUTINE(0x012E02, Trigger_RunX,
           (u32* d0, u32* d1, u32* d2, u32 d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)a0, (void)a1, (void)a4, (void)a5, (void)a6;
    *d6 = (*d6 & 0xFFFF0000) | 0x0010;
    *d7 = (*d7 & 0xFFFF0000) | 0x0150;
    *a2 = *a2 + 6;
    *a3 = 0x00FFE900;
}
QZ_ROUTINE(0x015730, Debug_FreeCamStep,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a0, (void)a1, (void)a2,
        (void)a3, (void)a4, (void)a5, (void)a6;
}

QZ_ROUTINE_R(0x0110A2, HUD_Init, (), u32, a0) { return 0x00FFF690; }
QZ_ROUTINE(0x0112C8, HUD_Update,
           (u32* d0, u32 d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32 a5))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a0, (void)a1, (void)a2,
        (void)a3, (void)a4, (void)a5;
}
QZ_ROUTINE(0x01098A, Weapon_KeepShotArt,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* a0, u32* a1, u32* a5, u32* a6))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)a0, (void)a1;
    *a5 = 0x00FFEA14;
    *a6 = 0x00FFF690;
}
