#include "enhance/enhance.h"

namespace {
unsigned s_invalidations = 0;
}

void hf_invalidate() { ++s_invalidations; }

unsigned hf_invalidations() { return s_invalidations; }
