// Puts the SDL host's process-wide records back as a fresh process has
// them, for tests that share one process (and for the death tests' children,
// which start from what the parent holds): the host's own records (F4
// presses counted, on-screen text, the back-buffer shot, message dump and
// scripted hotkey switches to be read again, SDL's clock and ticks, the real
// hotkeys, the audio hand-off without a device), every option at its
// default with the display detection's choices undone, both players'
// controls at their start-up values with SDL's keyboard, and an empty
// session log. The environment is not touched.
#pragma once
#include <gtest/gtest.h>

namespace vt::test {

void reset_host_sdl_records();

// A test with those records reset before and after it.
class HostSdlTest : public ::testing::Test {
protected:
    void SetUp() override { reset_host_sdl_records(); }
    void TearDown() override { reset_host_sdl_records(); }
};

}  // namespace vt::test
