// The instruction exercisers (documented flags, then all flags), run to the
// end under the CP/M stand-in. Each prints one line per instruction group,
// ending in "OK" or in an ERROR with the expected and found checksums.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include "tests/z80/cpm.h"

namespace {

void run_exerciser(const char* name)
{
    auto m = std::make_unique<vt::test::CpmMachine>();
    ASSERT_TRUE(m->load(std::string(Z80_TEST_DATA "/") + name)) << name;
    // Each exerciser runs for under 50 billion T-states.
    ASSERT_TRUE(m->run(100'000'000'000ull)) << "did not finish; output so far:\n" << m->output;

    int ok = 0;
    std::istringstream lines(m->output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("ERROR") != std::string::npos) ADD_FAILURE() << line;
        if (line.size() >= 2 && line.compare(line.size() - 2, 2, "OK") == 0) ++ok;
    }
    EXPECT_EQ(ok, 67) << m->output;
    EXPECT_NE(m->output.find("Tests complete"), std::string::npos) << m->output;
    std::printf("%s: %llu T-states\n", name, static_cast<unsigned long long>(m->cpu.cycles));
}

TEST(Z80Exerciser, Zexdoc) { run_exerciser("zexdoc.com"); }
TEST(Z80Exerciser, Zexall) { run_exerciser("zexall.com"); }

}  // namespace
