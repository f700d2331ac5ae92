// Input scripts: small text programs that play the pads frame by frame
// (benchmark runs, branch plans, played runs driven by VQ_PLAY_SCRIPT).
// A script holds and presses buttons, sets pad words, waits frames, queues
// the pads of extra V-int waits, sets options, writes work RAM and may end
// the run with an exit code. Every error is found while loading.
#pragma once
#include <cstddef>
#include <cstdint>

// Parses the file into a fresh state. True when it loaded (the script is
// then active); false with a message on standard error otherwise (the
// script is then inactive).
bool ns_load(const char* path);
// Runs the script for the frame: the callers tick 0 once after loading and
// then f after frame f.
void ns_tick(std::uint64_t frame);

// The held mask of player 0-3 while a script is active, else 0.
std::uint16_t ns_player_mask(int player);
bool ns_should_exit();
int ns_exit_code();
bool ns_active();
// The loaded script holds a WRITE_RAM line of some width.
bool ns_mutates_state();

// The machine's view of the pads of further V-int waits within one frame:
// the VPAD entries the current tick queued, and what player 0 or 1 will
// hold n V-ints ahead.
std::uint32_t ns_vpad_count();
std::uint16_t ns_vpad(std::uint32_t i, int player);
std::uint16_t ns_peek(std::uint64_t n, int player);
// How many V-ints of input the script still holds (0xFFFFFFFF at most).
std::uint32_t ns_peek_frames();

// The position record, host byte order, only valid with the same parsed
// script: 424 bytes of fixed fields, then the VPAD queue's words.
inline constexpr std::size_t k_ns_position_fixed = 424;
// Writes the record when buffer is given; returns its size in any case.
std::size_t ns_position_save(std::uint8_t* buffer);
// False (nothing changed) when size is below 424 or odd, or when the saved
// op index lies past the end of the loaded script.
bool ns_position_load(const std::uint8_t* buffer, std::size_t size);
