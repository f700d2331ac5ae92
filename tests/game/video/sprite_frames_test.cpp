// Sprite frames: frame changes with their acquisitions, refusals, uploads
// and releases; the release of a frame's art; the upload's DMA entries;
// and the set-up of a frame bank in work RAM.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/art_cache_check.h"
#include "tests/support/game_kit.h"
#include "tests/support/rom_plants.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_init = 0x008514, k_change = 0x007EF6, k_release_frame = 0x008000, k_queue = 0x008042,
                        k_bank = 0x007EB8, k_acquire = 0x0085B0;
constexpr std::uint32_t k_state = 0xFFA764, k_budget_left = 0xFF9916, k_free_slots = 0xFF9918, k_write_ptr = 0xFF991A;
constexpr std::uint32_t k_entry0 = 0xFFA774;

// Frames: word -> residency word; arts in the ROM.
struct FramePlant {
    std::uint16_t word, residency;
    std::uint32_t art;
};
constexpr std::uint32_t k_art_a = 0x100000, k_art_b = 0x100400, k_pieces = 0x100800;
// Frames 0 and $10 share art A's residency word; $20 shows art B (two
// chunks, size 40); $30 art A again under a second residency word.
constexpr FramePlant k_frames[] = {{0x0000, 0x8010, k_art_a}, {0x0010, 0x8010, k_art_a},
                                   {0x0020, 0x8020, k_art_b}, {0x0030, 0x8030, k_art_a}};

class SpriteFrameTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        plant_art_tables(rom);
        plant_pieces(rom, k_pieces, {{0, 0, 0, 0, 0x05, 0, 0}});
        plant_art(rom, k_art_a, 16, {8}, std::vector<std::uint8_t>(64, 0x11));
        plant_art(rom, k_art_b, 40, {64, 12}, std::vector<std::uint8_t>(608, 0x22));
        for (const FramePlant& f : k_frames) plant_frame(rom, f.word, f.residency, k_pieces, f.art);
        Cpu in;
        in.d[1] = 6;
        run(k_init, in);
        ram.put16(k_budget_left, 1000).put16(k_free_slots, 40).put16(k_write_ptr, 0x991C);
    }
    static Cpu change_in(std::uint16_t wanted, std::uint16_t held)
    {
        Cpu in;
        in.d[0] = 0xD0D00000;
        in.d[1] = 0xD1D10000u | wanted;
        in.d[2] = 0xD2D20000u | held;
        in.d[3] = 0xD3D3D3D3;
        for (int i = 4; i < 8; ++i) in.d[i] = 0xD0D0D0D0u + std::uint32_t(i);
        for (int i = 0; i < 7; ++i) in.a[i] = 0xA0A0A0A0u + std::uint32_t(i);
        return in;
    }
    RunResult change(std::uint16_t wanted, std::uint16_t held) { return run(k_change, change_in(wanted, held)); }
    // One more user of the art of a residency word, as a frame change makes.
    void hold(std::uint16_t residency, std::uint8_t blocks)
    {
        Cpu in;
        in.a[0] = 0xFFFF0000u | residency;
        in.d[1] = blocks;
        run(k_acquire, in);
    }
    std::uint32_t entry_of(std::uint16_t residency) { return 0xFF0000u | ram.get16(0xFF0000u | residency); }
    std::uint16_t dma_words(int entry, int word) { return ram.get16(0xFF991C + 14u * std::uint32_t(entry) + 2u * std::uint32_t(word)); }
};

std::uint32_t rom_frame(std::uint16_t word) { return k_rom_frames + word; }

}  // namespace

// Frames sharing a residency word share their art: nothing is touched.
TEST_F(SpriteFrameTest, ChangeWithinOneArtReturnsAtOnce)
{
    hold(0x8010, 1);
    const std::vector<std::uint8_t> before = ram.get(0xFF8000, 0x8000);
    const Cpu in = change_in(0x0010, 0x0000);
    const RunResult r = run(k_change, in);
    Cpu want = in;
    want.d[0] = 0xD0D08010;
    want.a[0] = rom_frame(0x0010);
    want.usp = in.a[1];
    want.sr = r.cpu.sr;
    EXPECT_TRUE(same_cpu(want, r.cpu));
    EXPECT_EQ(ram.get(0xFF8000, 0x8000), before);
}

