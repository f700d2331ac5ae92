// The machine image: layout, byte order, masks, statistics and the self-test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "machine/machine.h"
#include "runtime/export.h"
#include "tests/support/ram_fixture.h"
#include "tests/support/test_game.h"

using namespace vt::test;

namespace {

// Every test starts from cleared RAM with the test game installed and powered on, so the image
// holds only what the test writes on top of the power-on state.
class Export : public RamTest {
protected:
    void SetUp() override
    {
        RamTest::SetUp();
        install_test_game();
        nm_power_on();
    }
    // Fills a 640-byte buffer with the export statistics, a one-line JSON object as the tests
    // match it, and returns it as a string.
    static std::string stats()
    {
        char buf[640];
        qz_export_stats(buf, sizeof buf);
        return buf;
    }
    std::unique_ptr<QzImage> im = std::make_unique<QzImage>();
};

// The first export counts all 65536 RAM bytes as native and none as copied; with its variable
// unset the self-test stays null.
TEST_F(Export, StatisticsBeforeAndAfterTheFirstExport)
{
    // Runs in a fresh process, so that no other test exported first.
    EXPECT_EXIT(
        {
            unsetenv("QZORB_EXPORT_SELFTEST");
            const std::string before = stats();
            qz_export(im.get());
            const std::string after = stats();
            std::fprintf(stderr, "%s\n%s\n", before.c_str(), after.c_str());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "^\\{\"native_bytes\": 0, \"copied_bytes\": 0, \"exports\": 0, \"selftest\": null, \"arena\": \\{.*\\}\\}\n"
        "\\{\"native_bytes\": 65536, \"copied_bytes\": 0, \"exports\": 1, \"selftest\": null, \"arena\": \\{");
}

TEST_F(Export, LayoutByteOrderAndMasks)
{
    ram.store32(0xFF1000, 0x11223344);  // a host-order long: big-endian in the image
    g_machine.vdp.vram[0x1234] = 0xAB;
    g_machine.vdp.cram[5] = 0xFFFF;     // as a state load might leave them
    g_machine.vdp.vsram[39] = 0xFFFF;
    g_machine.zram[0x1FFF] = 0x5A;
    // The 0xCC fill shows that the export writes even the zero bytes checked below, rather than
    // leaving them as they were.
    std::memset(im.get(), 0xCC, sizeof *im);
    qz_export(im.get());
    const std::uint8_t* b = reinterpret_cast<const std::uint8_t*>(im.get());
    EXPECT_EQ(b[0x1000], 0x11);
    EXPECT_EQ(b[0x1003], 0x44);
    EXPECT_EQ(b[0], 0);       // never written since power-on
    EXPECT_EQ(b[0xFFFF], 0);
    EXPECT_EQ(b[0x10000 + 0x1234], 0xAB);
    // CRAM word 5 sits at image byte 0x20000 + 10, and 0xFFFF comes out as 0x0EEE; VSRAM word 39
    // sits at 0x20080 + 78 and comes out as 0x07FF.
    EXPECT_EQ(b[0x20000 + 10], 0x0E);
    EXPECT_EQ(b[0x20000 + 11], 0xEE);
    EXPECT_EQ(b[0x20080 + 78], 0x07);
    EXPECT_EQ(b[0x20080 + 79], 0xFF);
    EXPECT_EQ(b[0x200D0 + 0x1FFF], 0x5A);
    // The last image byte is the last Z80 RAM byte, so nothing follows the 8 KB at 0x200D0.
    EXPECT_EQ(b[sizeof(QzImage) - 1], 0x5A);
}

// The value is read as hex with an optional $, and only its low 16 bits count, so 12345 marks
// 0x2345. Both zz and 00 mark offset 0, while 0 turns the self-test off. When on, the marked byte
// reads zero in both exports, and the notice is printed once, before the first.
TEST_F(Export, SelfTestOffsets)
{
    struct Case {
        const char* value;
        const char* line;  // null: off
        unsigned offset;
    } cases[] = {
        {"$1234", "FF1234", 0x1234}, {"1234", "FF1234", 0x1234}, {"12345", "FF2345", 0x2345},
        {"00", "FF0000", 0},         {"zz", "FF0000", 0},         {"0", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Each case runs in its own process, so the environment setting and the statistics start
        // fresh.
        EXPECT_EXIT(
            {
                setenv("QZORB_EXPORT_SELFTEST", c.value, 1);
                ram.put8(0xFF0000 + c.offset, 0x77);
                qz_export(im.get());
                const bool zeroed = im->ram[c.offset] == 0;
                ram.put8(0xFF0000 + c.offset, 0x77);
                qz_export(im.get());
                std::fprintf(stderr, "zeroed %d %d\n%s\n", zeroed, im->ram[c.offset] == 0, stats().c_str());
                std::exit(0);
            },
            ::testing::ExitedWithCode(0),
            c.line ? "^\\[export\\] SELF-TEST: RAM byte \\$" + std::string(c.line) +
                         " is zeroed in every exported image\nzeroed 1 1\n.*\"selftest\": \"" + c.line + "\""
                   : std::string("^zeroed 0 0\n.*\"selftest\": null"));
    }
}

}  // namespace
