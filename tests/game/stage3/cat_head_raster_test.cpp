// The cat-head boss's picture placement and raster effects: the frame's
// plane A words and the jump to the installed raster, the Start routines
// and their V-int hooks, the raster driver's natives, and the tables the
// sway, curtain and fall rasters fill through the real fills.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "qz_routines.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

// These routines have empty bodies. The tests only stop on entry to these addresses: frame_with
// stops at the two installs, and the Start and hook cases stop at the installs and uploads.
QZ_ROUTINE(0x00B1A4, HInt_InstallVScrollB, (u32* d7, u32* a0, u32* a1)) { (void)d7, (void)a0, (void)a1; }
QZ_ROUTINE(0x00B1AE, HInt_InstallVScrollA, (u32* d7, u32* a0, u32* a1)) { (void)d7, (void)a0, (void)a1; }
QZ_ROUTINE(0x00AF8C, VInt_ScrollLinesColumns, (u32 a0, u32 a2)) { (void)a0, (void)a2; }
QZ_ROUTINE(0x00AFBE, VInt_ScrollPlanesRaster, (u32 a0, u32 a1)) { (void)a0, (void)a1; }

namespace {

constexpr std::uint32_t k_frame_scroll = 0x03B91E, k_vm2_enter = 0x0007FE;
// k_fn holds the long the frame scroll jumps through. Each Start routine writes its raster's entry
// into it.
constexpr std::uint32_t k_fn = 0xFFFFF4F4, k_curtain_line = 0xFFFFF4F8, k_fall_depth = 0xFFFFF4FA;
constexpr std::uint32_t k_pos_x = 0xFFFFF4FC, k_pos_y = 0xFFFFF4FE, k_bend = 0xFFFFF500, k_phase = 0xFFFFF504;
constexpr std::uint32_t k_pivot_x = 0xFFFFF506, k_pivot_y = 0xFFFFF508;
constexpr std::uint32_t k_plane_a_h = 0xFFFFDFB2, k_plane_a_v = 0xFFFFDFB6, k_plane_b_v = 0xFFFFDFB8;
constexpr std::uint32_t k_view_x = 0xFFFFDFF0, k_view_y = 0xFFFFDFF4, k_shake = 0xFFFFE016;
constexpr std::uint32_t k_mode = 0xFFFFE55A, k_custom = 0xFFFFE55C, k_raster_next = 0xFFFFE554;
constexpr std::uint32_t k_lines_a = 0xFFFFE1D2, k_columns = 0xFFFF9000, k_table = 0xFFFF8000;
constexpr std::uint32_t k_tint3 = 0xFFFFF4D3;
constexpr std::uint32_t k_driver = 0xFFFF8400, k_motion = 0xFFFF8500;

// The camera is at (0x30, 0x20) in the high words of the view longs, and the boss is at (170, 90).
// These numbers feed every plane A and table expectation below.
class CatHeadRasterTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        ram.put32(k_view_x, 0x00300000).put32(k_view_y, 0x00200000);
        ram.put16(k_pos_x, 170).put16(k_pos_y, 90);
        // Only the low word of k_table fits the pointer word. The curtain and fall checks then
        // read their 224 lines from k_table.
        ram.put16(k_raster_next, std::uint16_t(k_table));
    }
    std::vector<std::int16_t> words(std::uint32_t at, int n) const
    {
        std::vector<std::int16_t> w;
        // Each value is read as a signed 16-bit word, so negative scrolls compare directly with
        // negative expectations.
        for (int i = 0; i < n; ++i) w.push_back(std::int16_t(ram.get16(at + 2 * std::uint32_t(i))));
        return w;
    }
    // A frame with the raster installed by the Start routine.
    void frame_with(std::uint32_t start)
    {
        // The Start routine runs until it reaches either install entry. The sway Start reaches
        // neither and runs to its return. One frame scroll then runs whatever raster the Start
        // left in k_fn.
        run(start, {}, stop_when([](std::uint32_t a) { return a == 0x00B1A4 || a == 0x00B1AE; }));
        run(k_frame_scroll);
    }
};

}  // namespace

