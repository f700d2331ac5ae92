// The sprite list of one frame: emptied at frame begin, filled by the
// front, depth-sorted and back adds, at most 80 entries; an add past the
// budget is refused and handed to the host sprite table.
#include "enhance/hf_display.h"
#include "enhance/spr_host.h"
#include "enhance/ws_draw.h"
#include "game/video/video.h"
#include "qz_routines.h"
#include "runtime/flow.h"

namespace {

enum ListKind { k_front = 0, k_sorted = 1, k_back = 2 };

qz::mem<u16>& word_at(u16 short_address) { return short_rec<qz::mem<u16>>(short_address); }

SprListNode& fill_node(u16 node, u16 link, u16 x, u16 y, u16 attributes, u32 frame)
{
    SprListNode& n = short_rec<SprListNode>(node);
    n.frame = frame;
    n.link = link;
    n.x = s16(x);
    n.y = s16(y);
    n.attributes = attributes;
    return n;
}

// One slot off the budget; false (and the sprite refused) when none was
// left. The sorted add tests the count read, the others the count left.
bool take_slot(ListKind kind, u32 frame, u16 x, u16 y, u16 attributes, u16 key, qz::Flags* cc)
{
    const u8 left = SpriteSlotsLeft();
    SpriteSlotsLeft() = u8(left - 1);
    const bool refused = kind == k_sorted ? left == 0 : s8(left - 1) < 0;
    if (!refused) return true;
    SpriteSlotsLeft() = 0;
    spr_host_list_refused(kind, frame, s16(x), s16(y), attributes, key);
    *cc = qz::Flags{cc->x, false, true, false, false};
    return false;
}

// The slot just taken from the top of the slot area becomes the pool's
// new mark: N and Z from it.
void set_sorted_pool(u16 slot, u16* d0, qz::Flags* cc)
{
    SprSortedPool() = slot;
    *d0 = slot;
    *cc = qz::Flags{cc->x, (slot & 0x8000) != 0, slot == 0, false, false};
}

// Fills the back list's end node and appends a fresh end node below the
// slots taken so far.
void add_back(u16* d0, u16 x, u16 y, u16 attributes, u32 frame, qz::Flags* cc)
{
    SprListSlot& sentinel = SprListSentinel();
    const u16 node = u16(sentinel.tail - 12);
    const u16 pool = SprSortedPool();
    sentinel.tail = pool;
    const u16 end = u16(pool - 18);
    fill_node(node, end, x, y, attributes, frame);
    hf_spr_add(node);
    word_at(u16(end + 6)) = 0xFFFF;
    set_sorted_pool(end, d0, cc);
}

// A chain that fails to reach the sentinel's key 0 within the list's
// slots can only be damaged; the search would never end.
constexpr int k_key_nodes_max = k_sprite_slots + 2;

}  // namespace

QZ_ROUTINE(0x007A08, Spr_ResetList, (u32* a0, u32* a1))
{
    SpriteSlotsLeft() = k_sprite_slots;
    SprSortedPool() = k_spr_slots_end;
    SprFrontPool() = u16(k_spr_slots_first + 18);
    SprListSlot& head = SprListHead();
    head.next = k_spr_list_sentinel;
    head.node.link = k_spr_list_sentinel;
    head.tail = u16(k_spr_list_head + 6);
    SprListSlot& sentinel = SprListSentinel();
    sentinel.key = 0;
    sentinel.node.link = 0xFFFF;
    sentinel.tail = k_spr_slots_first;
    SprTableNext() = 0x9B56;
    SprTableCount() = 0;
    spr_host_list_reset();
    ws_draw_list_reset();
    *a0 = short_addr(k_spr_list_head);
    *a1 = short_addr(k_spr_list_sentinel);
}

// Key D7.w: the entry joins the end of its key's group, or begins a group
// placed before every lower key. A key of 0 would join the sentinel's
// group, whose fields belong to the back list: such an entry is added to
// the back list instead.
QZ_ROUTINE(0x007A4A, Spr_AddSorted,
           (u16* d0, u32* d1, u32* d2, u16 d4, u16 d5, u16 d6, u16 d7, u32 a0, u32 a1, u32 a2, qz::Flags* cc))
{
    if (!take_slot(k_sorted, a0, d4, d5, d6, d7, cc)) return;
    *d1 = a1;
    *d2 = a2;
    if (d7 == 0) {
        add_back(d0, d4, d5, d6, a0, cc);
        return;
    }
    u16 link_field = u16(k_spr_list_head + 2);  // the field naming the key node looked at
    u16 key_node = word_at(link_field);
    for (int seen = 0;; ++seen) {
        if (seen == k_key_nodes_max) qz::fatal("Spr_AddSorted: the key chain does not reach its end");
        const SprListSlot& k = short_rec<SprListSlot>(key_node);
        if (d7 >= k.key) break;
        link_field = u16(key_node + 2);
        key_node = k.next;
    }
    SprListSlot& group = short_rec<SprListSlot>(key_node);
    const u16 slot = u16(SprSortedPool() - 18), node = u16(slot + 6);
    if (d7 == group.key) {
        fill_node(node, group.next, d4, d5, d6, a0);
        hf_spr_add(node);
        const u16 tail = group.tail;
        group.tail = node;
        word_at(tail) = slot;
        set_sorted_pool(slot, d0, cc);
        return;
    }
    SprListSlot& fresh = short_rec<SprListSlot>(slot);
    fill_node(node, key_node, d4, d5, d6, a0);
    fresh.next = key_node;
    fresh.tail = node;
    fresh.key = d7;
    hf_spr_add(node);
    word_at(link_field) = slot;
    word_at(word_at(u16(link_field + 2))) = slot;  // the previous group's last node
    set_sorted_pool(slot, d0, cc);
    *d0 = key_node;
}

QZ_ROUTINE(0x007B1C, Spr_AddBack, (u16* d0, u32* d1, u16 d4, u16 d5, u16 d6, u32 a0, u32 a1, qz::Flags* cc))
{
    if (!take_slot(k_back, a0, d4, d5, d6, 0, cc)) return;
    *d1 = a1;
    add_back(d0, d4, d5, d6, a0, cc);
}

// Front entries fill the slots from the bottom of the slot area up, each
// node linking to the slot after it.
QZ_ROUTINE(0x007B50, Spr_AddFront, (u32* d0, u16* d1, u16 d4, u16 d5, u16 d6, u32* a0, qz::Flags* cc))
{
    if (!take_slot(k_front, *a0, d4, d5, d6, 0, cc)) return;
    const u16 pool = SprFrontPool();
    *d0 = *a0;
    *d1 = pool;
    const u16 node = u16(pool - 12);
    fill_node(node, pool, d4, d5, d6, *a0);
    hf_spr_add(node);
    *a0 = short_addr(node);
    const u32 sum = u32(pool) + 18;
    const u16 next = u16(sum);
    SprFrontPool() = next;
    const bool carry = sum > 0xFFFF;
    const bool overflow = !(pool & 0x8000) && (next & 0x8000);
    *cc = qz::Flags{carry, (next & 0x8000) != 0, next == 0, overflow, carry};
}
