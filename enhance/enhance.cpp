/*
 * Holds the global hook pointer and counts each invalidation, which also drops every frame
 * capture.
 */
#include "enhance/enhance.h"

#include "enhance/enh_hooks.h"
#include "enhance/hf_capture.h"

EnhHooks* g_enh_hooks = nullptr;

namespace {
unsigned s_invalidations = 0;
}

void hf_invalidate()
{
    ++s_invalidations;
    hf_capture_forget();
}

unsigned hf_invalidations() { return s_invalidations; }
