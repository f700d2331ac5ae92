// Identifying the cartridge dump in its forms, and finding one.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/config/options.h"
#include "host/run/rom.h"
#include "host/run/sha1.h"
#include "tests/host_run/synthetic_rom.h"
#include "tests/support/rom_builder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// sha1_hex writes 40 hex digits and a terminator, which fill the 41-byte buffer exactly.
std::string hex_of(const Bytes& b)
{
    char out[41];
    sha1_hex(b.data(), b.size(), out);
    return out;
}

// Builds the exact refusal text. The count is a string because an oversized file is reported with
// a trailing plus, as in 2162688+.
std::string refusal(const std::string& path, const std::string& sha1, const std::string& count)
{
    return path + " is not Vantorr (USA): its SHA-1 is " + sha1 + " (" + count + " bytes), not " +
           vt::test::k_synthetic_sha1 +
           ", in any form a dump comes in (plain, copier header, SMD or MGD interleave). A zipped ROM must be "
           "unzipped first; another version of the cartridge is refused. Use your own dump of the cartridge.";
}

TEST(Sha1, StandardVectors)
{
    auto of = [](const std::string& s) { return hex_of(Bytes(s.begin(), s.end())); };
    EXPECT_EQ(of(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(of("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // 56 bytes: the length no longer fits the first padded block.
    EXPECT_EQ(of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(of("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqr"
                 "stnopqrstu"),
              "a49b2446a02c645bf419f995b67091253a04a259");
    EXPECT_EQ(of(std::string(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    // The synthetic image must hash to k_synthetic_sha1, the digest this test program expects in
    // place of the cartridge's.
    EXPECT_EQ(hex_of(vt::test::synthetic_cartridge()), vt::test::k_synthetic_sha1);
}

class Rom : public ::testing::Test {
protected:
    // Pointing the options at dir_ puts settings.ini in the test folder; the picker variable is
    // cleared so no test inherits a chosen path.
    void SetUp() override
    {
        dir_ = vt::test::temp_dir("rom");
        plain_ = vt::test::synthetic_cartridge();
        options_reset_for_tests(dir_);
        unsetenv("VQ_PICK_ROM_TEST");
    }
    void TearDown() override
    {
        unsetenv("VQ_PICK_ROM_TEST");
        options_reset_for_tests("");
        fs::remove_all(dir_);
    }
    // A command line of just the program name, so every setting comes from dir_/settings.ini.
    void start()
    {
        char prog[] = "prog";
        char* argv[] = {prog, nullptr};
        int argc = 1;
        options_init(&argc, argv);
    }
    std::string put(const std::string& name, const Bytes& data)
    {
        std::string path = dir_ + "/" + name;
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        EXPECT_TRUE(f.good()) << path;
        return path;
    }
    std::string dir_;
    Bytes plain_;
};

TEST_F(Rom, AcceptsEveryDumpForm)
{
    const struct {
        const char* form;
        Bytes file;
    } forms[] = {
        {"plain", plain_},
        {"copier header", vt::test::with_header(plain_)},
        {"SMD interleaved", vt::test::with_header(vt::test::interleave_smd(plain_), 0)},
        {"SMD interleaved, no header", vt::test::interleave_smd(plain_)},
        {"MGD interleaved", vt::test::interleave_mgd(plain_)},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.form);
        std::string path = put("dump", f.file);
        Bytes image;
        std::string form;
        // Every form yields the plain image and names the form it was found in; rom_check_path
        // accepts the same file.
        EXPECT_EQ(rom_check(path, &image, &form), "");
        EXPECT_EQ(form, f.form);
        EXPECT_TRUE(image == plain_);
        EXPECT_EQ(rom_check_path(path), "");
    }
}

TEST_F(Rom, RefusesEverythingElseWithTheDigestAndSize)
{
    Bytes changed = plain_;
    changed[0x12345] ^= 1;
    // Three MiB of zeros: only the first 2162688 bytes (2 MiB plus 64 KiB) are hashed, and the
    // count gets a trailing plus.
    Bytes three(3 << 20, 0);
    Bytes headed_wrong = plain_;  // 512 bytes after the image instead of before
    headed_wrong.resize(plain_.size() + 512, 0);
    const struct {
        const char* name;
        Bytes file;
        std::string sha1;
        const char* count;
    } cases[] = {
        {"changed.bin", changed, hex_of(changed), "2097152"},
        {"empty.bin", {}, "da39a3ee5e6b4b0d3255bfef95601890afd80709", "0"},
        {"big.bin", three, hex_of(Bytes(2162688, 0)), "2162688+"},
        {"trailer.bin", headed_wrong, hex_of(headed_wrong), "2097664"},
        {"half.bin", Bytes(plain_.begin(), plain_.begin() + (1 << 20)),
         hex_of(Bytes(plain_.begin(), plain_.begin() + (1 << 20))), "1048576"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = put(c.name, c.file);
        // A refusal must leave the caller's image and form as they were.
        Bytes image = {1, 2, 3};
        std::string form = "untouched";
        EXPECT_EQ(rom_check(path, &image, &form), refusal(path, c.sha1, c.count));
        EXPECT_EQ(image, (Bytes{1, 2, 3}));
        EXPECT_EQ(form, "untouched");
    }
    EXPECT_EQ(rom_check(dir_ + "/none.bin"), "cannot open the ROM " + dir_ + "/none.bin");
}

TEST_F(Rom, LongMessagesAreCutTo599Characters)
{
    // Three folders of 200 characters make the path alone exceed 599 characters. The refusal is
    // cut there, but the open error for a missing file is compared whole and is not cut.
    std::string deep = dir_;
    for (int i = 0; i < 3; ++i) {
        deep += "/" + std::string(200, char('a' + i));
        ASSERT_TRUE(fs::create_directory(deep));
    }
    std::string path = vt::test::write_file(deep + "/x.bin", {1});
    std::string msg = rom_check(path);
    EXPECT_EQ(msg.size(), 599u);
    EXPECT_EQ(msg, refusal(path, hex_of({1}), "1").substr(0, 599));
    std::string missing = deep + "/" + std::string(200, 'z');
    EXPECT_EQ(rom_check(missing), "cannot open the ROM " + missing);
}

// The path remembered in settings.ini wins. Otherwise the folder is searched in byte order of
// names, skipping refused files, short files and folders.
TEST_F(Rom, FindsTheRememberedPathThenTheFirstDumpBesideTheProgram)
{
    const std::string other = vt::test::temp_dir("rom-other");
    const std::string remembered = vt::test::write_file(other + "/mine.bin", vt::test::interleave_mgd(plain_));
    Bytes refused = plain_;
    refused[7] ^= 0x80;
    put("0-refused.bin", refused);                               // sorts first, refused
    put("Z.smd", vt::test::with_header(vt::test::interleave_smd(plain_)));  // 'Z' sorts before 'a'
    put("a.bin", plain_);
    put("\xc3\xa9.bin", plain_);                                 // bytes above 127 sort last
    put("small.bin", Bytes(plain_.begin(), plain_.begin() + 1000));
    fs::create_directory(dir_ + "/0-folder.bin");

    std::ofstream(dir_ + "/settings.ini") << "[rom]\npath = " << remembered << "\n";
    start();
    EXPECT_EQ(find_rom(false), remembered);

    // A refused remembered path: the folder search runs; nothing is written.
    std::ofstream(dir_ + "/settings.ini") << "[rom]\npath = " << dir_ << "/0-refused.bin\n";
    // The options are reset and started again so the rewritten settings.ini is read.
    options_reset_for_tests(dir_);
    start();
    // 0-refused.bin sorts first but is refused; Z.smd comes before a.bin because uppercase sorts
    // before lowercase.
    EXPECT_EQ(find_rom(false), dir_ + "/Z.smd");
    fs::remove(dir_ + "/Z.smd");
    EXPECT_EQ(find_rom(true), dir_ + "/a.bin");
    fs::remove(dir_ + "/a.bin");
    EXPECT_EQ(find_rom(false), dir_ + "/\xc3\xa9.bin");
    std::ifstream f(dir_ + "/settings.ini");
    std::stringstream s;
    s << f.rdbuf();
    // Dumps found by the folder search, with either argument, leave the remembered refused path in
    // settings.ini as it was.
    EXPECT_EQ(s.str(), "[rom]\npath = " + dir_ + "/0-refused.bin\n");

    // A link to a dump counts as the dump.
    fs::remove(dir_ + "/\xc3\xa9.bin");
    ASSERT_EQ(symlink(remembered.c_str(), (dir_ + "/link.bin").c_str()), 0);
    // The link is found by its own name, though it points at an MGD file outside the folder.
    EXPECT_EQ(find_rom(false), dir_ + "/link.bin");
    fs::remove_all(other);
}

TEST_F(Rom, OnlyPlayedRunsOfferThePicker)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);  // messages become lines on standard error
    const std::string other = vt::test::temp_dir("rom-pick");
    const std::string chosen = vt::test::write_file(other + "/chosen.bin", plain_);
    start();
    setenv("VQ_PICK_ROM_TEST", chosen.c_str(), 1);
    // With false the picker is not offered, even though VQ_PICK_ROM_TEST names a good dump, and no
    // settings file appears.
    EXPECT_EQ(find_rom(false), "");
    EXPECT_FALSE(fs::exists(dir_ + "/settings.ini"));

    // With true the picked path is returned, kept in the options and written to settings.ini under
    // [rom] path.
    EXPECT_EQ(find_rom(true), chosen);
    EXPECT_EQ(options_ini_rom(), chosen);
    EXPECT_EQ(options_ini_get("rom", "path", ""), chosen);
    EXPECT_TRUE(fs::exists(dir_ + "/settings.ini"));

    // Cancelled: the note on where the ROM goes, and nothing found.
    options_reset_for_tests(dir_);
    fs::remove(dir_ + "/settings.ini");
    start();
    setenv("VQ_PICK_ROM_TEST", "", 1);
    ::testing::internal::CaptureStderr();
    // The picker variable set to empty stands for a cancel, and the dummy video driver turns the
    // note into a line on standard error.
    EXPECT_EQ(find_rom(true), "");
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("[native] message: Vantorr needs your ROM of the cartridge (USA).", 0), 0u) << err;
    fs::remove_all(other);
}

}  // namespace
