// Until the sound path stands: no device opens, the drain renders nothing and
// handed-over sound is dropped.
#include "sound/audio.h"

#include <cstdio>

int audio_mixer_init() { return 0; }

int audio_init(int)
{
    std::fprintf(stderr, "audio: SDL_OpenAudioDevice failed: %s\n", "no sound path yet");
    return -1;
}

void audio_set_playback_enabled(int) {}
void audio_discard_playback() {}
void audio_flush(std::uint32_t, int, const std::int16_t*, int, const std::int16_t*, int) {}
int audio_wav_start(const char*) { return -1; }
void audio_wav_stop() {}
void audio_close() {}

void audio_mixer_drain(std::uint32_t, std::int16_t*, int, int* fm_count, std::int16_t*, int,
                       int* psg_count)
{
    if (fm_count) *fm_count = 0;
    if (psg_count) *psg_count = 0;
}

int snd_own_path() { return 0; }
int snd_mix(std::int16_t*, int) { return 0; }
