// Z80 interpreter core.
//
// The whole processor state lives in one plain-data record, `Z80`, which can
// be copied with memcpy and saved or loaded raw. Its first five fields are
// the host's callbacks and user pointer; after a copy or a load into another
// process or another owner they are installed again with
// z80_set_callbacks(), everything else carries over unchanged.
//
// The instruction set is complete, documented and undocumented: the
// undocumented flag bits 3 and 5, IXH/IXL/IYH/IYL, SLL, the DD/FD CB forms
// that also store their result in a register, the internal MEMPTR register
// (which shows in the flags of BIT n,(HL)), exact T-state counts including
// conditional extras, and R counting one per opcode fetch (M1 cycle) with
// bit 7 kept as loaded.
//
// Bus conventions:
// - Memory callbacks get the user pointer and a 16-bit address.
// - Port callbacks get the core itself and the 8-bit port from the
//   instruction (the low byte of the address); z80_port_address() forms the
//   16-bit B x 256 + port address from it.
// - During a memory-write callback, `pc` already points past the writing
//   instruction's bytes, and the registers (B, IY...) can be read from the
//   record.
#pragma once
#include <cstdint>

struct Z80;

using Z80ReadFn = std::uint8_t (*)(void* user, std::uint16_t address);
using Z80WriteFn = void (*)(void* user, std::uint16_t address, std::uint8_t value);
using Z80InFn = std::uint8_t (*)(Z80* core, std::uint8_t port);
using Z80OutFn = void (*)(Z80* core, std::uint8_t port, std::uint8_t value);

struct Z80 {
    Z80ReadFn read;
    Z80WriteFn write;
    Z80InFn in;
    Z80OutFn out;
    void* user;

    std::uint64_t cycles;  // T-states executed since the record was made

    std::uint16_t pc, sp, ix, iy;
    std::uint16_t memptr;  // the internal WZ register

    // Main set, stored low byte first so that each pair reads as one
    // little-endian word: C B, E D, L H, F A.
    std::uint8_t c, b, e, d, l, h, f, a;
    // Alternate (shadow) set, same order.
    std::uint8_t alt_c, alt_b, alt_e, alt_d, alt_l, alt_h, alt_f, alt_a;

    std::uint8_t i;
    std::uint8_t r;  // bits 0-6 count opcode fetches, bit 7 as last loaded

    std::uint8_t im;           // interrupt mode 0, 1 or 2
    std::uint8_t iff1, iff2;   // interrupt flip-flops, 0 or 1
    std::uint8_t halted;       // 1 after HALT until an interrupt is taken
    std::uint8_t irq_pending;  // the maskable-interrupt line, held by the host
    std::uint8_t nmi_pending;  // non-maskable request: kept and reset, not serviced
    std::uint8_t ei_delay;     // set by EI; the flip-flops follow after it
    std::uint8_t irq_data;     // byte on the data bus during an interrupt
    std::uint8_t reserved[4];  // zero; keeps the record free of padding
};

// Raw saves store the record as it stands: its size is part of their format.
static_assert(sizeof(Z80) == 88, "Z80 record layout changed");

// Clears the whole record, installs the callbacks and resets the core.
void z80_init(Z80* core, Z80ReadFn read, Z80WriteFn write, Z80InFn in, Z80OutFn out,
              void* user);

// Installs the callbacks and user pointer again (after a copy or a load).
void z80_set_callbacks(Z80* core, Z80ReadFn read, Z80WriteFn write, Z80InFn in, Z80OutFn out,
                       void* user);

// The chip's reset: PC 0, I and R 0, interrupt mode 0, both flip-flops off,
// not halted, no interrupt or NMI pending, no EI pending, interrupt-bus byte
// $FF. The other registers and the T-state counter keep their values.
void z80_reset(Z80* core);

// Base T-states of the next instruction (4 while halted), read through the
// memory callback without side effects on the core. Conditional extras are
// not included.
int z80_base_cycles(Z80* core);

// Accepts a pending maskable interrupt when the line is held and IFF1 is
// set: 11, 13 or 19 T-states for modes 0, 1 and 2, added to the counter.
// Returns 1 when one was accepted, else 0.
int z80_take_irq(Z80* core);

// The 16-bit port address a port callback decodes: B x 256 + the port byte
// (for OUTI/OUTD and their repeats B has already been decremented, for
// INI/IND not yet, as on the chip).
inline std::uint16_t z80_port_address(const Z80* core, std::uint8_t port)
{
    return static_cast<std::uint16_t>(core->b << 8 | port);
}

// Executes one instruction (a NOP, without fetching, while halted) and adds
// its T-states to the counter. Returns 1 when the instruction was an EI that
// has just taken effect (no interrupt should be accepted before the next
// instruction), else 0.
int z80_exec_one(Z80* core);
