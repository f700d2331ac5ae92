// The 68000's hardware accesses, decoded into the VDP ports, the Z80 area
// with its bus-request and reset registers, the PSG and the I/O block with
// the two pads (the TH-line protocol, three- and six-button pads).
#include <cstdio>
#include <cstdlib>

#include "machine/machine_internal.h"
#include "runtime/kestron_platform.h"
#include "sound/event_queue.h"
#include "sound/sound2.h"

namespace {

// Hardware reads allowed between sync points; nm_entry zeroes hw_reads whenever the host resumes
// the game, so only polling that never reaches the frame-end routine exceeds it.
constexpr std::uint64_t k_stuck_reads = 20000000;

// Counts 68000 hardware reads, not writes; the read past the limit reports the polled address, the
// last dispatched routine, the sync count and the Z80 state.
void count_read(std::uint32_t a)
{
    Platform& p = g_platform;
    if (++p.hw_reads <= k_stuck_reads) return;
    std::fprintf(stderr,
                 "[stepped] no sync point after %llu hardware reads: stuck polling $%06X in $%06X "
                 "(sync %llu, Z80 state %d)\n",
                 static_cast<unsigned long long>(p.hw_reads), a, unsigned(p.last_entry) & 0xFFFFFF,
                 static_cast<unsigned long long>(counter_get(p.sync_count)), p.z80_state);
    g_nm_host.flush_logs();  // the rows that lead up to the stall are the ones worth keeping
    // _Exit skips the C streams' flush, so the logs have to be flushed first.
    std::_Exit(3);
}

// The 32 bytes from $C00000; bits 4-2 pick the port: 0 is data, 4 is control/status, and writes
// with bits 4-3 equal to 2 go to the PSG.
bool vdp_area(std::uint32_t a) { return a >= 0xC00000 && a <= 0xC0001F; }

// A 68000 read of the Z80 area: the byte of Z80 RAM, or $FF above it.
std::uint8_t z80_area_read(std::uint32_t a, bool* high)
{
    // A read without the bus ends the run, while z80_area_write drops such a write silently.
    if (!g_platform.z80_bus_owned)
        machine_fatal("a 68000 read of $%06X without the Z80's bus (open bus: not modelled)", a);
    // Bits 14-13 split each 16K half: 0 and 1 are RAM (bits 13 and 15 fold away, so $A0A123 reads
    // byte $0123), 2 is the YM2612, and 3 reads $FF.
    if ((a & 0x6000) == 0x4000)
        machine_fatal("a 68000 read of the YM2612 ($%06X): not modelled (the game's 68000 never touches it)", a);
    *high = (a & 0x6000) == 0x6000;
    if (*high) return 0xFF;
    return snd_68k_read(a & 0x1FFF, g_machine.zram[a & 0x1FFF]);
}

void z80_area_write(std::uint32_t a, std::uint8_t v)
{
    if (!g_platform.z80_bus_owned) return;
    // Bits 14-13 of 0 or 1 reach RAM, and the sound side is told of the write before the byte is
    // stored; with both bits set, nothing happens.
    if ((a & 0x4000) == 0) {
        snd_68k_write(a & 0x1FFF, v);
        g_machine.zram[a & 0x1FFF] = v;
        return;
    }
    if ((a & 0x6000) == 0x4000)
        machine_fatal("a 68000 write of the YM2612 ($%06X): not modelled (the game's 68000 never touches it)", a);
}

void th_update(int k, std::uint8_t level)
{
    Platform& p = g_platform;
    // A six-button pad's phase advances by 2 on each rising edge of TH (bit 6), wrapping from 6 to
    // 0 because (6 + 2) & 6 is 0.
    if (g_machine.pad_types[k] == 1 && !(p.th_level[k] & 0x40) && (level & 0x40)) {
        p.th_idle_lines[k] = 0;
        p.six_phase[k] = std::uint8_t((p.six_phase[k] + 2) & 6);
    }
    p.th_level[k] = level;
}

std::uint8_t pad_read(int k)
{
    const Platform& p = g_platform;
    // Bits set in the control register, and bit 7 always, read back the data register; the rest
    // come from the pad, high unless pulled low, and all high for type 2.
    const std::uint8_t c = p.io_regs[k + 4] | 0x80;
    const std::uint8_t d = p.io_regs[k + 1];
    std::uint8_t input = 0x7F;
    const int type = g_machine.pad_types[k];
    if (type != 2) {
        const unsigned P = g_machine.pads[k];
        const int t = (p.th_level[k] & 0x40) ? 1 : 0;
        // Three-button pads use the TH level alone; six-button pads add the phase, so with TH high
        // at frame start the game's toggles walk steps 1, 0, 3, 2, 5, 4, 7, 6, with step 4 pulling
        // bits 0-3 low and step 7 giving buttons 8-11.
        const int step = type == 1 ? (p.six_phase[k] | t) : t;
        auto btn = [P](int bit) { return (P >> bit) & 1u; };
        // Pressed buttons pull their lines low; "forced" lines read 0.
        unsigned low = 0;
        switch (step) {
        case 0:
        case 2:
            low = btn(0) | btn(1) << 1 | 1u << 2 | 1u << 3 | btn(6) << 4 | btn(7) << 5;
            break;
        case 4:
            low = 0xFu | btn(6) << 4 | btn(7) << 5;
            break;
        case 6:
            low = btn(6) << 4 | btn(7) << 5;
            break;
        case 7:
            low = btn(10) | btn(9) << 1 | btn(8) << 2 | btn(11) << 3 | btn(4) << 4 | btn(5) << 5;
            break;
        default:  // 1, 3, 5: TH high
            low = btn(0) | btn(1) << 1 | btn(2) << 2 | btn(3) << 3 | btn(4) << 4 | btn(5) << 5;
            break;
        }
        // TH reads back as bit 6. With TH high and only button 0 pressed, input is $7E.
        input = std::uint8_t((t * 0x40 | 0x3F) & ~low);
    }
    return std::uint8_t((input & ~c) | (d & c));
}

}  // namespace

