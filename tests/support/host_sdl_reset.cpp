/*
 * Returns the SDL host's process-wide records to their start-up state by calling each subsystem's
 * test reset in turn, passing empty text to the options and crash-log resets and a null keyboard
 * to the controls.
 */
#include "tests/support/host_sdl_reset.h"

#include "host/config/controls.h"
#include "host/config/options.h"
#include "host/input/input_log.h"
#include "host/sdl/host_sdl_internal.h"
#include "host/sdl/options_display.h"

namespace vt::test {

void reset_host_sdl_records()
{
    host_sdl_reset_for_tests();
    options_reset_for_tests("");
    options_display_reset_for_tests();
    controls_reset_for_tests();
    controls_keyboard_for_tests(nullptr, 0);
    crash_log_reset_for_tests("");
}

}  // namespace vt::test
