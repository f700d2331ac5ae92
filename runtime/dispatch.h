// Dispatchers: calls through the runtime to a routine whose 68000 address is
// known only at run time (taken from a script, an object or a table), with
// each kind of call's fixed register traffic. A register passed by pointer
// (u32*, or u16* for a word) goes in and comes back; an "in" register goes
// in only (a value, or a record pointer given as its 68000 address); a
// pointer register (T**) goes in through qz::addr and comes back through
// qz::host. Those that answer a bool give the Z flag after the call.
#pragma once
#include <type_traits>

#include "runtime/bridge.h"

namespace qz::dispatch_detail {
// True for u32, or for a pointer to a type that is neither a pointer nor arithmetic. So u32 and
// Rec* pass, while u32*, u16* and Rec** fail. An in-only parameter therefore never accepts a
// by-pointer register.
template <class T> inline constexpr bool is_in =
    std::is_same_v<T, u32> || (std::is_pointer_v<T> && !std::is_pointer_v<std::remove_pointer_t<T>>
        &&
                               !std::is_arithmetic_v<std::remove_pointer_t<T>>);
// True only for a pointer to a pointer: Rec** passes, while Rec*, u32* and u32 fail.
template <class T> inline constexpr bool is_ptr =
    std::is_pointer_v<T> && std::is_pointer_v<std::remove_pointer_t<T>>;
}  // namespace qz::dispatch_detail

// Passes all sixteen data and address registers by pointer and answers nothing. call_at takes the
// return type, then the source of the answer (R::NONE here), then the registers paired by position
// with the arguments after address.
inline void FlightFrameFn(u32 address, u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32*
    d6, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6)
{
    using R = qz::bridge::Reg;
    return qz::bridge::call_at<void, R::NONE, R::D0, R::D1, R::D2, R::D3, R::D4, R::D5, R::D6,
        R::D7, R::A0, R::A1, R::A2, R::A3, R::A4, R::A5, R::A6>(address, d0, d1, d2, d3, d4, d5, d6,
        d7, a0, a1, a2, a3, a4, a5, a6);
}

// The same call under the names its users know it by.
inline constexpr auto& ObjHandlerFn = FlightFrameFn;
// Like ObjHandlerFn, these bind to FlightFrameFn itself, so one change to its register list
// reaches all six names.
inline constexpr auto& AnimOpFn = FlightFrameFn;
inline constexpr auto& Op4CodeFn = FlightFrameFn;
inline constexpr auto& Op4TerrainFn = FlightFrameFn;
inline constexpr auto& Op4HitFn = FlightFrameFn;
inline constexpr auto& SpawnActionFn = FlightFrameFn;

// Same sixteen registers as FlightFrameFn, but A6 goes in only. TA6 defaults to u32 and is
// otherwise deduced from the argument, so a record pointer can be passed as it is.
template <class TA6 = u32>
inline bool ChildHandlerFn(u32 address, u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32*
    d6, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5, TA6 a6)
{
    // Passing a u32* for a6 deduces TA6 = u32*, which is stopped here because is_in rejects
    // pointers to arithmetic types.
    static_assert(qz::dispatch_detail::is_in<TA6>, "a6 goes in as a value or a record pointer");
    using R = qz::bridge::Reg;
    // With bool as the return type, R::CC names the flags as the source of the answer, in place of
    // the R::NONE that the void dispatchers give.
    return qz::bridge::call_at<bool, R::CC, R::D0, R::D1, R::D2, R::D3, R::D4, R::D5, R::D6, R::D7,
        R::A0, R::A1, R::A2, R::A3, R::A4, R::A5, R::A6>(address, d0, d1, d2, d3, d4, d5, d6, d7,
        a0, a1, a2, a3, a4, a5, a6);
}

