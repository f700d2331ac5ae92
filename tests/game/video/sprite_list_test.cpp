// The sprite list: the reset, the three adds with their budget and
// refusals, and the drawing order the lists give.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_reset = 0x007A08, k_sorted = 0x007A4A, k_back = 0x007B1C, k_front = 0x007B50;
constexpr std::uint32_t k_slots_left = 0xFFF4AE;

struct Add {
    char kind;          // 'f' front, 's' sorted, 'b' back
    std::uint16_t key;  // sorted adds
};

Cpu add_in(const Add& a, std::uint32_t frame)
{
    Cpu in;
    in.d[0] = 0xD0D0D0D0;
    in.d[1] = 0xD1D1D1D1;
    in.d[2] = 0xD2D2D2D2;
    in.d[4] = 0x44440000u | (frame & 0xFFFF);       // x: told apart by the frame
    in.d[5] = 0x5555FFF0;                            // y -16
    in.d[6] = 0x66668A00;
    in.d[7] = 0x77770000u | a.key;
    in.a[0] = frame;
    in.a[1] = 0xA1A1A1A1;
    in.a[2] = 0xA2A2A2A2;
    return in;
}

std::uint32_t node_frame(const Ram& ram, std::uint16_t node) { return ram.get32(0xFF0000u | std::uint16_t(node + 8)); }

// The frames in drawing order: the front slots in order, then the chain
// from the head node to the node that ends it (which carries no sprite).
std::vector<std::uint32_t> walk(const Ram& ram)
{
    std::vector<std::uint32_t> out;
    const std::uint16_t front_end = ram.get16(0xFF9DDE);
    for (std::uint32_t slot = 0x9E04; slot + 18 < front_end; slot += 18) {
        EXPECT_EQ(ram.get16(0xFF0006u + slot), slot + 18) << "front link at " << slot;
        out.push_back(node_frame(ram, std::uint16_t(slot + 6)));
    }
    std::uint16_t link = ram.get16(0xFF9DE6);
    for (int guard = 0; guard < 200 && link < 0xFFFA; ++guard) {
        const std::uint16_t node = std::uint16_t(link + 6);
        link = ram.get16(0xFF0000u | node);
        if (link >= 0xFFFA) return out;
        out.push_back(node_frame(ram, node));
    }
    ADD_FAILURE() << "the chain does not end";
    return out;
}

class SpriteListTest : public GameTest {
protected:
    RunResult add(const Add& a, std::uint32_t frame)
    {
        return run(a.kind == 'f' ? k_front : a.kind == 's' ? k_sorted : k_back, add_in(a, frame));
    }
};

}  // namespace

TEST_F(SpriteListTest, ResetEmptiesTheLists)
{
    for (std::uint32_t a = 0xFF9DDC; a < 0xFFA3A4; a += 2) ram.put16(a, 0x5A5A);
    ram.put8(k_slots_left, 3).put16(0xFF9B54, 0x1111).put16(0xFF9DD6, 7);
    Cpu in;
    in.cc("XN-VC");
    const RunResult r = run(k_reset, in);
    Cpu want = in;
    want.a[0] = 0xFFFF9DE0;
    want.a[1] = 0xFFFF9DF2;
    EXPECT_TRUE(same_cpu(want, r.cpu));
    EXPECT_EQ(ram.get8(k_slots_left), 80);
    EXPECT_EQ(ram.get16(0xFF9DDC), 0xA3A4);
    EXPECT_EQ(ram.get16(0xFF9DDE), 0x9E16);
    EXPECT_EQ(ram.get16(0xFF9DE2), 0x9DF2);
    EXPECT_EQ(ram.get16(0xFF9DE4), 0x9DE6);
    EXPECT_EQ(ram.get16(0xFF9DE6), 0x9DF2);
    EXPECT_EQ(ram.get16(0xFF9DF2), 0);
    EXPECT_EQ(ram.get16(0xFF9DF4), 0x5A5A);  // never written
    EXPECT_EQ(ram.get16(0xFF9DF6), 0x9E04);
    EXPECT_EQ(ram.get16(0xFF9DF8), 0xFFFF);
    EXPECT_EQ(ram.get16(0xFF9B54), 0x9B56);
    EXPECT_EQ(ram.get16(0xFF9DD6), 0);
    EXPECT_EQ(hooks.names(), (std::vector<std::string>{"spr_host_list_reset", "ws_draw_list_reset"}));
    EXPECT_TRUE(walk(ram).empty());
}

