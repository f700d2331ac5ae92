// Z80 core: T-states, interrupts, HALT, EI delay, bus conventions, MEMPTR,
// R, and copying a running core.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <vector>

#include "machine/z80.h"
#include "tests/z80/cpm.h"

namespace {

// Trivial copyability lets a running core be copied with memcpy, as CopiedCoreContinuesIdentically
// does through a raw byte buffer.
static_assert(std::is_trivially_copyable_v<Z80>);
static_assert(std::is_standard_layout_v<Z80>);
// With no padding bytes, memcmp of two cores compares only real state, which
// RefusedWithoutLineOrIff1 and the copied-core test depend on.
static_assert(std::has_unique_object_representations_v<Z80>, "no padding in raw saves");

// 64 KB of RAM with a log of bus activity.
struct Bench {
    // One record per write callback: the address and value, plus PC, B and IY as the core holds
    // them at that moment, so a test can see which registers were already updated when the write
    // happened.
    struct Write {
        std::uint16_t address;
        std::uint8_t value;
        std::uint16_t pc;
        std::uint8_t b;
        std::uint16_t iy;
    };
    // One record per port access: the 8-bit port the callback receives, the byte moved, and the
    // 16-bit address z80_port_address builds from the core's state at that moment.
    struct Port {
        std::uint8_t port;
        std::uint8_t value;
        std::uint16_t address;
    };

    // Each test builds a fresh Bench, so the cycle counter, memory and logs all start at zero.
    Z80 cpu{};
    std::uint8_t mem[0x10000]{};
    std::vector<Write> writes;
    std::vector<Port> outs;
    std::vector<Port> ins;
    // Every IN returns this byte, and each read logs it.
    std::uint8_t in_value = 0;

    // The Bench itself is the user pointer: read and write get it as void*, while in and out
    // recover it through z->user.
    Bench() { z80_init(&cpu, &read, &write, &in, &out, this); }

    // Places bytes at `at` and points PC there.
    void code(std::uint16_t at, std::initializer_list<int> bytes)
    {
        // PC is set first because `at` then advances past the bytes; being 16-bit, it wraps from
        // $FFFF to $0000.
        cpu.pc = at;
        for (int b : bytes) mem[at++] = static_cast<std::uint8_t>(b);
    }

    // Runs one instruction; returns its T-states.
    int step()
    {
        // T-states come from the difference in the cycle counter, so the result does not depend on
        // earlier steps.
        std::uint64_t before = cpu.cycles;
        z80_exec_one(&cpu);
        return static_cast<int>(cpu.cycles - before);
    }

