#include "tests/game/stage1/stage1_stand_ins.h"

#include "game/actors/actors.h"
#include "qz_routines.h"

using namespace vt::test;

namespace stage1_test {

StandIns& stand_ins()
{
    static StandIns s;
    return s;
}

// Scans the log in call order for the n-th entry (counting from 0) at address; because of &&, n is
// only counted down on matching entries. For a log A, B, A and n = 1, the first A takes n to 0 and
// the third entry is returned. With no match it records a test failure and returns a default Cpu,
// so callers can still read its fields.
const Cpu& entry_of(std::uint32_t address, int n)
{
    for (const Entry& e : stand_ins().log)
        if (e.address == address && n-- == 0) return e.cpu;
    ADD_FAILURE() << "no entry " << n << " of " << std::hex << address;
    static Cpu none;
    return none;
}

// Each matching entry adds the bool's 1 to the count.
int entries_of(std::uint32_t address)
{
    int n = 0;
    for (const Entry& e : stand_ins().log) n += e.address == address;
    return n;
}

// The whole call sequence, which tests compare to an expected list of addresses.
std::vector<std::uint32_t> entered()
{
    std::vector<std::uint32_t> v;
    for (const Entry& e : stand_ins().log) v.push_back(e.address);
    return v;
}

// The base set-up runs first, then the record is reset so that pool counts, the log and callbacks
// from an earlier case cannot leak into this one.
void Stage1Test::SetUp()
{
    GameTest::SetUp();
    stand_ins() = StandIns{};
}

// caller_resumed is cleared here, so it is true afterwards only if the call in T_Caller came back
// to it.
RunResult Stage1Test::run_called(std::uint32_t target, const Cpu& in)
{
    stand_ins().caller_target = target;
    stand_ins().caller_resumed = false;
    return run(k_caller, in);
}

}  // namespace stage1_test

namespace {

using stage1_test::stand_ins;

// The entry keeps a snapshot of the registers as they stand on entry.
void note(std::uint32_t address) { stand_ins().log.push_back({address, cpu_now()}); }

// `n` blocks from the pool, or 0 when fewer are left.
std::uint32_t take(int n)
{
    stage1_test::StandIns& s = stand_ins();
    // A short pool takes nothing and leaves blocks_free as it was; callers treat the 0 as failure.
    if (s.blocks_free < n) return 0;
    s.blocks_free -= n;
    // Blocks are handed out one after another: with blocks_used at 2, take(4) returns block(2) and
    // the next take starts at block(6).
    const std::uint32_t first = stage1_test::block(s.blocks_used);
    s.blocks_used += n;
    return first;
}

// A 4-block actor: its record, motion, script-state and sprite blocks.
bool actor(u32* d0, u32* a3, u32* a4, u32* a5, u32* a6)
{
    // A 4-block actor fails as a whole: D0 = -1 and A3 to A6 are left untouched. On success its
    // blocks are 90 bytes apart from A6.
    const std::uint32_t b = take(4);
    if (b == 0) {
        *d0 = 0xFFFFFFFF;
        return false;
    }
    *a6 = b;
    *a3 = b + 90;
    *a4 = b + 180;
    *a5 = b + 270;
    *d0 = 0;
    return true;
}

}  // namespace

