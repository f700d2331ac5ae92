// The sound side's audio output: the SDL audio device fed through the
// resampling bridge, the per-frame mix of the reference path's PSG and FM,
// the WAV capture of that mix and the delivery reports. The host calls
// these once per played frame; the counts are ints and the frame number
// 32 bits, as in its HostAudioCalls.
//
// KESTRON_AUDIO_FLUSHLOG names a CSV file that receives one line per flush.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sound/mixer.h"

// The internal rate: one PSG sample every 240 master clocks.
inline constexpr int k_audio_internal_rate = 223721;
inline constexpr int k_audio_max_frames = 16384;  // PSG samples used by one flush

// Opens the default audio device (48,000 Hz asked, signed 16-bit stereo,
// 1,024-frame callbacks, only the rate may differ) and the bridge from
// `rate` Hz to the device's rate; 0 on success, -1 (after a message)
// without a device.
int audio_init(int rate);
// Pauses (0) or resumes (1) the device; the bridge restarts either way.
void audio_set_playback_enabled(int on);
// Empties the bridge without pausing.
void audio_discard_playback();
// One frame of output: each PSG sample / 8 plus the FM pair at i x fm_count
// / psg_count, clamped, into the WAV capture and, when real time, into the
// bridge. Nothing at all without a device or PSG samples.
void audio_flush(std::uint32_t frame, int realtime, const std::int16_t* fm, int fm_count,
                 const std::int16_t* psg, int psg_count);
// Starts a WAV capture of the mix (a running one is finished first): 0, or
// -1 when the file cannot be created.
int audio_wav_start(const char* path);
// Finishes a running capture: the header gets its sizes.
void audio_wav_stop();
void audio_close();
// The device's callback: pulls length / 4 stereo frames from the bridge, or
// zeros while the bridge is not ready.
void kestron_audio_callback(void* user, std::uint8_t* stream, int length);

// The flush's mix of psg_count PSG samples with fm_count FM pairs (none when
// fm is null or fm_count 0) into psg_count interleaved stereo frames.
void audio_mix(const std::int16_t* fm, std::size_t fm_count, const std::int16_t* psg, std::size_t psg_count,
               std::int16_t* out);

// What the output has done since its device opened.
struct AudioStats {
    std::uint32_t device;          // SDL audio device id, 0 without one
    int device_rate;               // Hz obtained
    std::uint32_t flushes;         // flushes that did something
    std::uint32_t underrun_events; // real-time flushes that saw new bridge underruns
    std::uint32_t capture_bytes;   // data bytes of the running capture
};
AudioStats audio_stats();
struct RabState;
// The bridge, for tests and diagnostics; take the device lock around any
// use while the device runs.
RabState* audio_bridge();
// Makes the running capture look `bytes` long (tests of the size limit).
void audio_wav_set_bytes_for_tests(std::uint32_t bytes);