std::uint8_t io_read(int index)
{
    const Platform& p = g_platform;
    index &= 15;
    // Index 3 has no device: its input lines read high, and its output bits come from io_regs[3]
    // under control register 6.
    if (index == 1 || index == 2) return pad_read(index - 1);
    if (index == 3) {
        const std::uint8_t c = p.io_regs[6] | 0x80;
        return std::uint8_t((0x7F & ~c) | (p.io_regs[3] & c));
    }
    return p.io_regs[index];
}

void io_write(int index, std::uint8_t v)
{
    Platform& p = g_platform;
    index &= 15;
    switch (index) {
    case 1:
    case 2: {
        const int k = index - 1;
        p.io_regs[index] = v;
        const std::uint8_t c = p.io_regs[k + 4];
        // Bits the control register makes outputs take the written value, and input bits keep
        // their last level; a rise here can advance the six-button phase.
        th_update(k, std::uint8_t((p.th_level[k] & ~c) | (v & c)));
        break;
    }
    case 3:
        p.io_regs[3] = v;
        break;
    case 4:
    case 5: {
        // An unchanged control value is skipped; a new one recomputes TH with the data register
        // driving the newly output bits, so making TH an output can itself be an edge.
        if (p.io_regs[index] == v) break;
        const int k = index - 4;
        p.io_regs[index] = v;
        const std::uint8_t d = p.io_regs[k + 1];
        th_update(k, std::uint8_t((d & v) | (p.th_level[k] & ~v)));
        break;
    }
    case 6:
        p.io_regs[6] = v;
        break;
    case 7:
    case 10:
    case 13:
        p.io_regs[index] = v;
        break;
    case 9:
    case 12:
    case 15:
        p.io_regs[index] = v & 0xF8;
        break;
    default:  // version and serial receive registers
        break;
    }
}

void pads_frame_step()
{
    Platform& p = g_platform;
    for (int k = 0; k < 2; ++k) {
        if (g_machine.pad_types[k] != 1) continue;
        // 262 line steps on a counter running 0-26 always pass a wrap.
        p.th_idle_lines[k] = std::uint8_t((p.th_idle_lines[k] + k_frame_lines) % 27);
        // Six-button pads restart at phase 0 every frame, so the extra-button read needs the full
        // toggle sequence again.
        p.six_phase[k] = 0;
    }
}

std::uint8_t nm_bus_read8(std::uint32_t address)
{
    const std::uint32_t a = address & 0xFFFFFF;
    count_read(a);
    if (vdp_area(a)) {
        // A byte read takes the port word's high byte at an even address and the low byte at an
        // odd one; other VDP offsets read 0.
        if ((a & 0x1C) == 0) {
            const std::uint16_t w = vdp_data_r();
            return std::uint8_t(a & 1 ? w : w >> 8);
        }
        if ((a & 0x1C) == 4) {
            const std::uint16_t w = vdp_status_r();
            return std::uint8_t(a & 1 ? w : w >> 8);
        }
        return 0;
    }
    if (a >= 0xA00000 && a <= 0xA0FFFF) {
        bool high;
        return z80_area_read(a, &high);
    }
    // Both bytes of a word map to one index: $A10002 and $A10003 both reach the first pad.
    if (a >= 0xA10000 && a <= 0xA1001F) return io_read(int((a >> 1) & 15));
    // Reads 0 only when z80_state is 3 (reset released and bus requested); the two registers' low
    // bytes read 0.
    if (a == 0xA11100) return g_platform.z80_state == 3 ? 0 : 1;
    if (a == 0xA11101 || a == 0xA11201) return 0;
    if (a == 0xA11200) return g_machine.z80_reset ? 1 : 0;
    machine_fatal("a 68000 byte read of $%06X: not modelled", a);
}

