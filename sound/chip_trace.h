// The chip-trace hook: every chip write that enters the timed queue passes
// through here first, before it is dumped or queued, so a tracer can see
// each write in the order the writers made them, lost ones included.
#pragma once
#include <cstdint>

// is_psg 1 for a PSG byte (port 0), else 0 with the YM2612 port (0-3).
// Nothing is traced for now.
void snd_trace_chip(int is_psg, std::uint8_t port, std::uint8_t value);
