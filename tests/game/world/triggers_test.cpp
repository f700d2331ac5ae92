// Trigger lists and spawn actions: the stable sorts and their sentinel and
// end keys, the refused oversized table, the horizontal and vertical
// windows, retries, the screen-clear hold, the firing's registers and flag
// byte; the spawn action table's call and the registers it keeps.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "qz_routines.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

// Tests drive the trigger and spawn-action routines at fixed addresses through GameTest. table()
// writes trigger records at k_table, a load routine sorts them into the key list in RAM, and a run
// routine scans that list against the camera X or the lift Y. Each key inside the window is fired
// through k_fire, which calls the record's routine, Test_TriggerRoutine; that routine logs its
// registers and stack into g_seen and answers Z set or clear by g_refuse_d4, and fired() reads and
// clears the log. A run needs a prior load, since it reads the keys and cursor the load left in
// RAM. Spawn actions are run from the table at k_action_table, and both actions log into g_actions
// through action_body.
constexpr std::uint32_t k_load_x = 0x012DC2, k_run_x = 0x012E02, k_fire = 0x012E36, k_load_y = 0x012E5C,
                        k_run_y = 0x012E9C, k_action_run = 0x012ED0, k_action_none = 0x012EEE;
// k_sentinel is the long just before k_keys, and k_cursor sits 199 longs after k_keys: 198 keys
// plus the end key, so a full list's end key lands right before the cursor. The tests expect the
// sentinel to hold the opposite of the end key: 0 before an ascending X list ending in $FFFF0000,
// and $FFFF0000 before a descending Y list ending in 0.
constexpr std::uint32_t k_sentinel = 0xFFFFF048, k_keys = 0xFFFFF04C, k_cursor = 0xFFFFF368,
                        k_records = 0xFFFFF36C, k_camera_x = 0xFFFFDFC4, k_clear_timer = 0xFFFFDFBC,
                        k_lift_y = 0xFFFFE00E;
// k_table is where table() writes the trigger records; k_action_table holds the spawn action
// routine addresses, one long per entry.
constexpr std::uint32_t k_table = 0x050000, k_action_table = 0x012EF0;
// These must equal the addresses given to QZ_ROUTINE below; table() stores k_trigger as every
// record's routine.
constexpr std::uint32_t k_trigger = 0x030100, k_action_a = 0x030400, k_action_b = 0x030500;
// k_object is what Test_TriggerRoutine returns in A6 as its new object; k_actor is the actor the
// spawn tests pass in A6.
constexpr std::uint32_t k_object = 0xFFFFB100, k_actor = 0xFFFFB200;

// What a trigger routine saw, and how it answers.
struct Seen {
    // flag is D0's low byte on entry, where the firing puts the record's flag byte.
    std::uint16_t d4, d5, d6, d7, flag;
    std::uint32_t a0, a1, a2;
    bool n, z;
    std::uint32_t stack[5];  // above its return address
};
// Shared by every test, so SetUp and fired() clear it.
std::vector<Seen> g_seen;
int g_refuse_d4 = -1;  // the record whose routine answers Z clear

}  // namespace

// A trigger routine: creates the object at k_object, clobbers D0 and D1,
// and answers Z set unless told to refuse.
QZ_ROUTINE(0x030100, Test_TriggerRoutine,
           (u32* d0, u32* d1, u16 d4, u16 d5, u16 d6, u16 d7, u32 a0, u32 a1, u32 a2, u32* a6, qz::Flags* cc))
{
    Seen s{d4, d5, d6, d7, u16(*d0 & 0xFF), a0, a1, a2, cc->n, cc->z, {}};
    // Reads five longs above the return address at the stack pointer; the firing test checks the
    // first two and the last against D0, D6 and A3.
    for (std::uint32_t k = 0; k < 5; ++k) s.stack[k] = mem_read32(qz::flow::stack_pointer() + 4 + 4 * k);
    g_seen.push_back(s);
    *d0 = 0xDEADBEEF;
    *d1 = 0x0D100D10;
    *a6 = k_object;
    // The refusing record answers Z clear with N, V and C set, the $0B the firing test expects
    // back; every other record answers Z set alone.
    const bool refuse = int(d4) == g_refuse_d4;
    *cc = qz::Flags{false, refuse, !refuse, refuse, refuse};
}

