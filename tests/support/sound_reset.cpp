/*
 * Calls the event queue's, mixer's and enhancement report's reset hooks, then zeroes two
 * sound-path globals.
 */
#include "tests/support/sound_reset.h"

#include "enhance/enh_report.h"
#include "sound/event_queue.h"
#include "sound/mixer.h"
#include "sound/sound2.h"

namespace vt::test {

void reset_sound_records()
{
    audio_event_reset_for_tests();
    audio_mixer_init();

    enh_reset_for_test();

    g_snd_frame = 0;
    g_snd_pcz = 0;
}

}  // namespace vt::test
