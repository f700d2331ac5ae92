// The sync point and the V-int wait, in their first form: the dispatch of
// the frame-end routine outside an interrupt hands control back to the host,
// and a V-int wait only counts. The frame run builds on these.
#include "machine/machine_internal.h"
#include "runtime/fiber_compat.h"

namespace {
constexpr std::uint32_t k_frame_end = 0x009BF0;
}

void nm_entry(std::uint32_t address)
{
    Platform& p = g_platform;
    p.last_entry = std::int32_t(address);
    if (p.vint_depth != 0 || address != k_frame_end) return;
    counter_add(p.sync_count, 1);
    s_progress.fetch_add(1, std::memory_order_relaxed);
    p.vint_waits = 0;
    fiber_switch(s_host_fiber);
    p.hw_reads = 0;
}

void nm_wait_vint()
{
    s_progress.fetch_add(1, std::memory_order_relaxed);
    g_platform.vint_waits += 1;
}
