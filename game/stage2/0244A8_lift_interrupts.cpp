// The lift section's interrupt work. Its V-int object copies a finished
// frame's column tables into the column scroll buffer, sends the scroll
// tables and arms one H-int split a frame: on the ride the lift floor
// (plane A scrolled and shaken below it), on the deck plane B's switch from
// the upper picture to the lower one. The H-int handlers disable further
// H-ints first and end by an exception return.
#include "game/framework/framework.h"
#include "game/stage2/stage2.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"
#include "runtime/kestron_platform.h"

using namespace lift;

namespace {

constexpr u32 k_arena_vint_upload = 0x024576, k_arena_vint_columns = 0x0245B0;

// Every following H-int jumps to the handler.
void point_hint_at(u32 handler)
{
    mem_write16(k_raster_code, 0x4EF9);  // JMP absolute long
    mem_write32(k_raster_code + 2, handler);
}

qz::mem<u16>* column_scroll() { return at<qz::mem<u16>>(k_column_scroll); }

void arena_columns_and_split(u32* d0, u32 a0, u32 a2)
{
    Scroll_DMAColumns(a0, a2);
    point_hint_at(k_arena_hint_split);
    const u8 line = u8(DeckSplitLineVInt());
    *d0 = (*d0 & 0xFFFF0000u) | 0x8A00 | line;
    // Line 0: plane B keeps the lower picture's name table all frame.
    if (line != 0) hw::port_write16(a0, 0x8407);
    hw::port_write16(a0, u16(*d0));
    hw::port_write32(a0, 0x8B078014);
}

}  // namespace

QZ_ROUTINE(0x0244A8, Stage2_LiftVIntScroll, (u32 a0, u32 a1, u32 a2))
{
    if (FrameBusy() == 0) {
        const u16 shake = u16(u32(ShakePos().get()) >> 16);
        LiftFloorVScroll()[0] = shake;
        LiftFloorVScroll()[1] = shake;
        LiftHIntLine() = u16(175 - shake);
        const MapLayer& layer = LayerA();
        const u16 plane_b = u16((layer.plane_row * 8 + 16) | (layer.y & 15));
        for (int c = 0; c < k_columns; ++c) {
            column_scroll()[2 * c] = DeckColumnsA()[c].get();
            column_scroll()[2 * c + 1] = plane_b;
        }
    }
    hw::port_write32(a0, 0x7C000002);
    hw::port_write32(a1, 0xFFF80000);  // plane A -8, plane B 0 at the top
    Scroll_DMAColumns(a0, a2);
    point_hint_at(k_lift_hint_floor);
    hw::port_write32(a0, 0x80148A00u | u8(LiftHIntLine()));
}

QZ_ROUTINE(0x024526, Stage2_LiftHIntFloor, (u32 d0, u32 a0))
{
    qz::flow::push_long(d0);
    qz::flow::push_long(a0);
    hw::port_write32(k_vdp_control, 0x8AFF8F04);
    hw::port_write32(k_vdp_control, 0x7C000002);
    hw::port_write16(k_vdp_data, 0xFEA8);  // plane A -344 from the floor down
    hw::port_write32(k_vdp_control, 0x40000010);
    const u32 pair = u32(LiftFloorVScroll()[0]) << 16 | LiftFloorVScroll()[1];
    for (int c = 0; c < k_columns / 2; ++c) hw::port_write32(k_vdp_data, pair);
    qz::flow::pop_long();
    qz::flow::pop_long();
    qz::flow::rte();
}

// A frame whose logic is unfinished keeps the last frame's tables.
QZ_ROUTINE(0x02456A, Stage2_ArenaVIntScroll, ([[maybe_unused]] u32 a0, [[maybe_unused]] u32 a2))
{
    if (FrameBusy() != 0) return qz::flow::jump(k_arena_vint_columns);
    DeckSplitLineVInt() = DeckSplitLine().get();
    qz::flow::jump(k_arena_vint_upload);
}

QZ_ROUTINE(0x024576, Stage2_ArenaVIntUpload, (u32* d0, u16* d7, u32 a0, u32 a1, u32 a2, u32 a3, u32* a4))
{
    for (const u32 r : {a0, a1, a2, a3}) qz::flow::push_long(r);
    for (int c = 0; c < k_columns; ++c) {
        column_scroll()[2 * c] = DeckColumnsA()[c].get();
        column_scroll()[2 * c + 1] = DeckColumnsBTop()[c].get();
        DeckColumnsBLowHInt()[c] = DeckColumnsBLow()[c].get();
    }
    for (int i = 0; i < 4; ++i) qz::flow::pop_long();
    *d7 = 0xFFFF;
    *a4 = 0x00FFF59E;  // past the H-int's copy
    Scroll_DMALines(a0, a2);
    arena_columns_and_split(d0, a0, a2);
}

QZ_ROUTINE(0x0245B0, Stage2_ArenaVIntColumns, (u32* d0, u32 a0, u32 a2)) { arena_columns_and_split(d0, a0, a2); }

QZ_ROUTINE(0x0245E0, Stage2_ArenaHIntSplit, (u32 a0, u32 a1))
{
    qz::flow::push_long(a0);
    hw::port_write32(k_vdp_control, 0x8AFF8F04);
    hw::port_write16(k_vdp_control, 0x8406);  // plane B: the lower picture's name table
    hw::port_write32(k_vdp_control, 0x40020010);
    for (int c = 0; c < k_columns; c += 2)
        hw::port_write32(k_vdp_data, u32(DeckColumnsBLowHInt()[c]) << 16 | DeckColumnsBLowHInt()[c + 1]);
    qz::flow::push_long(a1);
    qz::flow::pop_long();
    qz::flow::pop_long();
    qz::flow::rte();
}
