// Runs a program found on PATH from an argument vector (no shell) and
// returns what it wrote on standard output; empty when it cannot start.
#pragma once
#include <string>
#include <vector>

namespace vt::test {

// A finished child: its exit status (128 + signal when killed, -1 when it
// could not start) and what it wrote on standard output and error. It runs
// in the folder cwd when one is given.
struct Spawned {
    int status = -1;
    std::string out, err;
};
Spawned spawn_run(const std::vector<std::string>& args, const std::string& cwd = {});

std::string spawn_output(const std::vector<std::string>& args);

// What ffprobe says of a video file's first stream: "codec,width,height,frames".
std::string probe_video(const std::string& path);

}  // namespace vt::test
