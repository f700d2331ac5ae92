// settings.ini as read at start-up: any bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_scratch.h"
#include "host/config/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& dir = vt::fuzz::scratch_dir();
    vt::fuzz::write_bytes(dir + "/settings.ini", data, size);
    options_reset_for_tests(dir);
    // A refused file is only reported: the program prints why and exits.
    if (!options_read_ini().empty()) return 0;
    options_ini_get("rom", "path", "");
    options_ini_get("options", "lives", "0");
    options_ini_rom();
    options_effective_json();
    options_listing_json();
    return 0;
}
