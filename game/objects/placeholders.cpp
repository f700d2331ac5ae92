// Object routines called by the game that are not written yet.
#include "qz_routines.h"

QZ_PLACEHOLDER(0x0086E6, ObjPool_Init, (u16 d0, u32 a0))
QZ_PLACEHOLDER(0x0087B6, Obj_RunList,
               (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
                u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
QZ_PLACEHOLDER(0x0088C2, Obj_InitList, ())
QZ_PLACEHOLDER_NZ(0x0089CA, Obj_NewClear, (u32* d0, u32 a0, u32* a6))
QZ_PLACEHOLDER(0x008B26, VIntObj_InitList, ())
QZ_PLACEHOLDER(0x008C1A, Hitbox_InitLists, ())