// A2 goes as a typed pointer (T**), or as the whole register (u32*) for a
// caller that holds the script pointer as its 68000 address: the routine
// may leave any value in A2, which a typed pointer would take through
// qz::host.
template <class TA2>
inline void NativeFn(u32 address, u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6,
    u32* d7, u32* a0, u32* a1, TA2 a2, u32* a3, u32* a4, u32* a5, u32* a6)
{
    // is_ptr rejects u32*, because u32 is not itself a pointer, so the whole-register form needs
    // its own test.
    static_assert(qz::dispatch_detail::is_ptr<TA2> || std::is_same_v<TA2, u32*>,
                  "a2 is a typed pointer (T**) or the whole register (u32*)");
    using R = qz::bridge::Reg;
    return qz::bridge::call_at<void, R::NONE, R::D0, R::D1, R::D2, R::D3, R::D4, R::D5, R::D6,
        R::D7, R::A0, R::A1, R::A2, R::A3, R::A4, R::A5, R::A6>(address, d0, d1, d2, d3, d4, d5, d6,
        d7, a0, a1, a2, a3, a4, a5, a6);
}

// Of the address registers only A0, A1, A2, A4 and A6 take part. A3 and A5 have no parameter, so
// the caller neither supplies nor receives them.
template <class TA2, class TA4 = u32, class TA6 = u32>
inline void Slot2NativeFn(u32 address, u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32*
    d6, u32* d7, u32* a0, u32* a1, TA2 a2, TA4 a4, TA6 a6)
{
    static_assert(qz::dispatch_detail::is_ptr<TA2>, "a2 is a typed pointer (T**)");
    static_assert(qz::dispatch_detail::is_in<TA4>, "a4 goes in as a value or a record pointer");
    static_assert(qz::dispatch_detail::is_in<TA6>, "a6 goes in as a value or a record pointer");
    using R = qz::bridge::Reg;
    return qz::bridge::call_at<void, R::NONE, R::D0, R::D1, R::D2, R::D3, R::D4, R::D5, R::D6,
        R::D7, R::A0, R::A1, R::A2, R::A4, R::A6>(address, d0, d1, d2, d3, d4, d5, d6, d7, a0, a1,
        a2, a4, a6);
}

// Like FlightFrameFn, except that A5 travels as a typed pointer: in through qz::addr and back
// through qz::host.
template <class TA5>
inline void Op5NativeFn(u32 address, u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6,
    u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, TA5 a5, u32* a6)
{
    static_assert(qz::dispatch_detail::is_ptr<TA5>, "a5 is a typed pointer (T**)");
    using R = qz::bridge::Reg;
    return qz::bridge::call_at<void, R::NONE, R::D0, R::D1, R::D2, R::D3, R::D4, R::D5, R::D6,
        R::D7, R::A0, R::A1, R::A2, R::A3, R::A4, R::A5, R::A6>(address, d0, d1, d2, d3, d4, d5, d6,
        d7, a0, a1, a2, a3, a4, a5, a6);
}

// Only D0 to D2 and A6 take part; nothing else is supplied or received.
template <class TA6>
inline void Op6NativeFn(u32 address, u32* d0, u32* d1, u32* d2, TA6 a6)
{
    // A single Rec* fails here, since only a T** gives the dispatcher somewhere to write the
    // converted register back.
    static_assert(qz::dispatch_detail::is_ptr<TA6>, "a6 is a typed pointer (T**)");
    using R = qz::bridge::Reg;
    return qz::bridge::call_at<void, R::NONE, R::D0, R::D1, R::D2, R::A6>(address, d0, d1, d2, a6);
}

// All sixteen registers, plus the condition codes listed after A6 and passed through cc; the call
// answers nothing.
inline void Op6RetryNativeFn(u32 address, u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32*
    d6, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6, qz::Flags* cc)
{
    using R = qz::bridge::Reg;
    return qz::bridge::call_at<void, R::NONE, R::D0, R::D1, R::D2, R::D3, R::D4, R::D5, R::D6,
        R::D7, R::A0, R::A1, R::A2, R::A3, R::A4, R::A5, R::A6, R::CC>(address, d0, d1, d2, d3, d4,
        d5, d6, d7, a0, a1, a2, a3, a4, a5, a6, cc);
}

