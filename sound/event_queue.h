// The timed chip-write queue: every byte written to the YM2612 or the PSG
// during a frame, stamped with its master-clock time within the frame, in
// one fixed ring shared by the whole program.
#pragma once
#include <cstddef>
#include <cstdint>

// One timed chip write, 8 bytes, copied as one unit.
struct AudioEvent {
    std::uint32_t stamp;  // master clocks from the start of the sound frame
    std::uint8_t kind;    // 0-3 YM2612 port 0/1 address or data, 4 PSG byte
    std::uint8_t value;
    std::uint8_t reserved[2];
};
static_assert(sizeof(AudioEvent) == 8);

inline constexpr std::size_t k_audio_ring_slots = 0x40000;  // one slot always kept free
inline constexpr std::uint8_t k_audio_kind_psg = 4;

// Queues an event; a full ring drops it and counts the loss. Every push is
// first passed to the chip-trace hook and, when KESTRON_AUDIO_WRITEDUMP names
// a file (read on the first push of the process), written to it as a line.
void audio_event_push(std::uint32_t stamp, std::uint8_t kind, std::uint8_t value);
// The oldest event: 1, or 0 when the ring is empty.
int audio_event_pop(AudioEvent* out);
// Appends n events in order until the ring is full.
void audio_event_requeue(const AudioEvent* events, std::size_t n);
void audio_event_queue_reset();
std::size_t audio_event_count();
std::uint64_t audio_event_overflows();
// Tests: the ring empty, no loss counted (so the first nine report again)
// and the write dump closed, to be settled again at the next push.
void audio_event_reset_for_tests();

// Compact image: u32 count, then the events oldest first. A null buffer asks
// for the size; a short buffer gives 0. The load refuses (0, ring unchanged)
// a malformed image.
std::size_t audio_event_rb_save(std::uint8_t* buffer, std::size_t capacity);
int audio_event_rb_load(const std::uint8_t* buffer, std::size_t length);
