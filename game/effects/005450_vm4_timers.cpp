// Effect timers, counters and tickers, and the tests of a position against
// the view.
//
// The timer (+22) counts down signed and runs out when its old value is 1
// or below; the counter (+25) counts down as a byte and runs out at 1 or 0
// (wrapping to 255); the ticker adds its step (+27) to its phase (+26) and
// passes when the byte add carries.
#include "enhance/widescreen.h"
#include "game/effects/effects.h"
#include "game/motion/m68k_math.h"
#include "game/world/world.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_kill = 0x005406;

// One count of the timer; true when it ran out.
bool timer_runs_out(u32 a6)
{
    auto& t = VM4_FIELD(a6, timer);
    const s16 old = t;
    t = s16(u16(old) - 1);
    return old <= 1;
}

bool counter_runs_out(u32 a6)
{
    auto& c = VM4_FIELD(a6, counter);
    const u8 old = c;
    c = u8(old - 1);
    return old <= 1;
}

// One tick: D0.b = the step; the flags are the byte add's. True when it
// carried.
bool tick(u32 a6, u32* d0, qz::Flags* cc)
{
    const u8 step = VM4_FIELD(a6, ticker_step), phase = VM4_FIELD(a6, ticker_phase);
    *d0 = (*d0 & 0xFFFFFF00u) | step;
    const unsigned sum = unsigned(phase) + step;
    const u8 r = u8(sum);
    VM4_FIELD(a6, ticker_phase) = r;
    const bool carry = sum > 0xFF;
    const bool overflow = ((~(phase ^ step) & (phase ^ r)) & 0x80) != 0;
    if (cc) *cc = qz::Flags{carry, (r & 0x80) != 0, r == 0, overflow, carry};
    return carry;
}

// The branch through the rel16 word at A4, or the step past it.
void branch_if(bool taken, u32* a4, u32* a0 = nullptr)
{
    if (!taken) *a4 += 2;
    else *a4 = vm4_rel(*a4);
    if (a0) vm4_dispatch(a4, a0);
    else vm4_dispatch(a4);
}

// Timer := base + a draw below range (range 0 gives base); D0.w the sum.
u16 random_timer(u32* d0, u32* a4)
{
    m68k::set_low(*d0, vm4_take(a4));
    hc_Rand_Below(d0);
    m68k::set_low(*d0, u16(*d0 + vm4_take(a4)));
    return u16(*d0);
}

}  // namespace

QZ_ROUTINE(0x005450, Op4_SetTimer, (u32* a4, u32 a6))
{
    VM4_FIELD(a6, timer) = s16(vm4_take(a4));
    vm4_dispatch(a4);
}

QZ_ROUTINE(0x005458, Op4_SetTimerRandom, (u32* d0, u32* a4, u32 a6))
{
    VM4_FIELD(a6, timer) = s16(random_timer(d0, a4));
    vm4_dispatch(a4);
}

QZ_ROUTINE(0x005468, Op4_ChildSetTimer, (u32* a4, u32 a5))
{
    VM4_FIELD(a5, timer) = s16(vm4_take(a4));
    vm4_dispatch(a4);
}

// The flags are the store's: N and Z of the word, V and C clear.
QZ_ROUTINE(0x005470, Op4_ChildSetTimerRandom, (u32* d0, u32* a4, u32* a0, u32 a5, qz::Flags* cc))
{
    const u16 t = random_timer(d0, a4);
    VM4_FIELD(a5, timer) = s16(t);
    *cc = qz::Flags{cc->x, (t & 0x8000) != 0, t == 0, false, false};
    vm4_dispatch(a4, a0);
}

QZ_ROUTINE(0x005480, Op4_TimerBranchOut, (u32* a4, u32* a0, u32 a6)) { branch_if(timer_runs_out(a6), a4, a0); }

// The loop's body runs again while the timer lasts.
QZ_ROUTINE(0x00548C, Op4_TimerLoop, (u32* a4, u32 a6))
{
    branch_if(!timer_runs_out(a6), a4);
}

QZ_ROUTINE(0x00549A, Op4_SetCounterTicker, (u32* d0, u32* a4, u32 a6))
{
    m68k::set_low(*d0, vm4_take(a4));
    VM4_FIELD(a6, counter) = u8(*d0);
    const u16 ticker = vm4_take(a4);
    VM4_FIELD(a6, ticker_phase) = u8(ticker >> 8);
    VM4_FIELD(a6, ticker_step) = u8(ticker);
    vm4_dispatch(a4);
}

QZ_ROUTINE(0x0054A8, Op4_SetTicker, (u32* a4, u32 a6))
{
    const u16 ticker = vm4_take(a4);
    VM4_FIELD(a6, ticker_phase) = u8(ticker >> 8);
    VM4_FIELD(a6, ticker_step) = u8(ticker);
    vm4_dispatch(a4);
}

QZ_ROUTINE(0x0054B0, Op4_CounterKillOut, (u32* a4, u32 a6))
{
    if (counter_runs_out(a6)) return qz::flow::jump(k_kill);
    vm4_dispatch(a4);
}

QZ_ROUTINE(0x0054BC, Op4_CounterBranchOut, (u32* a4, u32* a0, u32 a6)) { branch_if(counter_runs_out(a6), a4, a0); }

// A tick that does not pass ends the turn with the next one starting on
// this word again (the store's flags: N and Z of the address).
QZ_ROUTINE(0x0054CA, Op4_WaitTicker, (u32* d0, u32* a4, u32* a0, u32 a6, qz::Flags* cc))
{
    if (tick(a6, d0, cc)) return vm4_dispatch(a4, a0);
    *a4 -= 2;
    VM4_FIELD(a6, resume) = *a4;
    *cc = qz::Flags{cc->x, (*a4 & 0x80000000u) != 0, *a4 == 0, false, false};
}

QZ_ROUTINE(0x0054DE, Op4_TickerLoop, (u32* d0, u32* a4, u32* a0, u32 a6))
{
    branch_if(!tick(a6, d0, nullptr), a4, a0);
}

// Operands min, max, rel16: D5's screen line outside min..max (inclusive,
// signed) branches.
QZ_ROUTINE(0x005520, Op4_BranchScreenYOutside, (u16* d0, u16 d5, u32* a4, u32* a0))
{
    *d0 = u16(d5 - u16(u32(CameraY()) >> 16));
    const s16 line = s16(*d0), lo = s16(vm4_word(*a4)), hi = s16(vm4_word(*a4 + 2));
    *a4 += 4;
    branch_if(line < lo || line > hi, a4, a0);
}

// (D4, D5) outside the view and its 24-pixel margin, widened left and
// right for the wide view, kills: one unsigned compare an axis.
QZ_ROUTINE(0x00555A, Op4_KillOffScreen, (u16* d0, u16 d4, u16 d5, u32* a4))
{
    const u16 l = u16(ws_win_left()), r = u16(ws_win_right());
    *d0 = u16(d4 - u16(CullOriginX()) + l);
    if (*d0 >= u16(l + r + 368)) return qz::flow::jump(k_kill);
    *d0 = u16(d5 - u16(CullOriginY()));
    if (*d0 >= 272) return qz::flow::jump(k_kill);
    vm4_dispatch(a4);
}
