// The routine generator refuses declarations that cannot make a table.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/rom_builder.h"

namespace {

struct Generated {
    int status;
    std::string err, header, table;
};

Generated generate(const std::string& source)
{
    const std::string dir = vt::test::temp_dir("qzgen");
    std::ofstream(dir + "/unit.cpp") << source;
    const std::string cmd = std::string(QZGEN_PATH) + " " + dir + "/h.h " + dir + "/t.cpp " + dir +
                            "/unit.cpp 2>" + dir + "/err";
    Generated r;
    r.status = std::system(cmd.c_str());
    auto slurp = [](const std::string& p) {
        std::ifstream in(p);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    r.err = slurp(dir + "/err");
    r.header = slurp(dir + "/h.h");
    r.table = slurp(dir + "/t.cpp");
    return r;
}

}  // namespace

TEST(Qzgen, RefusesBadDeclarations)
{
    struct Case {
        const char* source;
        const char* message;
    } cases[] = {
        {"QZ_ROUTINE(0x001001, A, ())\n", "odd address $001001"},
        {"QZ_ROUTINE(0x400000, A, ())\n", "address $400000 is not below $400000"},
        {"QZ_ROUTINE(0x1000, A, ())\n{}\nQZ_ROUTINE(0x1000, B, ())\n",
         "unit.cpp:3: B: address $001000 already belongs to A"},
        {"QZ_ROUTINE(0x1000, A, ())\nQZ_ROUTINE(0x2000, A, ())\n", "the name A is already declared"},
        {"QZ_ROUTINE(0x1000, A, (u32* x))\n", "parameter 'u32* x' is not named after a register"},
        {"QZ_ROUTINE(0x1000, A, (u32* d0, u16 d0))\n", "register d0 bound twice"},
        {"QZ_ROUTINE_R(0x1000, A, (), bool, d0)\n", "a bool result goes to cc"},
    };
    for (const Case& c : cases) {
        Generated r = generate(c.source);
        EXPECT_NE(r.status, 0) << c.source;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST(Qzgen, WritesSortedTableAndBridges)
{
    Generated r = generate(
        "// QZ_ROUTINE(0x9000, Commented, ())\n"
        "QZ_ROUTINE_R(0x002000, Second, (u16* d1, const Rec* a6), u32, d0) { return 0; }\n"
        "QZ_ROUTINE(0x1000, First, ()) {}\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.header.find("u32 hc_Second(u16* d1, const Rec* a6);"), std::string::npos) << r.header;
    EXPECT_NE(r.header.find("inline u32 Second(u16* d1, const Rec* a6) { return qzr_002000::bridge(d1, a6); }"),
              std::string::npos);
    EXPECT_EQ(r.header.find("Commented"), std::string::npos);
    const auto first = r.table.find("{0x001000, 0, &qzslot_001000}");
    const auto second = r.table.find("{0x002000, 0, &qzslot_002000}");
    EXPECT_NE(first, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_NE(r.table.find("qz_code_count = 2;"), std::string::npos);
}
