// Wave spawning: the operations that bring a wave's members in (one entry,
// several at once, one drawn at random), the spawn of one entry with its
// position and the wide view's placement, and the end of every spawn
// operation's turn with the wait restarted and the quota checked.
//
// An entry's spawner is stage code reached by address: it gets the position
// in D4/D5, the action id in D0.b, A1 past the entry, A6 the wave and every
// condition code clear, and answers Z set with A6 = the new actor when it
// made one.
#include "enhance/widescreen.h"
#include "game/actors/actors.h"
#include "game/framework/framework.h"
#include "game/objects/objects.h"
#include "game/world/world.h"
#include "qz_routines.h"
#include "runtime/dispatch.h"

namespace {

// The wide view's placement notes: a screen-relative entry, an absolute
// one that was placement-tested (camera at X 0 with a lock set), and any
// other absolute entry.
constexpr int k_place_relative = 1, k_place_world = 5, k_place_world_tested = 6;

constexpr u8 k_action_group_member = 1;

Vm5Wave* wave(u32 a6) { return at<Vm5Wave>(a6); }
u16 whole(s32 fixed) { return u16(u32(fixed) >> 16); }
void set_low(u32* r, u16 v) { *r = (*r & 0xFFFF0000u) | v; }

// The common end of the spawn operations: D0.w becomes the quota used.
void after_spawn(u32* d0, u32 a6, qz::Flags* cc)
{
    u16 quota = u16(*d0);
    hc_VM5_AfterSpawn(&quota, a6, cc);
    set_low(d0, quota);
}

}  // namespace

QZ_ROUTINE(0x006FB2, Op5_Spawn,
           (u32* d0, u32* d1, u32 d2, u32 d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3,
            u32* a4, u32* a5, u32 a6, qz::Flags* cc))
{
    hc_VM5_SpawnEntry(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
    wave(a6)->position = *a5;
    after_spawn(d0, a6, cc);
}

// n + 1 entries, each naming the next offset; a failed spawn does not stop
// the run of them.
QZ_ROUTINE(0x006FBC, Op5_SpawnMulti,
           (u32* d0, u32* d1, u32 d2, u32 d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3,
            u32* a4, u32* a5, u32 a6, qz::Flags* cc))
{
    set_low(d0, mem_read16(*a5));
    *a5 += 2;
    do {
        const u16 left = u16(*d0);
        hc_VM5_SpawnEntry(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
        set_low(d0, u16(left - 1));
    } while (u16(*d0) != 0xFFFF);
    wave(a6)->position = *a5;
    after_spawn(d0, a6, cc);
}

// One draw among n offsets; the script resumes past all of them. With no
// offsets at all the draw would take the next operation's word for one, so
// that is refused.
QZ_ROUTINE(0x006FD2, Op5_SpawnRandom,
           (u32* d0, u32* d1, u32 d2, u32 d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3,
            u32* a4, u32* a5, u32 a6, qz::Flags* cc))
{
    const u16 n = mem_read16(*a5);
    if (n == 0)
        qz::fatal("Op5_SpawnRandom: wave $%06X: a random spawn among no entries (script $%06X)",
                  unsigned(a6 & 0xFFFFFF), unsigned((*a5 - 2) & 0xFFFFFF));
    *a5 += 2;
    wave(a6)->position = *a5 + 2 * u32(n);
    set_low(d0, n);
    hc_Rand_Below(d0);
    set_low(d0, u16(*d0 * 2));
    *a5 += u32(s32(s16(u16(*d0))));
    hc_VM5_SpawnEntry(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
    after_spawn(d0, a6, cc);
}

// The entry named by the rel16 at A5. Its position is world or screen
// based (bit 15 of its Y word), plus the wave's origin; a screen X beyond
// either edge of the 320-pixel screen is moved out past the widened edges
// of a wide view, for screen-relative entries and, while the camera stands
// locked at X 0, for absolute ones too.
QZ_ROUTINE(0x006FEA, VM5_SpawnEntry,
           (u32* d0, u32* d1, u32 d2, u32 d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3,
            u32* a4, u32* a5, u32 a6))
{
    Vm5Wave* w = wave(a6);
    const u32 entry = vm5_rel(*a5);
    *a5 += 2;
    *a1 = entry;
    const SpawnEntry* e = at<const SpawnEntry>(entry);
    const u16 yw = e->y;
    const bool relative = (yw & 0x8000) != 0;
    const u16 cam_x = whole(CameraX());
    u16 x = u16(e->x.get()), y;
    if (relative) {
        x = u16(x + cam_x);
        y = u16(yw + 0x2000 + whole(CameraY()));
    } else {
        y = u16(yw - 0x2000);
    }
    x = u16(x + w->origin_x);
    y = u16(y + w->origin_y);

    const bool tested = relative || (cam_x == 0 && CameraLock() != 0);
    const s16 sx = s16(u16(x - cam_x));
    int dx = 0;
    if (tested) {
        if (sx > 319) dx = ws_place_right();
        else if (sx < 0) dx = -ws_place_left();
        x = u16(x + dx);
    }

    set_low(d4, x);
    set_low(d5, y);
    const u32 spawner = e->spawner;
    *d0 = (*d0 & 0xFFFFFF00u) | (spawner >> 24);
    *a0 = spawner;
    *a1 = entry + sizeof(SpawnEntry);
    const u32 kept_d0 = *d0, kept_a5 = *a5;
    u32 made = a6;
    qz::Flags cc{};
    Vm5SpawnerFn(spawner & 0xFFFFFF, d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, &made, &cc);
    *a0 = made;
    *d0 = kept_d0;
    *a5 = kept_a5;
    if (!cc.z) return;

    ws_note_place(relative ? k_place_relative : tested ? k_place_world_tested : k_place_world, unsigned(s32(sx)), dx,
                  int(*a0), int(spawner));
    w->spawn_count = s16(w->spawn_count + 1);
    const u8 action = u8(*d0);
    *d0 = 0;
    if (action == 0) return;
    if (action == k_action_group_member) {
        set_low(d1, w->group);
        if (w->group == 0) return;
        vm2_cell<u16>(*a0, offsetof(Vm2Obj, spawn_param)) = w->group.get();
        *a1 = obj_address(w->group);
        SpawnGroup* g = at<SpawnGroup>(*a1);
        g->spawned = s16(g->spawned + 1);
        set_low(d1, u16(g->size));
        if (g->spawned >= g->size) w->group = 0;
    }
    vm2_cell<u8>(*a0, offsetof(Vm2Obj, spawn_action)) = action;
}

// The wait restarts at the interval; at the quota (both players' when both
// play) the script goes on at the quota script, with only the low word of
// the wait kept. The turn ends either way.
QZ_ROUTINE(0x007052, VM5_AfterSpawn, (u16* d0, u32 a6, qz::Flags* cc))
{
    Vm5Wave* w = wave(a6);
    w->wait = w->interval.get();
    const s16 quota = both_players_present() ? w->quota2 : w->quota1;
    const s16 count = w->spawn_count;
    *d0 = u16(quota);
    const u16 q = u16(quota), k = u16(count), diff = u16(q - k);
    *cc = qz::Flags{cc->x, (diff & 0x8000) != 0, diff == 0, (((q ^ k) & (q ^ diff)) & 0x8000) != 0, k > q};
    if (count >= quota) {
        w->position = w->quota_script.get();
        w->wait = s32(u32(w->wait) & 0xFFFF);
        *cc = qz::Flags{cc->x, false, true, false, false};
    }
    vm5_end_turn();
}
