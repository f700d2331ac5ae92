#include "sound/sound2.h"

#include <cstring>

#include "sound/event_queue.h"

std::uint64_t g_snd_frame = 0;
std::uint16_t g_snd_pcz = 0;
std::int32_t g_snd_nosfx = 0;
std::int32_t g_snd_deaf = 0;
void (*g_enh_audio_frame)(std::uint32_t) = nullptr;
SoundTaps g_snd_taps = {};

namespace {
std::uint8_t s_machine2[k_snd_save_bytes];
}

void snd_power_on()
{
    const std::uint32_t n = g_snd_taps.power_ons;
    g_snd_taps = {};
    g_snd_taps.power_ons = n + 1;
    std::memset(s_machine2, 0, sizeof s_machine2);
}

void snd_frame_begin() { ++g_snd_taps.frame_begins; }

void snd_frame_end() { ++g_snd_taps.frame_ends; }

void snd_busreq(int bit)
{
    ++g_snd_taps.busreqs;
    g_snd_taps.last_busreq = bit;
}

void snd_reset(int bit)
{
    ++g_snd_taps.resets;
    g_snd_taps.last_reset = bit;
}

std::uint8_t snd_68k_read(std::uint32_t, std::uint8_t byte) { return byte; }

void snd_68k_write(std::uint32_t, std::uint8_t) { ++g_snd_taps.m68k_writes; }

void snd_m1_ym(std::uint32_t time, int port, std::uint8_t value, std::uint16_t iy)
{
    ++g_snd_taps.ym_writes;
    g_snd_taps.last_iy = iy;
    audio_event_push(time, std::uint8_t(port & 3), value);
}

void snd_m1_ram(std::uint32_t, std::uint8_t, std::uint8_t, std::uint16_t) { ++g_snd_taps.ram_writes; }

std::size_t snd_save(std::uint8_t* buffer, std::size_t length)
{
    if (!buffer) return k_snd_save_bytes;
    if (length < k_snd_save_bytes) return 0;
    std::memcpy(buffer, s_machine2, k_snd_save_bytes);
    return k_snd_save_bytes;
}

int snd_load(const std::uint8_t* buffer, std::size_t length)
{
    if (!buffer || length != k_snd_save_bytes) return 0;
    std::memcpy(s_machine2, buffer, k_snd_save_bytes);
    return 1;
}

// The section: the event ring's compact image, length-prefixed.
std::size_t snd_state_save(std::uint8_t* buffer, std::size_t length)
{
    const std::size_t ring = audio_event_rb_save(nullptr, 0);
    const std::size_t size = 4 + ring;
    if (!buffer) return size;
    if (length < size) return 0;
    const std::uint32_t n = std::uint32_t(ring);
    std::memcpy(buffer, &n, 4);
    audio_event_rb_save(buffer + 4, ring);
    return size;
}

bool snd_state_load(const std::uint8_t* buffer, std::size_t length)
{
    if (!buffer || length < 4) return false;
    std::uint32_t n;
    std::memcpy(&n, buffer, 4);
    if (n != length - 4) return false;
    return audio_event_rb_load(buffer + 4, n) == 1;
}

void snd_fx_in_flight(std::uint64_t* count, std::uint64_t* age)
{
    if (count) *count = 0;
    if (age) *age = 0;
}