    static std::uint8_t read(void* u, std::uint16_t a) { return static_cast<Bench*>(u)->mem[a]; }
    static void write(void* u, std::uint16_t a, std::uint8_t v)
    {
        auto* t = static_cast<Bench*>(u);
        t->mem[a] = v;
        // The core's registers are copied at the moment of the write, not after the instruction
        // finishes.
        t->writes.push_back({a, v, t->cpu.pc, t->cpu.b, t->cpu.iy});
    }
    static std::uint8_t in(Z80* z, std::uint8_t port)
    {
        auto* t = static_cast<Bench*>(z->user);
        // For these tests the expected address has B in the high byte and the port in the low
        // byte; for example, B = $12 and C = $34 give $1234.
        t->ins.push_back({port, t->in_value, z80_port_address(z, port)});
        return t->in_value;
    }
    static void out(Z80* z, std::uint8_t port, std::uint8_t v)
    {
        static_cast<Bench*>(z->user)->outs.push_back({port, v, z80_port_address(z, port)});
    }
};

// Each case runs on a fresh Bench with the code at $8000; `tstates` and `base` differ only when a
// conditional branch is taken or a block instruction repeats.
struct TimingCase {
    const char* name;
    std::vector<int> bytes;
    std::uint8_t flags;  // F before the instruction
    std::uint16_t bc;    // BC before the instruction (DJNZ, block repeats)
    int tstates;         // executed T-states, conditional extras included
    int base;            // what z80_base_cycles reports
};

// F bit masks: zero is bit 6, carry bit 0, sign bit 7.
constexpr std::uint8_t Z = 0x40, C = 0x01, S = 0x80;

TEST(Z80Timing, InstructionGroups)
{
    // For example, "djnz taken" has BC = $0200, so B goes from 2 to 1 and the branch is taken: it
    // executes in 13 T-states, while the base stays 8, leaving out the 5 extra.
    const TimingCase cases[] = {
        {"nop", {0x00}, 0, 0, 4, 4},
        {"ld bc,nn", {0x01, 0x34, 0x12}, 0, 0, 10, 10},
        {"ld (bc),a", {0x02}, 0, 0x9000, 7, 7},
        {"inc bc", {0x03}, 0, 0, 6, 6},
        {"ld b,(hl)", {0x46}, 0, 0, 7, 7},
        {"ld (hl),n", {0x36, 0x55}, 0, 0, 10, 10},
        {"inc (hl)", {0x34}, 0, 0, 11, 11},
        {"add hl,de", {0x19}, 0, 0, 11, 11},
        {"ld (nn),hl", {0x22, 0x00, 0x90}, 0, 0, 16, 16},
        {"ld a,(nn)", {0x3A, 0x00, 0x90}, 0, 0, 13, 13},
        {"add a,(hl)", {0x86}, 0, 0, 7, 7},
        {"cp n", {0xFE, 0x01}, 0, 0, 7, 7},
        {"djnz taken", {0x10, 0x10}, 0, 0x0200, 13, 8},
        {"djnz not taken", {0x10, 0x10}, 0, 0x0100, 8, 8},
        {"jr", {0x18, 0x10}, 0, 0, 12, 12},
        {"jr nz taken", {0x20, 0x10}, 0, 0, 12, 7},
        {"jr nz not taken", {0x20, 0x10}, Z, 0, 7, 7},
        {"jr c taken", {0x38, 0x10}, C, 0, 12, 7},
        {"jp nn", {0xC3, 0x00, 0x90}, 0, 0, 10, 10},
        {"jp pe not taken", {0xEA, 0x00, 0x90}, 0, 0, 10, 10},
        {"jp (hl)", {0xE9}, 0, 0, 4, 4},
        {"call nn", {0xCD, 0x00, 0x90}, 0, 0, 17, 17},
        {"call z taken", {0xCC, 0x00, 0x90}, Z, 0, 17, 10},
        {"call z not taken", {0xCC, 0x00, 0x90}, 0, 0, 10, 10},
        {"ret", {0xC9}, 0, 0, 10, 10},
        {"ret m taken", {0xF8}, S, 0, 11, 5},
        {"ret m not taken", {0xF8}, 0, 0, 5, 5},
        {"rst 38", {0xFF}, 0, 0, 11, 11},
        {"push bc", {0xC5}, 0, 0, 11, 11},
        {"pop af", {0xF1}, 0, 0, 10, 10},
        {"ex (sp),hl", {0xE3}, 0, 0, 19, 19},
        {"ld sp,hl", {0xF9}, 0, 0, 6, 6},
        {"out (n),a", {0xD3, 0x10}, 0, 0, 11, 11},
        {"in a,(n)", {0xDB, 0x10}, 0, 0, 11, 11},
        {"halt", {0x76}, 0, 0, 4, 4},
        {"rlc b", {0xCB, 0x00}, 0, 0, 8, 8},
        {"bit 0,(hl)", {0xCB, 0x46}, 0, 0, 12, 12},
        {"res 0,(hl)", {0xCB, 0x86}, 0, 0, 15, 15},
        {"sll (hl)", {0xCB, 0x36}, 0, 0, 15, 15},
        {"in b,(c)", {0xED, 0x40}, 0, 0, 12, 12},
        {"out (c),0", {0xED, 0x71}, 0, 0, 12, 12},
        {"sbc hl,bc", {0xED, 0x42}, 0, 0, 15, 15},
        {"ld (nn),de", {0xED, 0x53, 0x00, 0x90}, 0, 0, 20, 20},
        {"neg", {0xED, 0x44}, 0, 0, 8, 8},
        {"retn", {0xED, 0x45}, 0, 0, 14, 14},
        {"im 2", {0xED, 0x5E}, 0, 0, 8, 8},
        {"ld a,i", {0xED, 0x57}, 0, 0, 9, 9},
        {"ld r,a", {0xED, 0x4F}, 0, 0, 9, 9},
        {"rld", {0xED, 0x6F}, 0, 0, 18, 18},
        {"ed undefined", {0xED, 0x00}, 0, 0, 8, 8},
        {"ldi", {0xED, 0xA0}, 0, 0x0005, 16, 16},
        {"ldir repeating", {0xED, 0xB0}, 0, 0x0005, 21, 16},
        {"ldir last", {0xED, 0xB0}, 0, 0x0001, 16, 16},
        {"cpir repeating", {0xED, 0xB1}, 0, 0x0005, 21, 16},
        {"otir repeating", {0xED, 0xB3}, 0, 0x0500, 21, 16},
        {"otir last", {0xED, 0xB3}, 0, 0x0100, 16, 16},
        {"ld ix,nn", {0xDD, 0x21, 0x00, 0x90}, 0, 0, 14, 14},
        {"ld (nn),iy", {0xFD, 0x22, 0x00, 0x90}, 0, 0, 20, 20},
        {"inc ix", {0xDD, 0x23}, 0, 0, 10, 10},
        {"inc ixh", {0xDD, 0x24}, 0, 0, 8, 8},
        {"ld iyl,n", {0xFD, 0x2E, 0x01}, 0, 0, 11, 11},
        {"add ix,bc", {0xDD, 0x09}, 0, 0, 15, 15},
        {"inc (ix+d)", {0xDD, 0x34, 0x01}, 0, 0, 23, 23},
        {"ld (ix+d),n", {0xDD, 0x36, 0x01, 0x55}, 0, 0, 19, 19},
        {"ld b,(iy+d)", {0xFD, 0x46, 0x01}, 0, 0, 19, 19},
        {"ld (iy+d),h", {0xFD, 0x74, 0x01}, 0, 0, 19, 19},
        {"ld ixh,ixl", {0xDD, 0x65}, 0, 0, 8, 8},
        {"sub (ix+d)", {0xDD, 0x96, 0x01}, 0, 0, 19, 19},
        {"and iyh", {0xFD, 0xA4}, 0, 0, 8, 8},
        {"push ix", {0xDD, 0xE5}, 0, 0, 15, 15},
        {"pop iy", {0xFD, 0xE1}, 0, 0, 14, 14},
        {"ex (sp),ix", {0xDD, 0xE3}, 0, 0, 23, 23},
        {"jp (iy)", {0xFD, 0xE9}, 0, 0, 8, 8},
        {"ld sp,ix", {0xDD, 0xF9}, 0, 0, 10, 10},
        {"dd nop", {0xDD, 0x00}, 0, 0, 8, 8},
        {"fd jr nz taken", {0xFD, 0x20, 0x10}, 0, 0, 16, 11},
        {"bit 0,(ix+d)", {0xDD, 0xCB, 0x01, 0x46}, 0, 0, 20, 20},
        {"set 0,(iy+d)", {0xFD, 0xCB, 0x01, 0xC6}, 0, 0, 23, 23},
        {"rl (ix+d),b", {0xDD, 0xCB, 0x01, 0x10}, 0, 0, 23, 23},
    };
    for (const auto& c : cases) {
        Bench t;
        t.cpu.pc = 0x8000;
        for (std::size_t k = 0; k < c.bytes.size(); ++k)
            t.mem[0x8000 + k] = static_cast<std::uint8_t>(c.bytes[k]);
        t.cpu.f = c.flags;
        // BC is split into B and C; "otir repeating" uses $0500, so B = 5 keeps the repeat going.
        t.cpu.b = static_cast<std::uint8_t>(c.bc >> 8);
        t.cpu.c = static_cast<std::uint8_t>(c.bc);
        t.cpu.sp = 0xF000;
        t.cpu.h = 0xA0;  // HL, DE, IX and IY away from the code
        t.cpu.d = 0xB0;
        t.cpu.ix = 0xC000;
        t.cpu.iy = 0xD000;
        t.cpu.a = 0x01;  // CPIR: no match against zeroed memory
        // The base is read before the step, while PC still points at the opcode, just as a
        // scheduler would read it before running the instruction.
        EXPECT_EQ(z80_base_cycles(&t.cpu), c.base) << c.name;
        EXPECT_EQ(t.step(), c.tstates) << c.name;
    }
}

// Register forms cost 8 T-states and (HL) forms 12 for BIT or 15 for RES. Indexed forms cost 20
// for BIT and 23 for SET or a rotate, because the opcode after DD CB d alone decides the timing.
TEST(Z80Timing, BaseCyclesOfPrefixedBitForms)
{
    Bench t;
    struct {
        std::vector<int> bytes;
        int base;
    } cases[] = {
        {{0xCB, 0x46}, 12},
        {{0xCB, 0x86}, 15},
        {{0xCB, 0x40}, 8},
        {{0xDD, 0xCB, 0x05, 0x46}, 20},
        {{0xFD, 0xCB, 0x05, 0xC6}, 23},
        {{0xDD, 0xCB, 0x05, 0x06}, 23},
    };
    // One Bench is reused: each case overwrites the bytes from $100 and resets PC, and only the
    // bytes of that case are decoded.
    for (const auto& c : cases) {
        for (std::size_t k = 0; k < c.bytes.size(); ++k)
            t.mem[0x100 + k] = static_cast<std::uint8_t>(c.bytes[k]);
        t.cpu.pc = 0x100;
        EXPECT_EQ(z80_base_cycles(&t.cpu), c.base) << std::hex << c.bytes[0] << " " << c.bytes.back();
    }
    // A halted core reports 4, the cost of each idle step shown in Z80Halt.
    t.cpu.halted = 1;
    EXPECT_EQ(z80_base_cycles(&t.cpu), 4);
}

// For every opcode of every page with no condition met, the executed
// T-states equal the base the scheduler is told beforehand (the only
// exceptions are the branches taken on a clear flag and the block repeats,
// whose extras the base leaves out on purpose).
TEST(Z80Timing, BaseCyclesMatchExecutionWhenNoBranchIsTaken)
{
    // Picks out encodings whose condition F = $FF and B = $FF make true. $28 and $38 are JR Z and
    // JR C. Masks $C0 and $C4 match RET cc and CALL cc, where bit 3 of the opcode selects the Z,
    // C, PE and M forms. JP cc is not listed because it costs the same whether or not the jump is
    // taken.
    auto conditional_taken = [](std::vector<int> const& ops) {
        int op = ops.back();
        if (ops.size() == 1 || (ops.size() == 2 && ops[0] == 0xDD)) {
            // F = $FF: NZ, NC, PO, P are false; Z, C, PE, M are taken.
            if (op == 0x10) return true;  // DJNZ with B = $FF
            if (op == 0x28 || op == 0x38) return true;
            if ((op & 0xC7) == 0xC0 || (op & 0xC7) == 0xC4) return ((op >> 3) & 1) != 0;
        }
        return false;
    };
    // The CB, ED and FD CB d pages are tried for all 256 opcodes. Unprefixed and DD forms skip the
    // four prefix bytes, which would only start a further instruction.
    std::vector<std::vector<int>> encodings;
    for (int op = 0; op < 256; ++op) {
        encodings.push_back({0xCB, op});
        encodings.push_back({0xED, op});
        encodings.push_back({0xFD, 0xCB, 0x02, op});
        if (op == 0xCB || op == 0xDD || op == 0xED || op == 0xFD) continue;
        encodings.push_back({op});
        encodings.push_back({0xDD, op});
    }
    for (const auto& ops : encodings) {
        int op = ops.back();
        // Matches ED $B0-$B3 and $B8-$BB, the repeating block instructions; with B = $FF, BC is
        // never zero, so they would repeat.
        bool block = ops[0] == 0xED && op >= 0xB0 && op < 0xC0 && (op & 7) < 4;
        if (conditional_taken(ops) || block) continue;
        Bench t;
        for (std::size_t k = 0; k < ops.size(); ++k)
            t.mem[0x8000 + k] = static_cast<std::uint8_t>(ops[k]);
        // The byte after each encoding is $02, not zero, so any operand read past the listed bytes
        // finds this value.
        t.mem[0x8000 + ops.size()] = 0x02;
        t.cpu.pc = 0x8000;
        // With every flag set, each condition resolves as conditional_taken assumes; with B = $FF,
        // DJNZ sees B = $FE and branches.
        t.cpu.f = 0xFF;
        t.cpu.b = 0xFF;
        t.cpu.sp = 0xF000;
        int base = z80_base_cycles(&t.cpu);
        EXPECT_EQ(t.step(), base) << std::hex << ops[0] << " " << op;
    }
}

// IM 0 with bus byte $FF runs RST $38 in 11 T-states, IM 1 takes 13, and IM 2 takes 19 and reads
// its vector from $40FF. Each mode pushes PC $5678 low byte first at $EFFE.
TEST(Z80Interrupts, EachModeCostsPushesAndVectors)
{
    struct {
        int mode;
        int tstates;
        std::uint16_t target;
    } cases[] = {{0, 11, 0x0038}, {1, 13, 0x0038}, {2, 19, 0x1234}};
    for (const auto& c : cases) {
        Bench t;
        t.cpu.im = static_cast<std::uint8_t>(c.mode);
        t.cpu.i = 0x40;
        t.cpu.irq_data = 0xFF;
        t.mem[0x40FF] = 0x34;  // IM 2 vector at I x 256 + bus byte, low byte first
        t.mem[0x4100] = 0x12;
        t.cpu.pc = 0x5678;
        t.cpu.sp = 0xF000;
        // R = $FF makes the low 7 bits wrap from $7F to $00, while bit 7 stays set, giving $80.
        t.cpu.r = 0xFF;
        t.cpu.iff1 = t.cpu.iff2 = 1;
        t.cpu.irq_pending = 1;
        // Starting halted shows that accepting the interrupt also clears HALT.
        t.cpu.halted = 1;
        std::uint64_t before = t.cpu.cycles;
        ASSERT_EQ(z80_take_irq(&t.cpu), 1) << c.mode;
        EXPECT_EQ(t.cpu.cycles - before, static_cast<std::uint64_t>(c.tstates)) << c.mode;
        EXPECT_EQ(t.cpu.pc, c.target) << c.mode;
        EXPECT_EQ(t.cpu.sp, 0xEFFE) << c.mode;
        EXPECT_EQ(t.mem[0xEFFE], 0x78) << c.mode;
        EXPECT_EQ(t.mem[0xEFFF], 0x56) << c.mode;
        EXPECT_EQ(t.cpu.iff1, 0);
        EXPECT_EQ(t.cpu.iff2, 0);
        EXPECT_EQ(t.cpu.halted, 0);
        EXPECT_EQ(t.cpu.irq_pending, 0);
        EXPECT_EQ(t.cpu.r, 0x80) << "low 7 bits advance by one, bit 7 kept";
    }
}

// IM 0 runs irq_data as an instruction: $D7 is RST $10, which costs 11 T-states on a fresh
// counter.
TEST(Z80Interrupts, ModeZeroRunsTheBusByte)
{
    Bench t;
    t.cpu.im = 0;
    t.cpu.irq_data = 0xD7;  // RST $10
    t.cpu.pc = 0x1000;
    t.cpu.sp = 0xF000;
    t.cpu.iff1 = 1;
    t.cpu.irq_pending = 1;
    ASSERT_EQ(z80_take_irq(&t.cpu), 1);
    EXPECT_EQ(t.cpu.pc, 0x0010);
    EXPECT_EQ(t.cpu.cycles, 11u);
}

TEST(Z80Interrupts, RefusedWithoutLineOrIff1)
{
    // Variant 0 has the line raised but IFF1 clear; variant 1 has IFF1 set and no line. Either
    // refusal must leave every byte of the core unchanged.
    for (int variant = 0; variant < 2; ++variant) {
        Bench t;
        t.cpu.im = 1;
        t.cpu.pc = 0x1000;
        t.cpu.iff1 = variant == 0 ? 0 : 1;
        t.cpu.iff2 = 1;
        t.cpu.irq_pending = variant == 0 ? 1 : 0;
        Z80 before = t.cpu;
        EXPECT_EQ(z80_take_irq(&t.cpu), 0);
        EXPECT_EQ(std::memcmp(&before, &t.cpu, sizeof before), 0);
    }
}

// After HALT, PC stays at $1001, past the HALT; each idle step costs 4 T-states and advances R. R
// goes from $80 to $84 over the HALT and three idles, with bit 7 kept.
TEST(Z80Halt, IdlesAsNopsUntilAnInterrupt)
{
    Bench t;
    t.code(0x1000, {0x76, 0x00});
    t.cpu.sp = 0xF000;
    t.cpu.im = 1;
    t.cpu.iff1 = t.cpu.iff2 = 1;
    t.cpu.r = 0x80;
    EXPECT_EQ(t.step(), 4);
    EXPECT_EQ(t.cpu.halted, 1);
    EXPECT_EQ(t.cpu.pc, 0x1001);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(z80_base_cycles(&t.cpu), 4);
        EXPECT_EQ(t.step(), 4);
        EXPECT_EQ(t.cpu.pc, 0x1001);
    }
    EXPECT_EQ(t.cpu.r, 0x84) << "refresh counts on while halted";
    t.cpu.irq_pending = 1;
    ASSERT_EQ(z80_take_irq(&t.cpu), 1);
    EXPECT_EQ(t.cpu.halted, 0);
    EXPECT_EQ(t.mem[0xEFFE], 0x01) << "the return address is past the HALT";
    EXPECT_EQ(t.mem[0xEFFF], 0x10);
}

