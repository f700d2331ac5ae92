// The sound side's environment switches and debug files.
#pragma once
#include <cstdio>
#include <cstdlib>

// A switch is on when its variable is set, not empty and does not begin
// with the character 0.
inline bool snd_env_switch(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v && *v != '0';
}

// Opens the file named by the variable for writing (truncating) when it is
// set and not empty, line-buffered so that a run ending without its exit
// handlers keeps every line. A path that cannot be opened is reported once
// and the run goes on without the file.
inline std::FILE* snd_env_open_log(const char* name)
{
    const char* path = std::getenv(name);
    if (!path || !*path) return nullptr;
    std::FILE* f = std::fopen(path, "w");
    if (!f) {
        std::fprintf(stderr, "[sound] %s: cannot write %s\n", name, path);
        return nullptr;
    }
    std::setvbuf(f, nullptr, _IOLBF, 1 << 16);
    return f;
}
