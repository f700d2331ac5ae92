// The V-int handler: the lock, the entry's register push and VDP writes,
// the full path's order with its two Z80 bus holds, the short path, the
// fade level it shows, the registers it gives back, and the background
// task's park (which the runtime refuses).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/framework/framework.h"
#include "game/video/video.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "runtime/kestron_platform.h"
#include "tests/support/game_kit.h"
#include "tests/support/rom_plants.h"

using namespace vt::test;
using qz::flow::g_regs;

namespace {

// What the stand-ins saw: a mark each, at its place in the port trace.
struct Seen {
    std::vector<std::pair<std::size_t, std::string>> marks;
    std::uint32_t objects_d[8] = {};
    std::uint32_t upload_a[3] = {}, scroll_a[3] = {};
    std::uint8_t busy_at_sfx = 0, busy_at_fade = 0;
    int mask_at_sfx = -1;
    std::int8_t shown_at_fade = 0;
};
Seen g_seen;

void mark(const std::string& what) { g_seen.marks.emplace_back(port_trace().size(), what); }

// Leaves every register changed, as the routines the handler calls may.
void clobber()
{
    for (int i = 0; i < 8; ++i) g_regs.d[i] = 0xDEAD0000u + std::uint32_t(i);
    for (int i = 0; i < 7; ++i) g_regs.a[i] = 0xBEEF0000u + std::uint32_t(i);
}

// The port trace with the stand-ins' marks in place.
std::vector<std::string> timeline()
{
    std::vector<std::string> out;
    std::size_t m = 0;
    const auto& trace = port_trace();
    for (std::size_t i = 0; i <= trace.size(); ++i) {
        while (m < g_seen.marks.size() && g_seen.marks[m].first == i) out.push_back(g_seen.marks[m++].second);
        if (i == trace.size()) break;
        out.push_back(port_line(trace[i]));
    }
    return out;
}

constexpr std::uint32_t k_handler = 0x007736;

std::uint8_t ram_byte(std::uint32_t a) { return *at<const qz::mem<u8>>(a); }
std::uint32_t ram_long(std::uint32_t a) { return *at<const qz::mem<u32>>(a); }

void print_context()
{
    std::fprintf(stderr, "flag %02X context", ram_byte(0xFFF4BD));
    for (std::uint32_t i = 0; i < 10; ++i) std::fprintf(stderr, " %08X", ram_long(0xFFE066 + 4 * i));
    std::fprintf(stderr, "\n");
}
constexpr std::int8_t k_found_level = -6;

}  // namespace

QZ_ROUTINE(0x008ADA, VIntObj_RunList,
           (u32 d1, u32 d2, u32 d3, u32 d4, u32 d5, u32 d6, u32 d7, u32* a0, u32* a1, u32* a2))
{
    const u32 d[8] = {0, d1, d2, d3, d4, d5, d6, d7};
    for (int i = 0; i < 8; ++i) g_seen.objects_d[i] = d[i];
    mark(*a0 == 0xC00004 && *a1 == 0xC00000 && *a2 == 0xFF9910 ? "objects" : "objects: wrong A0-A2");
    *a2 = 0x00FF8000;  // a handler's A2 goes on to the uploads
}
QZ_ROUTINE(0x00A3AE, Pad_ReadAll, ())
{
    mark("pads");
    clobber();
}
QZ_ROUTINE(0x00A3D4, Pad_ReadLive, (u32* a4, u32* a5))
{
    mark("live pads");
    *a4 = 0xA10005;
    *a5 = 0xFFF634;
}
QZ_ROUTINE(0x00A7F0, Pal_VIntUpload, (u32 a0, u32 a1, u32 a2))
{
    g_seen.upload_a[0] = a0, g_seen.upload_a[1] = a1, g_seen.upload_a[2] = a2;
    mark("palette");
    clobber();
}
QZ_ROUTINE(0x00AE74, VInt_UploadScroll, (u32 a0, u32 a1, u32 a2))
{
    g_seen.scroll_a[0] = a0, g_seen.scroll_a[1] = a1, g_seen.scroll_a[2] = a2;
    mark("scroll");
    hw::port_write16(a0, 0x8164);
}
QZ_ROUTINE(0x00AEBC, VInt_BusyScroll, (u32 a0))
{
    mark("busy scroll");
    hw::port_write16(a0, 0x8164);
}
QZ_ROUTINE(0x1E5044, Snd_SendSfx, ())
{
    mark("sfx");
    g_seen.busy_at_sfx = FrameBusy();
    g_seen.mask_at_sfx = (g_regs.sr >> 8) & 7;
    clobber();
}
QZ_ROUTINE(0x00A43C, Fade_Step, ())
{
    mark("fade");
    g_seen.busy_at_fade = FrameBusy();
    g_seen.shown_at_fade = FadeShownLevel();
    FadeLevel() = s8(FadeLevel() - 2);
    clobber();
}