// The registers and condition codes each add leaves, for the first add of
// a frame and for a sorted add joining an existing key.
TEST_F(SpriteListTest, AddsReturnTheirRegistersAndFlags)
{
    struct Case {
        std::vector<Add> before;
        Add add;
        std::uint32_t d0, d1, d2, a0;
        const char* cc;
    };
    const std::vector<Case> cases = {
        {{}, {'s', 5}, 0xD0D09DF2, 0xA1A1A1A1, 0xA2A2A2A2, 0x00F00000, "XN---"},
        {{{'s', 5}}, {'s', 5}, 0xD0D0A380, 0xA1A1A1A1, 0xA2A2A2A2, 0x00F00000, "XN---"},
        {{}, {'b', 0}, 0xD0D0A392, 0xA1A1A1A1, 0xD2D2D2D2, 0x00F00000, "XN---"},
        {{}, {'s', 0}, 0xD0D0A392, 0xA1A1A1A1, 0xA2A2A2A2, 0x00F00000, "XN---"},
        {{}, {'f', 0}, 0x00F00000, 0xD1D19E16, 0xD2D2D2D2, 0xFFFF9E0A, "-N---"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.add.kind << c.before.size());
        SetUp();
        run(k_reset);
        for (const Add& a : c.before) add(a, 0x00F10000);
        Cpu in = add_in(c.add, 0x00F00000);
        in.cc("X----");
        const RunResult r = run(c.add.kind == 'f' ? k_front : c.add.kind == 's' ? k_sorted : k_back, in);
        Cpu want = in;
        want.d[0] = c.d0;
        want.d[1] = c.d1;
        want.d[2] = c.d2;
        want.a[0] = c.a0;
        want.cc(c.cc);
        EXPECT_TRUE(same_cpu(want, r.cpu));
    }
}

// Front entries in order of addition, depth groups from the highest key
// (equal keys in order of addition), then back entries in order of
// addition; a sorted add with key 0 counts among the back entries.
TEST_F(SpriteListTest, ListsWalkInDrawingOrder)
{
    run(k_reset);
    const std::vector<Add> adds = {{'s', 5}, {'b', 0}, {'s', 9}, {'f', 0}, {'s', 5}, {'s', 0},
                                   {'s', 7}, {'f', 0}, {'b', 0}, {'s', 0xFFFF}, {'s', 1}};
    for (std::size_t i = 0; i < adds.size(); ++i) add(adds[i], 0x00F00000u + std::uint32_t(i));
    EXPECT_EQ(walk(ram), (std::vector<std::uint32_t>{0xF00003, 0xF00007, 0xF00009, 0xF00002, 0xF00006, 0xF00000,
                                                  0xF00004, 0xF0000A, 0xF00001, 0xF00005, 0xF00008}));
    EXPECT_EQ(ram.get8(k_slots_left), 80 - adds.size());
    // Each node as given: x, y, attributes.
    const std::uint16_t first_front = 0x9E0A;
    EXPECT_EQ(ram.get(0xFF0000u | first_front, 12),
              (std::vector<std::uint8_t>{0x9E, 0x16, 0x00, 0x03, 0xFF, 0xF0, 0x8A, 0x00, 0x00, 0xF0, 0x00, 0x03}));
}