// Spawn actions: each says what it saw and changes every register.
namespace {
// One call of a spawn action: the routine's own address and the registers it saw on entry.
struct ActionSeen {
    std::uint32_t routine, d0, d1, d4, d5, a0, a6;
};
std::vector<ActionSeen> g_actions;
}  // namespace
// Logs the entry registers, then overwrites D0-D7 and A0-A6 with marked values and sets the low
// five SR bits, so the spawn test can tell which registers the runner puts back after the call.
static void action_body(std::uint32_t routine)
{
    qz::flow::Regs& r = qz::flow::g_regs;
    g_actions.push_back({routine, r.d[0], r.d[1], r.d[4], r.d[5], r.a[0], r.a[6]});
    for (int k = 0; k < 8; ++k) r.d[k] = 0xA0000000u + std::uint32_t(k);
    for (int k = 0; k < 7; ++k) r.a[k] = 0xB0000000u + std::uint32_t(k);
    r.sr = std::uint16_t(r.sr | 0x1F);
}
// The two actions differ only in the address they log.
QZ_ROUTINE(0x030400, Test_ActionA, ()) { action_body(k_action_a); }
QZ_ROUTINE(0x030500, Test_ActionB, ()) { action_body(k_action_b); }

namespace {

// One trigger record as table() lays it out; size is its length in bytes and the step to the next
// record, so a size other than 16 shifts every later offset.
struct Rec {
    // flag goes into the top byte of the routine long.
    std::uint16_t x, y, flag = 0;
    std::uint16_t size = 16;
};

class Triggers : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // g_seen and g_refuse_d4 are globals, so each test, and each case that calls SetUp again,
        // starts with nothing seen and no refusal.
        g_seen.clear();
        g_refuse_d4 = -1;
    }
    // A table of records; record i carries D4 = i and D5 = $100 + i, the
    // trigger routine and two parameter bytes.
    std::vector<std::uint32_t> table(const std::vector<Rec>& recs)
    {
        std::vector<std::uint32_t> at;
        // The count word comes first; the records start at k_table + 2, the base the key offsets
        // are measured from.
        rom.put16(k_table, std::uint16_t(recs.size()));
        std::uint32_t p = k_table + 2;
        for (std::size_t i = 0; i < recs.size(); ++i) {
            const Rec& r = recs[i];
            at.push_back(p);
            // Layout: +0 size, +2 X, +4 Y, +6 the D4 word, +8 the D5 word, +10 the flag byte over
            // the 24-bit routine address, and from +14 the parameter bytes.
            rom.put16(p, r.size).put16(p + 2, r.x).put16(p + 4, r.y);
            rom.put16(p + 6, std::uint16_t(i)).put16(p + 8, std::uint16_t(0x100 + i));
            rom.put32(p + 10, std::uint32_t(r.flag) << 24 | k_trigger);
            p += r.size;
        }
        // Each record's absolute address, for tests that check pointers into the table.
        return at;
    }
    // A0 gives the table; the $1234 in D7's high word shows that the X load sets only its low
    // word, to $FFFF, and that the Y load leaves it alone.
    RunResult load(std::uint32_t routine)
    {
        Cpu in;
        in.a[0] = k_table;
        in.d[7] = 0x12340000;
        return run(routine, in);
    }
    // The first n longs of the key list.
    std::vector<std::uint32_t> keys(int n)
    {
        std::vector<std::uint32_t> out;
        for (int k = 0; k < n; ++k) out.push_back(ram.get32(k_keys + 4 * std::uint32_t(k)));
        return out;
    }
    // The D4 of each routine call since the last check, in call order, clearing the log so each
    // frame is read on its own.
    std::vector<std::uint16_t> fired()
    {
        std::vector<std::uint16_t> out;
        for (const Seen& s : g_seen) out.push_back(s.d4);
        g_seen.clear();
        return out;
    }
};

using V16 = std::vector<std::uint16_t>;
using V32 = std::vector<std::uint32_t>;

}  // namespace

