// Framework routines the main loop and the frame protocol call that are
// not written yet.
#include "qz_routines.h"