// The machine's stepping loop: no interrupt is offered right after an EI.
TEST(Z80Interrupts, EiDelaysAcceptanceByOneInstruction)
{
    // IFF1 starts clear, so the first offer is refused and the EI runs. The step lambda offers an
    // interrupt only when the previous exec_one did not return the EI signal, so the deferral
    // lives in the caller rather than in ei_delay, which stays 0.
    Bench t;
    t.code(0x1000, {0xFB, 0x00, 0x00, 0xF3, 0xFB, 0xFB, 0x00});
    t.cpu.sp = 0xF000;
    t.cpu.im = 1;
    t.cpu.irq_pending = 1;
    int ei = 0;
    auto step = [&] {
        if (!ei && z80_take_irq(&t.cpu)) return true;
        ei = z80_exec_one(&t.cpu);
        return false;
    };
    EXPECT_FALSE(step());  // EI
    EXPECT_EQ(ei, 1);
    EXPECT_EQ(t.cpu.iff1, 1);
    EXPECT_EQ(t.cpu.iff2, 1);
    EXPECT_EQ(t.cpu.ei_delay, 0);
    EXPECT_FALSE(step());  // NOP runs before the interrupt
    EXPECT_EQ(ei, 0);
    EXPECT_EQ(t.cpu.pc, 0x1002);
    EXPECT_TRUE(step());
    EXPECT_EQ(t.mem[0xEFFE], 0x02);

    // DI, then EI EI: each EI defers again; the interrupt comes after the
    // instruction that follows the last EI.
    t.code(0x1003, {0xF3, 0xFB, 0xFB, 0x00, 0x00});
    // The first interrupt cleared IFF1 and moved PC to $0038; code() rewrites the same bytes and
    // moves PC back to $1003. The second push therefore lands at $EFFC, with return address $1007,
    // after the NOP at $1006.
    t.cpu.irq_pending = 1;
    ei = 0;
    EXPECT_FALSE(step());  // DI
    EXPECT_EQ(t.cpu.iff1, 0);
    EXPECT_FALSE(step());  // EI
    EXPECT_FALSE(step());  // EI
    EXPECT_EQ(ei, 1);
    EXPECT_FALSE(step());  // NOP
    EXPECT_TRUE(step());
    EXPECT_EQ(t.cpu.sp, 0xEFFC);
    EXPECT_EQ(t.mem[0xEFFC], 0x07);
}

