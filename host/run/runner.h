// The program's entry: settings and command line, the self-tests, the ROM,
// crash reporting and input recording, the switch checks, power-on, then one
// of the two frame loops.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/settings.h"

// The pad types of players 1 and 2 (1: six-button pad, 12-bit pad words;
// anything else 8 bits).
extern std::int32_t s_types[2];
inline std::uint16_t pad_type_mask(int player) { return s_types[player] == 1 ? 0x0FFF : 0x00FF; }

// What the command line chose, for the frame loops.
struct RunSettings {
    std::string rom;
    std::uint32_t frames = 0;  // 0: a played run
    std::string input_script, branch_plan, present_log, record_inputs;
    bool no_render = false;
    std::uint32_t hash_frames = 0;
    int launcher = -1;  // -1 decide, 1 --launcher, 0 --no-launcher
};

int runner_main(int argc, char** argv);

// Connects the console model to the sync log (its rows, the stuck report, the
// flush before the model ends the process) and to the input script (the pads
// of later V-int waits). runner_main does it before power-on; tests that run
// the model with these do it themselves.
void runner_connect_machine();

// The pad-type scan of [input.p1] and [input.p2] (settings.ini in the
// working folder, else beside argv0).
void scan_pad_types(const char* argv0, std::int32_t types[2]);
// The sync log path beside a recording: its extension replaced by
// ".sync.csv" (a dot inside a folder name is no extension).
std::string sync_csv_beside(const std::string& recording);
