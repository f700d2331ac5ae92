#include "enhance/enhance.h"

void enh_sat_begin() {}

void enh_sat_line(const KVDP*) {}

void enh_sat_end() {}
