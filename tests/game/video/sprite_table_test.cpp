// The sprite table: the game's walk of the sprite list into at most 80
// entries (window, flips, tiles, the cap, the front list's join), its
// upload entry, and the uncapped walk behind it (its agreement with the
// table, the merge of refused and margin nodes, the host table, its fatal
// checks).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/game_kit.h"
#include "tests/support/rom_plants.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_build = 0x007B72, k_queue = 0x0079C0, k_reset = 0x007A08, k_sorted = 0x007A4A,
                        k_back = 0x007B1C, k_front = 0x007B50;
constexpr std::uint32_t k_table = 0xFF9B56, k_next = 0xFF9B54, k_count = 0xFF9DD6, k_free_slots = 0xFF9918,
                        k_write_ptr = 0xFF991A;
constexpr std::uint16_t k_resident = 0x8010, k_absent = 0x8020;  // residency words
constexpr std::uint32_t k_entry = 0xFFA774;                        // the art cache entry they name
constexpr std::uint32_t k_art = 0x180000;
constexpr std::uint32_t k_piece16 = 0x100000 + 0x400 * 16 + 2;  // the first piece of frame 16

struct Sat {
    std::uint16_t y;
    std::uint8_t size, link;
    std::uint16_t attr, x;
    bool operator==(const Sat&) const = default;
};
void PrintTo(const Sat& s, std::ostream* os)
{
    *os << "{y " << s.y << " size " << int(s.size) << " link " << int(s.link) << " attr " << std::hex << s.attr
        << std::dec << " x " << s.x << "}";
}

PiecePlant at_offset(std::int16_t x, std::int16_t y) { return {y, y, x, x, 0x05, 0, 0}; }

class SatTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        ram.put16(0xFF0000u | k_resident, std::uint16_t(k_entry));
        ram.put16(k_entry + 6, 0x0100).put16(k_entry + 8, 0x0200);
        ram.put16(k_free_slots, 40).put16(k_write_ptr, 0x991C);
        run(k_reset);
        hooks.reset();
    }
    // A ROM frame with its piece list; frame words step by 16.
    std::uint32_t frame(std::uint16_t word, const std::vector<PiecePlant>& pieces, bool resident = true)
    {
        const std::uint32_t list = 0x100000 + 0x400u * word;
        plant_pieces(rom, list, pieces);
        plant_frame(rom, word, resident ? k_resident : k_absent, list, k_art);
        return k_rom_frames + word;
    }
    // An add: 'f' front, 's' sorted (with its key), 'b' back.
    void add(char kind, std::uint32_t frame, std::int16_t x, std::int16_t y, std::uint16_t attr = 0,
             std::uint16_t key = 1)
    {
        Cpu in;
        in.d[4] = std::uint16_t(x);
        in.d[5] = std::uint16_t(y);
        in.d[6] = attr;
        in.d[7] = key;
        in.a[0] = frame;
        run(kind == 'f' ? k_front : kind == 's' ? k_sorted : k_back, in);
    }
    Sat entry(int i) const
    {
        const std::uint32_t a = k_table + 8u * std::uint32_t(i);
        return {ram.get16(a), ram.get8(a + 2), ram.get8(a + 3), ram.get16(a + 4), ram.get16(a + 6)};
    }
    int count() const { return ram.get16(k_count); }
    std::vector<std::uint16_t> entry_xs() const
    {
        std::vector<std::uint16_t> xs;
        for (int i = 0; i < count(); ++i) xs.push_back(entry(i).x);
        return xs;
    }
    const HookCall* call(const std::string& name) const
    {
        for (const HookCall& c : hooks.calls)
            if (c.name == name) return &c;
        return nullptr;
    }
    std::vector<HookCall> calls_named(const std::string& prefix) const
    {
        std::vector<HookCall> out;
        for (const HookCall& c : hooks.calls)
            if (c.name.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }
};

}  // namespace

