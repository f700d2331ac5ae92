// The branch-plan reader: lines, comments, paths with blanks, long lines
// read in pieces, and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/run/branch_plan.h"

namespace {

TEST(BranchPlan, ItemsAndTheirPaths)
{
    std::vector<BranchItem> items;
    std::string message;
    ASSERT_TRUE(branch_plan_parse("# plan\n120 300 left-jump scripts/left jump.txt\n"
                                  "  \t\r\n"
                                  "120\t0 none  a b.txt \r\n"
                                  "4000000000 1 last z.txt",
                                  "p.txt", items, message))
        << message;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].at, 120u);
    EXPECT_EQ(items[0].frames, 300u);
    EXPECT_EQ(items[0].tag, "left-jump");
    EXPECT_EQ(items[0].script, "scripts/left jump.txt");
    EXPECT_EQ(items[1].frames, 0u);
    EXPECT_EQ(items[1].script, "a b.txt ");  // blanks at the end stay; CR LF go
    EXPECT_EQ(items[2].at, 4000000000u);
    EXPECT_EQ(items[2].script, "z.txt");
}

TEST(BranchPlan, Refusals)
{
    const std::string bad = "[branch] p.txt: bad line: ";
    const std::string order = "[branch] p.txt: no script, or a line before the previous one's frame: ";
    struct Case {
        std::string text, message;
    } cases[] = {
        {"1 x t a.txt\n", bad + "1 x t a.txt\n"},
        {"1 2\n", bad + "1 2\n"},
        {"-1 2 t a.txt\n", bad + "-1 2 t a.txt\n"},
        {"4294967296 2 t a.txt\n", bad + "4294967296 2 t a.txt\n"},
        {"1 2 " + std::string(128, 't') + " a.txt\n", bad + "1 2 " + std::string(128, 't') + " a.txt\n"},
        {"1 2 t\r\n", order + "1 2 t\r\n"},
        {"5 1 a a.txt\n3 1 b b.txt", order + "3 1 b b.txt"},
    };
    for (const Case& c : cases) {
        std::vector<BranchItem> items;
        std::string message;
        EXPECT_FALSE(branch_plan_parse(c.text, "p.txt", items, message)) << c.text;
        EXPECT_EQ(message, c.message);
    }
    // A tag of 127 characters is the longest.
    std::vector<BranchItem> items;
    std::string message;
    EXPECT_TRUE(branch_plan_parse("1 2 " + std::string(127, 't') + " a.txt\n", "p.txt", items, message));
}

TEST(BranchPlan, LongLinesAreReadInPieces)
{
    // A line of 900 characters is read as 799 and then 101: the second piece
    // is a line of its own.
    const std::string path(900 - 7, 'p');
    std::vector<BranchItem> items;
    std::string message;
    EXPECT_FALSE(branch_plan_parse("1 2 t " + path + "\n", "p.txt", items, message));
    EXPECT_EQ(message, "[branch] p.txt: bad line: " + std::string(900 - 799 - 1, 'p') + "\n");
    // A comment that long stays a comment only in its first piece.
    EXPECT_TRUE(branch_plan_parse("#" + std::string(797, 'c') + "\n1 2 t a.txt\n", "p.txt", items, message));
    EXPECT_EQ(items.size(), 1u);
}

TEST(BranchPlan, UnreadableFile)
{
    std::vector<BranchItem> items;
    std::string message;
    EXPECT_FALSE(branch_plan_read("/nonexistent/plan.txt", items, message));
    EXPECT_EQ(message, "[branch] cannot read /nonexistent/plan.txt\n");
    EXPECT_FALSE(branch_plan_read("/", items, message));
}

}  // namespace
