// Game CRC, picture and centre hashes, centre shots, the present log and the
// sprite-table cache check. Switches read once are set by the test that
// needs them; the fixture removes them and has them read again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "enhance/enh_check.h"
#include "enhance/enh_report.h"
#include "host/config/options.h"
#include "machine/machine.h"
#include "runtime/export.h"
#include "tests/support/enh_reset.h"
#include "tests/support/rom_builder.h"

namespace {

// mkdtemp makes a new directory with a unique name. If it fails, the shared test directory is
// returned instead.
std::string temp_dir()
{
    std::string t = ::testing::TempDir() + "enhcheckXXXXXX";
    std::vector<char> buf(t.begin(), t.end());
    buf.push_back('\0');
    const char* d = mkdtemp(buf.data());
    return d ? d : ::testing::TempDir();
}

// The machine's framebuffer, every pixel a function of its place and a seed.
void paint(std::uint32_t seed)
{
    int stride = 0, w = 0, h = 0;
    std::uint32_t* fb = nm_framebuffer(&stride, &w, &h);
    // Writes 480 rows across the whole stride, not just the visible width and height, and sets the
    // top byte of every pixel.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < stride; ++x) fb[y * stride + x] = 0xFF000000u | ((seed * 0x9E3779B1u) ^ (y * 977u + x));
}

// Hashes a band width pixels wide starting at column x0, over every visible row. This is the value
// the centre-hash tests compare against.
std::uint64_t fb_region_hash(int x0, int width)
{
    int stride = 0, w = 0, h = 0;
    const std::uint32_t* fb = nm_framebuffer(&stride, &w, &h);
    return enh_fb_hash(fb + x0, stride, width, h);
}

class EnhCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        vt::test::reset_enh_records();
        g_opt.high_fps = 0;
        std::memset(g_machine.vdp.regs, 0, sizeof g_machine.vdp.regs);
        g_machine.vdp.regs[12] = 0x81;  // 320 wide
        kvdp_set_ws_canvas(0);
    }
    void TearDown() override
    {
        vt::test::unset_enh_switches();
        g_opt.high_fps = 0;
        kvdp_set_ws_canvas(0);
    }
};

// The image is filled with a byte pattern and the mask excludes work-RAM byte 0x1234. Each case
// flips one byte, compares the CRC before and after, and then restores the byte.
TEST_F(EnhCheck, GameCrcLeavesOutExactlyTheNamedAreas)
{
    auto image = std::make_unique<QzImage>();
    auto* bytes = reinterpret_cast<std::uint8_t*>(image.get());
    for (std::size_t i = 0; i < sizeof(QzImage); ++i) bytes[i] = std::uint8_t(i * 7 + 3);
    std::vector<std::uint8_t> mask(65536, 0);
    mask[0x1234] = 1;
    std::uint8_t* r = g_machine.vdp.regs;
    r[2] = 0x30;   // plane A $C000
    r[3] = 0x2C;   // window $B000
    r[4] = 0x05;   // plane B $A000
    r[5] = 0x78;   // sprite table $F000
    r[16] = 0x01;  // 64 x 32 cells: 4,096 bytes a plane

    struct Case {
        int h40;
        int where;  // 0 work RAM, 1 VRAM, 2 CRAM, 3 VSRAM, 4 Z80 RAM
        std::uint32_t at;
        bool counts;
    } cases[] = {
        {1, 1, 0xC000, false}, {1, 1, 0xCFFF, false}, {1, 1, 0xD000, true},   // plane A
        {1, 1, 0xA000, false}, {1, 1, 0xAFFF, false}, {1, 1, 0x9FFF, true},   // plane B
        {1, 1, 0xB000, false}, {1, 1, 0xBFFF, false},                         // window, 4,096 bytes
        {1, 1, 0xF000, false}, {1, 1, 0xF27F, false}, {1, 1, 0xF280, true},   // sprite table, 640 bytes
        {1, 1, 0xEFFF, true},
        {0, 1, 0xB7FF, false}, {0, 1, 0xB800, true},                          // 2,048-byte window
        {0, 1, 0xF1FF, false}, {0, 1, 0xF200, true},                          // 512-byte sprite table
        {1, 0, 0x9B56, false}, {1, 0, 0x9DD5, false}, {1, 0, 0x9B55, true},   // RAM sprite table
        {1, 0, 0x9DD6, true},  {1, 0, 0x1234, false}, {1, 0, 0x1235, true},   // masked byte
        {1, 2, 127, true},     {1, 3, 79, true},      {1, 4, 0, false},
    };
    // The 640-byte areas match 80 entries of 8 bytes and the 512-byte ones 64 entries. The
    // work-RAM range 0x9B56 to 0x9DD5 is also 640 bytes. The cases also check that CRAM and VSRAM
    // bytes count and that Z80 RAM byte 0 does not.
    for (const Case& c : cases) {
        r[12] = c.h40 ? 0x81 : 0x00;
        const std::uint32_t before = enh_game_crc(image.get(), mask.data());
        std::uint8_t* byte = c.where == 0   ? &image->ram[c.at]
                             : c.where == 1 ? &image->vram[c.at]
                             : c.where == 2 ? &image->cram[c.at]
                             : c.where == 3 ? &image->vsram[c.at]
                                            : &image->zram[c.at];
        *byte ^= 0x5A;
        const std::uint32_t after = enh_game_crc(image.get(), mask.data());
        *byte ^= 0x5A;
        EXPECT_EQ(before != after, c.counts) << "area " << c.where << " at " << std::hex << c.at << " h40 " << c.h40;
    }
    // A plane at the top of VRAM is cut at its end: 128 x 128 cells from $E000.
    r[12] = 0x81;
    r[2] = 0x38;
    r[16] = 0x33;
    // Passing a null mask leaves out no work-RAM byte.
    const std::uint32_t before = enh_game_crc(image.get(), nullptr);
    image->vram[0xFFFF] ^= 1;
    EXPECT_EQ(enh_game_crc(image.get(), nullptr), before);
    image->ram[0x1234] ^= 1;  // no mask now
    EXPECT_NE(enh_game_crc(image.get(), nullptr), before);
}

