// The SDL host: window, renderer, input, messages and file pickers.
#pragma once
#include <cstddef>

// Asks the user for a ROM file; true when a path was chosen and written into
// buffer (at most size - 1 bytes and the end mark).
bool host_pick_rom(char* buffer, std::size_t size);

// A message the user must read, informational or an error.
void host_message(const char* text);
void host_message_error(const char* text);
