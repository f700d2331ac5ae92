// A record type for the routine-interface tests of the memory views.
#pragma once
#include "runtime/game_mem.h"

struct ViewRec {
    qz::mem<std::uint32_t> handler;  // +0
    qz::mem<std::uint16_t> prev;     // +4
    qz::mem<std::uint16_t> next;     // +6
};
