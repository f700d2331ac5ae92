// The census of slow accesses. Each case runs in a child process of its
// own, since the census is decided once per process and dumped at exit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "runtime/arena.h"
#include "runtime/flow.h"
#include "runtime/game_mem.h"
#include "tests/support/ram_fixture.h"
#include "tests/support/rom_builder.h"

using vt::test::RamTest;

namespace {

// The same path in the test and in the child that re-runs it: in the
// working folder (the test's build folder), named after the test, removed
// first.
std::string census_file()
{
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) ADD_FAILURE() << "no working folder";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string path = std::string(cwd) + "/census_" + info->name() + ".txt";
    std::remove(path.c_str());
    return path;
}

}  // namespace

TEST_F(RamTest, CensusRecordsSlowAccessesBySite)
{
    const std::string path = census_file();
    EXPECT_EXIT(
        {
            setenv("QZORB_ARENA_CENSUS", path.c_str(), 1);
            qz::g_fn_current = 0x00ABCD;
            qz::arena_load_slow(0x0100, 2);  // three plain word loads: one site
            qz::arena_load_slow(0x0200, 2);
            qz::arena_load_slow(0x0300, 2);
            reinterpret_cast<qz::mem<std::uint32_t>*>(qz_arena + 0x0400)->set(0x01020304);
            reinterpret_cast<qz::mem<std::uint16_t>*>(qz_arena + 0x0402)->get();  // the long's second half
            qz::g_fn_current = 0xFF1FE000;  // only 24 bits are kept
            qz::mem_set(qz_arena_ffff + 0x0500, 0, 16);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(vt::test::read_file(path),
              "# arena census: slow_loads 4 slow_stores 1 tagged_copies 1; at exit 4 bytes in host-order units, "
              "65532 plain\n"
              "# fn kind width shape count first_off  (kind: L load, S store, C copy/fill; shape: the first "
              "byte's tag, W<<4|i, 00 = plain bytes)\n"
              "00ABCD L 2 00 3 FF0100\n"
              "00ABCD S 4 00 1 FF0400\n"
              "00ABCD L 2 42 1 FF0402\n"
              "1FE000 C 1 00 1 FF0500\n");
}

TEST_F(RamTest, CensusStaysOffForAnEmptyVariable)
{
    const std::string path = census_file();
    EXPECT_EXIT(
        {
            setenv("QZORB_ARENA_CENSUS", "", 1);
            qz::arena_load_slow(0x0100, 2);  // decides: off
            setenv("QZORB_ARENA_CENSUS", path.c_str(), 1);
            qz::arena_load_slow(0x0100, 2);
            std::exit(qz::s_census == 0 && qz::s_nsites == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(std::ifstream(path).good()) << "a census file was written";
}
