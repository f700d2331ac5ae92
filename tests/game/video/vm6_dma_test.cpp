// The job scripts' DMA operations: the immediate transfer's port words,
// and the split transfer queued one chunk a frame end within the budget.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/game/video/vm6_fixture.h"

using namespace vt::test;
using namespace vm6_test;

namespace {

// Queue bookkeeping in work RAM: the budget left and free-slot count are signed words, and the
// write pointer holds only the low word of the next entry's address.
constexpr std::uint32_t k_budget_left = 0xFF9916, k_free_slots = 0xFF9918, k_write_ptr = 0xFF991A;
constexpr std::uint32_t k_entries = 0xFF991C;
constexpr std::uint32_t k_tiles = 0xFFE044, k_source = 0xFFE03E, k_dest = 0xFFE042;

class Vm6Dma : public Vm6Test {
protected:
    // A block of n bytes (byte i = i + 1) as entry +4 of the blob in slot 3:
    // its length at $024010, the bytes from $024012.
    void block(std::uint16_t n)
    {
        // The long at entry +4 is an offset from the entry itself, so $024004 + $0C puts the
        // block's length word at $024010.
        rom.put32(0x024004, 0x0C).put16(0x024010, n);
        for (std::uint32_t i = 0; i < n; ++i) rom.put8(0x024012 + i, std::uint8_t(i + 1));
        // Slot 3 is the fourth long of the slot table; the scripts reach it with the argument 12.
        ram.put32(k_slots + 12, 0x024000);
    }
    void queue_state(std::int16_t budget, std::int16_t free_slots)
    {
        // Resets the write pointer to $991C, the low word of k_entries, so a queued chunk lands in
        // the first entry.
        ram.put16(k_budget_left, std::uint16_t(budget)).put16(k_free_slots, std::uint16_t(free_slots)).put16(k_write_ptr, 0x991C);
    }
};

// Keeps only writes whose 24-bit address is the control port, dropping data-port and other
// traffic.
std::vector<std::string> control_writes()
{
    std::vector<std::string> out;
    for (const PortAccess& a : port_trace())
        if (a.write && (a.address & 0xFFFFFF) == 0xC00004) out.push_back(port_line(a));
    return out;
}

}  // namespace

TEST_F(Vm6Dma, AnImmediateTransferSendsItsWordsAndTheBlock)
{
    block(64);
    script(k_script, {0x7604, 12, 4, 0x2000, k_op_marker, k_op_end});
    const RunResult r = job(k_script);
    const std::uint32_t s = 0x024012;
    char high[32], mid[32];
    // For s = $024012 this gives "97019509", and mid gives "9620": bit 0 of the address is shifted
    // out because DMA counts words.
    std::snprintf(high, sizeof high, "W32 C00004 %04X%04X", 0x9700 + ((s >> 17) & 0x7F), 0x9500 + ((s >> 1) & 0xFF));
    std::snprintf(mid, sizeof mid, "W16 C00004 %04X", 0x9600 + ((s >> 9) & 0xFF));
    // 64 bytes is $20 words, hence 9400 9320; 6000 0080 targets VRAM $2000 with the DMA bit. The
    // display is switched off first and back on last.
    EXPECT_EQ(control_writes(), (std::vector<std::string>{"W16 C00004 8134", high, mid, "W32 C00004 94009320",
                                                          "W16 C00004 6000", "W16 C00004 0080", "W16 C00004 8164"}));
    // The command long is stored at $FF9910 and also comes back in D0.
    EXPECT_EQ(ram.get32(0xFF9910), 0x60000080u);
    for (std::uint32_t i = 0; i < 64; i += 2)
        EXPECT_EQ(vram_word(0x2000 + i), std::uint16_t((i + 1) << 8 | (i + 2))) << i;
    EXPECT_EQ(vram_word(0x2040), 0);
    EXPECT_EQ(marks().hooks.size(), 1u);
    EXPECT_EQ(r.cpu.d[0], 0x60000080u);
    EXPECT_EQ(r.cpu.d[7] & 0xFFFF, 0x8134u);
}

TEST_F(Vm6Dma, TheDisplayStaysOnOnlyWhenFadedToWhite)
{
    struct Row {
        std::int8_t fade;
        const char* first;
    };
    // Only a fade level of exactly 14 keeps the display on; 13 and -14 turn it off like 0.
    for (const Row row : {Row{0, "W16 C00004 8134"}, Row{14, "W16 C00004 8174"}, Row{13, "W16 C00004 8134"},
                          Row{-14, "W16 C00004 8134"}}) {
        SCOPED_TRACE(int(row.fade));
        SetUp();
        block(32);
        ram.put8(0xFFF703, std::uint8_t(row.fade));
        script(k_script, {0x7604, 12, 4, 0x0000, k_op_end});
        job(k_script);
        const std::vector<std::string> w = control_writes();
        ASSERT_FALSE(w.empty());
        EXPECT_EQ(w.front(), row.first);
        EXPECT_EQ(w.back(), "W16 C00004 8164");
    }
}

