// The sync log over whole frames of the test game: the CRC, the don't-care
// mask, the rows and their header variants, and the dumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "host/input/sync_log.h"
#include "host/run/runner.h"
#include "machine/machine.h"
#include "runtime/arena.h"
#include "runtime/crc32.h"
#include "runtime/export.h"
#include "runtime/kestron_platform.h"
#include "sound/event_queue.h"
#include "tests/support/ram_fixture.h"
#include "tests/support/rom_builder.h"
#include "tests/support/test_game.h"

using namespace vt::test;
namespace fs = std::filesystem;

namespace {

// A bit-at-a-time reference CRC-32 (reflected polynomial 0xEDB88320, start all ones, final
// inversion), used to check the table-driven crc32 and the log's columns.
std::uint32_t crc_bitwise(const std::uint8_t* p, std::size_t n)
{
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = c & 1 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return ~c;
}

// Clears the four environment variables and both extra-column flags before and after each test, so
// no setting carries over into the next test's sync_log_setup.
class SyncLog : public RamTest {
protected:
    void SetUp() override
    {
        RamTest::SetUp();
        dir_ = temp_dir("synclog");
        for (const char* v : {"QZORB_SYNC_CSV", "QZORB_STACK_LOW", "QZORB_SYNC_DUMP", "QZORB_DUMP_DIR"})
            unsetenv(v);
        g_enh_flags.game_rows = g_enh_flags.hash_centre = 0;
        nm_set_play(0);
        nm_set_render(0);
        runner_connect_machine();
    }
    void TearDown() override
    {
        for (const char* v : {"QZORB_SYNC_CSV", "QZORB_STACK_LOW", "QZORB_SYNC_DUMP", "QZORB_DUMP_DIR"})
            unsetenv(v);
        g_enh_flags.game_rows = g_enh_flags.hash_centre = 0;
        // With QZORB_SYNC_CSV unset this closes the log, so the file is complete before its
        // directory is removed.
        sync_log_setup();  // closes the log
        fs::remove_all(dir_);
    }
    // Opens a sync log, powers on the test game and runs n frames; each
    // frame first calls plant (when given). Returns the log's text.
    std::string run(int n, void (*plant)(int) = nullptr)
    {
        const std::string csv = dir_ + "/sync.csv";
        setenv("QZORB_SYNC_CSV", csv.c_str(), 1);
        // sync_log_setup reads the environment when called, so the path must be set before it.
        sync_log_setup();
        ram.clear();
        install_test_game();
        nm_power_on();
        audio_event_queue_reset();
        for (int i = 0; i < n; ++i) {
            if (plant) plant(i);
            nm_run_frame();
            // With extra columns on, a row stays pending after its frame. Flushing it with 0
            // completes it as not rendered, which gives the row endings the header test checks.
            if (sync_extra_cols()) row_flush(0);
        }
        unsetenv("QZORB_SYNC_CSV");
        sync_log_setup();  // closes and flushes the log
        return vt::test::read_file(csv);
    }
    std::string dir_;
};

// 0xCBF43926 is the standard CRC-32 check value for "123456789". Offsets 0 to 7, with every length
// that fits, cover each alignment and tail length of the fast path.
TEST(Crc32, StandardValueAndEveryLengthAndAlignment)
{
    EXPECT_EQ(crc32("123456789", 9), 0xCBF43926u);
    std::vector<std::uint8_t> data(64);
    std::mt19937 rng(7);
    for (auto& b : data) b = std::uint8_t(rng());
    for (std::size_t off = 0; off < 8; ++off)
        for (std::size_t n = 0; n + off <= data.size(); ++n)
            ASSERT_EQ(crc32(data.data() + off, n), crc_bitwise(data.data() + off, n)) << off << " " << n;
    // Split runs continue one CRC.
    std::uint32_t c = crc32_update(crc32_begin(), data.data(), 13);
    EXPECT_EQ(crc32_end(crc32_update(c, data.data() + 13, 51)), crc32(data.data(), 64));
}

// Both 0 and 16777216 (0x1000000) mark no stack bytes, and 0xFFFFFF marks only the last one. With
// no variable set, the mask starts at 0xFF4C.
TEST_F(SyncLog, DontCareMaskFollowsTheStackLow)
{
    struct Case {
        const char* stack_low;  // null: the default
        // The first stack offset is the stack low's low 16 bits, with 0x10000 meaning that no
        // stack byte is marked.
        std::uint32_t first_stack;  // first marked offset of the stack part, 0x10000: none
    } cases[] = {{nullptr, 0xFF4C}, {"0xFFE000", 0xE000}, {"0", 0x10000}, {"16777216", 0x10000}, {"0xFFFFFF", 0xFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stack_low ? c.stack_low : "default");
        if (c.stack_low)
            setenv("QZORB_STACK_LOW", c.stack_low, 1);
        else
            unsetenv("QZORB_STACK_LOW");
        sync_log_setup();
        const std::uint8_t* m = sync_crc_mask();
        std::vector<std::uint8_t> want(0x10000, 0);
        for (std::uint32_t a = c.first_stack; a < 0x10000; ++a) want[a] = 1;
        // These bytes, and 0xE06E up to 0xE079, are marked whatever the stack low is.
        for (std::uint32_t a : {0xE066u, 0xE067u, 0xE069u, 0xE082u, 0xE083u, 0xE084u, 0xE085u}) want[a] = 1;
        for (std::uint32_t a = 0xE06E; a < 0xE07A; ++a) want[a] = 1;
        // The comparison runs over every byte, so the mask may mark nothing beyond these.
        for (std::uint32_t a = 0; a < 0x10000; ++a) ASSERT_EQ(m[a], want[a]) << std::hex << a;
    }
}

TEST_F(SyncLog, CrcsOfAnAllZeroImage)
{
    static const QzImage zero{};
    sync_log_setup();
    // 0xD7978EEB is the CRC of 64 KB of zeros, so RAM and VRAM share it; the other three are the
    // CRCs of 128, 80 and 8192 zero bytes.
    EXPECT_EQ(sync_ram_crc(zero.ram), 0xD7978EEBu);
    EXPECT_EQ(crc32(zero.vram, sizeof zero.vram), 0xD7978EEBu);
    EXPECT_EQ(crc32(zero.cram, sizeof zero.cram), 0xC2A8FA9Du);
    EXPECT_EQ(crc32(zero.vsram, sizeof zero.vsram), 0x8E2318E6u);
    EXPECT_EQ(crc32(zero.zram, sizeof zero.zram), 0xD8F49994u);
    // Marked bytes read as zeros: a RAM full of $FF in them only.
    static std::uint8_t ram[65536];
    const std::uint8_t* m = sync_crc_mask();
    // $FF only in marked bytes still hashes like an all-zero RAM, which shows that sync_ram_crc
    // reads marked bytes as zero.
    for (std::size_t i = 0; i < sizeof ram; ++i) ram[i] = m[i] ? 0xFF : 0;
    EXPECT_EQ(sync_ram_crc(ram), 0xD7978EEBu);
}

// The log holds the header and one row per sync point. The last row is rebuilt from the last sync
// image: RAM CRC through the mask, plain CRCs of VRAM, CRAM, VSRAM and Z80 RAM, and the scene as
// the big-endian long at RAM 0xF604.
TEST_F(SyncLog, RowsHoldTheImageChecksumsAndTheScene)
{
    const std::vector<std::string> rows = lines_of(run(3));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "sync,frame,ram_crc32,vram_crc32,cram_crc32,vsram_crc32,z80_crc32,scene");
    const QzImage& im = sync_image();
    char want[200];
    std::snprintf(want, sizeof want, "3,%llu,%08x,%08x,%08x,%08x,%08x,%08x",
                  static_cast<unsigned long long>(nm_frame_no()), sync_ram_crc(im.ram), crc_bitwise(im.vram, 65536),
                  crc_bitwise(im.cram, 128), crc_bitwise(im.vsram, 80), crc_bitwise(im.zram, 8192),
                  unsigned(im.ram[0xF604]) << 24 | unsigned(im.ram[0xF605]) << 16 | unsigned(im.ram[0xF606]) << 8 |
                      im.ram[0xF607]);
    EXPECT_EQ(rows[3], want);
    // rfind with position 0 tests whether the row starts with the sync number.
    EXPECT_EQ(rows[1].rfind("1,", 0), 0u);
    EXPECT_NE(rows[1], rows[2]);  // the game counts its frames in RAM
}

