// Whole frames of the test game, headless: the sync point, V- and H-ints,
// the picture, interlace, the pads through the ports, extra V-int waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

#include "host/input/sync_log.h"
#include "host/run/runner.h"
#include "machine/machine.h"
#include "machine/machine_internal.h"
#include "runtime/export.h"
#include "runtime/game_mem.h"
#include "runtime/kestron_platform.h"
#include "sound/event_queue.h"
#include "tests/support/ram_fixture.h"
#include "tests/support/test_game.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_sentinel = 0x12345678;

// The lines rendered before each H-int, one list a frame (a V-int starts one).
std::vector<std::vector<std::uint64_t>> g_hint_lines;

void note_vint() { g_hint_lines.emplace_back(); }

void note_hint()
{
    KVDPStats st;
    kvdp_get_stats(&st);
    if (g_hint_lines.empty()) g_hint_lines.emplace_back();
    g_hint_lines.back().push_back(st.lines);
}

class Frame : public RamTest {
protected:
    void SetUp() override
    {
        RamTest::SetUp();
        nm_set_play(0);
        nm_set_render(1);
        g_hint_lines.clear();
        runner_connect_machine();
    }
    void start(TestGameConfig cfg = TestGameConfig{})
    {
        ram.clear();
        cfg.on_hint = note_hint;
        cfg.on_vint = note_vint;
        install_test_game(cfg);
        nm_power_on();
        audio_event_queue_reset();
        std::fill(std::begin(s_fb), std::end(s_fb), k_sentinel);
    }
    static void frames(int n)
    {
        for (int i = 0; i < n; ++i) nm_run_frame();
    }
    // Framebuffer rows whose first pixel the frames wrote.
    static int rows_written()
    {
        int n = 0;
        for (int r = 0; r < k_fb_height; ++r) n += s_fb[std::size_t(r) * k_fb_width] != k_sentinel;
        return n;
    }
    std::uint32_t frames_counted() const { return ram.get32(k_tg_frames); }
    std::uint32_t vints() const { return ram.get32(k_tg_vints); }
    std::uint32_t hints() const { return ram.get32(k_tg_hints); }
};

TEST_F(Frame, SyncPointHandsBackToTheHostOnceAFrame)
{
    start();
    frames(1);
    EXPECT_EQ(g_test_game_boot.runs, 1);
    EXPECT_EQ(g_test_game_boot.a7, k_tg_stack);
    EXPECT_EQ(g_test_game_boot.sr, 0x2704);
    EXPECT_EQ(g_test_game_boot.regs_or, 0u);
    EXPECT_EQ(nm_sync_count(), 1u);
    EXPECT_EQ(frames_counted(), 1u);
    EXPECT_EQ(vints(), 0u);  // the first frame ends before its first wait
    const std::uint64_t progress = nm_progress();
    frames(9);
    EXPECT_EQ(nm_frame_no(), 10u);
    EXPECT_EQ(nm_sync_count(), 10u);
    EXPECT_EQ(frames_counted(), 10u);
    EXPECT_EQ(vints(), 9u);
    EXPECT_EQ(nm_progress(), progress + 18);  // one wait and one sync point a frame
    EXPECT_EQ(nm_last_entry(), std::int32_t(k_tg_frame_end));
    EXPECT_EQ(g_platform.vint_waits, 0);
    // The image of the last sync point holds the game's frame count.
    const QzImage& im = sync_image();
    EXPECT_EQ(im.ram[3], 10);
    EXPECT_EQ(im.ram[7], 9);
}

