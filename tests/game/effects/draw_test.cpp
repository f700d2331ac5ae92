// Effect frames and drawing on the real art cache, sprite frames and
// sprite list: animation steps, attributes, the acquisition, upload,
// refusal and release of art by a draw, the list a depth draws into, and
// the cull kills.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/game/effects/vm4_fixture.h"
#include "tests/support/art_cache_check.h"
#include "tests/support/rom_plants.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t S = 0x060000, k_anim = 0x061000;
constexpr std::uint16_t set_anim_rate_random = 0x6402, set_anim = 0x6418, set_frame = 0x6428,
                        child_set_anim = 0x6438, child_set_frame = 0x6444, set_depth = 0x6450,
                        child_set_depth = 0x6458, draw_kill_sides_below_or_clear = 0x6776,
                        draw_kill_sides_below = 0x677E, draw_kill_outside_or_clear = 0x679C,
                        draw_kill_outside = 0x67A4, draw_kill_off_screen_or_clear = 0x67CA,
                        draw_kill_off_screen = 0x67D2, draw = 0x67EE, set_attr = 0x6800, child_set_attr = 0x6810,
                        anim_frame_attr = 0x6820, anim_frame = 0x682C, draw_frame = 0x6834;
constexpr std::uint32_t k_add_front = 0x007B50, k_add_back = 0x007B1C, k_add_sorted = 0x007A4A;
constexpr std::uint32_t k_state = 0xFFA764, k_blocks_avail = 0xFFA770, k_entries_avail = 0xFFA772,
                        k_budget_left = 0xFF9916, k_free_slots = 0xFF9918, k_write_ptr = 0xFF991A;
constexpr std::uint32_t k_camera_x = 0xFFDFC4, k_camera_y = 0xFFDFC8, k_hold_timer = 0xFFDFBC,
                        k_cull_x = 0xFFDFD4, k_cull_y = 0xFFDFD6;
constexpr std::uint32_t anim_phase = 28, anim_rate = 29, frame_w = 30, held = 32, attr = 34, depth = 36;

// Frames 0 and $10 and $20: art A (one chunk) under one residency word;
// $30: art B (8 words in 3 chunks); $40: art C (one chunk).
constexpr std::uint32_t k_art_a = 0x100000, k_art_b = 0x100400, k_art_c = 0x100800, k_pieces = 0x100C00;
constexpr std::uint16_t k_res_a = 0x8010, k_res_b = 0x8030, k_res_c = 0x8040;
std::uint32_t rom_frame(std::uint16_t word) { return 0x1DDB60u + word; }

// What a draw handed to the sprite list.
struct Add {
    std::uint32_t routine;
    std::uint16_t key;
    std::uint32_t frame;
    std::uint16_t x, y, attributes;
};

