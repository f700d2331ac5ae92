#include "host/runner.h"

#include <cstdio>

#include "host/options.h"

int runner_main(int argc, char** argv)
{
    // settings.ini and --options first; --options --json ends the process here.
    options_init(&argc, argv);

    std::fputs("[native] this build has the options and the ROM check only; the game itself is not "
               "built yet\n",
               stderr);
    return 1;
}
