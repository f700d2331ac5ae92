// The road renderer's shared register snapshot and word helpers, for the
// entries of its two units (the renderer is one 68000 routine with several
// entry points: each entry copies its registers in, works on the copy and
// writes every register back before it returns or jumps on).
#pragma once
#include "runtime/flow.h"
#include "runtime/game_mem.h"
#include "runtime/qz_types.h"

namespace road {

struct RoadRegs {
    u32 d[8];
    u32 a[7];
    qz::Flags cc;
};

// The bound registers of an entry.
struct RoadBinding {
    u32* d[8];
    u32* a[7];
    qz::Flags* cc;

    RoadRegs load() const
    {
        RoadRegs r{};
        for (int i = 0; i < 8; ++i) r.d[i] = *d[i];
        for (int i = 0; i < 7; ++i) r.a[i] = *a[i];
        r.cc = *cc;
        return r;
    }
    void store(const RoadRegs& r) const
    {
        for (int i = 0; i < 8; ++i) *d[i] = r.d[i];
        for (int i = 0; i < 7; ++i) *a[i] = r.a[i];
        *cc = r.cc;
    }
};

// Big-endian word at a 68000 address (ROM or work RAM).
inline u16 rom_w(u32 address) { return mem_read16(address); }

// Stores a word at the address in address register an and steps it on.
inline void put_w(RoadRegs& r, int an, u16 value)
{
    mem_write16(r.a[an], value);
    r.a[an] += 2;
}

// A row record at A4: the boundary line and lines left (D6's halves), the
// horizontal accumulator's high word, the row's table word.
inline void put_record(RoadRegs& r, u16 line, u16 left, u16 table_word)
{
    put_w(r, 4, line);
    put_w(r, 4, left);
    put_w(r, 4, u16(u32(mem_read32(0xFFFFF5D0)) >> 16));
    put_w(r, 4, table_word);
}

// Entries of the renderer.
inline constexpr u32 k_draw_next_row = 0x040830, k_draw_done = 0x040942, k_draw_loop_rows = 0x040C3E,
                     k_draw_row_lines = 0x040C64, k_span_clear_lines = 0x00D81E;
// Where control goes when an entry's work ends.
enum class RoadNext { ret, row_lines, loop_rows, next_row, done, clear };

// Writes the registers back and goes on where `next` says.
inline void road_continue(const RoadBinding& b, const RoadRegs& r, RoadNext next)
{
    b.store(r);
    switch (next) {
    case RoadNext::ret: return;
    case RoadNext::row_lines: qz::flow::jump(k_draw_row_lines); return;
    case RoadNext::loop_rows: qz::flow::jump(k_draw_loop_rows); return;
    case RoadNext::next_row: qz::flow::jump(k_draw_next_row); return;
    case RoadNext::done: qz::flow::jump(k_draw_done); return;
    case RoadNext::clear: qz::flow::jump(k_span_clear_lines); return;
    }
}

}  // namespace road
