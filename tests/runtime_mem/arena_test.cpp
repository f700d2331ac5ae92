// The work-RAM arena: mapping, tags, slow paths, fills, copies, the
// big-endian image, the machine side's access, counters and state.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "machine/state.h"
#include "runtime/arena.h"
#include "runtime/game_mem.h"
#include "tests/support/ram_fixture.h"
#include "tests/support/rom_builder.h"

using vt::test::fatal_line;
using vt::test::RamTest;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Gives a byte cell at a work-RAM offset in the first view. byte_at, word_at and long_at store and
// load through qz::mem, the same way routines do, rather than through the fixture's ram helper.
qz::mem<std::uint8_t>* byte_at(std::uint32_t o) { return reinterpret_cast<qz::mem<std::uint8_t>*>(qz_arena + o); }
qz::mem<std::uint16_t>* word_at(std::uint32_t o)
{
    return reinterpret_cast<qz::mem<std::uint16_t>*>(qz_arena + o);
}
qz::mem<std::uint32_t>* long_at(std::uint32_t o)
{
    return reinterpret_cast<qz::mem<std::uint32_t>*>(qz_arena + o);
}

}  // namespace

TEST_F(RamTest, BothViewsAreOneMemoryAndTheNameIsGone)
{
    // The second view starts exactly 0x10000 bytes past the first. An offset in either view
    // therefore names the same byte, and the writes below check that in both directions.
    ASSERT_EQ(qz_arena_ffff, qz_arena + 0x10000);
    qz_arena[0x0005] = 0x5A;
    EXPECT_EQ(qz_arena_ffff[0x0005], 0x5A);
    qz_arena_ffff[0xFFFF] = 0xA5;
    EXPECT_EQ(qz_arena[0xFFFF], 0xA5);
    // Past the end of the first view is the start of RAM again.
    EXPECT_EQ((qz_arena + 0x10003)[0], qz_arena[3]);

    struct stat st;
    // Once the arena is mapped, its shared-memory name must already be gone, so stat on this path
    // has to fail.
    const std::string name = "/dev/shm/qz-arena-" + std::to_string(long(getpid()));
    EXPECT_NE(stat(name.c_str(), &st), 0) << "the shared-memory name outlives the mapping";

    // Keeps the current mapping so the test can show that a second init changes neither the
    // address nor the contents.
    unsigned char* before = qz_arena;
    ram.put8(0xFF0010, 0x77);
    qz_arena_init();  // already mapped: nothing changes
    EXPECT_EQ(qz_arena, before);
    EXPECT_EQ(ram.get8(0xFF0010), 0x77);
}