// A new art is uploaded when its budget words, DMA entries, blocks and an
// entry suffice; short of any, the change is refused and the sprite keeps
// its frame.
TEST_F(SpriteFrameTest, ChangeToANewArtNeedsRoomForItsUpload)
{
    struct Case {
        const char* name;
        std::int16_t budget, slots;
        std::uint16_t blocks;  // the scene's
        int other_blocks;      // blocks taken by another art first
        int other_entries;     // further one-block entries taken (of 50)
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"budget exactly size + chunks", 42, 40, 6, 0, 0, true},
        {"one budget word short", 41, 40, 6, 0, 0, false},
        {"one DMA entry short", 42, 1, 6, 0, 0, false},
        {"one block short", 500, 40, 6, 4, 0, false},
        {"no entry left", 500, 40, 60, 0, 49, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Cpu init;
        init.d[1] = c.blocks;
        run(k_init, init);
        hold(0x8010, 1);  // the sprite holds frame $10 (art A, one block)
        if (c.other_blocks) hold(0x8300, std::uint8_t(c.other_blocks));
        for (int i = 0; i < c.other_entries; ++i) hold(std::uint16_t(0x8400 + 2 * i), 1);
        ram.put16(k_budget_left, std::uint16_t(c.budget)).put16(k_free_slots, std::uint16_t(c.slots));
        const std::vector<std::uint8_t> before = ram.get(0xFF8000, 0x8000);
        const Cpu in = change_in(0x0020, 0x0010);
        const RunResult r = run(k_change, in);
        EXPECT_EQ(r.cpu.a[1], in.a[1]);
        EXPECT_EQ(r.cpu.usp, in.a[1]);
        for (int i = 4; i < 8; ++i) EXPECT_EQ(r.cpu.d[i], in.d[i]);
        for (int i = 2; i < 7; ++i) EXPECT_EQ(r.cpu.a[i], in.a[i]);
        if (!c.accepted) {
            EXPECT_EQ(r.cpu.d[1] & 0xFFFF, 0x0010u);
            EXPECT_EQ(r.cpu.a[0], rom_frame(0x0010));
            EXPECT_EQ(ram.get(0xFF8000, 0x8000), before);
            continue;
        }
        EXPECT_EQ(r.cpu.d[1] & 0xFFFF, 0x0020u);
        EXPECT_EQ(r.cpu.a[0], rom_frame(0x0020));
        EXPECT_EQ(ram.get16(k_budget_left), 0);
        EXPECT_EQ(ram.get16(k_free_slots), 38);
        EXPECT_EQ(ram.get16(k_write_ptr), 0x991C + 28);
        const std::uint32_t b = entry_of(0x8020);
        EXPECT_EQ(ram.get8(b), 0xFF);
        EXPECT_EQ(dma_words(0, 5), std::uint16_t(0x4000 | ((ram.get16(b + 6) * 32) & 0x3FFF)));
        // Art A lost its last user: released, still resident.
        const std::uint32_t a = entry_of(0x8010);
        EXPECT_NE(a, 0xFF0000u);
        EXPECT_EQ(ram.get8(a), 0);
        EXPECT_EQ(ram.get16(0xFF8F00), std::uint16_t(a));
        EXPECT_TRUE(art_cache_consistent(ram));
    }
}

// A resident art without users is taken up again without an upload; the
// requested word 0 only releases; a last release of an art still in the
// ring pushes it no second time.
TEST_F(SpriteFrameTest, ChangeReusesReleasedArtAndReleasesTheOld)
{
    hold(0x8020, 2);
    hold(0x8030, 1);
    ASSERT_EQ(change(0x0000, 0x0020).cpu.d[1] & 0xFFFF, 0u);  // frame 0: no frame
    const std::uint32_t b = entry_of(0x8020);
    EXPECT_EQ(ram.get8(b), 0);
    EXPECT_EQ(ram.get16(0xFF8F00), std::uint16_t(b));
    EXPECT_EQ(ram.get8(k_state + 12), 3 + 2);
    EXPECT_TRUE(art_cache_consistent(ram));

    // Back to frame $20 from $30: no DMA, B's blocks out of the available count.
    const RunResult r = change(0x0020, 0x0030);
    EXPECT_EQ(r.cpu.d[1] & 0xFFFF, 0x0020u);
    EXPECT_EQ(ram.get16(k_write_ptr), 0x991C);
    EXPECT_EQ(ram.get16(k_free_slots), 40);
    EXPECT_EQ(ram.get16(k_budget_left), 1000);
    EXPECT_EQ(ram.get8(b), 0xFF);
    EXPECT_EQ(ram.get16(0xFF8F02), std::uint16_t(entry_of(0x8030)));
    EXPECT_TRUE(art_cache_consistent(ram));

    // B released again: its ring slot still names it.
    change(0x0030, 0x0020);
    EXPECT_EQ(ram.get16(k_state), 0x8F04);
    EXPECT_EQ(ram.get8(b), 0);
    EXPECT_TRUE(art_cache_consistent(ram));
}

