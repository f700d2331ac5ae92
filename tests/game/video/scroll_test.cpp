// The scroll uploads by mode (normal and busy frames), what their transfers
// leave in the chip's memories, the mode switch, and the H-int raster: its
// installation, arming, table swaps and one frame streamed through the
// runtime's handler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/video/video.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "runtime/kestron_platform.h"
#include "tests/support/game_kit.h"
#include "tests/support/rom_plants.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_upload = 0x00AE74, k_busy = 0x00AEBC;
constexpr std::uint32_t k_custom = 0x0F1230;  // the stand-in scene routine of mode 4

std::vector<std::string> lines()
{
    std::vector<std::string> out;
    for (const PortAccess& a : port_trace()) out.push_back(port_line(a));
    return out;
}

std::vector<std::string> cat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::string w16(std::uint16_t v)
{
    char b[24];
    std::snprintf(b, sizeof b, "W16 C00004 %04X", v);
    return b;
}
std::string w32(std::uint32_t v, std::uint32_t port = 0xC00004)
{
    char b[24];
    std::snprintf(b, sizeof b, "W32 %06X %08X", port, v);
    return b;
}
std::vector<std::string> transfer(std::uint32_t length, std::uint32_t source, std::uint16_t hi, std::uint16_t lo)
{
    return {w32(length), w32(source), w16(0x977F), w16(hi), w16(lo)};
}

const std::vector<std::string> k_on = {w16(0x8164)};
const std::vector<std::string> k_vwords = {w32(0x40000010), w32(0x010B020D, 0xC00000)};
const std::vector<std::string> k_hwords = {w32(0x7C000002), w32(0x01020304, 0xC00000)};
const std::vector<std::string> k_lines_a = transfer(0x93E09400, 0x95E996F0, 0x7C00, 0x0082);
const std::vector<std::string> k_lines_b = transfer(0x93E09400, 0x95C996F1, 0x7C02, 0x0082);
const std::vector<std::string> k_pairs = transfer(0x93C09401, 0x95E996F0, 0x7C00, 0x0082);
const std::vector<std::string> k_col_a = transfer(0x93149400, 0x950096C8, 0x4000, 0x0090);
const std::vector<std::string> k_col_b = transfer(0x93149400, 0x951496C8, 0x4002, 0x0090);
const std::vector<std::string> k_inc4 = {w16(0x8F04)}, k_inc2 = {w16(0x8F02)};
const std::vector<std::string> k_arm_b = {w32(0x80148A00), w32(0x8F008164), w32(0x40020010)};

}  // namespace

// Mode 4's scene routine: another mode, the chip's scroll mode, then that
// mode's routine.
QZ_ROUTINE(0x0F1230, Test_SceneScroll, ())
{
    ScrollMode() = 0x0C;
    hw::port_write16(k_vdp_control, 0x8B03);
    qz::flow::jump(0x00AF2E);
}

namespace {

class ScrollTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        plant_vectors(rom);
        plant_raster_template(rom);
        ram.put16(0xFFDFB2, 0x0102).put16(0xFFDFB4, 0x0304).put16(0xFFDFB6, 0x010B).put16(0xFFDFB8, 0x020D);
        for (std::uint32_t n = 0; n < 224; ++n) {
            ram.put16(0xFFE1D2 + 2 * n, std::uint16_t(0x1000 + n));
            ram.put16(0xFFE392 + 2 * n, std::uint16_t(0x2000 + n));
        }
        for (std::uint32_t n = 0; n < 40; ++n) ram.put16(0xFF9000 + 2 * n, std::uint16_t(0x300 + n));
    }
    // The upload as the V-int calls it, after the handler turned the
    // display off with DMA on and set increment 2.
    RunResult upload(std::uint32_t entry, std::uint16_t mode)
    {
        ram.put16(0xFFE55A, mode);
        rom.install();
        hw::port_write16(k_vdp_control, 0x8134);
        hw::port_write16(k_vdp_control, 0x8F02);
        kit_reset();
        Cpu in;
        in.a[0] = 0xC00004, in.a[1] = 0xC00000, in.a[2] = 0xFF9910;
        return run_routine(entry, in);
    }
    // The raster installed for plane B, with the tables' words as pointers.
    void install_raster()
    {
        rom.install();
        run(0x00B1A4);
    }
};

