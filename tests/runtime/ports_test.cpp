// The port map and the RAM raster handler, against a recording bus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qz_routines.h"
#include "runtime/game_mem.h"
#include "runtime/hint_raster.h"
#include "runtime/kestron_platform.h"
#include "tests/support/game_fiber.h"
#include "tests/support/ram_fixture.h"
#include "tests/support/rom_builder.h"
#include "tests/support/rom_plants.h"

namespace {

// One bus call as recorded by the nm_bus hooks, with value 0 for reads; defaulted == lets whole
// traces be compared.
struct Access {
    char op;  // r or w
    int bits;
    std::uint32_t address, value;
    bool operator==(const Access&) const = default;
};
std::vector<Access> g_bus;

}  // namespace

// These definitions replace the bus the port map calls, recording every access instead of touching
// hardware.
std::uint8_t nm_bus_read8(std::uint32_t a)
{
    g_bus.push_back({'r', 8, a, 0});
    return 0x5A;
}
std::uint16_t nm_bus_read16(std::uint32_t a)
{
    g_bus.push_back({'r', 16, a, 0});
    // Returns the address's low 16 bits, so split reads can be traced: port_read32(0xA1001E) joins
    // 0x001E and 0x0020 into 0x001E0020.
    return std::uint16_t(a);
}
void nm_bus_write8(std::uint32_t a, std::uint8_t v) { g_bus.push_back({'w', 8, a, v}); }
void nm_bus_write16(std::uint32_t a, std::uint16_t v) { g_bus.push_back({'w', 16, a, v}); }

// The target of the JMP form: a handler ending in RTE.
QZ_ROUTINE(0x004000, T_RomHandler, (u32* d7))
{
    *d7 = 0x4000;
    qz::flow::rte();
}

TEST(Ports, MapAcceptsItsAddressesAndSplitsLongs)
{
    g_bus.clear();
    hw::port_read16(0x00C00004);
    // Reaches the bus as 0xC00004, just like the line above: the top byte is dropped before the
    // access.
    hw::port_read16(0xFFC00004);
    hw::port_write8(0xC00011, 0x9F);
    hw::port_read8(0xA11101);
    hw::port_read8(0xA11201);
    // A long write becomes two word writes, high word first at the address and the low word at
    // address + 2.
    hw::port_write32(0xC00004, 0x12345678);
    EXPECT_EQ(hw::port_read32(0xA1001E), 0xA1001Eu << 16 | 0x0020);
    EXPECT_EQ(g_bus, (std::vector<Access>{{'r', 16, 0xC00004, 0},
                                          {'r', 16, 0xC00004, 0},
                                          {'w', 8, 0xC00011, 0x9F},
                                          {'r', 8, 0xA11101, 0},
                                          {'r', 8, 0xA11201, 0},
                                          {'w', 16, 0xC00004, 0x1234},
                                          {'w', 16, 0xC00006, 0x5678},
                                          {'r', 16, 0xA1001E, 0},
                                          {'r', 16, 0xA10020, 0}}));
    EXPECT_STREQ(hw::device_name(hw::device_of(0xA11100)), "Z80 bus request");
    EXPECT_STREQ(hw::device_name(hw::device_of(0xC00008)), "VDP H/V counter");
    // A value outside the device enumeration is named "none".
    EXPECT_STREQ(hw::device_name(static_cast<hw::Device>(42)), "none");
}

TEST(Ports, AddressesOutsideTheMapAreFatal)
{
    struct Case {
        void (*access)();
        const char* port;
    } cases[] = {
        {[] { hw::port_write8(0xC00010, 0); }, "hw::port_write8: $00C00010"},
        {[] { hw::port_write8(0xC00012, 0); }, "hw::port_write8: $00C00012"},
        {[] { hw::port_read8(0xA11102); }, "hw::port_read8: $00A11102"},
        {[] { hw::port_read8(0xA11300); }, "hw::port_read8: $00A11300"},
        {[] { hw::port_read8(0x12A02000); }, "hw::port_read8: $12A02000"},
        {[] { hw::port_write32(0xA12000, 0); }, "hw::port_write32: $00A12000"},
    };
    // Each address outside the map ends the process with status 5. Even the byte writes at
    // 0xC00010 and 0xC00012, next to the accepted 0xC00011, are refused.
    for (const Case& c : cases)
        EXPECT_EXIT(c.access(), ::testing::ExitedWithCode(5),
                    vt::test::fatal_line(std::string(c.port) +
                                         " is not a hardware port the platform knows (kestron_platform "
                                         "device_of)"));
}

