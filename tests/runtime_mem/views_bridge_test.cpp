// Record views through the routine interface, with the runtime's memory
// hooks over work RAM: the emulated stack lives in the arena, records come
// in through qz::host and pointers go back through qz::addr in the form of
// the view they lie in.
#include <gtest/gtest.h>

#include "qz_routines.h"
#include "runtime/flow.h"
#include "runtime/game_mem.h"
#include "tests/runtime_mem/views_types.h"
#include "tests/support/game_fiber.h"
#include "tests/support/ram_fixture.h"

using qz::flow::g_regs;
using vt::test::RamTest;

// Follows the record's next handle; returns the record it names.
QZ_ROUTINE_R(0x004000, V_Next, (ViewRec* a0), ViewRec*, a1)
{
    const std::uint16_t h = a0->next.get();
    return h ? at<ViewRec>(0xFFFF0000u | h) : nullptr;
}

// Reads one word from a moving cursor and adds it to D0.
QZ_ROUTINE(0x004010, V_Take, (u32* d0, qz::mem<u16> const** a2))
{
    *d0 += (*a2)->get();
    ++*a2;
}

namespace {

void install_ram_hooks()
{
    qz::flow::Host h{};
    h.read16 = mem_read16;
    h.read32 = mem_read32;
    h.write16 = mem_write16;
    h.write32 = mem_write32;
    qz::flow::install(h);
    g_regs = {};
    g_regs.a7 = 0x00FFFE00;
    g_regs.sr = 0x2704;
}

}  // namespace

TEST_F(RamTest, RecordViewsThroughAdaptersAndBridges)
{
    install_ram_hooks();
    at<ViewRec>(0xFFFF6000)->next.set(0x6100);
    ram.put16(0xFF7000, 5).put16(0xFF7002, 7);
    vt::test::on_fiber([this] {
        g_regs.a[0] = 0xFFFF6000;
        qz::flow::call(0x004000);
        EXPECT_EQ(g_regs.a[1], 0xFFFF6100u);
        g_regs.a[0] = 0x00FF6100;  // next is 0 there: null
        qz::flow::call(0x004000);
        EXPECT_EQ(g_regs.a[1], 0u);

        g_regs.d[0] = 1;
        g_regs.a[2] = 0x00FF7000;
        qz::flow::call(0x004010);
        qz::flow::call(0x004010);
        EXPECT_EQ(g_regs.d[0], 13u);
        EXPECT_EQ(g_regs.a[2], 0x00FF7004u);  // the first view's form kept

        // Through the bridge: the caller's typed pointer goes in by qz::addr
        // and comes back by qz::host.
        u32 sum = 0;
        const qz::mem<u16>* cur = at<const qz::mem<u16>>(0xFFFF7002);
        V_Take(&sum, &cur);
        EXPECT_EQ(sum, 7u);
        EXPECT_EQ(cur, at<const qz::mem<u16>>(0xFFFF7004));
        EXPECT_EQ(g_regs.a7, 0x00FFFE00u);
        // The call's return token went through the stack in work RAM.
        EXPECT_EQ(ram.get32(0xFFFDFC), qz::flow::k_token_base);
        EXPECT_EQ(ram.tag(0xFFFDFC), 0x40);
    });
}

TEST_F(RamTest, AdapterWithARecordOutsideGameMemoryIsFatal)
{
    install_ram_hooks();
    EXPECT_EXIT(vt::test::on_fiber([] {
        g_regs.a[0] = 0x00500000;
        qz::flow::call(0x004000);
    }),
                ::testing::ExitedWithCode(5),
                vt::test::fatal_line("qz::host: $00500000 is not a work-RAM or ROM address") + "004000\\)");
}
