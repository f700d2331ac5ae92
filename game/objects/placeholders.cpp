// Object routines called by the game that are not written yet.
#include "qz_routines.h"

QZ_PLACEHOLDER(0x008C1A, Hitbox_InitLists, ())
