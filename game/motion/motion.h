// Actor motion (VM2 motion operations): what the motion units share.
#pragma once
#include "game/actors/actors.h"

// Dispatches the next script word for code that holds the script pointer
// as a register value: A0 := the routine the word at A2 names, A2 += 2,
// then on there.
inline void op_next_reg(u32* a0, u32* a2) { vm2_dispatch(a2, a0); }
