// The "sound" state section as the state layer hands it over: a refused
// section must leave the saved state byte for byte as it was; an accepted
// one must save back to the same bytes and mix a frame.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "host/config/options.h"
#include "sound/sound2.h"

namespace {

std::vector<std::uint8_t> saved()
{
    std::vector<std::uint8_t> v(snd_state_save(nullptr, 0));
    if (snd_state_save(v.data(), v.size()) != v.size()) std::abort();
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::vector<std::uint8_t> baseline = [] {
        g_opt.music_voices = 1;
        snd_power_on();
        return saved();
    }();
    if (!snd_state_load(baseline.data(), baseline.size())) std::abort();
    if (!snd_state_load(data, size)) {
        if (saved() != baseline) std::abort();
        return 0;
    }
    if (saved() != std::vector<std::uint8_t>(data, data + size)) std::abort();
    static std::int16_t out[2 * 8192];
    snd_mix(out, 8192);
    return 0;
}
