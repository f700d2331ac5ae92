// The runtime joined to the console model: the game's start on the game
// fiber with the host hooks installed, and plain functions through which the
// console model reaches interrupts, the status register and the flow state.
#pragma once
#include <cstddef>
#include <cstdint>

// Runs the game from a 68000 address: registers cleared, A7 from the ROM's
// first long, SR $2704, USP 0, the host hooks installed. Does not return.
[[noreturn]] void qz_native_start(std::uint32_t start);

void qz_native_interrupt(std::uint32_t level, std::uint32_t pc);
std::uint16_t qz_native_sr();

// The single branch copy of the flow state: saved only for a non-null
// argument (returns 0); the load's argument is not used.
int qz_native_flow_save(const void* snapshot);
void qz_native_flow_load(const void* snapshot);

// The flow state record (112 bytes) for the "flow" state section.
std::size_t qz_native_flow_state_bytes();
void qz_native_flow_state_save(void* destination);
void qz_native_flow_state_load(const void* source);
