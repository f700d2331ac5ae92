// The memory accessors: cells, address translation, typed views, the
// runtime's memory hooks and their fatal errors.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/arena.h"
#include "runtime/game_mem.h"
#include "tests/support/ram_fixture.h"
#include "tests/support/rom_builder.h"

using vt::test::fatal_line;
using vt::test::RamTest;
using vt::test::RomBuilder;

namespace {

template <class T>
qz::mem<T>* cell(void* p)
{
    // Treats any host pointer as a cell with no translation, so the tests can reach game memory,
    // host memory and pointers near null alike.
    return static_cast<qz::mem<T>*>(p);
}

// A null reference plus an offset, hidden from the optimiser.
void* null_plus(std::uintptr_t offset)
{
    // Routing the offset through a volatile keeps the compiler from seeing a constant pointer near
    // null, so the cell's own null check is the one that runs.
    volatile std::uintptr_t v = offset;
    return reinterpret_cast<void*>(v);
}

template <class T>
qz::mem<T>* cell_at(std::uint32_t address)
{
    // Translates the 68000 address with qz::host first, so a bad address fails there before any
    // cell is touched.
    return cell<T>(qz::host(address));
}

// A record laid out as the game's are: cells at their 68000 offsets.
struct TestRec {
    qz::mem<std::uint32_t> handler;  // +0
    qz::mem<std::uint16_t> prev;     // +4
    qz::mem<std::uint16_t> next;     // +6
    qz::mem<std::uint8_t> flags;     // +8
    qz::mem<std::uint8_t> kind;      // +9
    qz::bptr<TestRec> link;          // +10
};
// A size of 14 means there is no padding and the link takes 4 bytes, so each field sits at the
// 68000 offset noted beside it.
static_assert(sizeof(TestRec) == 14);

}  // namespace

TEST_F(RamTest, BothRamFormsReachTheSameByteAndComeBack)
{
    // $00FF1234 and $FFFF1234 reach the first and second view, and a word stored through one is
    // read through the other.
    auto* a = static_cast<unsigned char*>(qz::host(0x00FF1234));
    auto* b = static_cast<unsigned char*>(qz::host(0xFFFF1234));
    EXPECT_EQ(a, qz_arena + 0x1234);
    EXPECT_EQ(b, qz_arena_ffff + 0x1234);
    cell<std::uint16_t>(a)->set(0xBEEF);
    EXPECT_EQ(cell<std::uint16_t>(b)->get(), 0xBEEF);
    // qz::addr gives back the form the pointer came from, so a round trip keeps the upper byte.
    EXPECT_EQ(qz::addr(a), 0x00FF1234u);
    EXPECT_EQ(qz::addr(b), 0xFFFF1234u);
    // A record whose fields run past the end of the first view.
    EXPECT_EQ(qz::addr(qz_arena + 0x10000), 0xFFFF0000u);
    EXPECT_EQ(qz::addr(qz_arena_ffff + 0xFFFF), 0xFFFFFFFFu);

    // Address 0 maps to null and back, and ROM addresses up to $3FFFFF are offsets into g_rom.
    EXPECT_EQ(qz::host(0), nullptr);
    EXPECT_EQ(qz::addr(nullptr), 0u);
    EXPECT_EQ(qz::host(0x003FFFFF), g_rom + 0x3FFFFF);
    for (std::uint32_t a68 : {0x000001u, 0x000300u, 0x1E7D52u, 0x3FFFFFu, 0x00FF0000u, 0xFFFFFFFEu})
        EXPECT_EQ(qz::addr(qz::host(a68)), a68) << std::hex << a68;
}

