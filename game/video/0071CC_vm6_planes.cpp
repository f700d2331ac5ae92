// The job scripts' plane and map operations: layer A set up on a plane and
// moved to the camera, its screen redrawn one column a frame end, planes
// and rectangles cleared, and cell maps copied into planes at once or as
// row jobs.
//
// A row job (a clear, or a copy in its V-int form) is a V-int object that
// writes as many rows a vertical interrupt as the DMA budget the frame
// left allows; the script stays parked with no hook meanwhile, and after
// the last row the object hands the job back to the frame end, which frees
// it and resumes the script.
#include "game/framework/framework.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"
#include "runtime/kestron_platform.h"

namespace {
// Layer A as the job operations load it into an address register (its long
// absolute address).
constexpr u32 k_layer_a_long = 0x00FFED9C;

constexpr u32 k_resume = 0x0070A8;
constexpr u32 k_start_clear = 0x0072D2, k_end_clear = 0x0072F4, k_clear_rows = 0x007302, k_clear_idle = 0x007364;
constexpr u32 k_redraw_step = 0x00743A;
constexpr u32 k_start_blit = 0x00756E, k_end_blit = 0x007590, k_blit_rows = 0x00759E, k_blit_idle = 0x0075FC;

constexpr qz::Flags cc_clear(const qz::Flags* cc) { return qz::Flags{cc->x, false, false, false, false}; }

// The VRAM-write command for the address in v's low word (v's high word, 0
// for addresses a plane holds, reaches the command's low word too).
u32 write_command(u32 v) { return u32(0x4000 | (v & 0x3FFF)) << 16 | (((v << 2) >> 16) & 0xFFFF); }

// The command one row further down: the row stride added to the address
// inside it, the other bits kept.
u32 next_row(u32 cmd)
{
    const u32 address = ((cmd >> 16) & 0x3FFF) | (cmd & 3) << 14;
    const u32 moved = (address + PlaneGeometry().row_stride) & 0xFFFF;
    return (cmd & 0xC000FFFC) | (moved & 0x3FFF) << 16 | moved >> 14;
}

// The row's offset in the plane plus the base, as a command: the low word
// of row x stride plus the offset, the product's high word kept.
u32 rect_command(u16 row, u16 offset)
{
    const u32 product = u32(row) * PlaneGeometry().row_stride;
    return write_command((product & 0xFFFF0000) | ((product + offset) & 0xFFFF));
}

u16 low(u32 v) { return u16(v); }
void set_low(u32* r, u16 v) { *r = (*r & 0xFFFF0000) | v; }

// Takes a V-int object for the row job, or has every next frame end try
// again while the pool is empty.
void start_row_job(u32 self, u32 rows, u32* d0, u32* a0, u32* a1, u32* a6, qz::Flags* cc)
{
    VIntObj_NewIdle(d0, a0, a1, a6);
    *cc = cc_clear(cc);
    if (*d0 != 0) {
        Vm6State().hook = self;
        return;
    }
    Vm6State().hook = 0;
    Vm6State().job_handle = low(*a6);
    mem_write32(*a6, rows);
}

void end_row_job(u32* a1, u32* a6)
{
    *a6 = u32(s32(s16(Vm6State().job_handle.get())));
    VIntObj_UnlinkFree(a1, *a6);
    hc_VM6_Resume(a6);
}

// After its last row the object idles and the frame end ends the job.
bool rows_done(u32 object, u32 idle, u32 end)
{
    if (Vm6State().rows_left >= 0) return false;
    mem_write32(object, idle);
    Vm6State().hook = end;
    return true;
}

// One row of a copy from the next source row, each cell plus the row word;
// the source row moves on.
void blit_row(u32 control, u32 data, u32 cmd, u32 cells)
{
    Vm6StateRec& st = Vm6State();
    hw::port_write32(control, cmd);
    u32 src = st.src_row;
    const u16 add = st.row_word;
    for (u32 i = 0; i < cells; ++i, src += 2) hw::port_write16(data, u16(mem_read16(src) + add));
    st.src_row = st.src_row + st.src_stride;
}

}  // namespace

// Operands: the slot of the map header, the tile word. A1 = the layer.
QZ_ROUTINE(0x007202, VM6_InitLayer,
           (u16* d0, u16* d1, u32* d2, u16* d6, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a6))
{
    *a0 = vm6_slot(vm6_word(*a6));
    *d0 = vm6_word(*a6);
    Vm6State().script = *a6;
    *a6 = *a1;
    Layer_Init(d0, d1, d2, d6, *a0, a1, a2, a3, a4, *a6);
    hc_VM6_Reload(a6);
}