// In every case, writes.back() is the instruction's last write: the second byte for LD (nn),HL and
// the second pushed byte for CALL. Even then PC is already past the instruction and has not yet
// reached the call target at $3000.
TEST(Z80Bus, WriteCallbackSeesPcPastTheInstructionAndRegisters)
{
    struct {
        const char* name;
        std::vector<int> bytes;
        std::uint16_t pc_after;
    } cases[] = {
        {"ld (iy+d),n", {0xFD, 0x36, 0x05, 0x77}, 0x2004},
        {"ld (nn),a", {0x32, 0x00, 0x90}, 0x2003},
        {"ld (nn),hl second byte", {0x22, 0x00, 0x90}, 0x2003},
        {"set 1,(ix+d)", {0xDD, 0xCB, 0x01, 0xCE}, 0x2004},
        {"ldi", {0xED, 0xA0}, 0x2002},
        {"call nn (the pushed return address)", {0xCD, 0x00, 0x30}, 0x2003},
    };
    for (const auto& c : cases) {
        Bench t;
        t.cpu.pc = 0x2000;
        for (std::size_t k = 0; k < c.bytes.size(); ++k)
            t.mem[0x2000 + k] = static_cast<std::uint8_t>(c.bytes[k]);
        // B and IY must still read $5A and $9100 at write time; LDI decrements BC from $5A03 to
        // $5A02, which leaves B unchanged. H and D keep HL and DE away from the code.
        t.cpu.b = 0x5A;
        t.cpu.c = 0x03;
        t.cpu.iy = 0x9100;
        t.cpu.ix = 0x9200;
        t.cpu.sp = 0xF000;
        t.cpu.h = 0x93;
        t.cpu.d = 0x94;
        t.step();
        ASSERT_FALSE(t.writes.empty()) << c.name;
        const auto& w = t.writes.back();
        EXPECT_EQ(w.pc, c.pc_after) << c.name;
        EXPECT_EQ(w.b, 0x5A) << c.name;
        EXPECT_EQ(w.iy, 0x9100) << c.name;
    }
}

