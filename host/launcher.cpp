#include "host/launcher.h"

#include <cstdio>

// Until the launcher's window exists, it behaves as when no window can be
// set up: the game starts with the offered ROM, if there is one.
bool launcher_run(const std::string& rom, std::string* chosen)
{
    if (chosen) *chosen = rom;
    std::fprintf(stderr, "[launcher] no window: %s; starting the game without it\n",
                 "this build has no launcher window");
    return !rom.empty();
}