QZ_ROUTINE(0x0071CC, Op6_InitLayerAOnPlaneA,
           (u16* d0, u16* d1, u32* d2, u16* d6, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a6))
{
    LayerA().name_table = PlaneGeometry().plane_a.get();
    *a1 = k_layer_a_long;
    hc_VM6_InitLayer(d0, d1, d2, d6, a0, a1, a2, a3, a4, a6);
}

QZ_ROUTINE(0x0071DA, Op6_InitLayerAOnPlaneB,
           (u16* d0, u16* d1, u32* d2, u16* d6, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a6))
{
    LayerA().name_table = PlaneGeometry().plane_b.get();
    *a1 = k_layer_a_long;
    hc_VM6_InitLayer(d0, d1, d2, d6, a0, a1, a2, a3, a4, a6);
}

// D0 = x byte offset, D1 = row, D2 = width (0: the plane's), D3 = height
// (0: the plane's); the operand at A6 is the address of the word holding
// the plane's name-table address. Rectangles are not clipped.
QZ_ROUTINE(0x007256, VM6_SetupClearRect, (u16 d0, u32* d1, u16* d2, u16* d3, u32* a0, u32* a6))
{
    Vm6StateRec& st = Vm6State();
    st.row_word = k_blank_cell;
    *a0 = u32(s32(s16(mem_read16(*a6))));
    *d1 = rect_command(low(*d1), u16(d0 + mem_read16(*a0)));
    st.row_cmd = *d1;
    if (*d2 == 0) *d2 = PlaneGeometry().width;
    if (*d3 == 0) *d3 = PlaneGeometry().height;
    *d2 = u16(*d2 - 1);
    *d3 = u16(*d3 - 1);
    st.row_cells = *d2;
    st.rows_left = s16(*d3);
    *a6 += 2;
    st.script = *a6;
}

QZ_ROUTINE(0x0072D2, VM6_StartClearJob, (u32* d0, u32* a0, u32* a1, u32* a6, qz::Flags* cc))
{
    start_row_job(k_start_clear, k_clear_rows, d0, a0, a1, a6, cc);
}

QZ_ROUTINE(0x00723A, Op6_ClearPlane,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* a0, u32* a1, u32* a6, qz::Flags* cc))
{
    *d0 = *d1 = *d2 = *d3 = 0;
    u16 w = 0, h = 0;
    hc_VM6_SetupClearRect(0, d1, &w, &h, a0, a6);
    *d2 = w;
    *d3 = h;
    hc_VM6_StartClearJob(d0, a0, a1, a6, cc);
}

// Operands: x byte offset, row, width, height, plane word address.
QZ_ROUTINE(0x00724A, Op6_ClearPlaneRect,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* a0, u32* a1, u32* a6, qz::Flags* cc))
{
    u32* regs[4] = {d0, d1, d2, d3};
    for (u32* r : regs) *r = u32(s32(s16(vm6_word(*a6))));
    u16 w = low(*d2), h = low(*d3);
    hc_VM6_SetupClearRect(low(*d0), d1, &w, &h, a0, a6);
    set_low(d2, w);
    set_low(d3, h);
    hc_VM6_StartClearJob(d0, a0, a1, a6, cc);
}

QZ_ROUTINE(0x0072F4, VM6_EndClearJob, (u32* a1, u32* a6)) { end_row_job(a1, a6); }

// Up to 1.5 x the budget left in cells a vertical interrupt, whole rows;
// nothing while the game is inside a frame.
QZ_ROUTINE(0x007302, VM6_VIntClearRows, (u32 a0, u32 a1, u32 a6))
{
    if (FrameBusy() != 0) return;
    Vm6StateRec& st = Vm6State();
    const s16 budget = DmaBudgetLeft();
    const u16 cells = u16(st.row_cells + 1);
    // Rows of 0 cells (a plane 0 cells wide) would divide by zero.
    if (cells == 0) qz::fatal("VM6_VIntClearRows: a clear of rows of 0 cells divides by zero");
    u16 rows = u16(u16(budget + (budget >> 1)) / cells);
    if (s16(rows - 1) < 0) return;
    u32 cmd = st.row_cmd;
    const u16 word = st.row_word;
    for (;;) {
        hw::port_write32(a0, cmd);
        for (u32 i = 0; i < cells; ++i) hw::port_write16(a1, word);
        cmd = next_row(cmd);
        st.rows_left = s16(st.rows_left - 1);
        if (rows_done(a6, k_clear_idle, k_end_clear)) return;
        if (--rows == 0) break;
    }
    st.row_cmd = cmd;
}

QZ_ROUTINE(0x007364, VM6_ClearJobIdle, ()) {}

