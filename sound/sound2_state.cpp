// The sound module's saved forms. The branch snapshot takes machine2's
// record alone and rebuilds the own chips from the register shadows; the
// "sound" state section takes everything the two paths need to continue
// exactly, in seven length-prefixed parts: machine2's record, s_fm1, s_fm2,
// the held events, the reference YM2612, the PSG and the event ring.
//
// A section is checked whole before anything changes: every part's length,
// the record's fields, each chip's image and exact write and sample counts,
// the held events; the three loaders of the reference path are tried in
// order and the earlier ones put back when a later one refuses.
#include <cstring>

#include "sound/sn76489.h"
#include "sound/sound2.h"
#include "sound/sound2_internal.h"
#include "sound/ym2612.h"

namespace {

constexpr int k_parts = 7;
constexpr std::size_t k_record = sizeof(Machine2State);
constexpr std::size_t k_held_bytes = 6;

void put32(std::vector<std::uint8_t>& v, std::uint32_t x)
{
    for (int i = 0; i < 4; ++i) v.push_back(std::uint8_t(x >> (8 * i)));
}

std::uint32_t get32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// The record as saved: the core's callbacks and user pointer cleared.
void record_image(std::uint8_t* dst)
{
    Machine2State copy = s_m2;
    z80_set_callbacks(&copy.core, nullptr, nullptr, nullptr, nullptr, nullptr);
    std::memcpy(dst, &copy, k_record);
}

bool zeros(const std::uint8_t* p, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (p[i]) return false;
    return true;
}

// What a record must hold to be one this module wrote: flags and states in
// their ranges, the bank and latches in their widths, timer counts inside
// what the timers reach, the reserved bytes and the callbacks zero.
bool record_ok(const Machine2State& m)
{
    auto flag = [](std::int32_t v) { return v == 0 || v == 1; };
    auto count = [](std::int32_t v) { return v >= -(1 << 30) && v <= (1 << 30); };
    const Z80& z = m.core;
    if (z.read || z.write || z.in || z.out || z.user || !zeros(z.reserved, sizeof z.reserved)) return false;
    if (z.im > 2 || z.iff1 > 1 || z.iff2 > 1 || z.halted > 1) return false;
    if (!flag(m.music_voices) || !flag(m.own_path) || !flag(m.bus_held) || !flag(m.ei_done)) return false;
    if (m.bus_state < 0 || m.bus_state > 3 || m.bank > 0x1FF || m.fm_latch > 0x1FF) return false;
    if (m.stamp_offset != 0 && m.stamp_offset != 896040) return false;
    if (m.timer_a_value > 0x3FF || m.timer_a_period < 0 || m.timer_a_period > 1024) return false;
    if (m.timer_b_period < 0 || m.timer_b_period > 4096 || !count(m.timer_a_count) || !count(m.timer_b_count))
        return false;
    if (m.reserved0 || m.reserved1) return false;
    for (const SlotTrack& s : m.slots)
        if (!zeros(s.reserved, sizeof s.reserved)) return false;
    return true;
}

// --- FmSynth bytes ---

std::vector<std::uint8_t> s_chip_bytes;  // reused by every save

void synth_bytes(const FmSynth& f, std::vector<std::uint8_t>& out)
{
    f.chip.save(s_chip_bytes);
    put32(out, std::uint32_t(s_chip_bytes.size()));
    out.insert(out.end(), s_chip_bytes.begin(), s_chip_bytes.end());
    put32(out, f.remainder);
    for (std::int32_t v : {f.x1[0], f.x1[1], f.y1[0], f.y1[1]}) put32(out, std::uint32_t(v));
    put32(out, std::uint32_t(f.writes.size()));
    for (const TimedWrite& w : f.writes) {
        put32(out, w.stamp);
        out.push_back(w.port);
        out.push_back(w.value);
    }
    put32(out, std::uint32_t(f.out.size()));
    for (std::int16_t s : f.out) {
        out.push_back(std::uint8_t(std::uint16_t(s)));
        out.push_back(std::uint8_t(std::uint16_t(s) >> 8));
    }
}

// A checked FmSynth part, applied only once the whole section passed.
struct SynthPart {
    FmChip chip;
    std::uint32_t remainder;
    std::int32_t x1[2], y1[2];
    const std::uint8_t* writes;
    std::uint32_t w;
    const std::uint8_t* samples;
    std::uint32_t s;
};

bool synth_parse(SynthPart& sp, const std::uint8_t* p, std::size_t n)
{
    if (n < 4) return false;
    const std::uint64_t L = get32(p);
    if (L > n - 4) return false;
    const std::uint8_t* q = p + 4 + L;
    std::uint64_t left = n - 4 - L;
    if (left < 24) return false;
    sp.remainder = get32(q);
    sp.x1[0] = std::int32_t(get32(q + 4));
    sp.x1[1] = std::int32_t(get32(q + 8));
    sp.y1[0] = std::int32_t(get32(q + 12));
    sp.y1[1] = std::int32_t(get32(q + 16));
    sp.w = get32(q + 20);
    q += 24;
    left -= 24;
    if (sp.remainder >= FmChip::kMasterClocksPerSample) return false;
    if (std::uint64_t(sp.w) * 6 > left) return false;
    for (std::uint32_t i = 0; i < sp.w; ++i)
        if (q[6 * i + 4] > 3) return false;
    sp.writes = q;
    q += std::uint64_t(sp.w) * 6;
    left -= std::uint64_t(sp.w) * 6;
    if (left < 4) return false;
    sp.s = get32(q);
    if (std::uint64_t(sp.s) * 2 != left - 4) return false;
    sp.samples = q + 4;
    return sp.chip.load(p + 4, std::size_t(L));
}

void synth_apply(FmSynth& f, const SynthPart& sp)
{
    f.chip = sp.chip;
    f.remainder = sp.remainder;
    std::memcpy(f.x1, sp.x1, sizeof f.x1);
    std::memcpy(f.y1, sp.y1, sizeof f.y1);
    f.writes.resize(sp.w);
    for (std::uint32_t i = 0; i < sp.w; ++i) {
        const std::uint8_t* e = sp.writes + 6 * i;
        f.writes[i] = {get32(e), e[4], e[5]};
    }
    f.out.resize(sp.s);
    for (std::uint32_t i = 0; i < sp.s; ++i)
        f.out[i] = std::int16_t(std::uint16_t(sp.samples[2 * i] | sp.samples[2 * i + 1] << 8));
}

// --- the reference path's images ---

using SaveFn = std::size_t (*)(std::uint8_t*, std::size_t);
using LoadFn = int (*)(const std::uint8_t*, std::size_t);

std::vector<std::uint8_t> s_engine;  // reused by every engine part

// An owner's image as one part: empty when the owner gives two sizes.
void engine_part(SaveFn save, std::vector<std::uint8_t>& out)
{
    const std::size_t n = save(nullptr, 0);
    s_engine.resize(n);
    const std::size_t got = save(s_engine.data(), n);
    put32(out, got == n ? std::uint32_t(n) : 0);
    if (got == n) out.insert(out.end(), s_engine.begin(), s_engine.end());
}

struct Engine {
    SaveFn save;
    LoadFn load;
    bool load_empty;  // an empty part is handed to the loader too
    std::vector<std::uint8_t> backup;
};
Engine s_engines[3] = {
    {ym2612_rb_save, ym2612_rb_load, false, {}},
    {psg_rb_save, psg_rb_load, false, {}},
    {audio_event_rb_save, audio_event_rb_load, true, {}},
};

std::vector<std::uint8_t> s_section;  // the section being saved

void section_bytes(std::vector<std::uint8_t>& out)
{
    out.clear();
    put32(out, std::uint32_t(k_record));
    out.resize(out.size() + k_record);
    record_image(out.data() + 4);
    for (const FmSynth* f : {&s_fm1, &s_fm2}) {
        const std::size_t at = out.size();
        put32(out, 0);
        synth_bytes(*f, out);
        const std::uint32_t len = std::uint32_t(out.size() - at - 4);
        std::memcpy(out.data() + at, &len, 4);
    }
    put32(out, std::uint32_t(s_held.size() * k_held_bytes));
    for (const AudioEvent& e : s_held) {
        put32(out, e.stamp);
        out.push_back(e.kind);
        out.push_back(e.value);
    }
    for (const Engine& e : s_engines) engine_part(e.save, out);
}

}  // namespace

