// The routine interface: slot adapters, call bridges and dispatchers.
//
// Every routine is a host function `hc_<Name>` whose parameters are each
// bound to a 68000 register (by the parameter's name: d0-d7, a0-a6, cc for
// the condition codes) and whose parameter types give the kind of binding.
// From that one declaration the routine generator instantiates
// `qz::bridge::Routine<...>`, whose `slot` is the adapter listed in the
// routine table and whose `bridge` is the call through the runtime.
//
// Parameter kinds:   u32*  whole register in and out   | u32, s32  whole, in
//                    u16*, s16*  low word in and out   | u16, s16  low word, in
//                    u8*, s8*    low byte in and out   | u8, s8    low byte, in
//                    T*    record at qz::host(register), in
//                    T**   qz::host(register) in, qz::addr(pointer) out
//                    qz::Flags*  SR bits 4-0 in and out | qz::Flags  in only
// Results: u32/u16/u8 (and signed) into the bound register's part, T* through
// qz::addr, bool sets Z only.
#pragma once
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "runtime/flow.h"
#include "runtime/game_mem.h"
#include "runtime/qz_types.h"

namespace qz::bridge {

enum Reg : int { D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6, CC, NONE = -1 };

// Condition-code modes besides the ones the parameter and result kinds imply.
enum Mode : int { CC_PLAIN = 0, CC_NZ_D0 = 1 };

template <int R> inline std::uint32_t& reg()
{
    static_assert(R >= D0 && R <= A6, "not a data or address register");
    if constexpr (R < A0)
        return flow::g_regs.d[R];
    else
        return flow::g_regs.a[R - A0];
}

inline Flags flags_from_sr()
{
    const std::uint16_t sr = flow::g_regs.sr;
    return Flags{bool(sr & 0x10), bool(sr & 0x08), bool(sr & 0x04), bool(sr & 0x02), bool(sr & 0x01)};
}

inline void flags_to_sr(const Flags& f)
{
    flow::g_regs.sr = std::uint16_t((flow::g_regs.sr & ~0x1F) | f.x << 4 | f.n << 3 | f.z << 2 |
                                    f.v << 1 | f.c);
}

// SR bits 4-0 from a flags record, each flag 1 when its byte is nonzero.
void flags_set(const Flags* f);
void save(std::uint32_t buffer[15]);
void restore(const std::uint32_t buffer[15]);

namespace detail {

template <class T> inline constexpr bool is_int = std::is_integral_v<T> && !std::is_same_v<T, bool>;

template <class T> inline std::uint32_t merge(std::uint32_t old, T v)
{
    if constexpr (sizeof(T) == 4)
        return std::uint32_t(v);
    else if constexpr (sizeof(T) == 2)
        return (old & 0xFFFF0000u) | std::uint16_t(v);
    else
        return (old & 0xFFFFFF00u) | std::uint8_t(v);
}

template <class T> inline T part(std::uint32_t r) { return T(r); }  // low part, truncating

template <class T> inline std::uint32_t zero_extend(T v)
{
    if constexpr (sizeof(T) == 4)
        return std::uint32_t(v);
    else if constexpr (sizeof(T) == 2)
        return std::uint16_t(v);
    else
        return std::uint8_t(v);
}

// How one parameter of type P travels between the register file and the
// routine (adapter side: in/arg/out) and between a caller's value and the
// register file (bridge side: put/take).
template <class P, class = void> struct Kind;

// Integer register parts, by value.
template <class T> struct Kind<T, std::enable_if_t<is_int<T>>> {
    using Local = T;
    template <int R> static Local in() { return part<T>(reg<R>()); }
    static T arg(Local& v) { return v; }
    template <int R> static void out(const Local&) {}
    template <int R> static void put(T v) { reg<R>() = zero_extend(v); }
    template <int R> static void take(T) {}
};

// Integer register parts, in and out.
template <class T> struct Kind<T*, std::enable_if_t<is_int<T>>> {
    using Local = T;
    template <int R> static Local in() { return part<T>(reg<R>()); }
    static T* arg(Local& v) { return &v; }
    template <int R> static void out(const Local& v) { reg<R>() = merge(reg<R>(), v); }
    template <int R> static void put(T* p) { reg<R>() = zero_extend(*p); }
    template <int R> static void take(T* p) { *p = part<T>(reg<R>()); }
};

template <> struct Kind<Flags*> {
    using Local = Flags;
    template <int R> static Local in() { return flags_from_sr(); }
    static Flags* arg(Local& v) { return &v; }
    template <int R> static void out(const Local& v) { flags_to_sr(v); }
    template <int R> static void put(Flags* p) { flags_to_sr(*p); }
    template <int R> static void take(Flags* p) { *p = flags_from_sr(); }
};

template <> struct Kind<Flags> {
    using Local = Flags;
    template <int R> static Local in() { return flags_from_sr(); }
    static Flags arg(Local& v) { return v; }
    template <int R> static void out(const Local&) {}
    template <int R> static void put(Flags f) { flags_to_sr(f); }
    template <int R> static void take(Flags) {}
};

template <class T> inline constexpr bool is_record =
    !std::is_pointer_v<T> && !is_int<std::remove_cv_t<T>> && !std::is_same_v<std::remove_cv_t<T>, Flags>;

// A typed record or cell, at qz::host of an address register.
template <class T> struct Kind<T*, std::enable_if_t<is_record<T>>> {
    using Local = T*;
    template <int R> static Local in() { return static_cast<T*>(host(reg<R>())); }
    static T* arg(Local& v) { return v; }
    template <int R> static void out(const Local&) {}
    template <int R> static void put(T* p) { reg<R>() = addr(p); }
    template <int R> static void take(T*) {}
};

// A typed pointer the routine may move: qz::host in, qz::addr out.
template <class T> struct Kind<T**, std::enable_if_t<!std::is_pointer_v<T>>> {
    using Local = T*;
    template <int R> static Local in() { return static_cast<T*>(host(reg<R>())); }
    static T** arg(Local& v) { return &v; }
    template <int R> static void out(const Local& v) { reg<R>() = addr(v); }
    template <int R> static void put(T** p) { reg<R>() = addr(*p); }
    template <int R> static void take(T** p) { *p = static_cast<T*>(host(reg<R>())); }
};

// Stores a routine's result into its register.
template <class Ret, int R> inline void put_result(const Ret& v)
{
    if constexpr (std::is_same_v<Ret, bool>) {
        flow::g_regs.sr = std::uint16_t((flow::g_regs.sr & ~0x04) | (v ? 0x04 : 0));
    } else if constexpr (std::is_pointer_v<Ret>) {
        reg<R>() = addr(v);
    } else {
        static_assert(is_int<Ret>, "unsupported result type");
        reg<R>() = merge(reg<R>(), v);
    }
}

template <class Ret, int R> inline Ret get_result()
{
    if constexpr (std::is_same_v<Ret, bool>)
        return (flow::g_regs.sr & 0x04) != 0;
    else if constexpr (std::is_pointer_v<Ret>)
        return static_cast<Ret>(host(reg<R>()));
    else
        return part<Ret>(reg<R>());
}

// The width (8, 16 or 32) at which a routine delivers D0: its result when
// that is bound to D0, else its D0 parameter.
template <class T> constexpr int width_of()
{
    using U = std::remove_cv_t<std::remove_pointer_t<T>>;
    if constexpr (is_int<U>)
        return int(sizeof(U) * 8);
    else
        return 32;
}
template <int... Regs, class... P> constexpr int d0_param_width(P*...)
{
    int w = 32;
    ((Regs == D0 ? (w = width_of<P>(), 0) : 0), ...);
    return w;
}

inline void set_nz_from_d0(int width)
{
    const std::uint32_t d0 = flow::g_regs.d[0];
    const std::uint32_t v = width == 8 ? (d0 & 0xFF) : width == 16 ? (d0 & 0xFFFF) : d0;
    const bool n = (v >> (width - 1)) & 1;
    flow::g_regs.sr = std::uint16_t((flow::g_regs.sr & ~0x0F) | (n ? 0x08 : 0) | (v == 0 ? 0x04 : 0));
}

inline bool never_returns(std::uint32_t address)
{
    // The reset routine, the main loop and the game's restart never return
    // to a caller: their adapters perform no RTS.
    return address == 0x000300 || address == 0x000790 || address == 0x009E02;
}

}  // namespace detail

// Calls the code at a 68000 address as a JSR would, with the bridge's
// register traffic: inputs into the registers, outputs back to the caller,
// D0-D7/A0-A6 restored afterwards (A7 and SR not).
template <class Ret, int RetReg, int... Regs, class... P>
inline Ret call_at(std::uint32_t address, P... args)
{
    static_assert(sizeof...(Regs) == sizeof...(P), "one register per parameter");
    std::uint32_t saved[15];
    save(saved);
    (detail::Kind<P>::template put<Regs>(args), ...);
    flow::call(address);
    (detail::Kind<P>::template take<Regs>(args), ...);
    if constexpr (std::is_void_v<Ret>) {
        restore(saved);
    } else {
        Ret r = detail::get_result<Ret, RetReg>();
        restore(saved);
        return r;
    }
}

template <auto Fn, std::uint32_t Address, int RetReg, int ModeV, int... Regs> struct Routine;

template <class Ret, class... P, Ret (*Fn)(P...), std::uint32_t Address, int RetReg, int ModeV,
          int... Regs>
struct Routine<Fn, Address, RetReg, ModeV, Regs...> {
    static_assert(sizeof...(Regs) == sizeof...(P), "one register per parameter");
    static_assert(Address % 2 == 0 && Address < 0x400000, "a routine lives at an even ROM address");

