// The own FM chips and the own mix: s_fm1 takes machine1's YM2612 writes,
// s_fm2 machine2's, each as timed writes that a frame's drain applies in
// time order between the samples they fall between. Their sum, less the
// level an idle chip rests at, replaces the reference mixer's FM while the
// own path is on. Also the frame's counting, hashing and stem output, and
// the sound of a headless (benchmark) frame.
#include <algorithm>
#include <cstring>

#include "enhance/enh_report.h"
#include "runtime/settings.h"
#include "sound/mixer.h"
#include "sound/sound2.h"
#include "sound/sound2_internal.h"

FmSynth s_fm1, s_fm2;
// Per-channel rest level of an idle chip, taken out of the two-chip sum; set by idle_level.
std::int32_t s_dc[2] = {0, 0};
// Reference events popped on headless frames are kept here.
std::vector<AudioEvent> s_held;

namespace {

constexpr std::uint32_t k_sample_clocks = FmChip::kMasterClocksPerSample;
constexpr std::size_t k_headless_pairs = 8192;
constexpr std::size_t k_headless_psg = 16384;

// The options s_dc was computed for; -1 before the first mix.
std::int32_t s_dc_ladder = -1, s_dc_filter = -1;

// crc32_update reads this table, so crc32_table_build must run first.
std::uint32_t s_crc_table[256];

std::int16_t s_hl_fm[2 * k_headless_pairs];
std::int16_t s_hl_psg[k_headless_psg];
bool s_hl_mixer = false;  // the reference mixer is set up for headless frames

// A frame's writes while they are put in order: the arrival index keeps
// equal stamps in arrival order.
struct Work {
    std::uint32_t stamp;
    std::uint32_t arrival;
    std::uint8_t port;
    std::uint8_t value;
};
std::vector<Work> s_work;

// Stamp first, then arrival, so writes with equal stamps keep their arrival order even though
// std::sort is not stable.
bool earlier(const Work& a, const Work& b)
{
    return a.stamp != b.stamp ? a.stamp < b.stamp : a.arrival < b.arrival;
}

// Ports 0 and 2 take addresses; the matching data port is the next number, as replay writes them.
bool is_address(std::uint8_t port) { return port == 0 || port == 2; }

// out interleaves left and right samples, so two entries make one pair.
std::size_t pairs(const FmSynth& f) { return f.out.size() / 2; }

std::int16_t clamp16(std::int32_t v) { return std::int16_t(std::clamp(v, -32768, 32767)); }

}  // namespace

// --- FmSynth ---

void FmSynth::reset_clear()
{
    chip.reset();
    remainder = 0;
    x1[0] = x1[1] = y1[0] = y1[1] = 0;
    // Queued writes and produced samples go too, not only the chip.
    writes.clear();
    out.clear();
}

void FmSynth::replay(const std::uint8_t shadow[2][256])
{
    for (unsigned p = 0; p < 2; ++p) {
        auto put = [&](unsigned r) {
            chip.write(std::uint8_t(2 * p), std::uint8_t(r));
            chip.write(std::uint8_t(2 * p + 1), shadow[p][r]);
        };
        // Port 0 starts at 0x21, port 1 at 0x30. 0x28, 0x2A, 0x2C–0x2F and the whole 0xA0–0xAF
        // group are skipped; that group is written afterwards.
        for (unsigned r = p == 0 ? 0x21 : 0x30; r <= 0xB7; ++r) {
            if (r == 0x28 || r == 0x2A || (r >= 0x2C && r <= 0x2F) || (r >= 0xA0 && r <= 0xAF)) continue;
            put(r);
        }
        // Each channel's 0xA0 group goes in the order A4, A0, AC, A8.
        for (unsigned i = 0; i < 3; ++i) {
            put(0xA4 + i);
            put(0xA0 + i);
            put(0xAC + i);
            put(0xA8 + i);
        }
    }
}

