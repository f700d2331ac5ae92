// Video routines called by the game that are not written yet.
#include "qz_routines.h"

QZ_PLACEHOLDER(0x007086, VM6_RunHook, (u32* d0, u32* a0))
QZ_PLACEHOLDER(0x00AE74, VInt_UploadScroll, (u32 a0, u32 a1, u32 a2))
QZ_PLACEHOLDER(0x00AEBC, VInt_BusyScroll, (u32 a0))
QZ_PLACEHOLDER(0x00C908, Mem_FillWords, (u16 d0, u16* d7, u32* a0))
