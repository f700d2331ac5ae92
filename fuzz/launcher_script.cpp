// A launcher test script: any bytes. The reader's lines are split into
// command, rest, argument and value, and into words with the player checks,
// as the driver does before it acts (no window).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_scratch.h"
#include "host/launcher/launcher_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = vt::fuzz::scratch_dir() + "/script.txt";
    vt::fuzz::write_bytes(path, data, size);
    std::vector<std::string> lines;
    if (!launcher::read_script(path.c_str(), &lines)) __builtin_trap();
    for (const std::string& line : lines) {
        if (line.empty() || line[0] == '#' || line.size() > 1023) __builtin_trap();
        const launcher::Command c = launcher::split_command(line);
        // The pieces put back together give the line.
        if (line.find(' ') != std::string::npos ? c.command + " " + c.rest != line : c.command != line) __builtin_trap();
        if (c.rest.find(' ') != std::string::npos ? c.arg + " " + c.value != c.rest : c.arg != c.rest)
            __builtin_trap();
        const std::vector<launcher::Word> words = launcher::split_words(c.rest);
        for (const launcher::Word& w : words)
            if (w.text.empty() || w.text.find(' ') != std::string::npos || c.rest.compare(w.at, w.text.size(), w.text) != 0)
                __builtin_trap();
        for (const char* command : {"bind", "keys", "reset", "capture", "deadzone", "controller"}) {
            int player = -1, button = -2;
            if (!launcher::player_args(command, c.rest, words, &player, &button).empty()) continue;
            if ((player != 0 && player != 1) || button < -1 || button > 8) __builtin_trap();
        }
    }
    return 0;
}
