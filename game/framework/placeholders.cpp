// Framework routines called by the game that are not written yet.
#include "qz_routines.h"

QZ_PLACEHOLDER_R_NZ(0x00995A, Rand_Next, (), u32, d0)
QZ_PLACEHOLDER(0x00A1BE, Sound_PlayMusic, (u32* d0, u32* d1, u32* d7))
QZ_PLACEHOLDER(0x048512, Ending_AsylumGate, ())
QZ_PLACEHOLDER(0x04916E, Continue_Run, ())
QZ_PLACEHOLDER(0x0494BE, GameOver_Run, ())
QZ_PLACEHOLDER(0x0496A2, Title_Run, ())
QZ_PLACEHOLDER(0x049AA6, PlayerSelect_Run, ())
QZ_PLACEHOLDER(0x04A5AA, Ending_Epilogue, ())
QZ_PLACEHOLDER(0x04A626, Ending_GlacenCell, ())
