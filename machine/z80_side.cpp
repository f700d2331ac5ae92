// The Z80 side: the bus-request and reset registers the 68000 drives, the
// Z80's memory map with its bank window onto the 68000 map, the YM2612's
// two timers, and the stepping loop that counts time in master clocks and
// stamps the Z80's chip writes.
#include "machine/machine_internal.h"
#include "machine/z80_timing.h"
#include "runtime/arena.h"
#include "runtime/game_mem.h"
#include "sound/event_queue.h"
#include "sound/sound2.h"

namespace {

Platform& P() { return g_platform; }
Z80& core() { return g_machine.z80; }

void timers_reset() { ym_timers_reset(P(), P().z80_clock); }

// Offsets $17EA-$180D of Z80 RAM: reads there return 0 while g_snd_nosfx or g_snd_deaf is set.
bool in_mailbox(std::uint32_t offset) { return offset >= 0x17EA && offset <= 0x180D; }

void ym_write(std::uint16_t a, std::uint8_t v)
{
    Platform& p = P();
    // Only data writes (odd addresses) first bring the timers up to the current instruction's
    // access time, so ticks before the write use the old settings.
    if (a & 1) fm_update(s_znow);
    // Example: a=$4002 with v=$27 latches $127, which ym_timers_data ignores; only a data write
    // after a port-0 latch of $24-$27 reaches the timers.
    switch (a & 3) {
    case 0:
        p.fm_latch = v;
        break;
    case 2:
        p.fm_latch = std::uint16_t(v + 256);
        break;
    default:
        ym_timers_data(p, v);
        break;
    }
    g_snd_pcz = core().pc;
    snd_m1_ym(s_zstamp, a & 3, v, core().iy);
}

// The 68000 address the bank window shows at a Z80 address of $8000 up.
std::uint32_t bank_address(std::uint16_t a)
{
    // Example: bank $140 and a=$8123 give $A00000 + $123 = $A00123, which bus_read and bus_write
    // map to Z80 RAM offset $0123.
    return std::uint32_t(g_machine.z80_bank) * 0x8000 + (a - 0x8000u);
}

bool in_zram(std::uint32_t A) { return A >= 0xA00000 && A <= 0xA01FFF; }

std::uint8_t bus_read(std::uint16_t a)
{
    // Below $4000 the 8 KB of Z80 RAM repeats every $2000 through a & $1FFF.
    if (a < 0x4000) {
        const std::uint32_t o = a & 0x1FFF;
        if ((g_snd_nosfx || g_snd_deaf) && in_mailbox(o)) return 0;
        return g_machine.zram[o];
    }
    if (a < 0x6000) {
        // The status is read only after the timers have run up to the access time, so an overflow
        // flag that has just been raised is seen.
        fm_update(s_znow);
        return P().fm_status;
    }
    if (a < 0x8000) return 0xFF;
    const std::uint32_t A = bank_address(a);
    if (A < 0x400000) return g_rom[A];
    // Above $DFFFFF the low 16 bits index work RAM.
    if (A > 0xDFFFFF) return nm_ram_read8(A & 0xFFFF);
    if (in_zram(A)) return g_machine.zram[a & 0x1FFF];
    machine_fatal("%s read $%06X: not ROM, work RAM or Z80 RAM (not modelled; the game makes no such read)",
                  "the Z80's bank window", A);
}

void bus_write(std::uint16_t a, std::uint8_t v)
{
    if (a < 0x4000) {
        const std::uint32_t o = a & 0x1FFF;
        // Writes in $1480-$180D are reported with both the old and the new byte, so the report
        // must come before the store.
        if (o >= 0x1480 && o <= 0x180D) snd_m1_ram(o, g_machine.zram[o], v, core().pc);
        g_machine.zram[o] = v;
        return;
    }
    if (a < 0x6000) {
        ym_write(a, v);
        return;
    }
    if (a < 0x6100) {
        // Each write shifts the 9-bit bank right and puts bit 0 of v in bit 8; after nine writes
        // the first write's bit ends up as bit 0.
        g_machine.z80_bank = std::uint16_t(((v & 1u) << 8 | g_machine.z80_bank >> 1) & 0x1FF);
        return;
    }
    if (a < 0x8000) {
        // Every other address in $6100-$7FFF drops the write.
        if (a == 0x7F11) {
            g_snd_pcz = core().pc;
            audio_event_push(s_zstamp, k_audio_kind_psg, v);
        }
        return;
    }
    const std::uint32_t A = bank_address(a);
    // Writes into ROM are dropped.
    if (A < 0x400000) return;
    if (A > 0xDFFFFF) {
        nm_ram_write8(A & 0xFFFF, v);
        return;
    }
    if (in_zram(A)) {
        g_machine.zram[a & 0x1FFF] = v;
        return;
    }
    machine_fatal("the Z80's bank window wrote $%06X: not modelled (the game's driver writes no such address)", A);
}

}  // namespace