namespace {

class VIntTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        g_seen = Seen{};
        plant_vectors(rom);
        ram.put16(0xFF9918, 40).put16(0xFF991A, 0x991C);  // an empty queue
        ram.put32(0xFFF5F8, 0x0001FFFF);
        ram.put8(0xFFF703, std::uint8_t(k_found_level)).put8(0xFFF704, 0x33);
        ram.put8(0xFFF6FA, 0x12);
    }
    RunResult vint(const Cpu& in)
    {
        rom.install();
        return run_interrupt(6, in);
    }
    static Cpu numbered()
    {
        Cpu in;
        for (int i = 0; i < 8; ++i) in.d[i] = 0x11111111u * std::uint32_t(i) + 0x01020304u;
        for (int i = 0; i < 7; ++i) in.a[i] = 0x00FF1000u + 0x100u * std::uint32_t(i);
        in.sr = 0x2004;  // the frame end's wait: mask 0, Z set
        return in;
    }
};

const std::vector<std::string> k_bus_take = {"W16 A11100 0100", "W16 A11200 0100", "R8 A11100 00"};
const std::string k_bus_give = "W16 A11100 0000";

std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

TEST_F(VIntTest, LockedVIntReturnsAtOnce)
{
    ram.put8(0xFFF6FC, 1).put16(0xFF9918, 39);
    const Cpu in = numbered();
    const std::vector<std::uint8_t> stack = ram.get(0xFFFD00, 0x100);
    const RunResult r = vint(in);
    EXPECT_TRUE(same_cpu(in, r.cpu));
    EXPECT_TRUE(port_trace().empty()) << port_lines();
    EXPECT_EQ(calls(), std::vector<std::uint32_t>{k_handler});
    EXPECT_EQ(ram.get32(0xFFF5F8), 0x0001FFFFu);
    EXPECT_EQ(ram.get(0xFFFD00, 0xFA), std::vector<std::uint8_t>(stack.begin(), stack.begin() + 0xFA));
}