void FmSynth::emit()
{
    // Each sample uses up one sample period of the clocks built up in remainder.
    remainder -= k_sample_clocks;
    std::int32_t o[2];
    chip.generate(o, g_opt.fm_ladder ? FmChip::Output::ym2612 : FmChip::Output::ym3438);
    const bool clean = g_opt.fm_filter != 0;
    for (int c = 0; c < 2; ++c) {
        // Scaled by 195/256: an output of 1000 becomes 761.
        const std::int64_t x = std::int64_t(o[c]) * 195 / 256;
        // Both filters' weights add to 65536 (6554 + 58982, and 46568 + 2 × 9484), so a steady
        // input settles at its own value. The division truncates toward zero.
        const std::int64_t acc = clean ? 6554 * std::int64_t(y1[c]) + 58982 * x
                                       : 46568 * std::int64_t(y1[c]) + 9484 * (x + x1[c]);
        const std::int32_t y = std::int32_t(std::clamp<std::int64_t>(acc / 65536, -32768, 32767));
        x1[c] = std::int32_t(x);
        y1[c] = y;
        out.push_back(std::int16_t(y));
    }
}

void FmSynth::drain()
{
    std::vector<Work>& w = s_work;
    w.clear();
    for (std::size_t i = 0; i < writes.size(); ++i)
        w.push_back({writes[i].stamp, std::uint32_t(i), writes[i].port, writes[i].value});
    const std::size_t n = w.size();
    // An address write takes the stamp of its data write, so that the two
    // stay together; the search ends at the next address write of its port.
    for (std::size_t i = 0; i < n; ++i) {
        if (!is_address(w[i].port)) continue;
        for (std::size_t j = i + 1; j < n; ++j) {
            // The data write for an address write is on the next port number.
            if (w[j].port == w[i].port + 1) {
                w[i].stamp = w[j].stamp;
                break;
            }
            // A second address write on the same port before any data write leaves the first one's
            // stamp unchanged.
            if (w[j].port == w[i].port) break;
        }
    }
    // The sort runs only when the writes are out of order.
    if (!std::is_sorted(w.begin(), w.end(), earlier)) std::sort(w.begin(), w.end(), earlier);
    std::size_t keep = n;
    while (keep > 0 && w[keep - 1].stamp > k_drain_clocks) --keep;
    // A trailing address write with no data write this frame is held back, so it reaches the chip
    // just before the data write that comes next frame.
    if (keep > 0 && is_address(w[keep - 1].port)) --keep;

    std::uint32_t t = 0;
    auto run_to = [&](std::uint32_t t2) {
        remainder += t2 - t;
        while (remainder > k_sample_clocks - 1) emit();
        t = t2;
    };
    for (std::size_t i = 0; i < keep; ++i) {
        if (w[i].stamp > t) run_to(w[i].stamp);
        chip.write(w[i].port, w[i].value);
    }
    // Even a frame with no writes runs to its end and gives its samples.
    if (t < k_drain_clocks) run_to(k_drain_clocks);

    writes.clear();
    for (std::size_t i = keep; i < n; ++i)
        writes.push_back({std::max(w[i].stamp, k_drain_clocks) - k_drain_clocks, w[i].port, w[i].value});
}

// Runs a freshly reset chip through 4000 samples with the current options and takes the last
// stereo pair, entries 7998 and 7999, as the rest level.
void idle_level(std::int32_t level[2])
{
    FmSynth idle;
    idle.reset_clear();
    idle.out.reserve(8000);
    for (int i = 0; i < 4000; ++i) {
        idle.remainder += k_sample_clocks;
        idle.emit();
    }
    level[0] = idle.out[7998];
    level[1] = idle.out[7999];
}

// --- hashes ---

void crc32_table_build()
{
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        // Builds the reflected CRC-32 table.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        s_crc_table[i] = c;
    }
}

std::uint32_t crc32_update(std::uint32_t crc, const std::int16_t* samples, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        // Each sample is fed low byte first, then high byte.
        const std::uint16_t v = std::uint16_t(samples[i]);
        crc = s_crc_table[(crc ^ v) & 0xFF] ^ (crc >> 8);
        crc = s_crc_table[(crc ^ (v >> 8)) & 0xFF] ^ (crc >> 8);
    }
    return crc;
}

std::uint64_t fnv1a64_update(std::uint64_t hash, const std::int16_t* samples, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t v = std::uint16_t(samples[i]);
        hash = (hash ^ (v & 0xFF)) * 0x100000001B3ull;
        hash = (hash ^ (v >> 8)) * 0x100000001B3ull;
    }
    return hash;
}

// --- the frame's mix ---

