// In-between pictures drawn from the captures: when there is a picture,
// where matched sprites and moving scroll are drawn at a fraction of the
// frame, that drawing leaves the machine as it was, the self tests, dumps
// and the present log of a benchmark run. Switches read once are set by the
// test that needs them; the fixture removes them and has them read again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iomanip>
#include <sstream>
#include <memory>
#include <string>

#include "tests/enhance/hf_fixture.h"
#include "tests/support/rom_builder.h"

namespace {

using vt::test::HfTest;
using vt::test::Spr;

constexpr std::uint32_t k_obj = 0xFFAD54;

bool same_rows(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int width, int rows)
{
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x)
            if (a[std::size_t(y) * 512 + std::size_t(x)] != b[std::size_t(y) * 512 + std::size_t(x)]) return false;
    return true;
}

// Every horizontal scroll word of plane A (per-line table at $AC00).
void scroll_a(int value)
{
    for (int y = 0; y < 224; ++y)
        kvdp_store_vram_word(&g_machine.vdp, vt::test::k_hscroll + 4 * std::uint32_t(y), std::uint16_t(value));
}

TEST_F(HfTest, NoPictureWithoutAFinishedFrame)
{
    std::vector<std::uint32_t> out;
    EXPECT_FALSE(between(out, 0.5));  // no capture yet
    logic({{0x9000, k_obj, 100, 50}});
    EXPECT_FALSE(between(out, 0.5));  // the latest was already presented
    hf_invalidate();
    EXPECT_FALSE(between(out, 0.5));
}

TEST_F(HfTest, LatestFrameAloneIsRedrawnPixelForPixel)
{
    logic({{0x9000, k_obj, 100, 50}}, false);
    std::vector<std::uint32_t> out;
    // Another height than the framebuffer's: every line is rendered.
    ASSERT_TRUE(between(out, 1.0, 200));
    EXPECT_TRUE(same_rows(out, framebuffer(), 320, 200));
    ASSERT_TRUE(between(out, 0.5));
    EXPECT_TRUE(same_rows(out, framebuffer(), 320, 224));
}

TEST_F(HfTest, MatchedSpritesMoveBackByTheRestOfTheirMotion)
{
    struct Case {
        int moved;  // x in R_k minus x in R_(k-1)
        double t;
        int drawn;  // x drawn minus x in R_k
    } cases[] = {{10, 0.5, -5}, {10, 0.75, -3}, {1, 0.75, 0}, {-10, 0.5, 5}, {-10, 0.75, 3}, {10, 1.0, 0}};
    for (const Case& c : cases) {
        hf_reset_for_test();
        logic({{0x9000, k_obj, 100, 50}});
        logic({{0x9000, k_obj, 100 + c.moved, 50}}, false);
        std::vector<std::uint32_t> out;
        ASSERT_TRUE(between(out, c.t, 200));  // rendered: not a copy of R_k
        const std::vector<std::uint32_t> fb = framebuffer();
        EXPECT_EQ(white_x(fb, 52), 100 + c.moved);
        EXPECT_EQ(white_x(out, 52), 100 + c.moved + c.drawn) << c.moved << " at " << c.t;
        ASSERT_TRUE(between(out, c.t));  // lines copied where nothing moved
        EXPECT_EQ(white_x(out, 52), 100 + c.moved + c.drawn) << c.moved << " at " << c.t;
        EXPECT_TRUE(same_rows(out, fb, 320, 48));  // above the sprite: R_k
    }
}

TEST_F(HfTest, UnmatchedSpritesStayWhereTheyAre)
{
    logic({{0x9000, k_obj, 100, 50}, {0x9010, 0xFFAE00, 100, 90}});
    // Unowned, new (a key not seen before) and snapped (a jump of 60).
    logic({{0x9020, 0, 140, 30}, {0x9030, 0xFFB000, 140, 70}, {0x9000, k_obj, 160, 50}}, false);
    ASSERT_EQ(tag(0).cls, hf_unowned);
    ASSERT_EQ(tag(1).cls, hf_new);
    ASSERT_EQ(tag(2).cls, hf_snapped);
    std::vector<std::uint32_t> out;
    ASSERT_TRUE(between(out, 0.5, 200));
    EXPECT_TRUE(same_rows(out, framebuffer(), 320, 200));
    EXPECT_EQ(g_enh.sprites, 3u);
    EXPECT_EQ(g_enh.sprites_matched, 0u);
}

