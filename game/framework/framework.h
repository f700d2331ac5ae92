// The game framework's records and named work-RAM variables: the main loop's
// section bookkeeping, the new-game settings, the lock and state bytes that
// start-up seeds, the scene descriptors, the pad copies, and the frame
// protocol's and the scene exits' flags and counters. Every cell is
// big-endian game memory (qz::mem).
#pragma once
#include "runtime/game_mem.h"
#include "runtime/qz_types.h"

// One pair of a section list: the section just played and the one to run
// next. Only a pair whose both words are 0 ends a list.
struct SectionPair {
    qz::mem<u16> played;
    qz::mem<u16> next;
};
static_assert(sizeof(SectionPair) == 4);

// One record of the section table: a section id and its routine.
struct SectionEntry {
    qz::mem<u16> id;
    qz::mem<u32> routine;
};
static_assert(sizeof(SectionEntry) == 6);

// The new-game settings, written once by the main start.
struct GameSettingsRec {
    qz::mem<u16> debug_enable;    // the pause's way into the debug menu
    qz::mem<u16> new_game_flag;   // copied to $FFF634 at a new game
    qz::mem<u16> credits;         // credits of a new game
    qz::mem<u16> weapon_kind;     // every player's first weapon
    qz::mem<u16> weapon_level;    // and its level
    qz::mem<u16> lives;           // every player's lives
    qz::mem<u16> unused_61a;
    qz::mem<u16> unused_61c;
    qz::mem<u16> enemy_energy;    // 8.8 energy factors
    qz::mem<u16> boss_energy;
};
static_assert(sizeof(GameSettingsRec) == 20);

// The section being played or just played: stage in the high byte, section
// in the low byte; 1-4 are the stage openings, 0 none yet.
inline qz::mem<u16>& SectionId() { return *at<qz::mem<u16>>(0xFFF602); }
// The code the last scene or section left: 0 ended by itself, 1 Start,
// 2 all players out.
inline qz::mem<u16>& SceneExit() { return *at<qz::mem<u16>>(0xFFF608); }
inline GameSettingsRec& GameSettings() { return *at<GameSettingsRec>(0xFFF60E); }
// Non-zero: the pause opens the debug menu. Start-up clears it and no
// routine sets it; only an outside write to work RAM does.
inline qz::mem<u16>& DebugEnable() { return GameSettings().debug_enable; }
// The random state: a word and a long.
inline qz::mem<u16>& RandStateWord() { return *at<qz::mem<u16>>(0xFFF5FC); }
inline qz::mem<u32>& RandStateLong() { return *at<qz::mem<u32>>(0xFFF5FE); }
// Non-zero: the V-int handler returns at once.
inline qz::mem<u8>& VIntLock() { return *at<qz::mem<u8>>(0xFFF6FC); }
// Non-zero: music requests are ignored.
inline qz::mem<u8>& MusicLock() { return *at<qz::mem<u8>>(0xFFF6FE); }
// The player who last pressed Start (1 or 2).
inline qz::mem<u8>& StartPlayer() { return *at<qz::mem<u8>>(0xFFF6FF); }
// The player select's character choice, 0 or $FF: non-zero, player 1 plays
// Tavik (and player 2 Drelk).
inline qz::mem<u8>& HeroChoice() { return *at<qz::mem<u8>>(0xFFF700); }
// $FF from the start of the background task until its block is decoded.
inline qz::mem<u8>& BgTaskBusy() { return *at<qz::mem<u8>>(0xFFF4BC); }
// Non-zero: the background task is running (parked by the V-int).
inline qz::mem<u8>& BgTaskRunning() { return *at<qz::mem<u8>>(0xFFF4BD); }
// The background task's registers, one long each: D0 (the task's SR in its
// low word), D1, D2, D6, D7, A0-A3, and A4, where the task goes on.
inline qz::mem<u32>* BgTaskContext() { return at<qz::mem<u32>>(0xFFE066); }
// Just past the output of the last Lz block decoded to its end.
inline qz::mem<u32>& LzEnd() { return *at<qz::mem<u32>>(0xFFE08E); }
// Non-zero: no scene can be skipped.
inline qz::mem<u8>& SceneSkipLock() { return *at<qz::mem<u8>>(0xFFF701); }

// A scene's descriptor in ROM, read by every scene set-up.
struct SceneDesc {
    qz::mem<u16> section;           // SectionId of the scene; 0 leaves it
    qz::mem<u16> art_blocks;        // sprite art-cache blocks of 16 tiles
    qz::mem<u32> vdp_regs;          // the scene's VDP register table
    qz::mem<u32> setup;             // the scene's own set-up routine (low 24 bits)
    qz::mem<u16> dma_budget;        // per-frame DMA budget
    qz::mem<u16> sprite_attr;       // sprite attribute word of the scene's actors
    qz::mem<u8> shadow_hilite;      // non-zero: shadow/highlight
    qz::mem<u8> left_column_mask;   // non-zero: mask the left screen column
};
static_assert(sizeof(SceneDesc) == 18);

