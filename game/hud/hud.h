// The HUD's named work-RAM variables. Every cell is big-endian game memory
// (qz::mem).
#pragma once
#include "runtime/game_mem.h"
#include "runtime/qz_types.h"

// PlayerStats ($FFF636-$FFF648), the statistics over the present players
// gathered every frame by the HUD update: the word at $FFF638 is the
// highest weapon level among them.
inline qz::mem<u16>& WeaponLvlMax() { return *at<qz::mem<u16>>(0xFFF638); }

// The text map's typewriter flag: $FF while a text is being typed.
inline qz::mem<u8>& TypewriterFlag() { return *at<qz::mem<u8>>(0xFFF4EE); }