class DrawTest : public Vm4Test {
protected:
    void SetUp() override
    {
        Vm4Test::SetUp();
        adds.clear();
        plant_art_tables(rom);
        plant_pieces(rom, k_pieces, {{0, 0, 0, 0, 0x05, 0, 0}});
        plant_art(rom, k_art_a, 16, {8}, std::vector<std::uint8_t>(64, 0x11));
        plant_art(rom, k_art_b, 8, {4, 4, 4}, std::vector<std::uint8_t>(96, 0x22));
        plant_art(rom, k_art_c, 16, {8}, std::vector<std::uint8_t>(64, 0x33));
        for (std::uint16_t w : {0x0000, 0x0010, 0x0020}) plant_frame(rom, w, k_res_a, k_pieces, k_art_a);
        plant_frame(rom, 0x0030, k_res_b, k_pieces, k_art_b);
        plant_frame(rom, 0x0040, k_res_c, k_pieces, k_art_c);
        Cpu in;
        in.d[1] = 8;
        run(0x008514, in);  // the art cache, 8 blocks
        run(0x007A08);      // the sprite list
        ram.put16(k_budget_left, 1000).put16(k_free_slots, 40).put16(k_write_ptr, 0x991C);
        self = effect(S);
        ram.put32(self + anim_phase, 0).put16(self + attr, 0x2345).put16(self + depth, 0);
    }
    // One more user of an art, as another object's draw makes.
    void hold(std::uint16_t residency, std::uint8_t blocks)
    {
        Cpu in;
        in.a[0] = 0xFFFF0000u | residency;
        in.d[1] = blocks;
        run(0x0085B0, in);
    }
    void release(std::uint16_t frame)
    {
        Cpu in;
        in.d[2] = frame;
        run(0x008000, in);
    }
    // Every byte of the art cache: residency words, tables and ring, state
    // and entries.
    std::vector<std::uint8_t> cache_bytes()
    {
        std::vector<std::uint8_t> b = ram.get(0xFF8000, 0x1000), e = ram.get(k_state, 16 + 50 * 30);
        b.insert(b.end(), e.begin(), e.end());
        return b;
    }
    std::uint32_t entry_of(std::uint16_t residency) { return 0xFF0000u | ram.get16(0xFF0000u | residency); }
    // Runs an opcode on `self` with D4/D5 = (x, y) and A4 at `operands`
    // (then note 1), noting the sprite-list adds.
    RunResult op(std::uint16_t code, std::vector<std::uint16_t> operands = {}, std::int16_t x = 100,
                 std::int16_t y = 100)
    {
        Script s(S);
        for (std::uint16_t w : operands) s.word(w);
        s.ops({op4::note, 1, op4::ret});
        s.plant(rom);
        Cpu in;
        in.d[4] = std::uint16_t(x);
        in.d[5] = std::uint16_t(y);
        in.a[4] = S;
        in.a[5] = self;
        in.a[6] = self;
        return run(code, in, watch());
    }
    Stops watch()
    {
        Stops st;
        st.when = [this](std::uint32_t a) {
            if (a == k_add_front || a == k_add_back || a == k_add_sorted) {
                const Cpu c = cpu_now();
                adds.push_back(Add{a, std::uint16_t(c.d[7]), c.a[0], std::uint16_t(c.d[4]), std::uint16_t(c.d[5]),
                                   std::uint16_t(c.d[6])});
            }
            return false;
        };
        return st;
    }
    bool alive()
    {
        const std::vector<std::uint32_t> l = list();
        return std::count(l.begin(), l.end(), self) == 1;
    }
    std::uint32_t self = 0;
    std::vector<Add> adds;
};

}  // namespace

// SetAnim phase $F0, rate $10: the first draw carries and runs the
// animation script's first opcode; after that every 16th draw steps. The
// frame opcodes set the resume point after their operands.
TEST_F(DrawTest, AnimationStepsOnTheCarry)
{
    Script a(k_anim);
    a.label("top").ops({anim_frame, 0x0010, anim_frame, 0x0020, op4::go_to}).rel("top");
    a.plant(rom);
    Script s(S);
    s.ops({set_anim, 0xF010}).lng(k_anim).label("loop").op(draw);
    s.plant(rom);
    ram.put32(self + 8, S);
    std::vector<std::uint16_t> shown;
    for (int i = 0; i < 34; ++i) {
        frame();
        shown.push_back(ram.get16(self + frame_w));
        run(0x007A08);
    }
    EXPECT_EQ(ram.get32(self + 8), s.at("loop"));
    std::vector<std::uint16_t> want(34, 0x0010);
    std::fill(want.begin() + 16, want.begin() + 32, 0x0020);
    EXPECT_EQ(shown, want);
    EXPECT_EQ(ram.get32(self + 12), k_anim + 4);
}