// ---- scene, frame and video neighbours of the runners ----------------------
QZ_ROUTINE(0x00A1BE, Sound_PlayMusic, (u32* d0, u32* d1, u32* d7)) { (void)d0, (void)d1, (void)d7, note(0x00A1BE); }
QZ_ROUTINE(0x0099D4, Scene_InitStage,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a2,
            u32* a3, u32* a4, u32* a6))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a0, (void)a2,
        (void)a3, (void)a4, (void)a6;
    note(0x0099D4);
}
QZ_ROUTINE(0x00ABCA, Pal_LoadLine0, (u32* a0, u32* a1, qz::Flags* cc)) { (void)a1, (void)cc, note(0x00ABCA), *a0 += 32; }
QZ_ROUTINE(0x00ABE6, Pal_LoadLine1, (u32* a0, u32* a1, qz::Flags* cc)) { (void)a1, (void)cc, note(0x00ABE6), *a0 += 32; }
QZ_ROUTINE(0x00AC02, Pal_LoadLine2, (u32* a0, u32* a1, qz::Flags* cc)) { (void)a1, (void)cc, note(0x00AC02), *a0 += 32; }
QZ_ROUTINE(0x00AC1E, Pal_LoadLine3, (u32* a0, u32* a1, qz::Flags* cc)) { (void)a1, (void)cc, note(0x00AC1E), *a0 += 32; }
QZ_ROUTINE(0x0070A4, VM6_Run,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6, qz::Flags* cc))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a0, (void)a1,
        (void)a2, (void)a3, (void)a4, (void)a5, (void)a6, (void)cc;
    note(0x0070A4);
}
QZ_ROUTINE_NZ(0x008B7E, VIntObj_New, (u32* d0, u32 a0, u32* a1, u32* a6))
{
    (void)a0, (void)a1;
    note(0x008B7E);
    // Takes one block; D0 is 0 with A6 on the block, or -1 with A6 unchanged when the pool is
    // empty.
    const std::uint32_t b = take(1);
    *d0 = b == 0 ? 0xFFFFFFFF : 0;
    if (b != 0) *a6 = b;
}
QZ_ROUTINE(0x0128EA, Layer_MoveYWithCamera, (u16* d0, u16* d1, u16* d2, u32 a6))
{
    (void)d0, (void)d1, (void)d2, (void)a6;
    note(0x0128EA);
}
QZ_ROUTINE(0x012942, Layer_DrawScreen,
           (u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* a3, u32* a4, u32 a6))
{
    (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)a3, (void)a4, (void)a6;
    note(0x012942);
}
QZ_ROUTINE(0x012A28, Layer_ScrollStep, ()) { note(0x012A28); }
QZ_ROUTINE(0x0126F2, Layer_AnimateTiles,
           (u16* d1, u32* d2, u32* d3, u32* d4, u16* d5, u32* a4, u32* a5, u32 a6))
{
    (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)a4, (void)a5, (void)a6;
    note(0x0126F2);
}
QZ_ROUTINE(0x0096B6, Scroll_SetPlaneA, (u32* d0, u32* d1, u16* d2, u32* a6))
{
    (void)d0, (void)d1, (void)d2, (void)a6;
    note(0x0096B6);
}
QZ_ROUTINE(0x0097F0, Scroll_RunParallax, ()) { note(0x0097F0); }
QZ_ROUTINE(0x0093DC, Camera_UpdateView, (u32* d0, u32* d1, u32* d2)) { (void)d0, (void)d1, (void)d2, note(0x0093DC); }
QZ_ROUTINE(0x012DC2, Trigger_LoadX, (u32* d6, u16* d7, u32* a0, u32* a1))
{
    (void)d6, (void)d7, (void)a0, (void)a1, note(0x012DC2);
}

// The frame steps only log themselves, so a runner's per-frame order can be read from the log.
QZ_ROUTINE(0x009B86, Frame_BeginStage,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a0, (void)a1,
        (void)a2, (void)a3, (void)a4, (void)a5, (void)a6;
    note(0x009B86);
}
QZ_ROUTINE(0x009BC0, Frame_RunWorld,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a0, (void)a1,
        (void)a2, (void)a3, (void)a4, (void)a5, (void)a6;
    note(0x009BC0);
}
QZ_ROUTINE(0x009BD4, Frame_RunWorldLayerA,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a0, (void)a1,
        (void)a2, (void)a3, (void)a4, (void)a5, (void)a6;
    note(0x009BD4);
}

