// Observing runs: the sync log (one CSV row of machine checksums per sync
// point), RAM and VRAM dumps of chosen sync points, the watchdog of
// benchmark runs, the stuck stop and the report lines at exit.
#pragma once
#include <cstdint>
#include <string>

struct QzImage;

// Start-up (before power-on): the CRC tables, QZORB_STACK_LOW, the dump
// list and QZORB_SYNC_CSV (exit status 2 when it cannot be opened).
void sync_log_setup();

// At every sync point (sync: 1 for the first; frame: frames run so far).
void nm_on_sync(std::uint64_t sync, std::uint64_t frame);
// The image the last sync point exported.
const QzImage& sync_image();
// Whether the last sync point showed gameplay.
int sync_last_gameplay();

// Rows have extra columns and wait for the end of the frame: row_flush
// completes the pending row (rendered: the frame was drawn).
bool sync_extra_cols();
void row_flush(int rendered);
// A branch comment "#word what 0 0", when the sync log is open.
void sync_log_comment(const char* word, const char* what);

// The don't-care marks of work RAM (one byte per offset, 1 = read as 0),
// and the RAM CRC with those bytes read as zeros.
const std::uint8_t* sync_crc_mask();
std::uint32_t sync_ram_crc(const std::uint8_t* ram);

// Completes the pending row and flushes the sync log and standard error:
// for every stop that leaves without the exit handlers.
void sync_log_flush_now();

// Ends a stuck run at once with status 3, without the exit handlers, after
// the export counters and the "[stepped]" line on standard error.
[[noreturn]] void stop_stuck(const char* message);

// Starts the watchdog thread of a benchmark run (limit in seconds).
void watchdog_start(unsigned limit_s);
// The watchdog limit of a benchmark run: QZORB_STEPPED_HANG_S, else 30.
unsigned watchdog_limit();

// Run at process exit: the benchmark run's counters, options and enhance
// lines; the played run's options and enhance lines.
void report_counters();
void report_played();
// The enhancement report as one JSON text, with the rewind counters and
// the state sections when rewind is on.
std::string enhance_line();
