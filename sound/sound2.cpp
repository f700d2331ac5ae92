// Machine2: a second copy of the console's Z80 side running the same driver
// on its own 8 KB of Z80 RAM, bank register and YM2612 timers, fed every
// byte the 68000 writes into Z80 RAM except the effect mailbox, stepped once
// a frame at the frame's end and on the 68000's bus releases. Its YM2612
// writes go to the music chip s_fm2; its PSG writes and its writes into the
// 68000's map are dropped and counted. Nothing it does reaches the game.
//
// Also here: the module's power-on and frame hooks and the own-path rule.
#include "sound/sound2.h"

#include <cstring>

#include "enhance/enh_report.h"
#include "machine/machine.h"
#include "machine/z80_timing.h"
#include "runtime/arena.h"
#include "runtime/game_mem.h"
#include "runtime/settings.h"
#include "sound/sound2_internal.h"

std::uint64_t g_snd_frame = 0;
std::uint16_t g_snd_pcz = 0;
std::int32_t g_snd_nosfx = 0;
std::int32_t g_snd_deaf = 0;
void (*g_enh_audio_frame)(std::uint32_t) = nullptr;

Machine2State s_m2;
SoundCounters s_counters;

namespace {

// Six records of 0x67 bytes: 0x1480 to 0x16E9 inclusive.
bool in_channels(std::uint32_t i) { return i >= k_chan_base && i <= k_chan_last; }

// The 68000 address machine2's bank window shows at Z80 address a.
std::uint32_t m2_bank_address(std::uint16_t a)
{
    // A 9-bit bank picks a 32 KB window: bank 0x1FF at 0x8000 gives 0xFF8000.
    return (std::uint32_t(s_m2.bank) * 0x8000 + (a - 0x8000u)) & 0xFFFFFF;
}

void m2_ram_write(std::uint32_t i, std::uint8_t v)
{
    Machine2State& m = s_m2;
    if (in_channels(i)) {
        // k is the channel record and f the offset in it: 0x1526 gives k 1, f 0x3F, the note byte.
        const std::uint32_t k = (i - k_chan_base) / k_chan_size, f = (i - k_chan_base) % k_chan_size;
        const std::uint8_t old = m.ram[i];
        // The byte's old value is still in ram here, because the store comes last. An effect start
        // is counted when byte 0 goes from nonzero to zero at k_pc_sfx_start.
        if (f == k_chan_note)
            note_count(s_counters.m2, k, old, v, m.core.pc);
        else if (f == 0 && v == 0 && old != 0 && m.core.pc == k_pc_sfx_start)
            ++s_counters.machine2_sfx_started;
    }
    m.ram[i] = v;
}

void m2_ym_write(unsigned p, std::uint8_t v)
{
    Machine2State& m = s_m2;
    // Data writes bring the timers up to the instruction's end first, so they act at the write's
    // own time.
    if (p & 1) m2_fm_update(m.instr_end);
    switch (p) {
    case 0:
        m.fm_latch = v;
        m.m2_latch[0] = v;
        break;
    case 2:
        // Bit 8 marks an address for part 1.
        m.fm_latch = std::uint16_t(v | 0x100);
        m.m2_latch[1] = v;
        break;
    default: {
        ym_timers_data(m, v);
        // Ports 1 and 3 map to shadow parts 0 and 1, under that part's last latched address.
        const unsigned port = p >> 1;
        const std::uint8_t reg = m.m2_latch[port];
        m.m2_shadow[port][reg] = v;
        unsigned k;
        // Register 0x28 on part 0 is the key register. Key-ons of every kind are added to
        // music_keyons_by_channel.
        if (port == 0 && reg == 0x28 && keyon_count(s_counters.m2, v, m.core.iy, &k) != k_keyon_none)
            ++g_enh.music_keyons_by_channel[k];
        break;
    }
    }
    // Address writes are queued as well, each with the executing instruction's stamp, for the
    // chip's drain.
    s_fm2.append(m.stamp, std::uint8_t(p), v);
}

// The YM2612's reset as machine2's timers see it.
void m2_ym_reset() { ym_timers_reset(s_m2, s_m2.clock); }

// Machine2 started (music voices on) from machine1 as it stands, its music
// chip holding machine1's registers.
void m2_start()
{
    // The clone copies machine1's shadow into m2_shadow, so the reset music chip is replayed with
    // machine1's registers.
    m2_clone();
    s_fm2.reset_clear();
    s_fm2.replay(s_m2.m2_shadow);
}

}  // namespace