// Position = node + origin + the offset the flips pick; kept from 0 to 255
// (y) and 0 to 351 (x) unsigned, entered at + 96. The tile is the node's
// attribute high byte with the piece's tile byte, plus the entry's tile
// number at the block byte.
TEST_F(SatTest, PiecesInsideTheWindowBecomeEntries)
{
    struct Case {
        std::uint16_t flips;
        std::int16_t y_flipped, y, x_flipped, x;
        bool kept;
        std::uint16_t want_y, want_x;
    };
    const std::vector<Case> cases = {
        {0, 0, 0, 0, 0, true, 96, 96},
        {0, 0, 255, 0, 351, true, 351, 447},
        {0, 0, 256, 0, 0, false, 0, 0},
        {0, 0, 0, 0, 352, false, 0, 0},
        {0, 0, -1, 0, 0, false, 0, 0},
        {0, 0, 0, 0, -1, false, 0, 0},
        {0x1000, 10, 20, 30, 40, true, 106, 136},
        {0x0800, 10, 20, 30, 40, true, 116, 126},
        {0x1800, 10, 20, 30, 40, true, 106, 126},
        {0x1800, 0, 256, 0, 352, true, 96, 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.flips << " " << c.y << " " << c.x);
        SetUp();
        ram.put16(0xFF9DD8, 20).put16(0xFF9DDA, 0xFFF6);  // origin (20, -10)
        const std::uint32_t f = frame(0, {{c.y_flipped, c.y, c.x_flipped, c.x, 0x09, 2, 3}});
        add('s', f, -20, 10, std::uint16_t(0x8255 | c.flips));
        run(k_build);
        if (!c.kept) {
            EXPECT_EQ(count(), 0);
            continue;
        }
        ASSERT_EQ(count(), 1);
        EXPECT_EQ(entry(0), (Sat{c.want_y, 0x09, 1, std::uint16_t((0x8200 | c.flips) + 3 + 0x0200), c.want_x}));
        EXPECT_EQ(ram.get16(k_next), 0x9B5E);
    }
}

// Every node walked is reported with its position and the entries before
// it, drawn or not; a frame whose art is not resident gives no entry.
TEST_F(SatTest, NodesWithoutArtAreReportedButGiveNoEntry)
{
    const std::uint32_t two = frame(0, {at_offset(0, 0), at_offset(16, 0)});
    const std::uint32_t absent = frame(16, {at_offset(0, 0)}, false);
    add('s', two, 5, 6, 0, 9);
    add('s', absent, 7, 8, 0, 8);
    add('b', two, 9, 10);
    hooks.reset();
    Cpu in;
    in.a[4] = 0xA4A4A4A4;
    ram.put16(0xFF9DD8, 16).put16(0xFF9DDA, 3);
    const RunResult r = run(k_build, in);
    EXPECT_EQ(calls_named("hf_"), (std::vector<HookCall>{{"hf_spr_node", {0xA398, 5, 6, 0}},
                                                         {"hf_spr_node", {0xA386, 7, 8, 2}},
                                                         {"hf_spr_node", {0x9DF8, 9, 10, 2}},
                                                         {"hf_spr_walk_end", {4}}}));
    EXPECT_EQ(entry_xs(), (std::vector<std::uint16_t>{117, 133, 121, 137}));
    EXPECT_EQ(entry(1).link, 2);
    EXPECT_EQ(r.cpu.a[1], 0xFFFF9B76u);
    EXPECT_EQ(r.cpu.a[4], 16u);
    EXPECT_EQ(r.cpu.a[5], 3u);
    EXPECT_EQ(r.cpu.a[6], 0xFFFFA374u);  // the end node
}

// The last front node is linked to the head's first node: fronts in order
// of addition, then the depth groups, then the back entries; with no depth
// or back entry it still names the head's link.
TEST_F(SatTest, FrontEntriesJoinTheChain)
{
    const std::uint32_t f = frame(0, {at_offset(0, 0)});
    add('f', f, 1, 0);
    add('f', f, 2, 0);
    run(k_build);
    EXPECT_EQ(ram.get16(0xFF9E16 + 6), 0x9DF2);
    EXPECT_EQ(entry_xs(), (std::vector<std::uint16_t>{97, 98}));

    SetUp();
    frame(0, {at_offset(0, 0)});
    add('s', f, 3, 0, 0, 5);
    add('b', f, 4, 0);
    add('f', f, 1, 0);
    add('s', f, 5, 0, 0, 7);
    add('f', f, 2, 0);
    run(k_build);
    EXPECT_EQ(ram.get16(0xFF9E16 + 6), ram.get16(0xFF9DE6));
    EXPECT_EQ(entry_xs(), (std::vector<std::uint16_t>{97, 98, 101, 99, 100}));
}

