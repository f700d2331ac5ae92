// The on-screen text: its font, band geometry, the two drawn forms, its
// timing and its limits.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/sdl/host_sdl_internal.h"
#include "host/sdl/osd_font.h"
#include "tests/support/host_sdl_reset.h"

namespace {

// host_ticks_for_tests makes the OSD read this millisecond clock, so tests move time by changing
// g_ms.
std::uint64_t g_ms = 100000;
std::uint64_t fake_ticks() { return g_ms; }

class HostOsd : public vt::test::HostSdlTest {
protected:
    void SetUp() override
    {
        HostSdlTest::SetUp();
        g_ms = 100000;
        host_ticks_for_tests(fake_ticks);
    }
};

// Fills pictures so that any pixel the overlay does not touch is recognisable.
constexpr std::uint32_t k_bg = 0x80336699u;

std::vector<std::uint32_t> picture(int stride, int h)
{
    return std::vector<std::uint32_t>(static_cast<std::size_t>(stride) * h, k_bg);
}

// The table starts at the space, so c - 32 is the glyph. Bit b of row r is column b of the cell,
// matching the (x - 140) % 8 used below.
bool glyph_lit(char c, int r, int b) { return k_osd_font[c - 32][r] >> b & 1; }

TEST(HostOsdFont, IsTheFont8x8BasicTable)
{
    // Two glyphs as published, then the whole table against the data file
    // when this machine has it.
    const std::uint8_t at[8] = {0x3e, 0x63, 0x7b, 0x7b, 0x7b, 0x03, 0x1e, 0x00};
    EXPECT_EQ(std::memcmp(k_osd_font['@' - 32], at, 8), 0);
    const std::uint8_t tilde[8] = {0x6e, 0x3b, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(k_osd_font['~' - 32], tilde, 8), 0);
    // VT_FONT_FILE lines hold a hex code from 32 to 126 and then eight hex rows. Missing the file
    // skips the check.
    std::ifstream in(VT_FONT_FILE);
    if (!in) GTEST_SKIP() << "no " << VT_FONT_FILE;
    std::string line;
    int seen = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        unsigned code = 0;
        fields >> std::hex >> code;
        ASSERT_GE(code, 32u);
        ASSERT_LE(code, 126u);
        for (int r = 0; r < 8; ++r) {
            unsigned v = 0;
            fields >> std::hex >> v;
            EXPECT_EQ(k_osd_font[code - 32][r], v) << "glyph " << code << " row " << r;
        }
        ++seen;
    }
    // 95 glyphs cover every code from 32 to 126.
    EXPECT_EQ(seen, 95);
}

TEST_F(HostOsd, HelloBurntInOverA320By224Picture)
{
    host_osd("HELLO");
    ASSERT_TRUE(osd_showing(320, 224));
    std::vector<std::uint32_t> pic = picture(512, 224);
    // The result is a separate 512-wide buffer, indexed at y * 512 whatever the input stride.
    const std::uint32_t* out = osd_overlay(pic.data(), 512, 320, 224);
    // x0 = (320 - 40) / 2 = 140; band columns 136-182, rows 5-18.
    for (int y = 0; y < 224; ++y) {
        for (int x = 0; x < 320; ++x) {
            const std::uint32_t p = out[y * 512 + x];
            // The band reaches 4 columns left of the text (136) and 3 right of its last column
            // (182), and 3 rows above and below rows 8-15.
            const bool band = y >= 5 && y <= 18 && x >= 136 && x <= 182;
            bool lit = false;
            if (y >= 8 && y <= 15 && x >= 140 && x < 180) lit = glyph_lit("HELLO"[(x - 140) / 8], y - 8, (x - 140) % 8);
            // Lit pixels are opaque white and band pixels 0x80112233. Everything else keeps the
            // picture's colour.
            const std::uint32_t want = lit ? 0xffffffffu : band ? 0x80112233u : k_bg;
            ASSERT_EQ(p, want) << "at " << x << "," << y;
        }
    }
    // The caller's picture is left alone.
    EXPECT_EQ(pic[8 * 512 + 141], k_bg);
}