// --- machine2's own operations ---

void m2_install_callbacks() { z80_set_callbacks(&s_m2.core, z2_read, z2_write, z2_in, z2_out, nullptr); }

void m2_clone()
{
    NmSoundM1 m1;
    nm_sound_m1(&m1);
    Machine2State& m = s_m2;
    // The copied core carries machine1's callbacks; m2_install_callbacks below replaces them.
    m.core = *m1.core;
    std::memcpy(m.ram, m1.zram, sizeof m.ram);
    m.bank = m1.z80_bank;
    m.clock = m1.z80_clock;
    m.stamp_offset = m1.z80_time_base;
    m.bus_state = m1.z80_state;
    m.bus_held = m1.z80_bus_owned;
    m.ei_done = m1.ei_shadow;
    m.fm_clock = m1.fm_clock;
    m.fm_phase = m1.fm_phase;
    m.timer_a_value = m1.timer_a_value;
    m.timer_a_period = m1.timer_a_period;
    m.timer_a_count = m1.timer_a_count;
    m.timer_b_period = m1.timer_b_period;
    m.timer_b_count = m1.timer_b_count;
    m.fm_mode = m1.fm_mode;
    m.fm_status = m1.fm_status;
    m.fm_latch = m1.fm_latch;
    m.instr_end = 0;
    m2_install_callbacks();
    // Latches and shadows come from machine1's bookkeeping kept in this record, not from
    // machine1's snapshot.
    std::memcpy(m.m2_latch, m.m1_latch, sizeof m.m2_latch);
    std::memcpy(m.m2_shadow, m.m1_shadow, sizeof m.m2_shadow);
}

void m2_step(std::uint32_t target)
{
    Machine2State& m = s_m2;
    z80_run_to({m.core, m.clock, m.stamp_offset, m.stamp, m.instr_end, m.ei_done}, target);
}

void m2_fm_update(std::uint32_t t) { ym_timers_update(s_m2, t); }

std::uint8_t z2_read(void*, std::uint16_t a)
{
    Machine2State& m = s_m2;
    // 8 KB of RAM appears twice in 0x0000-0x3FFF.
    if (a < 0x4000) return m.ram[a & 0x1FFF];
    if (a < 0x6000) {
        m2_fm_update(m.instr_end);
        return m.fm_status;
    }
    if (a < 0x8000) return 0xFF;
    const std::uint32_t A = m2_bank_address(a);
    // Through the window: cartridge ROM, Z80 RAM at 0xA00000, and 68000 RAM mirrored every 64 KB
    // from 0xE00000. Anything else is counted and reads 0xFF.
    if (A < 0x400000) return g_rom[A];
    if (A >= 0xA00000 && A <= 0xA01FFF) return m.ram[A & 0x1FFF];
    if (A >= 0xE00000) return nm_ram_read8(A & 0xFFFF);
    ++s_counters.machine2_bad_reads;
    return 0xFF;
}

void z2_write(void*, std::uint16_t a, std::uint8_t v) { m2_write(a, v); }

// Port accesses go through the memory map at the address z80_port_address gives.
std::uint8_t z2_in(Z80* core, std::uint8_t port) { return z2_read(nullptr, z80_port_address(core, port)); }

void z2_out(Z80* core, std::uint8_t port, std::uint8_t v) { m2_write(z80_port_address(core, port), v); }

