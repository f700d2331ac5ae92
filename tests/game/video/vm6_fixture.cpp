/*
 * Shared set-up and drivers for the job-script tests. SetUp clears the static marks and frame
 * counter, puts the chip in mode 5 with auto-increment 2, builds a four-block pool and points all
 * 16 slots at $00FF0000. job runs a script from A6, and frame_end counts the frame before running
 * both frame-end routines. Test_Marker records the hook and frame number in the marks.
 */
#include "tests/game/video/vm6_fixture.h"

#include "qz_routines.h"
#include "runtime/kestron_platform.h"

namespace vm6_test {

using namespace vt::test;

Marks& marks()
{
    static Marks m;
    return m;
}

int& frames()
{
    static int n = 0;
    return n;
}

void Vm6Test::SetUp()
{
    GameTest::SetUp();
    marks() = Marks{};
    frames() = 0;
    hw::port_write16(0xC00004, 0x8104);
    hw::port_write16(0xC00004, 0x8F02);
    pool(4);
    ram.put16(0xFFEE34, 0xC000).put16(0xFFEE36, 0xE000).put16(0xFFEE38, 22);
    ram.put16(0xFFEE3C, 64).put16(0xFFEE3E, 32).put16(0xFFEE40, 128);
    for (std::uint32_t i = 0; i < 16; ++i) ram.put32(k_slots + 4 * i, 0x00FF0000);
}

void Vm6Test::script(std::uint32_t address, const std::vector<std::uint16_t>& words)
{
    for (std::size_t i = 0; i < words.size(); ++i) rom.put16(address + 2 * std::uint32_t(i), words[i]);
}

RunResult Vm6Test::job(std::uint32_t address, Cpu in)
{
    in.a[6] = address;
    return run(0x0070A4, in);
}

RunResult Vm6Test::frame_end(Cpu in)
{
    // Counted before the run, so a marker records the 1-based frame end it ran in.
    ++frames();
    const RunResult r = run(0x007086, in);
    // Runs on the first routine's registers, but only that first result is returned.
    run(0x00A20C, r.cpu);
    return r;
}

RunResult Vm6Test::vint()
{
    Cpu in;
    in.a[0] = 0xC00004;
    in.a[1] = 0xC00000;
    return run(0x008ADA, in);
}

void Vm6Test::pool(int blocks)
{
    Cpu in;
    in.d[0] = std::uint32_t(blocks);
    in.a[0] = 0xFFFFAD54;
    run(0x0086E6, in);
    run(0x008B26);
}

}  // namespace vm6_test

// Notes the hook and the frame end it runs in, and goes on.
QZ_ROUTINE(0x006000, Test_Marker, (u32* a6))
{
    // Reads the hook long at $FFE03A before continuing the script from A6.
    vm6_test::marks().hooks.push_back(mem_read32(0xFFE03A));
    vm6_test::marks().frames.push_back(vm6_test::frames());
    hc_VM6_Next(a6);
}
