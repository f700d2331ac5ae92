// Sprites written into the table directly: the clipped output with its
// window, margin pieces, cap and HUD tagging; and the left-column mask with
// its once-a-scene tile upload.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/game_kit.h"
#include "tests/support/rom_plants.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_draw = 0x007D5E, k_mask = 0x00F808;
constexpr std::uint32_t k_next = 0xFF9B54, k_count = 0xFF9DD6, k_budget_left = 0xFF9916, k_free_slots = 0xFF9918,
                        k_write_ptr = 0xFF991A, k_mask_on = 0xFFF4E8, k_tiles_queued = 0xFFF4E9;
constexpr std::uint32_t k_entry = 0xFFA774, k_list = 0x100000, k_frame = k_rom_frames + 0x40;

class DirectTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        ram.put16(0xFF8010, std::uint16_t(k_entry)).put16(k_entry + 6, 0x0100).put16(k_entry + 8, 0x0200);
        ram.put16(0xFF9B4C, 256).put16(0xFF9B4E, 96).put16(0xFF9B50, 352).put16(0xFF9B52, 96);
        ram.put16(k_next, 0x9B56);
        ram.put16(k_budget_left, 100).put16(k_free_slots, 40).put16(k_write_ptr, 0x991C);
    }
    void pieces(const std::vector<PiecePlant>& p, bool resident = true)
    {
        plant_pieces(rom, k_list, p);
        plant_frame(rom, 0x40, resident ? 0x8010 : 0x8020, k_list, 0);
    }
    // A table of n entries before the call.
    void table(int n) { ram.put16(k_count, std::uint16_t(n)).put16(k_next, std::uint16_t(0x9B56 + 8 * n)); }
    static Cpu draw_in(std::int16_t x, std::int16_t y, std::uint16_t attr)
    {
        Cpu in;
        for (int i = 0; i < 8; ++i) in.d[i] = 0xD0D0D0D0u + 0x01010101u * std::uint32_t(i);
        in.d[4] = 0x44440000u | std::uint16_t(x);
        in.d[5] = 0x55550000u | std::uint16_t(y);
        in.d[6] = 0x66660000u | attr;
        in.a[0] = k_frame;
        for (int i = 1; i < 7; ++i) in.a[i] = 0xA0A0A0A0u + 0x01010101u * std::uint32_t(i);
        return in;
    }
    std::vector<std::uint8_t> entry(int i) const { return ram.get(0xFF9B56 + 8u * std::uint32_t(i), 8); }
};

std::vector<std::uint8_t> sat(std::uint16_t y, std::uint8_t size, std::uint8_t link, std::uint16_t attr,
                              std::uint16_t x)
{
    return {std::uint8_t(y >> 8), std::uint8_t(y), size, link, std::uint8_t(attr >> 8), std::uint8_t(attr),
            std::uint8_t(x >> 8), std::uint8_t(x)};
}

}  // namespace

// Entries after those in the table, clipped to the window; the registers
// as the piece loop leaves them.
TEST_F(DirectTest, DrawsThePiecesInsideTheWindow)
{
    pieces({{1, 2, 3, 4, 0x05, 0, 7}, {0, 300, 0, 0, 0x05, 0, 0}, {-8, 8, -16, 16, 0x0A, 2, 9}});
    table(2);
    const Cpu in = draw_in(10, 20, 0x8255);
    const RunResult r = run(k_draw, in);
    EXPECT_EQ(entry(2), sat(20 + 2 + 96, 0x05, 3, 0x8200 + 7 + 0x0100, 10 + 4 + 96));
    EXPECT_EQ(entry(3), sat(20 + 8 + 96, 0x0A, 4, 0x8200 + 9 + 0x0200, 10 + 16 + 96));
    EXPECT_EQ(ram.get16(k_count), 4);
    EXPECT_EQ(ram.get16(k_next), 0x9B76);
    Cpu want = in;
    want.d[0] = 0xFFF80000u | (0x8200 + 9 + 0x0200);
    want.d[1] = 0xFFF00000u | (10 + 16 + 96);
    want.d[2] = (in.d[2] & 0xFFFF0000u) | 0x0A04;
    want.d[3] = 2;
    want.d[6] = 0x66668209;
    want.d[7] = (in.d[7] & 0xFFFF0000u) | 0xFFFF;
    want.a[0] = k_list + 2 + 36;
    want.a[1] = 0xFFFF9B76;
    want.a[2] = 0xFFFFA774;
    EXPECT_TRUE(same_cpu(want, r.cpu));
    EXPECT_EQ(hooks.names(), (std::vector<std::string>{"ws_hud_direct_kind"}));
}

