// The SDL host's audio hand-off: each logic frame's sound to the device, as
// played, silent, or reversed one frame late with short fades at every change
// of direction.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/sdl/host_sdl.h"
#include "host/sdl/host_sdl_internal.h"
#include "sound/audio.h"
#include "sound/sound2.h"

namespace {

constexpr int k_fm_capacity = 8192;    // stereo pairs
constexpr int k_psg_capacity = 16384;  // mono samples
constexpr std::uint32_t k_drain_clocks = 895780;
constexpr int k_silence = 3734;  // one frame: 896,040 / 240 samples, rounded up

// One when the device opened, or when host_audio_for_tests says it did. While it is 0, every flush
// and discard is skipped, but the reverse bookkeeping still runs.
int s_audio = 0;
std::int16_t s_fm[k_fm_capacity * 2];
std::int16_t s_psg[k_psg_capacity];
const std::int16_t s_zeros[k_silence] = {};

// Holds one reversed frame back so the next call can choose whether to fade out its end. pending
// marks it unsent, frame is the logic frame it belongs to, and fade_in asks the next block sent to
// fade in its start.
struct Rev {
    std::vector<std::int16_t> fm;  // interleaved pairs, as many as psg holds
    std::vector<std::int16_t> psg;
    std::uint32_t frame = 0;
    bool pending = false;
    bool fade_in = false;
};
Rev s_rev;

const HostAudioCalls k_real = {audio_mixer_drain, snd_own_path, snd_mix, audio_flush,
                               audio_discard_playback};
// Every drain, mix, flush and discard goes through this table. host_audio_for_tests swaps it, and
// passing null restores k_real.
HostAudioCalls s_calls = k_real;

std::int16_t scale(std::int16_t v, float gain)
{
    return static_cast<std::int16_t>(static_cast<float>(v) * gain);
}

// Fades over count/8 items of `channels` samples each, at the start (in) or
// the end (out).
void fade(std::int16_t* data, int count, int channels, bool in)
{
    // With fewer than 8 items k is 0 and nothing fades. Example: count 800 gives k 100. Fading in,
    // item 0 gets gain 0.005 and item 99 gets 0.995. Fading out, the same gains land on items 799
    // down to 700.
    const int k = count / 8;
    for (int i = 0; i < k; ++i) {
        const float gain = (static_cast<float>(i) + 0.5f) / static_cast<float>(k);
        const int item = in ? i : count - 1 - i;
        for (int c = 0; c < channels; ++c) data[item * channels + c] = scale(data[item * channels + c], gain);
    }
}

void wav_stop_at_exit() { audio_wav_stop(); }

}  // namespace

void host_audio_for_tests(const HostAudioCalls* calls, bool device_open)
{
    s_calls = calls ? *calls : k_real;
    s_audio = device_open ? 1 : 0;
    // Clears any held reversed frame so nothing from an earlier run is sent.
    s_rev = Rev{};
}

bool host_audio_open() { return s_audio != 0; }

void host_audio_start()
{
    // The mixer is set up whatever happens to the device, so draining still works while the run
    // plays silent. WAV capture needs both an open device and a non-empty VQ_DEVICE_WAV, and its
    // stop is registered only when capture started.
    audio_mixer_init();
    if (audio_init(223721) == 0) {
        s_audio = 1;
        audio_set_playback_enabled(1);
    } else {
        s_audio = 0;
        std::fprintf(stderr, "[native] no audio device: playing silent\n");
    }
    const char* path = std::getenv("VQ_DEVICE_WAV");
    if (path && *path && s_audio) {
        if (audio_wav_start(path) != 0)
            std::fprintf(stderr, "[native] VQ_DEVICE_WAV: cannot write %s\n", path);
        else
            std::atexit(wav_stop_at_exit);
    }
}