// Seven mask entries and a frame of 80 pieces: the 73rd piece fills the
// table, its link stays 80 until the upload ends the table there. The
// sprites left out (the rest of the first node, the second) count two
// lost.
TEST_F(SatTest, TheWalkStopsAtEightyEntries)
{
    ram.put8(0xFFF4E8, 1).put8(0xFFF4E9, 0xFF);
    run(0x00F808);
    const std::uint32_t f = frame(0, std::vector<PiecePlant>(80, at_offset(0, 0)));
    add('s', f, 0, 0);
    add('s', f, 0, 0);
    hooks.reset();
    run(k_build);
    EXPECT_EQ(count(), 80);
    EXPECT_EQ(entry(79).link, 80);
    EXPECT_EQ(ram.get16(k_next), 0x9DD6);
    EXPECT_EQ(calls_named("hf_"),
              (std::vector<HookCall>{{"hf_spr_node", {0xA398, 0, 0, 7}}, {"hf_spr_walk_end", {80}}}));
    ASSERT_NE(call("spr_host_table_built"), nullptr);
    EXPECT_EQ(call("spr_host_table_built")->args, (std::vector<std::int64_t>{0, 2}));
    const RunResult r = run(k_queue);
    EXPECT_EQ(entry(79).link, 0);
    EXPECT_EQ(r.cpu.d[1], 0x93409401u);
}

// A table already full skips the walk: no node reported, the registers of
// the walk left as they were, the count and pointer unchanged.
TEST_F(SatTest, AFullTableSkipsTheWalk)
{
    const std::uint32_t f = frame(0, {at_offset(0, 0)});
    add('s', f, 0, 0);
    ram.put16(k_count, 80).put16(k_next, 0x9DD6);
    hooks.reset();
    Cpu in;
    in.a[4] = 0xA4A4A4A4;
    in.a[5] = 0xA5A5A5A5;
    in.a[6] = 0xA6A6A6A6;
    const RunResult r = run(k_build, in);
    EXPECT_EQ(calls_named("hf_"), (std::vector<HookCall>{{"hf_spr_walk_end", {80}}}));
    EXPECT_EQ(count(), 80);
    EXPECT_EQ(r.cpu.a[1], 0xFFFF9DD6u);
    EXPECT_EQ(r.cpu.a[4], 0xA4A4A4A4u);
    EXPECT_EQ(r.cpu.a[5], 0xA5A5A5A5u);
    EXPECT_EQ(r.cpu.a[6], 0xA6A6A6A6u);
}

