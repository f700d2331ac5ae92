/*
 * Gives the settings globals their one definition, starting at the defaults.
 */
#include "runtime/settings.h"

OptApplied g_opt = k_opt_load_time;
EnhFlags g_enh_flags{0, 0, 0, 0, 0, -1, 0};
