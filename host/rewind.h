// Rewind and the quick-save slots, as the host's input handling reaches them.
#pragma once

bool rewind_on();
void rewind_key_save();
void rewind_key_slot();
void rewind_key_load();
void rewind_key_held(bool held);
// The sound mode of the frame just run: 0 as played, 1 silent, 2 reversed.
int rewind_audio();
