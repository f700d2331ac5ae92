// A build without a cartridge digest refuses every file and says why.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/run/rom.h"
#include "tests/host_run/synthetic_rom.h"
#include "tests/support/rom_builder.h"

// With rom_expected_sha1 supplying no digest, rom_check still reads and hashes the file. It puts
// the SHA-1 and byte count into its refusal and leaves image and form empty.
TEST(RomWithoutDigest, RefusesEveryFileNamingTheMissingDigest)
{
    const std::string dir = vt::test::temp_dir("nodigest");
    const std::string path = vt::test::write_file(dir + "/plain.bin", vt::test::synthetic_cartridge());
    std::vector<std::uint8_t> image;
    std::string form;
    const std::string msg = rom_check(path, &image, &form);
    EXPECT_EQ(msg, path + " cannot be identified: this build has no cartridge digest. The file's SHA-1 is " +
                       vt::test::k_synthetic_sha1 +
                       " (2097152 bytes). Configure the build with VT_CARTRIDGE_SHA1 set to the SHA-1 of your "
                       "own plain 2 MiB dump of the cartridge (USA), as README.md describes.");
    EXPECT_TRUE(image.empty());
    EXPECT_TRUE(form.empty());
    // A file that cannot be opened gets the open error, not the digest note.
    EXPECT_EQ(rom_check(dir + "/none"), "cannot open the ROM " + dir + "/none");
    std::filesystem::remove_all(dir);
}
