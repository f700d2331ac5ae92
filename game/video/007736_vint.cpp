// The vertical-interrupt handler. With the display off it sends what the
// finished frame prepared (the DMA queue, the palette, the scroll values),
// runs the V-int objects and reads the pads; then, with interrupts open
// again, it hands the sound effects over and steps the fade. A V-int taken
// while the frame's logic still runs keeps only the V-int objects, the
// scroll and the pads going.
#include "game/framework/framework.h"
#include "game/sound/sound.h"
#include "game/video/video.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "runtime/kestron_platform.h"

namespace {

using qz::flow::g_regs;

// Runs the work with the Z80's bus held.
template <class F> void with_z80_bus(F work)
{
    hw::port_write16(k_z80_busreq, 0x0100);
    hw::port_write16(k_z80_reset, 0x0100);
    while (hw::port_read8(k_z80_busreq) & 1) {
    }
    work();
    hw::port_write16(k_z80_busreq, 0x0000);
}

// D0-D7/A0-A6 as one register-list push: A6 first, D0 at the lowest address.
void push_registers()
{
    for (int i = 6; i >= 0; --i) qz::flow::push_long(g_regs.a[i]);
    for (int i = 7; i >= 0; --i) qz::flow::push_long(g_regs.d[i]);
}

void pop_registers()
{
    for (int i = 0; i < 8; ++i) g_regs.d[i] = qz::flow::pop_long();
    for (int i = 0; i < 7; ++i) g_regs.a[i] = qz::flow::pop_long();
}

void run_vint_objects(u32* a0, u32* a1, u32* a2)
{
    const u32* d = g_regs.d;
    VIntObj_RunList(d[1], d[2], d[3], d[4], d[5], d[6], d[7], a0, a1, a2);
}

// The interrupted code is the background task: its registers go to its
// context and the exception frame is rebuilt over the return address of
// the call that entered it, so the RTE returns to the task's caller.
void park_background_task()
{
    BgTaskRunning() = 0;
    const u32 sp = qz::flow::stack_pointer();
    const u16 sr = at<const qz::mem<u16>>(sp)->get();
    const u32 pc = at<const qz::mem<u32>>(sp + 2)->get();
    qz::flow::set_stack_pointer(sp + 6);
    g_regs.d[0] = (g_regs.d[0] & 0xFFFF0000) | sr;
    g_regs.a[4] = pc;
    const u32 saved[10] = {g_regs.d[0], g_regs.d[1], g_regs.d[2], g_regs.d[6], g_regs.d[7],
                           g_regs.a[0], g_regs.a[1], g_regs.a[2], g_regs.a[3], g_regs.a[4]};
    qz::mem<u32>* context = BgTaskContext();
    for (int i = 0; i < 10; ++i) context[i] = saved[i];
    qz::flow::push_word(sr);
}

}  // namespace

QZ_ROUTINE(0x007736, VInt_Handler, ())
{
    if (VIntLock() != 0) {
        qz::flow::rte();
        return;
    }
    push_registers();
    u32 a0 = k_vdp_control, a1 = k_vdp_data, a2 = 0x00FF9910;
    hw::port_write16(a0, 0x8134);  // display off, V-int and DMA on
    hw::port_write16(a0, 0x8F02);  // auto-increment 2

    if (FrameBusy() != 0) {
        run_vint_objects(&a0, &a1, &a2);
        VInt_BusyScroll(a0);
        with_z80_bus([] {
            u32 a4 = g_regs.a[4], a5 = g_regs.a[5];
            Pad_ReadLive(&a4, &a5);
        });
        VIntCount() = VIntCount() + 1;
        pop_registers();
        qz::flow::rte();
        return;
    }

    DMA_FlushQueue(a0);
    run_vint_objects(&a0, &a1, &a2);
    with_z80_bus([] { Pad_ReadAll(); });
    Pal_VIntUpload(a0, a1, a2);
    VInt_UploadScroll(a0, a1, a2);
    FrameBusy() = u8(FrameBusy() + 1);
    qz::flow::set_interrupt_mask(0);
    with_z80_bus([] { Snd_SendSfx(); });
    FadeShownLevel() = FadeLevel().get();
    Fade_Step();
    VIntDone() = 0xFF;
    VIntCount() = VIntCount() + 1;
    pop_registers();
    if (BgTaskRunning() != 0) park_background_task();
    FrameBusy() = u8(FrameBusy() - 1);
    qz::flow::rte();
}