    // The slot adapter: run by the run loop with the register file.
    static void slot()
    {
        const std::uint32_t fn_before = g_fn_current, left_before = flow::g_left;
        g_fn_current = Address;
        flow::g_left = 0;
        try {
            run(std::index_sequence_for<P...>{});
        } catch (const Unwind&) {
            // The code that left set the register file and the run-loop state.
        } catch (...) {
            g_fn_current = fn_before;
            throw;
        }
        flow::g_left = left_before;
        g_fn_current = fn_before;
    }

    // The call bridge: run through the runtime as a JSR.
    static Ret bridge(P... args) { return call_at<Ret, RetReg, Regs...>(Address, args...); }

private:
    template <std::size_t... I> static void run(std::index_sequence<I...>)
    {
        constexpr int regs[] = {Regs..., 0};
        std::tuple<typename detail::Kind<P>::Local...> locals{
            detail::Kind<P>::template in<regs[I]>()...};
        if constexpr (std::is_void_v<Ret>) {
            Fn(detail::Kind<P>::arg(std::get<I>(locals))...);
            (detail::Kind<P>::template out<regs[I]>(std::get<I>(locals)), ...);
        } else {
            Ret r = Fn(detail::Kind<P>::arg(std::get<I>(locals))...);
            (detail::Kind<P>::template out<regs[I]>(std::get<I>(locals)), ...);
            detail::put_result<Ret, RetReg>(r);
        }
        if constexpr (ModeV == CC_NZ_D0) {
            if constexpr (RetReg == D0)
                detail::set_nz_from_d0(detail::width_of<Ret>());
            else
                detail::set_nz_from_d0(detail::d0_param_width<Regs...>(static_cast<P*>(nullptr)...));
        }
        if (!flow::g_left && !detail::never_returns(Address)) flow::rts();
    }
};

}  // namespace qz::bridge