TEST_F(EnhCheck, CentreHashFindsTheGamePicture)
{
    EXPECT_EQ(enh_fb_hash(nullptr, 0, 0, 0), 0xCBF29CE484222325ull);
    paint(1);
    // No wide view on a 320 frame: the whole picture.
    EXPECT_EQ(enh_centre_hash(), fb_region_hash(0, 320));
    // A 256-wide picture centred in a 320 frame starts at x 32.
    g_machine.vdp.regs[12] = 0;
    kvdp_set_ws_canvas(320);
    EXPECT_EQ(enh_centre_hash(), fb_region_hash(32, 256));
    // An explicit place with a left strip that does not count.
    g_enh_centre_x0 = 40;
    g_enh_centre_skip = 8;
    EXPECT_EQ(enh_centre_hash(), fb_region_hash(48, 248));
    // The frame is narrower than x0 + 256.
    g_enh_centre_x0 = 65;
    EXPECT_EQ(enh_centre_hash(), 0u);
}

TEST_F(EnhCheck, CoveredPixelsHashAsZero)
{
    paint(2);
    g_enh_centre_skip = 4;
    g_enh_centre_nrects = 2;
    // Rectangles are given as x0, y0, x1, y1 with exclusive ends and are clipped to the picture.
    // The first covers columns 0 to 19 of rows 5 and 6; the second covers columns 300 to 319 of
    // row 100.
    const std::int32_t rects[2][4] = {{-10, 5, 20, 7}, {300, 100, 400, 101}};
    std::memcpy(g_enh_centre_rects, rects, sizeof rects);
    const std::uint64_t covered = enh_centre_hash();

    int stride = 0, w = 0, h = 0;
    std::uint32_t* fb = nm_framebuffer(&stride, &w, &h);
    for (int y = 5; y < 7; ++y)
        for (int x = 0; x < 20; ++x) fb[y * stride + x] = 0;
    for (int x = 300; x < 320; ++x) fb[100 * stride + x] = 0;
    g_enh_centre_nrects = 0;
    // Zeroing the covered pixels by hand and hashing with no rectangles must give the same value
    // as hashing with the rectangles.
    EXPECT_EQ(covered, enh_centre_hash());
    fb[100 * stride + 320] = 0;  // outside the game's picture
    EXPECT_EQ(covered, enh_centre_hash());
    fb[7 * stride + 10] = 0;  // below the first rectangle
    EXPECT_NE(covered, enh_centre_hash());
}

