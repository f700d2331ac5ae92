// The object pool and the object lists: the 90-byte pool block, the object
// record both lists hold, their sentinels, the pool's free list and count,
// and the pool and link steps that the pool and list routines (and later
// code that takes or returns blocks inline) share; the hit box with its two
// lists' sentinels, and the globals of actor spawning. Every cell is
// big-endian game memory (qz::mem).
#pragma once
#include <cstddef>

#include "runtime/flow.h"
#include "runtime/game_mem.h"
#include "runtime/qz_types.h"
#include "runtime/script_words.h"

// One of the pool's 140 blocks. While free, +0 links to the next free
// block; while owned, the layout is the owner's.
struct PoolBlock {
    qz::mem<u16> link;
    qz::mem<u8> data[88];
};
static_assert(sizeof(PoolBlock) == 90);

// The first block of every object of the main or the V-int object list.
struct ObjRecord {
    qz::mem<u32> handler;    // the routine run at the object's turn
    qz::mem<u16> prev;       // 0: in no list
    qz::mem<u16> next;
    qz::mem<u16> blocks[8];  // a multi-block object's other blocks, 0 = none
    qz::mem<u8> data[66];    // the layout of the object's kind
};
static_assert(sizeof(ObjRecord) == 90);

// A list's fixed end: a record's header and nothing more (the head uses
// only next, the tail only handler and prev). The link steps below see
// every neighbour, sentinel or record, through this header.
struct ObjSentinel {
    qz::mem<u32> handler;
    qz::mem<u16> prev;
    qz::mem<u16> next;
};
static_assert(sizeof(ObjSentinel) == 8);

inline constexpr u32 k_pool_first = 0xFFFFAD54;
inline constexpr u16 k_pool_blocks = 140;

inline constexpr u32 k_obj_list_head = 0xFFFFDE8C;
inline constexpr u32 k_obj_list_tail = 0xFFFFDE94;
inline constexpr u32 k_obj_list_end = 0x000088BE;  // the tail's handler, hc_Obj_ListEnd
inline constexpr u32 k_vint_list_head = 0xFFFFDE9C;
inline constexpr u32 k_vint_list_tail = 0xFFFFDEA4;
inline constexpr u32 k_vint_list_end = 0x00008B22;  // the tail's handler, hc_VIntObj_ListEnd

inline ObjSentinel& ObjListHead() { return *at<ObjSentinel>(k_obj_list_head); }
inline ObjSentinel& ObjListTail() { return *at<ObjSentinel>(k_obj_list_tail); }
inline ObjSentinel& VIntObjListHead() { return *at<ObjSentinel>(k_vint_list_head); }
inline ObjSentinel& VIntObjListTail() { return *at<ObjSentinel>(k_vint_list_tail); }

// The handle of the block the next allocation returns.
inline qz::mem<u16>& ObjPoolFreeHead() { return *at<qz::mem<u16>>(0xFFAD52); }
// Free blocks, unsigned (140 after set-up: never read it as signed).
inline qz::mem<u8>& ObjPoolFreeCount() { return *at<qz::mem<u8>>(0xFFF4B0); }

// The address a handle names, as a word load into an address register
// gives it: sign-extended, so every pool handle ($8000 and above) reaches
// work RAM as $FFFFxxxx.
inline u32 obj_address(u16 handle) { return u32(s32(s16(handle))); }

// The two steps of taking a block. First the count: one less, or false
// (the count left at 0) when the pool is empty.
inline bool obj_pool_count_take()
{
    const u8 count = ObjPoolFreeCount();
    if (count == 0) {
        ObjPoolFreeCount() = 0;
        return false;
    }
    ObjPoolFreeCount() = u8(count - 1);
    return true;
}

// Then the block at the head of the free list: its address; the list
// resumes at its link.
inline u32 obj_pool_pop()
{
    const u32 block = obj_address(ObjPoolFreeHead());
    ObjPoolFreeHead() = at<const PoolBlock>(block)->link.get();
    return block;
}

// Both: the block's address into `block`, or false on an empty pool.
inline bool obj_pool_take(u32& block)
{
    if (!obj_pool_count_take()) return false;
    block = obj_pool_pop();
    return true;
}

// Adds n to the free count as a byte addition; the condition codes it sets.
inline qz::Flags obj_pool_count_add(u8 n)
{
    const u8 before = ObjPoolFreeCount();
    const u8 after = u8(before + n);
    ObjPoolFreeCount() = after;
    const bool carry = before + n > 0xFF;
    const bool overflow = ((before ^ after) & (n ^ after) & 0x80) != 0;
    return qz::Flags{carry, (after & 0x80) != 0, after == 0, overflow, carry};
}

