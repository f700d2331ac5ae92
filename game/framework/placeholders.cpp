// Framework routines the main loop and the frame protocol call that are
// not written yet.
#include "qz_routines.h"

QZ_PLACEHOLDER(0x009C50, Pause_Update, (u32* a0, u32* a1))
QZ_PLACEHOLDER(0x015730, Debug_FreeCamStep,
               (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
                u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
QZ_PLACEHOLDER(0x048512, Ending_AsylumGate, ())
QZ_PLACEHOLDER(0x04A5AA, Ending_Epilogue, ())
QZ_PLACEHOLDER(0x04A626, Ending_GlacenCell, ())
