#include "enhance/hf_display.h"

EnhVideoCounters g_enh_video{};

void hf_display_begin() {}
void hf_display_line(int) {}
void hf_display_end() {}
