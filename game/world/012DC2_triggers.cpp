// Position-keyed trigger lists: a section's ROM trigger table turned into a
// sorted list of keys in work RAM (by X ascending for horizontal sections,
// by Y descending for the lift), and the scans that fire, once a frame, the
// keys that have come into the window ahead of the camera or the lift. A
// fired routine answering Z clear is retried next frame; one answering Z set
// with the record's flag byte nonzero hands that byte to the object it
// created as its spawn action.
#include "game/stage2/stage2.h"
#include "game/world/world.h"
#include "enhance/widescreen.h"
#include "qz_routines.h"
#include "runtime/dispatch.h"

namespace {

constexpr u16 k_screen_width = 320, k_screen_height = 224;
constexpr u32 k_flag_offset = 25;  // the new object's spawn action byte

TriggerKey& key_at(u32 address) { return *at<TriggerKey>(address); }

// Builds the list from the table at `table`: the sentinel, the keys by
// stable insertion (a key goes after every key it does not sort before),
// then the end key. Horizontal lists rise, vertical ones fall. Returns the
// address just past the last record and the end key's.
struct Built {
    u32 past_records, end_key;
};
Built build(u32 table, bool vertical, const char* routine)
{
    const u16 count = mem_read16(table);
    // Past 198 records the keys would run into the cursor and the records'
    // address after the list.
    if (count > k_trigger_records_max)
        qz::fatal("%s: a table of %u records is more than the %u the key list holds", routine, unsigned(count),
                  unsigned(k_trigger_records_max));
    const u16 low = vertical ? 0xFFFF : 0, high = vertical ? 0 : 0xFFFF;
    key_at(k_trigger_sentinel).position = low;
    key_at(k_trigger_sentinel).offset = 0;
    TriggerCursor() = k_trigger_keys;
    const u32 records = table + 2;
    TriggerRecords() = records;

    u32 record = records, end = k_trigger_keys;
    for (u16 n = 0; n < count; ++n) {
        const u16 p = mem_read16(record + (vertical ? 4 : 2));
        u32 slot = end;
        for (;;) {
            const u16 before = key_at(slot - 4).position;
            if (vertical ? before >= p : before <= p) break;
            key_at(slot).position = before;
            key_at(slot).offset = key_at(slot - 4).offset.get();
            slot -= 4;
        }
        key_at(slot).position = p;
        key_at(slot).offset = u16(record - records);
        end += 4;
        record += u32(s32(s16(mem_read16(record))));
    }
    key_at(end).position = high;
    key_at(end).offset = 0;
    return {record, end};
}

// The scan over the keys from the cursor: keys before the window are
// dropped, keys inside it fired, and the scan stops at the first key past
// the window or the first routine answering Z clear; the cursor is left on
// the key that stopped it. The condition codes come back as they went in.
void scan(u32* d0, u32* d1, u32* d2, u32 d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
          u32* a3, u32* a4, u32* a5, u32* a6, bool vertical)
{
    if (ScreenClearTimer() != 0) return;
    const u16 sr = qz::flow::status_register();
    u16 first, last;
    if (vertical) {
        first = u16(LiftPos() >> 16);
        last = u16(first + k_screen_height);
    } else {
        first = u16(u32(CameraX()) >> 16);
        last = u16(first + k_screen_width + ws_win_right());
    }
    *d6 = (*d6 & 0xFFFF0000u) | first;
    *d7 = (*d7 & 0xFFFF0000u) | last;
    *a3 = TriggerRecords();
    u32 cursor = TriggerCursor();
    for (;;) {
        const u32 key = mem_read32(cursor);
        cursor += 4;
        *d0 = key << 16 | key >> 16;  // offset : position
        const u16 p = u16(*d0);
        if (vertical ? first >= p : p >= last) break;
        if (vertical ? p >= last : p < first) continue;
        *a2 = cursor;
        qz::Flags cc = qz::bridge::flags_from_sr();
        hc_Trigger_Fire(d0, d1, d2, d3, d4, d5, *d6, *d7, a0, a1, cursor, *a3, a4, a5, a6, &cc);
        if (!cc.z) break;
    }
    cursor -= 4;
    *a2 = cursor;
    TriggerCursor() = cursor;
    qz::flow::set_status_register(sr);
}

}  // namespace

QZ_ROUTINE(0x012DC2, Trigger_LoadX, (u32* d6, u16* d7, u32* a0, u32* a1))
{
    const Built b = build(*a0, false, "Trigger_LoadX");
    *d6 = TriggerRecords();
    *d7 = 0xFFFF;
    *a0 = b.past_records;
    *a1 = b.end_key;
}

QZ_ROUTINE(0x012E02, Trigger_RunX,
           (u32* d0, u32* d1, u32* d2, u32 d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32* a5, u32* a6))
{
    scan(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6, false);
}

// Runs a key's routine with D4.w/D5.w, A0 and A1 from its record and the
// flag byte in D0's low byte and in N and Z; D0, D6, D7, A2 and A3 are kept
// on the stack while it runs.
QZ_ROUTINE(0x012E36, Trigger_Fire,
           (u32* d0, u32* d1, u32* d2, u32 d3, u32* d4, u32* d5, u32 d6, u32 d7, u32* a0, u32* a1, u32 a2, u32 a3,
            u32* a4, u32* a5, u32* a6, qz::Flags* cc))
{
    const u32 record = a3 + u32(s32(s16(u16(*d0 >> 16))));
    *d4 = (*d4 & 0xFFFF0000u) | mem_read16(record + 6);
    *d5 = (*d5 & 0xFFFF0000u) | mem_read16(record + 8);
    const u8 flag = mem_read8(record + 10);
    *d0 = ((*d0 << 16 | *d0 >> 16) & 0xFFFFFF00u) | flag;
    *a0 = mem_read32(record + 10);
    *a1 = record + 14;
    const bool x = cc->x;
    *cc = qz::Flags{x, (flag & 0x80) != 0, flag == 0, false, false};

    const u32 saved[5] = {*d0, d6, d7, a2, a3};
    for (int k = 4; k >= 0; --k) qz::flow::push_long(saved[k]);
    TriggerCallback(*a0 & 0xFFFFFF, *d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6, cc);
    *d0 = qz::flow::pop_long();
    for (int k = 1; k < 5; ++k) qz::flow::pop_long();

    if (!cc->z) return;
    if (flag != 0) {
        qz::detail::store<u8>(
            reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(qz::host(*a6)) + k_flag_offset), flag);
        *d0 = 0;
    }
    *cc = qz::Flags{x, false, true, false, false};
}

QZ_ROUTINE(0x012E5C, Trigger_LoadY, (u32* d6, u32 a0))
{
    build(a0, true, "Trigger_LoadY");
    *d6 = TriggerRecords();
}

QZ_ROUTINE(0x012E9C, Trigger_RunY,
           (u32* d0, u32* d1, u32* d2, u32 d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32* a5, u32* a6))
{
    scan(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6, true);
}
