// The taps on the console's Z80 side: where machine1's YM2612 writes go
// (the reference path's event ring, or s_fm1 with the music key-ons muted
// while machine2 plays the music), the 68000's Z80-RAM writes copied into
// machine2 except the effect mailbox, and the counts that show whether
// effect requests and notes reach the chips.
#include <algorithm>

#include "enhance/enh_report.h"
#include "machine/machine.h"
#include "runtime/arena.h"
#include "sound/sound2.h"
#include "sound/sound2_internal.h"

// Per-song, per-section counts, keyed by the song word in the high half and the section word in
// the low half. Entries are only added at the end and s_section_count never falls, so once
// k_section_max keys exist any new key is dropped.
SectionStat s_sections[k_section_max];
int s_section_count = 0;

namespace {

constexpr std::uint32_t k_current_song = 0xF622;  // work-RAM words read at each event
constexpr std::uint32_t k_section_id = 0xF602;
// Mailbox slots are six bytes long. A slot's head is the byte at a multiple of six from k_mailbox,
// and snd_m1_ram copies the four bytes at head + 2 to head + 5.
constexpr std::uint32_t k_slot_size = 6;

// The planted read's count of 68000 reads, and whether the test still runs;
// both for the whole process.
std::int64_t s_read_no = 0;
// Once set, snd_68k_read returns the console's byte for every later read.
bool s_plant_spent = false;

// Both ranges include their last address.
bool in_channels(std::uint32_t a) { return a >= k_chan_base && a <= k_chan_last; }
bool in_mailbox(std::uint32_t a) { return a >= k_mailbox && a <= k_mailbox_last; }
// The mailbox slot whose first byte a is, else -1.
int slot_head(std::uint32_t a)
{
    // For example, k_mailbox + 12 is the head of slot 2, while k_mailbox + 13 is inside slot 2 but
    // gives -1.
    if (!in_mailbox(a) || (a - k_mailbox) % k_slot_size != 0) return -1;
    return int((a - k_mailbox) / k_slot_size);
}

// Reads machine1's sound state fresh on each call and keeps only the low 32 bits of its wait
// count.
std::uint32_t vint_waits()
{
    NmSoundM1 m1;
    nm_sound_m1(&m1);
    return std::uint32_t(m1.vint_waits);
}

}  // namespace

// Adds one to notes_lost when what is 0 and to sfx_sent for any other value. For example, song
// word 0x0003 and section word 0x1100 give key 0x00031100. A key is only inserted after the search
// misses, so at most one entry matches.
void section_count(int what)
{
    const std::uint32_t key = std::uint32_t(nm_ram_read16(k_current_song)) << 16 | nm_ram_read16(k_section_id);
    SectionStat* e = nullptr;
    for (int i = 0; i < s_section_count; ++i)
        if (s_sections[i].key == key) e = &s_sections[i];
    if (!e) {
        if (s_section_count >= k_section_max) return;
        e = &s_sections[s_section_count++];
        *e = SectionStat{key, 0, 0};
    }
    ++(what == 0 ? e->notes_lost : e->sfx_sent);
}

// Bit 0 of kind separates an address write (0) from a data write (1), and bit 1 picks the chip
// part. For example, kind 3 is a data write to part 1. Each part keeps its own latched register,
// so a data write lands in the shadow under the last address written to that part.
void snd_m1_ym(std::uint32_t stamp, int kind, std::uint8_t value, std::uint16_t iy)
{
    Machine2State& m = s_m2;
    const unsigned port = unsigned(kind >> 1) & 1;
    std::uint8_t sent = value;
    if (!(kind & 1)) {
        m.m1_latch[port] = value;
    } else {
        const std::uint8_t reg = m.m1_latch[port];
        m.m1_shadow[port][reg] = value;
        unsigned k = 0;
        // Only data writes to register 0x28 of part 0 are passed to keyon_count. Every other
        // register counts as no key-on.
        const int what = port == 0 && reg == 0x28 ? keyon_count(s_counters.m1, value, iy, &k) : k_keyon_none;
        if (what == k_keyon_music || what == k_keyon_other) {
            ++g_enh.keyons_by_channel[k];
            if (m.music_voices) {
                // Keeping only the low four bits clears the top four. Only the copy sent to s_fm1
                // changes; the event ring always receives the original value.
                sent = value & 0x0F;
                ++s_counters.music_keyons_muted;
            }
        }
    }
    if (m.own_path)
        s_fm1.append(stamp, std::uint8_t(kind & 3), sent);
    else
        audio_event_push(stamp, std::uint8_t(kind & 3), value);
}

