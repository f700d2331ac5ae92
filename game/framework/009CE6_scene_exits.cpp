// Scene exits: the frame callbacks that end a scene and the routines that
// install them. Scene and section loops never return by themselves; the
// last callback of every chain waits for the exit fade to arrive and then
// drops the return levels of the frame end and of the scene's loop, so its
// own return lands in the runner that called the scene, which reads
// SceneExit.
//
// Chains: an end timer (black or white) counts frames, then the fade-out
// starts, then the wait for it; the game-over watch of stage sections
// starts a 120-frame timer with exit code 2; the wait for the players to
// walk off a cleared section counts down, then the fade-out.
#include "game/framework/framework.h"
#include "game/hud/hud.h"
#include "game/players/players.h"
#include "game/video/video.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_cb_end_timer = 0x009D08;
constexpr u32 k_cb_end_timer_white = 0x009D38;
constexpr u32 k_cb_wait_fade_exit = 0x009D54;
constexpr u32 k_fade_out_exit = 0x009D0E;
constexpr u32 k_start_end_timer = 0x009CFA;

// A player's actor: +10 the short address of its script block, whose +36
// is script variable 1 (bit 12: the player's walk-off is done).
constexpr u32 k_obj_script_block = 10;
constexpr u32 k_block_var1 = 36;
constexpr u16 k_walked_off = 0x1000;

constexpr u32 short_address(u16 a) { return u32(s32(s16(a))); }

// N, Z, V and C cleared; X kept.
void clear_nzvc(qz::Flags* cc) { *cc = qz::Flags{cc->x, false, false, false, false}; }

// Operands of the actor-script end operations: exit code, delay.
struct EndOperands {
    qz::mem<u16> exit_code;
    qz::mem<u16> delay;
};

// The exit fade's target noted, and the wait for it installed.
void await_exit_fade()
{
    ExitFadeTarget() = u8(FadeTarget());
    FrameCallbackFn() = k_cb_wait_fade_exit;
}

// Player 1's or 2's script variable 1 with the register traffic of the
// getters: Z alone when the player is absent.
void player_var1(int player, u16* d0, u32* d1, u32* a4, qz::Flags* cc)
{
    const PlayerRec& rec = PlayerRecOf(player);
    if (!(rec.flags & k_player_present)) {
        *cc = qz::Flags{cc->x, false, true, false, false};
        return;
    }
    const u32 object = short_address(rec.object);
    *a4 = short_address(*at<const qz::mem<u16>>(object + k_obj_script_block));
    *d0 = *at<const qz::mem<u16>>(*a4 + k_block_var1);
    *d1 = 1;
    clear_nzvc(cc);
}

}  // namespace

QZ_ROUTINE(0x009CE6, SceneCb_None, ()) {}

// An actor-script operation: the exit code and the end timer, unless an
// exit code is already set (a skip came first).
QZ_ROUTINE(0x009CE8, Scene_EndAfterDelay, (u16* d0, u32* a2, qz::Flags* cc))
{
    const EndOperands& op = *at<const EndOperands>(*a2);
    if (const u16 code = SceneExit(); code != 0) {
        *a2 += 4;
        const u16 r = u16(code - 1);
        const bool overflow = (code & ~r & 0x8000) != 0;  // only $8000 - 1 overflows
        *cc = qz::Flags{cc->x, (r & 0x8000) != 0, r == 0, overflow, false};
        return;
    }
    SceneExit() = op.exit_code.get();
    *d0 = op.delay;
    *a2 += 4;
    hc_Scene_StartEndTimer(*d0);
    clear_nzvc(cc);
}

QZ_ROUTINE(0x009CFA, Scene_StartEndTimer, (u16 d0))
{
    SceneEndTimer() = s16(d0);
    FrameCallbackFn() = k_cb_end_timer;
}

// With n in the timer the fade starts in the (n + 1)-th frame.
QZ_ROUTINE(0x009D08, SceneCb_EndTimer, ())
{
    SceneEndTimer() = s16(SceneEndTimer() - 1);
    if (SceneEndTimer() < 0) qz::flow::jump(k_fade_out_exit);
}