// A finished frame: everything sent with the display off, the pads and
// the sound effects under bus holds, then the fade stepped with
// interrupts open and FrameBusy raised.
TEST_F(VIntTest, FullPathRunsInOrderAndRestoresEverything)
{
    ram.put16(0xFF9918, 39);
    const std::uint16_t entry[7] = {0x9301, 0x9400, 0x9580, 0x96C8, 0x977F, 0x4000, 0x0002};
    for (int k = 0; k < 7; ++k) ram.put16(0xFF991C + 2u * std::uint32_t(k), entry[k]);
    const Cpu in = numbered();
    const RunResult r = vint(in);

    EXPECT_EQ(timeline(), join({{"W16 C00004 8134", "W16 C00004 8F02", "W32 C00004 93019400", "W32 C00004 958096C8",
                                 "W32 C00004 977F4000", "W16 C00004 0002", "objects"},
                                k_bus_take,
                                {"pads", k_bus_give, "palette", "scroll", "W16 C00004 8164"},
                                k_bus_take,
                                {"sfx", k_bus_give, "fade"}}));
    for (int i = 1; i < 8; ++i) EXPECT_EQ(g_seen.objects_d[i], in.d[i]) << "D" << i;
    for (const std::uint32_t* a : {g_seen.upload_a, g_seen.scroll_a}) {
        EXPECT_EQ(a[0], 0xC00004u);
        EXPECT_EQ(a[1], 0xC00000u);
        EXPECT_EQ(a[2], 0xFF8000u);
    }
    EXPECT_EQ(g_seen.busy_at_sfx, 1);
    EXPECT_EQ(g_seen.busy_at_fade, 1);
    EXPECT_EQ(g_seen.mask_at_sfx, 0);
    EXPECT_EQ(g_seen.shown_at_fade, k_found_level);
    EXPECT_EQ(std::int8_t(ram.get8(0xFFF704)), k_found_level);
    EXPECT_EQ(std::int8_t(ram.get8(0xFFF703)), k_found_level - 2);
    EXPECT_EQ(ram.get8(0xFFF6FB), 0);
    EXPECT_EQ(ram.get8(0xFFF6FA), 0xFF);
    EXPECT_EQ(ram.get32(0xFFF5F8), 0x00020000u);
    EXPECT_EQ(ram.get16(0xFF9918), 39);  // the queue stays until the next reset
    EXPECT_TRUE(same_cpu(in, r.cpu));
    // The register block lay below the exception frame, D0 lowest.
    EXPECT_EQ(ram.get32(0xFFFE00 - 6 - 60), in.d[0]);
    EXPECT_EQ(ram.get32(0xFFFE00 - 6 - 4), in.a[6]);
}

// A frame still running: only the V-int objects, the busy-frame scroll and
// a live pad read; the frame's queue, palette, sound and fade wait.
TEST_F(VIntTest, ShortPathKeepsTheFrameWaiting)
{
    ram.put8(0xFFF6FB, 0xFF).put16(0xFF9918, 39);
    const Cpu in = numbered();
    const RunResult r = vint(in);
    EXPECT_EQ(timeline(), join({{"W16 C00004 8134", "W16 C00004 8F02", "objects", "busy scroll", "W16 C00004 8164"},
                                k_bus_take,
                                {"live pads", k_bus_give}}));
    EXPECT_EQ(ram.get8(0xFFF6FB), 0xFF);
    EXPECT_EQ(ram.get8(0xFFF6FA), 0x12);
    EXPECT_EQ(ram.get32(0xFFF5F8), 0x00020000u);
    EXPECT_EQ(std::int8_t(ram.get8(0xFFF703)), k_found_level);
    EXPECT_EQ(ram.get8(0xFFF704), 0x33);
    EXPECT_TRUE(same_cpu(in, r.cpu));
}

// FrameBusy raised by 1 for the second half and lowered again, whatever it
// held (a full path runs only at 0, so only the short path sees others).
TEST_F(VIntTest, FrameBusyLeavesAsItCame)
{
    for (const std::uint8_t busy : {0x00, 0x01, 0x80}) {
        SCOPED_TRACE(int(busy));
        ram.put8(0xFFF6FB, busy);
        vint(numbered());
        EXPECT_EQ(ram.get8(0xFFF6FB), busy);
        EXPECT_EQ(calls_of(0x00A43C), busy == 0 ? 1 : 0);
    }
}

// A V-int that found the background task running would suspend it and
// return to the task's caller: the runtime ends the run there.
// The task's context and flag, as the park left them, are printed by the
// fatal hook of the dying run.
TEST_F(VIntTest, ParkingTheBackgroundTaskIsFatal)
{
    ram.put8(0xFFF4BD, 1).put32(0xFFFE00, 0x00A2AA);
    const Cpu in = numbered();
    char want[160];
    std::snprintf(want, sizeof want, "flag 00 context %08X %08X %08X %08X %08X %08X %08X %08X %08X 00000000",
                  (in.d[0] & 0xFFFF0000u) | in.sr, in.d[1], in.d[2], in.d[6], in.d[7], in.a[0], in.a[1], in.a[2],
                  in.a[3]);
    EXPECT_DEATH(
        {
            qz::g_fatal_hook = print_context;
            vint(in);
        },
        "returned to \\$00A2AA, not where it interrupted \\(\\$000000\\)(.|\n)*" + std::string(want));
}