TEST_F(CatHeadRasterTest, FrameScrollPlacesPlaneAThenRunsTheRaster)
{
    // Every plane scroll word up to the view is filled with 0x5A5A, so any write the frame scroll
    // makes shows in the comparison below.
    for (std::uint32_t a = 0xFFFFDFB2; a < 0xFFFFDFF0; a += 2) ram.put16(a, 0x5A5A);
    std::vector<std::uint16_t> before;
    // This snapshots all of RAM from $FFFF0000 upward. The loop ends when the address wraps to 0,
    // and the word index is the low address word halved.
    for (std::uint32_t a = 0xFFFF0000; a != 0; a += 2) before.push_back(ram.get16(a));
    run(k_frame_scroll);
    // The horizontal word is boss X plus camera X less 160: 170 + 48 - 160 = 58.
    EXPECT_EQ(ram.get16(k_plane_a_h), 170 + 0x30 - 160);
    // The vertical word is camera Y plus 104 less boss Y: 32 + 104 - 90 = 46.
    EXPECT_EQ(ram.get16(k_plane_a_v), 0x20 + 104 - 90);
    int changed = 0;  // below the test stack
    for (std::uint32_t a = 0xFFFF0000; a < 0xFFFFFD00; a += 2) changed += ram.get16(a) != before[(a & 0xFFFF) / 2];
    EXPECT_EQ(changed, 2);

    ram.put32(k_fn, 0xAA03BCFC);  // only the low 24 bits name the routine
    // Reaching 0x03BCFC, the raster the fall Start installs, shows that the scroll jumps through
    // k_fn.
    const RunResult r = run(k_frame_scroll, {}, stop_at(0x03BCFC));
    EXPECT_EQ(r.end, End::address);
}

TEST_F(CatHeadRasterTest, StartsInstallTheRasterAndTheirHooksSwitchTheMode)
{
    // Each case gives the Start's entry, the raster it leaves in k_fn, the V-int hook it leaves in
    // k_custom, and the install it reaches (0 means it returns). It also gives the mode the hook
    // sets, the register-11 word the hook writes, and the upload routine the hook goes on to.
    struct Case {
        std::uint32_t start, fn, hook, install;
        std::uint16_t mode, reg11;
        std::uint32_t upload;
    } cases[] = {
        {0x03BB88, 0x03BBBC, 0x03BBAC, 0, 44, 0x8B07, 0x00AF8C},
        {0x03BC3A, 0x03BC66, 0x03BC56, 0x00B1A4, 60, 0x8B03, 0x00AFBE},
        {0x03BCD0, 0x03BCFC, 0x03BCEC, 0x00B1AE, 60, 0x8B03, 0x00AFBE},
    };
    for (const Case& c : cases) {
        // The pivot is cleared per case, so the sway Start's 160/104 can only come from its own
        // write.
        ram.put16(k_pivot_x, 0).put16(k_pivot_y, 0);
        const RunResult r = run(c.start, {}, c.install ? stop_at(c.install) : Stops{});
        EXPECT_EQ(r.end, c.install ? End::address : End::returned) << std::hex << c.start;
        EXPECT_EQ(ram.get32(k_fn), c.fn);
        EXPECT_EQ(ram.get16(k_mode), 4);
        EXPECT_EQ(ram.get32(k_custom), c.hook);
        if (!c.install) {
            EXPECT_EQ(ram.get16(k_pivot_x), 160);
            EXPECT_EQ(ram.get16(k_pivot_y), 104);
        }
        Cpu in;
        // A0 is the VDP control port. The hook's register write therefore shows in port_lines() as
        // one W16 line.
        in.a[0] = 0xC00004;
        const RunResult h = run(c.hook, in, stop_at(c.upload));
        EXPECT_EQ(h.end, End::address);
        EXPECT_EQ(ram.get16(k_mode), c.mode);
        char line[32];
        std::snprintf(line, sizeof line, "W16 C00004 %04X\n", c.reg11);
        EXPECT_EQ(port_lines(), line);
    }
}