// Puts a block back at the head of the free list; the block keeps what its
// owner left but its link word.
inline qz::Flags obj_pool_give(u32 block)
{
    at<PoolBlock>(block)->link = ObjPoolFreeHead().get();
    ObjPoolFreeHead() = u16(block);
    return obj_pool_count_add(1);
}

// Links a record in before a list's tail; the former last record's address.
inline u32 obj_link_before(u32 tail, u32 record)
{
    ObjSentinel* t = at<ObjSentinel>(tail);
    const u32 last = obj_address(t->prev);
    t->prev = u16(record);
    at<ObjSentinel>(last)->next = u16(record);
    ObjSentinel* r = at<ObjSentinel>(record);
    r->prev = u16(last);
    r->next = u16(tail);
    return last;
}

// Takes a record out of its list, joining its neighbours; the record's own
// links stay. The neighbours' addresses into prev and next.
inline void obj_unlink(u32 record, u32& prev, u32& next)
{
    const ObjSentinel* r = at<const ObjSentinel>(record);
    prev = obj_address(r->prev);
    next = obj_address(r->next);
    at<ObjSentinel>(prev)->next = u16(next);
    at<ObjSentinel>(next)->prev = u16(prev);
}

// The global speed: its low word is the 8.8 factor of the actors' speed
// operations and what the waves count their waits down by.
inline qz::mem<u32>& GlobalSpeed() { return *at<qz::mem<u32>>(0xFFDEBC); }

// --- hit boxes ---

// A body or attack box: one pool block linked into the player box list or
// the enemy box list. The edges are world pixels, inclusive, signed.
struct HitBox {
    qz::mem<u16> next;         // +0  the next box, or the list's tail
    qz::mem<u16> prev;         // +2  the previous box, or the list's head
    qz::mem<u16> serial;       // +4  the owner's serial number when built
    qz::mem<s16> kind;         // +6  0, 4: player list; 8, 12: enemy list
    qz::mem<s16> off_left;     // +8  offsets from the owner, unflipped
    qz::mem<s16> off_top;      // +10
    qz::mem<s16> off_right;    // +12
    qz::mem<s16> off_bottom;   // +14
    qz::mem<s16> id;           // +16 the owner id of the box's actor
    qz::mem<s16> left;         // +18
    qz::mem<s16> top;          // +20
    qz::mem<s16> right;        // +22
    qz::mem<s16> bottom;       // +24
    qz::mem<u16> attacker;     // +26 owner id of the last actor that struck it
    qz::mem<u16> unnamed_28;
    qz::mem<u16> energy;       // +30 the owner's energy at the last placement
    qz::mem<u16> damage;       // +32 damage taken, modulo 65,536
    qz::mem<u16> word_34;      // +34 the damage code's; cleared by a strike on every enemy
    qz::mem<u8> unnamed_36[10];
    qz::mem<u16> owner;        // +46 handle of the owning object
    qz::mem<u32> hit_routine;  // +48 run when struck ($00082C: none)
    qz::mem<u16> params[4];    // +52 the hit routine's words (a list may run past +60)
    qz::mem<u8> struck;        // +60 bit 0: struck
    qz::mem<u8> flags_61;      // +61
    qz::mem<u8> unnamed_62[28];
};
static_assert(sizeof(HitBox) == 90);
static_assert(offsetof(HitBox, id) == 16 && offsetof(HitBox, attacker) == 26 && offsetof(HitBox, damage) == 32 &&
              offsetof(HitBox, owner) == 46 && offsetof(HitBox, params) == 52 && offsetof(HitBox, struck) == 60);

// The two box lists, each between a head and a tail sentinel laid out like
// a box's links: the head uses only next, the tail only prev, and the
// tail's next is always 0, the end mark of every scan.
inline constexpr u32 k_player_box_head = 0xFFFFDEAC;  // PlayerBoxListHead
inline constexpr u32 k_player_box_tail = 0xFFFFDEB0;  // PlayerBoxListTail
inline constexpr u32 k_enemy_box_head = 0xFFFFDEB4;   // EnemyBoxListHead
inline constexpr u32 k_enemy_box_tail = 0xFFFFDEB8;   // EnemyBoxListTail

// --- actor spawning ---

// The serial number the next spawned actor gets.
inline qz::mem<u16>& SpawnSerial() { return *at<qz::mem<u16>>(0xFFDEC0); }
// The sprite attribute word the scene's spawned actors start with.
inline qz::mem<u16>& SceneSpriteAttr() { return *at<qz::mem<u16>>(0xFFDFBE); }