// Rate 0 never steps: SetFrame, and SetAnim with a rate of 0.
TEST_F(DrawTest, RateZeroNeverSteps)
{
    Script a(k_anim);
    a.ops({op4::note, 7, anim_frame, 0x0030});
    a.plant(rom);
    for (bool by_anim : {false, true}) {
        SCOPED_TRACE(by_anim);
        Script s(S);
        if (by_anim) s.ops({set_anim, 0x8000}).lng(k_anim);
        else s.ops({set_frame, 0x0010});
        s.label("loop").op(draw);
        s.plant(rom);
        ram.put32(self + 8, S);
        for (int i = 0; i < 300; ++i) {
            frame();
            run(0x007A08);
        }
        EXPECT_EQ(tags(), std::vector<std::uint16_t>{});
        EXPECT_EQ(ram.get32(self + 8), s.at("loop"));
    }
}

// Phase = rate = base + a draw below range, as a byte.
TEST_F(DrawTest, RandomRate)
{
    struct Case {
        std::uint16_t operand, draw;
        std::uint8_t want;
    };
    for (const Case& c : {Case{0x0008, 0xFFFF, 8}, Case{0x1008, 0x0000, 8}, Case{0x1008, 0xFFFF, 23},
                          Case{0x10FF, 0x8000, 7}}) {
        SCOPED_TRACE(c.operand);
        draws() = {c.draw};
        op(set_anim_rate_random, {c.operand});
        EXPECT_EQ(ram.get8(self + anim_phase), c.want);
        EXPECT_EQ(ram.get8(self + anim_rate), c.want);
    }
}

// The Child forms write the last child's fields, leave its resume point,
// and set N and Z of the value they stored last.
TEST_F(DrawTest, ChildFrameAnimDepthAndAttributes)
{
    const std::uint32_t child = effect(0x123456);
    Script s(S);
    s.ops({op4::note, 1, op4::ret});
    s.plant(rom);
    auto child_op = [&](std::uint16_t code, std::vector<std::uint16_t> operands) {
        Script t(S + 0x100);
        for (std::uint16_t w : operands) t.word(w);
        t.ops({op4::note, 1, op4::ret});
        t.plant(rom);
        Cpu in;
        in.a[4] = S + 0x100;
        in.a[5] = child;
        in.a[6] = self;
        in.cc("XNZVC");
        run(code, in);
        return notes().back().cpu.sr & 0x1F;
    };
    EXPECT_EQ(child_op(child_set_anim, {0x1234, 0x8000, 0x0000}), 0x08);
    EXPECT_EQ(ram.get8(child + anim_phase), 0x12);
    EXPECT_EQ(ram.get8(child + anim_rate), 0x34);
    EXPECT_EQ(ram.get32(child + 12), 0x80000000u);
    EXPECT_EQ(child_op(child_set_frame, {0x0000}), 0x04);
    EXPECT_EQ(ram.get16(child + anim_phase), 0);
    child_op(child_set_depth, {0x0007});
    EXPECT_EQ(ram.get16(child + depth), 7);
    ram.put16(child + attr, 0x8855);
    EXPECT_EQ(child_op(child_set_attr, {0xE710}), 0x08);  // ($88 AND $E7) XOR $10 = $90
    EXPECT_EQ(ram.get16(child + attr), 0x9055);
    EXPECT_EQ(ram.get32(child + 8), 0x123456u);
    EXPECT_EQ(ram.get16(self + attr), 0x2345);
    EXPECT_EQ(ram.get16(self + depth), 0);
}

// (high byte AND mask) XOR value, the low byte kept.
TEST_F(DrawTest, SetAttrMasksThenFlips)
{
    struct Case {
        std::uint16_t before, operand, after;
    };
    for (const Case& c : {Case{0x2345, 0xFF08, 0x2B45}, Case{0x2B45, 0xFF08, 0x2345}, Case{0x2845, 0xE710, 0x3045},
                          Case{0xFFFF, 0x0000, 0x00FF}}) {
        SCOPED_TRACE(c.operand);
        ram.put16(self + attr, c.before);
        const RunResult r = op(set_attr, {c.operand});
        EXPECT_EQ(ram.get16(self + attr), c.after);
        EXPECT_EQ(r.cpu.d[0] & 0xFF, c.operand & 0xFFu);
    }
    // AnimFrameAttr: the same change, then the frame and the draw.
    ram.put16(self + attr, 0x2345);
    op(anim_frame_attr, {0xFF08, 0x0010});
    EXPECT_EQ(ram.get16(self + attr), 0x2B45);
    EXPECT_EQ(ram.get16(self + frame_w), 0x0010);
    EXPECT_EQ(ram.get32(self + 12), S + 4);
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0].attributes, 0x2B45);
    EXPECT_EQ(adds[0].frame, rom_frame(0x0010));
}