// Operands: dx, dy. Layer A moves by the camera's whole pixels plus them.
QZ_ROUTINE(0x00737C, Op6_MoveLayerAToCamera, (u16* d0, u16* d1, u16* d2, u32* a6))
{
    *d0 = u16((CameraX() >> 16) + vm6_word(*a6));
    *d1 = u16((CameraY() >> 16) + vm6_word(*a6));
    Vm6State().script = *a6;
    *a6 = k_layer_a_long;
    Layer_MoveX(*d0, *a6);
    *d0 = *d1;
    Layer_MoveY(d0, d1, d2, *a6);
    hc_VM6_Reload(a6);
}

// Saves the layer's column counters, then queues its drawn columns one a
// frame end from the hook.
QZ_ROUTINE(0x007416, VM6_StartRedraw, (u32 a0, u32 a6, qz::Flags* cc))
{
    Vm6StateRec& st = Vm6State();
    st.script = a6;
    st.redraw_column = mem_read16(a0 + 38);
    st.redraw_plane_col = mem_read16(a0 + 50);
    st.redraw_count = s16(mem_read16(a0 + 62));
    st.redraw_layer = a0;
    st.hook = k_redraw_step;
    *cc = cc_clear(cc);
}

QZ_ROUTINE(0x0073EE, Op6_RedrawLayerA, (u32* a0, u32* a6, qz::Flags* cc))
{
    *a0 = k_layer_a_long;
    hc_VM6_StartRedraw(*a0, *a6, cc);
}

// One column; after the last the layer's counters are as before the
// redraw and the script goes on at the next frame end.
QZ_ROUTINE(0x00743A, VM6_RedrawStep,
           (u32* d0, u32* d1, u32* d2, u32* d3, u16* d4, u32* d5, u16* d6, u16* d7, u32* a0, u32* a2,
            u32* a3, u32* a6))
{
    Vm6StateRec& st = Vm6State();
    *a6 = st.redraw_layer;
    *d0 = 1;
    *d1 = 0;
    *d2 = 2;
    *d3 = 0;
    u16 step = 2;
    Layer_QueueColumn(1, d1, &step, d3, d4, d5, d6, d7, a0, a2, a3, *a6);
    set_low(d2, step);
    st.redraw_count = s16(st.redraw_count - 1);
    if (st.redraw_count > 0) return;
    const u32 layer = st.redraw_layer;
    mem_write16(layer + 38, st.redraw_column);
    mem_write16(layer + 50, st.redraw_plane_col);
    st.hook = k_resume;
}

// D0/D1 = source x byte offset and row, D2/D3 = destination x byte offset
// and row, D4/D5 = width and height (0: the map's). Operands at A6: slot,
// entry offset, plane word address, cell word to add. The height is cut
// at the plane's last row; the width is used as it is.
QZ_ROUTINE(0x0074A8, VM6_SetupMapBlit,
           (u16 d0, u32* d1, u16* d2, u32* d3, u16* d4, u16* d5, u32* d6, u16* d7, u32* a0, u32* a1, u32* a6))
{
    Vm6StateRec& st = Vm6State();
    const u32 map = vm6_entry(vm6_slot(mem_read16(*a6)), mem_read16(*a6 + 2));
    *a1 = u32(s32(s16(mem_read16(*a6 + 4))));
    *d2 = u16(*d2 + mem_read16(*a1));
    st.row_word = mem_read16(*a6 + 6);
    const u16 width = mem_read16(map), height = mem_read16(map + 2);
    if (*d4 == 0) *d4 = width;
    if (*d5 == 0) *d5 = height;
    *d6 = u16(2 * width);
    st.src_stride = *d6;
    *d7 = u16(PlaneGeometry().height - *d5 - low(*d3));
    if (s16(*d7) < 0) *d5 = u16(*d5 + *d7);
    *d4 = u16(*d4 - 1);
    *d5 = u16(*d5 - 1);
    st.row_cells = *d4;
    st.rows_left = s16(*d5);
    *d1 = u32(low(*d1)) * low(*d6);
    *a0 = map + 4 + *d1 + u32(s32(s16(d0)));
    st.src_row = *a0;
    *d3 = rect_command(low(*d3), *d2);
    st.row_cmd = *d3;
    *a6 += 8;
    st.script = *a6;
}

