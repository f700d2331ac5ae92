// A minimal CP/M stand-in for running .COM programs on the Z80 core: 64 KB
// of RAM, the program at $0100, a warm-boot HALT at $0000 and a BDOS at
// $0005 that traps through an OUT and serves console output (function 2,
// character in E; function 9, '$'-terminated string at DE).
#pragma once
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "machine/z80.h"

namespace vt::test {

class CpmMachine {
public:
    static constexpr std::uint16_t k_bdos = 0xFE00;  // also the top of the TPA
    static constexpr std::uint8_t k_bdos_port = 0xFF;

    Z80 cpu{};
    std::uint8_t mem[0x10000]{};
    std::string output;

    // Loads a .COM image; false when the file cannot be read or is too big.
    bool load(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.empty() || bytes.size() > k_bdos - 0x100) return false;
        load(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        return true;
    }

    void load(const std::uint8_t* image, std::size_t size)
    {
        std::memset(mem, 0, sizeof mem);
        std::memcpy(mem + 0x100, image, size);
        mem[0x0000] = 0x76;  // warm boot: HALT ends the run
        mem[0x0005] = 0xC3;  // JP k_bdos
        mem[0x0006] = k_bdos & 0xFF;
        mem[0x0007] = k_bdos >> 8;
        mem[k_bdos + 0] = 0xD3;  // OUT (k_bdos_port),A
        mem[k_bdos + 1] = k_bdos_port;
        mem[k_bdos + 2] = 0xC9;  // RET
        z80_init(&cpu, &read, &write, &in, &out, this);
        cpu.pc = 0x0100;
        cpu.sp = k_bdos;
        output.clear();
    }

    // Runs until the program ends (HALT at $0000) or `max_cycles` T-states
    // have passed; true when it ended.
    bool run(std::uint64_t max_cycles)
    {
        while (!cpu.halted) {
            if (cpu.cycles >= max_cycles) return false;
            z80_exec_one(&cpu);
        }
        return true;
    }

    void rebind() { z80_set_callbacks(&cpu, &read, &write, &in, &out, this); }

private:
    static std::uint8_t read(void* user, std::uint16_t a)
    {
        return static_cast<CpmMachine*>(user)->mem[a];
    }
    static void write(void* user, std::uint16_t a, std::uint8_t v)
    {
        static_cast<CpmMachine*>(user)->mem[a] = v;
    }
    static std::uint8_t in(Z80*, std::uint8_t) { return 0xFF; }
    static void out(Z80* z, std::uint8_t port, std::uint8_t)
    {
        auto* m = static_cast<CpmMachine*>(z->user);
        if (port != k_bdos_port) return;
        if (z->c == 2) {
            m->output.push_back(static_cast<char>(z->e));
        } else if (z->c == 9) {
            for (std::uint16_t a = static_cast<std::uint16_t>(z->d << 8 | z->e);
                 m->mem[a] != '$' && m->output.size() < 1000000; ++a)
                m->output.push_back(static_cast<char>(m->mem[a]));
        }
    }
};

}  // namespace vt::test