TEST_F(Frame, HintCountsFollowTheLineCounter)
{
    struct Case {
        std::uint8_t r10;
        std::size_t per_frame;
        std::uint64_t first_after;  // lines rendered before the first H-int
    } cases[] = {{0, 225, 1}, {3, 56, 4}, {223, 1, 224}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.r10));
        g_hint_lines.clear();
        TestGameConfig cfg;
        cfg.r10 = c.r10;
        start(cfg);
        frames(3);
        ASSERT_EQ(g_hint_lines.size(), 2u);
        for (const auto& f : g_hint_lines) {
            EXPECT_EQ(f.size(), c.per_frame);
            ASSERT_FALSE(f.empty());
            EXPECT_EQ(f.front(), c.first_after);
        }
        EXPECT_EQ(hints(), 2 * c.per_frame);
    }
}

TEST_F(Frame, MaskedHintStaysPendingIntoTheNextFrame)
{
    TestGameConfig cfg;
    cfg.r0 = 0x04;  // H-ints disabled: the counter still runs
    cfg.r10 = 0;
    start(cfg);
    frames(2);
    EXPECT_EQ(hints(), 0u);
    EXPECT_EQ(g_platform.hint_pending, 0x10);
    g_machine.vdp.regs[0] = 0x14;  // enabled: the pending one comes before line 0
    frames(1);
    ASSERT_EQ(g_hint_lines.size(), 2u);
    ASSERT_EQ(g_hint_lines[1].size(), 226u);
    EXPECT_EQ(g_hint_lines[1][0], 0u);
}

TEST_F(Frame, PictureNeedsTheVintEnable)
{
    TestGameConfig cfg;
    cfg.r1 = 0x44;  // display on, V-ints off
    start(cfg);
    frames(4);
    EXPECT_EQ(nm_sync_count(), 4u);
    EXPECT_EQ(vints(), 0u);
    EXPECT_EQ(hints(), 0u);
    EXPECT_EQ(rows_written(), 0);

    start();
    frames(2);
    EXPECT_EQ(g_machine.vdp.cram[0], 0x000E);  // set through a long command write
    EXPECT_EQ(rows_written(), 224);
    EXPECT_EQ(s_fb[0], s_cram_argb[0]);
    EXPECT_EQ(s_fb[223 * k_fb_width + 319], s_cram_argb[0]);
    EXPECT_EQ(s_fb[224 * k_fb_width], k_sentinel);
}