// The frame end runs the frame callback; after the frames the test asks
// for, that is the scene exit's, which drops two return addresses (its own
// into the frame end and the frame end's into the runner), so that its
// return lands in the runner's caller.
QZ_ROUTINE(0x051010, T_SceneExitCallback, ())
{
    qz::flow::drop_return();
    qz::flow::drop_return();
}

QZ_ROUTINE(0x009BF0, Frame_End,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a0, (void)a1,
        (void)a2, (void)a3, (void)a4, (void)a5, (void)a6;
    note(0x009BF0);
    stage1_test::StandIns& s = stand_ins();
    // The callback runs before the countdown, so it also sees the last frame.
    if (s.on_frame_end) s.on_frame_end();
    // The count is decremented before the test: from 2, the first frame end leaves 1 and returns,
    // and the second reaches 0 and exits. Any start value of 1 or less exits on the first frame.
    if (--s.frames_before_exit > 0) return;
    qz::flow::call(0x051010);
}

// ---- effects, sound, random ------------------------------------------------
QZ_ROUTINE(0x00923C, Fx_RunScriptNoParent, (u32* a6))
{
    // A fixed A6 marks what the effect leaves behind, so a caller's final A6 can be checked
    // against it.
    note(0x00923C);
    *a6 = 0xFFFFDEE2;
}
QZ_ROUTINE(0x009220, Fx_SpawnAtScreenCentre, (u32* d2, u32* d3, u32* d4, u32* d5))
{
    (void)d2, (void)d3, (void)d4, (void)d5;
    note(0x009220);
}
// Only the low word is decremented and the high word is cleared: 0x12340005 becomes 0x00000004,
// and 0x00010000 becomes 0x0000FFFF.
QZ_ROUTINE(0x1E5F88, Snd_PlaySfx, (u32* d0)) { note(0x1E5F88), *d0 = u16(*d0 - 1); }
QZ_ROUTINE_R_NZ(0x00995A, Rand_Next, (), u32, d0)
{
    note(0x00995A);
    stage1_test::StandIns& s = stand_ins();
    // Words are used in order and 0 once the list runs out. The word is sign-extended, so 0x8000
    // comes back as 0xFFFF8000.
    const std::uint16_t w = s.rand_next < s.rand_words.size() ? s.rand_words[s.rand_next++] : 0;
    return u32(s32(s16(w)));
}
QZ_ROUTINE(0x00998E, Rand_Below, (u32* d0))
{
    note(0x00998E);
    // The answer is rand_below modulo the low-word bound, with the high word kept; for example 7
    // with bound 5 gives 2. A bound of 0 answers 0 instead of dividing by zero.
    const u16 bound = u16(*d0);
    *d0 = (*d0 & 0xFFFF0000u) | (bound == 0 ? 0 : u16(stand_ins().rand_below % bound));
}

// ---- sprites ---------------------------------------------------------------
// A frame change hands back the wanted frame word and A0 = its record.
QZ_ROUTINE(0x007EF6, Spr_ChangeFrame, (u32* d0, u16* d1, u32* d2, u32* d3, u32* a0, u32* a1))
{
    (void)d0, (void)d2, (void)d3, (void)a1;
    note(0x007EF6);
    *a0 = 0x1DDB60u + *d1;
}
QZ_ROUTINE(0x008000, Spr_ReleaseFrame, (u16* d0, u16* d2, u32* a0)) { (void)d0, (void)d2, (void)a0, note(0x008000); }
QZ_ROUTINE(0x007B50, Spr_AddFront, (u32* d0, u16* d1, u16 d4, u16 d5, u16 d6, u32* a0, qz::Flags* cc))
{
    (void)d0, (void)d1, (void)d4, (void)d5, (void)d6, (void)a0, (void)cc;
    note(0x007B50);
}
QZ_ROUTINE(0x007B1C, Spr_AddBack, (u16* d0, u32* d1, u16 d4, u16 d5, u16 d6, u32 a0, u32 a1, qz::Flags* cc))
{
    (void)d0, (void)d1, (void)d4, (void)d5, (void)d6, (void)a0, (void)a1, (void)cc;
    note(0x007B1C);
}