TEST_F(HostOsd, LayerFormIsClearOutsideTheBand)
{
    host_osd("HELLO");
    // The layer form holds only the OSD in a 512-wide buffer: 0 outside the band, 0xaa000000 in
    // it, and white where glyph bits are set.
    const std::uint32_t* layer = osd_layer_pixels(320, 224);
    EXPECT_EQ(layer[4 * 512 + 150], 0u);
    EXPECT_EQ(layer[5 * 512 + 136], 0xaa000000u);
    EXPECT_EQ(layer[18 * 512 + 182], 0xaa000000u);
    EXPECT_EQ(layer[18 * 512 + 183], 0u);
    EXPECT_EQ(layer[5 * 512 + 135], 0u);
    int lit = 0;
    // The whole 512 x 480 layer has exactly as many white pixels as HELLO has glyph bits.
    for (int i = 0; i < 512 * 480; ++i) lit += layer[i] == 0xffffffffu;
    int want = 0;
    for (char c : std::string("HELLO"))
        for (int r = 0; r < 8; ++r)
            for (int b = 0; b < 8; ++b) want += glyph_lit(c, r, b);
    EXPECT_EQ(lit, want);
}

TEST_F(HostOsd, ShowsForTwoSecondsAndOnlyOnPicturesThatFit)
{
    host_osd("HI");
    // 512 x 480 still fits; one column or row more and nothing is shown.
    EXPECT_TRUE(osd_showing(512, 480));
    EXPECT_FALSE(osd_showing(513, 224));
    EXPECT_FALSE(osd_showing(320, 481));
    // Shown for 2000 ms: still up at 1999 ms and gone at 2000.
    g_ms += 1999;
    EXPECT_TRUE(osd_showing(320, 224));
    g_ms += 1;
    EXPECT_FALSE(osd_showing(320, 224));
    // An empty text hides the OSD at once.
    host_osd("");
    EXPECT_FALSE(osd_showing(320, 224));
}

TEST_F(HostOsd, LongTextsAreCutAndClipped)
{
    const std::string fifty(50, 'A');
    host_osd(fifty.c_str());
    // A 50-character text is stored as its first 47.
    EXPECT_EQ(std::string(host_osd_text()), std::string(47, 'A'));

    // 41 characters on 320 pixels: x0 = -4, the band from column -8; what
    // falls outside the picture is not drawn.
    const std::string t41(41, '#');
    host_osd(t41.c_str());
    std::vector<std::uint32_t> pic = picture(320, 224);
    // The input here has stride 320, but the output is still indexed with stride 512.
    const std::uint32_t* out = osd_overlay(pic.data(), 320, 320, 224);
    EXPECT_EQ(out[5 * 512 + 0], 0x80112233u);
    EXPECT_EQ(out[5 * 512 + 319], 0x80112233u);
    EXPECT_EQ(out[5 * 512 + 320], 0u);  // past the picture's width: untouched
    // '#' row 0 is 0x36: columns 1, 2, 4, 5 of each cell; cell 1 starts at x = 4.
    EXPECT_EQ(out[8 * 512 + 5], 0xffffffffu);
    EXPECT_EQ(out[8 * 512 + 4], 0x80112233u);
}

TEST_F(HostOsd, CharactersOutsideTheFontLeaveEmptyCells)
{
    // Codes 1 and 127 fall outside 32..126, so no white pixel is drawn for them.
    host_osd("\x01\x7f");
    std::vector<std::uint32_t> pic = picture(512, 224);
    const std::uint32_t* out = osd_overlay(pic.data(), 512, 320, 224);
    for (int y = 0; y < 224; ++y)
        for (int x = 0; x < 320; ++x) ASSERT_NE(out[y * 512 + x], 0xffffffffu);
}

}  // namespace