// Depth 0 the front list, 1 the back list with key 0, any other value the
// sorted list with key depth - 1.
TEST_F(DrawTest, DepthPicksTheList)
{
    struct Case {
        std::uint16_t depth;
        std::uint32_t routine;
        std::uint16_t key;
    };
    for (const Case& c : {Case{0, k_add_front, 0}, Case{1, k_add_back, 0}, Case{2, k_add_sorted, 1},
                          Case{0xFFFF, k_add_sorted, 0xFFFE}}) {
        SCOPED_TRACE(c.depth);
        adds.clear();
        ram.put16(self + frame_w, 0x0010);
        op(set_depth, {c.depth});
        EXPECT_EQ(ram.get16(self + depth), c.depth);
        op(draw_frame, {}, 123, -45);
        ASSERT_EQ(adds.size(), 1u);
        EXPECT_EQ(adds[0].routine, c.routine);
        if (c.routine != k_add_front) { EXPECT_EQ(adds[0].key, c.key); }
        EXPECT_EQ(adds[0].x, 123);
        EXPECT_EQ(adds[0].y, std::uint16_t(-45));
        EXPECT_EQ(adds[0].attributes, 0x2345);
    }
    EXPECT_EQ(tags(), std::vector<std::uint16_t>(4, 1));  // SetDepth goes on; a draw ends the turn
}

// A new art is loaded whole: an entry, its blocks, one DMA entry a chunk
// and its words of budget; the effect then holds it.
TEST_F(DrawTest, DrawLoadsANewArt)
{
    ram.put16(self + frame_w, 0x0030);
    op(draw_frame);
    const std::uint32_t b = entry_of(k_res_b);
    ASSERT_NE(b, 0xFF0000u);
    EXPECT_EQ(std::int8_t(ram.get8(b)), -1);
    EXPECT_EQ(ram.get8(b + 1), 3);
    EXPECT_EQ(ram.get16(k_budget_left), 1000 - 11);
    EXPECT_EQ(ram.get16(k_free_slots), 37);
    EXPECT_EQ(ram.get16(k_write_ptr), 0x991C + 3 * 14);
    EXPECT_EQ(ram.get8(k_blocks_avail), 5);
    EXPECT_EQ(ram.get16(self + held), 0x0030);
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0].frame, rom_frame(0x0030));
    EXPECT_TRUE(art_cache_consistent(ram));
}

// Art held by another object, or resident and idle: no DMA, one more use;
// an idle entry leaves the free counts. Frames of the same art as the held
// one touch no cache byte.
TEST_F(DrawTest, DrawTakesAResidentArtWithoutAnUpload)
{
    for (bool idle : {false, true}) {
        SCOPED_TRACE(idle);
        SetUp();
        hold(k_res_c, 1);
        if (idle) release(0x0040);
        const std::uint32_t c = entry_of(k_res_c);
        const std::uint8_t blocks = ram.get8(k_blocks_avail), entries = ram.get8(k_entries_avail);
        ram.put16(self + frame_w, 0x0040);
        op(draw_frame);
        EXPECT_EQ(std::int8_t(ram.get8(c)), idle ? -1 : -2);
        EXPECT_EQ(ram.get16(k_write_ptr), 0x991C);
        EXPECT_EQ(ram.get16(k_budget_left), 1000);
        EXPECT_EQ(ram.get8(k_blocks_avail), idle ? blocks - 1 : blocks);
        EXPECT_EQ(ram.get8(k_entries_avail), idle ? entries - 1 : entries);
        EXPECT_EQ(ram.get16(self + held), 0x0040);
        EXPECT_TRUE(art_cache_consistent(ram));
    }
    // $10 and $20 share art A: switching between them changes only +32.
    ram.put16(self + frame_w, 0x0010);
    op(draw_frame);
    const std::vector<std::uint8_t> before = cache_bytes();
    ram.put16(self + frame_w, 0x0020);
    op(draw_frame);
    EXPECT_EQ(ram.get16(self + held), 0x0020);
    EXPECT_EQ(cache_bytes(), before);
}