// ---- objects and waves -----------------------------------------------------
QZ_ROUTINE_NZ(0x008A08, Obj_New, (u32* d0, u32* a0, u32* a1, u32* a6))
{
    (void)a1;
    note(0x008A08);
    // The block's first long is set to the value in A0; D0 is -1 and A6 is unchanged on a short
    // pool.
    const std::uint32_t b = take(1);
    *d0 = b == 0 ? 0xFFFFFFFF : 0;
    if (b == 0) return;
    mem_write32(b, *a0);
    *a6 = b;
}
QZ_ROUTINE_NZ(0x0089CA, Obj_NewClear, (u32* d0, u32 a0, u32* a6))
{
    note(0x0089CA);
    const std::uint32_t b = take(1);
    *d0 = b == 0 ? 0xFFFFFFFF : 0;
    if (b == 0) return;
    // Bytes 8 to 89 of the 90-byte block are zeroed and the first long is set to A0; bytes 4 to 7
    // keep whatever they held.
    qz::mem_set(qz::host(b + 8), 0, 82);
    mem_write32(b, a0);
    *a6 = b;
}
QZ_ROUTINE_NZ(0x008912, Obj_NewMulti, (u32* d0, u16* d1, u16* d7, u32* a0, u32* a1, u32* a2, u32* a6))
{
    (void)d1, (void)a1, (void)a2;
    note(0x008912);
    // Takes D7 consecutive blocks. For each block after the first, the low word of its address
    // goes into the first block at offset 6 + 2k: for D7 = 3, b+8 holds block 1's and b+10 holds
    // block 2's.
    const std::uint32_t b = take(*d7);
    *d0 = b == 0 ? 0xFFFFFFFF : 0;
    if (b == 0) return;
    mem_write32(b, *a0);
    for (int k = 1; k < *d7; ++k) mem_write16(b + 6 + 2 * std::uint32_t(k), u16(b + 90 * std::uint32_t(k)));
    *a6 = b;
}
QZ_ROUTINE(0x008ABE, Obj_UnlinkFree, (u32* a0, u32* a1, u32 a6, qz::Flags* cc))
{
    (void)a0, (void)a1, (void)a6, (void)cc, note(0x008ABE);
}
QZ_ROUTINE(0x008A3A, Obj_UnlinkFreeWithBlocks, (u32* a0, u32* a1, u32 a6))
{
    (void)a0, (void)a1, (void)a6, note(0x008A3A);
}

namespace {
// A logged spawn of a script actor with its script and owner id; false
// when the pool is short.
bool script_actor(u32 address, u16 owner, u32 script, u32* d0, u32* a3, u32* a4, u32* a5, u32* a6)
{
    // The entry is logged before the pool is checked, so a failed spawn still shows in the log and
    // in entries_of.
    note(address);
    if (!actor(d0, a3, a4, a5, a6)) return false;
    // The script-state block resumes at the script passed in A2; the owner id is 10 for enemies
    // and 11 for bosses.
    at<Vm2Block>(*a4)->resume = script;
    at<Vm2Obj>(*a6)->owner_id = owner;
    return true;
}
}  // namespace

