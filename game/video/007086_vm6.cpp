// The scene-setup job scripts: threaded code whose opcode words are the low
// words of their operations' addresses, run at once on the caller's flow
// or armed for the frame end's hook, and the control, decompression and
// palette operations.
//
// One job exists at a time. An operation reads its operands through A6 and
// goes on by jumping to the next one; to yield it saves A6 in the state's
// script pointer and sets the hook to a routine that the next frame ends
// run until the job goes on (through VM6_Resume, which clears the hook).
#include "game/framework/framework.h"
#include "game/video/video.h"
#include "qz_routines.h"
#include "runtime/dispatch.h"

namespace {

constexpr u32 k_resume = 0x0070A8;
constexpr u32 k_wait_bg_decompress = 0x00713E;

constexpr qz::Flags cc_clear(const qz::Flags* cc) { return qz::Flags{cc->x, false, false, false, false}; }

// Parks the job: it goes on at A6 once the hook lets it.
void yield(u32 a6, u32 hook, qz::Flags* cc)
{
    Vm6State().script = a6;
    Vm6State().hook = hook;
    *cc = cc_clear(cc);
}

}  // namespace

QZ_ROUTINE(0x007086, VM6_RunHook, (u32* d0, u32* a0))
{
    *d0 = Vm6State().hook;
    if (*d0 == 0) return;
    *a0 = *d0;
    qz::flow::jump(*d0);
}

QZ_ROUTINE(0x007094, VM6_Start, (u32* d0, u32 a6, qz::Flags* cc))
{
    Vm6State().script = a6;
    Vm6State().hook = k_resume;
    *d0 = 0;
    *cc = qz::Flags{cc->x, false, true, false, false};
}

// A6 = the long at A1 (A1 past it), then as VM6_Start.
QZ_ROUTINE(0x007092, VM6_StartFromTrigger, (u32* d0, u32* a1, u32* a6, qz::Flags* cc))
{
    *a6 = mem_read32(*a1);
    *a1 += 4;
    hc_VM6_Start(d0, *a6, cc);
}

QZ_ROUTINE(0x0070B0, VM6_Next, (u32* a6))
{
    Vm6Busy() = 0xFF;
    const u16 op = vm6_word(*a6);
    qz::flow::jump(u32(s32(s16(op))) & 0xFFFFFF);
}

QZ_ROUTINE(0x0070AC, VM6_Reload, (u32* a6))
{
    *a6 = Vm6State().script;
    hc_VM6_Next(a6);
}

QZ_ROUTINE(0x0070A8, VM6_Resume, (u32* a6))
{
    Vm6State().hook = 0;
    hc_VM6_Reload(a6);
}

// Runs the job at A6 now, up to its end or first yield; every register is
// the script's to use and return.
QZ_ROUTINE(0x0070A4, VM6_Run,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6, qz::Flags* cc))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7;
    (void)a0, (void)a1, (void)a2, (void)a3, (void)a4, (void)a5, (void)cc;
    const u16 op = vm6_word(*a6);
    qz::flow::jump(u32(s32(s16(op))) & 0xFFFFFF);
}

// The hook while the background decompression runs.
QZ_ROUTINE(0x00713E, VM6_WaitBgDecompress, (u32* a6))
{
    if (BgTaskBusy() != 0) return;
    hc_VM6_Resume(a6);
}

QZ_ROUTINE(0x0070B8, Op6_End, ()) { Vm6Busy() = 0; }

// Calls the routine named by the long operand with every register and the
// condition codes. Z set on its return: the job goes on in this frame.
// Else the job yields to itself: each next frame end runs this operation
// again (its opcode word is where the job resumes) until the routine
// returns Z set.
QZ_ROUTINE(0x0070BE, Op6_CallNativeRetry,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6, qz::Flags* cc))
{
    const u32 op = *a6 - 2;
    *a0 = vm6_long(*a6);
    Vm6State().script = *a6;
    Op6RetryNativeFn(*a0, d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6, cc);
    if (cc->z) {
        hc_VM6_Reload(a6);
        return;
    }
    yield(op, k_resume, cc);
}

// Calls the routine named by the long operand with D0, D1, D2 and A6 and
// goes on at the A6 it returns.
QZ_ROUTINE(0x0070E0, Op6_CallNative, (u32* d0, u32* d1, u32* d2, u32* a6))
{
    const u32 routine = vm6_long(*a6);
    const qz::mem<u16>* script = at<const qz::mem<u16>>(*a6);
    Op6NativeFn(routine, d0, d1, d2, &script);
    *a6 = qz::addr(script);
    hc_VM6_Next(a6);
}