std::uint16_t nm_bus_read16(std::uint32_t address)
{
    const std::uint32_t a = address & 0xFFFFFF;
    count_read(a);
    if (vdp_area(a)) {
        if ((a & 0x1C) == 0) return vdp_data_r();
        if ((a & 0x1C) == 4) return vdp_status_r();
        return 0;
    }
    if (a >= 0xA00000 && a <= 0xA0FFFF) {
        bool high;
        const std::uint8_t b = z80_area_read(a, &high);
        // The byte fills both halves, so $5A reads as $5A5A; the region that reads $FF gives
        // $FFFF.
        return high ? 0xFFFF : std::uint16_t(b << 8 | b);
    }
    if (a >= 0xA10000 && a <= 0xA1001F) {
        const std::uint8_t b = io_read(int((a >> 1) & 15));
        return std::uint16_t(b << 8 | b);
    }
    if (a == 0xA11100) return g_platform.z80_state == 3 ? 0 : 0x0100;
    if (a == 0xA11200) return g_machine.z80_reset ? 0x0100 : 0;
    machine_fatal("a 68000 word read of $%06X: not modelled", a);
}

void nm_bus_write16(std::uint32_t address, std::uint16_t v)
{
    const std::uint32_t a = address & 0xFFFFFF;
    if (vdp_area(a)) {
        // Word writes to VDP offsets that are not ports are dropped; the PSG gets only the low
        // byte.
        if ((a & 0x1C) == 4)
            vdp_ctrl_w(v);
        else if ((a & 0x1C) == 0)
            vdp_data_w(v);
        else if ((a & 0x18) == 0x10)
            audio_event_push(0, k_audio_kind_psg, std::uint8_t(v));
        return;
    }
    if (a >= 0xA00000 && a <= 0xA0FFFF) {
        // Only the high byte, the one at the even address, reaches the Z80 area.
        z80_area_write(a, std::uint8_t(v >> 8));
        return;
    }
    if (a >= 0xA10000 && a <= 0xA1001F) {
        io_write(int((a >> 1) & 15), std::uint8_t(v));
        return;
    }
    if (a == 0xA11100) {
        z80_busreq_w((v >> 8) & 1);
        return;
    }
    if (a == 0xA11200) {
        z80_reset_w((v >> 8) & 1);
        return;
    }
    machine_fatal("a 68000 word write of $%06X: not modelled", a);
}

void nm_bus_write8(std::uint32_t address, std::uint8_t v)
{
    const std::uint32_t a = address & 0xFFFFFF;
    if (a >= 0xA00000 && a <= 0xA0FFFF) {
        z80_area_write(a, v);
        return;
    }
    if (a >= 0xA10000 && a <= 0xA1001F) {
        // Byte writes to even I/O addresses are dropped.
        if (a & 1) io_write(int((a >> 1) & 15), v);
        return;
    }
    switch (a) {
    case 0xA11100:
        z80_busreq_w(v & 1);
        return;
    case 0xA11200:
        z80_reset_w(v & 1);
        return;
    // These set busack and z80_reset directly, bypassing z80_busreq_w and z80_reset_w.
    case 0xA11101:
        g_machine.z80_busack = v & 1;
        return;
    case 0xA11201:
        g_machine.z80_reset = v & 1;
        return;
    default:
        break;
    }
    if (vdp_area(a)) {
        if ((a & 0x18) == 0x10) {
            audio_event_push(0, k_audio_kind_psg, v);
            return;
        }
        // The other VDP ports take the byte in both halves of a word, so $8F becomes $8F8F.
        const std::uint16_t w = std::uint16_t(v * 0x0101);
        if ((a & 0x1C) == 4)
            vdp_ctrl_w(w);
        else if ((a & 0x1C) == 0)
            vdp_data_w(w);
        return;
    }
    machine_fatal("a 68000 byte write of $%06X: not modelled", a);
}
