#include "host/sync_log.h"

#include <cstdio>
#include <cstdlib>

#include "machine/machine.h"
#include "runtime/export.h"

namespace {
QzImage s_image;
std::uint64_t s_sync_rows = 0;
}  // namespace

void nm_on_sync(std::uint64_t sync, std::uint64_t frame)
{
    (void)frame;
    s_sync_rows = sync;
    qz_export(&s_image);
}

const QzImage& sync_image() { return s_image; }

void stop_stuck(const char* message)
{
    char stats[640];
    qz_export_stats(stats, sizeof stats);
    std::fprintf(stderr, "[qzorb] exported %s\n", stats);
    std::fprintf(stderr, "[stepped] %s: stuck; last game function entered $%06X\n", message,
                 unsigned(nm_last_entry()) & 0xFFFFFF);
    std::fflush(stderr);
    std::_Exit(3);
}

void nm_stuck(const char* message) { stop_stuck(message); }

// The CSV rows, CRC tables and QZORB_STACK_LOW come with the sync log itself;
// until then there is nothing to set up.
void sync_log_setup() {}
void report_played() {}