// Each release path: users left, the last use with and without a ring
// slot, over-release, and a frame whose art is not resident.
TEST_F(SpriteFrameTest, ReleaseFrameDropsOneUse)
{
    struct Case {
        const char* name;
        std::int8_t users;
        std::uint16_t ring;
        std::int8_t users_after;
        std::uint32_t a0;
        std::uint16_t d2;
    };
    const std::vector<Case> cases = {
        {"users left", -2, 0, -1, 0xFFFFA775, 0x0010},
        {"last use, pushed", -1, 0, 0, 0xFFFF8F00, 0x8F00},
        {"last use, already in the ring", -1, 0x8F40, 0, 0xFFFFA776, 0x0003},
        {"over-release", 0, 0, 0, 0xFFFFA775, 0x0010},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ram.put16(0xFF8010, 0xA774).put8(k_entry0, std::uint8_t(c.users)).put8(k_entry0 + 1, 3);
        ram.put16(k_entry0 + 2, c.ring).put16(k_entry0 + 4, 0x8010);
        ram.put8(k_state + 12, 0).put8(k_state + 14, 49);
        Cpu in;
        in.d[2] = 0xAAAA0010;  // frame $10
        const RunResult r = run(k_release_frame, in);
        EXPECT_EQ(r.cpu.d[0] & 0xFFFF, 0xA774u);
        EXPECT_EQ(r.cpu.d[2], 0xAAAA0000u | c.d2);
        EXPECT_EQ(std::int8_t(ram.get8(k_entry0)), c.users_after);
        EXPECT_EQ(r.cpu.a[0], c.a0);
        const bool last = c.users == -1;
        EXPECT_EQ(ram.get8(k_state + 12), last ? 3 : 0);
        EXPECT_EQ(ram.get8(k_state + 14), last ? 50 : 49);
        EXPECT_EQ(ram.get16(0xFF8F00), last && !c.ring ? 0xA774 : 0);
        EXPECT_EQ(ram.get16(k_state), last && !c.ring ? 0x8F02 : 0x8F00);
        EXPECT_EQ(ram.get16(0xFF8010), 0xA774);  // still resident
    }
    SetUp();
    Cpu in;
    in.d[2] = 0x0010;
    const RunResult r = run(k_release_frame, in);
    EXPECT_EQ(r.cpu.a[0], 0xFFFF8010u);
    EXPECT_EQ(r.cpu.d[0], 0u);
}

// One chunk: source registers $97, $95, $96. Two chunks: $95, $96, $97 in
// each entry, the second source on by the first chunk's words (carrying
// through all three bytes here).
TEST_F(SpriteFrameTest, QueueArtDmaWritesOneEntryPerChunk)
{
    constexpr std::uint32_t one = 0x100000, two = 0x15FFD8;
    plant_art(rom, two, 30, {64, 12}, std::vector<std::uint8_t>(608, 0x33));
    ram.put16(0xFF2000, 95).put16(0xFF2002, 111);
    struct Case {
        std::uint32_t art;
        std::vector<std::vector<std::uint16_t>> entries;
        std::uint32_t a3_after, d7;
        std::uint16_t budget_after;
    };
    const std::vector<Case> cases = {
        {one, {{0x9320, 0x9400, 0x9708, 0x9503, 0x9600, 0x4BE0, 0x0080}}, 0xFFFF2000, 0, 1000 - 17},
        {two,
         {{0x9300, 0x9401, 0x95F0, 0x96FF, 0x970A, 0x4BE0, 0x0080},
          {0x9330, 0x9400, 0x95F0, 0x9600, 0x970B, 0x4DE0, 0x0080}},
         0xFFFF2004, 0xFFFF, 1000 - 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries.size());
        ram.put16(k_budget_left, 1000).put16(k_free_slots, 40).put16(k_write_ptr, 0x991C);
        Cpu in;
        in.a[3] = 0xFFFF2000;
        in.a[4] = c.art;
        const RunResult r = run(k_queue, in);
        const int n = int(c.entries.size());
        for (int e = 0; e < n; ++e)
            for (int w = 0; w < 7; ++w) EXPECT_EQ(dma_words(e, w), c.entries[e][w]) << e << " " << w;
        EXPECT_EQ(ram.get16(k_write_ptr), 0x991C + 14 * n);
        EXPECT_EQ(ram.get16(k_free_slots), 40 - n);
        EXPECT_EQ(ram.get16(k_budget_left), c.budget_after);
        EXPECT_EQ(r.cpu.a[3], c.a3_after);
        EXPECT_EQ(r.cpu.a[4], c.art + 4 + 2u * std::uint32_t(n));
        EXPECT_EQ(r.cpu.d[7], c.d7);
        EXPECT_EQ(r.cpu.d[1] & 0xFFFF, n == 1 ? 95u : 111u);
    }
}