// Writes each frame to masked bytes (0xE066, 0xE085, and 0xFF80 above the default stack low
// 0xFF4C) leave the log unchanged. A write to unmasked 0xE068 changes it.
TEST_F(SyncLog, DontCareBytesLeaveTheLogAsItIs)
{
    const std::string plain = run(4);
    const std::string planted = run(4, [](int i) {
        nm_ram_write8(0xFFE066, std::uint8_t(0x11 * (i + 1)));
        nm_ram_write8(0xFFE085, std::uint8_t(i));
        nm_ram_write8(0xFFFF80, std::uint8_t(i + 3));  // the stack part
    });
    EXPECT_EQ(planted, plain);
    const std::string outside = run(4, [](int) { nm_ram_write8(0xFFE068, 0x5A); });
    EXPECT_NE(outside, plain);
}

// game_rows adds game_crc32 and gameplay, and hash_centre adds fb_centre after them. A row
// completed as not rendered ends with a gameplay of 0 and an empty fb_centre.
TEST_F(SyncLog, HeaderVariantsAndPendingRows)
{
    struct Case {
        int game_rows, hash_centre;
        const char* header_tail;
        const char* row_tail;  // the end of a row completed as not rendered
    } cases[] = {{1, 0, ",game_crc32,gameplay", ",0"}, {0, 1, ",fb_centre", ","}, {1, 1, ",game_crc32,gameplay,fb_centre", ",0,"}};
    for (const Case& c : cases) {
        g_enh_flags.game_rows = c.game_rows;
        g_enh_flags.hash_centre = c.hash_centre;
        const std::vector<std::string> rows = lines_of(run(2));
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0], std::string("sync,frame,ram_crc32,vram_crc32,cram_crc32,vsram_crc32,z80_crc32,scene") +
                               c.header_tail);
        for (int r = 1; r <= 2; ++r) {
            const std::string& row = rows[std::size_t(r)];
            EXPECT_EQ(row.rfind(std::to_string(r) + ",", 0), 0u) << row;
            EXPECT_EQ(row.substr(row.size() - std::strlen(c.row_tail)), c.row_tail) << row;
        }
    }
}