TEST(Z80Bus, PortCallbacksGetTheLowByteWithBReadable)
{
    Bench t;
    t.code(0x100, {0xD3, 0x7F, 0xED, 0x79, 0xED, 0x71, 0xDB, 0x11, 0xED, 0x70, 0xED, 0xA3});
    t.cpu.a = 0x42;
    t.cpu.b = 0x12;
    t.cpu.c = 0x34;
    t.cpu.h = 0x90;
    t.mem[0x9000] = 0x99;
    t.step();  // OUT ($7F),A
    t.step();  // OUT (C),A
    t.step();  // OUT (C),0
    ASSERT_EQ(t.outs.size(), 3u);
    EXPECT_EQ(t.outs[0].port, 0x7F);
    EXPECT_EQ(t.outs[0].value, 0x42);
    // OUT (n),A with A = $42 and B = $12 gives $127F, so the high byte here comes from B, not from
    // A.
    EXPECT_EQ(t.outs[0].address, 0x127F);
    EXPECT_EQ(t.outs[1].port, 0x34);
    EXPECT_EQ(t.outs[1].value, 0x42);
    EXPECT_EQ(t.outs[2].value, 0x00);

    t.in_value = 0x80;
    t.step();  // IN A,($11)
    EXPECT_EQ(t.cpu.a, 0x80);
    t.cpu.f = 0x01;
    t.in_value = 0x00;
    t.step();  // IN F,(C): flags only
    EXPECT_EQ(t.cpu.a, 0x80);
    // $45 is Z ($40), P ($04) and the preserved carry ($01).
    EXPECT_EQ(t.cpu.f, 0x45) << "Z and P set from $00, C kept";
    ASSERT_EQ(t.ins.size(), 2u);
    EXPECT_EQ(t.ins[0].port, 0x11);
    EXPECT_EQ(t.ins[1].address, 0x1234);

    t.step();  // OUTI: B is decremented before the byte goes out
    ASSERT_EQ(t.outs.size(), 4u);
    EXPECT_EQ(t.outs[3].value, 0x99);
    // OUTI reads $99 from HL = $9000 and decrements B from $12 to $11 before the write, giving
    // address $1134.
    EXPECT_EQ(t.outs[3].address, 0x1134);
}

