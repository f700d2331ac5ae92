// Enhancement checks around a rendered frame. The sprite-table cache check
// does nothing yet.
#pragma once

struct KVDP;

void enh_sat_begin();
void enh_sat_line(const KVDP* vdp);
void enh_sat_end();
