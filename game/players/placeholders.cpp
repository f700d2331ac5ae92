// Player routines called by the game that are not written yet.
#include "qz_routines.h"