QZ_ROUTINE(0x008DB6, Obj_SpawnEnemy,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32 a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d1, (void)d4, (void)d5, (void)d7, (void)a0;
    script_actor(0x008DB6, 10, a2, d0, a3, a4, a5, a6);
}
QZ_ROUTINE(0x008DD0, Obj_SpawnEnemyOrQuit,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32 a2, u32* a3, u32* a4, u32* a5, u32* a6,
            qz::Flags* cc))
{
    (void)d1, (void)d4, (void)d5, (void)d7, (void)a0, (void)cc;
    // On a full pool the dropped return address makes this spawn return straight to the caller of
    // the entry that called it, so that entry's remaining code is skipped.
    if (!script_actor(0x008DD0, 10, a2, d0, a3, a4, a5, a6)) qz::flow::drop_return();
}
QZ_ROUTINE(0x008EFA, Obj_SpawnScriptedOrQuit,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d1, (void)d4, (void)d5, (void)d7, (void)a0;
    note(0x008EFA);
    // Same abandon-on-failure as the enemy OrQuit spawn, but without setting a script or an owner.
    if (!actor(d0, a3, a4, a5, a6)) qz::flow::drop_return();
}
QZ_ROUTINE(0x008E58, Obj_SpawnBoss,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32 a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d1, (void)d4, (void)d5, (void)d7, (void)a0;
    script_actor(0x008E58, 11, a2, d0, a3, a4, a5, a6);
}
QZ_ROUTINE(0x008F08, Obj_SpawnScripted,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d1, (void)d4, (void)d5, (void)d7, (void)a0;
    note(0x008F08);
    // The actor's result is not checked; D0 stays as actor set it, 0 or -1.
    actor(d0, a3, a4, a5, a6);
}
QZ_ROUTINE(0x010E0A, Coll_SetFlatFloor, (u16 d0, qz::Flags* cc)) { (void)d0, (void)cc, note(0x010E0A); }
// A native's script continuation: the address it went on at, in A2.
QZ_ROUTINE(0x0007FE, VM2_Enter, (u32* a2, u32* a0))
{
    (void)a0;
    *a2 = qz::flow::return_address();
    qz::flow::drop_return();
    note(0x0007FE);
    // The logged snapshot is patched so that entry_of(0x0007FE).a[2] gives the continuation.
    stand_ins().log.back().cpu.a[2] = *a2;
}
QZ_ROUTINE(0x008E5A, Obj_SpawnBossN,
           (u32* d0, u16* d1, u16 d4, u16 d5, u16* d7, u32* a0, u32 a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d1, (void)d4, (void)d5, (void)a0;
    // The blocks beyond the first four are taken only after the actor succeeded. take fails
    // without effect if too few remain.
    if (script_actor(0x008E5A, 11, a2, d0, a3, a4, a5, a6)) take(*d7 - 4);
}
QZ_ROUTINE(0x008F0E, Obj_Spawn,
           (u32* d0, u16* d1, u16 d4, u16 d5, u16* d7, u32* a0, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d1, (void)d4, (void)d5, (void)a0;
    note(0x008F0E);
    // The full D7 count is checked up front, so the spawn gets all of its blocks or none of them.
    if (stand_ins().blocks_free < *d7) {
        *d0 = 0xFFFFFFFF;
        return;
    }
    actor(d0, a3, a4, a5, a6);
    take(*d7 - 4);
}
// A V-int object from the pool's next block.
QZ_ROUTINE_NZ(0x008BB8, VIntObj_NewIdle, (u32* d0, u32* a0, u32* a1, u32* a6))
{
    (void)a0, (void)a1;
    note(0x008BB8);
    const std::uint32_t b = take(1);
    *d0 = b == 0 ? 0xFFFFFFFF : 0;
    if (b != 0) *a6 = b;
}
QZ_ROUTINE(0x0091F2, Fx_RunScript,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a0, (void)a1, (void)a2;
    (void)a3, (void)a4, (void)a5, (void)a6;
    note(0x0091F2);
    *d4 = *d5 = *d6 = 0xDEADBEEF;  // the effect run leaves them changed
}
// The 3D kit without its arithmetic: a point's words as they stand (the
// projection's depth word is the record's z), logged.
QZ_ROUTINE(0x0154A6, Rot3D_BuildMatrix, (u32* d0, u32* d1, u32* d2, u32* d3, u32 a0, u32* a2, u32* a3, u32* a4))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)a0, (void)a2, (void)a3, (void)a4;
    note(0x0154A6);
}
QZ_ROUTINE(0x0153CE, Rot3D_ProjectPoint, (u32* d0, u32* d1, u32* d4, u32* d5, u32* d7, u32 a0, u32* a1))
{
    (void)d0, (void)d1, (void)a0;
    note(0x0153CE);
    *d4 = u32(s32(s16(mem_read16(*a1))));
    *d5 = u32(s32(s16(mem_read16(*a1 + 2))));
    *d7 = mem_read16(*a1 + 4);
    *a1 += 6;
}
QZ_ROUTINE(0x01543E, Rot3D_TransformPoint, (u32* d0, u32* d1, u32* d4, u32* d5, u32* d7, u32 a0, u32* a1))
{
    (void)d0, (void)d1, (void)a0;
    note(0x01543E);
    *d4 = 0x10000u | mem_read16(*a1);
    *d5 = 0x20000u | mem_read16(*a1 + 2);
    *d7 = 0x30000u | mem_read16(*a1 + 4);
    *a1 += 6;
}
QZ_ROUTINE(0x007A4A, Spr_AddSorted,
           (u16* d0, u32* d1, u32* d2, u16 d4, u16 d5, u16 d6, u16 d7, u32 a0, u32 a1, u32 a2, qz::Flags* cc))
{
    (void)d0, (void)d1, (void)d2, (void)d4, (void)d5, (void)d6, (void)d7, (void)a0, (void)a1, (void)a2, (void)cc;
    note(0x007A4A);
}
QZ_ROUTINE_R(0x008780, ObjPool_Clear, (u32 a0), u32, d0)
{
    note(0x008780);
    // Zeroes 45 words, that is 90 bytes, from A0, and answers D0 = 0.
    for (u32 k = 0; k < 90; k += 2) mem_write16(a0 + k, 0);
    return 0;
}
// Z as stand_ins().knock_took says.
QZ_ROUTINE(0x010614, EnemyAtk_HitKnock,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32 a2, u32 a3,
            u32* a4, u32 a5, u32* a6, qz::Flags* cc))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a0, (void)a2, (void)a3;
    (void)a4, (void)a5, (void)a6;
    note(0x010614);
    *cc = qz::Flags{cc->x, false, stand_ins().knock_took, false, false};
}
QZ_ROUTINE(0x0091F0, Fx_RunScriptArg,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a0, (void)a1;
    (void)a3, (void)a4, (void)a5, (void)a6;
    note(0x0091F0);
    *a2 += 4;
}
// The tint step's level as stand_ins().tint_level says.
QZ_ROUTINE_R_NZ(0x00AD14, Tint_StepLine3, (u32* d1), u8, d0)
{
    (void)d1;
    note(0x00AD14);
    return stand_ins().tint_level;
}
QZ_ROUTINE(0x00930C, Wave_EndAll, ()) { note(0x00930C); }
QZ_ROUTINE_NZ(0x00932E, Wave_Start, (u32* d0, u32* a0, u32* a1, u32 a5, u16 d4, u16 d5, u32* a6))
{
    (void)d0, (void)a0, (void)a1, (void)a5, (void)d4, (void)d5, (void)a6;
    note(0x00932E);
}

// ---- the scene's airborne terrain routine ----------------------------------
QZ_ROUTINE(0x051000, T_Terrain, ())
{
    note(0x051000);
    // The terrain hook runs only if a test set one.
    if (stand_ins().on_terrain) stand_ins().on_terrain();
}

QZ_ROUTINE(0x051020, T_Caller, ())
{
    // The flag is set whenever the call comes back here, either through the target's own return or
    // because a spawn it called dropped the target's return address. It stays false only if
    // control never comes back to this routine.
    qz::flow::call(stand_ins().caller_target);
    stand_ins().caller_resumed = true;
}
