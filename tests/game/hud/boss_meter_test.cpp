// The boss energy meter: its state across show, parts, defeat and free,
// its art block, and the picture it builds: ring tiles, percentage digits,
// the tile upload and its sprite.
#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

#include "qz_routines.h"
#include "tests/game/hud/hud_kit.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_show = 0x011ACA, k_add_part = 0x011B06, k_defeated = 0x011B14, k_exists = 0x011BBA;
constexpr std::uint32_t k_anim = 0x011BC4, k_percent = 0x011C20, k_queue = 0x011CB2, k_sprite = 0x011CD8;
constexpr std::uint32_t k_init = 0x011D04, k_free = 0x011D4E, k_unlock = 0x0111DA, k_release = 0x0086AA;
constexpr std::uint32_t k_obj = 0xFFED8A, k_max = 0xFFED8C, k_energy = 0xFFED8E;
constexpr std::uint32_t k_boss = 0xFFB000, k_meter = 0xFFC000, k_meter_block = 0xFFC05A;
constexpr std::uint16_t k_sr_n = 0x08, k_sr_z = 0x04;

// What the spawn and the art cache stand-ins do and were asked.
struct Fakes {
    bool pool_full = false;
    std::vector<std::uint32_t> spawn_scripts;
    char art = 'Z';  // 'N' no room, 'Z' a new entry, '-' resident already
    std::vector<std::uint32_t> acquired, released;
} fake;

}  // namespace

// A new enemy actor at k_meter whose block follows it.
QZ_ROUTINE(0x008DB6, Obj_SpawnEnemy,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32 a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d1, (void)d4, (void)d5, (void)d7, (void)a0, (void)a3, (void)a5;
    fake.spawn_scripts.push_back(a2);
    if (fake.pool_full) {
        *d0 = 0xFFFFFFFF;
        return;
    }
    *d0 = 0;
    *a6 = k_meter;
    *a4 = k_meter_block;
    mem_write16(k_meter + 10, u16(k_meter_block));
}

// The entry's first block word at A3: tile 111.
QZ_ROUTINE(0x0085B0, ArtCache_Acquire,
           (u16* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32 a0, u32* a1, u32* a3, qz::Flags* cc))
{
    (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a1;
    fake.acquired.push_back(a0 << 8 | *d1);
    *cc = qz::Flags{false, fake.art == 'N', fake.art == 'Z', false, false};
    *a3 = 0xFFE000;
    mem_write16(0xFFE000, 111);
}

QZ_ROUTINE(0x0086AA, ArtCache_Release, (u32* d0, u16* d1, u32 a0))
{
    (void)d0, (void)d1;
    fake.released.push_back(a0);
}

namespace {

class BossMeterTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        fake = Fakes{};
        hud_fake::reset();
        hooks.reset();
    }
    RunResult on(std::uint32_t routine, std::uint32_t a6 = 0, std::uint32_t a4 = 0, std::uint32_t d0 = 0)
    {
        Cpu in;
        in.a[6] = a6;
        in.a[4] = a4;
        in.d[0] = d0;
        return run(routine, in);
    }
    RunResult show(std::uint16_t energy)
    {
        ram.put16(k_boss + 82, energy);
        return on(k_show, k_boss);
    }
};