// The same register list as Op6RetryNativeFn, including cc, but D2 and D3 go in only, as values or
// record pointers.
template <class TD2 = u32, class TD3 = u32>
inline void Vm5SpawnerFn(u32 address, u32* d0, u32* d1, TD2 d2, TD3 d3, u32* d4, u32* d5, u32* d6,
    u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6, qz::Flags* cc)
{
    static_assert(qz::dispatch_detail::is_in<TD2>, "d2 goes in as a value or a record pointer");
    static_assert(qz::dispatch_detail::is_in<TD3>, "d3 goes in as a value or a record pointer");
    using R = qz::bridge::Reg;
    return qz::bridge::call_at<void, R::NONE, R::D0, R::D1, R::D2, R::D3, R::D4, R::D5, R::D6,
        R::D7, R::A0, R::A1, R::A2, R::A3, R::A4, R::A5, R::A6, R::CC>(address, d0, d1, d2, d3, d4,
        d5, d6, d7, a0, a1, a2, a3, a4, a5, a6, cc);
}

// D0, D3, D6, D7, A2 and A3 go in only. Each template parameter defaults to u32 and is otherwise
// deduced, so each of them may independently be a record pointer. The remaining registers and cc
// are passed by pointer.
template <class TD0 = u32, class TD3 = u32, class TD6 = u32, class TD7 = u32, class TA2 = u32, class
    TA3 = u32>
inline void TriggerCallback(u32 address, TD0 d0, u32* d1, u32* d2, TD3 d3, u32* d4, u32* d5, TD6 d6,
    TD7 d7, u32* a0, u32* a1, TA2 a2, TA3 a3, u32* a4, u32* a5, u32* a6, qz::Flags* cc)
{
    static_assert(qz::dispatch_detail::is_in<TD0>, "d0 goes in as a value or a record pointer");
    static_assert(qz::dispatch_detail::is_in<TD3>, "d3 goes in as a value or a record pointer");
    static_assert(qz::dispatch_detail::is_in<TD6>, "d6 goes in as a value or a record pointer");
    static_assert(qz::dispatch_detail::is_in<TD7>, "d7 goes in as a value or a record pointer");
    static_assert(qz::dispatch_detail::is_in<TA2>, "a2 goes in as a value or a record pointer");
    static_assert(qz::dispatch_detail::is_in<TA3>, "a3 goes in as a value or a record pointer");
    using R = qz::bridge::Reg;
    return qz::bridge::call_at<void, R::NONE, R::D0, R::D1, R::D2, R::D3, R::D4, R::D5, R::D6,
        R::D7, R::A0, R::A1, R::A2, R::A3, R::A4, R::A5, R::A6, R::CC>(address, d0, d1, d2, d3, d4,
        d5, d6, d7, a0, a1, a2, a3, a4, a5, a6, cc);
}

// A1 has no parameter, so it is neither supplied nor received. A2, A3 and A5 go in only; the rest
// go in and come back.
template <class TA2 = u32, class TA3 = u32, class TA5 = u32>
inline void HitCallback(u32 address, u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6,
    u32* d7, u32* a0, TA2 a2, TA3 a3, u32* a4, TA5 a5, u32* a6)
{
    static_assert(qz::dispatch_detail::is_in<TA2>, "a2 goes in as a value or a record pointer");
    static_assert(qz::dispatch_detail::is_in<TA3>, "a3 goes in as a value or a record pointer");
    static_assert(qz::dispatch_detail::is_in<TA5>, "a5 goes in as a value or a record pointer");
    using R = qz::bridge::Reg;
    return qz::bridge::call_at<void, R::NONE, R::D0, R::D1, R::D2, R::D3, R::D4, R::D5, R::D6,
        R::D7, R::A0, R::A2, R::A3, R::A4, R::A5, R::A6>(address, d0, d1, d2, d3, d4, d5, d6, d7,
        a0, a2, a3, a4, a5, a6);
}

