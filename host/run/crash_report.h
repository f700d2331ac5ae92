// Crash reports: the first fatal stop of a process leaves a folder beside
// the program, crash-reports/<local time>/, with the session's inputs as a
// replayable input script (inputs.input) and a short report (report.txt),
// one line on standard error and, in a played run, a message box.
#pragma once
#include <cstdint>
#include <string>

// Once, after the ROM is accepted: the ROM's file name and the starting
// options for the replay command, the fatal hook, VQ_CRASH_TEST.
void crash_report_install(const char* rom_path, bool played);
// Writes the report with why as the cause; every call after the first does
// nothing. Returns the report folder (empty on the later calls).
std::string crash_report_write(const std::string& why);
// The fatal hook: the report with the fatal message and the running routine.
void on_fatal();
// Before each frame with its 1-based number: the planted stop of
// VQ_CRASH_TEST ends the process with exit code 5 at that frame.
void crash_test_frame(std::uint64_t frame);

// The replay command of a report: the session's frames and 600 more.
std::string crash_report_replay_command();

// Tests: nothing written yet, no planted stop, base_dir ("" for the
// platform's) as the program's folder, and whether message boxes may show.
void crash_report_reset_for_tests(const std::string& base_dir);