TEST_F(CatHeadRasterTest, DriverNativesPublishItsPosition)
{
    ram.put32(k_driver + 62, 0x00107FFF).put32(k_driver + 66, 0xFFD80000);  // X 16.5, Y -40
    Cpu in;
    in.a[6] = k_driver;
    // Each native ends by entering VM2 with the script address to go on at on top of the stack.
    RunResult r = run(0x03B96E, in, stop_at(k_vm2_enter));
    EXPECT_EQ(std::int16_t(ram.get16(k_curtain_line)), -40);
    EXPECT_EQ(ram.get32(r.cpu.a[7]), 0x03B978u);
    r = run(0x03BAF8, in, stop_at(k_vm2_enter));
    // The fall depth is Y negated: -(-40) = 40.
    EXPECT_EQ(std::int16_t(ram.get16(k_fall_depth)), 40);
    EXPECT_EQ(ram.get32(r.cpu.a[7]), 0x03BB06u);
    r = run(0x03BA5C, in, stop_at(k_vm2_enter));
    // The bend is Y shifted right by 4 with the sign kept: -40.0 / 16 = -2.5, which is $FFFD8000.
    EXPECT_EQ(ram.get32(k_bend), 0xFFFD8000u);
    EXPECT_EQ(ram.get16(k_phase), 0x41FF);  // (X >> 6) low word: (16.5 mod 64) x 1024, less the dropped bits
    EXPECT_EQ(ram.get32(r.cpu.a[7]), 0x03BA74u);
    ram.put32(k_driver + 62, 0x00AA0000).put32(k_driver + 66, 0x00BB0000);
    r = run(0x03B2AA, in, stop_at(k_vm2_enter));
    EXPECT_EQ(ram.get16(k_pos_x), 0xAA);
    EXPECT_EQ(ram.get16(k_pos_y), 0xBB);
    EXPECT_EQ(ram.get32(r.cpu.a[7]), 0x03B2BAu);
}