// --- bus request and reset ---

void z80_busreq_w(int bit)
{
    Platform& p = P();
    if (bit) {
        // Bit 1 of z80_state follows the bus request and bit 0 follows reset-register writes of 1;
        // a request arriving in state 1 marks the bus owned.
        if (p.z80_state == 1) p.z80_bus_owned = 1;
        p.z80_state |= 2;
        g_machine.z80_busack = 1;
        snd_busreq(1);
        return;
    }
    if (p.z80_state == 3) {
        p.z80_state = 1;
        p.z80_bus_owned = 0;
        // On release in state 3 or 1, the Z80 is run k_busreq_release_clocks past its own clock.
        z80_step(p.z80_clock + k_busreq_release_clocks);
    } else if (p.z80_state == 1) {
        z80_step(p.z80_clock + k_busreq_release_clocks);
    } else {
        p.z80_state = 0;
    }
    g_machine.z80_busack = 0;
    snd_busreq(0);
}

void z80_reset_w(int bit)
{
    Platform& p = P();
    if (bit) {
        // Only from states 0 and 2 does a write of 1 reset the core and timers; in states 1 and 3
        // only the flags are written.
        if (p.z80_state == 0) {
            z80_reset(&core());
            timers_reset();
            p.z80_state = 1;
        } else if (p.z80_state == 2) {
            p.z80_bus_owned = 1;
            z80_reset(&core());
            timers_reset();
            p.z80_state = 3;
        }
        g_machine.z80_reset = 1;
        snd_reset(1);
        return;
    }
    if (p.z80_state == 3) p.z80_bus_owned = 0;
    timers_reset();
    // Keeps the bus-request bit and clears bit 0.
    p.z80_state &= 2;
    g_machine.z80_reset = 0;
    snd_reset(0);
}

// --- YM2612 timers ---

void fm_update(std::uint32_t t) { ym_timers_update(P(), t); }

void fm_frame_end() { ym_timers_frame_end(P()); }

// --- stepping ---

void z80_step(std::uint32_t target)
{
    Platform& p = P();
    // z80_run_to updates s_zstamp and s_znow on each instruction, and the bus callbacks above read
    // those for stamps and timer updates.
    z80_run_to({core(), p.z80_clock, p.z80_time_base, s_zstamp, s_znow, s_ei_shadow}, target);
}

// --- callbacks ---

std::uint8_t z80_read(void*, std::uint16_t address) { return bus_read(address); }

void z80_write(void*, std::uint16_t address, std::uint8_t value) { bus_write(address, value); }

// Port accesses go through the same memory map, at B x 256 + port.
std::uint8_t z80_port_in(Z80* z, std::uint8_t port) { return bus_read(z80_port_address(z, port)); }

void z80_port_out(Z80* z, std::uint8_t port, std::uint8_t value) { bus_write(z80_port_address(z, port), value); }

void nm_sound_m1(NmSoundM1* out)
{
    const Platform& p = P();
    // Passes the live core by address.
    out->core = &g_machine.z80;
    out->zram = g_machine.zram;
    out->z80_bank = g_machine.z80_bank;
    out->z80_clock = p.z80_clock;
    out->z80_time_base = p.z80_time_base;
    out->z80_state = p.z80_state;
    out->z80_bus_owned = p.z80_bus_owned;
    out->ei_shadow = s_ei_shadow;
    out->fm_clock = p.fm_clock;
    out->fm_phase = p.fm_phase;
    out->timer_a_value = p.timer_a_value;
    out->timer_a_period = p.timer_a_period;
    out->timer_a_count = p.timer_a_count;
    out->timer_b_period = p.timer_b_period;
    out->timer_b_count = p.timer_b_count;
    out->fm_mode = p.fm_mode;
    out->fm_status = p.fm_status;
    out->fm_latch = p.fm_latch;
    out->vint_waits = p.vint_waits;
}
