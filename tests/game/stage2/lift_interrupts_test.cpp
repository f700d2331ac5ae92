// The section's V-int object and H-int splits: the object's making, the
// ride's and the deck's V-int work with a finished and an unfinished frame
// (copies, port writes in order, the H-int armed), and the two H-int
// handlers.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/stage2/lift_kit.h"
#include "tests/support/rom_plants.h"

using namespace vt::test;
using namespace lift_kit;

namespace {

class LiftInterrupts : public LiftTest {
protected:
    Cpu vint_regs()
    {
        Cpu in;
        in.a[0] = 0xC00004;
        in.a[1] = 0xC00000;
        in.a[2] = 0xFF9910;
        in.a[3] = 0x33333333;
        in.d[0] = 0x12340000;
        return in;
    }
    std::uint32_t hint_target()
    {
        EXPECT_EQ(ram.get16(k_hint_entry), 0x4EF9);
        return ram.get32(k_hint_entry + 2);
    }
    // The port lines of the run with the stand-in's entry marked where it came.
    std::string lines_with(std::uint32_t stand_in, const char* mark)
    {
        std::vector<PortAccess> before(port_trace().begin(),
                                       port_trace().begin() + long(entry_of(stand_in).ports));
        std::vector<PortAccess> after(port_trace().begin() + long(entry_of(stand_in).ports), port_trace().end());
        return port_lines(before) + mark + "\n" + port_lines(after);
    }
    void columns(std::uint32_t table, std::uint16_t first)
    {
        for (int c = 0; c < 20; ++c) ram.put16(table + 2 * c, std::uint16_t(first + c));
    }
};

// A V-int object that could not be made is recorded as none, not as the
// object A6 happened to hold; A6 does not come back changed.
TEST_F(LiftInterrupts, InstallRecordsTheObjectOrNone)
{
    for (const std::uint32_t made : {0x00FFB100u, 0u}) {
        SCOPED_TRACE(made);
        reset();
        g_vint_obj = made;
        Cpu in;
        in.a[6] = 0x00FFB200;  // the tile flush's object
        const RunResult r = run(k_install_vint, in);
        EXPECT_EQ(entry_of(0x008B7E).cpu.a[0], 0x000244A8u);
        EXPECT_EQ(ram.get16(k_vint_obj_cell), std::uint16_t(made));
        EXPECT_EQ(r.cpu.a[6], 0x00FFB200u);
    }
}

TEST_F(LiftInterrupts, RideVIntCopiesAFinishedFrameAndArmsTheFloorSplit)
{
    columns(k_columns_a, 0x0100);
    ram.put32(k_shake, std::uint32_t(px(5)));
    ram.put16(0xFFEDD0, 3);     // the layer's plane row
    ram.put16(0xFFED9E, 0x1234);  // its Y
    run(k_lift_vint, vint_regs());
    for (int c = 0; c < 20; ++c) {
        EXPECT_EQ(ram.get16(k_column_buffer + 4 * c), 0x0100 + c) << c;
        EXPECT_EQ(ram.get16(k_column_buffer + 4 * c + 2), (3 * 8 + 16) | 4) << c;
    }
    EXPECT_EQ(ram.get16(k_floor_vscroll), 5);
    EXPECT_EQ(ram.get16(k_floor_vscroll + 2), 5);
    EXPECT_EQ(ram.get16(k_hint_line), 170);
    EXPECT_EQ(lines_with(k_dma_columns, "columns"),
              "W32 C00004 7C000002\nW32 C00000 FFF80000\ncolumns\nW32 C00004 80148AAA\n");
    EXPECT_EQ(hint_target(), 0x00024526u);
}

// An unfinished frame: nothing copied, the same writes with the old line.
TEST_F(LiftInterrupts, RideVIntOfAnUnfinishedFrameKeepsTheOldTables)
{
    columns(k_columns_a, 0x0100);
    ram.put32(k_shake, std::uint32_t(px(5)));
    ram.put8(k_frame_busy, 1);
    ram.put16(k_hint_line, 175);
    ram.put16(k_floor_vscroll, 9);
    run(k_lift_vint, vint_regs());
    EXPECT_EQ(ram.get16(k_column_buffer), 0);
    EXPECT_EQ(ram.get16(k_floor_vscroll), 9);
    EXPECT_EQ(lines_with(k_dma_columns, "columns"),
              "W32 C00004 7C000002\nW32 C00000 FFF80000\ncolumns\nW32 C00004 80148AAF\n");
    EXPECT_EQ(hint_target(), 0x00024526u);
}

TEST_F(LiftInterrupts, FloorSplitSendsTheShakeAndRestoresItsRegisters)
{
    plant_vectors(rom);
    ram.put16(k_hint_entry, 0x4EF9).put32(k_hint_entry + 2, k_lift_hint);
    ram.put16(k_floor_vscroll, 0x0005).put16(k_floor_vscroll + 2, 0xFFFB);
    Cpu in;
    in.d[0] = 0x11111111;
    in.a[0] = 0x22222222;
    rom.install();
    const RunResult r = run_interrupt(4, in);
    EXPECT_EQ(port_lines(), "W32 C00004 8AFF8F04\nW32 C00004 7C000002\nW16 C00000 FEA8\nW32 C00004 40000010\n"
                            "W32 C00000 0005FFFB x10\n");
    EXPECT_TRUE(same_cpu(in, r.cpu));
}

// The deck: a finished frame's columns copied and its split taken; an
// unfinished one sends the last buffer and split. Split 0 leaves plane B's
// name table alone.
TEST_F(LiftInterrupts, DeckVIntUploadsAndArmsTheSplit)
{
    struct Case {
        const char* what;
        std::uint8_t busy;
        std::uint16_t split, split_before;
        bool copies;
        const char* tail;
    } cases[] = {
        {"finished", 0, 128, 0, true, "W16 C00004 8407\nW16 C00004 8A80\nW32 C00004 8B078014\n"},
        {"finished, no fight", 0, 0, 77, true, "W16 C00004 8A00\nW32 C00004 8B078014\n"},
        {"unfinished", 1, 128, 77, false, "W16 C00004 8407\nW16 C00004 8A4D\nW32 C00004 8B078014\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ram.clear();
        kit_reset();
        reset();
        columns(k_columns_a, 0x0100);
        columns(k_columns_b_top, 0x0200);
        columns(k_columns_b_low, 0x0300);
        ram.put8(k_frame_busy, c.busy);
        ram.put16(k_split, c.split).put16(k_split_vint, c.split_before);
        const Cpu in = vint_regs();
        const RunResult r = run(k_arena_vint, in);
        for (int n = 0; n < 20; ++n) {
            EXPECT_EQ(ram.get16(k_column_buffer + 4 * n), c.copies ? 0x0100 + n : 0) << n;
            EXPECT_EQ(ram.get16(k_column_buffer + 4 * n + 2), c.copies ? 0x0200 + n : 0) << n;
            EXPECT_EQ(ram.get16(k_columns_b_hint + 2 * n), c.copies ? 0x0300 + n : 0) << n;
        }
        EXPECT_EQ(ram.get16(k_split_vint), c.busy ? c.split_before : c.split);
        EXPECT_EQ(calls_of(k_dma_lines), c.busy ? 0 : 1);
        EXPECT_EQ(lines_with(k_dma_columns, "columns"), std::string("columns\n") + c.tail);
        EXPECT_EQ(hint_target(), 0x000245E0u);
        EXPECT_EQ(r.cpu.d[0], 0x12348A00u | std::uint8_t(ram.get16(k_split_vint)));
        for (int n = 0; n < 4; ++n) EXPECT_EQ(r.cpu.a[n], in.a[n]);
        if (c.copies) {
            EXPECT_EQ(std::uint16_t(r.cpu.d[7]), 0xFFFF);
            EXPECT_EQ(r.cpu.a[4], 0x00FFF59Eu);
        }
    }
}

TEST_F(LiftInterrupts, DeckSplitSendsTheLowerColumnsAndRestoresItsRegisters)
{
    plant_vectors(rom);
    ram.put16(k_hint_entry, 0x4EF9).put32(k_hint_entry + 2, k_arena_hint);
    columns(k_columns_b_hint, 0x0300);
    Cpu in;
    in.a[0] = 0x22222222;
    in.a[1] = 0x44444444;
    rom.install();
    const RunResult r = run_interrupt(4, in);
    std::string want = "W32 C00004 8AFF8F04\nW16 C00004 8406\nW32 C00004 40020010\n";
    for (int c = 0; c < 20; c += 2) {
        char b[40];
        std::snprintf(b, sizeof b, "W32 C00000 %04X%04X\n", 0x0300 + c, 0x0301 + c);
        want += b;
    }
    EXPECT_EQ(port_lines(), want);
    EXPECT_TRUE(same_cpu(in, r.cpu));
}

}  // namespace
