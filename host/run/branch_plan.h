// Branch plans: from chosen frames of a benchmark run, an alternative input
// script plays for a number of frames, then the run goes on as before.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct BranchItem {
    std::uint32_t at = 0;      // the frame after which the branch starts
    std::uint32_t frames = 0;  // how many frames it runs
    std::string tag;           // 1 to 127 characters, no blanks
    std::string script;        // its input script's path
};

// Parses a plan's text (path names it in the messages). False with the
// message (its own line end included) on the first bad line.
bool branch_plan_parse(const std::string& text, const std::string& path, std::vector<BranchItem>& items,
                       std::string& message);
// Reads the plan file; "[branch] cannot read ..." when it does not open.
bool branch_plan_read(const std::string& path, std::vector<BranchItem>& items, std::string& message);
