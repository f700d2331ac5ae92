// Runs a program found on PATH from an argument vector (no shell) and
// returns what it wrote on standard output; empty when it cannot start.
#pragma once
#include <string>
#include <vector>

namespace vt::test {

std::string spawn_output(const std::vector<std::string>& args);

// What ffprobe says of a video file's first stream: "codec,width,height,frames".
std::string probe_video(const std::string& path);

}  // namespace vt::test