// The upload: the last used entry's link cleared, an empty table sent as
// one zero entry (the count and pointer in RAM stay), 4 words an entry,
// one queue entry without a budget charge; nothing at all with no free
// queue entry.
TEST_F(SatTest, TheUploadQueuesTheUsedEntries)
{
    struct Case {
        std::uint16_t count;
        std::int16_t free_slots;
        std::uint32_t d1, a3;
    };
    const std::vector<Case> cases = {
        {0, 40, 0x93049400, 0xFFFF9B5E},
        {3, 2, 0x930C9400, 0xFFFF9B6E},
        {80, 1, 0x93409401, 0xFFFF9DD6},
        {5, 0, 0xD1D1D1D1, 0xA3A3A3A3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        SetUp();
        for (std::uint32_t a = k_table; a < k_table + 640; a += 2) ram.put16(a, 0x5A5A);
        const std::uint16_t next = std::uint16_t(0x9B56 + 8 * c.count);
        ram.put16(k_count, c.count).put16(k_next, next).put16(k_free_slots, std::uint16_t(c.free_slots));
        ram.put16(0xFF9916, 123).put16(k_write_ptr, 0x992A);
        Cpu in;
        in.d[1] = 0xD1D1D1D1;
        in.a[3] = 0xA3A3A3A3;
        const RunResult r = run(k_queue, in);
        EXPECT_EQ(r.cpu.d[1], c.d1);
        EXPECT_EQ(r.cpu.a[3], c.a3);
        EXPECT_EQ(ram.get16(k_count), c.count);
        EXPECT_EQ(ram.get16(k_next), next);
        EXPECT_EQ(ram.get16(0xFF9916), 123);  // no budget charged
        EXPECT_EQ(std::int16_t(ram.get16(k_free_slots)), c.free_slots - 1);
        if (c.free_slots == 0) {
            EXPECT_TRUE(hooks.calls.empty());
            EXPECT_EQ(ram.get16(k_write_ptr), 0x992A);
            EXPECT_EQ(ram.get8(0xFF0000u + next - 5), 0x5A);
            continue;
        }
        EXPECT_EQ(hooks.names(), (std::vector<std::string>{"spr_host_table_sent", "ws_draw_sent"}));
        EXPECT_EQ(ram.get16(k_write_ptr), 0x9938);
        const std::vector<std::uint16_t> want = {std::uint16_t(c.d1 >> 16), std::uint16_t(c.d1), 0x95AB, 0x96CD,
                                                 0x977F, 0x4000, 0x0080};
        for (int i = 0; i < 7; ++i) EXPECT_EQ(ram.get16(0xFF992A + 2u * std::uint32_t(i)), want[std::size_t(i)]) << i;
        if (c.count == 0)
            EXPECT_EQ(ram.get(k_table, 8), std::vector<std::uint8_t>(8, 0));
        else
            EXPECT_EQ(entry(c.count - 1), (Sat{0x5A5A, 0x5A, 0, 0x5A5A, 0x5A5A}));
    }
}

// Refused sprites merge by kind and key: a sorted one after the game's
// groups of higher or equal key, kind 1 with key 0 and the back ones after
// the game's back entries, front ones after the game's front entries. The
// table is rewritten in that order, the rest goes to the host table, and
// the owners reach the high-frame-rate code.
TEST_F(SatTest, RefusedSpritesMergeByKindAndKey)
{
    const std::uint32_t f = frame(0, {at_offset(0, 0)});
    add('s', f, 12, 0, 0, 12);
    add('f', f, 1, 0);
    add('b', f, 60, 0);
    add('s', f, 5, 0, 0, 5);
    auto node = [&](std::uint8_t kind, std::uint16_t key, std::int16_t x, std::uint32_t owner) {
        return SprHostNode{f, x, 0, 0, key, kind, 0, 0, owner};
    };
    hooks.refused = {node(1, 0, 70, 0xB1), node(1, 9, 9, 0xB2), node(2, 0, 80, 0xB3), node(0, 0, 2, 0xB4),
                     node(1, 12, 13, 0xB5)};
    hooks.host_on = true;
    run(k_build);
    EXPECT_EQ(entry_xs(), (std::vector<std::uint16_t>{97, 98, 108, 109}));
    EXPECT_EQ(entry(3).link, 4);  // links stay as the game wrote them
    const HookCall* built = call("spr_host_table_built");
    ASSERT_NE(built, nullptr);
    ASSERT_EQ(built->args.size(), 2u + 5 * 5);
    EXPECT_EQ(built->args[0], 5);
    EXPECT_EQ(built->args[1], 0);
    std::vector<std::int64_t> host_xs;
    for (int i = 0; i < 5; ++i) host_xs.push_back(built->args[2 + 5 * std::size_t(i) + 4] - 96);
    EXPECT_EQ(host_xs, (std::vector<std::int64_t>{9, 5, 60, 70, 80}));
    const HookCall* walk2 = call("hf_spr_walk2");
    ASSERT_NE(walk2, nullptr);
    // count, first, ntable, nhost; then node, owner, x, y per node.
    EXPECT_EQ(std::vector<std::int64_t>(walk2->args.begin(), walk2->args.begin() + 4),
              (std::vector<std::int64_t>{9, 0, 4, 5}));
    std::vector<std::int64_t> owners, order;
    for (int i = 0; i < 9; ++i) owners.push_back(walk2->args[4 + 4 * std::size_t(i) + 1]);
    EXPECT_EQ(owners, (std::vector<std::int64_t>{0, 0xB4, 0, 0xB5, 0xB2, 0, 0, 0xB1, 0xB3}));
    EXPECT_EQ(walk2->args[4], 0x9E0A);  // the game's front node
    EXPECT_EQ(walk2->args[8], 0);       // a host node
    order.assign(walk2->args.begin() + 4 + 36, walk2->args.begin() + 4 + 36 + 9);
    EXPECT_EQ(order, (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

// What the host table takes and what is lost: the stored pieces (336 at
// most) beyond the table's, at most 256; sprites left out count by runs of
// one node's pieces, the pieces past 336 as one more. With the option off
// only the loss is reported, and only when the table is full.
TEST_F(SatTest, TheHostTableTakesThePiecesBeyondTheTable)
{
    struct Case {
        const char* name;
        bool on;
        std::uint16_t c0;  // entries before the build
        int nodes, pieces;  // per node
        int nhost, lost;
        int first_host_x;  // the node x of the first host entry
    };
    const std::vector<Case> cases = {
        {"400 met", true, 0, 5, 80, 256, 1, 1},
        {"100 met", true, 0, 1, 100, 20, 0, 0},
        {"table fits", true, 0, 2, 30, 0, 0, 0},
        {"one entry left", true, 79, 5, 80, 256, 3, 0},
        {"full before", true, 80, 2, 3, 6, 0, 0},
        {"off, table full", false, 0, 2, 50, 0, 1, 0},
        {"off, 400 met", false, 0, 5, 80, 0, 5, 0},
        {"off, fits", false, 0, 1, 70, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const std::uint32_t f = frame(0, std::vector<PiecePlant>(std::size_t(c.pieces), at_offset(0, 0)));
        for (int i = 0; i < c.nodes; ++i) add('s', f, std::int16_t(i), 0);
        ram.put16(k_count, c.c0).put16(k_next, std::uint16_t(0x9B56 + 8 * c.c0));
        hooks.reset();
        hooks.host_on = c.on;
        run(k_build);
        const HookCall* built = call("spr_host_table_built");
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(built->args[0], c.nhost);
        EXPECT_EQ(built->args[1], c.lost);
        EXPECT_EQ(call("hf_spr_walk2") != nullptr, c.on);
        if (c.nhost > 0) {
            EXPECT_EQ(built->args[2 + 4], 96 + c.first_host_x);
        }
    }
}

// Pieces right of the window go to the margins while margin drawing is on
// (never to the table or the host table), margin nodes always; a margin
// node whose art is not resident is drawn from its art when the chunk has
// the tiles.
TEST_F(SatTest, MarginPiecesGoToTheMarginDrawer)
{
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        SetUp();
        const std::uint32_t f = frame(0, {{0, 0, 0, 60 + 320, 0x05, 2, 3}, at_offset(0, 0)});
        add('s', f, 32, 40, 0xA000);
        hooks.draw_on = on;
        hooks.host_on = true;
        run(k_build);
        EXPECT_EQ(count(), 1);
        EXPECT_EQ(call("spr_host_table_built")->args[0], 0);
        std::vector<HookCall> ws = calls_named("ws_draw");
        if (!on) {
            EXPECT_EQ(ws, (std::vector<HookCall>{{"ws_draw_on", {}}}));
            continue;
        }
        EXPECT_EQ(ws, (std::vector<HookCall>{{"ws_draw_on", {}},
                                             {"ws_draw_begin", {}},
                                             {"ws_draw_nodes", {}},
                                             {"ws_draw_logging", {}},
                                             {"ws_draw_piece", {380, 8, 5, 0, 0xA000 + 3 + 0x0200, 0}},
                                             {"ws_draw_walk_end", {}}}));
    }

    // Margin nodes without art: chunk = block / 2; tiles from the tile byte
    // must lie within the chunk's; the address skips the codes and the
    // chunks before.
    struct Case {
        std::uint8_t block, tile, size;
        bool queued;
        std::uint32_t art;
    };
    const std::vector<Case> cases = {
        {0, 0, 0x05, true, k_art + 8},         // 2 x 2 tiles of chunk 0's 8
        {0, 4, 0x05, true, k_art + 8 + 128},   // tiles 4-7
        {0, 5, 0x05, false, 0},                // tiles 5-8: one too many
        {2, 0, 0x00, true, k_art + 8 + 256},   // chunk 1, after chunk 0's 128 words
        {2, 1, 0x00, false, 0},                // chunk 1 has one tile
        {4, 0, 0x00, false, 0},                // no chunk 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.block) << " " << int(c.tile));
        SetUp();
        plant_art(rom, k_art, 0, {32, 4}, {});
        const std::uint32_t absent = frame(16, {{0, 0, 0, 0, 0x05, 0, 0}}, false);
        rom.put16(k_piece16 + 8, std::uint16_t(c.size << 8)).put8(k_piece16 + 10, c.block).put8(k_piece16 + 11, c.tile);
        hooks.draw_on = true;
        hooks.margin = {SprHostNode{absent, 100, 50, 0x98AA, 0, 2, 1, 0, 0xC1}};
        run(k_build);
        const HookCall* piece = call("ws_draw_piece");
        if (c.queued) {
            ASSERT_NE(piece, nullptr);
            EXPECT_EQ(piece->args, (std::vector<std::int64_t>{68, 18, c.size, 1, 0x9800, c.art}));
        } else {
            EXPECT_EQ(piece, nullptr);
            EXPECT_NE(call("ws_draw_unsupported"), nullptr);
        }
        EXPECT_EQ(count(), 0);
    }
}

// The uncapped walk must agree with the game's: a front node whose link
// skips the next front slot is walked by the game by link and here by
// position, and a piece whose size word has a low byte gives the game's
// entry another link.
TEST_F(SatTest, AWalkThatDiffersFromTheTableIsFatal)
{
    const std::string differs = "Spr_BuildSAT (native): the uncapped walk differs from the table ";
    const std::uint32_t f = frame(0, {at_offset(0, 0)});
    add('f', f, 1, 0);
    add('f', f, 2, 0);
    add('f', f, 3, 0);
    ram.put16(0xFF9E0A, 0x9E28);
    EXPECT_EXIT(run(k_build), ::testing::ExitedWithCode(5),
                fatal_exactly(differs + "(3 pieces, 2 entries from 0)", k_build));
    SetUp();
    const std::uint32_t odd = frame(16, {{0, 0, 0, 0, 0x05, 0, 0}});
    rom.put16(k_piece16 + 8, 0x0501);
    add('s', odd, 0, 0);
    ram.put16(k_count, 4).put16(k_next, 0x9B76);
    EXPECT_EXIT(run(k_build), ::testing::ExitedWithCode(5),
                fatal_exactly(differs + "(1 pieces, 1 entries from 4)", k_build));
    // With refused sprites there is no comparison: the rewrite finds it.
    hooks.refused = {SprHostNode{odd, 0, 0, 0, 3, 1, 0, 0, 0}};
    hooks.host_on = true;
    EXPECT_EXIT(run(k_build), ::testing::ExitedWithCode(5),
                fatal_exactly("Spr_BuildSAT (native): a piece's size word 0501 has a low byte", k_build));
}

// Damaged lists end the run instead of walking for ever: a key chain that
// does not reach the sentinel within 82 key nodes, a chain of more than
// 164 nodes, and a chain whose loop draws nothing (the game's walk would
// never reach 80 entries).
TEST_F(SatTest, ChainsThatDoNotEndAreFatal)
{
    ram.put16(0xFF9DE2, 0xC000).put16(0xFFC000, 9).put16(0xFFC002, 0xC000);
    EXPECT_EXIT(run(k_build), ::testing::ExitedWithCode(5),
                fatal_exactly("Spr_BuildSAT (native): the key-node chain does not reach the tail", k_build));

    // 164 or 165 nodes of one entry each, the last linking to the end node.
    for (int n : {164, 165}) {
        SetUp();
        const std::uint32_t f = frame(0, {at_offset(0, 0)});
        ram.put16(0xFF9DE6, 0xC000);
        for (int i = 0; i < n; ++i) {
            const std::uint32_t slot = 0xFFC000u + 18u * std::uint32_t(i);
            ram.put16(slot + 6, std::uint16_t(slot + 18)).put16(slot + 8, 0).put16(slot + 10, 0);
            ram.put16(slot + 12, 0).put32(slot + 14, f);
        }
        ram.put16(0xFFC000u + 18u * std::uint32_t(n) + 6, 0xFFFF);
        if (n == 164) {
            run(k_build);
            EXPECT_EQ(count(), 80);
            continue;
        }
        EXPECT_EXIT(run(k_build), ::testing::ExitedWithCode(5),
                    fatal_exactly("Spr_BuildSAT (native): the sorted list does not end", k_build));
    }

    SetUp();
    const std::uint32_t absent = frame(16, {at_offset(0, 0)}, false);
    ram.put16(0xFF9DE6, 0xC000).put16(0xFFC006, 0xC000).put32(0xFFC00E, absent);
    EXPECT_EXIT(run(k_build), ::testing::ExitedWithCode(5),
                fatal_exactly("Spr_BuildSAT: the sprite chain does not end", k_build));
}
