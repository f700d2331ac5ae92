// The link table: four 4-byte entries, reached at $004F3E + a box's kind,
// each going on to the list the kind names with the box in A0.
#include "qz_routines.h"

QZ_ROUTINE(0x004F3E, Hitbox_LinkByKind, ()) { qz::flow::jump(0x008C3C); }
QZ_ROUTINE(0x004F42, Hitbox_LinkByKind_AllPlayers, ()) { qz::flow::jump(0x008C3C); }
QZ_ROUTINE(0x004F46, Hitbox_LinkByKind_Enemy, ()) { qz::flow::jump(0x008C54); }
QZ_ROUTINE(0x004F4A, Hitbox_LinkByKind_AllEnemies, ()) { qz::flow::jump(0x008C54); }
