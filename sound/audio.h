// The sound side's audio device, mixer drain and WAV capture, as the host
// calls them once per played frame.
#pragma once
#include <cstdint>

int audio_mixer_init();
// Opens the default audio device for a source rate of `rate` Hz; 0 on
// success, -1 (after a message) without a device.
int audio_init(int rate);
void audio_set_playback_enabled(int on);
void audio_discard_playback();
void audio_flush(std::uint32_t frame, int realtime, const std::int16_t* fm, int fm_count,
                 const std::int16_t* psg, int psg_count);
int audio_wav_start(const char* path);
void audio_wav_stop();
void audio_close();
void audio_mixer_drain(std::uint32_t clocks, std::int16_t* fm, int fm_capacity, int* fm_count,
                       std::int16_t* psg, int psg_capacity, int* psg_count);

// The own-voices music path: non-zero while it is on; its FM of the frame.
int snd_own_path();
int snd_mix(std::int16_t* dst, int capacity);