// The last holder's release frees the entry's blocks and the entry and
// appends it to the ring only when no ring slot names it yet; a release of
// an art with no user leaves its count at 0.
TEST_F(DrawTest, DrawReleasesTheHeldArt)
{
    struct Case {
        const char* name;
        int other_users;  // besides the effect (-1: the effect does not hold it either)
        bool in_ring;
        std::int8_t users_after;
        bool appended;
    };
    const Case cases[] = {
        {"last holder, no ring slot", 0, false, 0, true},
        {"last holder, ring slot kept", 0, true, 0, false},
        {"another holder left", 1, false, -1, false},
        {"no holder", -1, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.in_ring) {
            hold(k_res_c, 1);
            release(0x0040);
        }
        for (int i = 0; i < c.other_users + 1; ++i) hold(k_res_c, 1);
        const std::uint32_t e = entry_of(k_res_c);
        const std::uint16_t ring_write = ram.get16(k_state);
        const std::uint8_t blocks = ram.get8(k_blocks_avail), entries = ram.get8(k_entries_avail);
        ram.put16(self + held, 0x0040).put16(self + frame_w, 0x0010);
        op(draw_frame);
        EXPECT_EQ(std::int8_t(ram.get8(e)), c.users_after);
        const bool freed = c.other_users == 0;
        // Art A's load took one block and one entry.
        EXPECT_EQ(ram.get8(k_blocks_avail), blocks - 1 + (freed ? 1 : 0));
        EXPECT_EQ(ram.get8(k_entries_avail), entries - 1 + (freed ? 1 : 0));
        EXPECT_EQ(ram.get16(k_state), c.appended ? std::uint16_t(ring_write + 2) : ring_write);
        if (c.appended) { EXPECT_EQ(ram.get16(0xFF0000u | ring_write), std::uint16_t(e)); }
        EXPECT_EQ(ram.get16(self + held), 0x0010);
        if (c.other_users >= 0) { EXPECT_TRUE(art_cache_consistent(ram)); }
    }
}

// A load that does not fit this frame puts back every count it touched and
// draws the held frame; +32 and the cache stay as they were.
TEST_F(DrawTest, ARefusedLoadDrawsTheHeldFrame)
{
    struct Case {
        const char* name;
        std::int16_t budget, slots;
        int other_blocks, other_entries;
    };
    const Case cases[] = {
        {"budget 10 for 8 words in 3 chunks", 10, 40, 0, 0},
        {"two DMA entries for 3 chunks", 1000, 2, 0, 0},
        {"two blocks for 3 chunks", 1000, 40, 5, 0},
        {"no entry", 1000, 40, 0, 49},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Cpu init;
        init.d[1] = c.other_entries ? 60 : 8;
        run(0x008514, init);
        hold(k_res_a, 1);  // the effect's frame $10
        if (c.other_blocks) hold(0x8300, std::uint8_t(c.other_blocks));
        for (int i = 0; i < c.other_entries; ++i) hold(std::uint16_t(0x8400 + 2 * i), 1);
        ram.put16(k_budget_left, std::uint16_t(c.budget)).put16(k_free_slots, std::uint16_t(c.slots));
        ram.put16(self + held, 0x0010).put16(self + frame_w, 0x0030);
        const std::vector<std::uint8_t> before = cache_bytes(), dma = ram.get(0xFF9916, 6);
        op(draw_frame, {}, 7, 8);
        EXPECT_EQ(cache_bytes(), before);
        EXPECT_EQ(ram.get(0xFF9916, 6), dma);
        EXPECT_EQ(ram.get16(self + held), 0x0010);
        ASSERT_EQ(adds.size(), 1u);
        EXPECT_EQ(adds[0].frame, rom_frame(0x0010));
        EXPECT_TRUE(art_cache_consistent(ram));
    }
}

