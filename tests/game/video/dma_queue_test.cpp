// The DMA queue: the reset, the flush's bound and order, the sending run's
// entry labels, and the reservations' refusals and condition codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

// Each flush label sends a fixed count of entries; FlushLabelsSendTheirCountFromA3 gives the
// address of each label. k_reserve_slots is the reservation that checks slots only.
constexpr std::uint32_t k_reset = 0x007836, k_flush = 0x00784A, k_reserve = 0x00799C, k_reserve_slots = 0x0079AA;
// The queue holds 40 entries of seven words (14 bytes each), so it runs 560 bytes from k_entries
// to $FF9B4C; the three count words sit just below it, at $FF9916-$FF991B. Every word the flush
// sends goes to k_ctrl, which is handed over in A0.
constexpr std::uint32_t k_entries = 0xFF991C, k_ctrl = 0xC00004;

// Entry i: register words the chip takes harmlessly, distinct per entry;
// its last word is given.
std::vector<std::uint16_t> entry_words(int i, std::uint16_t last)
{
    // Only the low seven bits of i go into the low byte, so entries 0 to 39 each get distinct
    // words while the high bytes keep their fixed prefixes: entry 3 gives $9303, $9403 and so on
    // up to $8A03.
    const std::uint16_t b = std::uint16_t(i & 0x7F);
    return {std::uint16_t(0x9300 | b), std::uint16_t(0x9400 | b), std::uint16_t(0x9500 | b),
            std::uint16_t(0x9600 | b), std::uint16_t(0x9700 | b), std::uint16_t(0x8A00 | b), last};
}

// One expected write of the given width to k_ctrl, formatted by port_line so that it compares with
// the recorded trace as text.
std::string line(int bits, std::uint32_t value) { return port_line({k_ctrl, bits, true, value}); }

// The seven words of each entry as the flush sends them.
std::vector<std::string> sent(const std::vector<std::vector<std::uint16_t>>& entries)
{
    std::vector<std::string> out;
    for (const auto& w : entries) {
        // Each entry goes out as three long writes pairing words 0-1, 2-3 and 4-5, with the first
        // of each pair in the high half, then word 6 alone as a word write. Entry 0 of fill_all
        // gives $93009400, $95009600, $97008A00, then $8B00.
        out.push_back(line(32, std::uint32_t(w[0]) << 16 | w[1]));
        out.push_back(line(32, std::uint32_t(w[2]) << 16 | w[3]));
        out.push_back(line(32, std::uint32_t(w[4]) << 16 | w[5]));
        out.push_back(line(16, w[6]));
    }
    return out;
}

std::vector<std::string> trace_lines()
{
    std::vector<std::string> out;
    // Every port access of the run is listed in order, so a missing, extra or reordered write
    // shows as a mismatch against sent().
    for (const PortAccess& a : port_trace()) out.push_back(port_line(a));
    return out;
}

class DmaQueueTest : public GameTest {
protected:
    // All 40 entries filled; entry i's last word $8B00 + i.
    std::vector<std::vector<std::uint16_t>> fill_all()
    {
        std::vector<std::vector<std::uint16_t>> all;
        for (int i = 0; i < 40; ++i) {
            all.push_back(entry_words(i, std::uint16_t(0x8B00 | i)));
            // Entry i starts at k_entries + 14 * i, and word k lies 2 * k bytes into it; entry 39
            // ends exactly at $FF9B4C.
            for (int k = 0; k < 7; ++k) ram.put16(k_entries + 14u * std::uint32_t(i) + 2u * std::uint32_t(k), all[i][k]);
        }
        return all;
    }
    // Writes the budget left ($FF9916), the free slot count ($FF9918) and the write pointer
    // ($FF991A). Budget and slots are signed, so spent or out-of-range counts can be set.
    void counts(std::int16_t budget_left, std::int16_t free_slots, std::uint16_t write_ptr)
    {
        ram.put16(0xFF9916, std::uint16_t(budget_left)).put16(0xFF9918, std::uint16_t(free_slots)).put16(0xFF991A, write_ptr);
    }
    static Cpu port_in()
    {
        Cpu in;
        // The flush writes through A0, and every flush case expects all registers back exactly as
        // given here.
        in.a[0] = k_ctrl;
        return in;
    }
};

}  // namespace