TEST_F(SyncLog, DumpsOfTheListedSyncPoints)
{
    // A trailing comma in the list must not add a sync point or change the files written.
    for (const char* list : {"3,10", "3,10,"}) {
        SCOPED_TRACE(list);
        const std::string dumps = dir_ + "/dumps";
        // The directory is emptied for each case, so the listing shows only that case's dumps.
        fs::remove_all(dumps);
        fs::create_directories(dumps);
        setenv("QZORB_SYNC_DUMP", list, 1);
        setenv("QZORB_DUMP_DIR", dumps.c_str(), 1);
        run(11, [](int) { nm_ram_write8(0xFFE067, 0x77); });
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dumps)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        // Each listed sync point gives a RAM and a VRAM file, named s, then the sync number in six
        // digits.
        EXPECT_EQ(names, (std::vector<std::string>{"s000003.ram", "s000003.vram", "s000010.ram", "s000010.vram"}));
        const std::string ram = vt::test::read_file(dumps + "/s000010.ram");
        ASSERT_EQ(ram.size(), 65536u);
        // 0xE067 is written as 0x77 every frame, but as a masked byte it is dumped as 0.
        EXPECT_EQ(ram[0xE067], 0);         // don't-care: written as 0
        EXPECT_EQ(ram[3], 10);             // the game's frame count
        EXPECT_EQ(vt::test::read_file(dumps + "/s000003.vram").size(), 65536u);
    }
}

// Both stuck stops leave at once; the rows so far, the pending one with it,
// must reach the file first. The death test's child runs the test again
// from the start: the log's path reaches it through the environment.
void stuck_keeps_rows(const std::string& dir, bool hardware_reads)
{
    // The parent sets the path once; the child re-runs the test from the start, finds the variable
    // already set and writes to the same file, which the parent then reads.
    if (!std::getenv("VT_STUCK_CSV")) setenv("VT_STUCK_CSV", (dir + "/stuck.csv").c_str(), 1);
    const std::string csv = std::getenv("VT_STUCK_CSV");
    EXPECT_EXIT(
        {
            g_enh_flags.game_rows = 1;
            setenv("QZORB_SYNC_CSV", csv.c_str(), 1);
            sync_log_setup();
            Ram().clear();
            install_test_game();
            nm_power_on();
            nm_run_frame();
            row_flush(0);
            nm_run_frame();  // its row stays pending
            if (hardware_reads)
                for (;;) nm_bus_read16(0xC00004);
            stop_stuck("planted");
        },
        ::testing::ExitedWithCode(3), "\\[stepped\\] ");
    // Unsetting the variable lets the next test build its path under its own directory.
    unsetenv("VT_STUCK_CSV");
    const std::vector<std::string> rows = lines_of(vt::test::read_file(csv));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].rfind("2,", 0), 0u);
    // The pending row is written as completed but not rendered, so its gameplay column reads 0.
    EXPECT_EQ(rows[2].substr(rows[2].size() - 2), ",0");
}

TEST_F(SyncLog, HardwareReadStopKeepsThePendingRow) { stuck_keeps_rows(dir_, true); }
TEST_F(SyncLog, StuckStopKeepsThePendingRow) { stuck_keeps_rows(dir_, false); }

}  // namespace
