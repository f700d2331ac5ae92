// The machine's calls into the session at a sync point and at a stuck stop.
// This first form keeps the machine image up to date and ends a stuck run;
// the sync log's rows, dumps and watchdog come with the frame loops.
#pragma once
#include <cstdint>

struct QzImage;

// At every sync point (sync: 1 for the first; frame: frames run so far).
void nm_on_sync(std::uint64_t sync, std::uint64_t frame);
// The image the last sync point exported.
const QzImage& sync_image();

// Ends a stuck run at once with status 3, without the exit handlers, after
// the export counters and the "[stepped]" line on standard error.
[[noreturn]] void nm_stuck(const char* message);
[[noreturn]] void stop_stuck(const char* message);

// The start-up's set-up of the sync log (before power-on).
void sync_log_setup();
// Run at process exit by the played loop: the played run's report lines
// (they come with the sync log's counters).
void report_played();
