#include "enhance/enhance.h"

namespace {
unsigned s_invalidations = 0;
}

void enh_sat_begin() {}

void enh_sat_line(const KVDP*) {}

void enh_sat_end() {}

void hf_invalidate() { ++s_invalidations; }

unsigned hf_invalidations() { return s_invalidations; }
