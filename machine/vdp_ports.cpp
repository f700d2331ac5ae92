// The VDP's data and control ports as the 68000 sees them: the two-word
// command, register writes, the write FIFO, the status word, and DMA from
// 68000 memory, fill and VRAM copy. Every DMA completes inside the access
// that starts it.
#include "enhance/widescreen.h"
#include "machine/machine_internal.h"
#include "runtime/arena.h"
#include "runtime/game_mem.h"

namespace {

KVDP& vdp() { return g_machine.vdp; }

std::uint8_t reg(int r) { return g_machine.vdp.regs[r]; }

// Steps the access address by the value in register 15, wrapping at 16 bits. Each data-port access
// and each DMA unit calls it once, so a value of 0 leaves the address where it is.
void advance() { vdp().addr = std::uint16_t(vdp().addr + reg(15)); }

std::int32_t dma_length()
{
    // Registers 20 and 19 form the unit count, high byte first. A count of 0 means 65536, so a DMA
    // moves at least one unit. For example, register 20 = 0x01 and register 19 = 0x00 give 256.
    const std::int32_t n = reg(20) << 8 | reg(19);
    return n ? n : 65536;
}

std::uint8_t game_vram8(std::uint32_t a)
{
    // The address wraps to 64 KiB. While g_ws_window is set, the byte comes through ws_vram_game8
    // instead of straight from vram.
    a &= 0xFFFF;
    return g_ws_window ? ws_vram_game8(a) : vdp().vram[a];
}

// The word a 68000-to-VDP DMA fetches at a 24-bit source address.
std::uint16_t dma_fetch(std::uint32_t s)
{
    // Below 0x400000 the word is read big-endian from g_rom. Above 0xDFFFFF it goes through
    // nm_ram_read16 with the low 16 bits, so 0xFF1234 reads at 0x1234. In 0xA00000–0xA01FFF it
    // comes from Z80 RAM, with each byte index wrapped to 8 KiB. Any other address goes to
    // machine_fatal.
    if (s < 0x400000) return std::uint16_t(g_rom[s] << 8 | g_rom[s + 1]);
    if (s > 0xDFFFFF) return nm_ram_read16(s & 0xFFFF);
    if (s >= 0xA00000 && s <= 0xA01FFF)
        return std::uint16_t(g_machine.zram[s & 0x1FFF] << 8 | g_machine.zram[(s + 1) & 0x1FFF]);
    machine_fatal("%s read $%06X: not ROM, work RAM or Z80 RAM (not modelled; the game makes no such read)",
                  "a DMA", s);
}

void start_dma()
{
    Platform& p = g_platform;
    // The top two bits of register 23 choose the mode. Mode 2 only arms a fill, which starts on
    // the next data-port write. Mode 3 starts a VRAM copy at once. Modes 0 and 1 copy from 68000
    // memory. For those, dma_kind is 1 when code bits 1 and 2 are clear and 0 otherwise, and
    // dma_update treats both alike.
    switch (reg(23) >> 6) {
    case 2:
        p.dma_kind = 2;
        p.fill_armed = 1;
        break;
    case 3:
        p.dma_kind = 3;
        p.dma_left = dma_length();
        p.dma_source = std::uint32_t(reg(22)) << 8 | reg(21);
        dma_update();
        break;
    default:
        p.dma_kind = (vdp().code & 6) == 0 ? 1 : 0;
        p.dma_left = dma_length();
        p.dma_source = std::uint32_t(reg(22)) << 8 | reg(21);
        dma_update();
        break;
    }
}

}  // namespace

