#include "tests/support/sound_reset.h"

#include <cstring>

#include "enhance/enh_report.h"
#include "sound/event_queue.h"
#include "sound/mixer.h"
#include "sound/sound2.h"

namespace vt::test {

void reset_sound_records()
{
    audio_event_reset_for_tests();
    audio_mixer_init();

    EnhCounters& e = g_enh;
    e.audio = 0;
    std::memset(e.keyons_by_channel, 0, sizeof e.keyons_by_channel);
    e.music_machine = 0;
    std::memset(e.music_keyons_by_channel, 0, sizeof e.music_keyons_by_channel);
    e.notes_lost = 0;
    e.sfx_sent = 0;
    e.sfx_started = 0;
    e.sfx_overwritten = 0;
    e.sfx_start_latency_max = 0;
    e.machine2_reads = 0;
    e.fade_pause_mismatch = 0;
    e.audible_outside_effect = 0;
    e.pcm_hashed = 0;
    e.pcm_fnv1a64 = 0;
    e.pcm_samples = 0;

    g_snd_frame = 0;
    g_snd_pcz = 0;
}

}  // namespace vt::test