TEST_F(ScrollTest, NormalFramesSendWhatTheirModeNames)
{
    struct Case {
        std::uint16_t mode;
        std::vector<std::string> trace;
    };
    const Case cases[] = {
        {0x00, k_on},
        {0x08, cat({k_hwords, k_vwords, k_on})},
        {0x0C, cat({k_vwords, k_inc4, k_lines_a, k_lines_b, k_inc2, k_on})},
        {0x10, cat({k_vwords, k_pairs, k_on})},
        {0x28, cat({k_inc4, k_lines_a, k_inc2, k_arm_b})},
        {0x2C, cat({k_inc4, k_lines_a, k_lines_b, k_inc2, k_inc4, k_col_a, k_col_b, k_inc2, k_on})},
        {0x30, cat({k_inc4, k_lines_a, k_inc2, k_on})},
        {0x34, cat({k_inc4, k_lines_b, k_inc2, k_arm_b})},
        {0x38, cat({k_vwords, k_inc4, k_lines_a, k_lines_b, k_inc2, k_arm_b})},
        {0x3C, cat({k_vwords, k_hwords, k_arm_b})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        install_raster();
        upload(k_upload, c.mode);
        EXPECT_EQ(lines(), c.trace);
    }
}

// The per-line and per-column transfers land each word in its plane's
// slot; the scratch long keeps the last command.
TEST_F(ScrollTest, TransfersLandInTheirPlanesSlots)
{
    for (const std::uint16_t mode : {0x0C, 0x10}) {
        SCOPED_TRACE(mode);
        upload(k_upload, mode);
        for (std::uint32_t n = 0; n < 224; n += 37) {
            if (mode == 0x0C) {
                EXPECT_EQ(vram_word(0xBC00 + 4 * n), 0x1000 + n);
                EXPECT_EQ(vram_word(0xBC02 + 4 * n), 0x2000 + n);
            } else {  // the 448 words as (A, B) pairs
                EXPECT_EQ(vram_word(0xBC00 + 4 * n), ram.get16(0xFFE1D2 + 4 * n));
                EXPECT_EQ(vram_word(0xBC02 + 4 * n), ram.get16(0xFFE1D4 + 4 * n));
            }
        }
        EXPECT_EQ(vsram(0), 0x010B);
        EXPECT_EQ(vsram(1), 0x020D);
        EXPECT_EQ(vdp_reg(15), 2);
        EXPECT_EQ(ram.get32(0xFF9910), mode == 0x0C ? 0x7C020082u : 0x7C000082u);
    }
    upload(k_upload, 0x2C);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(vsram(2 * i), 0x300 + i) << i;
        EXPECT_EQ(vsram(2 * i + 1), 0x314 + i) << i;
    }
    EXPECT_EQ(ram.get32(0xFF9910), 0x40020090u);

    // The 40 interleaved column words in one transfer, increment left at 2.
    kit_reset();
    Cpu in;
    in.a[0] = 0xC00004, in.a[2] = 0xFF9910;
    hw::port_write16(k_vdp_control, 0x8134);
    hw::port_write16(k_vdp_control, 0x8F02);
    run_routine(0x00B08A, in);
    EXPECT_EQ(lines(), transfer(0x93289400, 0x950096C8, 0x4000, 0x0090));
    for (int i = 0; i < 40; ++i) EXPECT_EQ(vsram(i), 0x300 + i) << i;
}

// A busy frame sends nothing: the display on, or in the raster modes the
// raster re-armed on the table shown, the tables not swapped.
TEST_F(ScrollTest, BusyFramesOnlyTurnTheDisplayOnOrRearm)
{
    for (std::uint16_t mode = 0; mode <= 0x3C; mode += 4) {
        if (mode == 0x20) continue;
        SCOPED_TRACE(mode);
        install_raster();
        ram.put16(0xFFE562, 0x1234).put8(0xFFE56D, 14);
        const bool raster = mode == 0x28 || mode >= 0x34;
        upload(k_busy, mode);
        EXPECT_EQ(lines(), raster ? k_arm_b : k_on);
        EXPECT_EQ(ram.get16(0xFFE552), 0x9240);
        EXPECT_EQ(ram.get16(0xFFE554), 0x9040);
        EXPECT_EQ(ram.get16(0xFFE562), raster ? 0x9240 : 0x1234);
        EXPECT_EQ(ram.get8(0xFFE56D), raster ? 2 : 14);
    }
}

TEST_F(ScrollTest, ModesWithoutAnEntryAreFatal)
{
    const std::string table = std::to_string(qz_code_count);
    struct Case {
        std::uint32_t entry;
        std::uint16_t mode;
    };
    const Case cases[] = {{k_upload, 0x14}, {k_upload, 0x18}, {k_upload, 0x1C}, {k_upload, 0x20},
                          {k_upload, 0x24}, {k_busy, 0x20},   {k_upload, 0x06}, {k_busy, 0x0E}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        char where[8];
        std::snprintf(where, sizeof where, "%06X", (c.entry == k_upload ? 0x00AE7C : 0x00AEC4) + c.mode);
        EXPECT_EXIT(upload(c.entry, c.mode), ::testing::ExitedWithCode(5),
                    fatal_exactly(std::string("flow: no C for code address $") + where + " (the bridge's table: " +
                                      table + " entries; R8: any other address is fatal)",
                                  0));
    }
}