// The live population: the sum of the living actors' weights (their
// Vm2Obj +24), unsigned; destruction never takes it below 0.
inline qz::mem<u16>& Population() { return *at<qz::mem<u16>>(0xFFDFAA); }

// --- enemy waves ---

// A wave: a main-list object whose handler runs its script of opcode
// words, one turn per frame. Waits count in 1/256 frame.
struct Vm5Wave {
    qz::mem<u32> handler;       // +0  the wave's turn
    qz::mem<u16> prev;          // +4
    qz::mem<u16> next;          // +6
    qz::mem<u16> cleared;       // +8
    qz::mem<s16> generation;    // +10 ends once below WaveGeneration
    qz::mem<s16> spawn_count;   // +12 spawns since the last quota was set
    qz::mem<s16> quota1;        // +14 one player
    qz::mem<s16> quota2;        // +16 both players
    qz::mem<s16> cap1;          // +18 population cap, one player
    qz::mem<s16> cap2;          // +20 both players
    qz::mem<u32> quota_script;  // +22 where the script goes at the quota
    qz::mem<s16> loop_a;        // +26
    qz::mem<s16> loop_b;        // +28
    qz::mem<u32> position;      // +30 the next opcode word
    qz::mem<u16> arg1;          // +34
    qz::mem<u16> arg2;          // +36
    qz::mem<u16> origin_x;      // +38 spawn origin, whole pixels
    qz::mem<u16> origin_y;      // +40
    qz::mem<s32> interval;      // +42 the wait set after every spawn
    qz::mem<s32> wait;          // +46
    qz::mem<u16> group;         // +50 the open spawn group's handle, 0 = none
    qz::mem<u16> gosub_sp;      // +52 low word of the next free slot's address
    qz::mem<u32> gosub[9];      // +54
};
static_assert(sizeof(Vm5Wave) == 90);
inline constexpr u32 k_vm5_gosub_offset = 54;
inline constexpr u32 k_vm5_run_object = 0x006A14;
inline constexpr u32 k_vm5_default_quota_script = 0x0000939E;

// One entry a spawn operation names: position, action id and spawner.
struct SpawnEntry {
    qz::mem<s16> x;        // +0
    qz::mem<u16> y;        // +2 bit 15: screen-relative
    qz::mem<u32> spawner;  // +4 top byte: the spawn action id
};
static_assert(sizeof(SpawnEntry) == 8);

// A spawn group: members gathered for a reward once all are defeated.
struct SpawnGroup {
    qz::mem<s16> size;       // +0
    qz::mem<s16> countdown;  // +2 defeats still needed for the reward
    qz::mem<u16> reward;     // +4 spawn action number
    qz::mem<s16> spawned;    // +6
    qz::mem<s16> gone;       // +8
    qz::mem<u32> deadline;   // +10 last FrameCount of the reward, 0 = none
};

inline qz::mem<u32>& Vm5YieldSP() { return *at<qz::mem<u32>>(0xFFDFA6); }
inline qz::mem<s16>& WaveCount() { return *at<qz::mem<s16>>(0xFFDFAC); }
inline qz::mem<s16>& WaveGeneration() { return *at<qz::mem<s16>>(0xFFDFAE); }
inline qz::mem<s16>& WaveSequence() { return *at<qz::mem<s16>>(0xFFDFB0); }

// Both players in the game: bit 0 of both player records' byte +37.
inline bool both_players_present() { return (mem_read8(0xFFF675) & mem_read8(0xFFF6B5) & 1) != 0; }

// The wave dispatch: the word at A5, sign-extended and taken to 24 bits,
// names the next operation's routine; A5 steps past it.
inline void vm5_dispatch(u32* a5, u32* a0) { qz::script::dispatch(a5, a0); }

// The target of the rel16 operand at `word`: its address plus its value.
inline u32 vm5_rel(u32 word) { return qz::script::rel(word); }

// The end of every turn: A7 back where the turn started, so that the
// routine's return leaves the handler from any depth.
inline void vm5_end_turn() { qz::flow::set_stack_pointer(Vm5YieldSP()); }

// Spawn stubs: each names the actor script lying in the ROM behind its own
// code and hands it to an object spawner. A2 = the script; the spawner goes
// on with every register and answers the stub's caller (the registers the
// stub's binding passes are the spawner's).
namespace spawn_stub {

template <class... Passed>
void jump_to(u32 script, u32 spawner, u32* a2, Passed...)
{
    *a2 = script;
    qz::flow::jump(spawner);
}

}  // namespace spawn_stub
