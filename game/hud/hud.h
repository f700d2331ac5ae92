// The HUD's named work-RAM variables. Every cell is big-endian game memory
// (qz::mem).
#pragma once
#include "runtime/game_mem.h"
#include "runtime/qz_types.h"

// PlayerStats ($FFF636-$FFF648), the statistics over the present players
// gathered every frame by the HUD update: the word at $FFF638 is the
// highest weapon level among them, and the word at $FFF636 the number of
// players present.
inline qz::mem<u16>& PlayersPresent() { return *at<qz::mem<u16>>(0xFFF636); }
inline qz::mem<u16>& WeaponLvlMax() { return *at<qz::mem<u16>>(0xFFF638); }

// The energy the boss meter shows.
inline qz::mem<u16>& BossEnergy() { return *at<qz::mem<u16>>(0xFFED8E); }
