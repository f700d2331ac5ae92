// The controller self-test end to end over SDL virtual joysticks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/config/controls.h"
#include "host/config/options.h"
#include "host/sdl/host_sdl.h"
#include "tests/host_sdl/shot_check.h"
#include "tests/support/host_sdl_reset.h"
#include "tests/support/saved_env.h"

namespace {

// Keeps SDL_VIDEODRIVER in the fixture, since the test sets it to dummy.
class HostPadSelftest : public vt::test::HostSdlTest {
protected:
    vt::test::SavedEnv env_{"SDL_VIDEODRIVER"};
};

TEST_F(HostPadSelftest, AllNineteenStepsPass)
{
    const std::string dir = vt::test::make_temp_dir();
    ASSERT_FALSE(dir.empty());
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // The self-test runs in a child process, and its return value becomes the exit code, which
    // must be 0. The regex checks some step lines in order, then the 19-of-19 summary.
    EXPECT_EXIT(
        {
            options_reset_for_tests(dir);  // no settings.ini: the default controls
            controls_reset_for_tests();
            std::exit(host_pad_selftest());
        },
        testing::ExitedWithCode(0),
        "slots 0 -1 \\(want 0 -1\\) ok(.|\n)*pads 0010 0000 \\(want 0010 0000\\) ok(.|\n)*"
        "a generic joystick is player 2: ok(.|\n)*player 2 0091 \\(want 0091\\) ok(.|\n)*"
        "\\[native\\] pad selftest: 19 of 19 steps ok\n");
    // Removes the temporary settings folder after the child has finished.
    std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
