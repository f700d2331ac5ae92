// The pads: the port read's select cycle and cancellations, the records'
// new presses and releases, the two V-int reads, and the Start test.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "machine/machine.h"
#include "runtime/kestron_platform.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_check_start = 0x00A196, k_read_all = 0x00A3AE, k_read_live = 0x00A3D4,
                        k_read_port = 0x00A400;
constexpr std::uint32_t k_rec = 0xFFF624, k_copy = 0xFFF62C;
// Pad mask bits as the machine takes them.
constexpr std::uint16_t UP = 0x01, DOWN = 0x02, LEFT = 0x04, RIGHT = 0x08, B = 0x10, C = 0x20, A = 0x40,
                        START = 0x80, XYZ_MODE = 0x0F00;

class PadTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // TH an output on both pads and high, as the boot leaves them.
        for (std::uint32_t port : {0xA10009u, 0xA1000Bu}) hw::port_write8(port, 0x40);
        for (std::uint32_t port : {0xA10003u, 0xA10005u}) hw::port_write8(port, 0x40);
    }
    // Player p's four bytes at a record address.
    std::string rec(std::uint32_t at, int p) const
    {
        char b[16];
        const std::uint32_t a = at + 4u * std::uint32_t(p);
        std::snprintf(b, sizeof b, "%02X %02X %02X %02X", ram.get8(a), ram.get8(a + 1), ram.get8(a + 2), ram.get8(a + 3));
        return b;
    }
};

}  // namespace

TEST_F(PadTest, PortReadIsOneSelectCycleWithCancellations)
{
    struct Case {
        std::uint16_t held;
        std::uint8_t byte;
    };
    const Case cases[] = {
        {0, 0x00},        {UP, 0x01},           {DOWN | B, 0x12},
        {UP | DOWN, 0x00}, {LEFT | RIGHT, 0x00}, {UP | LEFT | RIGHT, 0x01},
        {UP | DOWN | LEFT | C, 0x24}, {A, 0x40}, {START, 0x80},
        {0x00FF, 0xF0},   {RIGHT | XYZ_MODE, 0x08},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        nm_set_pads(c.held, 0xFFFF);
        Cpu in;
        in.d[0] = 0x12345678;
        in.a[4] = 0xA10003;
        const RunResult r = run(k_read_port, in);
        char lines[160];
        // In the TH-low read, bits 0-1 carry Up and Down, bits 2-3 read 0, and bits 4 and 5 carry
        // A and Start, all active low; holding A alone gives 0x3F & ~0x10 = 0x2F.
        const std::uint8_t a_start = std::uint8_t(0x3F & ~((c.held & A) ? 0x10 : 0) & ~((c.held & START) ? 0x20 : 0) & ~0x0C & ~(c.held & 3));
        // In the TH-high read, bits 0-5 carry Up, Down, Left, Right, B and C active low, with bit
        // 6 high; DOWN|B = 0x12 gives 0x7F & ~0x12 = 0x6D.
        const std::uint8_t rest = std::uint8_t(0x7F & ~(c.held & 0x3F));
        std::snprintf(lines, sizeof lines, "W8 A10003 00\nR8 A10003 %02X\nW8 A10003 40\nR8 A10003 %02X\n", a_start, rest);
        EXPECT_EQ(port_lines(), lines);
        Cpu out = in;
        // Only D0's low byte changes, and it comes back active high with A at bit 6 and Start at
        // bit 7. A held opposite pair reads as neither, so UP|DOWN|LEFT|C gives 0x24 and all eight
        // low bits held give 0xF0.
        out.d[0] = 0x12345600u | c.byte;
        EXPECT_TRUE(same_cpu(out, r.cpu));
    }
}

TEST_F(PadTest, SixButtonExtrasAndAMissingPadReadNothing)
{
    struct Case {
        int type;
        std::uint16_t held;
        std::uint8_t byte;
    };
    // Pad type 1 with only the 0x0F00 bits held reads 0, and with C and Up added reads 0x21, so
    // those bits add nothing. Type 2 reads 0 whatever is held.
    for (const Case c : {Case{1, XYZ_MODE, 0x00}, Case{1, XYZ_MODE | C | UP, 0x21}, Case{2, 0xFFFF, 0x00}}) {
        nm_set_pad_types(c.type, 0);
        nm_set_pads(c.held, 0);
        Cpu in;
        in.a[4] = 0xA10003;
        EXPECT_EQ(run(k_read_port, in).cpu.d[0], c.byte) << c.type << " " << c.held;
    }
}