TEST_F(RamTest, LongStoreThenWordStoreIntoItsMiddle)
{
    // A long stored through a cell lands in host order. The raw bytes read 44 33 22 11 while
    // ram.get shows 11 22 33 44. Each tag holds the width in its high nibble and the byte's index
    // in its low nibble, giving 0x40 to 0x43.
    long_at(0x1000)->set(0x11223344);
    EXPECT_EQ(ram.get(0xFF1000, 4), (Bytes{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(ram.tags(0xFF1000, 4), (Bytes{0x40, 0x41, 0x42, 0x43}));
    EXPECT_EQ((Bytes{qz_arena[0x1000], qz_arena[0x1001], qz_arena[0x1002], qz_arena[0x1003]}),
              (Bytes{0x44, 0x33, 0x22, 0x11}));

    // A word stored across the long's middle breaks the long up. Its outer bytes 11 and 44 keep
    // their values but become plain, with tag 0, and the word forms its own unit at 0x1001 with
    // tags 0x20 and 0x21.
    word_at(0x1001)->set(0xAABB);
    EXPECT_EQ(ram.get(0xFF1000, 4), (Bytes{0x11, 0xAA, 0xBB, 0x44}));
    EXPECT_EQ(ram.tags(0xFF1000, 4), (Bytes{0x00, 0x20, 0x21, 0x00}));
    EXPECT_EQ(word_at(0x1001)->get(), 0xAABB);
    EXPECT_EQ(long_at(0x1000)->get(), 0x11AABB44u);
}

TEST_F(RamTest, ByteStoreIntoALongLeavesOnlyPlainBytes)
{
    long_at(0x1000)->set(0x11223344);
    // A byte store cannot sit inside a unit, so the whole long turns plain. After that each raw
    // byte equals its big-endian byte, which the loop checks.
    byte_at(0x1002)->set(0x99);
    EXPECT_EQ(ram.get(0xFF1000, 4), (Bytes{0x11, 0x22, 0x99, 0x44}));
    EXPECT_EQ(ram.tags(0xFF1000, 4), (Bytes(4, 0)));
    for (std::uint32_t o = 0x1000; o < 0x1004; ++o) EXPECT_EQ(qz_arena[o], ram.get8(0xFF0000 | o));
}

TEST_F(RamTest, WordStoreAtAnOddOffsetFormsAUnitThere)
{
    // Units need no alignment: the word at 0x2001 tags 0x2001 and 0x2002. A load that matches that
    // unit exactly stays on the fast path, so no slow load is counted.
    word_at(0x2001)->set(0x1234);
    EXPECT_EQ(ram.tags(0xFF2000, 4), (Bytes{0, 0x20, 0x21, 0}));
    const auto loads = qz::s_slow_loads;
    EXPECT_EQ(word_at(0x2001)->get(), 0x1234);
    EXPECT_EQ(qz::s_slow_loads, loads);
    EXPECT_EQ(ram.get16(0xFF2001), 0x1234);
}

TEST_F(RamTest, SlowLoadsAssembleBigEndianBytes)
{
    // The long fills the last four RAM bytes, so slow loads at 0xFFFC, 0xFFFE and 0xFFFF read
    // CAFEF00D, F00D and 0D. A width of 0 reads nothing and returns 0.
    ram.put32(0xFFFFFC, 0xCAFEF00D);
    EXPECT_EQ(qz::arena_load_slow(0xFFFC, 4), 0xCAFEF00Du);
    EXPECT_EQ(qz::arena_load_slow(0xFFFE, 2), 0xF00Du);
    EXPECT_EQ(qz::arena_load_slow(0xFFFF, 1), 0x0Du);
    EXPECT_EQ(qz::arena_load_slow(0x1234, 0), 0u);
}

TEST_F(RamTest, AccessesThatRunOffWorkRamAreFatal)
{
    struct Case {
        const char* what;
        void (*run)();
        const char* message;
    };
    // Each case must exit with code 5 and print its message, naming the access in its $FFxxxx
    // form. The machine side clears bit 0 of a long's address, so nm_ram_write32 at $FFFF reports
    // $FFFFFE.
    const Case cases[] = {
        {"word store at $FFFF", [] { word_at(0xFFFF)->set(1); }, "a 2-byte write at $FFFFFF runs off work RAM"},
        {"long store at $FFFD", [] { long_at(0xFFFD)->set(1); }, "a 4-byte write at $FFFFFD runs off work RAM"},
        {"long store at $FFFE", [] { long_at(0xFFFE)->set(1); }, "a 4-byte write at $FFFFFE runs off work RAM"},
        {"long store at $FFFF, second view",
         [] { reinterpret_cast<qz::mem<std::uint32_t>*>(qz_arena_ffff + 0xFFFF)->set(1); },
         "a 4-byte write at $FFFFFF runs off work RAM"},
        {"slow long load at $FFFD", [] { qz::arena_load_slow(0xFFFD, 4); },
         "a 4-byte read at $FFFFFD runs off work RAM"},
        {"word load at $FFFF", [] { word_at(0xFFFF)->get(); }, "a 2-byte read at $FFFFFF runs off work RAM"},
        {"fill past $FFFF", [] { qz::mem_set(qz_arena + 0xFFF8, 0, 16); },
         "a 16-byte block at $FFFFF8 runs off work RAM"},
        {"copy past $FFFF", [] { qz::mem_copy(qz_arena + 0xFF00, g_rom, 0x101); },
         "a 257-byte block at $FFFF00 runs off work RAM"},
        {"big-endian read past $FFFF",
         [] {
             unsigned char buf[4];
             qz::read_be(buf, qz_arena + 0xFFFE, 4);
         },
         "a 4-byte block at $FFFFFE runs off work RAM"},
        {"nm_ram_write32 at $FFFF", [] { nm_ram_write32(0xFFFF, 1); },
         "a 4-byte write at $FFFFFE runs off work RAM"},
        {"fill of the ROM image", [] { qz::mem_set(g_rom + 0x100, 0, 1); }, "a fill of the ROM image at $000100"},
        {"copy into the ROM image", [] { qz::mem_copy(g_rom + 0x3FFFFF, qz_arena, 1); },
         "a copy into the ROM image at $3FFFFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All the cases share this one EXPECT_EXIT, so SCOPED_TRACE labels a failure with the
        // case's name.
        EXPECT_EXIT(c.run(), ::testing::ExitedWithCode(5), fatal_line(c.message));
    }
}

TEST_F(RamTest, FillBetweenTwoLongsKeepsTheirOuterBytes)
{
    // The fill covers 0x2002 to 0x2009 and cuts both longs. The bytes 11 22 before it and 77 88
    // after it keep their values but lose their tags.
    long_at(0x2000)->set(0x11223344);
    long_at(0x2008)->set(0x55667788);
    const auto copies = qz::s_tagged_copies;
    // mem_set returns its destination and stores only the low byte of the value, so 0x1EE fills
    // with 0xEE. Touching units counts one tagged copy.
    EXPECT_EQ(qz::mem_set(qz_arena + 0x2002, 0x1EE, 8), qz_arena + 0x2002);
    EXPECT_EQ(qz::s_tagged_copies, copies + 1);
    EXPECT_EQ(ram.get(0xFF2000, 12),
              (Bytes{0x11, 0x22, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0x77, 0x88}));
    EXPECT_EQ(ram.tags(0xFF2000, 12), Bytes(12, 0));
}

TEST_F(RamTest, EmptyFillsAndCopiesDoNothing)
{
    const auto copies = qz::s_tagged_copies;
    // A zero-length fill or copy just returns the destination and counts nothing. This holds even
    // inside the ROM image or at the last RAM byte, where a single byte of work would be fatal.
    EXPECT_EQ(qz::mem_set(g_rom + 0x100, 0, 0), g_rom + 0x100);
    EXPECT_EQ(qz::mem_copy(g_rom + 0x100, qz_arena, 0), g_rom + 0x100);
    EXPECT_EQ(qz::mem_set(qz_arena + 0xFFFF, 0, 0), qz_arena + 0xFFFF);
    EXPECT_EQ(qz::s_tagged_copies, copies);
}

TEST_F(RamTest, CopyIntoUnitsReadsItsSourceBigEndian)
{
    // Source: a word and a long stored by routines, in the second view.
    word_at(0x3000)->set(0xA1A2);
    // Together with the plain 0x77 at 0x3006, the source reads big-endian as A1 A2 B1 B2 B3 B4 77.
    long_at(0x3002)->set(0xB1B2B3B4);
    ram.put8(0xFF3006, 0x77);
    // Destination: cuts a long at its start and a word at its end.
    long_at(0x4000)->set(0x01020304);
    word_at(0x4008)->set(0x0506);
    // The seven bytes land at 0x4002 to 0x4008. They cut the long at 0x4000 after two bytes and
    // the word at 0x4008 after one, so 01 02 and 06 survive as plain bytes.
    qz::mem_copy(qz_arena + 0x4002, qz_arena_ffff + 0x3000, 7);
    EXPECT_EQ(ram.get(0xFF4000, 10), (Bytes{0x01, 0x02, 0xA1, 0xA2, 0xB1, 0xB2, 0xB3, 0xB4, 0x77, 0x06}));
    EXPECT_EQ(ram.tags(0xFF4000, 10), Bytes(10, 0));
    // The source is untouched.
    EXPECT_EQ(ram.tags(0xFF3000, 6), (Bytes{0x20, 0x21, 0x40, 0x41, 0x42, 0x43}));
}

TEST_F(RamTest, CopyOutOfWorkRamDeliversBigEndianBytes)
{
    // Values stored in host order come out of a copy into a host buffer as big-endian bytes.
    long_at(0x0100)->set(0xDEADBEEF);
    word_at(0x0104)->set(0x1234);
    unsigned char out[6] = {};
    qz::mem_copy(out, qz_arena + 0x0100, 6);
    EXPECT_EQ(Bytes(out, out + 6), (Bytes{0xDE, 0xAD, 0xBE, 0xEF, 0x12, 0x34}));
}

TEST_F(RamTest, OverlappingCopyRunsInChunksOf256)
{
    // A copy one byte up: each later chunk starts with the byte that the
    // chunk before it wrote, so the chunk bounds show at 256 and 512.
    Bytes orig(601);
    // Byte i holds (i*7+3) mod 256, so neighbouring bytes differ and any shifted byte shows in the
    // result.
    for (std::size_t i = 0; i < orig.size(); ++i) orig[i] = std::uint8_t(i * 7 + 3);
    ram.bytes(0xFF5000, orig);
    // Units in the source, two of them across the chunk bounds.
    word_at(0x5000 + 255)->set(std::uint16_t(orig[255] << 8 | orig[256]));
    long_at(0x5000 + 510)->set(std::uint32_t(orig[510]) << 24 | orig[511] << 16 | orig[512] << 8 | orig[513]);
    const auto copies = qz::s_tagged_copies;
    // The destination is one byte above the source. The expected result fits a copy made in
    // 256-byte chunks, where each chunk is read whole before it is written.
    qz::mem_copy(qz_arena + 0x5001, qz_arena + 0x5000, 600);
    EXPECT_EQ(qz::s_tagged_copies, copies + 1);

    Bytes expect(601);
    expect[0] = orig[0];
    for (std::size_t i = 0; i < 600; ++i) expect[i + 1] = orig[i];
    // Chunk 1 copies source 256..511 to 257..512, but chunk 0 has already put orig[255] at 256, so
    // 257 gets orig[255]. In the same way, 513 gets orig[511], which chunk 1 wrote at 512.
    expect[1 + 256] = orig[255];
    expect[1 + 512] = orig[511];
    EXPECT_EQ(ram.get(0xFF5000, 601), expect);
    // The destination covers both source units, so the whole range ends up plain.
    EXPECT_EQ(ram.tags(0xFF5000, 601), Bytes(601, 0));
}

TEST_F(RamTest, MachineSideReadsAndWrites)
{
    ram.put8(0xFFFFFF, 0xAB).put8(0xFF0000, 0xCD);
    // A word read at 0xFFFF wraps around to offset 0, giving AB then CD.
    EXPECT_EQ(nm_ram_read16(0xFFFF), 0xABCD);
    EXPECT_EQ(nm_ram_read8(0x12FFFF), 0xAB);  // only the low 16 bits count

    nm_ram_write16(0x0201, 0x1234);  // bit 0 ignored
    EXPECT_EQ(ram.get16(0xFF0200), 0x1234);
    // The machine side's word write forms a unit, as a routine's store would.
    EXPECT_EQ(ram.tags(0xFF0200, 2), (Bytes{0x20, 0x21}));
    nm_ram_write16(0x0200, 0x5678);  // in place
    EXPECT_EQ(ram.get16(0xFF0200), 0x5678);

    // The address 0x0301 is taken as 0x0300, and a long unit with tag 0x40 forms there.
    nm_ram_write32(0x0301, 0x89ABCDEF);
    EXPECT_EQ(ram.get32(0xFF0300), 0x89ABCDEFu);
    EXPECT_EQ(ram.tag(0xFF0300), 0x40);
    const auto stores = qz::s_slow_stores;
    // A second long at the same place writes into the existing unit in place, so no slow store is
    // counted.
    nm_ram_write32(0x0300, 0x01020304);
    EXPECT_EQ(qz::s_slow_stores, stores);
    EXPECT_EQ(long_at(0x0300)->get(), 0x01020304u);

    nm_ram_write8(0x0301, 0xFF);  // into the long: made plain first
    EXPECT_EQ(ram.get32(0xFF0300), 0x01FF0304u);
    EXPECT_EQ(ram.tags(0xFF0300, 4), Bytes(4, 0));
}

TEST_F(RamTest, ImageAndWrappingReadMatchTheBigEndianBytes)
{
    // Groups of eight: plain, four words, two longs, and mixed ones.
    ram.put32(0xFF0000, 0x01020304).put32(0xFF0004, 0x05060708);
    // The words at 8, 10, 12 and 14 hold 0x1108 to 0x110E, which is why image[8] is 0x11 and
    // image[9] is 0x08.
    for (std::uint32_t o = 8; o < 16; o += 2) word_at(o)->set(std::uint16_t(0x1100 + o));
    long_at(16)->set(0x21222324);
    long_at(20)->set(0x25262728);
    long_at(27)->set(0x31323334);  // across two groups
    word_at(0xFFFE)->set(0xEEFF);
    std::vector<unsigned char> image(0x10000);
    // Writes all 0x10000 bytes in big-endian order, so the buffer must hold that many. Each byte
    // must agree with nm_ram_read8.
    qz_arena_image(image.data());
    for (std::uint32_t o = 0; o < 0x10000; ++o) ASSERT_EQ(image[o], nm_ram_read8(o)) << "offset " << o;
    EXPECT_EQ(image[8], 0x11);
    EXPECT_EQ(image[9], 0x08);
    EXPECT_EQ(image[16], 0x21);
    // 0x34 is the last byte of the long at 27, which covers offsets 27 to 30.
    EXPECT_EQ(image[30], 0x34);

    unsigned char wrap[4];
    // Four bytes from 0xFFFE wrap to offset 0: EE FF from the top word, then 01 02 from RAM's
    // first bytes.
    qz_arena_read_be(0xFFFE, wrap, 4);
    EXPECT_EQ(Bytes(wrap, wrap + 4), (Bytes{0xEE, 0xFF, 0x01, 0x02}));
}

TEST_F(RamTest, StatsText)
{
    // One long and one word give 6 host-order bytes, which leaves 65530 of the 65536 plain. The
    // slow counters are process-wide, so the expected text uses their current values.
    long_at(0x10)->set(1);
    word_at(0x20)->set(2);
    char buf[256];
    qz_arena_stats(buf, sizeof buf);
    const std::string expect = "{\"host_order_bytes\": 6, \"plain_bytes\": 65530, \"slow_loads\": " +
                               std::to_string(qz::s_slow_loads) +
                               ", \"slow_stores\": " + std::to_string(qz::s_slow_stores) +
                               ", \"tagged_copies\": " + std::to_string(qz::s_tagged_copies) + "}";
    EXPECT_EQ(std::string(buf), expect);

    char small[12];
    std::memset(small, 'x', sizeof small);
    // Given 12 bytes, the text is cut to its first 11 characters plus a terminator.
    qz_arena_stats(small, sizeof small);
    EXPECT_EQ(std::string(small), expect.substr(0, 11));
}

TEST_F(RamTest, BranchCopyAndStateSectionKeepUnits)
{
    long_at(0x40)->set(0xA0B0C0D0);
    ram.put8(0xFF0050, 0x11);
    EXPECT_EQ(nm_ram_save(nullptr, 0), 0u);  // a size query saves nothing
    std::uint8_t block[1];
    // A buffer too small for RAM also saves no bytes. Even so, nm_ram_load(nullptr) below brings
    // back the values and the long's tags as they were here.
    EXPECT_EQ(nm_ram_save(block, sizeof block), 0u);
    long_at(0x40)->set(0);
    ram.put8(0xFF0050, 0x22);
    EXPECT_TRUE(nm_ram_load(nullptr));
    EXPECT_EQ(ram.get32(0xFF0040), 0xA0B0C0D0u);
    EXPECT_EQ(ram.tag(0xFF0040), 0x40);
    EXPECT_EQ(ram.get8(0xFF0050), 0x11);

    // Registers the state section "arena", whose span holds two bytes for every RAM offset: 2 ×
    // 0x10000.
    nm_ram_state_init();
    ASSERT_TRUE(state_has_section("arena"));
    Snapshot snap;
    state_save(snap);
    ASSERT_EQ(snap.spans.size(), 1u);
    EXPECT_EQ(snap.spans[0].length, 2u * 0x10000);
    // The word at 0x41 cuts the long apart. Loading the snapshot must restore the long's value and
    // all four of its tags.
    word_at(0x41)->set(0xFFFF);
    ram.put8(0xFF0050, 0x33);
    state_load(snap);
    EXPECT_EQ(ram.get32(0xFF0040), 0xA0B0C0D0u);
    EXPECT_EQ(ram.tags(0xFF0040, 4), (Bytes{0x40, 0x41, 0x42, 0x43}));
    EXPECT_EQ(ram.get8(0xFF0050), 0x11);
}

// Random stores, loads, fills and copies against a plain big-endian model
// of RAM: the tags must never change what a reader sees, and every unit
// must stay whole.
TEST_F(RamTest, RandomAccessesMatchABigEndianModel)
{
    std::vector<std::uint8_t> model(0x10000, 0);
    // The fixed seed makes every run the same. next() is a linear congruential step that returns
    // (seed >> 8) mod bound.
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
    };
    // Picks one of the two views at random, so both are exercised as the same memory.
    auto view = [&next](std::uint32_t o) { return (next(2) ? qz_arena_ffff : qz_arena) + o; };
    auto model_put = [&model](std::uint32_t o, std::uint32_t v, unsigned w) {
        for (unsigned i = 0; i < w; ++i) model[o + i] = std::uint8_t(v >> (8 * (w - 1 - i)));
    };
    auto model_get = [&model](std::uint32_t o, unsigned w) {
        std::uint32_t v = 0;
        for (unsigned i = 0; i < w; ++i) v = v << 8 | model[o + i];
        return v;
    };
    // Every nonzero tag must be width<<4 | index, with width 2 or 4. Its unit must fit inside RAM,
    // and every byte from the unit's start must carry the matching index, so no unit is left
    // half-formed.
    auto check_units = [] {
        for (std::uint32_t o = 0; o < 0x10000; ++o) {
            const unsigned t = qz_tags[o];
            if (!t) continue;
            const unsigned w = t >> 4, i = t & 15;
            ASSERT_TRUE((w == 2 || w == 4) && i < w) << "tag " << t << " at " << o;
            ASSERT_LE(o - i + w, 0x10000u);
            for (unsigned k = 0; k < w; ++k) ASSERT_EQ(qz_tags[o - i + k], 16 * w + k) << "unit at " << o - i;
        }
    };

    // Work in a 1 KB window at the top of RAM so that operations overlap.
    const std::uint32_t lo = 0xFC00, span = 0x400;
    for (int step = 0; step < 20000; ++step) {
        // w is 1, 2 or 4, and o keeps the access inside the window. Scaling by 251 lets v go past
        // 24 bits, so longs get nonzero top bytes.
        const unsigned w = 1u << next(3);
        const std::uint32_t o = lo + next(span - w + 1);
        const std::uint32_t v = next(0x1000000) * 251u;
        switch (next(6)) {
        case 0:  // a routine's store
            if (w == 1) reinterpret_cast<qz::mem<std::uint8_t>*>(view(o))->set(std::uint8_t(v));
            if (w == 2) reinterpret_cast<qz::mem<std::uint16_t>*>(view(o))->set(std::uint16_t(v));
            if (w == 4) reinterpret_cast<qz::mem<std::uint32_t>*>(view(o))->set(v);
            model_put(o, v, w);
            break;
        case 1: {  // a routine's load
            std::uint32_t got = 0;
            if (w == 1) got = reinterpret_cast<qz::mem<std::uint8_t>*>(view(o))->get();
            if (w == 2) got = reinterpret_cast<qz::mem<std::uint16_t>*>(view(o))->get();
            if (w == 4) got = reinterpret_cast<qz::mem<std::uint32_t>*>(view(o))->get();
            ASSERT_EQ(got, model_get(o, w)) << "step " << step << " load of " << w << " at " << o;
            break;
        }
        case 2: {  // the machine side's store
            // The machine side clears bit 0 for words and longs, so the model writes at e. Because
            // a long's o is at most 0xFFFC, e + 4 stays inside RAM.
            const std::uint32_t e = w == 1 ? o : o & ~1u;
            if (w == 1) nm_ram_write8(e, std::uint8_t(v));
            if (w == 2) nm_ram_write16(e, std::uint16_t(v));
            if (w == 4) nm_ram_write32(e, v);
            model_put(e, v, w);
            break;
        }
        case 3: {  // a fill
            // n may be 0. It is capped at 300 and at the bytes left in RAM, so a fill can reach
            // the last byte but never run off it.
            const std::uint32_t n = next(std::min<std::uint32_t>(300, 0x10000 - o) + 1);
            qz::mem_set(view(o), v, n);
            for (std::uint32_t i = 0; i < n; ++i) model[o + i] = std::uint8_t(v);
            break;
        }
        default: {  // a copy, chunk by chunk as the arena makes it
            const std::uint32_t s = lo + next(span);
            // Source and destination must both fit in RAM. The model copies the same 256-byte
            // chunks, each through a temporary, so overlapping copies give the arena's bytes.
            const std::uint32_t room = std::min(0x10000 - o, 0x10000 - s);
            const std::uint32_t n = next(std::min<std::uint32_t>(room, 700) + 1);
            qz::mem_copy(view(o), view(s), n);
            for (std::uint32_t done = 0; done < n; done += 256) {
                const std::uint32_t k = std::min<std::uint32_t>(256, n - done);
                std::vector<std::uint8_t> chunk(model.begin() + s + done, model.begin() + s + done + k);
                std::copy(chunk.begin(), chunk.end(), model.begin() + o + done);
            }
            break;
        }
        }
        // On every hundredth step and the last one, the whole big-endian image must match the
        // model and every unit must keep its shape.
        if (step % 100 == 0 || step == 19999) {
            std::vector<unsigned char> image(0x10000);
            qz_arena_image(image.data());
            ASSERT_EQ(image, model) << "after step " << step;
            check_units();
            // An ASSERT inside check_units returns only from the lambda, so HasFatalFailure is
            // what stops the test.
            if (HasFatalFailure()) return;
        }
    }
}
