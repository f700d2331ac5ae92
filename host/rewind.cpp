// Until rewind stands it is always off.
#include "host/rewind.h"

bool rewind_on() { return false; }
void rewind_key_save() {}
void rewind_key_slot() {}
void rewind_key_load() {}
void rewind_key_held(bool) {}
int rewind_audio() { return 0; }