TEST_F(Triggers, HorizontalListsSortStablyByUnsignedXAscending)
{
    // Keys are the position in the high word and the record's offset from k_table + 2 in the low
    // word; the 14-byte second record makes the offsets 0, 16, 30, 46, 62. $8000 sorting after 300
    // shows the compare is unsigned, and the two 100s keep table order.
    const auto at = table({{300, 0}, {100, 0, 0, 14}, {0x8000, 0}, {100, 0}, {50, 0}});
    const RunResult r = load(k_load_x);
    const std::uint32_t off[5] = {0, 16, 30, 46, 62};
    EXPECT_EQ(keys(6), (V32{50u << 16 | off[4], 100u << 16 | off[1], 100u << 16 | off[3], 300u << 16 | off[0],
                            0x8000u << 16 | off[2], 0xFFFF0000u}));
    EXPECT_EQ(ram.get32(k_sentinel), 0u);
    EXPECT_EQ(ram.get32(k_cursor), k_keys);
    EXPECT_EQ(ram.get32(k_records), k_table + 2);
    // D6 is left at the first record, A0 just past the last one and A1 on the end key's slot, five
    // keys in.
    EXPECT_EQ(r.cpu.d[6], k_table + 2);
    EXPECT_EQ(r.cpu.d[7], 0x1234FFFFu);
    EXPECT_EQ(r.cpu.a[0], at[4] + 16);
    EXPECT_EQ(r.cpu.a[1], k_keys + 5 * 4);
}

TEST_F(Triggers, VerticalListsSortStablyByUnsignedYDescending)
{
    table({{0, 10}, {0, 200}, {0, 0x9000}, {0, 200}});
    const RunResult r = load(k_load_y);
    // Descending, the two 200s still keep table order (offset 16 before 48), and the list ends
    // with key 0.
    EXPECT_EQ(keys(5), (V32{0x9000u << 16 | 32, 200u << 16 | 16, 200u << 16 | 48, 10u << 16 | 0, 0}));
    EXPECT_EQ(ram.get32(k_sentinel), 0xFFFF0000u);
    EXPECT_EQ(r.cpu.d[6], k_table + 2);
    // Unlike the X load, A0 is back at the table and D7 is untouched.
    EXPECT_EQ(r.cpu.a[0], k_table);
    EXPECT_EQ(r.cpu.d[7], 0x12340000u);
}

TEST_F(Triggers, AnEmptyTableGivesOnlyTheEndKeyAndScansStopAtOnce)
{
    table({});
    load(k_load_x);
    // With no records the list is just the end key, $FFFF0000 for X and 0 for Y, so the first key
    // read stops each scan.
    EXPECT_EQ(ram.get32(k_keys), 0xFFFF0000u);
    const RunResult r = run(k_run_x);
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(ram.get32(k_cursor), k_keys);
    // D0 holds the last key read with its halves swapped, offset then position, so the end key
    // gives $0000FFFF.
    EXPECT_EQ(r.cpu.d[0], 0x0000FFFFu);
    load(k_load_y);
    EXPECT_EQ(ram.get32(k_keys), 0u);
    run(k_run_y);
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(ram.get32(k_cursor), k_keys);
}

TEST_F(Triggers, AFullTableLoadsUpToTheCursor)
{
    // 198 records is the most the key list holds; record 197's key has offset 197 * 16, and the
    // end key takes the last long before the cursor.
    table(std::vector<Rec>(198, Rec{7, 7}));
    load(k_load_x);
    EXPECT_EQ(ram.get32(k_keys + 197 * 4), 7u << 16 | 197 * 16);
    EXPECT_EQ(ram.get32(k_keys + 198 * 4), 0xFFFF0000u);
    EXPECT_EQ(ram.get32(k_cursor), k_keys);
    EXPECT_EQ(ram.get32(k_records), k_table + 2);
}

namespace {
// Installed as the fatal hook inside the death test so the dying child prints the sentinel, the
// first key and the cursor; the expected text needs them still at the $5A5A5A5A filler, showing
// the refusal came before any write.
void print_keys()
{
    std::fprintf(stderr, "keys %08X %08X cursor %08X\n", unsigned(mem_read32(k_sentinel)),
                 unsigned(mem_read32(k_keys)), unsigned(mem_read32(k_cursor)));
}
}  // namespace

