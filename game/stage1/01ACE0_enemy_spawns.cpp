// The spawn entries of stage 1's brutes, clowns and gunmen: each names the
// actor script behind its own code and goes on in the enemy spawner.
#include "game/stage1/stage1.h"
#include "qz_routines.h"

QZ_ROUTINE(0x01ACE0, Enemy_Brute_SpawnFromSign, (u32* a2)) { spawn_enemy_behind(0x01ACE0, a2); }
QZ_ROUTINE(0x01AD1E, Enemy_Brute_Spawn, (u32* a2)) { spawn_enemy_behind(0x01AD1E, a2); }
QZ_ROUTINE(0x01AD5C, Enemy_Brute_SpawnTough, (u32* a2)) { spawn_enemy_behind(0x01AD5C, a2); }
QZ_ROUTINE(0x01AED0, Enemy_Brute_SpawnToughAlt, (u32* a2)) { spawn_enemy_behind(0x01AED0, a2); }
QZ_ROUTINE(0x01AF0E, Enemy_Brute_SpawnPhased, (u32* a2)) { spawn_enemy_behind(0x01AF0E, a2); }
QZ_ROUTINE(0x01B634, Enemy_Clown_SpawnWeak, (u32* a2)) { spawn_enemy_behind(0x01B634, a2); }
QZ_ROUTINE(0x01B68E, Enemy_Clown_SpawnGreen, (u32* a2)) { spawn_enemy_behind(0x01B68E, a2); }
QZ_ROUTINE(0x01B6FA, Enemy_Clown_SpawnRunIn, (u32* a2)) { spawn_enemy_behind(0x01B6FA, a2); }
QZ_ROUTINE(0x01B754, Enemy_Clown_SpawnRanges, (u32* a2)) { spawn_enemy_behind(0x01B754, a2); }
QZ_ROUTINE(0x01B7C0, Enemy_Clown_Spawn, (u32* a2)) { spawn_enemy_behind(0x01B7C0, a2); }
QZ_ROUTINE(0x01BF5E, Enemy_Gunman_SpawnWalkIn, (u32* a2)) { spawn_enemy_behind(0x01BF5E, a2); }
QZ_ROUTINE(0x01BFB8, Enemy_Gunman_SpawnDropIn, (u32* a2)) { spawn_enemy_behind(0x01BFB8, a2); }
