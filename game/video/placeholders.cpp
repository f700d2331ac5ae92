// Video routines called by the game that are not written yet.
#include "qz_routines.h"

QZ_PLACEHOLDER(0x0079C0, Spr_QueueSATDMA, (u32* d1, u32* a3))
QZ_PLACEHOLDER(0x007A08, Spr_ResetList, (u32* a0, u32* a1))
QZ_PLACEHOLDER(0x007B72, Spr_BuildSAT,
               (u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a1, u32* a2, u32* a4,
                u32* a5, u32* a6))
QZ_PLACEHOLDER(0x008000, Spr_ReleaseFrame, (u16* d0, u16 d2, u32* a0))
QZ_PLACEHOLDER(0x008514, ArtCache_Init, (u16* d1, u32* d2, u32* a2, u32* a3))
QZ_PLACEHOLDER(0x00AE74, VInt_UploadScroll, (u32 a0, u32 a1, u32 a2))
QZ_PLACEHOLDER(0x00AEBC, VInt_BusyScroll, (u32 a0))
QZ_PLACEHOLDER(0x00F808, Spr_MaskLeftColumn, (u32* d0, u32* d1, u32* d7))
QZ_PLACEHOLDER(0x007A4A, Spr_AddSorted,
               (u16* d0, u32* d1, u32* d2, u16 d4, u16 d5, u16 d6, u16 d7, u32 a0, u32 a1, u32 a2, qz::Flags* cc))
QZ_PLACEHOLDER(0x007B1C, Spr_AddBack, (u16* d0, u32* d1, u16 d4, u16 d5, u16 d6, u32 a0, u32 a1, qz::Flags* cc))
QZ_PLACEHOLDER(0x007B50, Spr_AddFront, (u32* d0, u16* d1, u16 d4, u16 d5, u16 d6, u32* a0, qz::Flags* cc))
QZ_PLACEHOLDER(0x007EB8, Spr_InitBankFrames, (u32* d0, u16 d1, u16* d7, u32 a0, u32* a1, u32* a2))
QZ_PLACEHOLDER(0x007EF6, Spr_ChangeFrame, (u32* d0, u16* d1, u32* d2, u32* d3, u32* a0, u32* a1))
QZ_PLACEHOLDER(0x00C908, Mem_FillWords, (u16 d0, u16* d7, u32* a0))
