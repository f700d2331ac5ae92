/*
 * Starts the game on the flow runtime and passes its interrupt entry, status register and state
 * record to the console model. The entry and V-int wait hooks forward to the machine.
 */
#include "runtime/flow_native.h"

#include <cstring>

#include "machine/machine.h"
#include "runtime/flow.h"
#include "runtime/game_mem.h"
#include "runtime/hint_raster.h"

namespace {

void entry(std::uint32_t address) { nm_entry(address); }

void irq_wait() { nm_wait_vint(); }

}  // namespace

void qz_native_start(std::uint32_t start)
{
    // A fresh run-loop state: no loop of an earlier start is linked in.
    const unsigned char fresh[qz::flow::k_state_bytes] = {};
    // Zeroes leave no frame linked and no call, interrupt, return or RTE pending.
    qz::flow::state_load(fresh);
    qz::flow::Regs& r = qz::flow::g_regs;
    std::memset(r.d, 0, sizeof r.d);
    std::memset(r.a, 0, sizeof r.a);
    // The ROM's first long, read big-endian, is the initial stack pointer.
    r.a7 = std::uint32_t(g_rom[0]) << 24 | std::uint32_t(g_rom[1]) << 16 |
           std::uint32_t(g_rom[2]) << 8 | g_rom[3];
    r.sr = 0x2704;
    r.usp = 0;
    qz::flow::install(qz::flow::Host{mem_read16, mem_read32, mem_write16, mem_write32, entry,
                                     irq_wait, qz_ram_code});
    qz::flow::reset(start);
}

void qz_native_interrupt(std::uint32_t level, std::uint32_t pc) { qz::flow::interrupt(level, pc); }

std::uint16_t qz_native_sr() { return qz::flow::g_regs.sr; }

int qz_native_flow_save(const void* snapshot)
{
    // A null argument saves nothing, and the result is 0 either way. The load restores the single
    // copy whatever argument it is given.
    if (snapshot) qz::flow::branch_save();
    return 0;
}

void qz_native_flow_load(const void*) { qz::flow::branch_restore(); }

std::size_t qz_native_flow_state_bytes() { return qz::flow::state_bytes(); }

void qz_native_flow_state_save(void* destination) { qz::flow::state_save(destination); }

void qz_native_flow_state_load(const void* source) { qz::flow::state_load(source); }