// Each accepted add reports its node once it is filled and before it is
// in its list; a refusal is reported after the budget is back at 0.
TEST_F(SpriteListTest, HooksSeeTheNodeFilledAndTheBudgetSpent)
{
    struct Watch : HookFakes {
        Ram ram;
        std::vector<std::string> seen;
        void hf_spr_add(std::uint16_t node) override
        {
            HookFakes::hf_spr_add(node);
            const std::uint32_t frame = node_frame(ram, node);
            const std::vector<std::uint32_t> order = walk(ram);
            bool listed = false;
            for (std::uint32_t f : order) listed |= f == frame;
            seen.push_back("add " + std::to_string(frame & 0xFF) + (listed ? " listed" : "") + " x " +
                           std::to_string(ram.get16(0xFF0000u | std::uint16_t(node + 2))));
        }
        void spr_host_list_refused(int kind, std::uint32_t frame, std::int16_t x, std::int16_t y,
                                   std::uint16_t attributes, std::uint16_t key) override
        {
            HookFakes::spr_host_list_refused(kind, frame, x, y, attributes, key);
            seen.push_back("refused, slots " + std::to_string(ram.get8(k_slots_left)));
        }
    };
    run(k_reset);
    Watch w;
    add({'s', 4}, 0xF00001);
    add({'s', 4}, 0xF00002);
    add({'s', 6}, 0xF00003);
    add({'f', 0}, 0xF00004);
    ram.put8(k_slots_left, 0);
    add({'b', 0}, 0xF00005);
    EXPECT_EQ(w.seen, (std::vector<std::string>{"add 1 x 1", "add 2 x 2", "add 3 x 3", "add 4 x 4",
                                                "refused, slots 0"}));
    EXPECT_EQ(w.names(), (std::vector<std::string>{"hf_spr_add", "hf_spr_add", "hf_spr_add", "hf_spr_add",
                                                   "spr_host_list_refused"}));
}

// Eighty adds of any mix fill the slot area exactly; the 81st of each kind
// is refused with Z set, leaves the lists as they were and is handed on
// with its kind and (sorted) key.
TEST_F(SpriteListTest, EightyAddsFillTheSlotAreaAndTheNextIsRefused)
{
    struct Case {
        const char* name;
        std::string pattern;  // repeated over the 80 adds
    };
    const std::vector<Case> cases = {
        {"all front", "f"}, {"all sorted", "s"}, {"all back", "b"}, {"mixed", "fsbssbf"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ram.put32(0xFF9DD8, 0x13579BDF).put32(0xFFA3A4, 0x2468ACE0);
        run(k_reset);
        int fronts = 0;
        for (int i = 0; i < 80; ++i) {
            const char kind = c.pattern[std::size_t(i) % c.pattern.size()];
            fronts += kind == 'f';
            const RunResult r = add({kind, std::uint16_t(1 + i % 9)}, 0x00F00000u + std::uint32_t(i));
            ASSERT_FALSE(r.cpu.sr & 0x04) << i;
        }
        EXPECT_EQ(ram.get8(k_slots_left), 0);
        EXPECT_EQ(ram.get16(0xFF9DDE), 0x9E16 + 18 * fronts);
        EXPECT_EQ(ram.get16(0xFF9DDC), 0x9E04 + 18 * fronts);  // the downward slots meet the front slots
        EXPECT_EQ(ram.get32(0xFF9DD8), 0x13579BDFu);
        EXPECT_EQ(ram.get32(0xFFA3A4), 0x2468ACE0u);
        EXPECT_EQ(walk(ram).size(), 80u);

        const std::vector<std::uint8_t> lists = ram.get(0xFF9DD8, 0x5D0);
        for (const Add a : {Add{'f', 0}, Add{'s', 3}, Add{'b', 0}}) {
            hooks.reset();
            Cpu in = add_in(a, 0x00E00000);
            in.cc("X----");
            const RunResult r = run(a.kind == 'f' ? k_front : a.kind == 's' ? k_sorted : k_back, in);
            Cpu want = in;
            want.cc("X-Z--");
            EXPECT_TRUE(same_cpu(want, r.cpu));
            EXPECT_EQ(ram.get(0xFF9DD8, 0x5D0), lists);
            EXPECT_EQ(ram.get8(k_slots_left), 0);
            const std::int64_t kind = a.kind == 'f' ? 0 : a.kind == 's' ? 1 : 2;
            EXPECT_EQ(hooks.calls, (std::vector<HookCall>{
                                       {"spr_host_list_refused", {kind, 0x00E00000, 0, -16, 0x8A00, a.key}}}));
        }
    }
}

// A key chain that never reaches the sentinel (damaged RAM) ends the run
// instead of searching for ever.
TEST_F(SpriteListTest, SortedAddOnALoopedKeyChainIsFatal)
{
    run(k_reset);
    ram.put16(0xFF9DE2, 0xA000).put16(0xFFA000, 9).put16(0xFFA002, 0xA000);
    EXPECT_EXIT(add({'s', 5}, 0x00F00000), ::testing::ExitedWithCode(5),
                fatal_exactly("Spr_AddSorted: the key chain does not reach its end", k_sorted));
}