void vdp_ctrl_w(std::uint16_t w)
{
    Platform& p = g_platform;
    KVDP& v = vdp();
    // This is the second command word. Its low two bits become address bits 14–15, and they are
    // also kept in addr_high so that later first words and register writes keep them. Its bits 4–7
    // become code bits 2–5. For example, 0x4000 then 0x0080 leaves address 0 and code 0x21.
    if (p.ctrl_second) {
        v.addr = std::uint16_t((v.addr & 0x3FFF) | (w << 14));
        p.addr_high = std::uint16_t(w << 14);
        v.code = std::uint8_t((v.code & 3) | ((w >> 2) & 0x3C));
        p.ctrl_second = 0;
        // A DMA starts only when code bit 0x20 is set by this second word and register 1 has bit
        // 0x10 set.
        if ((v.code & 0x20) && (reg(1) & 0x10)) start_dma();
        return;
    }
    // Top bits 10 mark a register write: bits 8–12 give the register and the low byte gives its
    // value. Registers above 10 are written only while register 1 bit 4 is set; registers above 23
    // are never written. The word also loads the address and the low code bits, as a first word
    // does, but it leaves ctrl_second clear.
    if ((w & 0xC000) == 0x8000) {
        const int r = (w >> 8) & 31;
        if (r <= ((reg(1) & 4) ? 23 : 10)) v.regs[r] = std::uint8_t(w);
        v.addr = std::uint16_t((w & 0x3FFF) | p.addr_high);
        v.code = std::uint8_t((v.code & 0x3C) | (w >> 14));
        return;
    }
    v.addr = std::uint16_t((w & 0x3FFF) | p.addr_high);
    v.code = std::uint8_t((v.code & 0x3C) | (w >> 14));
    // A first word waits for a second one only while register 1 bit 4 is set. Otherwise the next
    // control word is decoded as a first word again.
    p.ctrl_second = reg(1) & 4;
}

void vdp_bus_w(std::uint16_t w)
{
    Platform& p = g_platform;
    KVDP& v = vdp();
    // Each data write enters the four-entry ring, even for codes that store nothing. Afterwards
    // fifo_index names the next slot to be overwritten, which is the oldest word.
    p.data_fifo[p.fifo_index] = w;
    p.fifo_index = (p.fifo_index + 1) & 3;
    // The low four code bits choose the store: 1 is a VRAM word, 3 is CRAM and 5 is VSRAM. Any
    // other code stores nothing but still advances the address.
    switch (v.code & 0x0F) {
    case 1:
        if (g_ws_window) {
            ws_vram_touch(v.addr & ~1u);
            ws_vram_touch(v.addr | 1u);
        }
        kvdp_store_vram_word(&v, v.addr, w);
        break;
    case 3:
        kvdp_store_cram(&v, v.addr, w);
        break;
    case 5:
        kvdp_store_vsram(&v, v.addr, w);
        break;
    default:
        break;
    }
    advance();
}

void vdp_data_w(std::uint16_t w)
{
    Platform& p = g_platform;
    // Any data-port access drops a command that has only its first word.
    p.ctrl_second = 0;
    vdp_bus_w(w);
    // An armed fill starts only after this word has been stored normally and pushed into the ring,
    // which is where dma_update takes the fill value from.
    if (p.fill_armed) {
        p.fill_armed = 0;
        p.dma_left = dma_length();
        dma_update();
    }
}

std::uint16_t vdp_data_r()
{
    Platform& p = g_platform;
    KVDP& v = vdp();
    p.ctrl_second = 0;
    // This is the oldest of the four words in the ring. The read cases fill in from it the bits
    // that memory does not supply.
    const std::uint16_t fifo = p.data_fifo[p.fifo_index];
    std::uint16_t r = 0;
    switch (v.code & 0x1F) {
    case 0x00:
        r = std::uint16_t(game_vram8(v.addr & ~1u) << 8 | game_vram8(v.addr | 1u));
        break;
    case 0x04: {
        unsigned i = (v.addr >> 1) & 0x3F;
        // VSRAM indexes 40–63 read entry 0. For example, address 0x52 gives index 41, which reads
        // entry 0.
        if (i >= 40) i = 0;
        r = std::uint16_t((fifo & 0xF800) | (v.vsram[i] & 0x07FF));
        break;
    }
    case 0x08:
        // Only the CRAM bits under 0x0EEE come from memory; the other bits come from the oldest
        // ring word.
        r = std::uint16_t((v.cram[(v.addr >> 1) & 0x3F] & 0x0EEE) | (fifo & 0xF111));
        break;
    case 0x0C:
        // Code 0x0C reads one VRAM byte at address^1. The high byte comes from the ring.
        r = std::uint16_t((fifo & 0xFF00) | game_vram8(v.addr ^ 1u));
        break;
    default:
        break;
    }
    advance();
    return r;
}

