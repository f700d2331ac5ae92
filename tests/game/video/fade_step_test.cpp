// The V-int's fade step (the level's walk to its target, the lines it
// recomputes through the brightness tables, the dirty flags) and the
// palette upload (the descriptor the dirty lines pick, its transfers, the
// white flash).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/video/video.h"
#include "runtime/kestron_platform.h"
#include "tests/support/game_kit.h"
#include "tests/support/rom_plants.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_step = 0x00A43C, k_upload = 0x00A7F0;
constexpr std::uint32_t k_fade_target = 0xFFF702, k_fade_level = 0xFFF703;
constexpr std::uint32_t k_reload = 0xFFF4BE, k_delay = 0xFFF4BF, k_pending = 0xFFF4C0, k_count = 0xFFF4C1,
                        k_shadow = 0xFFF4C2;
constexpr std::uint32_t k_tint = 0xFFF4C7, k_applied = 0xFFF4D7;
constexpr std::uint32_t k_source = 0xFFE0D2, k_faded = 0xFFE152;

// A colour word from its channels.
std::uint16_t rgb(int r, int g, int b) { return std::uint16_t(b << 9 | g << 5 | r << 1); }
// A channel as the planted tables make it at a level.
int bright(int c, int level) { return std::clamp(c + level / 2, 0, 7); }

class Fade : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        plant_brightness_tables(rom);
        // Source colours that differ in every channel: colour i of line n.
        for (int n = 0; n < 4; ++n)
            for (int i = 0; i < 16; ++i)
                ram.store16(k_source + 32 * n + 2 * i, rgb((i + n) & 7, (i * 3 + 1) & 7, (i * 5 + n + 2) & 7));
    }
    std::uint16_t source(int n, int i) const { return ram.get16(k_source + 32 * n + 2 * i); }
    std::uint16_t faded(int n, int i) const { return ram.get16(k_faded + 32 * n + 2 * i); }
    void tint(int n, int r, int g, int b)
    {
        ram.put8(k_tint + 4 * n, std::uint8_t(r)).put8(k_tint + 4 * n + 1, std::uint8_t(g));
        ram.put8(k_tint + 4 * n + 2, std::uint8_t(b));
    }
    void fade(int level, int target, int reload, int delay)
    {
        ram.put8(k_fade_level, std::uint8_t(level)).put8(k_fade_target, std::uint8_t(target));
        ram.put8(k_reload, std::uint8_t(reload)).put8(k_delay, std::uint8_t(delay));
    }
    // Line n computed with per-channel levels: every colour and the flags.
    void expect_line(int n, int r, int g, int b)
    {
        SCOPED_TRACE(n);
        for (int i = 0; i < 16; ++i) {
            const std::uint16_t y = source(n, i);
            const std::uint16_t want =
                n == 0 && i == 0 ? 0 : rgb(bright(y >> 1 & 7, r), bright(y >> 5 & 7, g), bright(y >> 9 & 7, b));
            EXPECT_EQ(faded(n, i), want) << i;
        }
        EXPECT_EQ(ram.get(k_applied + 4 * n, 4),
                  (std::vector<std::uint8_t>{std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), 0xFF}));
        EXPECT_EQ(ram.get8(k_tint + 4 * n + 3), 0);
    }
    // The registers the upload is entered with.
    Cpu upload_in() const
    {
        Cpu in;
        in.a[0] = 0xC00004;
        in.a[1] = 0xC00000;
        in.a[2] = 0xFFFF9910;
        in.d[3] = 0x33333333;
        return in;
    }
};

}  // namespace