// BIT n,(HL) shows bits 5 and 3 of the internal MEMPTR register, which the
// previous instructions left behind.
TEST(Z80Flags, BitOfHlShowsMemptr)
{
    // Each setup runs, then LD HL,$9000 and BIT 0,(HL). For example, LD A,($2800) expects $28, the
    // bits 5 and 3 of $28, the high byte of $2801. ADD HL,BC from $07FF expects $08, from $0800.
    // IX $A7C0 plus $7F is $A83F, and $A8 masked with $28 is $28.
    struct {
        const char* name;
        std::vector<int> setup;
        std::uint8_t xy;  // expected bits 5 and 3
    } cases[] = {
        {"ld a,($2800)", {0x3A, 0x00, 0x28}, 0x28},
        {"ld a,($1000)", {0x3A, 0x00, 0x10}, 0x00},
        {"jp $2000 (not taken)", {0xCA, 0x00, 0x20}, 0x20},
        {"add hl,bc with hl=$07FF", {0x21, 0xFF, 0x07, 0x09}, 0x08},
        {"ld (ix+$7F),a with ix=$A7C0", {0xDD, 0x21, 0xC0, 0xA7, 0xDD, 0x77, 0x7F}, 0x28},
    };
    for (const auto& c : cases) {
        Bench t;
        t.cpu.pc = 0x100;
        std::vector<int> prog = c.setup;
        for (int b : {0x21, 0x00, 0x90, 0xCB, 0x46}) prog.push_back(b);  // ld hl,$9000; bit 0,(hl)
        for (std::size_t k = 0; k < prog.size(); ++k)
            t.mem[0x100 + k] = static_cast<std::uint8_t>(prog[k]);
        t.cpu.f = 0;  // Z clear: the JP Z is not taken
        std::uint16_t end = static_cast<std::uint16_t>(0x100 + prog.size());
        while (t.cpu.pc != end) t.step();
        EXPECT_EQ(t.cpu.f & 0x28, c.xy) << c.name;
        // Memory is zeroed, so the tested bit is 0 and Z must be set.
        EXPECT_EQ(t.cpu.f & 0x40, 0x40) << c.name << ": bit 0 of (HL) is 0";
    }
}

