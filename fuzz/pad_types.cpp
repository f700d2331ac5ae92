// Arbitrary settings.ini text through the pad-type scan: it must not crash,
// and a type is only ever set for players 1 and 2.
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "fuzz/fuzz_scratch.h"
#include "host/run/runner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string dir = vt::fuzz::scratch_dir();
    {
        std::ofstream out(dir + "/settings.ini", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    std::int32_t types[3] = {0, 0, 0x5A5A};
    // Not found in the working folder: the folder of argv0 is read.
    scan_pad_types((dir + "/vantorr_native").c_str(), types);
    if (types[2] != 0x5A5A) std::abort();
    return 0;
}
