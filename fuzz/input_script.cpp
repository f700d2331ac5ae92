// An input script: any bytes. A script that loads is ticked, peeked and its
// position saved and restored, as the frame loops and the machine do.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_scratch.h"
#include "host/input/input_script.h"
#include "runtime/arena.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ram = (nm_ram_init(), true);
    (void)ram;
    const std::string path = vt::fuzz::scratch_dir() + "/script.input";
    vt::fuzz::write_bytes(path, data, size);
    if (!ns_load(path.c_str())) return 0;
    ns_mutates_state();
    std::vector<std::uint8_t> place;
    for (std::uint64_t f = 0; f < 64 && !ns_should_exit(); ++f) {
        ns_tick(f);
        for (int p = 0; p < 4; ++p) ns_player_mask(p);
        const std::uint32_t q = ns_vpad_count();
        for (std::uint32_t i = 0; i <= q; ++i) ns_vpad(i, int(i & 1));
        ns_peek_frames();
        for (std::uint64_t n = 0; n < 8; ++n) ns_peek(n * n * 37, int(n & 1));
        if (f == 7) {
            place.resize(ns_position_save(nullptr));
            ns_position_save(place.data());
        }
    }
    if (!place.empty() && !ns_position_load(place.data(), place.size())) __builtin_trap();
    return 0;
}