// A piece at or right of the x limit: a margin piece only with margin
// drawing on, the standard window, no HUD kind and within the margins'
// reach; never an entry.
TEST_F(DirectTest, PiecesRightOfTheWindowMayGoToTheMargins)
{
    struct Case {
        const char* name;
        bool on;
        std::uint16_t x_add;
        int hud;
        std::int16_t x;  // x + the piece's offset
        bool margin;
    };
    const std::vector<Case> cases = {
        {"at the limit", true, 96, 0, 352, true},
        {"margins off", false, 96, 0, 352, false},
        {"other window", true, 100, 0, 352, false},
        {"HUD kind", true, 96, 3, 352, false},
        {"last in reach", true, 96, 0, 431, true},
        {"beyond reach", true, 96, 0, 432, false},
        {"far left", true, 96, 0, -80, true},
        {"beyond the left", true, 96, 0, -81, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        pieces({{0, 0, 0, 2, 0x05, 2, 1}});
        ram.put16(0xFF9B52, c.x_add);
        hooks.draw_on = c.on;
        hooks.hud_kind = c.hud;
        run(k_draw, draw_in(std::int16_t(c.x - 2), 40, 0xA000));
        EXPECT_EQ(ram.get16(k_count), 0);
        std::vector<HookCall> pieces_sent;
        for (const HookCall& h : hooks.calls)
            if (h.name == "ws_draw_piece") pieces_sent.push_back(h);
        if (c.margin)
            EXPECT_EQ(pieces_sent, (std::vector<HookCall>{{"ws_draw_piece", {c.x - 32, 8, 5, 0, 0xA201, 0}}}));
        else
            EXPECT_TRUE(pieces_sent.empty());
    }
}

// Art not in video memory: nothing written, no margin piece; only the
// residency word was read.
TEST_F(DirectTest, AFrameWithoutArtDrawsNothing)
{
    pieces({{0, 0, 0, 400, 0x05, 0, 0}}, false);
    hooks.draw_on = true;
    const Cpu in = draw_in(0, 0, 0);
    const RunResult r = run(k_draw, in);
    Cpu want = in;
    want.d[0] = in.d[0] & 0xFFFF0000u;
    want.d[2] = in.d[2] & 0xFFFF0000u;
    want.d[3] = 0;
    want.a[0] = k_frame + 2;
    want.a[1] = 0xFFFF9B56;
    want.a[2] = 0xFFFF8020;
    EXPECT_TRUE(same_cpu(want, r.cpu));
    EXPECT_EQ(ram.get16(k_count), 0);
    EXPECT_EQ(hooks.names(), (std::vector<std::string>{"ws_hud_direct_kind"}));
}

// The table's 80th entry ends the output; a full table takes nothing.
TEST_F(DirectTest, StopsWhenTheTableHoldsEighty)
{
    pieces(std::vector<PiecePlant>(5, {0, 0, 0, 0, 0x05, 0, 0}));
    table(78);
    const RunResult r = run(k_draw, draw_in(0, 0, 0));
    EXPECT_EQ(ram.get16(k_count), 80);
    EXPECT_EQ(ram.get16(k_next), 0x9DD6);
    EXPECT_EQ(entry(79)[3], 80);
    EXPECT_EQ(r.cpu.a[0], k_list + 2 + 24);
    EXPECT_EQ(r.cpu.d[7] & 0xFFFF, 3u);

    table(80);
    const std::vector<std::uint8_t> before = ram.get(0xFF9B56, 640);
    const Cpu in = draw_in(0, 0, 0);
    const RunResult full = run(k_draw, in);
    EXPECT_EQ(ram.get(0xFF9B56, 640), before);
    EXPECT_EQ(full.cpu.a[0], k_frame);
    EXPECT_EQ(full.cpu.a[1], 0xFFFF9DD6u);
}

// An announced HUD kind tags the entries this call wrote, then the
// announcement ends.
TEST_F(DirectTest, AnAnnouncedHudKindTagsTheEntriesWritten)
{
    pieces({{0, 0, 0, 0, 0x05, 0, 0}, {0, 0, 0, 8, 0x05, 0, 0}});
    table(1);
    hooks.hud_kind = 4;
    run(k_draw, draw_in(0, 0, 0));
    EXPECT_EQ(hooks.calls, (std::vector<HookCall>{{"ws_hud_direct_kind", {}},
                                                  {"ws_hud_tag", {0x9B5E, 0x9B6E, 4}},
                                                  {"ws_hud_direct_end", {}}}));
}

// Seven 8 x 32 sprites down the left column at the head of the table; the
// tiles' upload queued on the first call of a scene only.
TEST_F(DirectTest, TheMaskPutsSevenSpritesAtTheHead)
{
    ram.put8(k_mask_on, 1);
    Cpu in;
    in.d[0] = 0xD0D0D0D0;
    in.d[1] = 0xD1D1D1D1;
    in.d[7] = 0xD7D7D7D7;
    in.a[0] = 0xA0A0A0A0;
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        hooks.reset();
        table(0);
        const RunResult r = run(k_mask, in);
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ(entry(k), sat(std::uint16_t(128 + 32 * k), 0x07, std::uint8_t(k + 1), 0x85D8, 128)) << k;
        EXPECT_EQ(ram.get16(k_count), 7);
        EXPECT_EQ(ram.get16(k_next), 0x9B8E);
        Cpu want = in;
        want.d[0] = 0x01400707;
        want.d[1] = 0x85D80080;
        want.d[7] = 0x0000FFFF;
        EXPECT_TRUE(same_cpu(want, r.cpu));
        EXPECT_EQ(hooks.names(), (std::vector<std::string>{"spr_host_cover"}));
        EXPECT_EQ(ram.get8(k_tiles_queued), 0xFF);
        EXPECT_EQ(ram.get16(k_write_ptr), 0x992A);
        EXPECT_EQ(ram.get16(k_budget_left), 92);
        EXPECT_EQ(ram.get16(k_free_slots), 39);
    }
    const std::vector<std::uint16_t> want = {0x9380, 0x9400, 0x9535, 0x967C, 0x9700, 0x7B00, 0x0082};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(ram.get16(0xFF991C + 2u * std::uint32_t(i)), want[std::size_t(i)]) << i;
}