// Omits D2, D3 and D6. The other twelve registers go in and come back through their pointers.
inline void SpawnRoutineFn(u32 address, u32* d0, u32* d1, u32* d4, u32* d5, u32* d7, u32* a0, u32*
    a1, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6)
{
    using R = qz::bridge::Reg;
    return qz::bridge::call_at<void, R::NONE, R::D0, R::D1, R::D4, R::D5, R::D7, R::A0, R::A1,
        R::A2, R::A3, R::A4, R::A5, R::A6>(address, d0, d1, d4, d5, d7, a0, a1, a2, a3, a4, a5, a6);
}

// Omits D0, D2, D7 and A0. The other eleven registers go in and come back.
inline void SceneFn(u32 address, u32* d1, u32* d3, u32* d4, u32* d5, u32* d6, u32* a1, u32* a2, u32*
    a3, u32* a4, u32* a5, u32* a6)
{
    using R = qz::bridge::Reg;
    return qz::bridge::call_at<void, R::NONE, R::D1, R::D3, R::D4, R::D5, R::D6, R::A1, R::A2,
        R::A3, R::A4, R::A5, R::A6>(address, d1, d3, d4, d5, d6, a1, a2, a3, a4, a5, a6);
}

// Calls the routine with no register traffic and no answer.
inline void SceneSetupFn(u32 address)
{
    using R = qz::bridge::Reg;
    return qz::bridge::call_at<void, R::NONE>(address);
}

// D1 travels as a word through a u16*, A2 as a typed pointer, and A3 to A5 in only. D2, D3 and D6
// are absent, and the answer is the Z flag after the call.
template <class TA2, class TA3 = u32, class TA4 = u32, class TA5 = u32>
inline bool ChildSpawnerFn(u32 address, u32* d0, u16* d1, u32* d4, u32* d5, u32* d7, u32* a0, u32*
    a1, TA2 a2, TA3 a3, TA4 a4, TA5 a5, u32* a6)
{
    static_assert(qz::dispatch_detail::is_ptr<TA2>, "a2 is a typed pointer (T**)");
    static_assert(qz::dispatch_detail::is_in<TA3>, "a3 goes in as a value or a record pointer");
    static_assert(qz::dispatch_detail::is_in<TA4>, "a4 goes in as a value or a record pointer");
    static_assert(qz::dispatch_detail::is_in<TA5>, "a5 goes in as a value or a record pointer");
    using R = qz::bridge::Reg;
    return qz::bridge::call_at<bool, R::CC, R::D0, R::D1, R::D4, R::D5, R::D7, R::A0, R::A1, R::A2,
        R::A3, R::A4, R::A5, R::A6>(address, d0, d1, d4, d5, d7, a0, a1, a2, a3, a4, a5, a6);
}