QZ_ROUTINE(0x009D0E, Scene_FadeOutExit, (qz::Flags* cc))
{
    qz::Flags fade = *cc;
    Fade_StartOutBlack(&fade);
    await_exit_fade();
    clear_nzvc(cc);
}

// As the black variant, but it overwrites an exit code already set.
QZ_ROUTINE(0x009D24, Scene_EndAfterDelayWhite, (u16* d0, u32* a2, qz::Flags* cc))
{
    const EndOperands& op = *at<const EndOperands>(*a2);
    SceneExit() = op.exit_code.get();
    *d0 = op.delay;
    *a2 += 4;
    SceneEndTimer() = s16(*d0);
    FrameCallbackFn() = k_cb_end_timer_white;
    clear_nzvc(cc);
}

QZ_ROUTINE(0x009D38, SceneCb_EndTimerWhite, ())
{
    SceneEndTimer() = s16(SceneEndTimer() - 1);
    if (SceneEndTimer() >= 0) return;
    Fade_StartOutWhite();
    await_exit_fade();
}

// Runs every frame until the palette the last V-int sent is at the exit
// fade's target (writing the target and the step delay again each time),
// then leaves the scene. VIntLock stays 1 until the next scene's first
// frame end.
QZ_ROUTINE(0x009D54, SceneCb_WaitFadeExit, (u8* d0, qz::Flags* cc))
{
    FadeDelayReload() = 2;  // a fade step every third V-int
    const u8 target = ExitFadeTarget();
    *d0 = target;
    FadeTarget() = s8(target);
    const u8 shown = u8(FadeShownLevel());
    const u8 r = u8(target - shown);
    if (r != 0) {
        const bool overflow = ((target ^ shown) & (target ^ r) & 0x80) != 0;
        *cc = qz::Flags{cc->x, (r & 0x80) != 0, false, overflow, shown > target};
        return;
    }
    VIntLock() = 1;
    clear_nzvc(cc);
    qz::flow::drop_return();  // the return into the frame end
    qz::flow::drop_return();  // the return into the scene's loop
}

// The stage sections' watch: with no player left the section ends in a
// fade to black 121 frames later, with exit code 2 (continue screen).
QZ_ROUTINE(0x009D72, SceneCb_CheckGameOver, (u16* d0))
{
    if (PlayerRecOf(0).flags & k_player_present) return;
    if (PlayerRecOf(1).flags & k_player_present) return;
    JoinLock() = 0xFF;
    SceneExit() = 2;
    *d0 = 120;
    qz::flow::jump(k_start_end_timer);
}

// The wait of a cleared section: the countdown runs only in frames in
// which every present player has walked off, and the fade to black starts
// when it reaches 0. Nothing happens while the countdown is 0 or nobody is
// present.
QZ_ROUTINE(0x009D96, SceneCb_WaitPlayersExit, (u32* d0, u32* d1, u32* a4))
{
    if (ExitCountdown() == 0) return;
    bool anyone = false;
    for (int player = 0; player < 2; ++player) {
        u16 var1 = u16(*d0);
        qz::Flags cc{};
        player_var1(player, &var1, d1, a4, &cc);
        *d0 = (*d0 & 0xFFFF0000) | var1;
        if (cc.z) continue;
        if (!(var1 & k_walked_off)) return;
        anyone = true;
    }
    if (!anyone) return;
    ExitCountdown() = u16(ExitCountdown() - 1);
    if (s16(ExitCountdown().get()) > 0) return;
    qz::flow::jump(k_fade_out_exit);
}

QZ_ROUTINE(0x009DC6, Player_GetP1Var1, (u16* d0, u32* d1, u32* a4, qz::Flags* cc))
{
    player_var1(0, d0, d1, a4, cc);
}

QZ_ROUTINE(0x009DE4, Player_GetP2Var1, (u16* d0, u32* d1, u32* a4, qz::Flags* cc))
{
    player_var1(1, d0, d1, a4, cc);
}