TEST_F(Fade, LevelStepsBy2EveryReloadPlus1VIntsAndStopsAtTheTarget)
{
    struct Case {
        int level, target;
        std::vector<std::pair<int, int>> at;  // V-int, level after it
    } cases[] = {
        {0, -14, {{1, -2}, {2, -2}, {3, -2}, {4, -4}, {18, -12}, {19, -14}, {25, -14}}},
        {-14, 0, {{1, -12}, {3, -12}, {4, -10}, {19, 0}, {22, 0}}},
        {4, 6, {{1, 6}, {9, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        SetUp();
        fade(c.level, c.target, 2, 0);
        int vint = 0;
        for (const auto& [when, level] : c.at) {
            while (vint < when) {
                run(k_step);
                ++vint;
                EXPECT_EQ(ram.get16(k_faded), 0);  // the backdrop, after every step
            }
            EXPECT_EQ(std::int8_t(ram.get8(k_fade_level)), level) << "V-int " << when;
        }
        // Once there the countdown is left as it was: 2 after the last step.
        EXPECT_EQ(ram.get8(k_delay), 2);
        EXPECT_EQ(std::int8_t(ram.get8(k_fade_target)), c.target);
    }
}

TEST_F(Fade, StepRecomputesEachLineWithItsTintsAndLeavesOthersClean)
{
    tint(0, 0, 0, 0);
    tint(1, 4, -2, 0);
    tint(2, -6, 2, 16);
    tint(3, 0, 0, 0);
    // Line 3 was computed at -4 already; line 2's applied levels are stale.
    ram.bytes(k_applied + 12, {0xFC, 0xFC, 0xFC, 0xFF});
    for (int i = 0; i < 16; ++i) ram.store16(k_faded + 96 + 2 * i, 0x0ABC);
    fade(-2, -14, 0, 0);  // one step to -4 now
    const RunResult r = run(k_step);
    EXPECT_EQ(std::int8_t(ram.get8(k_fade_level)), -4);
    expect_line(0, -4, -4, -4);
    expect_line(1, 0, -6, -4);
    expect_line(2, -10, -2, 12);
    // Unchanged levels: no recompute, dirty flag cleared.
    EXPECT_EQ(ram.get(k_applied + 12, 4), (std::vector<std::uint8_t>{0xFC, 0xFC, 0xFC, 0}));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(faded(3, i), 0x0ABC) << i;
    EXPECT_TRUE(same_cpu(Cpu{}, r.cpu));

    // At the target: the countdown stays; a changed flag recomputes a line
    // whose levels are the same, the others stay clean and keep their
    // colours, all but the backdrop.
    fade(-4, -4, 0, 7);
    ram.put8(k_tint + 4 * 3 + 3, 0xFF);
    ram.store16(k_faded, 0x0EEE);
    ram.store16(k_faded + 2, 0x0222);
    run(k_step);
    EXPECT_EQ(ram.get8(k_delay), 7);
    expect_line(3, -4, -4, -4);
    for (int n = 0; n < 3; ++n) EXPECT_EQ(ram.get8(k_applied + 4 * n + 3), 0) << n;
    EXPECT_EQ(faded(0, 0), 0);
    EXPECT_EQ(faded(0, 1), 0x0222);
}

TEST_F(Fade, UploadSendsTheDescriptorOfTheDirtyLines)
{
    struct Case {
        std::vector<int> dirty;
        std::uint32_t mask;
        bool second;
    } cases[] = {
        {{0, 2}, 0x28, false},
        {{0, 1, 2, 3}, 0x3C, true},
        {{1}, 0x10, false},
        {{2}, 0x08, true},
        {{3}, 0x04, true},
        {{}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        SetUp();
        // Each mask has its own descriptor; the others would show up.
        for (std::uint32_t m = 4; m < 0x40; m += 4)
            plant_pal_desc(rom, m, 0x001000 + 32 * m,
                           {std::uint16_t(0xC000 + m), 0x93009400u + m, 0x95A996F0, 0, 0, 0});
        const PalDescPlant d = {0xC040, 0x93109400, 0x95A996F0, std::uint16_t(c.second ? 0xC020 : 0),
                                0x93089400, 0x95B196F0};
        if (c.mask) plant_pal_desc(rom, c.mask, 0x004000, d);
        for (int n : c.dirty) ram.put8(k_applied + 4 * n + 3, 0xFF);
        // Flags other than $FF count by their bit.
        if (c.mask == 0x28) ram.put8(k_applied + 4 * 1 + 3, 0xEF).put8(k_applied + 4 * 3 + 3, 0xFB);
        const Cpu in = upload_in();
        const RunResult r = run(k_upload, in);
        EXPECT_TRUE(same_cpu(in, r.cpu));
        std::vector<PortAccess> want;
        if (c.mask) {
            want = {{0xC00004, 32, true, d.r1}, {0xC00004, 32, true, d.r2}, {0xC00004, 16, true, d.c1},
                    {0xC00004, 16, true, 0x0080}};
            if (c.second)
                for (PortAccess a : {PortAccess{0xC00004, 32, true, d.r3}, {0xC00004, 32, true, d.r4},
                                     {0xC00004, 16, true, d.c2}, {0xC00004, 16, true, 0x0080}})
                    want.push_back(a);
            EXPECT_EQ(ram.get32(0xFF9910), std::uint32_t(d.c2) << 16 | 0x0080);
        }
        EXPECT_EQ(port_lines(), port_lines(want));
        for (int n : c.dirty) EXPECT_EQ(ram.get8(k_applied + 4 * n + 3), 0xFF) << n;  // left for the step
    }
}

TEST_F(Fade, WhiteFlashFillsCramOnceAndEndsWithAllFourLines)
{
    const PalDescPlant all = {0xC000, 0x93409400, 0x95A996F0, 0, 0, 0};
    struct Case {
        int count;
        bool pending, shadow;
        std::vector<std::string> vints;  // the port lines of each upload
    } cases[] = {
        {2, true, false, {"white", "lines"}},
        {2, true, true, {"white", "8C89 lines"}},
        {4, false, true, {"", "", "", "8C89 lines"}},
        {1, true, false, {"lines"}},  // the last V-int of a flash sends, white or not
    };
    const std::string white = "W32 C00004 C0000000\nW32 C00000 0EEE0EEE x32\nW16 C00004 8C81\n";
    const std::string lines = "W32 C00004 93409400\nW32 C00004 95A996F0\nW16 C00004 C000\nW16 C00004 0080\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.count << c.pending << c.shadow);
        SetUp();
        plant_pal_desc(rom, 0x3C, 0x004000, all);
        hw::port_write16(0xC00004, 0x8104);  // mode 5, auto-increment 2, as the game runs
        hw::port_write16(0xC00004, 0x8F02);
        ram.put8(k_count, std::uint8_t(c.count)).put8(k_pending, c.pending ? 0xFF : 0);
        ram.put8(k_shadow, c.shadow ? 1 : 0);
        for (std::size_t v = 0; v < c.vints.size(); ++v) {
            SCOPED_TRACE(v);
            const Cpu in = upload_in();
            const RunResult r = run(k_upload, in);
            EXPECT_TRUE(same_cpu(in, r.cpu));
            std::string want = c.vints[v] == "white" ? white : "";
            if (c.vints[v].find("8C89") != std::string::npos) want += "W16 C00004 8C89\n";
            if (c.vints[v].find("lines") != std::string::npos) want += lines;
            EXPECT_EQ(port_lines(), want);
            EXPECT_EQ(ram.get8(k_count), c.count - 1 - int(v));
            if (c.vints[v] == "white") {
                EXPECT_EQ(ram.get8(k_pending), 0);
                for (int i = 0; i < 64; ++i) EXPECT_EQ(cram(i), 0x0EEE) << i;
                EXPECT_EQ(vdp_reg(12), 0x81);
            }
        }
    }
}

TEST_F(Fade, AnUnplantedDescriptorIsANullRead)
{
    ram.put8(k_applied + 3, 0xFF);
    EXPECT_EXIT(run(k_upload, upload_in()), ::testing::ExitedWithCode(5),
                fatal_exactly("a read through a null reference (+$0000)", k_upload));
}