std::uint16_t vdp_status_r()
{
    Platform& p = g_platform;
    p.ctrl_second = 0;
    // Bit 3 is set when status_toggle is 1 or when register 1 bit 0x40 is clear. The toggle flips
    // on every read, so with that bit set, successive reads alternate.
    std::uint16_t w = 0x7200;
    if (p.status_toggle == 1 || !(reg(1) & 0x40)) w |= 8;
    p.status_toggle ^= 1;
    return w;
}

void dma_update()
{
    Platform& p = g_platform;
    KVDP& v = vdp();
    // The pending count is taken and cleared. With no units pending, only the register update at
    // the end runs.
    const std::int32_t n = p.dma_left;
    p.dma_left = 0;
    if (n > 0) {
        switch (p.dma_kind) {
        case 0:
        case 1: {
            // The byte address is register 23 shifted to bit 17 and up, combined with the word
            // source doubled. Each step wraps within 128 KiB and keeps the register 23 part. For
            // example, register 23 = 0x01 with source 0xFFFF gives 0x3FFFE, and the next step
            // gives 0x20000.
            std::uint32_t s = std::uint32_t(reg(23)) << 17 | p.dma_source << 1;
            for (std::int32_t i = 0; i < n; ++i) {
                const std::uint16_t word = dma_fetch(s & 0xFFFFFF);
                s = std::uint32_t(reg(23)) << 17 | ((s + 2) & 0x1FFFF);
                // Each word goes through vdp_bus_w, so it enters the ring, is stored according to
                // the code, and advances the address.
                vdp_bus_w(word);
            }
            p.dma_source = (s >> 1) & 0xFFFF;
            break;
        }
        case 2:
            switch (v.code & 0x0F) {
            case 3:
            case 5: {
                // A CRAM or VSRAM fill repeats the word at fifo_index, the oldest entry in the
                // ring.
                const std::uint16_t value = p.data_fifo[p.fifo_index];
                for (std::int32_t i = 0; i < n; ++i) {
                    if ((v.code & 0x0F) == 3)
                        kvdp_store_cram(&v, v.addr, value);
                    else
                        kvdp_store_vsram(&v, v.addr, value);
                    advance();
                }
                break;
            }
            case 1: {
                // A VRAM fill writes the high byte of the word just written, at address^1, once
                // per unit.
                const std::uint8_t b = std::uint8_t(p.data_fifo[(p.fifo_index + 3) & 3] >> 8);
                for (std::int32_t i = 0; i < n; ++i) {
                    const std::uint32_t a = v.addr ^ 1u;
                    if (g_ws_window) ws_vram_touch(a);
                    v.vram[a] = b;
                    kvdp_sat_byte(&v, a, b);
                    advance();
                }
                break;
            }
            default:
                // Any other code moves no data; the address only advances by n times register 15.
                v.addr = std::uint16_t(v.addr + std::uint32_t(n) * reg(15));
                break;
            }
            break;
        case 3:
            // A copy runs only when code bit 0x10 is set. Source and destination both use the byte
            // address ^1, and the source wraps at 64 KiB.
            if (v.code & 0x10) {
                for (std::int32_t i = 0; i < n; ++i) {
                    const std::uint32_t a = v.addr ^ 1u;
                    const std::uint32_t src = ((p.dma_source + std::uint32_t(i)) & 0xFFFF) ^ 1u;
                    std::uint8_t b;
                    if (g_ws_window) {
                        ws_vram_touch(a);
                        b = ws_vram_game8(src);
                    } else {
                        b = v.vram[src];
                    }
                    v.vram[a] = b;
                    kvdp_sat_byte(&v, a, b);
                    advance();
                }
                p.dma_source = (p.dma_source + std::uint32_t(n)) & 0xFFFF;
            }
            break;
        default:
            break;
        }
    }
    // After every call, registers 21–22 become the source plus the length, wrapped to 16 bits, and
    // registers 19–20 become 0. For example, source 0x1000 with length 0x0100 leaves 0x1100.
    const std::uint32_t src = (std::uint32_t(reg(22)) << 8 | reg(21)) + (std::uint32_t(reg(20)) << 8 | reg(19));
    v.regs[21] = std::uint8_t(src);
    v.regs[22] = std::uint8_t(src >> 8);
    v.regs[19] = v.regs[20] = 0;
}