TEST_F(CatHeadRasterTest, SettleStepsTowardTheOriginAndStopsThere)
{
    struct Case {
        std::int32_t x, y, x2, y2;
        std::uint32_t moving;
    } cases[] = {
        {0x50000, -0x50000, 0x30000, -0x30000, 1}, {0x10000, -0x08000, 0, 0, 0},
        {0, 0x30000, 0, 0x10000, 1}, {-0x20000, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ram.put32(k_driver + 62, std::uint32_t(c.x)).put32(k_driver + 66, std::uint32_t(c.y));
        // Both speeds are 2.0 in 16.16. Each axis steps toward 0 by that much and stops at 0
        // rather than crossing it: 1.0 and -0.5 land on 0.
        ram.put32(k_motion + 32, 0x20000).put32(k_motion + 40, 0x20000);
        Cpu in;
        in.a[3] = k_motion;
        in.a[6] = k_driver;
        const RunResult r = run(0x03BAB4, in);
        EXPECT_EQ(std::int32_t(ram.get32(k_driver + 62)), c.x2) << c.x;
        EXPECT_EQ(std::int32_t(ram.get32(k_driver + 66)), c.y2) << c.y;
        EXPECT_EQ(r.cpu.d[4], std::uint32_t(c.x2));
        EXPECT_EQ(r.cpu.d[5], std::uint32_t(c.y2));
        // D0 is 1 only while an axis is still off 0 after the step. For example, y = 3.0 leaves
        // 1.0, so D0 stays 1.
        EXPECT_EQ(r.cpu.d[0], c.moving);
    }
}

TEST_F(CatHeadRasterTest, SwayShearsLinesAndColumnsAndBendsTheInnerColumns)
{
    ram.put32(k_bend, 0x00020000);  // o = 2.0
    ram.put16(k_phase, 0);
    frame_with(0x03BB88);
    // The plain column value is camera Y plus 104 less boss Y, which is 46.
    const std::int16_t v = std::int16_t(0x20 + 104 - 90);
    EXPECT_EQ(words(k_lines_a, 224), std::vector<std::int16_t>(224, 0));
    // The bends: W = 2, 5, 9.5, 16.25, ... pairs from the middle outward.
    std::vector<std::int16_t> cols = words(k_columns, 20);
    EXPECT_EQ(cols[0], v);
    EXPECT_EQ(cols[19], v);
    // The middle pair, columns 9 and 10, takes the first bend of 2. Columns 8 and 11 take 5, and
    // column 12 takes 9, because 9.5 is truncated.
    EXPECT_EQ(cols[10], v + 2);
    EXPECT_EQ(cols[9], v + 2);
    EXPECT_EQ(cols[11], v + 5);
    EXPECT_EQ(cols[8], v + 5);
    EXPECT_EQ(cols[12], v + 9);
    // The next 20 column words keep the camera's Y word, 0x20, with no bend.
    EXPECT_EQ(words(k_columns + 40, 20), std::vector<std::int16_t>(20, 0x20));

    ram.put32(k_bend, 0).put16(k_phase, 0x4000);
    run(k_frame_scroll);
    EXPECT_EQ(ram.get16(k_lines_a), 26);
    EXPECT_EQ(std::int16_t(ram.get16(k_lines_a + 2 * 223)), -30);
    // No bend: the columns are the plain ramp, V less s x (16 c - 160) / 65536.
    cols = words(k_columns, 20);
    // Column 0: 16384 x (0 - 160) / 65536 = -40, so the column is v + 40.
    EXPECT_EQ(cols[0], std::int16_t(v + 40));
    // Column 19: 16 x 19 - 160 = 144, and -16384 x 144 >> 16 = -36, giving v - 36 = 10.
    EXPECT_EQ(cols[19], std::int16_t(v + ((-16384 * (16 * 19 - 160)) >> 16)));
}

TEST_F(CatHeadRasterTest, CurtainSqueezesPlaneBRowsAboveItsEdge)
{
    // This is a marker word just past the 224-line table (224 x 2 = 448), which no raster may
    // overwrite.
    ram.put16(k_table + 448, 0x7777);
    // An edge at or above the top squeezes nothing, so every line keeps the camera's Y word.
    for (std::int16_t line : {0, -5}) {
        ram.put16(k_curtain_line, std::uint16_t(line));
        frame_with(0x03BC3A);
        EXPECT_EQ(words(k_table, 224), std::vector<std::int16_t>(224, 0x20)) << line;
    }
    // An edge at 300 gives the same table as an edge at 192, so the squeezed rows stop after 192
    // lines.
    for (std::int16_t line : {192, 300}) {
        ram.put16(k_curtain_line, std::uint16_t(line));
        frame_with(0x03BC3A);
        // Step 0: line m shows plane row 240 + m, unscaled.
        std::vector<std::int16_t> want(192, 240);
        want.resize(224, 0x20);
        EXPECT_EQ(words(k_table, 224), want) << line;
    }
    // A shake of 2 lines: 190 ramp lines, q = 258, step 2/256 a line, from
    // row 240 plus a little over half a line.
    ram.put16(k_curtain_line, 192).put32(k_shake, 0x00020000);
    // Only a frame scroll runs here, so the curtain raster installed by the last frame_with is
    // still in place.
    run(k_frame_scroll);
    const std::vector<std::int16_t> shaken = words(k_table, 224);
    EXPECT_EQ(shaken[0], 240);
    EXPECT_EQ(shaken[63], 240);
    EXPECT_EQ(shaken[64], 241);
    EXPECT_EQ(shaken[189], 241);
    EXPECT_EQ(shaken[190], 0x20);
    EXPECT_EQ(ram.get16(k_table + 448), 0x7777);
}

TEST_F(CatHeadRasterTest, FallBlanksTheTopAndSqueezesTheRest)
{
    const std::int16_t v = std::int16_t(0x20 + 104 - 90);
    auto lines = [](std::vector<std::pair<int, std::int16_t>> runs) {
        std::vector<std::int16_t> w;
        for (auto [n, value] : runs) w.insert(w.end(), std::size_t(n), value);
        return w;
    };
    std::vector<std::int16_t> blank;
    // The top 170 lines are blanked: line m takes -(m + 1).
    for (int m = 0; m < 170; ++m) blank.push_back(std::int16_t(-(m + 1)));

    struct Case {
        std::int16_t depth;
        std::vector<std::int16_t> want;
        std::uint8_t tint;
    };
    // Depths 170 and 171 both show 189 lines at the plain value, then 224 for the remaining 35
    // lines.
    std::vector<std::int16_t> deep = lines({{189, v}, {35, 224}});
    std::vector<std::int16_t> zero = blank;
    zero.resize(224, 224);
    std::vector<std::int16_t> up = blank;
    up.push_back(19);
    up.push_back(106);
    up.resize(224, 224);
    const Case cases[] = {{0, zero, 0}, {170, deep, 0}, {171, deep, 0}, {-1, up, 0xFE}};
    ram.put16(k_table + 448, 0x7777);
    for (const Case& c : cases) {
        ram.put16(k_fall_depth, std::uint16_t(c.depth));
        // The tint bytes are reset for each case. Only depth -1 leaves 0xFE in them, and every
        // other depth leaves 0.
        ram.put8(k_tint3, 0x11).put8(k_tint3 + 1, 0x11).put8(k_tint3 + 2, 0x11);
        frame_with(0x03BCD0);
        EXPECT_EQ(words(k_table, 224), c.want) << c.depth;
        EXPECT_EQ(ram.get8(k_tint3), c.tint);
        EXPECT_EQ(ram.get8(k_tint3 + 2), c.tint);
        // In every case plane B's vertical word is the camera's Y word.
        EXPECT_EQ(ram.get16(k_plane_b_v), 0x20);
    }
    EXPECT_EQ(ram.get16(k_table + 448), 0x7777);
}
