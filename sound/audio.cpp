// The audio output. The device's callback runs on SDL's audio thread with
// the device lock held; everything else runs on the main thread and takes
// that lock around every push into, reset of and read from the bridge.
#include "sound/audio.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sound/audio_bridge.h"
#include "sound/sound_env.h"
#include "sound/wav_file.h"

namespace {

// Only asked for: the device may grant another rate, and the bridge is built for have.freq, the
// rate obtained.
constexpr int k_device_rate = 48000;
constexpr double k_preroll_ms = 200;
// Header rate of the capture; one captured stereo frame is written per PSG sample, so this matches
// the internal rate.
constexpr std::uint32_t k_wav_rate = 223721;

// s_ready is written only under the device lock because the callback reads it on the audio thread;
// s_enabled and the counters below are touched only on the main thread.
SDL_AudioDeviceID s_dev = 0;
int s_dev_rate = 0;
RabState s_bridge;
bool s_ready = false;
bool s_enabled = false;
std::int16_t s_out[2 * k_audio_max_frames];

std::FILE* s_wav = nullptr;
std::uint32_t s_wav_bytes = 0;

std::uint32_t s_flushes = 0;
std::uint32_t s_underrun_events = 0;
std::uint64_t s_seen_underruns = 0;  // the bridge's count at the previous real-time flush
std::uint64_t s_prev_realtime = 0;   // performance counter then, 0 for none
// Starts at 1 so micros_since cannot divide by zero before audio_init reads the real frequency.
std::uint64_t s_freq = 1;

bool s_log_settled = false;
std::FILE* s_log = nullptr;
std::uint64_t s_prev_flush = 0;      // performance counter at the previous flush, 0 for none

// Scoped device lock; every main-thread access to s_bridge goes through one so it never overlaps
// rab_pull in the callback.
struct Lock {
    Lock() { SDL_LockAudioDevice(s_dev); }
    ~Lock() { SDL_UnlockAudioDevice(s_dev); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
};

// Microseconds between two counter readings, 0 when there was no earlier one; at 10,000,000 counts
// a second, 166,667 counts give 16,666.
std::uint32_t micros_since(std::uint64_t then, std::uint64_t now)
{
    if (!then) return 0;
    return std::uint32_t((now - then) * 1000000 / s_freq);
}

// Writes the final header, closes the file and reports with `line`.
void wav_finish(const char* line)
{
    // The header written at the start carried 0 data bytes, so it is rewritten in place with the
    // final count before closing.
    std::fseek(s_wav, 0, SEEK_SET);
    wav_write_header(s_wav, k_wav_rate, s_wav_bytes);
    std::fclose(s_wav);
    s_wav = nullptr;
    std::fprintf(stderr, line, unsigned(s_wav_bytes));
}

void wav_append(std::size_t frames)
{
    if (!s_wav) return;
    // Four bytes per stereo 16-bit frame; a flush that would pass k_wav_max_data is not written
    // and ends the capture instead.
    const std::size_t bytes = 4 * frames;
    if (s_wav_bytes + std::uint64_t(bytes) > k_wav_max_data) {
        wav_finish("[audio] WAV capture stopped at the WAV size limit: %u bytes\n");
        return;
    }
    wav_write_frames(s_wav, s_out, frames);
    s_wav_bytes += std::uint32_t(bytes);
}

// rab_reset zeroes the bridge's underrun count, so the seen count returns to 0 too; otherwise the
// next real-time flush would report a spurious event.
void forget_delivery()
{
    s_prev_realtime = 0;
    s_seen_underruns = 0;
}

// Counters are copied under the lock and the line is written after it is released, so file output
// never delays the callback.
void flush_log_line(std::uint32_t frame, int realtime, std::size_t psg_count, std::size_t fm_count)
{
    double fill;
    unsigned long long underruns, events, concealed, drops;
    {
        Lock lock;
        fill = s_bridge.last_fill_ms;
        underruns = s_bridge.underruns;
        events = s_bridge.conceal_events;
        concealed = s_bridge.concealed_frames;
        drops = s_bridge.overflow_drops;
    }
    const std::uint64_t now = SDL_GetPerformanceCounter();
    std::fprintf(s_log, "%u,%d,%zu,%zu,%.2f,%llu,%llu,%llu,%llu,%u\n", unsigned(frame), realtime, psg_count,
                 fm_count, fill, underruns, events, concealed, drops, unsigned(micros_since(s_prev_flush, now)));
    std::fflush(s_log);
    s_prev_flush = now;
}

void track_delivery(std::uint32_t frame)
{
    const std::uint64_t now = SDL_GetPerformanceCounter();
    const std::uint32_t dt = micros_since(s_prev_realtime, now);
    s_prev_realtime = now;
    std::uint64_t underruns;
    {
        Lock lock;
        underruns = s_bridge.underruns;
    }
    // Underruns are reported only after the first 30 flushes of any kind, printed for the first 20
    // events and every hundredth after; the seen count is updated either way, so start-up
    // underruns are not reported later.
    if (s_flushes > 29 && underruns != s_seen_underruns) {
        ++s_underrun_events;
        if (s_underrun_events <= 20 || s_underrun_events % 100 == 0)
            std::fprintf(stderr, "[AUDIO-DELIVERY] %s frame=%u flush=%u %s=%u (event %u)\n", "UNDERRUN",
                         unsigned(frame), unsigned(s_flushes), "dt_us", unsigned(dt), unsigned(s_underrun_events));
    }
    s_seen_underruns = underruns;
}

}  // namespace

// length is in bytes, four per stereo frame; bytes not filled from the bridge (all of them while
// not ready, or a partial frame) are zeroed.
void kestron_audio_callback(void*, std::uint8_t* stream, int length)
{
    if (length <= 0) return;
    const int frames = s_ready ? length / 4 : 0;
    if (frames > 0) rab_pull(&s_bridge, reinterpret_cast<std::int16_t*>(stream), frames);
    std::memset(stream + 4 * frames, 0, std::size_t(length - 4 * frames));
}

int audio_init(int rate)
{
    // A device already open is closed first, freeing its bridge before rab_init reuses s_bridge.
    if (s_dev) audio_close();
    SDL_AudioSpec want{}, have{};
    want.freq = k_device_rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = kestron_audio_callback;
    const SDL_AudioDeviceID dev =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!dev) {
        std::fprintf(stderr, "audio: SDL_OpenAudioDevice failed: %s\n", SDL_GetError());
        return -1;
    }
    RabConfig cfg;
    cfg.input_rate = rate;
    cfg.output_rate = have.freq;
    cfg.preroll_ms = k_preroll_ms;
    // On bridge failure the new device is closed again, so s_dev stays 0 and the other calls do
    // nothing.
    if (rab_init(&s_bridge, &cfg) != 0) {
        std::fprintf(stderr, "audio: rab_init (DRC bridge) failed\n");
        SDL_CloseAudioDevice(dev);
        return -1;
    }
    s_dev = dev;
    s_dev_rate = have.freq;
    {
        Lock lock;
        s_ready = true;
    }
    s_enabled = true;
    forget_delivery();
    s_freq = std::max<std::uint64_t>(1, SDL_GetPerformanceFrequency());
    // SDL opens devices paused, so the callback only begins here, after the bridge and s_ready are
    // set.
    SDL_PauseAudioDevice(s_dev, 0);
    std::fprintf(stderr, "[audio] DRC bridge: %d Hz internal -> %d Hz device (preroll %.0f ms, conceal %s)\n", rate,
                 have.freq, k_preroll_ms, "on");
    return 0;
}

