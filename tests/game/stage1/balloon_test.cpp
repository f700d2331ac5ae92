// Quillon's balloon: the screen split armed by its V-int object and undone
// by its H-int, the split's set-up natives, the landing sound and the
// throws.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/game/stage1/stage1_stand_ins.h"
#include "tests/support/rom_plants.h"

using namespace vt::test;
using namespace stage1_test;

namespace {

constexpr std::uint32_t k_vint_split = 0x01C3F2;
constexpr std::uint32_t k_view_x = 0xFFDFF0, k_view_y = 0xFFDFF4, k_busy = 0xFFF6FB;
constexpr std::uint32_t k_hscroll = 0xFFDFB2, k_vscroll = 0xFFDFB6, k_saved_h = 0xFFF4F4, k_saved_v = 0xFFF4F6;
constexpr std::uint32_t k_split = 0xFFB000, k_balloon = 0xFFB200;

class BalloonTest : public Stage1Test {
protected:
    // The view at (300, vy), the balloon's split at (x, by); the frame's
    // own plane A words $0111 / $0222, the saved ones $0AAA / $0BBB.
    RunResult split(std::uint16_t vy, std::uint16_t by, bool busy, std::uint16_t x = 500)
    {
        ram.put32(k_view_x, 300u << 16 | 0x8000).put32(k_view_y, std::uint32_t(vy) << 16 | 0x4000);
        ram.put16(k_split + 24, x).put16(k_split + 26, by).put8(k_busy, busy ? 1 : 0);
        ram.put16(k_hscroll, 0x0111).put16(k_vscroll, 0x0222).put16(k_saved_h, 0x0AAA).put16(k_saved_v, 0x0BBB);
        Cpu in;
        in.a[0] = 0xC00004;
        in.a[1] = 0xC00000;
        in.a[6] = k_split;
        return run(k_vint_split, in);
    }
};

// Balloon lines at or above the view top give no split; below it, the
// top scroll goes to the scroll words (or the ports in a busy V-int) and
// the H-int is armed at the balloon's line.
TEST_F(BalloonTest, VIntArmsTheSplitAtTheBalloonLine)
{
    const std::string armed = "W16 C00004 8014\n";
    struct Case {
        std::uint16_t vy, by;
        bool busy;
        std::string ports;
        std::uint16_t h, v, saved_h, saved_v;
    };
    for (const Case& c : {
             Case{400, 400, false, "W16 C00004 8004\n", 0x0111, 0x0222, 0x0AAA, 0x0BBB},
             {400, 300, false, "W16 C00004 8004\n", 0x0111, 0x0222, 0x0AAA, 0x0BBB},
             {0x7F5F, 0, false, "W16 C00004 8004\n", 0x0111, 0x0222, 0x0AAA, 0x0BBB},  // d = 32,607
             {400, 401, false, "W16 C00004 8A00\n" + armed, 73, 0x19F, 0x0111, 0x0222},
             {400, 500, false, "W16 C00004 8A63\n" + armed, 73, 0x1A0 - 100, 0x0111, 0x0222},
             {400, 500, true,
              "W32 C00004 40000010\nW16 C00000 013C\nW32 C00004 7C000002\nW16 C00000 0049\nW16 C00004 8A63\n" + armed,
              0x0111, 0x0222, 0x0AAA, 0x0BBB},
             {400, 656, false, "W16 C00004 8AFF\n" + armed, 73, 0x1A0 - 256, 0x0111, 0x0222},
             // Beyond the line counter's range: no H-int line this frame.
             {400, 657, false, "W16 C00004 8AFF\n" + armed, 73, 0x1A0 - 257, 0x0111, 0x0222},
             {0x7F60, 0, false, "W16 C00004 8AFF\n" + armed, 73, std::uint16_t(0x7F60 + 0x1A0), 0x0111, 0x0222},
         }) {
        SCOPED_TRACE(testing::Message() << c.vy << " " << c.by << (c.busy ? " busy" : ""));
        SetUp();
        ram.put16(0xFFE560, 0).put32(0xFFE562, 0);
        split(c.vy, c.by, c.busy);
        EXPECT_EQ(port_lines(), c.ports);
        EXPECT_EQ(ram.get16(k_hscroll), c.h);
        EXPECT_EQ(ram.get16(k_vscroll), c.v);
        EXPECT_EQ(ram.get16(k_saved_h), c.saved_h);
        EXPECT_EQ(ram.get16(k_saved_v), c.saved_v);
        const bool arms = c.ports.find("8014") != std::string::npos;
        EXPECT_EQ(ram.get16(0xFFE560), arms ? 0x4EF9 : 0);
        EXPECT_EQ(ram.get32(0xFFE562), arms ? 0x0001C468u : 0u);
    }
}

// The H-int through the RAM code the V-int wrote: the frame's own scroll
// back from the balloon's line on, no further H-int, registers as they were.
TEST_F(BalloonTest, HIntRestoresTheFrameScroll)
{
    plant_vectors(rom);
    rom.install();
    split(400, 500, false);
    Cpu in;
    in.d[0] = 0x11111111;
    in.a[0] = 0x22222222;
    const RunResult r = run_interrupt(4, in);
    EXPECT_EQ(port_lines(), "W32 C00004 40000010\nW16 C00000 0222\nW32 C00004 7C000002\nW16 C00000 0111\n"
                            "W16 C00004 8AFF\n");
    EXPECT_TRUE(same_cpu(in, r.cpu));
}

TEST_F(BalloonTest, SplitObjectFollowsTheBalloon)
{
    const std::uint32_t job = block(0);
    ram.put16(k_balloon + 62, 321).put16(k_balloon + 66, 123);
    Cpu in;
    in.a[6] = k_balloon;
    RunResult r = run(0x01C4B2, in);
    EXPECT_EQ(r.cpu.d[0], 0u);
    EXPECT_EQ(ram.get16(k_balloon + 30), std::uint16_t(job));
    EXPECT_EQ(ram.get32(job), 0x01C3F2u);
    EXPECT_EQ(ram.get16(job + 26), 0);
    EXPECT_EQ(r.cpu.a[6], k_balloon);

    run(0x01C496, in);
    EXPECT_EQ(ram.get16(job + 24), 321);
    EXPECT_EQ(ram.get16(job + 26), 123);
    run(0x01C4A8, in);
    EXPECT_EQ(ram.get16(job + 24), 321);
    EXPECT_EQ(ram.get16(job + 26), 0);

    SetUp();
    stand_ins().blocks_free = 0;
    ram.put16(k_balloon + 30, 0x1234);
    r = run(0x01C4B2, in);
    EXPECT_EQ(r.cpu.d[0], 1u);
    EXPECT_EQ(ram.get16(k_balloon + 30), 0x1234);
}

TEST_F(BalloonTest, SpawnIsASevenBlockBoss)
{
    RunResult r = run(0x01C4D6);
    EXPECT_EQ(entered(), std::vector<std::uint32_t>{0x008E5A});
    EXPECT_EQ(entry_of(0x008E5A).d[7] & 0xFFFF, 7u);
    EXPECT_EQ(entry_of(0x008E5A).a[2], 0x01C4E6u);
    EXPECT_EQ(r.cpu.d[0], 0u);
    EXPECT_EQ(stand_ins().blocks_used, 7);
}

// Sound 11 only while no shake runs; the script goes on at $01C602 either way.
TEST_F(BalloonTest, LandSoundOnlyWithoutAShake)
{
    for (std::uint32_t shake : {0u, 0x00030000u}) {
        SCOPED_TRACE(shake);
        SetUp();
        ram.put32(0xFFE016, shake);
        run(0x01C5EE);
        const std::vector<std::uint32_t> want =
            shake ? std::vector<std::uint32_t>{0x0007FE} : std::vector<std::uint32_t>{0x1E5F88, 0x0007FE};
        EXPECT_EQ(entered(), want);
        if (!shake) {
            EXPECT_EQ(entry_of(0x1E5F88).d[0] & 0xFFFF, 11u);
        }
        EXPECT_EQ(entry_of(0x0007FE).a[2], 0x01C602u);
    }
}

// Argument 0's high word picks the 8-byte throw entry: the effect at the
// balloon plus the entry's offsets, then the thrown actor there with the
// script its table offset names.
TEST_F(BalloonTest, ThrowByArgumentEntry)
{
    rom.put16(0x01DD60, std::uint16_t(-20)).put16(0x01DD62, 30).put16(0x01DD64, 0x0004).put16(0x01DD66, 8);
    rom.put32(0x01DE8A + 8, 0x01E000);
    ram.put32(0xFFDECE, 0x00038000);  // argument high word 3
    ram.put16(k_balloon + 62, 200).put16(k_balloon + 66, 100);
    Cpu in;
    in.a[6] = k_balloon;
    RunResult r = run(0x01DCFE, in);
    EXPECT_EQ(entered(), (std::vector<std::uint32_t>{0x0091F2, 0x008F0E}));
    const Cpu& fx = entry_of(0x0091F2);
    EXPECT_EQ(fx.a[0], 0x01DDA0u);
    EXPECT_EQ(fx.d[2], 0u);
    EXPECT_EQ(fx.d[3], 0x00040000u);
    EXPECT_EQ(fx.d[4], 180u << 16);
    EXPECT_EQ(fx.d[5], 130u << 16);
    EXPECT_EQ(fx.d[6] & 0xFFFF, 8u);
    const Cpu& spawn = entry_of(0x008F0E);
    EXPECT_EQ(spawn.d[7] & 0xFFFF, 5u);
    EXPECT_EQ(spawn.a[0], 0x0007D2u);
    const std::uint32_t thrown = block(0);
    EXPECT_EQ(ram.get32(thrown + 180 + 42), 0x01E000u);
    EXPECT_EQ(ram.get32(thrown + 62), 180u << 16);
    EXPECT_EQ(ram.get32(thrown + 66), 130u << 16);
    EXPECT_EQ(r.cpu.d[0], 0u);
    EXPECT_EQ(r.cpu.a[6], k_balloon);
}

TEST_F(BalloonTest, ThrownActorNotSpawnedOnAFullPool)
{
    stand_ins().blocks_free = 4;
    Cpu in;
    in.d[4] = 0x00100000;
    in.d[5] = 0x00200000;
    RunResult r = run(0x01DE6A, in);
    EXPECT_EQ(r.cpu.d[0], 0xFFFFFFFFu);
    EXPECT_EQ(stand_ins().blocks_used, 0);
}

}  // namespace
