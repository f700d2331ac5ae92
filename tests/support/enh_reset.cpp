/*
 * Implements the two resets declared beside it: it calls each enhancement part's test reset,
 * clears the wide view's counts and first-error texts, and removes the host sprite table from the
 * video model.
 */
#include "tests/support/enh_reset.h"

#include <cstdlib>

#include "enhance/enh_check.h"
#include "enhance/enh_report.h"
#include "enhance/hf_capture.h"
#include "enhance/present.h"
#include "enhance/ws_check.h"
#include "enhance/ws_draw.h"
#include "enhance/ws_street.h"
#include "enhance/ws_view.h"
#include "machine/kestron_vdp.h"

namespace vt::test {

void reset_enh_records()
{
    enh_reset_for_test();
    enh_check_reset_for_test();
    hf_present_reset_for_test();
    hf_reset_for_test();
    ws_draw_counters_clear();
    ws::s_reclaimed = 0;
    ws::s_st_painted = 0;
    for (ws::ErrorText* t : {&ws::s_first_terrain, &ws::s_first_lost, &ws::s_first_hud, &ws::s_first_host,
                             &ws::s_first_street, &ws::s_first_fire})
        t->text.clear();
    kvdp_set_host_sat(nullptr, 0);
}

void unset_enh_switches()
{
    // The environment is cleared before the records are reset, so a part that reads a switch only
    // once finds it unset at its next read.
    for (const char* name : k_enh_switches) unsetenv(name);
    reset_enh_records();
}

}  // namespace vt::test