// Show spawns a meter, restarts an existing one, or reports a full pool;
// a later defeat unlocks joining only where a meter exists.
TEST_F(BossMeterTest, ShowSpawnsOrRestartsAndDefeatFollowsTheMeter)
{
    struct Case {
        const char* name;
        bool existing, pool_full;
        std::uint32_t d0;
        std::uint16_t obj;
        int spawns;
    };
    for (const Case& c : {Case{"new", false, false, 0, 0xC000, 1}, {"restart", true, false, 0, 0xC000, 0},
                          {"pool full", false, true, 0xFFFFFFFF, 0, 1}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        fake.pool_full = c.pool_full;
        if (c.existing) {
            ram.put16(k_obj, 0xC000).put16(k_meter + 10, 0xC05A).put32(k_meter_block + 42, 0x012345);
        }
        RunResult r = show(140);
        EXPECT_EQ(r.cpu.d[0], c.d0);
        EXPECT_EQ(r.cpu.sr & (k_sr_n | k_sr_z), c.d0 == 0 ? k_sr_z : k_sr_n);
        EXPECT_EQ(r.cpu.a[6], k_boss);
        EXPECT_EQ(ram.get16(k_obj), c.obj);
        EXPECT_EQ(ram.get16(k_max), 140);
        EXPECT_EQ(ram.get16(k_energy), 140);
        EXPECT_EQ(int(fake.spawn_scripts.size()), c.spawns);
        for (std::uint32_t s : fake.spawn_scripts) EXPECT_EQ(s, 0x011B3Eu);
        if (c.obj != 0) {
            EXPECT_EQ(ram.get32(k_meter_block + 42), c.existing ? 0x011B3Eu : 0u);
        }

        EXPECT_EQ(on(k_exists, 0, 0, 0x55550000).cpu.d[0], c.obj ? 1u : 0x55550000u);

        ram.put32(k_meter_block + 56, 0x2D28);
        r = on(k_defeated, 0, 0, 0x77770000);
        EXPECT_EQ(ram.get16(k_energy), 0);
        EXPECT_EQ(r.cpu.d[0], 0x77770000u | c.obj);
        EXPECT_EQ(calls_of(k_unlock), c.obj ? 1 : 0);
        EXPECT_EQ(ram.get32(k_meter_block + 56), c.obj ? 0x011B8Eu : 0x2D28u);
        if (!c.obj) {
            EXPECT_EQ(r.cpu.sr & 0x0F, k_sr_z);
        }
    }
}

// A body of 100 and two parts of 50: the meter's 100 % is 200; the
// additions wrap at 16 bits with the addition's flags.
TEST_F(BossMeterTest, PartsAddToBothEnergies)
{
    show(100);
    ram.put16(0xFFB100 + 82, 50);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(on(k_add_part, 0xFFB100, 0, 0xAAAA0000).cpu.d[0], 0xAAAA0032u);
    EXPECT_EQ(ram.get16(k_max), 200);
    EXPECT_EQ(ram.get16(k_energy), 200);

    ram.put16(k_energy, 0xFFF0).put16(0xFFB100 + 82, 0x10);
    RunResult r = on(k_add_part, 0xFFB100);
    EXPECT_EQ(ram.get16(k_energy), 0);
    EXPECT_EQ(r.cpu.sr & 0x1F, 0x10 | k_sr_z | 0x01);  // X, Z, C
}

// The art block's command and tile only for a new entry; no room gives 1;
// the meter sits 162 right of the panels' average home X.
TEST_F(BossMeterTest, InitTakesTheArtBlockAndPlacesTheMeter)
{
    struct Case {
        char art;
        std::uint32_t d0, cmd;
        std::uint16_t tile, x;
    };
    for (const Case& c : {Case{'Z', 0, 0x4DE00002, 111, 418}, {'-', 0, 0x11111111, 0x2222, 418},
                          {'N', 1, 0x11111111, 0x2222, 0x3333}}) {
        SCOPED_TRACE(c.art);
        SetUp();
        fake.art = c.art;
        rom.put32(0x0080B5 + 111, 0x4DE00002);
        ram.put32(0xFFED84, 0x11111111).put16(0xFFED88, 0x2222).put16(k_meter + 62, 0x3333);
        ram.put16(0xFFF650 + 10, 136).put16(0xFFF690 + 10, 376);
        RunResult r = on(k_init, k_meter);
        EXPECT_EQ(r.cpu.d[0], c.d0);
        EXPECT_EQ(fake.acquired, (std::vector<std::uint32_t>{0xFFED8201}));
        EXPECT_EQ(ram.get32(0xFFED84), c.cmd);
        EXPECT_EQ(ram.get16(0xFFED88), c.tile);
        EXPECT_EQ(ram.get16(k_meter + 62), c.x);
    }
}

TEST_F(BossMeterTest, FreeForgetsTheMeterAndReleasesItsArt)
{
    ram.put16(k_obj, 0xC000);
    on(k_free);
    EXPECT_EQ(ram.get16(k_obj), 0);
    EXPECT_EQ(fake.released, (std::vector<std::uint32_t>{0xFFED82}));
    EXPECT_EQ(calls_of(k_release), 1);
    EXPECT_EQ(on(k_exists, 0, 0, 0x12340000).cpu.d[0], 0x12340000u);
}

// Ring tiles name their index in their first byte; each phase lists
// indexes 16 p + 4 r + c so a copied tile shows where it came from.
TEST_F(BossMeterTest, AnimRingStepsThePhaseAndCopiesItsTiles)
{
    for (std::uint32_t p = 0; p < 128; p += 8)
        for (std::uint32_t r = 0; r < 2; ++r)
            for (std::uint32_t c = 0; c < 4; ++c)
                rom.put16(0x057892 + 128 * r + p + 2 * c, std::uint16_t(2 * p + 4 * r + c));
    hud_test::plant_tiles(rom, 0x057992, 0x5A, 256);
    ram.put16(k_meter_block + 34, 120);
    for (std::uint16_t want : {0, 8, 16}) {
        RunResult r = on(k_anim, 0, k_meter_block);
        EXPECT_EQ(ram.get16(k_meter_block + 34), want);
        EXPECT_EQ(r.cpu.d[6], 0xFFFFu);
        EXPECT_EQ(r.cpu.a[1], 0x057992u);
        for (std::uint32_t row = 0; row < 2; ++row)
            for (std::uint32_t c = 0; c < 4; ++c)
                EXPECT_TRUE(hud_test::is_tile(ram, 0xFFEC64 + 64 * c + 32 * row, 0x5A,
                                              std::uint16_t(2 * want + 4 * row + c)));
    }
    for (int i = 0; i < 13; ++i) on(k_anim, 0, k_meter_block);
    EXPECT_EQ(ram.get16(k_meter_block + 34), 120);
}

// Digit d's glyph is 20 + d; each glyph row long names the glyph and the
// row; the masks are clear except where a case says.
class BossMeterDigits : public BossMeterTest {
protected:
    void SetUp() override
    {
        BossMeterTest::SetUp();
        for (std::uint16_t d = 0; d < 10; ++d) rom.put16(0x058712 + 2 * d, std::uint16_t(20 + d));
        for (std::uint32_t g = 20; g < 30; ++g)
            for (std::uint32_t i = 0; i < 8; ++i) rom.put32(0x058AA2 + 32 * g + 4 * i, 0xA0000000u | g << 8 | i);
    }
    // The digit drawn at a destination, -1 for none.
    int digit_at(std::uint32_t dest)
    {
        const std::uint32_t v = ram.get32(dest);
        return (v >> 28) == 0xA ? int((v >> 8) & 0xFF) - 20 : -1;
    }
};

TEST_F(BossMeterDigits, PercentageOfTheEnergyLeft)
{
    struct Case {
        std::uint16_t energy, max, var1;
        std::uint32_t d0;
        int tens, ones;
    };
    for (const Case& c : {Case{200, 200, 0, 0, 9, 9}, {1, 200, 0, 0, 0, 1}, {100, 200, 0, 0, 4, 9},
                          {0, 200, 0, 0, 0, 0}, {0, 200, 2, 0, -1, -1}, {0, 200, 0, 0x00030000, 0, 3},
                          {37, 37, 2, 0x00030000, 9, 9}}) {
        SCOPED_TRACE(testing::Message() << c.energy << "/" << c.max << " var1 " << c.var1);
        SetUp();
        ram.put16(k_energy, c.energy).put16(k_max, c.max).put16(k_meter_block + 36, c.var1);
        RunResult r = on(k_percent, 0, k_meter_block, c.d0);
        EXPECT_EQ(digit_at(0xFFECB4), c.tens);
        EXPECT_EQ(digit_at(0xFFECF4), c.ones);
        EXPECT_EQ(r.cpu.a[7], k_test_stack);
    }
}

// Seven rows: glyph OR (destination AND mask); the eighth row stays.
TEST_F(BossMeterDigits, DigitOverlaysThroughItsMask)
{
    for (std::uint32_t i = 0; i < 8; ++i) rom.put32(0x058AA2 + 32 * 27 + 320 + 4 * i, 0x0F0F0000);
    for (std::uint32_t i = 0; i < 8; ++i) ram.put32(0xFFEC80 + 4 * i, 0x12345678);
    Cpu in;
    in.d[0] = 0xBEEF0007;
    in.a[2] = 0xFFEC80;
    RunResult r = run(0x011C5E, in);
    for (std::uint32_t i = 0; i < 7; ++i) EXPECT_EQ(ram.get32(0xFFEC80 + 4 * i), (0xA0001B00u | i) | 0x02040000u);
    EXPECT_EQ(ram.get32(0xFFEC80 + 28), 0x12345678u);
    EXPECT_EQ(r.cpu.d[0], 0xBEEF0000u | (27 << 5));
    EXPECT_EQ(r.cpu.a[1], 0x058AA2u + 32 * 27 + 320 + 28);
}

TEST_F(BossMeterTest, EnergyWithoutAMaximumIsFatal)
{
    ram.put16(k_energy, 5).put16(k_max, 0);
    EXPECT_EXIT(on(k_percent, 0, k_meter_block), ::testing::ExitedWithCode(5),
                fatal_exactly("BossMeter_DrawPercent: divu by g_BossEnergyMax = 0", 0x011C20));
}

TEST_F(BossMeterTest, TileUploadIsQueuedUnlessRefused)
{
    for (bool refuse : {false, true}) {
        SCOPED_TRACE(refuse);
        SetUp();
        hud_fake::refuse = refuse;
        ram.put32(0xFFED84, 0x4DE00002).put16(0xFF991A, 0x1234);
        for (std::uint32_t k = 0; k < 14; k += 2) ram.put16(0xFFFF9930 + k, 0xEEEE);
        RunResult r = on(k_queue);
        EXPECT_EQ(hud_fake::reserves, (std::vector<hud_fake::Reserve>{{1, 8}}));
        EXPECT_EQ(r.cpu.d[1], 8u);
        EXPECT_EQ(r.cpu.d[0], refuse ? 0xFFFFFFFFu : 0u);
        const std::vector<std::uint16_t> want =
            refuse ? std::vector<std::uint16_t>(7, 0xEEEE)
                   : std::vector<std::uint16_t>{0x9300, 0x9401, 0x9532, 0x96F6, 0x977F, 0x4DE0, 0x0002};
        for (std::uint32_t k = 0; k < 7; ++k) EXPECT_EQ(ram.get16(0xFFFF9930 + 2 * k), want[k]);
        EXPECT_EQ(ram.get16(0xFF991A), refuse ? 0x1234 : 0x993E);
    }
}

// One entry at the table's write pointer, the count's low byte stepped
// (wrapping, its high byte kept) as the link, then the HUD tag.
TEST_F(BossMeterTest, SpriteEntryIsWrittenAndTagged)
{
    for (const auto& [count, link] : {std::tuple{0x0003, 0x0D04}, {0x01FF, 0x0D00}}) {
        SCOPED_TRACE(count);
        SetUp();
        ram.put16(0xFF9B54, 0x9B66).put16(0xFF9DD6, count).put16(0xFFED88, 0x006F);
        ram.put16(k_meter + 66, 200).put16(k_meter + 62, 418).put16(0xFFD000 + 56, 0x8000);
        Cpu in;
        in.a[6] = k_meter;
        in.a[5] = 0xFFD000;
        in.d[0] = 0x44440000;
        RunResult r = run(k_sprite, in);
        EXPECT_EQ(ram.get(0xFF9B66, 8),
                  (std::vector<std::uint8_t>{0, 200, std::uint8_t(link >> 8), std::uint8_t(link), 0x80, 0x6F, 0x01,
                                             0xA2}));
        EXPECT_EQ(ram.get16(0xFF9DD6), std::uint16_t((count & 0xFF00) | ((count + 1) & 0xFF)));
        EXPECT_EQ(ram.get16(0xFF9B54), 0x9B6E);
        EXPECT_EQ(r.cpu.d[0], 0x4444806Fu);
        EXPECT_EQ(hooks.calls, (std::vector<HookCall>{{"ws_hud_tag", {0x9B66, 0x9B6E, 4}}}));
    }
}

}  // namespace