TEST_F(EnhCheck, CentreShotsOfListedSyncs)
{
    const std::string dir = temp_dir();
    setenv("VQ_CENTRE_SHOT", dir.c_str(), 1);
    // Only syncs 5 and 9 are listed, so none of the other syncs from 1 to 12 may leave a file.
    // Files are named c followed by the sync number in six digits.
    setenv("VQ_CENTRE_SHOT_SYNC", "5,9", 1);
    paint(3);
    g_enh_centre_skip = 2;
    g_enh_centre_nrects = 1;
    const std::int32_t rect[4] = {1, 2, 3, 4};
    std::memcpy(g_enh_centre_rects[0], rect, sizeof rect);
    for (std::uint64_t s = 1; s <= 12; ++s) enh_centre_shot(s);

    for (const char* none : {"/c000001.ppm", "/c000010.txt", "/c000059.ppm"})
        EXPECT_TRUE(vt::test::read_file(dir + none).empty()) << none;
    EXPECT_EQ(vt::test::read_file(dir + "/c000005.txt"), "w 320 h 224 sw 320 x0 0 skip 2 nrects 1\nrect 1 2 3 4\n");
    const std::string ppm = vt::test::read_file(dir + "/c000009.ppm");
    const std::string head = "P6\n320 224\n255\n";
    ASSERT_EQ(ppm.size(), head.size() + 320 * 224 * 3);
    EXPECT_EQ(ppm.compare(0, head.size(), head), 0);
    int stride = 0, w = 0, h = 0;
    const std::uint32_t p = nm_framebuffer(&stride, &w, &h)[stride + 2];  // x 2, y 1
    // The pixel at x 2, y 1 lies (320 + 2) * 3 bytes after the header, stored as the pixel's bits
    // 16 to 23, 8 to 15 and 0 to 7.
    const std::size_t at = head.size() + (320 + 2) * 3;
    EXPECT_EQ(std::uint8_t(ppm[at]), std::uint8_t(p >> 16));
    EXPECT_EQ(std::uint8_t(ppm[at + 1]), std::uint8_t(p >> 8));
    EXPECT_EQ(std::uint8_t(ppm[at + 2]), std::uint8_t(p));
}

// Draws a flat picture for frame 3 only, noting the fraction it was given.
double s_seen_t = -1;
bool flat_for_frame_3(std::uint64_t d, std::uint32_t* out, int stride, int width, int height, double t)
{
    // Returning false for any other frame makes the present log fall back to the previous picture.
    if (d != 3) return false;
    s_seen_t = t;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out[y * stride + x] = 0xFF123456u;
    return true;
}

std::string hex(std::uint64_t v)
{
    char b[20];
    // Gives 16 upper-case hex digits padded with zeros, the form the log's hash column uses.
    std::snprintf(b, sizeof b, "%016llX", static_cast<unsigned long long>(v));
    return b;
}

TEST_F(EnhCheck, PresentLogOfThreeFramesAtOneHundredTwenty)
{
    const std::string path = temp_dir() + "/present.csv";
    g_opt.high_fps = 120;
    enh_set_interpolator(flat_for_frame_3);
    enh_present_init(path.c_str());
    ASSERT_EQ(g_enh.present, 1);
    EXPECT_EQ(g_enh.hz, 120);
    std::uint64_t whole[4];
    for (int k = 1; k <= 3; ++k) {
        paint(std::uint32_t(10 + k));
        whole[k] = fb_region_hash(0, 320);
        enh_present_frame(std::uint64_t(k), k != 1, 1, 100.0);
    }
    enh_present_close();
    std::vector<std::uint32_t> flat(320 * 224, 0xFF123456u);
    // At 120 Hz, frame 1, which is not gameplay, has only its whole row. Frames 2 and 3 each get
    // an in-between row 8,344 µs before their whole row. Whole rows fall at k times about 16,688
    // µs. Frame 3's in-between row holds the flat picture, drawn with a fraction of 0.5.
    const std::string expected = "sync,t_us,whole,gameplay,fb_fnv1a64\n"
                                 "1,16688.2,1,0," + hex(whole[1]) + "\n"
                                 "2,25032.2,0,1," + hex(whole[1]) + "\n"  // no picture drawn: the previous one
                                 "2,33376.3,1,1," + hex(whole[2]) + "\n"
                                 "3,41720.4,0,1," + hex(enh_fb_hash(flat.data(), 320, 320, 224)) + "\n"
                                 "3,50064.5,1,1," + hex(whole[3]) + "\n";
    EXPECT_EQ(vt::test::read_file(path), expected);
    EXPECT_NEAR(s_seen_t, 0.5, 1e-9);
    EXPECT_EQ(g_enh.frames, 5u);
    EXPECT_EQ(g_enh.whole, 3u);
    EXPECT_EQ(enh_render_samples(), 5u);
}

TEST_F(EnhCheck, PresentLogWithoutHighRateHoldsWholeRowsOnly)
{
    const std::string path = temp_dir() + "/present.csv";
    enh_present_init(path.c_str());
    paint(4);
    enh_present_frame(1, 1, 1, 10);
    enh_present_frame(2, 1, 0, 10);
    enh_present_close();
    // Frame 2 is not drawn, so its row has an empty hash.
    EXPECT_EQ(vt::test::read_file(path), "sync,t_us,whole,gameplay,fb_fnv1a64\n1,16688.2,1,1," + hex(fb_region_hash(0, 320)) +
                               "\n2,33376.3,1,1,\n");
    EXPECT_EQ(g_enh.hz, 0);

    // Neither a log nor a rate: nothing is accounted.
    g_enh = EnhCounters{};
    enh_present_init(nullptr);
    enh_present_frame(1, 1, 1, 10);
    EXPECT_EQ(g_enh.present, 0);
    EXPECT_EQ(g_enh.frames, 0u);
}