// Every row now, straight to the ports. A rectangle that lies wholly below
// the plane's last row writes nothing.
QZ_ROUTINE(0x007522, VM6_BlitMapNow,
           (u16* d0, u32* d1, u32* d2, u16* d3, u32* d6, u16* d7, u32* a1, u32* a3, u32* a6))
{
    Vm6StateRec& st = Vm6State();
    *a1 = k_vdp_data;
    *d0 = st.row_word;
    *d1 = st.row_cmd;
    *d2 = u32(PlaneGeometry().row_stride) << 2;
    *d7 = u16(st.rows_left.get());
    const u32 cells = u32(st.row_cells) + 1;
    for (; s16(*d7) >= 0; *d7 = u16(*d7 - 1)) {
        hw::port_write32(k_vdp_control, *d1);
        *a3 = st.src_row;
        for (u32 i = 0; i < cells; ++i, *a3 += 2) {
            *d3 = u16(mem_read16(*a3) + *d0);
            hw::port_write16(*a1, *d3);
        }
        *d6 = st.src_stride;
        st.src_row = st.src_row + *d6;
        *d1 = next_row(*d1);
    }
    hc_VM6_Reload(a6);
}

QZ_ROUTINE(0x00756E, VM6_StartBlitJob, (u32* d0, u32* a0, u32* a1, u32* a6, qz::Flags* cc))
{
    start_row_job(k_start_blit, k_blit_rows, d0, a0, a1, a6, cc);
}

QZ_ROUTINE(0x007590, VM6_EndBlitJob, (u32* a1, u32* a6)) { end_row_job(a1, a6); }

namespace {

// The operands of a rectangle copy: six words into D0-D5, sign-extended.
void read_rect(u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* a6)
{
    u32* regs[6] = {d0, d1, d2, d3, d4, d5};
    for (u32* r : regs) *r = u32(s32(s16(vm6_word(*a6))));
}

void setup_blit(u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
                u32* a6)
{
    u16 x = low(*d2), w = low(*d4), h = low(*d5), rows = low(*d7);
    hc_VM6_SetupMapBlit(low(*d0), d1, &x, d3, &w, &h, d6, &rows, a0, a1, a6);
    set_low(d2, x);
    set_low(d4, w);
    set_low(d5, h);
    set_low(d7, rows);
}

void blit_now(u32* d0, u32* d1, u32* d2, u32* d3, u32* d6, u32* d7, u32* a1, u32* a3, u32* a6)
{
    u16 word = low(*d0), cell = low(*d3), rows = low(*d7);
    hc_VM6_BlitMapNow(&word, d1, d2, &cell, d6, &rows, a1, a3, a6);
    set_low(d0, word);
    set_low(d3, cell);
    set_low(d7, rows);
}

}  // namespace

// Operands: slot, entry offset, plane word address, cell word to add.
QZ_ROUTINE(0x007468, Op6_DrawMap,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a3, u32* a6))
{
    *d0 = *d1 = *d2 = *d3 = *d4 = *d5 = 0;
    setup_blit(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a6);
    blit_now(d0, d1, d2, d3, d6, d7, a1, a3, a6);
}

// Operands: source x byte offset and row, destination x byte offset and
// row, width, height, then those of Op6_DrawMap.
QZ_ROUTINE(0x00747C, Op6_DrawMapRect,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a3, u32* a6))
{
    read_rect(d0, d1, d2, d3, d4, d5, a6);
    setup_blit(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a6);
    blit_now(d0, d1, d2, d3, d6, d7, a1, a3, a6);
}

QZ_ROUTINE(0x007488, Op6_DrawMapVInt,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a6, qz::Flags* cc))
{
    *d0 = *d1 = *d2 = *d3 = *d4 = *d5 = 0;
    setup_blit(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a6);
    hc_VM6_StartBlitJob(d0, a0, a1, a6, cc);
}

QZ_ROUTINE(0x00749C, Op6_DrawMapRectVInt,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a6, qz::Flags* cc))
{
    read_rect(d0, d1, d2, d3, d4, d5, a6);
    setup_blit(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a6);
    hc_VM6_StartBlitJob(d0, a0, a1, a6, cc);
}

// Whole rows while fewer cells than the budget left have been written; a
// rectangle wholly below the plane's last row ends with none.
QZ_ROUTINE(0x00759E, VM6_VIntBlitRows, (u32 a0, u32 a1, u32 a6))
{
    if (FrameBusy() != 0) return;
    Vm6StateRec& st = Vm6State();
    if (rows_done(a6, k_blit_idle, k_end_blit)) return;
    const s16 budget = DmaBudgetLeft();
    const s16 cells = s16(st.row_cells + 1);
    if (budget <= cells) return;
    s16 room = s16(budget - cells);
    u32 cmd = st.row_cmd;
    for (;;) {
        blit_row(a0, a1, cmd, u16(cells));
        cmd = next_row(cmd);
        st.rows_left = s16(st.rows_left - 1);
        if (rows_done(a6, k_blit_idle, k_end_blit)) return;
        if (cells >= room) break;
        room = s16(room - cells);
    }
    st.row_cmd = cmd;
}

QZ_ROUTINE(0x0075FC, VM6_BlitJobIdle, ()) {}
