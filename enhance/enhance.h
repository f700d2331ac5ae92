// Enhancement checks around a rendered frame, and the interpolation notes
// kept between frames. The sprite-table cache check does nothing yet.
#pragma once

struct KVDP;

void enh_sat_begin();
void enh_sat_line(const KVDP* vdp);
void enh_sat_end();

// Forgets every frame capture and sprite-owner note, so that no picture is
// interpolated across a restore. Counts its calls for now.
void hf_invalidate();
unsigned hf_invalidations();
