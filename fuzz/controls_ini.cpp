// settings.ini with any bytes, loaded into both players' controls and saved
// back: the records read again from the saved file are the same.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "fuzz/fuzz_scratch.h"
#include "host/config/controls.h"
#include "host/config/options.h"

namespace {

// The text of a control lists its bindings without their slots: a binding
// alone in slot 1 reads back into slot 0.
PlayerControls packed(PlayerControls pc)
{
    for (int c = 0; c < k_control_count; ++c) {
        if (pc.keys[c][0] == 0) std::swap(pc.keys[c][0], pc.keys[c][1]);
        if (pc.pads[c][0].kind == k_pad_none) std::swap(pc.pads[c][0], pc.pads[c][1]);
    }
    return pc;
}

bool same(const PlayerControls& first, const PlayerControls& b)
{
    const PlayerControls a = packed(first);
    if (std::memcmp(a.keys, b.keys, sizeof a.keys) != 0 ||
        std::memcmp(a.pads, b.pads, sizeof a.pads) != 0 || a.controller != b.controller ||
        a.deadzone != b.deadzone)
        return false;
    // The name is kept only for a chosen controller of a player whose
    // controls are not the defaults.
    bool name_kept = a.controller != "auto" && a.controller != "none";
    return !name_kept || a.controller_name == b.controller_name;
}

// Loads as the program starts, with standard error silenced: the
// refused-binding lines would flood the fuzzer's output. False when the
// program refuses the file (a bad [options] line: it prints why and exits
// before any controls are loaded).
bool load(const std::string& dir)
{
    options_reset_for_tests(dir);
    if (!options_read_ini().empty()) return false;
    static const int null_fd = open("/dev/null", O_WRONLY);
    std::fflush(stderr);
    const int saved = dup(2);
    dup2(null_fd, 2);
    controls_reset_for_tests();
    controls_load();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& dir = vt::fuzz::scratch_dir();
    vt::fuzz::write_bytes(dir + "/settings.ini", data, size);
    if (!load(dir)) return 0;
    const PlayerControls first[2] = {g_controls[0], g_controls[1]};
    if (!controls_save()) return 0;
    // Saving the controls keeps every other line: the program still takes the file.
    if (!load(dir)) std::abort();
    for (int p = 0; p < 2; ++p)
        if (!same(first[p], g_controls[p])) std::abort();
    return 0;
}