// The cull windows: CullOrigin + 0..367 (widened by L and R) across, +0..271
// down (SidesBelow: anything above passes); KillOutside's bounds relative
// to the camera, inclusive. A kill frees the effect; a survivor is drawn.
TEST_F(DrawTest, CullKills)
{
    struct Case {
        std::uint16_t code;
        int widen;
        std::int16_t x, y;
        bool lives;
    };
    const std::vector<std::uint16_t> box = {0xFFF0, 336, 0xFFF0, 240};
    const Case cases[] = {
        {draw_kill_off_screen, 0, 1100, 371, true},  {draw_kill_off_screen, 0, 1100, 372, false},
        {draw_kill_off_screen, 0, 1100, 99, false},  {draw_kill_sides_below, 0, 1100, 99, true},
        {draw_kill_sides_below, 0, 1100, -30000, true}, {draw_kill_sides_below, 0, 1100, 372, false},
        {draw_kill_off_screen, 0, 1000, 200, true},  {draw_kill_off_screen, 0, 1367, 200, true},
        {draw_kill_off_screen, 0, 999, 200, false},  {draw_kill_sides_below, 0, 1368, 200, false},
        {draw_kill_off_screen, 40, 960, 200, true},  {draw_kill_sides_below, 40, 1407, 200, true},
        {draw_kill_off_screen, 40, 959, 200, false}, {draw_kill_sides_below, 40, 1408, 200, false},
        {draw_kill_outside, 0, 336, 240, true},      {draw_kill_outside, 0, 337, 240, false},
        {draw_kill_outside, 0, -16, -16, true},      {draw_kill_outside, 0, -17, 0, false},
        {draw_kill_outside, 0, 0, 241, false},       {draw_kill_outside, 40, 337, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code << std::dec << " " << c.widen << " at " << c.x
                                        << "," << c.y);
        SetUp();
        hooks.win_left = hooks.win_right = c.widen;
        ram.put16(k_cull_x, 1000).put16(k_cull_y, 100).put32(k_camera_x, 0x0000FFFF).put32(k_camera_y, 0);
        ram.put16(self + frame_w, 0x0010);
        op(c.code, c.code == draw_kill_outside ? box : std::vector<std::uint16_t>{}, c.x, c.y);
        EXPECT_EQ(alive(), c.lives);
        EXPECT_EQ(adds.size(), c.lives ? 1u : 0u);
    }
}

// The OrClear forms kill while the hold timer runs, wherever the effect
// is, and otherwise act as their plain forms.
TEST_F(DrawTest, OrClearKillsWhileTheHoldTimerRuns)
{
    const std::vector<std::uint16_t> box = {0xFFF0, 336, 0xFFF0, 240};
    for (std::uint16_t code : {draw_kill_sides_below_or_clear, draw_kill_outside_or_clear,
                               draw_kill_off_screen_or_clear}) {
        for (std::uint16_t timer : {0, 1}) {
            SCOPED_TRACE(testing::Message() << std::hex << code << " timer " << timer);
            SetUp();
            ram.put16(k_cull_x, -24).put16(k_cull_y, -24).put32(k_camera_x, 0).put32(k_camera_y, 0);
            ram.put16(k_hold_timer, timer).put16(self + frame_w, 0x0010);
            op(code, code == draw_kill_outside_or_clear ? box : std::vector<std::uint16_t>{}, 160, 112);
            EXPECT_EQ(alive(), timer == 0);
            EXPECT_EQ(adds.size(), timer == 0 ? 1u : 0u);
        }
    }
}