// Operands: the slot of the bank table, the frame word of its first frame.
QZ_ROUTINE(0x0070E6, Op6_InitBankFrames, (u32* d0, u16* d1, u16* d7, u32* a0, u32* a1, u32* a2, u32* a6))
{
    Vm6State().bank_base = 0x8002;
    *a0 = vm6_slot(vm6_word(*a6));
    *d0 = (*d0 & 0xFFFF0000) | vm6_word(*a6);
    *d1 = Vm6State().bank_base;
    Spr_InitBankFrames(d0, *d1, d7, *a0, a1, a2);
    Vm6State().bank_base = *d1;
    hc_VM6_Next(a6);
}

// Operands: the destination slot, the block's address.
QZ_ROUTINE(0x007108, Op6_Decompress,
           (u32* d1, u32* d2, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a6))
{
    *a1 = vm6_slot(vm6_word(*a6));
    *a0 = vm6_long(*a6);
    Vm6State().script = *a6;
    qz::Flags cc = qz::bridge::flags_from_sr();
    hc_Lz_Decompress(d1, d2, d6, d7, a0, a1, a2, a3, &cc);
    hc_VM6_Reload(a6);
}

// As Op6_Decompress, as the background task; the job waits for its end. A
// start refused because a task is pending still waits for that task.
QZ_ROUTINE(0x007120, Op6_DecompressBg,
           (u32* d0, u32 d1, u32* a0, u32* a1, u32 a3, u32* a4, u32* a6, qz::Flags* cc))
{
    *a1 = vm6_slot(vm6_word(*a6));
    *a0 = vm6_long(*a6);
    Vm6State().script = *a6;
    Vm6State().hook = k_wait_bg_decompress;
    hc_BgTask_Start(d0, d1, *a0, *a1, a3, a4, cc);
}

QZ_ROUTINE(0x007148, Op6_StoreLzEnd, (u32* a6))
{
    const u32 slot = vm6_slot_address(vm6_word(*a6));
    mem_write32(slot, LzEnd());
    hc_VM6_Next(a6);
}

// Operands: slot F, entry offset E, slot D: D = entry E of the blob at F.
QZ_ROUTINE(0x007158, Op6_SetBufPtrToEntry, (u32* a1, u32* a6))
{
    const u32 base = vm6_slot(vm6_word(*a6));
    const u32 entry = vm6_entry(base, vm6_word(*a6));
    *a1 = vm6_slot_address(vm6_word(*a6));
    mem_write32(*a1, entry);
    hc_VM6_Next(a6);
}

// Operands: a slot and an entry offset (a palette block: colours from its
// self-relative long + 2), then the count less 1 and the line mask as two
// bytes. The mask's top two bits name each palette's line; from the fifth
// palette on the mask is spent and every line is 0.
QZ_ROUTINE(0x007186, VM6_LoadPalettes, (u32* d0, u32* d7, u32* a0, u32* a1, u32* a6))
{
    const u32 base = vm6_slot(vm6_word(*a6));
    const u32 p = vm6_entry(base, vm6_word(*a6));
    *a0 = p + mem_read32(p) + 2;
    const u16 packed = vm6_word(*a6);
    *d7 = packed >> 8;
    u8 mask = u8(packed);
    qz::Flags cc = qz::bridge::flags_from_sr();
    for (;;) {
        const int line = mask >> 6;
        mask = u8(mask << 2);
        *d0 = (*d0 & 0xFFFFFF00) | mask;
        switch (line) {
        case 0: Pal_LoadLine0(a0, a1, &cc); break;
        case 1: Pal_LoadLine1(a0, a1, &cc); break;
        case 2: Pal_LoadLine2(a0, a1, &cc); break;
        default: Pal_LoadLine3(a0, a1, &cc); break;
        }
        const u16 count = u16(*d7 - 1);
        *d7 = (*d7 & 0xFFFF0000) | count;
        if (count == 0xFFFF) break;
    }
}

QZ_ROUTINE(0x007170, Op6_LoadPalettesYield, (u32* d0, u32* d7, u32* a0, u32* a1, u32* a6, qz::Flags* cc))
{
    hc_VM6_LoadPalettes(d0, d7, a0, a1, a6);
    yield(*a6, k_resume, cc);
}

QZ_ROUTINE(0x007182, Op6_LoadPalettes, (u32* d0, u32* d7, u32* a0, u32* a1, u32* a6))
{
    hc_VM6_LoadPalettes(d0, d7, a0, a1, a6);
    hc_VM6_Next(a6);
}