// On disable the device is paused before the reset; on enable it resumes after it, so playback
// restarts from an empty ring and waits for the preroll again.
void audio_set_playback_enabled(int on)
{
    const bool enable = on != 0;
    if (!s_dev || enable == s_enabled) return;
    if (!enable) SDL_PauseAudioDevice(s_dev, 1);
    {
        Lock lock;
        rab_reset(&s_bridge);
        forget_delivery();
    }
    s_enabled = enable;
    if (enable) SDL_PauseAudioDevice(s_dev, 0);
}

// The bridge restarts from empty, so output falls silent until the preroll has built up again.
void audio_discard_playback()
{
    if (!s_dev) return;
    Lock lock;
    rab_reset(&s_bridge);
    forget_delivery();
}

// FM pairs are picked, not interpolated: pair floor(i x fm_count / psg_count), widened to 64 bits
// against overflow; with 3,729 PSG samples and 800 FM pairs, sample 1,864 takes pair 399.
void audio_mix(const std::int16_t* fm, std::size_t fm_count, const std::int16_t* psg, std::size_t psg_count,
               std::int16_t* out)
{
    if (!fm || fm_count == 0) {
        // Without FM, PSG / 8 cannot leave the 16-bit range, so no clamp is needed.
        for (std::size_t i = 0; i < psg_count; ++i) out[2 * i] = out[2 * i + 1] = std::int16_t(psg[i] / 8);
        return;
    }
    for (std::size_t i = 0; i < psg_count; ++i) {
        const int p = psg[i] / 8;
        const std::int16_t* pair = fm + 2 * (std::uint64_t(i) * fm_count / psg_count);
        out[2 * i] = std::int16_t(std::clamp(p + pair[0], -32768, 32767));
        out[2 * i + 1] = std::int16_t(std::clamp(p + pair[1], -32768, 32767));
    }
}

