// The two frame loops the program's entry hands over to.
#pragma once
#include "host/run/runner.h"

// The played loop: returns 1 when the window cannot be opened, 2 when the
// play script does not load; otherwise the host ends the process.
int play(const RunSettings& run);

// The benchmark loop of run.frames frames; returns the exit status.
int benchmark_run(const RunSettings& run);