TEST(Z80Flags, UndocumentedForms)
{
    Bench t;
    // SET 3,(IX+2),B stores the result in B as well.
    t.code(0x100, {0xDD, 0xCB, 0x02, 0xD8});
    t.cpu.ix = 0x9000;
    t.mem[0x9002] = 0x01;
    t.step();
    EXPECT_EQ(t.mem[0x9002], 0x09);
    EXPECT_EQ(t.cpu.b, 0x09);

    // SLL A shifts a 1 in.
    t.code(0x100, {0xCB, 0x37});
    // SLL A moves bit 7 of $80 into carry and shifts a 1 into bit 0.
    t.cpu.a = 0x80;
    t.step();
    EXPECT_EQ(t.cpu.a, 0x01);
    EXPECT_EQ(t.cpu.f & 0x01, 0x01);

    // LD IXH,n / LD A,IXL; LD H,(IX+d) loads the real H.
    t.code(0x100, {0xDD, 0x26, 0x12, 0xDD, 0x7D, 0xDD, 0x66, 0x02});
    t.cpu.ix = 0x9034;
    t.step();
    EXPECT_EQ(t.cpu.ix, 0x1234);
    t.step();
    EXPECT_EQ(t.cpu.a, 0x34);
    t.cpu.ix = 0x9000;
    t.step();
    EXPECT_EQ(t.cpu.h, 0x09);
    EXPECT_EQ(t.cpu.ix, 0x9000);

    // ED $4E is IM 0, ED $76 IM 1, ED $7E IM 2.
    t.code(0x100, {0xED, 0x7E, 0xED, 0x4E, 0xED, 0x76});
    t.step();
    EXPECT_EQ(t.cpu.im, 2);
    t.step();
    EXPECT_EQ(t.cpu.im, 0);
    t.step();
    EXPECT_EQ(t.cpu.im, 1);
}