void audio_flush(std::uint32_t frame, int realtime, const std::int16_t* fm, int fm_count,
                 const std::int16_t* psg, int psg_count)
{
    if (!s_dev || !psg || psg_count <= 0) return;
    // Samples beyond k_audio_max_frames are dropped so s_out cannot overflow.
    const std::size_t n = std::size_t(std::min(psg_count, k_audio_max_frames));
    const std::size_t nfm = fm && fm_count > 0 ? std::size_t(fm_count) : 0;

    if (!s_log_settled) {
        s_log_settled = true;
        s_log = snd_env_open_log("KESTRON_AUDIO_FLUSHLOG");
        if (s_log)
            std::fputs("frame,realtime,psg_frames,fm_frames,fill_ms,underruns,conceal_events,conceal_frames,"
                       "overflow_drops,dt_us\n",
                       s_log);
    }
    if (s_log) flush_log_line(frame, realtime, n, nfm);
    if (realtime) track_delivery(frame);

    audio_mix(fm, nfm, psg, n, s_out);
    wav_append(n);
    // Non-real-time flushes are still captured to WAV but never reach the bridge.
    if (realtime && s_enabled && s_ready) {
        Lock lock;
        rab_push(&s_bridge, s_out, int(n));
    }
    ++s_flushes;
}

// s_ready is cleared under the lock before the device closes, and the bridge is freed only after,
// so no callback reads a freed ring.
void audio_close()
{
    if (!s_dev) return;
    {
        Lock lock;
        s_ready = false;
    }
    SDL_CloseAudioDevice(s_dev);
    s_dev = 0;
    s_dev_rate = 0;
    rab_free(&s_bridge);
    s_enabled = false;
}

int audio_wav_start(const char* path)
{
    if (s_wav) audio_wav_stop();
    if (!path) return -1;
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return -1;
    s_wav = f;
    s_wav_bytes = 0;
    // A placeholder header with 0 data bytes is written now; wav_finish rewrites it.
    wav_write_header(f, k_wav_rate, 0);
    std::fprintf(stderr, "[audio] WAV capture started: %s\n", path);
    return 0;
}

void audio_wav_stop()
{
    if (s_wav) wav_finish("[audio] WAV capture stopped: %u bytes\n");
}

AudioStats audio_stats() { return {s_dev, s_dev_rate, s_flushes, s_underrun_events, s_wav_bytes}; }

RabState* audio_bridge() { return s_ready ? &s_bridge : nullptr; }

void audio_wav_set_bytes_for_tests(std::uint32_t bytes) { s_wav_bytes = bytes; }