// Plane A's scroll, horizontal (every line's word) or vertical.
void set_scroll(bool vertical, int value)
{
    if (vertical)
        g_machine.vdp.vsram[0] = std::uint16_t(value);
    else
        scroll_a(value);
}

// The picture of the machine's state with plane A's scroll at a value.
std::vector<std::uint32_t> scrolled_to(bool vertical, int value)
{
    set_scroll(vertical, value);
    std::vector<std::uint32_t> pic(512 * 480);
    std::uint8_t idx[k_kvdp_max_width];
    auto copy = std::make_unique<KVDP>(g_machine.vdp);
    for (int y = 0; y < 224; ++y) {
        const int n = kvdp_render_scanline(copy.get(), y, idx);
        for (int x = 0; x < n; ++x) pic[std::size_t(y) * 512 + std::size_t(x)] = nm_palette()[idx[x]];
    }
    return pic;
}

TEST_F(HfTest, ScrollMovesBackWithinSixtyFourPixelsAcrossTheWrap)
{
    struct Case {
        bool vertical;
        int before, now;
        int drawn;  // the scroll the picture at t = 0.5 shows
    } cases[] = {
        {false, 0, 64, 32}, {false, 0, 65, 65},  // a change of 65 is a cut
        {false, 508, 4, 0},                      // +8 across the 512-pixel plane's wrap
        {false, 4, 508, 0},                      // -8 the other way
        {false, 100, 100, 100},
        {true, 0, 20, 10},  {true, 250, 6, 0},   // the 256-pixel plane's height
        {true, 0, 100, 100},
    };
    for (const Case& c : cases) {
        hf_reset_for_test();
        set_scroll(c.vertical, c.before);
        logic({});
        set_scroll(c.vertical, c.now);
        logic({}, false);
        const std::vector<std::uint32_t> expected = scrolled_to(c.vertical, c.drawn);
        set_scroll(c.vertical, c.now);
        std::vector<std::uint32_t> out;
        ASSERT_TRUE(between(out, 0.5));
        EXPECT_TRUE(same_rows(out, expected, 320, 224)) << c.vertical << ": " << c.before << " -> " << c.now;
    }
}

TEST_F(HfTest, ScrollStatisticsOfPicturesWithLineScroll)
{
    struct Case {
        bool per_line;  // the scroll differs from line to line
        int before, now;
        std::uint64_t frames, interpolated, static_frames;
    } cases[] = {
        {false, 0, 10, 0, 0, 0},  // one scroll for the whole picture: not counted
        {true, 0, 10, 1, 1, 0},   {true, 0, 100, 1, 0, 0},  // moved; a cut
        {true, 5, 5, 0, 0, 1},
    };
    for (const Case& c : cases) {
        hf_reset_for_test();
        g_enh = EnhCounters{};
        for (int frame_of_pair = 0; frame_of_pair < 2; ++frame_of_pair) {
            const int shift = frame_of_pair == 0 ? c.before : c.now;
            for (int y = 0; y < 224; ++y)
                kvdp_store_vram_word(&g_machine.vdp, vt::test::k_hscroll + 4 * std::uint32_t(y),
                                     std::uint16_t(shift + (c.per_line ? y / 8 : 0)));
            logic({}, frame_of_pair == 0);
        }
        std::vector<std::uint32_t> out;
        ASSERT_TRUE(between(out, 0.5));
        const bool counted = c.frames + c.static_frames != 0;
        ASSERT_EQ(g_enh.scroll_count, counted ? 1 : 0) << c.per_line << " " << c.now;
        if (!counted) continue;
        EXPECT_EQ(g_enh.scroll[0].section, 0x1100);
        EXPECT_EQ(g_enh.scroll[0].frames, c.frames) << c.now;
        EXPECT_EQ(g_enh.scroll[0].interpolated, c.interpolated) << c.now;
        EXPECT_EQ(g_enh.scroll[0].static_frames, c.static_frames) << c.now;
    }
}

