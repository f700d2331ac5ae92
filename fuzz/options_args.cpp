// The --options arguments: the input's zero bytes separate the arguments.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/config/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Each zero byte starts a new argument after "prog". For example, "a\0b" gives prog, a, b. The
    // loop stops once there are 65 entries.
    std::vector<std::string> args = {"prog", ""};
    for (std::size_t i = 0; i < size && args.size() <= 64; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back().push_back(char(data[i]));
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Keeps the original pointers so that what remains can be matched to its source by identity.
    const std::vector<char*> before = argv;
    int argc = int(args.size());

    // Points at a folder that does not exist, so no settings file is read.
    options_reset_for_tests("/nonexistent-vt-fuzz");
    bool listing = false;
    if (options_take_args(&argc, argv.data(), &listing).empty()) {
        // What stays is the other arguments, in their order, null-ended.
        if (argc < 1 || argc > int(args.size()) || argv[argc] != nullptr) __builtin_trap();
        std::size_t from = 0;
        for (int i = 0; i < argc; ++i) {
            while (from < args.size() && before[from] != argv[i]) ++from;
            if (from == args.size()) __builtin_trap();
            // A "--options" may remain only when it was the last argument.
            if (std::strcmp(argv[i], "--options") == 0 && from + 1 != args.size()) __builtin_trap();
            ++from;
        }
    }
    options_effective_json();
    options_listing_json();
    return 0;
}