void m2_write(std::uint16_t a, std::uint8_t v)
{
    Machine2State& m = s_m2;
    if (a < 0x4000) {
        m2_ram_write(a & 0x1FFF, v);
    } else if (a < 0x6000) {
        m2_ym_write(a & 3, v);
    } else if (a < 0x6100) {
        // Each write shifts one bit in at bit 8: from bank 0, writing 1 gives 0x100, then writing
        // 0 gives 0x080.
        m.bank = std::uint16_t(((v & 1u) << 8 | m.bank >> 1) & 0x1FF);
    } else if (a == 0x7F11) {
        ++s_counters.machine2_psg_writes;
    } else if (a >= 0x8000) {
        const std::uint32_t A = m2_bank_address(a);
        // Window writes into Z80 RAM bypass m2_ram_write's counting. ROM writes are ignored, and
        // other addresses from 0x400000 up are counted and dropped.
        if (A >= 0xA00000 && A <= 0xA01FFF)
            m.ram[A & 0x1FFF] = v;
        else if (A >= 0x400000)
            ++s_counters.machine2_game_writes;
    }
}

// --- key-ons and notes, for both machines ---

int keyon_count(MCount& mc, std::uint8_t v, std::uint16_t iy, unsigned* channel)
{
    // Low bits 3 are no channel, and v of 15 or less sets no operator, so neither is counted. For
    // 0xF5 bit 2 is set and k = 5 - 1 = 4.
    if ((v & 3) == 3 || v <= 15) return k_keyon_none;
    const unsigned k = (v & 4) ? (v & 7) - 1 : (v & 7);
    ++mc.keyons[k];
    int kind = k_keyon_other;
    // IY inside the same channel's record names the kind: offset 0 means music, k_chan_sfx_iy
    // means effect, anything else other.
    if (in_channels(iy) && (iy - k_chan_base) / k_chan_size == k) {
        const unsigned f = (iy - k_chan_base) % k_chan_size;
        kind = f == 0 ? k_keyon_music : f == k_chan_sfx_iy ? k_keyon_sfx : k_keyon_other;
    }
    std::uint64_t* by_kind[] = {mc.music_keyons, mc.sfx_keyons, mc.other_keyons};
    ++by_kind[kind][k];
    *channel = k;
    return kind;
}

int note_count(MCount& mc, unsigned k, std::uint8_t old_byte, std::uint8_t new_byte, std::uint16_t pc)
{
    bool lost = false;
    // A new note replaces a pending one as lost. A note cleared anywhere but at k_pc_note_keyed is
    // lost too.
    if (new_byte != 0) {
        ++mc.notes_set[k];
        lost = old_byte != 0;
    } else if (old_byte != 0) {
        if (pc == k_pc_note_keyed)
            ++mc.notes_keyed[k];
        else
            lost = true;
    }
    if (lost) ++mc.notes_lost[k];
    return lost ? 1 : 0;
}

// --- the own-path rule ---

bool own_path_wanted()
{
    return g_opt.fm_ladder == 0 || g_opt.fm_filter == 1 || s_env.force_own_path || g_opt.music_voices != 0;
}

int snd_own_path() { return s_m2.own_path; }

// --- hooks of the console model ---

void snd_power_on()
{
    // The environment is read and the CRC table built once per process.
    if (!s_env.read) {
        read_env();
        crc32_table_build();
    }
    // Power-on zeroes all of machine2, including frames and own_path, and starts the CRCs at
    // 0xFFFFFFFF.
    std::memset(&s_m2, 0, sizeof s_m2);
    std::memset(s_sections, 0, sizeof(SectionStat) * k_section_max);
    s_section_count = 0;
    s_counters = SoundCounters{};
    s_counters.mix_crc = s_counters.music_crc = s_counters.sfx_crc = 0xFFFFFFFFu;
    s_held.clear();

    g_enh.audio = 1;
    g_enh.music_machine = g_opt.music_voices != 0 ? 1 : 0;
    g_enh.pcm_hashed = g_enh_flags.audio_hash ? 1 : 0;
    g_enh.pcm_fnv1a64 = 0xCBF29CE484222325ull;
    g_enh_audio_frame = audio_hook;

    s_m2.music_voices = g_opt.music_voices != 0 ? 1 : 0;
    s_m2.own_path = own_path_wanted() ? 1 : 0;
    // Machine2 is cloned only with music voices on; both chips are reset either way.
    if (s_m2.music_voices) m2_clone();
    s_fm1.reset_clear();
    s_fm2.reset_clear();
}

