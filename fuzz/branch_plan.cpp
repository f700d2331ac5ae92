// A branch plan: any bytes. Every item it yields keeps the reader's promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/run/branch_plan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<BranchItem> items;
    std::string message;
    // A refused plan must still give a message beginning "[branch] plan.txt: "; rfind at 0 tests
    // the prefix.
    if (!branch_plan_parse(text, "plan.txt", items, message)) {
        if (message.rfind("[branch] plan.txt: ", 0) != 0) std::abort();
        return 0;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        const BranchItem& it = items[i];
        // Each item needs a non-empty tag of at most 127 characters, a non-empty script, and an at
        // not below the previous item's.
        if (it.tag.empty() || it.tag.size() > 127 || it.script.empty()) std::abort();
        if (it.tag.find_first_of(" \t\r\n") != std::string::npos) std::abort();
        if (i && it.at < items[i - 1].at) std::abort();
    }
    return 0;
}