TEST_F(EnhCheck, NotRenderedFramesHaveEmptyHashesAtEveryInstant)
{
    const std::string path = temp_dir() + "/present.csv";
    g_opt.high_fps = 240;
    enh_present_init(path.c_str());
    enh_present_frame(2, 0, 0, 10);
    enh_present_close();
    // At 240 Hz the in-between rows fall at quarter steps of about 4,172 µs before the whole row.
    // Every row has an empty hash because nothing was drawn.
    EXPECT_EQ(vt::test::read_file(path), "sync,t_us,whole,gameplay,fb_fnv1a64\n"
                           "2,20860.2,0,0,\n2,25032.2,0,0,\n2,29204.3,0,0,\n2,33376.3,1,0,\n");
    EXPECT_EQ(g_enh.frames, 4u);
    EXPECT_EQ(enh_render_samples(), 1u);  // only the logic frame: nothing was drawn
}

TEST_F(EnhCheck, PlantedLateFrameShowsThePreviousPictureOnce)
{
    setenv("HF_PLANT_LATE", "2", 1);
    const std::string path = temp_dir() + "/present.csv";
    g_opt.high_fps = 120;
    enh_present_init(path.c_str());
    std::uint64_t whole[4];
    ::testing::internal::CaptureStderr();
    for (int k = 1; k <= 3; ++k) {
        paint(std::uint32_t(20 + k));
        whole[k] = fb_region_hash(0, 320);
        enh_present_frame(std::uint64_t(k), 1, 1, 100.0);
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    enh_present_close();
    const std::string log = vt::test::read_file(path);
    // Frame 2's whole row must carry frame 1's picture, while frame 3's whole row carries its own.
    EXPECT_NE(log.find("2,33376.3,1,1," + hex(whole[1]) + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("3,50064.5,1,1," + hex(whole[3]) + "\n"), std::string::npos) << log;
    EXPECT_EQ(err, "[hf] HF_PLANT_LATE: frame 2's whole row shows R_(k-1)\n");
}

TEST_F(EnhCheck, PresentLogThatCannotBeWrittenEndsTheRun)
{
    // The threadsafe style re-runs the test binary for the death test, so the exit code and
    // message come from a separate process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(enh_present_init("/nonexistent-folder/present.csv"), ::testing::ExitedWithCode(2),
                "\\[native\\] cannot write the present log /nonexistent-folder/present.csv\n");
}

TEST_F(EnhCheck, SpriteTableCacheCheck)
{
    auto vdp = std::make_unique<KVDP>();
    std::memset(vdp.get(), 0, sizeof(KVDP));
    struct Case {
        std::uint8_t r12, r5;
        std::uint32_t base;
        int offset;  // byte of the table changed in VRAM only; -1 none
        bool mismatch;
    } cases[] = {
        {0x81, 0x7F, 0xFC00, -1, false},  {0x81, 0x7F, 0xFC00, 0, true},
        {0x81, 0x7F, 0xFC00, 79 * 8 + 3, true}, {0x81, 0x7F, 0xFC00, 79 * 8 + 4, false},  // only the first four
        {0x00, 0x7F, 0xFE00, 63 * 8, true}, {0x00, 0x7F, 0xFE00, 64 * 8, false},  // 64 entries
    };
    for (const Case& c : cases) {
        vdp->regs[12] = c.r12;
        vdp->regs[5] = c.r5;
        // The cache and VRAM start out identical, filled with i * 13, so only the byte a case
        // flips can differ.
        for (int i = 0; i < 1024; ++i) vdp->sat_cache[i] = vdp->vram[(c.base + i) & 0xFFFF] = std::uint8_t(i * 13);
        if (c.offset >= 0) vdp->vram[(c.base + std::uint32_t(c.offset)) & 0xFFFF] ^= 0xFF;
        g_enh = EnhCounters{};
        enh_sat_begin();
        enh_sat_line(vdp.get());
        enh_sat_line(vdp.get());
        enh_sat_end();
        enh_sat_end();  // off after the first
        // One check is made per picture however many lines it has, and a second end call has no
        // effect.
        EXPECT_EQ(g_enh.sat_checks, 1u);
        EXPECT_EQ(g_enh.sat_cache_mismatch, c.mismatch ? 1u : 0u) << std::hex << c.base << " + " << c.offset;
    }
    enh_sat_line(vdp.get());  // outside a picture: nothing
    enh_sat_end();
    EXPECT_EQ(g_enh.sat_checks, 1u);
}

}  // namespace