TEST_F(HfTest, NameTableChangesFollowTheirPlanesScroll)
{
    // Plane A scrolls down 20 pixels; on line 100 of R_k the wide view puts
    // a white cell in plane row 14, which R_k never shows (line 100 shows
    // row 15 by then). Drawn half-way, the change is replayed 10 lines
    // later, so the half-way picture does not show it early either.
    g_machine.vdp.vsram[0] = 0;
    logic({});
    g_machine.vdp.vsram[0] = 20;
    const std::uint32_t cell = vt::test::k_plane_a + 2 * (14 * 64 + 5) + 1;
    const std::uint8_t was = g_machine.vdp.vram[cell];
    hf_display_begin();
    for (int y = 0; y < 224; ++y) {
        if (y == 100) {
            g_machine.vdp.vram[cell] = 0x01;
            hf_display_vram(cell);
        }
        hf_display_line(y);
        render_line(y);
    }
    hf_display_end();
    g_machine.vdp.vram[cell] = was;
    std::vector<std::uint32_t> out;
    ASSERT_TRUE(between(out, 0.5));
    const std::vector<std::uint32_t> expected = scrolled_to(true, 10);
    EXPECT_TRUE(same_rows(out, expected, 320, 224));
    for (int y = 0; y < 224; ++y) EXPECT_NE(white_x(out, y), 40) << y;
}

TEST_F(HfTest, InterlacedFrameHasTwiceTheLines)
{
    g_machine.vdp.regs[12] = 0x87;  // 40 cells, interlace mode 2
    logic({{0x9000, k_obj, 100, 50}});
    logic({{0x9000, k_obj, 110, 50}}, false);
    int stride = 0, w = 0, h = 0;
    nm_framebuffer(&stride, &w, &h);
    ASSERT_EQ(h, 448);
    std::vector<std::uint32_t> out;
    ASSERT_TRUE(between(out, 1.0));
    EXPECT_TRUE(same_rows(out, framebuffer(), 320, 448));
}

TEST_F(HfTest, DrawingLeavesTheMachineAsItWas)
{
    g_opt.unlimited_sprites = 1;
    spr_host_power_on();
    const SprHostPiece host[1] = {{200, 0, 0, 1, 300}};
    spr_host_table_built(host, 1, 0);
    spr_host_table_sent();
    scroll_a(0);
    logic({{0x9000, k_obj, 100, 50}});
    scroll_a(20);
    logic({{0x9000, k_obj, 120, 60}}, false);
    auto before = std::make_unique<KVDP>(g_machine.vdp);
    const int hosts = kvdp_host_sat_count();
    std::vector<std::uint32_t> out;
    ASSERT_TRUE(between(out, 0.5));
    EXPECT_EQ(std::memcmp(before.get(), &g_machine.vdp, k_kvdp_state_bytes), 0);
    EXPECT_EQ(kvdp_host_sat_count(), hosts);
    EXPECT_EQ(g_enh.sprites_matched, 1u);
}

TEST_F(HfTest, PlantedFaultChangesTheLastVramByte)
{
    setenv("HF_PLANT_VDP", "1", 1);
    logic({});
    logic({}, false);
    const std::uint8_t was = g_machine.vdp.vram[0xFFFF];
    std::vector<std::uint32_t> out;
    ASSERT_TRUE(between(out, 0.5));
    EXPECT_EQ(g_machine.vdp.vram[0xFFFF], std::uint8_t(was + 1));
}

