#include "host/runner.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/options.h"
#include "host/rewind_delta.h"

int runner_main(int argc, char** argv)
{
    // settings.ini and --options first; --options --json ends the process here.
    options_init(&argc, argv);

    // The rewind delta's self-test needs no ROM and ends the run with its result.
    const char* selftest = std::getenv("VQ_REWIND_SELFTEST");
    if (selftest && *selftest && std::strcmp(selftest, "0") != 0) return rewind_selftest();

    std::fputs("[native] this build has the options and the ROM check only; the game itself is not "
               "built yet\n",
               stderr);
    return 1;
}
