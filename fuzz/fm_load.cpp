// Loads arbitrary bytes as an FM chip state; an image the chip accepts must
// run and save back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "sound/fm_chip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FmChip chip;
    if (!chip.load(data, size)) return 0;
    std::vector<std::uint8_t> again = chip.save();
    if (again != std::vector<std::uint8_t>(data, data + size)) std::abort();
    std::int32_t out[2];
    for (int i = 0; i < 64; ++i) chip.generate(out, (i & 1) ? FmChip::Output::ym2612 : FmChip::Output::ym3438);
    return 0;
}