TEST_F(HfTest, SelfTestsFindNoDifferenceAndReportAtExit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("HF_SELFTEST", "1", 1);
    EXPECT_EXIT(
        {
            scroll_a(0);
            logic({{0x9000, k_obj, 100, 50}, {0x9010, 0, 10, 10}});
            scroll_a(6);
            logic({{0x9000, k_obj, 110, 54}, {0x9010, 0, 10, 10}}, false);
            std::vector<std::uint32_t> out;
            for (double t : {0.25, 0.5, 0.75}) between(out, t);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "\\[hf\\] selftest: 3 frames redrawn, 0 differ from R_k; sprites unowned 3, new 0, snapped 0\n"
        "\\[hf\\] selftest: 3 frames in between drawn line by line, 0 differ from the copied-line draw\n"
        "\\[hf\\] tags: unowned nodes 2, walks 2, displays 2 \\(tagged 2\\), gameplay 2 \\(tagged 2\\)\n"
        "\\[hf\\] host table: displays 0 \\(tagged 0\\), frames in between moving host sprites 0\n");
}

TEST_F(HfTest, CacheSelfTestShowsInBetweenPicturesOnly)
{
    setenv("VQ_SAT_SELFTEST", "1", 1);
    logic({{0x9000, k_obj, 100, 50}});
    logic({{0x9000, k_obj, 100, 60}}, false);
    EXPECT_EQ(g_enh.sat_cache_mismatch, 0u);  // the machine's own frames
    std::vector<std::uint32_t> out;
    ASSERT_TRUE(between(out, 0.5));
    EXPECT_EQ(g_enh.sat_cache_mismatch, 1u);
}

TEST_F(HfTest, DumpsOnlyTheNamedFrames)
{
    const std::string dir = vt::test::temp_dir("hfdraw");
    setenv("HF_DUMP", (dir + ",10,12").c_str(), 1);
    logic({});
    logic({}, false);
    std::vector<std::uint32_t> out;
    for (std::uint64_t f = 9; f <= 13; ++f) ASSERT_TRUE(between(out, 0.5, -1, f));
    for (const char* none : {"/f000009_500.ppm", "/f000013_500.ppm", "/f000013_whole.ppm"})
        EXPECT_TRUE(vt::test::read_file(dir + none).empty()) << none;
    const std::string head = "P6\n320 224\n255\n";
    for (const char* name : {"/f000010_500.ppm", "/f000012_500.ppm", "/f000011_whole.ppm"}) {
        const std::string ppm = vt::test::read_file(dir + name);
        ASSERT_EQ(ppm.size(), head.size() + 320 * 224 * 3) << name;
        EXPECT_EQ(ppm.compare(0, head.size(), head), 0);
    }
}

TEST_F(HfTest, DumpWithoutFrameNumbersWritesNothing)
{
    const std::string dir = vt::test::temp_dir("hfdraw");
    setenv("HF_DUMP", dir.c_str(), 1);
    logic({});
    logic({}, false);
    std::vector<std::uint32_t> out;
    ASSERT_TRUE(between(out, 0.5, -1, 0));
    EXPECT_TRUE(vt::test::read_file(dir + "/f000000_500.ppm").empty());
}

// A hash as the present log writes it.
std::string hex16(std::uint64_t v) { return (std::ostringstream() << std::uppercase << std::hex << std::setw(16) << std::setfill('0') << v).str(); }

TEST_F(HfTest, PresentLogHashesTheDrawnInBetweenPicture)
{
    const std::string path = vt::test::temp_dir("hfdraw") + "/present.csv";
    hf_init();
    enh_present_init(path.c_str());
    std::uint64_t whole[4];
    for (int k = 1; k <= 3; ++k) {
        logic({{0x9000, k_obj, 100 + 20 * k, 50}}, false);
        whole[k] = enh_fb_hash(framebuffer().data(), 512, 320, 224);
        enh_present_frame(std::uint64_t(k), 1, 1, 100.0);
        hf_frame_done();
    }
    enh_present_close();
    // Frame 2's in-between picture: the sprite half-way, at x 130.
    logic({{0x9000, k_obj, 130, 50}}, false);
    const std::uint64_t midway = enh_fb_hash(framebuffer().data(), 512, 320, 224);
    const std::vector<std::string> rows = vt::test::lines_of(vt::test::read_file(path));
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[1], "1,16688.2,1,1," + hex16(whole[1]));
    EXPECT_EQ(rows[2], "2,25032.2,0,1," + hex16(midway));
    EXPECT_EQ(rows[3], "2,33376.3,1,1," + hex16(whole[2]));
    EXPECT_EQ(rows[4].rfind("3,41720.4,0,1,", 0), 0u);
    EXPECT_NE(rows[4], "3,41720.4,0,1," + hex16(whole[3]));
    EXPECT_EQ(g_enh.sprites_matched, 2u);
}

}  // namespace
