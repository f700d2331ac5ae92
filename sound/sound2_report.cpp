// The sound module's switches, stem files and report: the environment read
// at the first power-on, the three stem WAV files at the FM sample rate,
// the list of effect requests in flight and the report line printed at
// exit.
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "machine/machine.h"
#include "runtime/settings.h"
#include "sound/sound2.h"
#include "sound/sound2_internal.h"
#include "sound/sound_env.h"
#include "sound/wav_file.h"

// Every switch stays off until read_env runs; read_env overwrites each field it assigns.
SoundEnv s_env = {false, false, -1, -1, false};

namespace {

// The rate written into each stem's WAV header by wav_close.
constexpr std::uint32_t k_stem_rate = 53267;
// Stem paths this long or longer are refused as if the file could not be opened.
constexpr std::size_t k_stem_name_room = 1024;
constexpr std::size_t k_report_room = 16000;
const char* const k_stem_names[3] = {"mix", "music", "sfx"};

std::FILE* s_stem[3] = {nullptr, nullptr, nullptr};
std::uint32_t s_stem_bytes[3] = {0, 0, 0};
bool s_stems_full = false;  // the stems reached the WAV size limit and stopped

// The attribute lets the compiler check each call's arguments against its format string.
void add(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void add(std::string& out, const char* format, ...)
{
    char buf[256];
    va_list ap;
    va_start(ap, format);
    const int n = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    // vsnprintf returns the full length it wanted, so a longer result is cut to the 255 characters
    // that fit: n = 300 appends 255. A zero or negative return appends nothing.
    if (n > 0) out.append(buf, std::size_t(n) < sizeof buf ? std::size_t(n) : sizeof buf - 1);
}

using ull = unsigned long long;

// The six entries as one JSON array, for example "[1, 0, 0, 0, 0, 2]".
std::string arr(const std::uint64_t c[6])
{
    std::string s;
    add(s, "[%llu, %llu, %llu, %llu, %llu, %llu]", ull(c[0]), ull(c[1]), ull(c[2]), ull(c[3]), ull(c[4]),
        ull(c[5]));
    return s;
}

// One JSON object of seven six-entry arrays, keyed by the MCount field names.
std::string mjson(const MCount& m)
{
    return "{\"keyons\": " + arr(m.keyons) + ", \"music_keyons\": " + arr(m.music_keyons) +
           ", \"sfx_keyons\": " + arr(m.sfx_keyons) + ", \"other_keyons\": " + arr(m.other_keyons) +
           ", \"notes_set\": " + arr(m.notes_set) + ", \"notes_keyed\": " + arr(m.notes_keyed) +
           ", \"notes_lost\": " + arr(m.notes_lost) + "}";
}

// The leading comma means this only follows an earlier member of the object.
void key_u(std::string& out, const char* key, std::uint64_t v) { add(out, ", \"%s\": %llu", key, ull(v)); }

// A whole decimal number (an optional sign, then digits only), else -1
// after one line that says so.
std::int64_t env_decimal(const char* name)
{
    const char* v = std::getenv(name);
    if (!v || !*v) return -1;
    const char* d = (*v == '-' || *v == '+') ? v + 1 : v;
    // A lone sign leaves d empty, so digits starts false; "+", "12a" and " 5" all fail the check.
    bool digits = *d != 0;
    for (const char* p = d; *p; ++p) digits = digits && std::isdigit(static_cast<unsigned char>(*p));
    // Cleared first because strtoll sets errno only on overflow; "99999999999999999999" passes the
    // digit check but fails here.
    errno = 0;
    const long long x = digits ? std::strtoll(v, nullptr, 10) : 0;
    if (!digits || errno == ERANGE) {
        std::fprintf(stderr, "[sound] %s=\"%s\" is not a whole decimal number: left unset\n", name, v);
        return -1;
    }
    return x;
}

void print_sound_line()
{
    // Fixed storage: a longer report is cut by snd_counters_json's snprintf, and the full length
    // it returns is not used here.
    static char buf[k_report_room];
    snd_counters_json(buf, int(sizeof buf));
    std::fprintf(stderr, "[qzorb] sound %s\n", buf);
    std::fflush(stderr);
}

void wav_close()
{
    for (int i = 0; i < 3; ++i) {
        if (!s_stem[i]) continue;
        // The 44 zero bytes written at open are replaced now that each stem's data size is known
        // from s_stem_bytes.
        std::fseek(s_stem[i], 0, SEEK_SET);
        wav_write_header(s_stem[i], k_stem_rate, s_stem_bytes[i]);
        std::fclose(s_stem[i]);
        // Nulling the slot makes a second call skip this stem.
        s_stem[i] = nullptr;
    }
}

}  // namespace

void read_env()
{
    s_env.read = true;
    s_env.force_own_path = snd_env_switch("VQ_SND_OWNPATH");
    // The nosfx state comes from the enhancement flags, not from the environment.
    g_snd_nosfx = g_enh_flags.suppress_sfx ? 1 : 0;
    s_env.plant_read = env_decimal("VQ_SND_PLANT");
    s_env.plant_deaf = env_decimal("VQ_SND_PLANT_DEAF");
    const char* base = std::getenv("VQ_WAV");
    const bool stems = base && *base;
    // Samples are rendered when a hash is requested or stems are written.
    s_env.render = g_enh_flags.audio_hash || stems;
    // atexit handlers run in reverse order of registration, so wav_close, registered later, closes
    // the stems before this line prints.
    std::atexit(print_sound_line);
    if (!stems) return;
    for (int i = 0; i < 3; ++i) {
        // For base "out" the names are out.mix.wav, out.music.wav and out.sfx.wav.
        const std::string name = std::string(base) + "." + k_stem_names[i] + ".wav";
        std::FILE* f = name.size() < k_stem_name_room ? std::fopen(name.c_str(), "wb") : nullptr;
        if (!f) {
            std::fprintf(stderr, "[sound] cannot write %s\n", name.c_str());
            // Any stem that cannot be opened ends the run with status 2.
            std::exit(2);
        }
        // The placeholder reserves the header's room; wav_close writes the real header over it.
        static const std::uint8_t k_blank[44] = {};
        std::fwrite(k_blank, 1, sizeof k_blank, f);
        s_stem[i] = f;
        s_stem_bytes[i] = 0;
    }
    std::atexit(wav_close);
}

// stem is used as an index directly, so callers pass one of the three stem numbers.
bool stem_open(int stem) { return s_stem[stem] != nullptr; }

void stem_append(int stem, const std::int16_t* samples, std::size_t frames)
{
    if (!s_stem[stem] || s_stems_full) return;
    // Each frame is two 16-bit channels, so 4 bytes: 800 frames add 3200 bytes.
    const std::uint64_t bytes = 4 * std::uint64_t(frames);
    // The sum is taken in 64 bits, so it cannot wrap before the comparison.
    if (s_stem_bytes[stem] + bytes > k_wav_max_data) {
        // The flag is shared, so one full stem stops all three for the rest of the run and the
        // message prints once.
        s_stems_full = true;
        std::fprintf(stderr, "[sound] the stem files stopped at the WAV size limit (%s: %u bytes)\n",
                     k_stem_names[stem], unsigned(s_stem_bytes[stem]));
        return;
    }
    wav_write_frames(s_stem[stem], samples, frames);
    s_stem_bytes[stem] += std::uint32_t(bytes);
}

void snd_stems_set_bytes_for_tests(std::uint32_t bytes)
{
    // Sets all three counters at once, so a test can start right below k_wav_max_data.
    for (std::uint32_t& b : s_stem_bytes) b = bytes;
}

// Lists, for each of the six slots, a "taken" entry when the slot's channel byte reads 0xFF and a
// "window" entry when its mailbox byte is nonzero. count gets the number of entries and age gets
// the largest frame distance since a send: with m.frames 100 and sends at 90 and 97 it is 10.
std::string fx_in_flight(std::uint64_t* count, std::uint64_t* age)
{
    const Machine2State& m = s_m2;
    std::string list = "[";
    std::uint64_t n = 0, oldest = 0;
    // n also decides whether a separating comma goes before the entry.
    auto entry = [&](unsigned j, const char* where, const std::uint8_t* d, std::uint64_t frame, std::uint32_t vint) {
        add(list, "%s{\"slot\": %u, \"where\": \"%s\", \"data\": \"%02X%02X%02X%02X\", \"sent_frame\": %llu, "
                  "\"sent_vint\": %u}",
            n ? ", " : "", j, where, d[0], d[1], d[2], d[3], ull(frame), unsigned(vint));
        ++n;
        // Entries stamped at or after the current frame add no age.
        if (m.frames > frame && m.frames - frame > oldest) oldest = m.frames - frame;
    };
    for (unsigned j = 0; j < 6; ++j) {
        const SlotTrack& s = m.slots[j];
        if (g_machine.zram[k_chan_base + k_chan_size * j] == 0xFF)
            entry(j, "taken", s.taken_data, s.taken_sent_frame, s.taken_sent_vint);
        // Mailbox slots lie 6 bytes apart; the four data bytes start at offset 2.
        const std::uint8_t* slot = g_machine.zram + k_mailbox + 6 * j;
        if (slot[0] != 0) entry(j, "window", slot + 2, s.sent_frame, s.sent_vint);
    }
    list += "]";
    if (count) *count = n;
    if (age) *age = oldest;
    return list;
}

// Keeps only the count and age; the list text is thrown away.
void snd_fx_in_flight(std::uint64_t* count, std::uint64_t* age) { fx_in_flight(count, age); }

// Returns the report's full length whatever size is given, so a caller can pass a null buffer to
// learn the size and call again. A short buffer gets a cut, terminated copy.
int snd_counters_json(char* buffer, int size)
{
    const SoundCounters& c = s_counters;
    const Machine2State& m = s_m2;
    std::uint64_t pending = 0, age = 0;
    // Taken once, so sfx_pending and the printed list come from the same scan.
    const std::string in_flight = fx_in_flight(&pending, &age);
    std::string o;
    add(o, "{\"music_voices\": %d, \"fm_ladder\": %d, \"fm_filter\": %d, \"own_synthesis\": %d", int(m.music_voices),
        int(g_opt.fm_ladder), int(g_opt.fm_filter), int(m.own_path));
    add(o, ", \"reference\": \"%s\"", g_snd_nosfx ? "nosfx" : "none");
    // Uses machine2's keyons when music voices are on; otherwise machine1's keyons under nosfx,
    // else machine1's music_keyons.
    const std::uint64_t* music = m.music_voices ? c.m2.keyons : g_snd_nosfx ? c.m1.keyons : c.m1.music_keyons;
    o += ", \"music_keyons_by_channel\": " + arr(music);
    std::uint64_t lost = 0;
    for (std::uint64_t v : c.m1.notes_lost) lost += v;
    key_u(o, "notes_lost", lost);
    o += ", \"notes_lost_by_channel\": " + arr(c.m1.notes_lost);
    o += ", \"by_song_section\": {";
    for (int i = 0; i < s_section_count; ++i) {
        const SectionStat& e = s_sections[i];
        // A key splits into its high and low 16 bits: 0x00120034 prints as "0012/0034", with the
        // section's notes_lost and sfx_sent.
        add(o, "%s\"%04X/%04X\": [%llu, %llu]", i ? ", " : "", unsigned(e.key >> 16), unsigned(e.key & 0xFFFF),
            ull(e.notes_lost), ull(e.sfx_sent));
    }
    o += "}";
    const std::pair<const char*, std::uint64_t> sfx[] = {
        {"sfx_sent", c.sfx_sent},
        {"sfx_started", c.sfx_started},
        {"sfx_overwritten", c.sfx_overwritten},
        {"sfx_overwritten_late_vint", c.sfx_overwritten_late_vint},
        {"sfx_taken", c.sfx_taken},
        {"sfx_replaced", c.sfx_replaced},
        {"sfx_cancelled", c.sfx_cancelled},
        {"sfx_cancelled_68k", c.sfx_cancelled_68k},
        {"sfx_pending", pending},
    };
    for (const auto& [k, v] : sfx) key_u(o, k, v);
    o += ", \"sfx_in_flight\": " + in_flight;
    key_u(o, "sfx_in_flight_age", age);
    const std::pair<const char*, std::uint64_t> machine[] = {
        {"machine2_reads", c.machine2_reads},
        {"music_keyons_muted", c.music_keyons_muted},
        {"window_writes_dropped", c.window_writes_dropped},
        {"machine2_sfx_started", c.machine2_sfx_started},
        {"machine2_game_writes", c.machine2_game_writes},
        {"machine2_psg_writes", c.machine2_psg_writes},
        {"machine2_bad_reads", c.machine2_bad_reads},
        {"fade_pause_mismatch", c.fade_pause_mismatch},
        {"frames", c.frames},
        {"machine2_frames", c.machine2_frames},
    };
    for (const auto& [k, v] : machine) key_u(o, k, v);
    o += ", \"m1\": " + mjson(c.m1) + ", \"m2\": " + mjson(c.m2);
    // Stays null until a frame has been hashed.
    if (c.pcm_frames == 0)
        o += ", \"pcm\": null";
    else
        add(o,
            ", \"pcm\": {\"frames\": %llu, \"samples\": %llu, \"mix_crc32\": \"%08x\", \"music_crc32\": \"%08x\", "
            "\"sfx_crc32\": \"%08x\"}",
            ull(c.pcm_frames), ull(c.pcm_samples), unsigned(~c.mix_crc), unsigned(~c.music_crc),
            unsigned(~c.sfx_crc));
    o += "}";
    if (buffer && size > 0) std::snprintf(buffer, std::size_t(size), "%s", o.c_str());
    return int(o.size());
}
