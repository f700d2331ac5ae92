/*
 * Holds timed chip writes in one static ring whose indices wrap by masking, so the slot count must
 * stay a power of two; head equal to tail means empty. Each push reaches the trace hook and the
 * optional dump before the ring, so dropped writes are still traced and dumped.
 */
#include "sound/event_queue.h"

#include <cstdio>
#include <cstring>

#include "sound/chip_trace.h"
#include "sound/sound_env.h"
#include "sound/sound2.h"

namespace {

constexpr std::size_t k_mask = k_audio_ring_slots - 1;

AudioEvent s_ring[k_audio_ring_slots];
std::size_t s_head = 0;  // next slot to fill
std::size_t s_tail = 0;  // oldest event
std::uint64_t s_overflows = 0;

// The write dump named by KESTRON_AUDIO_WRITEDUMP: settled on the first push,
// then open (line-buffered, so a run that stops without the exit handlers
// keeps every line) for the rest of the process.
bool s_dump_settled = false;
std::FILE* s_dump = nullptr;

void dump_open()
{
    s_dump_settled = true;
    s_dump = snd_env_open_log("KESTRON_AUDIO_WRITEDUMP");
}

void dump_line(std::uint32_t stamp, std::uint8_t kind, std::uint8_t value)
{
    const unsigned long f = static_cast<unsigned long>(g_snd_frame);
    // Dump line number: stamp 6840 gives sl=2; the frame is printed twice, as f and wf.
    const unsigned line = stamp / 3420;
    if (kind == k_audio_kind_psg)
        std::fprintf(s_dump, "f=%lu sl=%u PSG $%02X mc=%lu wf=%lu pcz=$%04X\n", f, line, unsigned(value),
                     static_cast<unsigned long>(stamp), f, unsigned(g_snd_pcz));
    else
        std::fprintf(s_dump, "f=%lu sl=%u FM  p%u $%02X mc=%lu wf=%lu pcz=$%04X\n", f, line, unsigned(kind),
                     unsigned(value), static_cast<unsigned long>(stamp), f, unsigned(g_snd_pcz));
}

}  // namespace

void audio_event_push(std::uint32_t stamp, std::uint8_t kind, std::uint8_t value)
{
    if (kind == k_audio_kind_psg)
        snd_trace_chip(1, 0, value);
    else
        snd_trace_chip(0, kind, value);
    if (!s_dump_settled) dump_open();
    if (s_dump) dump_line(stamp, kind, value);
    // Full when the next head would meet the tail, so at most 0x3FFFF events are held.
    if (((s_head + 1) & k_mask) == s_tail) {
        ++s_overflows;
        // Only the first nine losses reach stderr; later ones are only counted.
        if (s_overflows <= 9)
            std::fprintf(stderr, "[audio-queue] OVERFLOW cap=%d head=%zu tail=%zu\n",
                         int(k_audio_ring_slots), s_head, s_tail);
        return;
    }
    AudioEvent& e = s_ring[s_head];
    e.stamp = stamp;
    e.kind = kind;
    e.value = value;
    s_head = (s_head + 1) & k_mask;
}

int audio_event_pop(AudioEvent* out)
{
    if (s_head == s_tail) return 0;
    *out = s_ring[s_tail];
    s_tail = (s_tail + 1) & k_mask;
    return 1;
}

void audio_event_requeue(const AudioEvent* events, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        // The first event that does not fit is counted once; it and all after it are dropped
        // silently.
        if (((s_head + 1) & k_mask) == s_tail) {
            ++s_overflows;
            return;
        }
        s_ring[s_head] = events[i];
        s_head = (s_head + 1) & k_mask;
    }
}

void audio_event_queue_reset() { s_head = s_tail = 0; }

void audio_event_reset_for_tests()
{
    s_head = s_tail = 0;
    s_overflows = 0;
    if (s_dump) std::fclose(s_dump);
    s_dump = nullptr;
    s_dump_settled = false;
}

// Wraps through unsigned arithmetic: head 2, tail 0x3FFFE gives 4.
std::size_t audio_event_count() { return (s_head - s_tail) & k_mask; }

std::uint64_t audio_event_overflows() { return s_overflows; }

std::size_t audio_event_rb_save(std::uint8_t* buffer, std::size_t capacity)
{
    const std::size_t count = audio_event_count();
    // Each event is copied as its raw 8 bytes, reserved ones included.
    const std::size_t size = 4 + 8 * count;
    if (!buffer) return size;
    if (capacity < size) return 0;
    const std::uint32_t c = std::uint32_t(count);
    std::memcpy(buffer, &c, 4);
    for (std::size_t i = 0; i < count; ++i)
        std::memcpy(buffer + 4 + 8 * i, &s_ring[(s_tail + i) & k_mask], 8);
    return size;
}

int audio_event_rb_load(const std::uint8_t* buffer, std::size_t length)
{
    if (!buffer || length <= 3) return 0;
    std::uint32_t count;
    std::memcpy(&count, buffer, 4);
    // The count must leave the free slot, and the length must match it exactly.
    if (count > k_audio_ring_slots - 1 || length != 4 + 8 * std::size_t(count)) return 0;
    for (std::uint32_t i = 0; i < count; ++i)
        if (buffer[4 + 8 * i + 4] > k_audio_kind_psg) return 0;
    std::memcpy(s_ring, buffer + 4, 8 * std::size_t(count));
    // Loaded events restart at slot 0; the overflow count and the dump stay as they were.
    s_tail = 0;
    s_head = count;
    return 1;
}