TEST_F(RamTest, AddressesOutsideGameMemoryAreFatal)
{
    // Each of these is neither work RAM nor ROM. Each ends the process with code 5 and names the
    // address in eight hex digits.
    for (std::uint32_t bad : {0x01FF1234u, 0x00400000u, 0xFEFF0000u, 0x00A00000u, 0x80000000u}) {
        SCOPED_TRACE(bad);
        char text[80];
        std::snprintf(text, sizeof text, "qz::host: $%08X is not a work-RAM or ROM address", bad);
        EXPECT_EXIT(qz::host(bad), ::testing::ExitedWithCode(5), fatal_line(text));
    }
    // A static in the test binary is host memory, not game memory, so translating it back is
    // fatal, as is one past the ROM's end.
    static int local;
    EXPECT_EXIT(qz::addr(&local), ::testing::ExitedWithCode(5),
                "\\[rirur\\] qz::addr: host pointer 0x[0-9a-f]+ is not in game memory \\(C function \\$");
    EXPECT_EXIT(qz::addr(g_rom + k_rom_size), ::testing::ExitedWithCode(5), "not in game memory");
}

TEST_F(RamTest, NullReferencesAndRomStoresAreFatal)
{
    RomBuilder().put32(0x000100, 0x11223344).install();
    struct Case {
        const char* what;
        void (*run)();
        const char* message;
    };
    // Pointers within $FFFF of null count as null references and report their offset. Stores into
    // the ROM image, whether through cells, hooks, fills or copies, report the ROM address.
    const Case cases[] = {
        {"word read at null + 16", [] { cell<std::uint16_t>(null_plus(16))->get(); },
         "a read through a null reference (+$0010)"},
        {"byte read at null + $FFFF", [] { cell<std::uint8_t>(null_plus(0xFFFF))->get(); },
         "a read through a null reference (+$FFFF)"},
        {"long store at null + 8", [] { cell<std::uint32_t>(null_plus(8))->set(0); },
         "a store through a null reference (+$0008)"},
        {"hook read at address 0", [] { mem_read16(0); }, "a read through a null reference (+$0000)"},
        {"byte hook read at address 0", [] { mem_read8(0); }, "a read through a null reference (+$0000)"},
        {"hook store at address 0", [] { mem_write32(0, 1); }, "a store through a null reference (+$0000)"},
        {"byte store into ROM", [] { cell_at<std::uint8_t>(0x000100)->set(0); },
         "a store into the ROM image at $000100"},
        {"word store into ROM", [] { cell<std::int16_t>(g_rom + 0x2001)->set(-1); },
         "a store into the ROM image at $002001"},
        {"hook word store into ROM", [] { mem_write16(0x3FFFFE, 7); }, "a store into the ROM image at $3FFFFE"},
        {"fill through null", [] { qz::mem_set(null_plus(0x20), 0, 4); },
         "a store through a null reference (+$0020)"},
        {"copy from null",
         [] {
             unsigned char buf[4];
             qz::mem_copy(buf, null_plus(0x30), 4);
         },
         "a read through a null reference (+$0030)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(c.run(), ::testing::ExitedWithCode(5), fatal_line(c.message));
    }
    // The ROM is left as it was.
    EXPECT_EQ(cell_at<std::uint32_t>(0x000100)->get(), 0x11223344u);
}

TEST_F(RamTest, RomReadsAreBigEndian)
{
    RomBuilder().put32(0x000100, 0x8899AABB).put16(0x3FFFFE, 0xF00D).install();
    EXPECT_EQ(cell_at<std::uint32_t>(0x000100)->get(), 0x8899AABBu);
    EXPECT_EQ(cell_at<std::int32_t>(0x000100)->get(), std::int32_t(0x8899AABB));
    // An odd ROM address is allowed: the word is 99 AA, taken from the middle of the long.
    EXPECT_EQ(cell_at<std::uint16_t>(0x000101)->get(), 0x99AA);
    EXPECT_EQ(cell_at<std::int16_t>(0x3FFFFE)->get(), std::int16_t(0xF00D));
    EXPECT_EQ(cell_at<std::uint8_t>(0x000103)->get(), 0xBB);
    EXPECT_EQ(mem_read32(0x000100), 0x8899AABBu);
    EXPECT_EQ(mem_read16(0x3FFFFE), 0xF00D);
}

TEST_F(RamTest, StoredWordsAndLongsStayOnTheFastPath)
{
    const auto loads = qz::s_slow_loads, stores = qz::s_slow_stores;
    auto* w = cell_at<std::uint16_t>(0xFFFF8000);
    auto* l = cell_at<std::uint32_t>(0x00FF8010);
    auto* b = cell_at<std::uint8_t>(0x00FF8020);
    w->set(1);  // the first stores form the units
    l->set(2);
    // From here on the word and the long match their tags, and byte cells never take the slow
    // path. The loop must therefore add no slow load or store.
    const auto loads0 = qz::s_slow_loads, stores0 = qz::s_slow_stores;
    EXPECT_EQ(stores0, stores + 2);
    EXPECT_EQ(loads0, loads);
    for (std::uint32_t i = 0; i < 100; ++i) {
        w->set(std::uint16_t(w->get() + i));
        l->set(l->get() + i);
        b->set(std::uint8_t(b->get() + 1));
    }
    EXPECT_EQ(qz::s_slow_loads, loads0);
    EXPECT_EQ(qz::s_slow_stores, stores0);
    // The word and long each grew by 0 + 1 + … + 99 = 4950, and the byte grew by 1 a hundred
    // times.
    EXPECT_EQ(ram.get16(0xFF8000), std::uint16_t(1 + 4950));
    EXPECT_EQ(ram.get32(0xFF8010), 2u + 4950);
    EXPECT_EQ(ram.get8(0xFF8020), 100);
}

TEST_F(RamTest, LoadsThatMissTheirTagTakeTheSlowPath)
{
    // put16 writes plain bytes, so even an aligned word load finds no tag. The odd load reads 34
    // and then the zero at 0x0102.
    ram.put16(0xFF0100, 0x1234);
    const auto loads = qz::s_slow_loads;
    EXPECT_EQ(cell_at<std::uint16_t>(0xFF0101)->get(), 0x3400);  // odd, plain
    EXPECT_EQ(cell_at<std::uint16_t>(0xFF0100)->get(), 0x1234);  // plain word
    EXPECT_EQ(qz::s_slow_loads, loads + 2);

    cell_at<std::uint32_t>(0xFF0200)->set(0xA1B2C3D4);
    const auto loads2 = qz::s_slow_loads;
    // Loads of part of a long miss its tags and are slow, three times over. A whole-long load
    // matches tag 0x40 and stays fast.
    EXPECT_EQ(cell_at<std::uint16_t>(0xFF0201)->get(), 0xB2C3);  // the long's middle
    EXPECT_EQ(cell_at<std::uint16_t>(0xFF0202)->get(), 0xC3D4);
    EXPECT_EQ(cell_at<std::uint8_t>(0xFF0203)->get(), 0xD4);
    EXPECT_EQ(qz::s_slow_loads, loads2 + 3);
    EXPECT_EQ(cell_at<std::uint32_t>(0xFF0200)->get(), 0xA1B2C3D4u);
    EXPECT_EQ(qz::s_slow_loads, loads2 + 3);
}

TEST_F(RamTest, SignedCellsShareTheirUnsignedTwinsBytes)
{
    // Signed stores tag their bytes the same way unsigned ones do, so either type reads the
    // other's data.
    cell_at<std::int16_t>(0xFF0300)->set(-2);
    EXPECT_EQ(cell_at<std::uint16_t>(0xFF0300)->get(), 0xFFFE);
    EXPECT_EQ(ram.tag(0xFF0300), 0x20);
    cell_at<std::int32_t>(0xFF0304)->set(-100000);
    EXPECT_EQ(cell_at<std::uint32_t>(0xFF0304)->get(), std::uint32_t(-100000));
    EXPECT_EQ(ram.tag(0xFF0304), 0x40);
    ram.put8(0xFF0310, 0x80);
    EXPECT_EQ(cell_at<std::int8_t>(0xFF0310)->get(), -128);
}

TEST_F(RamTest, HostMemoryCellsAreHostOrder)
{
    // A pointer outside game memory is used directly in host byte order, with no tag check and no
    // slow load.
    std::uint32_t local = 0x01020304;
    const auto loads = qz::s_slow_loads;
    EXPECT_EQ(cell<std::uint32_t>(&local)->get(), 0x01020304u);
    cell<std::uint32_t>(&local)->set(0xAABBCCDD);
    EXPECT_EQ(local, 0xAABBCCDDu);
    EXPECT_EQ(qz::s_slow_loads, loads);
}

TEST_F(RamTest, TypedViewsAndAddressCells)
{
    // at<T> translates the address the way qz::host does. qz::ptr gives the same pointer, and
    // address 0 gives null.
    TestRec* r = at<TestRec>(0xFFFF6000);
    EXPECT_EQ(static_cast<void*>(r), qz::host(0xFFFF6000));
    EXPECT_EQ(qz::ptr<TestRec>(0x00FF6000), reinterpret_cast<TestRec*>(qz_arena + 0x6000));
    EXPECT_EQ(at<TestRec>(0), nullptr);
    r->handler.set(0x0012AB00);
    r->next.set(0x6100);
    r->kind.set(7);
    // The link holds the target's address in the form it was made from, $FFFF6100, as big-endian
    // bytes.
    r->link.set(at<TestRec>(0xFFFF6100));
    EXPECT_EQ(ram.get32(0xFF6000), 0x0012AB00u);
    EXPECT_EQ(ram.get16(0xFF6006), 0x6100);
    EXPECT_EQ(ram.get8(0xFF6009), 7);
    EXPECT_EQ(ram.get32(0xFF600A), 0xFFFF6100u);  // the view's own form
    EXPECT_EQ(r->link.get(), at<TestRec>(0xFFFF6100));

    // A walk along a chain of big-endian addresses, one in ROM.
    RomBuilder().put32(0x001000, 0).install();
    // This puts the record's link field at $FF6 + 10 = $001000 in ROM, which holds 0. The walk
    // goes r, the record at $FFFF6100, the ROM record, then null, so n ends at 3.
    at<TestRec>(0xFFFF6100)->link.set_address(0x00000FF6);  // its link field at $001000
    const TestRec* p = r;
    int n = 0;
    while (p && n < 4) {
        p = p->link.get();
        ++n;
    }
    EXPECT_EQ(n, 3);

    const TestRec* cr = at<const TestRec>(0x00FF6000);
    EXPECT_EQ(cr->kind.get(), 7);
    EXPECT_EXIT(at<TestRec>(0x00500000), ::testing::ExitedWithCode(5),
                fatal_line("qz::host: $00500000 is not a work-RAM or ROM address"));
}

TEST_F(RamTest, MemoryHooksFollowTheCellRules)
{
    // The hooks accept either RAM form and build units as cells do: tags 0x20 and 0x21 for the
    // word and 0x40 for the long. The long's second half reads back as ACE0.
    mem_write16(0xFFFF0000, 0x1357);
    EXPECT_EQ(mem_read16(0x00FF0000), 0x1357);
    EXPECT_EQ(ram.tags(0xFF0000, 2), (std::vector<std::uint8_t>{0x20, 0x21}));
    mem_write32(0x00FFFF00, 0x2468ACE0);
    EXPECT_EQ(mem_read32(0xFFFFFF00), 0x2468ACE0u);
    EXPECT_EQ(mem_read16(0xFFFFFF02), 0xACE0);
    EXPECT_EQ(ram.tag(0xFFFF00), 0x40);
    mem_write16(0x00FF0011, 0xABCD);  // no alignment test
    EXPECT_EQ(ram.get16(0xFF0011), 0xABCD);
}
