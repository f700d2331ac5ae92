// The object subsystem's named work-RAM variables.
#pragma once
#include "runtime/game_mem.h"
#include "runtime/qz_types.h"

// The global speed: its low word is the 8.8 factor of the actors' speed
// operations and what the waves count their waits down by.
inline qz::mem<u32>& GlobalSpeed() { return *at<qz::mem<u32>>(0xFFDEBC); }
// The sprite attribute word the scene's spawned actors start with.
inline qz::mem<u16>& SceneSpriteAttr() { return *at<qz::mem<u16>>(0xFFDFBE); }