// Handles machine1's Z80 writes to its own RAM, given the old and new byte and the Z80 pc. Writes
// inside the channel area are sorted by their field within a k_chan_size record. Writes to a
// mailbox slot head are counted as requests the Z80 has taken.
void snd_m1_ram(std::uint32_t a, std::uint8_t old_byte, std::uint8_t new_byte, std::uint16_t pc)
{
    Machine2State& m = s_m2;
    SoundCounters& c = s_counters;
    if (in_channels(a)) {
        const std::uint32_t k = (a - k_chan_base) / k_chan_size, f = (a - k_chan_base) % k_chan_size;
        if (f == k_chan_note) {
            if (note_count(c.m1, k, old_byte, new_byte, pc)) {
                ++g_enh.notes_lost;
                section_count(0);
            }
        } else if (f == 0) {
            // A head field going from 0xFF to 0xFF counts as replaced. A head going from nonzero
            // to zero counts as started only when the write comes from k_pc_sfx_start, and as
            // cancelled otherwise.
            if (new_byte == 0xFF && old_byte == 0xFF) {
                ++c.sfx_replaced;
            } else if (new_byte == 0 && old_byte != 0) {
                if (pc == k_pc_sfx_start) {
                    ++c.sfx_started;
                    ++g_enh.sfx_started;
                    const std::uint64_t sent = m.slots[k].taken_sent_frame;
                    // The latency is the frames since the send recorded for slots[k], clamped to 0
                    // when no frame has passed.
                    const std::uint64_t latency = m.frames > sent ? m.frames - sent : 0;
                    g_enh.sfx_start_latency_max = std::max(g_enh.sfx_start_latency_max, latency);
                } else {
                    ++c.sfx_cancelled;
                }
            }
        }
        // Channel-area writes never reach the mailbox handling below.
        return;
    }
    const int j = slot_head(a);
    // A request is taken when the Z80 clears a nonzero slot head to zero. The send stamps are
    // copied into their own fields so that a later 68000 send to the same slot cannot overwrite
    // the stamp the start latency uses.
    if (j < 0 || new_byte != 0 || old_byte == 0) return;
    ++c.sfx_taken;
    SlotTrack& s = m.slots[j];
    s.taken_sent_frame = s.sent_frame;
    s.taken_sent_vint = s.sent_vint;
    for (int i = 0; i < 4; ++i) s.taken_data[i] = g_machine.zram[a + 2 + i];
}

// Handles a 68000 write into the Z80 window. The address is masked to 13 bits, so the window
// repeats every 8 KiB. old is the byte zram holds at that address when the call is made.
void snd_68k_write(std::uint32_t a, std::uint8_t value)
{
    Machine2State& m = s_m2;
    SoundCounters& c = s_counters;
    a &= 0x1FFF;
    const std::uint8_t old = g_machine.zram[a];
    if (in_mailbox(a)) {
        const int j = slot_head(a);
        // A nonzero write to a slot head is a send. It records the frame and machine1's wait
        // count. If the head was already nonzero, a pending request is overwritten, and the
        // overwrite counts as late when more than one wait had passed.
        if (j >= 0 && value != 0) {
            ++c.sfx_sent;
            ++g_enh.sfx_sent;
            section_count(1);
            const std::uint32_t waits = vint_waits();
            m.slots[j].sent_frame = m.frames;
            m.slots[j].sent_vint = waits;
            if (old != 0) {
                ++c.sfx_overwritten;
                ++g_enh.sfx_overwritten;
                if (waits > 1) ++c.sfx_overwritten_late_vint;
            }
        } else if (j >= 0 && old != 0) {
            ++c.sfx_cancelled_68k;
        }
        // Every mailbox write returns here, so while machine2 plays the music none of them is
        // copied into machine2's RAM.
        if (m.music_voices) ++c.window_writes_dropped;
        return;
    }
    // When the 68000 turns a channel head from 0xFF into any other value, that also counts as a
    // 68000 cancel.
    if (in_channels(a) && (a - k_chan_base) % k_chan_size == 0 && old == 0xFF && value != 0xFF)
        ++c.sfx_cancelled_68k;
    // Only while machine2 plays the music and the bus is held does a write reach machine2's RAM.
    if (m.music_voices && m.bus_held) m.ram[a] = value;
}

// The read count grows only while the test runs, so reads made while machine2 is not playing the
// music are not counted. With plant_read 3, reads 0 to 2 return the console's byte and later reads
// return machine2's byte. Equal bytes keep the test going; the first byte that differs is counted
// and ends it.
std::uint8_t snd_68k_read(std::uint32_t a, std::uint8_t byte)
{
    const Machine2State& m = s_m2;
    if (s_env.plant_read < 0 || s_plant_spent || !m.music_voices) return byte;
    if (s_read_no++ < s_env.plant_read) return byte;
    const std::uint8_t theirs = m.ram[a & 0x1FFF];
    if (theirs != byte) {
        s_plant_spent = true;
        ++s_counters.machine2_reads;
        ++g_enh.machine2_reads;
    }
    return theirs;
}
