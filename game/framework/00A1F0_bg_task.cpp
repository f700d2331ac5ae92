// The background task and the Lz decoder it runs.
//
// An Lz block is a long (the offset of its literal area from the block),
// then 16-bit control words read as one bit stream from bit 15 down, then
// the literal bytes. Each item opens with a flag: 0 copies a literal, 1 a
// match (length, then offset) that copies earlier output byte by byte, so
// that an offset below the length repeats. The length code with every
// field 0 ends the block.
//
// The task is a second thread of execution with saved registers. Since the
// V-int is taken only in the frame-end wait, which comes after the resume
// has returned, a started task always runs to the end of its block within
// one resume; the context keeps the layout an interrupted task would be
// parked in, and resuming one is the runtime's exception-return fatal.
#include "game/framework/framework.h"
#include "qz_routines.h"
#include "runtime/bridge.h"
#include "runtime/flow.h"

namespace {

constexpr u32 k_lz_entry = 0x00A23E;

enum Slot { k_d0, k_d1, k_d2, k_d6, k_d7, k_a0, k_a1, k_a2, k_a3, k_a4 };

// Bytes by address through the access checks (an address of 0 included).
u8 get_byte(u32 address) { return qz::detail::load<u8>(qz::host(address)); }
void put_byte(u32 address, u8 v) { qz::detail::store<u8>(qz::host(address), v); }

// The bit stream: unread bits at the top of a 32-bit buffer, the bits
// below them 0, and the next control word's address. A word is fetched and
// put right under the unread bits when a read needs more than remain; a
// field of k > 1 bits fetches already when exactly k remain.
struct BitStream {
    u32 next;   // the next control word
    u32 buf;    // D1
    u32 left;   // unread bits in buf (D7)
    u32 taken;  // of the last field: its bits from a word fetched for it, else its width (D6)

    void fetch()
    {
        const u32 w = u32(get_byte(next)) << 8 | get_byte(next + 1);
        next += 2;
        buf |= w << (16 - left);
        left += 16;
    }
    u32 bit()
    {
        if (left == 0) fetch();
        const u32 b = buf >> 31;
        buf <<= 1;
        --left;
        return b;
    }
    u32 field(u32 k)
    {
        taken = k;
        if (left <= k) {
            taken = k - left;
            fetch();
        }
        const u32 v = buf >> (32 - k);
        buf <<= k;
        left -= k;
        return v;
    }
};

// The match length, or 0 for the end item.
u32 match_length(BitStream& s)
{
    if (s.bit() == 0) return 2;
    if (u32 v = s.field(2)) return v + 2;
    if (u32 v = s.field(4)) return v + 5;
    if (u32 v = s.field(8)) return v + 20;
    return 0;
}

u32 match_offset(BitStream& s)
{
    static constexpr u32 width[4] = {5, 7, 9, 10};
    static constexpr u32 base[4] = {1, 33, 161, 673};
    const u32 c = s.field(2);
    return s.field(width[c]) + base[c];
}

}  // namespace

// A0 = the block, A1 = the output. Returns the end registers: A0 past the
// last control word read, A1 past the output (also kept in LzEnd), A2 past
// the last literal, A3 past the last match's source bytes. Ending a block
// also ends a pending task, whichever way it was called.
QZ_ROUTINE(0x00A23E, Lz_Decompress,
           (u32* d1, u32* d2, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, qz::Flags* cc))
{
    BitStream s{*a0 + 4, 0, 0, *d6};
    u32 literal = *a0 + mem_read32(*a0);
    u32 out = *a1;
    u32 match_end = *a3;
    s.fetch();
    for (;;) {
        if (s.bit() == 0) {
            put_byte(out++, get_byte(literal++));
            continue;
        }
        const u32 length = match_length(s);
        if (length == 0) break;
        u32 from = out - match_offset(s);
        for (u32 i = 0; i < length; ++i) put_byte(out++, get_byte(from++));
        match_end = from;
    }
    *d1 = s.buf;
    *d2 = 19;
    *d6 = s.taken;
    *d7 = s.left;
    *a0 = s.next;
    *a1 = out;
    *a2 = literal;
    *a3 = match_end;
    LzEnd() = out;
    qz::flow::set_interrupt_mask(7);
    BgTaskBusy() = 0;
    BgTaskRunning() = 0;
    qz::flow::set_interrupt_mask(0);
    *cc = qz::Flags{cc->x, false, true, false, false};
}

// Records a task that decodes A0 into A1, with D0 (SR in its low word), D1
// and A3 saved for it; refused while a task is pending.
QZ_ROUTINE(0x00A1F0, BgTask_Start, (u32* d0, u32 d1, u32 a0, u32 a1, u32 a3, u32* a4, qz::Flags* cc))
{
    if (BgTaskBusy() != 0) {
        *cc = qz::Flags{cc->x, true, false, false, false};
        return;
    }
    BgTaskBusy() = 0xFF;
    *a4 = k_lz_entry;
    *d0 = (*d0 & 0xFFFF0000) | qz::flow::status_register();
    qz::mem<u32>* context = BgTaskContext();
    context[k_d0] = *d0;
    context[k_d1] = d1;
    context[k_a0] = a0;
    context[k_a1] = a1;
    context[k_a3] = a3;
    context[k_a4] = *a4;
    *d0 = 0;
    *cc = qz::Flags{cc->x, false, true, false, false};
}

// Runs a pending task with its saved registers; it returns at the end of
// its block with the task's registers.
QZ_ROUTINE(0x00A20C, BgTask_Resume,
           (u32* d0, u32* d1, u32* d2, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4,
            qz::Flags* cc))
{
    if (BgTaskBusy() == 0) {
        *cc = qz::Flags{cc->x, false, true, false, false};
        return;
    }
    qz::flow::set_interrupt_mask(7);
    BgTaskRunning() = 0xFF;
    const qz::mem<u32>* context = BgTaskContext();
    u32* regs[10] = {d0, d1, d2, d6, d7, a0, a1, a2, a3, a4};
    for (int i = 0; i < 10; ++i) *regs[i] = context[i];
    const u16 sr = u16(*d0);
    if (*a4 == k_lz_entry) {
        qz::flow::set_status_register(sr);
        *cc = qz::bridge::flags_from_sr();
        hc_Lz_Decompress(d1, d2, d6, d7, a0, a1, a2, a3, cc);
        return;
    }
    // A parked task would go on at A4 with its SR through an exception
    // return, which outside an interrupt is the runtime's fatal error.
    qz::flow::push_long(*a4);
    qz::flow::push_word(sr);
    *cc = qz::Flags{bool(sr & 0x10), bool(sr & 0x08), bool(sr & 0x04), bool(sr & 0x02), bool(sr & 0x01)};
    qz::bridge::flags_to_sr(*cc);
    qz::flow::rte();
}