TEST_F(SpriteFrameTest, QueueArtDmaOfNoChunksIsFatal)
{
    plant_art(rom, 0x100000, 16, {}, {});
    Cpu in;
    in.a[3] = 0xFFFF2000;
    in.a[4] = 0x100000;
    EXPECT_EXIT(run(k_queue, in), ::testing::ExitedWithCode(5),
                fatal_exactly("Spr_QueueArtDMA: 0 chunks (the dbra would queue 65,536 DMAs)", k_queue));
}

// A bank of two frames from word -20 ($FFA750): a residency word still
// holding an art is detached (owner $8000), released and cleared.
TEST_F(SpriteFrameTest, InitBankFramesWritesTheRecords)
{
    hold(0x8012, 2);
    const std::uint32_t e = entry_of(0x8012);
    constexpr std::uint32_t table = 0xFF3000;
    ram.put16(table, 2);
    ram.put16(table + 2, 0x0010).put32(table + 4, 0x100).put32(table + 8, std::uint32_t(-0x20));
    ram.put16(table + 12, 0xFFFE).put32(table + 14, 0x40).put32(table + 18, 0x80);
    Cpu in;
    in.d[0] = 0x1234FFEC;
    in.d[1] = 0x55558002;
    in.a[0] = 0xFFFF0000u | (table & 0xFFFF);
    const RunResult r = run(k_bank, in);
    EXPECT_EQ(ram.get16(0xFF8012), 0);
    EXPECT_EQ(ram.get16(e + 4), 0x8000);
    EXPECT_EQ(ram.get8(e), 0);
    EXPECT_EQ(ram.get16(0xFF8F00), std::uint16_t(e));
    const std::uint32_t first = 0xFFFFA750;
    EXPECT_EQ(ram.get16(first), 0x8012);
    EXPECT_EQ(ram.get32(first + 2), 0xFFFF3004u + 0x100);
    EXPECT_EQ(ram.get32(first + 6), 0xFFFF3008u - 0x20);
    EXPECT_EQ(ram.get16(first + 10), 0x8000);
    EXPECT_EQ(ram.get32(first + 12), 0xFFFF300Eu + 0x40);
    EXPECT_EQ(ram.get32(first + 16), 0xFFFF3012u + 0x80);
    EXPECT_EQ(r.cpu.d[7] & 0xFFFF, 0xFFFFu);
    EXPECT_EQ(r.cpu.d[1], in.d[1]);
    EXPECT_EQ(r.cpu.a[1], 0xFFFFA764u);
    EXPECT_EQ(r.cpu.a[2], 0xFFFF3012u + 0x80);
    EXPECT_TRUE(art_cache_consistent(ram));

    // Evicting the detached entry clears the dummy word, not the bank's.
    ram.put16(0xFF8012, 0x7777).put16(0xFF8000, 0x6666);
    hold(0x8040, 6);
    EXPECT_EQ(ram.get16(0xFF8000), 0);
    EXPECT_EQ(ram.get16(0xFF8012), 0x7777);

    SetUp();
    ram.put16(table, 0);
    const std::vector<std::uint8_t> before = ram.get(0xFF8000, 0x8000);
    const RunResult none = run(k_bank, in);
    EXPECT_EQ(ram.get(0xFF8000, 0x8000), before);
    Cpu want = in;
    want.d[7] = 0x0000FFFF;
    want.a[1] = 0xFFFFA750;
    want.sr = none.cpu.sr;
    EXPECT_TRUE(same_cpu(want, none.cpu));
}