TEST_F(Triggers, ATableTooLongForTheKeyListIsRefusedBeforeAnyKey)
{
    struct Case {
        std::uint32_t routine;
        const char* name;
        std::uint16_t count;
    } cases[] = {{k_load_x, "Trigger_LoadX", 199}, {k_load_y, "Trigger_LoadY", 199}, {k_load_x, "Trigger_LoadX", 0xFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table({});
        rom.put16(k_table, c.count);
        ram.put32(k_sentinel, 0x5A5A5A5A).put32(k_keys, 0x5A5A5A5A).put32(k_cursor, 0x5A5A5A5A);
        char message[160];
        // The message is a regex, so the brackets, parentheses and dollar sign are escaped.
        std::snprintf(message, sizeof message,
                      "\\[rirur\\] %s: a table of %u records is more than the 198 the key list holds \\(C function "
                      "\\$%06X\\)\nkeys 5A5A5A5A 5A5A5A5A cursor 5A5A5A5A\n",
                      c.name, unsigned(c.count), unsigned(c.routine));
        // The load runs in a child process that must exit with code 5.
        EXPECT_EXIT(
            {
                qz::g_fatal_hook = print_keys;
                load(c.routine);
            },
            ::testing::ExitedWithCode(5), ::testing::ContainsRegex(message));
    }
}

TEST_F(Triggers, TheHorizontalWindowIncludesItsLeftEdgeOnly)
{
    // With the camera at 1000 the window is [1000, 1320): 999 does not fire, both 1000s and 1319
    // fire, and 1320 stops the scan and stays next in line.
    const auto at = table({{999, 0}, {1000, 0}, {1000, 0}, {1319, 0}, {1320, 0}, {1359, 0}, {1360, 0}});
    load(k_load_x);
    // Only the camera long's high word is the position; the low $FFFF must not matter.
    ram.put32(k_camera_x, 1000u << 16 | 0xFFFF);
    Cpu in;
    in.d[6] = 0x66660000;
    in.d[7] = 0x77770000;
    in.cc("X-Z-C");
    RunResult r = run(k_run_x, in);
    EXPECT_EQ(fired(), (V16{1, 2, 3}));  // equal keys in table order, one frame
    EXPECT_EQ(ram.get32(k_cursor), k_keys + 4 * 4);
    EXPECT_EQ(r.cpu.a[2], k_keys + 4 * 4);
    EXPECT_EQ(r.cpu.a[3], k_table + 2);
    // D0 is the stopping key swapped: record 4's offset, then 1320.
    EXPECT_EQ(r.cpu.d[0], (at[4] - (k_table + 2)) << 16 | 1320);
    // D6's low word gets the left edge 1000 ($3E8) and D7's the right edge 1320 ($528); their high
    // words stay.
    EXPECT_EQ(r.cpu.d[6], 0x666603E8u);
    EXPECT_EQ(r.cpu.d[7], 0x77770528u);
    EXPECT_EQ(r.cpu.d[1], 0x0D100D10u);  // as the last routine left it
    EXPECT_EQ(r.cpu.a[6], k_object);
    // The low five SR bits come back as the X-Z-C given on entry.
    EXPECT_EQ(r.cpu.sr & 0x1F, 0x15);

    // The wide view's windows: 40 more to the right.
    hooks.win_right = 40;
    // With win_right 40 the right edge is 1360 ($550), so 1320 and 1359 fire; the keys fired
    // before are not seen again, since the cursor has moved past them.
    r = run(k_run_x, in);
    EXPECT_EQ(fired(), (V16{4, 5}));
    EXPECT_EQ(r.cpu.d[7], 0x77770550u);
    EXPECT_EQ(ram.get32(k_cursor), k_keys + 6 * 4);
}

TEST_F(Triggers, KeysThePastCameraLeftBehindAreDroppedForGood)
{
    table({{100, 0}, {150, 0}, {200, 0}});
    load(k_load_x);
    // With the camera at 160, keys 100 and 150 lie behind the window and are passed over; only 200
    // fires.
    ram.put32(k_camera_x, 160u << 16);
    run(k_run_x);
    EXPECT_EQ(fired(), (V16{2}));
    // Moving the camera back to 0 fires nothing: the cursor stays past the dropped keys.
    ram.put32(k_camera_x, 0);
    run(k_run_x);
    EXPECT_TRUE(fired().empty());
}

TEST_F(Triggers, ARefusingRoutineIsRetriedEachFrameAndHoldsTheKeysAfterIt)
{
    table({{10, 0}, {20, 0}, {30, 0}});
    load(k_load_x);
    // Record 1 refuses: the scan stops on its key and leaves the cursor at key 1, so record 2
    // waits even though it is inside the window.
    g_refuse_d4 = 1;
    for (int frame = 0; frame < 3; ++frame) {
        const RunResult r = run(k_run_x);
        EXPECT_EQ(fired(), frame == 0 ? (V16{0, 1}) : (V16{1}));
        EXPECT_EQ(ram.get32(k_cursor), k_keys + 4);
        // D0 as the firing kept it: the position, the offset's high byte and
        // the flag byte.
        EXPECT_EQ(r.cpu.d[0], std::uint32_t(20) << 16);
    }
    // Once record 1 accepts, it fires and the scan goes on to record 2 in the same frame.
    g_refuse_d4 = -1;
    run(k_run_x);
    EXPECT_EQ(fired(), (V16{1, 2}));
}

TEST_F(Triggers, NothingFiresWhileTheScreenClears)
{
    table({{10, 0}});
    load(k_load_x);
    // A non-zero clear timer makes the scan return at once, with no call, no register or flag
    // change and the cursor unmoved.
    ram.put16(k_clear_timer, 3);
    Cpu in;
    in.d[6] = 0x12345678;
    in.cc("-N-V-");
    const RunResult r = run(k_run_x, in);
    EXPECT_TRUE(g_seen.empty());
    EXPECT_TRUE(same_cpu(in, r.cpu));
    EXPECT_EQ(ram.get32(k_cursor), k_keys);
    ram.put16(k_clear_timer, 0);
    run(k_run_x);
    EXPECT_EQ(fired(), (V16{0}));
}

TEST_F(Triggers, TheVerticalWindowIsOpenAtBothEnds)
{
    // The lift at 500 gives a window from 500 to 724, open at both ends: 725 and 724 are passed
    // over, 723 and 501 fire, and 500 stops the descending scan at key 4.
    table({{0, 725}, {0, 724}, {0, 723}, {0, 501}, {0, 500}, {0, 400}});
    load(k_load_y);
    ram.put32(k_lift_y, 500u << 16 | 0x8000);
    const RunResult r = run(k_run_y);
    EXPECT_EQ(fired(), (V16{2, 3}));
    EXPECT_EQ(ram.get32(k_cursor), k_keys + 4 * 4);
    // D6's low word gets 500 and D7's gets 724, that is 500 + 224.
    EXPECT_EQ(r.cpu.d[6] & 0xFFFF, 500u);
    EXPECT_EQ(r.cpu.d[7] & 0xFFFF, 724u);
}

TEST_F(Triggers, FiringPassesTheRecordAndHandsTheFlagToTheNewObject)
{
    struct Case {
        std::uint16_t flag;
        bool refuse;
        std::uint32_t want_d0;
        std::uint8_t want_action;
        std::uint16_t want_cc;
    } cases[] = {
        {5, false, 0, 5, 0x14},                      // Z set: the flag to +25, D0 = 0
        {0, false, 40u << 16 | 0x0000, 0xEE, 0x14},  // no flag: D0 as kept
        {0x85, true, 40u << 16 | 0x0085, 0xEE, 0x0B},  // Z clear: the routine's CC
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        // SetUp runs again for each case to clear g_seen and the refusal.
        SetUp();
        const auto at = table({{0, 0}, {40, 0, c.flag}});
        load(k_load_x);
        // Pre-filled so that a write of the flag to +25 shows.
        ram.put8(k_object + 25, 0xEE);
        g_refuse_d4 = c.refuse ? 1 : -1;
        Cpu in;
        in.d[0] = 16u << 16 | 40;  // the key, offset : position
        in.d[3] = 0x33333333;
        in.d[4] = 0x44440000;
        in.d[5] = 0x55550000;
        in.d[6] = 0x66660006;
        in.d[7] = 0x77770007;
        in.a[2] = 0x00FFA2A2;
        // A3 is the record base to which the key's offset 16 is added, which reaches record 1.
        in.a[3] = k_table + 2;
        in.cc("X----");
        const RunResult r = run(k_fire, in);
        ASSERT_EQ(g_seen.size(), 1u);
        const Seen& s = g_seen[0];
        // D4 and D5 reach the routine as the record's words at +6 and +8, A0 as the whole
        // flag-and-routine long, and A1 at the parameter bytes 14 bytes into the record.
        EXPECT_EQ(s.d4, 1);
        EXPECT_EQ(s.d5, 0x101);
        EXPECT_EQ(s.flag, c.flag & 0xFF);
        EXPECT_EQ(s.a0, std::uint32_t(c.flag) << 24 | k_trigger);
        EXPECT_EQ(s.a1, at[1] + 14);
        // N and Z on entry come from the flag byte: N from its bit 7, Z when it is zero.
        EXPECT_EQ(s.n, (c.flag & 0x80) != 0);
        EXPECT_EQ(s.z, c.flag == 0);
        EXPECT_EQ(s.stack[0], 40u << 16 | (c.flag & 0xFF));  // D0, D6, D7, A2, A3 kept on the stack
        EXPECT_EQ(s.stack[1], in.d[6]);
        EXPECT_EQ(s.stack[4], in.a[3]);
        // Flag 5 accepted writes 5 to the object's +25 and clears D0; no flag leaves +25 alone and
        // keeps D0 as stacked; a refusal keeps D0 and hands back the routine's flags.
        EXPECT_EQ(r.cpu.d[0], c.want_d0);
        // D4's low word is replaced by the record's word, and its high word stays.
        EXPECT_EQ(r.cpu.d[4], 0x44440001u);
        EXPECT_EQ(r.cpu.d[1], 0x0D100D10u);
        EXPECT_EQ(r.cpu.a[6], k_object);
        EXPECT_EQ(ram.get8(k_object + 25), c.want_action);
        EXPECT_EQ(r.cpu.sr & 0x1F, c.want_cc);
        // The registers the firing stacked come back as given, while D1 and A6 stay as the routine
        // left them.
        EXPECT_EQ(r.cpu.d[3], in.d[3]);
        EXPECT_EQ(r.cpu.d[6], in.d[6]);
        EXPECT_EQ(r.cpu.d[7], in.d[7]);
        EXPECT_EQ(r.cpu.a[2], in.a[2]);
        EXPECT_EQ(r.cpu.a[3], in.a[3]);
        EXPECT_EQ(r.cpu.a[7], in.a[7]);
    }
}

// ---- Spawn actions --------------------------------------------------------

TEST_F(Triggers, SpawnActionsRunFromTheTableWithTheActorsPosition)
{
    // Entries 0 and 2 are the test actions; entry 1 holds an address that neither case selects.
    rom.put32(k_action_table, k_action_a).put32(k_action_table + 4, 0x00031000).put32(k_action_table + 8,
                                                                                        k_action_b);
    // The actor's X word at +62 and Y word at +66 reach the action in the low words of D4 and D5
    // (100 = $64, 50 = $32).
    ram.put16(k_actor + 62, 100).put16(k_actor + 66, 50);
    struct Case {
        std::uint32_t d0, routine, want_d0;
    } cases[] = {{0xABCD0102, k_action_b, 0xABCD0008}, {0x00000000, k_action_a, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d0);
        g_actions.clear();
        Cpu in;
        in.d[0] = c.d0;
        in.d[1] = 0x1111ABCD;
        in.d[4] = 0x44440000;
        in.d[5] = 0x55550000;
        for (int k = 0; k < 7; ++k) in.a[k] = 0x00FF0000u + std::uint32_t(k);
        in.a[6] = k_actor;
        in.cc("-N---");
        const RunResult r = run(k_action_run, in);
        ASSERT_EQ(g_actions.size(), 1u);
        const ActionSeen& s = g_actions[0];
        EXPECT_EQ(s.routine, c.routine);
        EXPECT_EQ(s.d0, c.want_d0);
        EXPECT_EQ(s.d1, in.d[1]);
        EXPECT_EQ(s.d4, 0x44440064u);
        EXPECT_EQ(s.d5, 0x55550032u);
        // A0 carries the chosen routine's address.
        EXPECT_EQ(s.a0, c.routine);
        EXPECT_EQ(s.a6, k_actor);
        // After the call, D0-D7 and A1 are as the action left them; A0, A2-A6 and the flags are
        // back as they were on entry.
        Cpu want = in;
        for (int k = 0; k < 8; ++k) want.d[k] = 0xA0000000u + std::uint32_t(k);
        want.a[1] = 0xB0000001;
        EXPECT_TRUE(same_cpu(want, r.cpu));
    }
}

TEST_F(Triggers, TheEmptyActionChangesNothing)
{
    Cpu in;
    for (int k = 0; k < 8; ++k) in.d[k] = 0x0D000000u + std::uint32_t(k);
    in.cc("XN-V-");
    // The empty action must return every register and flag as given.
    EXPECT_TRUE(same_cpu(in, run(k_action_none, in).cpu));
}
