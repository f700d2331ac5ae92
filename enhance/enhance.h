// Enhancement checks around a rendered frame (declared with the other
// checks), and the interpolation notes kept between frames.
#pragma once

#include "enhance/enh_check.h"

// Forgets every frame capture and sprite-owner note, so that no picture is
// interpolated across a restore; counts its calls.
void hf_invalidate();
unsigned hf_invalidations();