void rev_send(bool fade_out)
{
    s_rev.pending = false;
    // The FM vector holds as many pairs as psg holds samples, so one count n serves both buffers.
    // Fading out also asks the next sent block to fade in, so a change of direction does not
    // click.
    const int n = static_cast<int>(s_rev.psg.size());
    if (fade_out) {
        fade(s_rev.fm.data(), n, 2, false);
        fade(s_rev.psg.data(), n, 1, false);
        s_rev.fade_in = true;
    }
    if (s_audio) s_calls.flush(s_rev.frame, 1, s_rev.fm.data(), n, s_rev.psg.data(), n);
}

void host_audio(std::uint64_t frame64, int mode)
{
    const auto frame = static_cast<std::uint32_t>(frame64);
    int fc = 0, pc = 0;
    // Both buffers are drained up to capacity. When own_path is set, the FM count is replaced by
    // whatever mix writes into s_fm. Both counts are then clamped, so a negative or oversized
    // count never indexes past the buffers.
    s_calls.drain(k_drain_clocks, s_fm, k_fm_capacity, &fc, s_psg, k_psg_capacity, &pc);
    if (s_calls.own_path()) fc = s_calls.mix(s_fm, k_fm_capacity);
    fc = fc < 0 ? 0 : fc > k_fm_capacity ? k_fm_capacity : fc;
    pc = pc < 0 ? 0 : pc > k_psg_capacity ? k_psg_capacity : pc;

    // Silent mode still flushes a zeroed frame, so the device keeps receiving a frame's worth of
    // samples. A held reversed frame goes out first, faded.
    if (mode == 1) {
        std::memset(s_fm, 0, sizeof(std::int16_t) * 2 * fc);
        std::memset(s_psg, 0, sizeof(std::int16_t) * pc);
        if (s_rev.pending) rev_send(true);
        s_rev.fade_in = true;
    } else {
        // A held reversed frame is faded out only when playback leaves reverse. Consecutive
        // reversed frames therefore join without fades.
        if (s_rev.pending) rev_send(mode != 2);
        // The reversed frame is stored and held, and nothing is flushed this call, so reversed
        // sound reaches the device one frame late. A frame with no PSG samples goes out as played.
        if (mode == 2 && pc > 0) {
            s_rev.fm.resize(static_cast<std::size_t>(pc) * 2);
            s_rev.psg.resize(pc);
            for (int i = 0; i < pc; ++i) {
                const int dst = pc - 1 - i;
                if (fc > 0) {
                    // FM pairs are resampled to the PSG count. Example: fc 800, pc 3734, i 3733
                    // gives src 3733*800/3734 = 799, the last pair. The product stays below 2^32
                    // because i < 16384 and fc ≤ 8192.
                    const auto src = static_cast<unsigned>(i) * static_cast<unsigned>(fc) / static_cast<unsigned>(pc);
                    s_rev.fm[dst * 2] = s_fm[src * 2];
                    s_rev.fm[dst * 2 + 1] = s_fm[src * 2 + 1];
                } else {
                    s_rev.fm[dst * 2] = s_rev.fm[dst * 2 + 1] = 0;
                }
                s_rev.psg[dst] = s_psg[i];
            }
            if (s_rev.fade_in) {
                fade(s_rev.fm.data(), pc, 2, true);
                fade(s_rev.psg.data(), pc, 1, true);
            }
            s_rev.frame = frame;
            s_rev.pending = true;
            s_rev.fade_in = false;
            return;
        }
        // Fades in the first played frame after silence, after a reversed frame was faded out, or
        // after a discard.
        if (s_rev.fade_in) {
            fade(s_fm, fc, 2, true);
            fade(s_psg, pc, 1, true);
        }
        s_rev.fade_in = false;
    }
    if (s_audio) s_calls.flush(frame, 1, s_fm, fc, s_psg, pc);
}

void host_audio_silence()
{
    if (s_rev.pending) rev_send(true);
    s_rev.fade_in = true;
    // One frame of zeros is labelled frame 0, with no FM samples.
    if (s_audio) s_calls.flush(0, 1, nullptr, 0, s_zeros, k_silence);
}

void host_audio_discard()
{
    // The held reversed frame is dropped unsent, and the next sound fades in.
    s_rev.pending = false;
    s_rev.fade_in = true;
    if (s_audio) s_calls.discard();
}