// Differs from ChildSpawnerFn by dropping A1, and by carrying D4 and D5 as words instead of D1.
template <class TA2, class TA3 = u32, class TA4 = u32, class TA5 = u32>
inline bool ChildSpawnerWaitFn(u32 address, u32* d0, u32* d1, u16* d4, u16* d5, u32* d7, u32* a0,
    TA2 a2, TA3 a3, TA4 a4, TA5 a5, u32* a6)
{
    static_assert(qz::dispatch_detail::is_ptr<TA2>, "a2 is a typed pointer (T**)");
    static_assert(qz::dispatch_detail::is_in<TA3>, "a3 goes in as a value or a record pointer");
    static_assert(qz::dispatch_detail::is_in<TA4>, "a4 goes in as a value or a record pointer");
    static_assert(qz::dispatch_detail::is_in<TA5>, "a5 goes in as a value or a record pointer");
    using R = qz::bridge::Reg;
    return qz::bridge::call_at<bool, R::CC, R::D0, R::D1, R::D4, R::D5, R::D7, R::A0, R::A2, R::A3,
        R::A4, R::A5, R::A6>(address, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}

// D1 is a word passed by pointer, and D4, D5 and A2 go in only. D2, D3, D6 and A1 have no
// parameter.
template <class TD4 = u32, class TD5 = u32, class TA2 = u32>
inline void EnemyMissileSpawnFn(u32 address, u32* d0, u16* d1, TD4 d4, TD5 d5, u32* d7, u32* a0, TA2
    a2, u32* a3, u32* a4, u32* a5, u32* a6)
{
    static_assert(qz::dispatch_detail::is_in<TD4>, "d4 goes in as a value or a record pointer");
    static_assert(qz::dispatch_detail::is_in<TD5>, "d5 goes in as a value or a record pointer");
    static_assert(qz::dispatch_detail::is_in<TA2>, "a2 goes in as a value or a record pointer");
    using R = qz::bridge::Reg;
    return qz::bridge::call_at<void, R::NONE, R::D0, R::D1, R::D4, R::D5, R::D7, R::A0, R::A2,
        R::A3, R::A4, R::A5, R::A6>(address, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}

// D4 and D5 go in as word values and are not read back. A4 goes in only.
template <class TA4 = u32>
inline void RoadSpawnerFn(u32 address, u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, TA4 a4, u32* a6)
{
    static_assert(qz::dispatch_detail::is_in<TA4>, "a4 goes in as a value or a record pointer");
    using R = qz::bridge::Reg;
    return qz::bridge::call_at<void, R::NONE, R::D0, R::D1, R::D4, R::D5, R::D7, R::A4,
        R::A6>(address, d0, d1, d4, d5, d7, a4, a6);
}

// Like RoadSpawnerFn, but A4 is passed by pointer and the answer is the Z flag after the call.
inline bool TurretSpawnerFn(u32 address, u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a4, u32*
    a6)
{
    using R = qz::bridge::Reg;
    return qz::bridge::call_at<bool, R::CC, R::D0, R::D1, R::D4, R::D5, R::D7, R::A4,
        R::A6>(address, d0, d1, d4, d5, d7, a4, a6);
}

// The parameters end with a2, after a6, so the register list below also names A2 last to keep the
// positional pairing.
template <class TA4 = u32, class TA6 = u32>
inline void DropSpawnerFn(u32 address, u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, TA4 a4, TA6 a6,
    u32* a2)
{
    static_assert(qz::dispatch_detail::is_in<TA4>, "a4 goes in as a value or a record pointer");
    static_assert(qz::dispatch_detail::is_in<TA6>, "a6 goes in as a value or a record pointer");
    using R = qz::bridge::Reg;
    return qz::bridge::call_at<void, R::NONE, R::D0, R::D1, R::D4, R::D5, R::D7, R::A4, R::A6,
        R::A2>(address, d0, d1, d4, d5, d7, a4, a6, a2);
}

// Only D0, D1 and A4 take part, each going in and coming back.
inline void FrameCallbackFn(u32 address, u32* d0, u32* d1, u32* a4)
{
    using R = qz::bridge::Reg;
    return qz::bridge::call_at<void, R::NONE, R::D0, R::D1, R::A4>(address, d0, d1, a4);
}

// Passes only A0 and A1, both in only, so nothing comes back to the caller.
template <class TA0 = u32, class TA1 = u32>
inline void HitboxLinkFn(u32 address, TA0 a0, TA1 a1)
{
    static_assert(qz::dispatch_detail::is_in<TA0>, "a0 goes in as a value or a record pointer");
    static_assert(qz::dispatch_detail::is_in<TA1>, "a1 goes in as a value or a record pointer");
    using R = qz::bridge::Reg;
    return qz::bridge::call_at<void, R::NONE, R::A0, R::A1>(address, a0, a1);
}

// Omits A2 to A5. A6 goes in only, while the eight data registers, A0 and A1 go in and come back.
template <class TA6 = u32>
inline void Stage1RubbleTerrainFn(u32 address, u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5,
    u32* d6, u32* d7, u32* a0, u32* a1, TA6 a6)
{
    static_assert(qz::dispatch_detail::is_in<TA6>, "a6 goes in as a value or a record pointer");
    using R = qz::bridge::Reg;
    return qz::bridge::call_at<void, R::NONE, R::D0, R::D1, R::D2, R::D3, R::D4, R::D5, R::D6,
        R::D7, R::A0, R::A1, R::A6>(address, d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a6);
}