namespace {

class RasterTest : public vt::test::RamTest {
protected:
    void SetUp() override
    {
        RamTest::SetUp();
        g_bus.clear();
        vt::test::RomBuilder rom;
        // The handler code is copied both into the ROM image and into RAM at 0xFFE560. The flow
        // host is given qz_ram_code so it can run that RAM code.
        rom.put32(0x70, 0x00FFE560);  // level-4 autovector: the RAM code
        vt::test::plant_raster_template(rom);
        rom.install();
        ram.bytes(0xFFE560, vt::test::raster_template());
        qz::flow::g_regs = qz::flow::Regs{};
        qz::flow::g_regs.a7 = 0x00FFFF00;
        qz::flow::install(qz::flow::Host{mem_read16, mem_read32, mem_write16, mem_write32, nullptr, nullptr,
                                         qz_ram_code});
    }

    void raster(std::uint16_t source, std::uint8_t displacement)
    {
        // The word at +2 is the source address and the byte at +13 the branch displacement.
        ram.put16(0xFFE562, source).put8(0xFFE56D, displacement);
    }

    void hint()
    {
        // Enters the level-4 handler with 0x1234 as the interrupted pc.
        vt::test::on_fiber([] { qz::flow::interrupt(4, 0x1234); });
    }
};

}  // namespace

TEST_F(RasterTest, StreamsWordsAndPatchesItself)
{
    raster(0x80FE, 2);
    ram.put16(0xFF80FE, 0xBEEF);
    hint();
    EXPECT_EQ(g_bus, (std::vector<Access>{{'w', 16, 0xC00000, 0xBEEF}}));
    // The source steps by 2, from 0x80FE to 0x8100, and the displacement byte is rewritten to 14.
    EXPECT_EQ(ram.get16(0xFFE562), 0x8100);
    EXPECT_EQ(ram.get8(0xFFE56D), 14);
    EXPECT_EQ(qz::flow::g_regs.a7, 0x00FFFF00u);  // the RTE popped the frame

    raster(0x81FE, 14);
    g_bus.clear();
    hint();
    // With displacement 14 the run also writes 0x8004 to 0xC00004.
    EXPECT_EQ(g_bus, (std::vector<Access>{{'w', 16, 0xC00000, 0}, {'w', 16, 0xC00004, 0x8004}}));
    EXPECT_EQ(ram.get16(0xFFE562), 0x8100);
    EXPECT_EQ(ram.get8(0xFFE56D), 14);

    // No carry: only the low byte moves. A ROM source reads the ROM image.
    raster(0x00FC, 99);
    g_bus.clear();
    hint();
    // 0x00FC + 2 = 0x00FE, so only the low byte changes.
    EXPECT_EQ(ram.get16(0xFFE562), 0x00FE);
    EXPECT_EQ(g_bus, (std::vector<Access>{{'w', 16, 0xC00000, 0x0000}}));
}

TEST_F(RasterTest, JumpFormRunsTheTargetWithoutComparing)
{
    // The JMP form: opcode word 0x4EF9, then the absolute target 0x4000, the address of
    // T_RomHandler.
    ram.put16(0xFFE560, 0x4EF9).put32(0xFFE562, 0x00004000).put8(0xFFE570, 0x00);
    hint();
    EXPECT_EQ(qz::flow::g_regs.d[7], 0x4000u);
    // 0xFFE562 falls inside the jump instruction, so it is no routine start.
    EXPECT_EQ(qz_ram_code(0xFFE562), 0);
}

TEST_F(RasterTest, CodeThatIsNoKnownHandlerIsFatal)
{
    raster(0x80FE, 2);
    // Any byte that differs from the template rejects the code, and the message names the expected
    // $34.
    ram.put8(0xFFE565, 0x00);  // the template has $11 + 7 * 5 = $34 there
    EXPECT_EXIT(hint(), ::testing::ExitedWithCode(5),
                vt::test::fatal_line("hint_raster: RAM code at $FFE560 matches no known handler (byte $00 "
                                     "at +$05, the raster template has $34)"));
    ram.put8(0xFFE565, 0x34);
    // The template still matches, but the carry out of the low byte, 0x80FE to 0x8100, takes the
    // branch, and displacement 6 lands at $FFE574, where no instruction starts.
    raster(0x80FE, 6);  // +13 is not compared; it matters at the carry
    EXPECT_EXIT(hint(), ::testing::ExitedWithCode(5),
                vt::test::fatal_line("hint_raster: the raster's bcs.s goes to $FFE574 (displacement $06): "
                                     "no instruction starts there"));
}