// Mode 4 lasts one V-int: the scene's routine picks mode $0C and sets the
// chip's scroll mode in step with the upload.
TEST_F(ScrollTest, CustomModeContinuesIntoTheScenesRoutine)
{
    ram.put32(0xFFE55C, 0x7F000000u | k_custom);
    upload(k_upload, 0x04);
    EXPECT_EQ(lines(), cat({{w16(0x8B03)}, k_vwords, k_inc4, k_lines_a, k_lines_b, k_inc2, k_on}));
    EXPECT_EQ(ram.get16(0xFFE55A), 0x0C);

    ram.put32(0xFFE55C, 0x0F1240);
    const std::string table = std::to_string(qz_code_count);
    EXPECT_EXIT(upload(k_upload, 0x04), ::testing::ExitedWithCode(5),
                fatal_exactly("flow: no C for code address $0F1240 (the bridge's table: " + table +
                                  " entries; R8: any other address is fatal)",
                              0));
}

TEST_F(ScrollTest, SetModeSwitchesTheHIntOffUnderTheLock)
{
    for (const std::uint8_t lock : {0, 3}) {
        SCOPED_TRACE(int(lock));
        ram.put8(0xFFF6FC, lock);
        kit_reset();
        Cpu in;
        in.d[0] = 0xFFFF0038;
        run(0x00AE44, in);
        EXPECT_EQ(lines(), std::vector<std::string>{w32(0x80048AFF)});
        EXPECT_EQ(ram.get16(0xFFE55A), 0x0038);
        EXPECT_EQ(ram.get8(0xFFF6FC), lock);
    }
}

TEST_F(ScrollTest, InstallCopiesTheHandlerAndSetsTheTables)
{
    const std::vector<std::uint8_t> image = raster_template();
    for (const auto& [entry, command] : {std::pair{0x00B1A4u, 0x40020010u}, std::pair{0x00B1AEu, 0x40000010u}}) {
        SCOPED_TRACE(entry);
        SetUp();
        rom.install();
        Cpu in;
        in.d[7] = 0x12345678;
        const RunResult r = run(entry, in);
        Cpu want = in;
        want.d[7] = 0x0000FFFF, want.a[0] = 0x0000B258, want.a[1] = 0xFFFFE5AC;
        EXPECT_TRUE(same_cpu(want, r.cpu));
        EXPECT_EQ(ram.get32(0xFFE556), command);
        EXPECT_EQ(ram.get16(0xFFE554), 0x9040);
        EXPECT_EQ(ram.get16(0xFFE552), 0x9240);
        EXPECT_EQ(ram.get(0xFFE560, 76), image);
        EXPECT_TRUE(port_trace().empty());
    }
}

// Each swap shows the table filled in the frame before; two restore them.
TEST_F(ScrollTest, SwapRearmAlternatesTheTables)
{
    install_raster();
    Cpu in;
    in.a[0] = 0xC00004;
    for (const std::uint16_t shown : {0x9040, 0x9240}) {
        SCOPED_TRACE(shown);
        kit_reset();
        ram.put8(0xFFE56D, 14);
        const RunResult r = run(0x00B1E0, in);
        EXPECT_TRUE(same_cpu(in, r.cpu));
        EXPECT_EQ(ram.get16(0xFFE552), shown);
        EXPECT_EQ(ram.get16(0xFFE554), shown ^ 0x0200);
        EXPECT_EQ(ram.get16(0xFFE562), shown);
        EXPECT_EQ(ram.get8(0xFFE56D), 2);
        EXPECT_EQ(lines(), k_arm_b);
    }
}

// One frame: 96 words from the first page, 128 from the next, one per
// H-int, the last one switching the H-int off.
TEST_F(ScrollTest, ArmedFrameStreamsTheWholeTable)
{
    install_raster();
    for (std::uint32_t n = 0; n < 240; ++n) ram.put16(0xFF9040 + 2 * n, std::uint16_t(0x4000 + n));
    Cpu in;
    in.a[0] = 0xC00004;
    run(0x00B1E0, in);  // shows $9040
    EXPECT_EQ(vdp_reg(0), 0x14);
    std::vector<std::string> got;
    for (int k = 0; k < 224; ++k) {
        run_interrupt(4);
        for (const std::string& l : lines()) got.push_back(l);
    }
    std::vector<std::string> want;
    for (int k = 0; k < 224; ++k) {
        char b[24];
        std::snprintf(b, sizeof b, "W16 C00000 %04X", 0x4000 + k);
        want.push_back(b);
    }
    want.push_back(w16(0x8004));
    EXPECT_EQ(got, want);
    EXPECT_EQ(vdp_reg(0), 0x04);  // no 225th H-int this frame
    EXPECT_EQ(ram.get8(0xFFE56D), 14);
}
}  // namespace