TEST_F(DmaQueueTest, ResetReloadsTheCountsAndAFlushThenSendsNothing)
{
    fill_all();
    // The reset reloads the budget from the word at $FF9914. The long at $FF9910 and the filled
    // entries are there to show that the reset leaves them alone.
    ram.put16(0xFF9914, 0x0123).put32(0xFF9910, 0xCAFEF00D);
    counts(-7, 3, 0x9999);
    const std::vector<std::uint8_t> entries = ram.get(k_entries, 560);
    // The reset takes and returns all-zero registers; it sets the free slots back to 40 and the
    // write pointer to the table's start.
    EXPECT_TRUE(same_cpu(Cpu{}, run(k_reset).cpu));
    EXPECT_EQ(ram.get16(0xFF9916), 0x0123);
    EXPECT_EQ(ram.get16(0xFF9918), 40);
    EXPECT_EQ(ram.get16(0xFF991A), 0x991C);
    EXPECT_EQ(ram.get32(0xFF9910), 0xCAFEF00Du);
    EXPECT_EQ(ram.get(k_entries, 560), entries);

    // With all 40 slots free, the flush counts no filled entry, so a full table is not resent
    // after a reset.
    const RunResult r = run(k_flush, port_in());
    EXPECT_TRUE(port_trace().empty()) << port_lines();
    EXPECT_TRUE(same_cpu(port_in(), r.cpu));
}

TEST_F(DmaQueueTest, FlushSendsTheFilledEntriesInOrderAndKeepsTheQueue)
{
    const auto all = fill_all();
    const std::vector<std::uint8_t> before = ram.get(0xFF9910, 0x23C);
    struct Case {
        std::uint16_t free_slots;
        int sent;
    };
    // The number of entries sent is 40 minus the free slots, starting from the first entry: 0 free
    // sends all 40, and 39 free sends one. Counts above 40 send nothing, whether read as unsigned
    // or as the signed -1 and -32768.
    for (const Case c : {Case{0, 40}, Case{38, 2}, Case{39, 1}, Case{41, 0}, Case{0xFFFF, 0}, Case{0x8000, 0}}) {
        SCOPED_TRACE(c.free_slots);
        counts(100, std::int16_t(c.free_slots), 0x991C);
        const RunResult r = run(k_flush, port_in());
        EXPECT_EQ(trace_lines(), sent({all.begin(), all.begin() + c.sent}));
        EXPECT_TRUE(same_cpu(port_in(), r.cpu));
        // before starts at $FF9910. Its first six bytes and the entries from offset 12 on are
        // compared, skipping the three count words that counts() rewrites. The flush does not
        // change the free slot count either.
        EXPECT_EQ(ram.get(0xFF9910, 6), std::vector<std::uint8_t>(before.begin(), before.begin() + 6));
        EXPECT_EQ(ram.get16(0xFF9918), c.free_slots);
        EXPECT_EQ(ram.get(k_entries, 560), std::vector<std::uint8_t>(before.begin() + 12, before.end()));
    }
}

// Each label sends its count from A3 on; N and Z from the last word.
TEST_F(DmaQueueTest, FlushLabelsSendTheirCountFromA3)
{
    const auto all = fill_all();
    struct Case {
        int n;
        int first;
        std::uint16_t last;
        const char* cc;
    };
    // The input flags are N, Z, V and C set, plus X where the case lists it. The run keeps X,
    // clears V and C, and sets N and Z from the last word sent: $8B27 gives N, 0 gives Z, and
    // $1234 or $7FFF give neither.
    for (const Case c : {Case{40, 0, 0x8B27, "XN---"}, Case{2, 5, 0x0000, "X-Z--"}, Case{1, 7, 0x1234, "-----"},
                         Case{16, 20, 0x8B23, "-N---"}, Case{29, 11, 0x7FFF, "X----"}}) {
        SCOPED_TRACE(c.n);
        // This is the address of word 6 of the last entry the label sends. It is overwritten with
        // the case's value and restored at the end of the loop, so later cases see fill_all's
        // words.
        const std::uint32_t last_at = k_entries + 14u * std::uint32_t(c.first + c.n - 1) + 12u;
        ram.put16(last_at, c.last);
        auto want = std::vector<std::vector<std::uint16_t>>(all.begin() + c.first, all.begin() + c.first + c.n);
        want.back()[6] = c.last;
        Cpu in = port_in();
        // A3 is given sign-extended, as a short RAM address; the run leaves it 14 bytes per entry
        // further on.
        in.a[3] = 0xFFFF0000u | std::uint32_t(k_entries + 14u * std::uint32_t(c.first));
        in.cc(c.cc[0] == 'X' ? "XNZVC" : "-NZVC");
        // Labels lie 8 bytes apart, counting down from $799A: sending 40 entries starts at $785A,
        // and sending 1 starts at $7992.
        const RunResult r = run(0x00799A - 8u * std::uint32_t(c.n), in);
        EXPECT_EQ(trace_lines(), sent(want));
        Cpu out = in;
        out.a[3] = in.a[3] + 14u * std::uint32_t(c.n);
        out.cc(c.cc);
        EXPECT_TRUE(same_cpu(out, r.cpu));
        ram.put16(last_at, all[c.first + c.n - 1][6]);
    }
}

