#include "enhance/enhance.h"

#include "enhance/enh_hooks.h"

EnhHooks* g_enh_hooks = nullptr;

namespace {
unsigned s_invalidations = 0;
}

void hf_invalidate() { ++s_invalidations; }

unsigned hf_invalidations() { return s_invalidations; }
