// The sound path's three state images as a state section hands them over:
// the first byte picks the loader (chip-write ring, PSG, YM2612 glue), the
// rest is the image. A refused image must leave the saved state byte for
// byte as it was; an accepted one must save back to the same bytes and run.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "sound/event_queue.h"
#include "sound/sn76489.h"
#include "sound/ym2612.h"

namespace {

using SaveFn = std::size_t (*)(std::uint8_t*, std::size_t);
using LoadFn = int (*)(const std::uint8_t*, std::size_t);

std::vector<std::uint8_t> saved(SaveFn save)
{
    std::vector<std::uint8_t> v(save(nullptr, 0));
    if (save(v.data(), v.size()) != v.size()) std::abort();
    return v;
}

void run_ring()
{
    AudioEvent e;
    while (audio_event_pop(&e))
        if (e.kind > k_audio_kind_psg) std::abort();
}

void run_psg()
{
    std::int16_t out[512];
    psg_advance(240 * 300 + 17);
    while (psg_render(out, 512) == 512) {}
}

void run_ym()
{
    std::int16_t out[2 * 64];
    ym2612_advance(1008 * 40 + 5);
    while (ym2612_render(out, 64) == 64) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    static constexpr struct {
        SaveFn save;
        LoadFn load;
        void (*run)();
    } k_images[] = {
        {audio_event_rb_save, audio_event_rb_load, run_ring},
        {psg_rb_save, psg_rb_load, run_psg},
        {ym2612_rb_save, ym2612_rb_load, run_ym},
    };
    const auto& img = k_images[data[0] % 3];
    const std::uint8_t* image = data + 1;
    const std::size_t length = size - 1;

    const std::vector<std::uint8_t> before = saved(img.save);
    if (!img.load(image, length)) {
        if (saved(img.save) != before) std::abort();
        return 0;
    }
    if (saved(img.save) != std::vector<std::uint8_t>(image, image + length)) std::abort();
    img.run();
    return 0;
}
