// What the game's script interpreters (actors, effects, waves) share: a
// script is a run of big-endian words in 68000 memory; an operation word
// names its routine by its sign-extended value taken to 24 bits, and a
// relative offset counts from the offset word itself.
#pragma once
#include "runtime/flow.h"
#include "runtime/game_mem.h"
#include "runtime/qz_types.h"

namespace qz::script {

inline u32 target(u16 word) { return u32(s32(s16(word))) & 0xFFFFFF; }

inline u32 rel(u32 offset_word) { return offset_word + u32(s32(s16(mem_read16(offset_word)))); }

// The word at *pc is fetched, *pc steps past it and control goes to the
// routine it names; the second form also leaves that address in *a0.
inline void dispatch(u32* pc)
{
    const u32 to = target(mem_read16(*pc));
    *pc += 2;
    qz::flow::jump(to);
}
inline void dispatch(u32* pc, u32* a0)
{
    const u32 to = target(mem_read16(*pc));
    *pc += 2;
    *a0 = to;
    qz::flow::jump(to);
}

}  // namespace qz::script
