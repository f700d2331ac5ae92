#include "enhance/hf_display.h"

void hf_display_begin() {}
void hf_display_line(int) {}
void hf_display_end() {}