// --- the branch snapshot ---

std::size_t snd_save(std::uint8_t* buffer, std::size_t length)
{
    if (!buffer) return k_record;
    if (length < k_record) return 0;
    record_image(buffer);
    return k_record;
}

int snd_load(const std::uint8_t* buffer, std::size_t length)
{
    if (!buffer || length != k_record) return 0;
    Machine2State m;
    std::memcpy(&m, buffer, k_record);
    if (!record_ok(m)) return 0;
    s_m2 = m;
    s_held.clear();
    m2_install_callbacks();
    s_fm1.reset_clear();
    s_fm1.replay(s_m2.m1_shadow);
    s_fm2.reset_clear();
    s_fm2.replay(s_m2.m2_shadow);
    return 1;
}

// --- the "sound" section ---

std::size_t snd_state_save(std::uint8_t* buffer, std::size_t length)
{
    section_bytes(s_section);
    if (!buffer) return s_section.size();
    if (length < s_section.size()) return 0;
    std::memcpy(buffer, s_section.data(), s_section.size());
    return s_section.size();
}

bool snd_state_load(const std::uint8_t* buffer, std::size_t length)
{
    if (!buffer) return false;
    const std::uint8_t* part[k_parts];
    std::size_t len[k_parts];
    std::size_t at = 0;
    for (int i = 0; i < k_parts; ++i) {
        if (length - at < 4) return false;
        len[i] = get32(buffer + at);
        at += 4;
        if (len[i] > length - at) return false;
        part[i] = buffer + at;
        at += len[i];
    }
    if (at != length || len[0] != k_record) return false;

    Machine2State m;
    std::memcpy(&m, part[0], k_record);
    if (!record_ok(m)) return false;
    static SynthPart s1, s2;
    if (!synth_parse(s1, part[1], len[1]) || !synth_parse(s2, part[2], len[2])) return false;
    if (len[3] % k_held_bytes != 0) return false;
    for (std::size_t i = 0; i < len[3]; i += k_held_bytes)
        if (part[3][i + 4] > k_audio_kind_psg) return false;

    // The reference path's loaders check their own images; one that refuses
    // has changed nothing, and the ones before it are put back.
    int loaded = 0;
    for (; loaded < 3; ++loaded) {
        Engine& e = s_engines[loaded];
        const std::size_t n = len[4 + loaded];
        if (n == 0 && !e.load_empty) continue;
        e.backup.resize(e.save(nullptr, 0));
        e.save(e.backup.data(), e.backup.size());
        if (!e.load(part[4 + loaded], n)) break;
    }
    if (loaded < 3) {
        for (int i = 0; i < loaded; ++i) {
            Engine& e = s_engines[i];
            if (len[4 + i] != 0 || e.load_empty) e.load(e.backup.data(), e.backup.size());
        }
        return false;
    }

    s_m2 = m;
    m2_install_callbacks();
    synth_apply(s_fm1, s1);
    synth_apply(s_fm2, s2);
    s_held.resize(len[3] / k_held_bytes);
    for (std::size_t i = 0; i < s_held.size(); ++i) {
        const std::uint8_t* e = part[3] + k_held_bytes * i;
        s_held[i] = AudioEvent{get32(e), e[4], e[5], {0, 0}};
    }
    return true;
}