// A stage section's descriptor: the scene part, then the play area, the
// players' panel words and start positions relative to the camera, the
// join point, the section mode, the terrain routines and the camera.
struct StageDesc {
    SceneDesc scene;
    qz::mem<s16> area_left, area_right, area_top, area_bottom;
    qz::mem<s16> p1_panel_x, p1_panel_y;  // less 8
    qz::mem<s16> p2_panel_x, p2_panel_y;  // less 212 and 8
    qz::mem<s16> p1_x, p1_y, p2_x, p2_y;
    qz::mem<u16> join_x, join_y;
    qz::mem<u16> section_mode;
    qz::mem<u32> terrain_air, terrain_ground;
    qz::mem<s16> camera_x, camera_y;
};
static_assert(sizeof(StageDesc) == 60);

// A pad's four bytes (bit 7 Start ... bit 0 Up, 1 = pressed).
struct PadRec {
    qz::mem<u8> held;
    qz::mem<u8> previous;
    qz::mem<u8> pressed;   // held now, not before
    qz::mem<u8> released;  // held before, not now
};
static_assert(sizeof(PadRec) == 4);
// The pad records of player 1 and player 2 as the finished-frame reads
// leave them, and the game's copies (which the busy-frame reads update too).
inline constexpr u32 k_pad_rec = 0xFFF624;
inline constexpr u32 k_pad_copy = 0xFFF62C;
inline PadRec* PadRecs() { return at<PadRec>(k_pad_rec); }
inline PadRec* PadCopy() { return at<PadRec>(k_pad_copy); }
// The song last started (0 = silence).
inline qz::mem<u16>& CurrentSong() { return *at<qz::mem<u16>>(0xFFF622); }

// The frame protocol's flags and counters.
// $FF when the V-int handler's full path has run; cleared before each wait.
inline qz::mem<u8>& VIntDone() { return *at<qz::mem<u8>>(0xFFF6FA); }
// $FF while the frame's logic runs: the V-int handler takes its short path.
inline qz::mem<u8>& FrameBusy() { return *at<qz::mem<u8>>(0xFFF6FB); }
// Vertical interrupts taken; never reset after start-up.
inline qz::mem<u32>& VIntCount() { return *at<qz::mem<u32>>(0xFFF5F8); }
// Frames ended since the scene's set-up.
inline qz::mem<u32>& FrameCount() { return *at<qz::mem<u32>>(0xFFE02E); }
// The scene's frame callback, called once per frame end (by its address
// through the dispatcher of the same name).
inline qz::mem<u32>& FrameCallbackFn() { return *at<qz::mem<u32>>(0xFFF604); }
// Inverted every frame: an every-other-frame phase.
inline qz::mem<u8>& FrameToggle() { return *at<qz::mem<u8>>(0xFFF4B6); }
// + $40 every frame: frames modulo 4 in its top two bits.
inline qz::mem<u8>& FrameCycle() { return *at<qz::mem<u8>>(0xFFF4B7); }
// Non-zero: every frame lasts two more vertical interrupts.
inline qz::mem<u8>& SlowMotion() { return *at<qz::mem<u8>>(0xFFF4F0); }
// Non-zero: the world step runs the free camera instead.
inline qz::mem<u8>& FreeCamera() { return *at<qz::mem<u8>>(0xFFF4F1); }

// Scene exits.
// Frames left before an end timer starts the fade-out.
inline qz::mem<s16>& SceneEndTimer() { return *at<qz::mem<s16>>(0xFFE034); }
// The fade target saved when the exit fade starts.
inline qz::mem<u8>& ExitFadeTarget() { return *at<qz::mem<u8>>(0xFFF4B8); }
// Frames that must pass before Start can skip the scene.
inline qz::mem<s16>& SceneSkipDelay() { return *at<qz::mem<s16>>(0xFFE032); }

// Stores 16,384 zero longs over all of work RAM.
inline void fw_clear_work_ram()
{
    for (u32 a = 0xFF0000; a < 0x1000000; a += 4) *at<qz::mem<u32>>(a) = 0;
}