TEST_F(Frame, InterruptMaskHoldsBackVintsAndHints)
{
    struct Case {
        int mask;
        std::uint32_t vints, hints;
        int rows;
    } cases[] = {{3, 2, 450, 224}, {4, 2, 0, 224}, {6, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        TestGameConfig cfg;
        cfg.r10 = 0;
        cfg.mask = c.mask;
        start(cfg);
        frames(3);
        EXPECT_EQ(vints(), c.vints);
        EXPECT_EQ(hints(), c.hints);
        EXPECT_EQ(rows_written(), c.rows);
    }
}

TEST_F(Frame, RenderOffKeepsInterruptsAndTiming)
{
    start();
    nm_set_render(0);
    frames(3);
    EXPECT_EQ(rows_written(), 0);
    EXPECT_EQ(vints(), 2u);
    EXPECT_EQ(hints(), 0u);  // R10 $FF: the counter never runs down in 225 steps
    EXPECT_EQ(g_platform.status_toggle, 0);
    nm_set_render(1);
}

TEST_F(Frame, InterlaceFillsTwoRowsALine)
{
    TestGameConfig cfg;
    cfg.r12 = 0x87;  // 40 columns, interlace double
    start(cfg);
    frames(2);
    EXPECT_EQ(rows_written(), 448);
    EXPECT_EQ(s_fb[447 * k_fb_width], s_cram_argb[0]);
    EXPECT_EQ(s_fb[448 * k_fb_width], k_sentinel);
}

TEST_F(Frame, PadsReadThroughThePorts)
{
    start();
    nm_set_pads(0x00C0, 0);  // A and Start pressed
    frames(1);
    EXPECT_EQ(ram.get16(k_tg_pad), 0x037F);
    nm_set_pads(0x0000, 0);
    frames(1);
    EXPECT_EQ(ram.get16(k_tg_pad), 0x337F);
}

TEST_F(Frame, SixButtonPadRestartsItsSequenceEachFrame)
{
    start();
    nm_set_pad_types(1, 0);
    nm_set_pads(0x0F00, 0);  // X Y Z Mode: only the pulses past the third show them
    frames(1);
    const std::uint16_t first = ram.get16(k_tg_pad);
    for (int i = 0; i < 6; ++i) {
        frames(1);
        EXPECT_EQ(ram.get16(k_tg_pad), first) << "frame " << i + 2;
    }
    EXPECT_EQ(first, 0x337F);
}

void report_hang(int)
{
    std::fprintf(stderr, "hung after sync %llu at $%06X\n", static_cast<unsigned long long>(nm_sync_count()),
                 unsigned(nm_last_entry()));
    std::_Exit(7);
}

TEST_F(Frame, PlantedHangStopsAtItsSyncPoint)
{
    EXPECT_EXIT(
        {
            setenv("VQ_PLANT_HANG", "0x3", 1);
            std::signal(SIGALRM, report_hang);
            start();
            frames(2);
            alarm(1);
            frames(1);
            std::fprintf(stderr, "no hang\n");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(7), "hung after sync 3 at \\$009BF0");
}

TEST_F(Frame, InteractiveSecondWaitReturnsToTheHost)
{
    TestGameConfig cfg;
    cfg.waits = 2;
    start(cfg);
    nm_set_play(1);
    frames(1);  // to the first sync point
    frames(1);  // first wait: V-int; the second hands back
    EXPECT_EQ(nm_sync_count(), 1u);
    EXPECT_EQ(vints(), 1u);
    frames(1);  // the second wait goes on: V-int, then the next sync point
    EXPECT_EQ(nm_sync_count(), 2u);
    EXPECT_EQ(vints(), 2u);
    nm_set_play(0);
}

TEST_F(Frame, UnscriptedRunStopsPastItsWaitLimit)
{
    TestGameConfig cfg;
    cfg.waits = 1 << 30;
    EXPECT_EXIT(
        {
            start(cfg);
            nm_set_render(0);
            frames(2);
        },
        ::testing::ExitedWithCode(3),
        "\\[qzorb\\] exported \\{\"native_bytes\": 65536, \"copied_bytes\": 0, \"exports\": 1, .*\\}\n"
        "\\[stepped\\] sync interval after sync 1 took V-int 216001, past the 216000 reference "
        "frames its input has \\(0 of them VPAD\\): stuck; last game function entered \\$000B80\n");
}

// A model run that nobody connected to the host's logs and input script
// keeps its defaults: later V-int waits of a sync interval get no pads, the
// stuck report is its own line, and nothing is called through a null.
TEST_F(Frame, UnconnectedModelKeepsItsDefaults)
{
    nm_set_host({});
    TestGameConfig cfg;
    cfg.waits = 3;
    start(cfg);
    nm_set_render(0);
    nm_set_pads(0x00FF, 0x00FF);
    frames(3);
    EXPECT_EQ(nm_sync_count(), 3u);
    EXPECT_EQ(g_machine.pads[0], 0u);
    EXPECT_EQ(g_machine.pads[1], 0u);
    cfg.waits = 1 << 30;
    EXPECT_EXIT(
        {
            start(cfg);
            frames(2);
        },
        ::testing::ExitedWithCode(3),
        "^\\[stepped\\] sync interval after sync 1 took V-int 216001, past the 216000 reference frames its "
        "input has \\(0 of them VPAD\\): stuck\n$");
}

TEST_F(Frame, TooManyHardwareReadsWithoutASyncPointStop)
{
    start();
    frames(1);
    EXPECT_EXIT(
        {
            for (;;) nm_bus_read16(0xC00004);
        },
        ::testing::ExitedWithCode(3), "\\[stepped\\] no sync point after 20000001 hardware reads");
}

}  // namespace