// Held buttons are new once and released once; the copies follow the
// records; no register changes.
TEST_F(PadTest, FinishedFrameReadsDeriveNewPressesAndReleases)
{
    ram.bytes(k_rec, {0x80, 0x55, 0x55, 0x55, 0x00, 0x55, 0x55, 0x55});
    ram.bytes(k_copy, std::vector<std::uint8_t>(8, 0xEE));
    struct Step {
        std::uint16_t p1, p2;
        const char *rec1, *rec2;
    };
    // Each player's four bytes are held, previous held, new presses and releases. In the first
    // step player 1 holds Start|A over a held 0x80, giving "C0 80 40 00", so only A is new.
    // Letting go of A later gives the release byte 40, and the 55 fill bytes are all overwritten.
    const Step steps[] = {
        {START | A, B, "C0 80 40 00", "10 00 10 00"},
        {START | A, B | UP, "C0 C0 00 00", "11 10 01 00"},
        {START, 0, "80 C0 00 40", "00 11 00 11"},
        {0, 0, "00 80 00 80", "00 00 00 00"},
    };
    Cpu in;
    for (int i = 0; i < 8; ++i) in.d[i] = 0xD0000000u + std::uint32_t(i);
    for (int i = 0; i < 7; ++i) in.a[i] = 0xA0000000u + std::uint32_t(i);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.rec1);
        nm_set_pads(s.p1, s.p2);
        EXPECT_TRUE(same_cpu(in, run(k_read_all, in).cpu));
        EXPECT_EQ(rec(k_rec, 0), s.rec1);
        EXPECT_EQ(rec(k_rec, 1), s.rec2);
        EXPECT_EQ(ram.get(k_copy, 8), ram.get(k_rec, 8));
    }
    // After every step the finished read leaves the byte at 0xFFF634 at zero.
    EXPECT_EQ(ram.get8(0xFFF634), 0x00);
}

// A press in a busy frame is new in the copies at once, and again at the
// next finished read, since the records never saw it.
TEST_F(PadTest, LiveReadUpdatesOnlyTheCopies)
{
    nm_set_pads(A, 0);
    run(k_read_all);
    nm_set_pads(A | B, C);
    Cpu in;
    in.a[4] = 0x11111111;
    in.a[5] = 0x22222222;
    // The live read builds the copies from the records' held byte, here 0x40, so A|B gives new
    // 0x10. The records keep "40 00 40 00". The read leaves A4 at the second pad's data port and
    // A5 at 0xFFF634, and calls 0x00A3E8.
    const RunResult r = run(k_read_live, in);
    Cpu out = in;
    out.a[4] = 0xA10005;
    out.a[5] = 0xFFF634;
    EXPECT_TRUE(same_cpu(out, r.cpu));
    EXPECT_EQ(rec(k_copy, 0), "50 40 10 00");
    EXPECT_EQ(rec(k_copy, 1), "20 00 20 00");
    EXPECT_EQ(rec(k_rec, 0), "40 00 40 00");
    EXPECT_EQ(rec(k_rec, 1), "00 00 00 00");
    EXPECT_EQ(calls(), (std::vector<std::uint32_t>{k_read_live, 0x00A3E8}));

    // The records still hold 0x40, so B counts as new a second time here.
    run(k_read_all);
    EXPECT_EQ(rec(k_rec, 0), "50 40 10 00");
    EXPECT_EQ(rec(k_rec, 1), "20 00 20 00");
    EXPECT_EQ(ram.get(k_copy, 8), ram.get(k_rec, 8));
}

TEST_F(PadTest, CheckStartNamesThePlayerPlayerOneFirst)
{
    struct Case {
        std::uint8_t new1, new2, player_before;
        std::uint32_t d0;
        std::uint8_t player;
    };
    // New-press bytes sit at record offset 2 for each player, and only bit 7 counts: 0x7F,
    // everything but Start, reads as no press. D0 becomes 1 on a new Start and 0 otherwise.
    // 0xFFF6FF takes 1, or 2 if only player 2 pressed. With no new Start it keeps its old value,
    // so 2 stays 2.
    const Case cases[] = {
        {0x80, 0x80, 0, 1, 1}, {0x80, 0x00, 2, 1, 1}, {0x7F, 0x80, 0, 1, 2},
        {0x7F, 0x7F, 2, 0, 2}, {0x00, 0x00, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ram.put8(0xFFF626, c.new1).put8(0xFFF62A, c.new2).put8(0xFFF6FF, c.player_before);
        ram.put8(0xFFF624, 0x80).put8(0xFFF628, 0x80);  // held alone does not count
        Cpu in;
        in.d[0] = 0xFFFFFFFF;
        const RunResult r = run(k_check_start, in);
        Cpu out = in;
        out.d[0] = c.d0;
        EXPECT_TRUE(same_cpu(out, r.cpu)) << int(c.new1) << " " << int(c.new2);
        EXPECT_EQ(ram.get8(0xFFF6FF), c.player);
    }
}