void stems_out(const std::int16_t* mix, std::size_t frames)
{
    SoundCounters& c = s_counters;
    c.pcm_frames += 1;
    c.pcm_samples += frames;
    // Stereo frames hold two samples each, hence 2 * frames.
    c.mix_crc = crc32_update(c.mix_crc, mix, 2 * frames);
    g_enh.pcm_fnv1a64 = fnv1a64_update(g_enh.pcm_fnv1a64, mix, 2 * frames);
    g_enh.pcm_samples += frames;
    stem_append(k_stem_mix, mix, frames);
}

std::size_t mix_own(std::int16_t* dst, std::size_t max_frames, bool stems)
{
    s_fm1.drain();
    // Limited by the caller's room and by the pairs s_fm1 produced.
    std::size_t n = std::min(max_frames, pairs(s_fm1));
    const std::int16_t* a = s_fm1.out.data();
    if (!s_m2.music_voices) {
        std::memcpy(dst, a, 4 * n);
        if (stems) stems_out(dst, n);
    } else {
        s_fm2.drain();
        // The -1 start forces the first computation; after that it repeats only when the ladder or
        // filter option changes.
        if (g_opt.fm_ladder != s_dc_ladder || g_opt.fm_filter != s_dc_filter) {
            idle_level(s_dc);
            s_dc_ladder = g_opt.fm_ladder;
            s_dc_filter = g_opt.fm_filter;
        }
        const std::size_t nb = pairs(s_fm2);
        const std::int16_t* b = s_fm2.out.data();
        for (std::size_t i = 0; i < 2 * n; ++i)
            dst[i] = i / 2 < nb ? clamp16(a[i] + b[i] - s_dc[i & 1]) : a[i];
        if (stems) {
            // Pads the music stem with zeros so it has n pairs like the other two.
            if (nb < n) s_fm2.out.resize(2 * n, 0);
            SoundCounters& c = s_counters;
            c.pcm_frames += 1;
            c.pcm_samples += n;
            c.mix_crc = crc32_update(c.mix_crc, dst, 2 * n);
            c.music_crc = crc32_update(c.music_crc, s_fm2.out.data(), 2 * n);
            c.sfx_crc = crc32_update(c.sfx_crc, a, 2 * n);
            g_enh.pcm_fnv1a64 = fnv1a64_update(g_enh.pcm_fnv1a64, dst, 2 * n);
            g_enh.pcm_samples += n;
            stem_append(k_stem_mix, dst, n);
            stem_append(k_stem_music, s_fm2.out.data(), n);
            stem_append(k_stem_sfx, a, n);
        }
    }
    // Produced samples beyond n are dropped, not carried into the next frame.
    s_fm1.out.clear();
    s_fm2.out.clear();
    return n;
}

int snd_mix(std::int16_t* dst, int max_frames)
{
    // A null or empty destination still drains both chips, so the frame's writes are applied, but
    // no frames are returned.
    if (!dst || max_frames <= 0) return int(mix_own(s_hl_fm, 0, stem_open(k_stem_mix)));
    return int(mix_own(dst, std::size_t(max_frames), stem_open(k_stem_mix)));
}

int snd_headless_frame()
{
    // With rendering off, the frame's writes and events are dropped without being synthesized.
    if (!s_env.render) {
        audio_event_queue_reset();
        s_fm1.writes.clear();
        s_fm2.writes.clear();
        return 0;
    }
    if (s_m2.own_path) {
        audio_event_queue_reset();
        mix_own(s_hl_fm, k_headless_pairs, true);
        return 0;
    }
    // The reference mixer is set up once, on the first headless frame that needs it.
    if (!s_hl_mixer) {
        audio_mixer_init();
        s_hl_mixer = true;
    }
    int fm = 0, psg = 0;
    // The PSG samples are drained but only the FM buffer is counted, hashed and written.
    audio_mixer_drain(k_drain_clocks, s_hl_fm, int(k_headless_pairs), &fm, s_hl_psg, int(k_headless_psg), &psg);
    stems_out(s_hl_fm, std::size_t(fm));
    AudioEvent e;
    while (audio_event_pop(&e)) s_held.push_back(e);
    return 0;
}

// The argument is not used.
void audio_hook(std::uint32_t) { snd_headless_frame(); }
