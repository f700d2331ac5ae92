/*
 * Empty chip-trace hook: accepts each write and does nothing with it.
 */
#include "sound/chip_trace.h"

void snd_trace_chip(int, std::uint8_t, std::uint8_t) {}
