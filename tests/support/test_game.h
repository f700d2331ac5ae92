// A small game of test routines on a synthetic ROM, for running whole
// frames of the console model headless: a reset routine that sets up the
// video chip and the pad ports, a main loop that reads pad 1 through the
// ports and counts its frames in work RAM, a frame-end routine that waits
// for the V-interrupt, and V-int and H-int handlers that count themselves.
//
// A test program that runs it lists tests/support/test_game.cpp among its
// SOURCES (so that the routines land in its routine table), calls
// install_test_game() and then nm_power_on().
#pragma once
#include <cstdint>

namespace vt::test {

// Addresses.
inline constexpr std::uint32_t k_tg_reset = 0x000300;
inline constexpr std::uint32_t k_tg_init_io = 0x000790;
inline constexpr std::uint32_t k_tg_frame_end = 0x009BF0;
inline constexpr std::uint32_t k_tg_main = 0x009E02;
inline constexpr std::uint32_t k_tg_hint = 0x000B40;
inline constexpr std::uint32_t k_tg_vint = 0x000B80;
inline constexpr std::uint32_t k_tg_stack = 0x00FFFE00;
// Work-RAM counters the game keeps (big-endian longs and one word).
inline constexpr std::uint32_t k_tg_frames = 0xFF0000;
inline constexpr std::uint32_t k_tg_vints = 0xFF0004;
inline constexpr std::uint32_t k_tg_hints = 0xFF0008;
inline constexpr std::uint32_t k_tg_pad = 0xFF000C;  // pad 1 read with TH low, then TH high

// How the reset routine sets up the video chip, and how many V-int waits
// the frame-end routine makes. Read when the reset routine runs.
struct TestGameConfig {
    std::uint8_t r0 = 0x14;    // H-int enabled
    std::uint8_t r1 = 0x64;    // display on, V-int enabled, mode 5, 28 rows
    std::uint8_t r10 = 0xFF;   // H-int line counter
    std::uint8_t r12 = 0x81;   // 40 columns
    std::uint16_t backdrop = 0x000E;  // CRAM colour 0
    int waits = 1;             // V-int waits per frame-end call
    int mask = 0;              // interrupt mask the I/O set-up leaves in SR
    // Host-side notes, called from the handlers when set.
    void (*on_hint)() = nullptr;
    void (*on_vint)() = nullptr;
};
extern TestGameConfig g_test_game;

// What the reset routine found on entry.
struct TestGameBoot {
    std::uint32_t a7, usp, regs_or;  // regs_or: D0-D7 and A0-A6 or-ed together
    std::uint16_t sr;
    int runs;
};
extern TestGameBoot g_test_game_boot;

// Builds the synthetic ROM (stack pointer, reset and interrupt vectors)
// into g_rom and sets g_test_game to cfg.
void install_test_game(const TestGameConfig& cfg = TestGameConfig{});

}  // namespace vt::test