TEST_F(DmaQueueTest, ReservationsChargeRefuseAndReport)
{
    struct Case {
        const char* name;
        std::uint32_t routine;
        std::int16_t budget, slots;
        std::uint32_t d0;
        std::uint16_t d1;
        bool granted;
        std::int16_t budget_after, slots_after;
    };
    // k_reserve charges D1's word count against the budget, then asks for D0's low word in slots;
    // k_reserve_slots checks slots only. A grant returns D0 = 0, A0 = the write pointer
    // sign-extended, and Z. A refusal returns D0 = -1 and N, with A0 kept. A budget refusal
    // charges nothing, but a slot refusal after the budget check passed keeps the charge: 10 - 4
    // leaves 6. Only D0's low word counts, so $FFFF0000 asks for no slot.
    const Case cases[] = {
        {"the whole budget", k_reserve, 8, 40, 0xABCD0001, 8, true, 0, 39},
        {"one word past the budget", k_reserve, 0, 40, 1, 1, false, 0, 40},
        {"a spent budget, no words", k_reserve, -3, 40, 1, 0, false, -3, 40},
        {"budget passed, no slot", k_reserve, 10, 0, 1, 4, false, 6, 0},
        {"slots wanted over the free ones", k_reserve, 10, 2, 3, 4, false, 6, 2},
        {"the last slots", k_reserve_slots, 10, 3, 3, 0, true, 10, 0},
        {"no slots", k_reserve_slots, 10, 0, 0xFFFF0000, 0, true, 10, 0},
        {"one slot too many", k_reserve_slots, 10, 0, 1, 0, false, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        counts(c.budget, c.slots, 0x99A8);
        Cpu in;
        in.d[0] = c.d0;
        in.d[1] = 0x55550000u | c.d1;
        in.a[0] = 0x00123456;
        in.cc("X--VC");
        const RunResult r = run(c.routine, in);
        Cpu out = in;
        out.d[0] = c.granted ? 0 : 0xFFFFFFFF;
        if (c.granted) out.a[0] = 0xFFFF99A8;
        out.cc(c.granted ? "X-Z--" : "XN---");
        EXPECT_TRUE(same_cpu(out, r.cpu));
        EXPECT_EQ(std::int16_t(ram.get16(0xFF9916)), c.budget_after);
        EXPECT_EQ(std::int16_t(ram.get16(0xFF9918)), c.slots_after);
        EXPECT_EQ(ram.get16(0xFF991A), 0x99A8);  // the writer advances it
    }
}

// The budget spent to the last word, the next word is refused and the
// budget stays at 0.
TEST_F(DmaQueueTest, BudgetSpentExactlyThenRefused)
{
    // 12 words against a budget of 12 pass and leave 0. One more word would take the budget below
    // zero, so it is refused; the slot count shows that only the first call took a slot.
    counts(12, 40, 0x991C);
    Cpu in;
    in.d[0] = 1;
    in.d[1] = 12;
    EXPECT_EQ(run(k_reserve, in).cpu.d[0], 0u);
    in.d[1] = 1;
    EXPECT_EQ(run(k_reserve, in).cpu.d[0], 0xFFFFFFFFu);
    EXPECT_EQ(ram.get16(0xFF9916), 0);
    EXPECT_EQ(ram.get16(0xFF9918), 39);
}
