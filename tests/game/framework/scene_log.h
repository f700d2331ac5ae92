// What the scene tests' stand-ins saw, one line each ("init 049CCA",
// "spawn10 049DCE 0012,0034"), shared by the scene test sources of one
// program.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace scene_test {

inline std::vector<std::string> g_log;

inline void note(const char* what, std::uint32_t v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s %06X", what, v);
    g_log.push_back(buf);
}

inline void note2(const char* what, std::uint32_t a, std::uint32_t b)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s %06X %06X", what, a, b);
    g_log.push_back(buf);
}

}  // namespace scene_test