TEST_F(Vm6Dma, ASplitTransferTakesWholeTilesOnly)
{
    // A 100-byte block holds 3 whole 32-byte tiles; the last 4 bytes are never sent.
    block(100);
    script(k_script, {0x7682, 12, 4, 0x4000, k_op_marker, k_op_end});
    Cpu in;
    in.sr = 0x270F;
    const RunResult r = job(k_script, in);
    // The op leaves the tile count in D0.w and the source in A0, clears the low four flags set on
    // entry, installs the step hook and moves the script past its four words.
    EXPECT_EQ(r.cpu.d[0] & 0xFFFF, 3u);
    EXPECT_EQ(r.cpu.a[0], 0x024012u);
    EXPECT_EQ(r.cpu.sr & 0x0F, 0);
    EXPECT_EQ(ram.get16(k_tiles), 3);
    EXPECT_EQ(ram.get32(k_source), 0x024012u);
    EXPECT_EQ(ram.get16(k_dest), 0x4000);
    EXPECT_EQ(hook(), 0x0076AEu);
    EXPECT_EQ(ram.get32(k_script_ptr), k_script + 8);

    // All three in one chunk, then the script goes on at the next frame end.
    queue_state(100, 40);
    // The budget of 100 allows up to 95 tiles, so all 3 go at once, and the marker waits for the
    // following frame end.
    frame_end();
    EXPECT_EQ(ram.get16(k_tiles), 0);
    EXPECT_EQ(ram.get16(k_budget_left), 100 - 3 - 5);
    EXPECT_TRUE(marks().frames.empty());
    frame_end();
    EXPECT_EQ(marks().frames, std::vector<int>{2});
}

// One chunk a frame end: at most the budget left less 5 tiles, charged 5
// more; nothing without budget or a free queue slot.
TEST_F(Vm6Dma, EachStepQueuesOneChunkWithinTheBudget)
{
    struct Row {
        std::int16_t budget, free_slots;
        std::uint16_t tiles;
        std::uint16_t queued;
        std::int16_t budget_after;
    };
    // Budget 20 gives 20 - 5 = 15 tiles and leaves 0; budgets of 5 or less, negative budgets and
    // zero free slots queue nothing. When tiles run short, only they are charged, plus 5.
    const Row rows[] = {
        {20, 40, 40, 15, 0}, {5, 40, 40, 0, 5}, {6, 40, 40, 1, 0}, {100, 40, 3, 3, 92}, {20, 0, 40, 0, 20}, {-3, 40, 40, 0, -3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.budget << " " << row.free_slots);
        SetUp();
        ram.put16(k_tiles, row.tiles).put32(k_source, 0x00FF4000).put16(k_dest, 0x8000).put32(k_hook, 0x0076AE);
        queue_state(row.budget, row.free_slots);
        frame_end();
        EXPECT_EQ(hook(), 0x0076AEu);
        EXPECT_EQ(ram.get16(k_tiles), row.tiles - row.queued);
        EXPECT_EQ(std::int16_t(ram.get16(k_budget_left)), row.budget_after);
        const std::uint16_t bytes = std::uint16_t(32 * row.queued);
        EXPECT_EQ(ram.get32(k_source), 0x00FF4000u + bytes);
        EXPECT_EQ(ram.get16(k_dest), 0x8000 + bytes);
        // One queued entry is 7 words, moving the pointer from $991C to $992A.
        EXPECT_EQ(ram.get16(k_write_ptr), row.queued ? 0x992A : 0x991C);
        if (row.queued == 0) continue;
        const std::uint32_t s = 0x00FF4000, n = bytes;
        // 15 tiles is 480 bytes, or $F0 words, so the length words are 9400 93F0. Destination
        // $8000 becomes 4000 0082.
        const std::vector<std::uint16_t> want = {
            std::uint16_t(0x9700 + ((s >> 17) & 0x7F)), std::uint16_t(0x9500 + ((s >> 1) & 0xFF)),
            std::uint16_t(0x9600 + ((s >> 9) & 0xFF)), std::uint16_t(0x9400 + ((n >> 9) & 0xFF)),
            std::uint16_t(0x9300 + ((n >> 1) & 0xFF)), 0x4000, 0x0082};
        for (std::uint32_t i = 0; i < 7; ++i) EXPECT_EQ(ram.get16(k_entries + 2 * i), want[i]) << "word " << i;
    }
}