// The steps the scene routines share (written once, with the logo scenes):
// the plain set-up from the descriptor, the job script up to its first
// yield, directors spawned at the position the set-up left in D4, D5, and
// the jump into a scene loop. A scene routine takes no registers as such;
// these steps work on a copy of the register file as the scene's caller
// left it, so that what one step leaves reaches the next.
struct SceneRegs {
    u32 d[8];
    u32 a[7];
};
SceneRegs scene_load();
void scene_store(const SceneRegs& r);
void scene_setup(SceneRegs& r, u32 desc, u32 job);
// A spawn routine of the Obj_SpawnEnemy binding.
using SceneSpawnFn = void (*)(u32*, u16*, u16, u16, u32*, u32*, u32*, u32*, u32*, u32*, u32*);
void scene_spawn(SceneRegs& r, SceneSpawnFn fn);
// The text font at a tile word (D0's low word), for the scene's text map.
void scene_font(SceneRegs& r, u16 tile);
// The scene goes on in a loop in place of its routine.
void scene_enter_loop(const SceneRegs& r, u32 loop);
// A scene of the plain shape: set-up, job, one director, loop.
void scene_plain(u32 desc, u32 job, SceneSpawnFn director, u32 loop);
// The body of a spawn routine: the actor runs the script at A2 (owner id
// 10, or 11 for a boss).
void scene_spawn_actor(u32 script, bool boss, u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2,
                       u32* a3, u32* a4, u32* a5, u32* a6);
// The actor's script goes on at a fixed address after a native step (the
// address is pushed as the return address of the script entry); the step
// does not return.
void scene_script_at(u32 address);

// The scene loops' entries.
inline constexpr u32 k_loop_skippable_delayed = 0x047C64;
inline constexpr u32 k_loop_skippable = 0x047C6A;
inline constexpr u32 k_loop_skippable_keep_mode = 0x047C70;
inline constexpr u32 k_loop_unskippable = 0x047CB0;
inline constexpr u32 k_loop_unskippable_keep_mode = 0x047CB6;

// A word register view: the low word changes, the high word stays.
struct LowWord {
    explicit LowWord(u32& r) : reg(r), v(u16(r)) {}
    ~LowWord() { reg = (reg & 0xFFFF0000u) | v; }
    LowWord(const LowWord&) = delete;
    LowWord& operator=(const LowWord&) = delete;
    u16* operator&() { return &v; }
    u32& reg;
    u16 v;
};

// One colour channel of the title's fade-in.
struct TitleFadeChannel {
    qz::mem<u16> delay;    // frames before the first step
    qz::mem<u16> counter;  // frames to the next step
    qz::mem<s16> level;    // brightness, counting up by 2 to 0
    qz::mem<u32> params;   // the channel's parameter block in the ROM
};
static_assert(sizeof(TitleFadeChannel) == 10);

// The title's fade-in object.
struct TitleFadeObj {
    qz::mem<u32> handler;
    qz::mem<u16> prev, next;
    qz::mem<u16> unnamed_8;
    qz::mem<u32> palette_base;  // the title's colours
    TitleFadeChannel channel[7];
};
static_assert(sizeof(TitleFadeObj) == 84);

// A story scene's camera actor: a VM2 actor (Vm2Obj) with a counter of the
// scene's own and the searchlight's drift.
struct StoryCamObj {
    unsigned char unnamed_0[42];
    qz::mem<u16> counter;        // +42 the searchlight's phase, the monitors' alarm
    unsigned char unnamed_44[18];
    qz::mem<s16> x;              // +62 whole pixels
    qz::mem<u16> x_frac;
    qz::mem<s16> y;              // +66
    qz::mem<u16> y_frac;
    qz::mem<u32> drift;          // +70 16.16, the searchlight's
    unsigned char unnamed_74[4];
    qz::mem<u16> drawn_x;        // +78 the sprite's drawn position
    qz::mem<u16> drawn_y;
    unsigned char unnamed_82[8];
};
static_assert(sizeof(StoryCamObj) == 90);

// The debug free camera's cursor, $FFF418-$FFF437.
struct DebugCursorRec {
    qz::mem<u16> pad;           // low word of the PadCopy that drives it
    qz::mem<u32> x, y;          // 16.16 world pixels
    qz::mem<u32> speed;         // 16.16 pixels a frame
    qz::mem<u16> x16, y16;      // the position rounded down to 16
    qz::mem<u16> scratch;       // a value being shown
    qz::mem<u32> dist_x;        // the cursor plus the triggers' distances
    qz::mem<u32> dist_y;
    qz::mem<u16> cursor_frame;  // sprite frames last made current
    qz::mem<u16> digit_frame;
};
static_assert(sizeof(DebugCursorRec) == 0xFFF438 - 0xFFF418);
inline constexpr u32 k_debug_cursor = 0xFFF418;
inline DebugCursorRec& DebugCursor() { return *at<DebugCursorRec>(k_debug_cursor); }