// A refused reservation leaves the mask out this frame (no sprite, no
// cover counted) and the next frame tries again; with the mask off nothing
// changes.
TEST_F(DirectTest, TheMaskWaitsForItsUploadAndObeysItsSwitch)
{
    ram.put8(k_mask_on, 1).put16(k_free_slots, 0);
    Cpu in;
    in.d[1] = 0xD1D1D1D1;
    in.d[7] = 0xD7D7D7D7;
    RunResult r = run(k_mask, in);
    EXPECT_EQ(r.cpu.d[0], 0xFFFFFFFFu);
    EXPECT_EQ(r.cpu.d[7], 0xD7D7D7D7u);
    EXPECT_EQ(ram.get16(k_count), 0);
    EXPECT_EQ(ram.get(0xFF9B56, 8), std::vector<std::uint8_t>(8, 0));
    EXPECT_TRUE(hooks.calls.empty());
    EXPECT_EQ(ram.get8(k_tiles_queued), 0);

    ram.put16(k_free_slots, 40);
    run(k_mask, in);
    EXPECT_EQ(ram.get16(k_count), 7);
    EXPECT_EQ(ram.get8(k_tiles_queued), 0xFF);

    ram.put8(k_mask_on, 0);
    table(0);
    hooks.reset();
    in.d[0] = 0xD0D0D0D0;
    r = run(k_mask, in);
    EXPECT_TRUE(same_cpu(in, r.cpu));
    EXPECT_EQ(ram.get16(k_count), 0);
    EXPECT_TRUE(hooks.calls.empty());
}