void snd_frame_begin()
{
    // Events held from the last frame are queued at the new frame's start.
    for (const AudioEvent& e : s_held) audio_event_push(e.stamp, e.kind, e.value);
    s_held.clear();

    Machine2State& m = s_m2;
    const std::int32_t voices = g_opt.music_voices != 0 ? 1 : 0;
    // Turning the option on restarts machine2 from machine1; turning it off only clears the music
    // chip.
    if (voices != m.music_voices) {
        m.music_voices = voices;
        if (voices)
            m2_start();
        else
            s_fm2.reset_clear();
    }
    if (!own_path_wanted()) {
        m.own_path = 0;
    } else if (!m.own_path) {
        m.own_path = 1;
        s_fm1.reset_clear();
        s_fm1.replay(m.m1_shadow);
    }
}

void snd_frame_end()
{
    Machine2State& m = s_m2;
    m.frames += 1;
    s_counters.frames += 1;
    // Deaf from frame plant_deaf on: for 100, from the hundredth ended frame; -1 never.
    g_snd_deaf = s_env.plant_deaf >= 0 && m.frames >= std::uint64_t(s_env.plant_deaf) ? 1 : 0;
    if (!m.music_voices) return;

    m.stamp_offset = 0;
    // Machine2 runs only out of reset with the bus free: one line with the interrupt pending, then
    // the rest of the frame.
    if (m.bus_state == 1) {
        m.core.irq_pending = 1;
        m2_step(m.clock + k_line);
        m.core.irq_pending = 0;
        if (m.bus_state == 1 && m.clock < k_z80_frame_clocks) m2_step(k_z80_frame_clocks);
    }
    if (m.clock < k_z80_frame_clocks) m.clock = k_z80_frame_clocks;
    ym_timers_frame_end(m);
    // Overrun past the frame carries over: a clock 60 past the end starts the next frame at 60.
    m.clock -= k_z80_frame_clocks;
    s_counters.machine2_frames += 1;
    m.stamp_offset = k_z80_frame_clocks;

    NmSoundM1 m1;
    nm_sound_m1(&m1);
    // A fade or pause byte that differs between the machines is counted once per frame.
    if (m.ram[k_fade_byte] != m1.zram[k_fade_byte] || m.ram[k_pause_byte] != m1.zram[k_pause_byte]) {
        s_counters.fade_pause_mismatch += 1;
        g_enh.fade_pause_mismatch += 1;
    }
}

void snd_busreq(int bit)
{
    Machine2State& m = s_m2;
    if (!m.music_voices) return;
    if (bit) {
        // A request while running marks the bus as held by the 68000.
        if (m.bus_state == 1) m.bus_held = 1;
        m.bus_state |= 2;
        return;
    }
    // Releasing with both bits set returns machine2 to running and steps it by
    // k_bus_release_clocks.
    if (m.bus_state == 3) {
        m.bus_state = 1;
        m.bus_held = 0;
        m2_step(m.clock + k_bus_release_clocks);
        return;
    }
    m.bus_state &= 1;
    if (m.bus_state == 1) m2_step(m.clock + k_bus_release_clocks);
}

void snd_reset(int bit)
{
    Machine2State& m = s_m2;
    if (!m.music_voices) return;
    // Leaving reset does nothing if machine2 is already out of it; otherwise the core and timers
    // reset and bit 0 is set.
    if (bit) {
        if (m.bus_state == 1 || m.bus_state == 3) return;
        if (m.bus_state == 2) m.bus_held = 1;
        z80_reset(&m.core);
        m2_ym_reset();
        m.bus_state |= 1;
        return;
    }
    // Going into reset clears bit 0 and resets the timers; the core is reset only when reset ends.
    if (m.bus_state == 3) m.bus_held = 0;
    m2_ym_reset();
    m.bus_state &= 2;
}