// R counts opcode fetches: prefixes count as fetches, but the displacement and opcode of DD CB d
// op do not, hence 2. Starting values $7E and $FF check that the low 7 bits wrap; for example, $7E
// plus 2 gives $00.
TEST(Z80Refresh, CountsOpcodeFetchesAndKeepsBit7)
{
    struct {
        const char* name;
        std::vector<int> bytes;
        int fetches;
    } cases[] = {
        {"nop", {0x00}, 1},
        {"ld a,n", {0x3E, 0x00}, 1},
        {"cb", {0xCB, 0x00}, 2},
        {"ed", {0xED, 0x44}, 2},
        {"dd", {0xDD, 0x23}, 2},
        {"dd cb", {0xDD, 0xCB, 0x00, 0x06}, 2},
        {"dd dd", {0xDD, 0xDD, 0x23}, 3},
        {"ldir repeat", {0xED, 0xB0}, 2},
    };
    for (const auto& c : cases) {
        for (std::uint8_t r0 : {0x7E, 0xFF}) {
            Bench t;
            t.cpu.pc = 0x100;
            for (std::size_t k = 0; k < c.bytes.size(); ++k)
                t.mem[0x100 + k] = static_cast<std::uint8_t>(c.bytes[k]);
            // BC = $1000 keeps LDIR repeating; IX points the indexed case at RAM.
            t.cpu.b = 0x10;
            t.cpu.ix = 0x9000;
            t.cpu.r = r0;
            t.step();
            std::uint8_t expected = static_cast<std::uint8_t>((r0 & 0x80) | ((r0 + c.fetches) & 0x7F));
            EXPECT_EQ(t.cpu.r, expected) << c.name << " from " << int(r0);
        }
    }
    // LD R,A sets all eight bits; LD A,R reads them back after its own fetches.
    Bench t;
    // LD R,A sets R to $FE. LD A,R then reads it after its own two fetches: the low 7 bits go $7E
    // + 2 to $00 and bit 7 stays set, giving $80.
    t.code(0x100, {0xED, 0x4F, 0xED, 0x5F});
    t.cpu.a = 0xFE;
    t.cpu.iff2 = 1;
    t.step();
    EXPECT_EQ(t.cpu.r, 0xFE);
    t.step();
    EXPECT_EQ(t.cpu.a, 0x80);
    EXPECT_EQ(t.cpu.f & 0x04, 0x04) << "P/V shows IFF2";
}

// Reset clears PC, I, R, IM and all the interrupt and HALT flags and sets irq_data to $FF, while
// SP, A, IY and the cycle counter keep their values.
TEST(Z80Lifecycle, ResetClearsControlStateAndKeepsRegisters)
{
    Bench t;
    t.cpu.pc = 0x1234;
    t.cpu.sp = 0x4321;
    t.cpu.a = 0x55;
    t.cpu.iy = 0x7777;
    t.cpu.i = 0x12;
    t.cpu.r = 0x99;
    t.cpu.im = 2;
    t.cpu.iff1 = t.cpu.iff2 = 1;
    t.cpu.halted = t.cpu.irq_pending = t.cpu.nmi_pending = t.cpu.ei_delay = 1;
    t.cpu.irq_data = 0;
    t.cpu.cycles = 1000;
    z80_reset(&t.cpu);
    EXPECT_EQ(t.cpu.pc, 0);
    EXPECT_EQ(t.cpu.i, 0);
    EXPECT_EQ(t.cpu.r, 0);
    EXPECT_EQ(t.cpu.im, 0);
    EXPECT_EQ(t.cpu.iff1 | t.cpu.iff2 | t.cpu.halted | t.cpu.irq_pending | t.cpu.nmi_pending |
                  t.cpu.ei_delay,
              0);
    EXPECT_EQ(t.cpu.irq_data, 0xFF);
    EXPECT_EQ(t.cpu.sp, 0x4321);
    EXPECT_EQ(t.cpu.a, 0x55);
    EXPECT_EQ(t.cpu.iy, 0x7777);
    EXPECT_EQ(t.cpu.cycles, 1000u);
}

// A byte-for-byte copy of a running core, given its own memory and
// callbacks, continues exactly as the original does.
TEST(Z80Lifecycle, CopiedCoreContinuesIdentically)
{
    // Both machines are heap-allocated, which keeps their 64 KB memory arrays off the stack.
    auto a = std::make_unique<vt::test::CpmMachine>();
    ASSERT_TRUE(a->load(Z80_TEST_DATA "/zexall.com"));
    for (int k = 0; k < 2'000'000; ++k) z80_exec_one(&a->cpu);

    auto b = std::make_unique<vt::test::CpmMachine>();
    std::memcpy(b->mem, a->mem, sizeof a->mem);
    unsigned char raw[sizeof(Z80)];
    std::memcpy(raw, &a->cpu, sizeof raw);  // as a raw save would
    std::memcpy(&b->cpu, raw, sizeof raw);
    b->rebind();
    // b starts with a's output so far, so the final comparison covers the whole console text.
    b->output = a->output;

    // The two cores run alternately, one instruction each.
    for (int k = 0; k < 3'000'000; ++k) {
        z80_exec_one(&a->cpu);
        z80_exec_one(&b->cpu);
    }
    EXPECT_EQ(a->cpu.read, b->cpu.read);
    EXPECT_EQ(a->cpu.out, b->cpu.out);
    EXPECT_EQ(b->cpu.user, b.get());
    // Compares every byte from cycles to the end of the struct; read, out and user are checked by
    // field above.
    constexpr std::size_t state = offsetof(Z80, cycles);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&a->cpu) + state,
                          reinterpret_cast<const char*>(&b->cpu) + state, sizeof(Z80) - state),
              0);
    EXPECT_EQ(std::memcmp(a->mem, b->mem, sizeof a->mem), 0);
    EXPECT_EQ(a->output, b->output);
    // Five million instructions of at least 4 T-states each pass this bound, so it holds only if
    // both runs really executed.
    EXPECT_GT(a->cpu.cycles, 20'000'000u);
}

}  // namespace
