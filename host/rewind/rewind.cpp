// Rewind ring, step back and replay check, the four save slots and the
// scripted keys of VQ_REWIND_KEYS.
#include "host/rewind/rewind.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "host/config/options.h"
#include "host/input/input_timeline.h"
#include "host/rewind/rewind_delta.h"
#include "host/sdl/host_sdl.h"
#include "machine/state.h"

namespace {

// A byte cap on the deltas plus input records held in the ring. push() applies it beside the frame
// cap.
constexpr std::uint64_t k_max_ring_bytes = 268435456;  // 256 MiB

// One ring entry per pushed frame, oldest at the front. digest and frame identify the frame the
// entry was pushed for; step_back makes that frame the top again.
struct Entry {
    std::vector<std::uint8_t> delta;  // rebuilds the frame before from this one
    std::vector<std::uint8_t> input;  // this frame's input record
    std::uint64_t digest;
    std::uint64_t frame;
};

// A quick-save slot holds the full state plus the input timeline at the save. full stays false
// until the first save.
struct Slot {
    Snapshot state;
    std::vector<std::uint8_t> timeline;
    bool full = false;
};

void (*s_state_init)() = nullptr;
std::uint64_t (*s_frame_no)() = nullptr;
bool s_sections_done = false;

std::deque<Entry> s_ring;
std::uint64_t s_ring_bytes = 0;

// The newest full state. The back entry's delta decodes against it and each older delta against
// the state that yields, so the ring is usable only together with this state.
Snapshot s_top;
std::uint64_t s_top_digest = 0;
std::uint64_t s_top_frame = 0;
bool s_have_top = false;

Slot s_slot[4];
int s_cur_slot = 0;

// The scripted keys in list order, with the after-frame step count (s_step), the steps left in a
// scripted hold (s_hold_left) and the index of the next act to fire (s_act_next).
std::vector<RewindAct> s_acts;
std::uint64_t s_step = 0;
std::uint64_t s_hold_left = 0;
std::size_t s_act_next = 0;

bool s_on = false;
// When played, messages go on screen and audio is managed; otherwise messages go to stderr.
bool s_played = false;
// At 60 frames per second of the seconds setting. 0 turns off both pushing and holding.
std::uint64_t s_max_frames = 0;
bool s_reversed = true;
std::string s_skip;
bool s_has_skip = false;

// Key requests, latched until serve_slots handles them at the next after-frame step.
bool s_want_save = false, s_want_load = false, s_want_slot = false;
bool s_held = false, s_was_held = false, s_said_end = false;
bool s_replaying = false, s_loaded = false;
bool s_said_mismatch = false;

struct Counters {
    std::uint64_t pushed, dropped, empty, loads, saves, holds, bad, mismatch, steps, push_ns,
        push_bytes, max_bytes;
};
Counters c{};

// Work snapshots, kept for the whole process with their capacity.
Snapshot s_push_now, s_done_now, s_older, s_before;
std::vector<std::uint8_t> s_delta_work;  // encoded here, stored at its exact size

std::uint64_t frame_no() { return s_frame_no ? s_frame_no() : 0; }

// On screen when played, on stderr otherwise.
void say(const char* text)
{
    if (s_played)
        host_osd(text);
    else
        std::fprintf(stderr, "[rewind] %s\n", text);
}

// Slots show as 1-4 to the user. A longer text is truncated to the 48-byte buffer.
void say_slot(const char* format, int slot)
{
    char text[48];
    std::snprintf(text, sizeof text, format, slot + 1);
    say(text);
}

void ring_clear()
{
    s_ring.clear();
    s_ring_bytes = 0;
}

std::uint64_t entry_bytes(const Entry& e) { return e.delta.size() + e.input.size(); }

// Saves the machine state. Once a top exists, stores the delta from the new state back to the old
// top, with this frame's input. The first push after a clear only sets the top. Oldest entries
// drop while the ring holds more than s_max_frames entries or more than 256 MiB; e.g. 60 seconds
// caps it at 3600 entries.
void push()
{
    const auto t0 = std::chrono::steady_clock::now();
    state_save(s_push_now);
    const std::uint64_t digest = state_digest(s_push_now);
    const std::uint64_t frame = frame_no();
    if (s_have_top) {
        s_delta_work.clear();
        encode(s_top, s_push_now, s_delta_work);
        Entry e{std::vector<std::uint8_t>(s_delta_work.begin(), s_delta_work.end()), {}, digest, frame};
        main_frame_input(e.input);
        const std::uint64_t size = entry_bytes(e);
        s_ring.push_back(std::move(e));
        s_ring_bytes += size;
        c.push_bytes += size;
        while (!s_ring.empty() && (s_ring.size() > s_max_frames || s_ring_bytes > k_max_ring_bytes)) {
            s_ring_bytes -= entry_bytes(s_ring.front());
            s_ring.pop_front();
            ++c.dropped;
        }
        if (s_ring_bytes > c.max_bytes) c.max_bytes = s_ring_bytes;
        ++c.pushed;
    }
    // The swap keeps both buffers' capacity; the old top lands in s_push_now, to be overwritten on
    // the next push.
    std::swap(s_push_now, s_top);
    s_top_digest = digest;
    s_top_frame = frame;
    s_have_top = true;
    c.push_ns += static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count());
}

// Runs after the replayed frame. The state reached should equal the top set by step_back, by
// digest and frame number. Each difference is counted, but only the first is printed.
void step_done()
{
    ++c.steps;
    s_replaying = false;
    state_save(s_done_now);
    const std::uint64_t digest = state_digest(s_done_now);
    const std::uint64_t frame = frame_no();
    if (digest != s_top_digest || frame != s_top_frame) {
        ++c.mismatch;
        if (!s_said_mismatch) {
            s_said_mismatch = true;
            std::fprintf(stderr,
                         "[rewind] frame %llu replayed is not the frame kept (digest %016llx, kept %016llx, "
                         "frame %llu)\n",
                         static_cast<unsigned long long>(frame), static_cast<unsigned long long>(digest),
                         static_cast<unsigned long long>(s_top_digest),
                         static_cast<unsigned long long>(s_top_frame));
        }
    }
}

// Needs at least two entries. With the top at frame N, the back delta gives N-1, which becomes the
// top and keeps its entry. That entry's delta then gives N-2, which is loaded, and N-1's input is
// queued, so one frame run reproduces N-1 for step_done to check. A failed decode discards the
// ring and the top.
bool step_back()
{
    if (decode(s_top, s_ring.back().delta, s_older)) {
        s_ring_bytes -= entry_bytes(s_ring.back());
        s_ring.pop_back();
        std::swap(s_older, s_top);
        s_top_digest = s_ring.back().digest;
        s_top_frame = s_ring.back().frame;
        if (decode(s_top, s_ring.back().delta, s_before)) {
            state_load(s_before, s_has_skip ? s_skip.c_str() : nullptr);
            s_loaded = true;
            // In silent mode the queued sound is dropped at each step; reversed mode keeps it.
            if (s_played && !s_reversed) host_audio_discard();
            main_replay_input(s_ring.back().input);
            s_replaying = true;
            if (s_played) host_osd("<< REWIND");
            return true;
        }
    }
    ++c.bad;
    ring_clear();
    s_have_top = false;
    return false;
}

void fire(const RewindAct& act)
{
    RewindActKind kind;
    std::uint64_t value = 0;
    if (!rewind_judge_act(act.action, kind, value)) {
        std::fprintf(stderr, "[rewind] VQ_REWIND_KEYS: %s is not save, load, slotN or rewindN\n",
                     act.action.c_str());
        std::fflush(stderr);
        std::exit(2);
    }
    switch (kind) {
    case RewindActKind::save: s_want_save = true; break;
    case RewindActKind::load: s_want_load = true; break;
    case RewindActKind::slot: s_cur_slot = static_cast<int>(value); break;
    // Replaces any hold in progress, so "rewind0" ends one.
    case RewindActKind::hold: s_hold_left = value; break;
    }
}

// Handles select, then save, then load. One call with all three saves to the newly selected slot
// and loads that save back.
void serve_slots()
{
    if (s_want_slot) {
        s_want_slot = false;
        s_cur_slot = (s_cur_slot + 1) % 4;
        say_slot(s_slot[s_cur_slot].full ? "SLOT %d" : "SLOT %d (EMPTY)", s_cur_slot);
    }
    if (s_want_save) {
        s_want_save = false;
        Slot& slot = s_slot[s_cur_slot];
        state_save(slot.state);
        main_timeline_save(slot.timeline);
        slot.full = true;
        ++c.saves;
        say_slot("SAVED TO SLOT %d", s_cur_slot);
    }
    if (s_want_load) {
        s_want_load = false;
        Slot& slot = s_slot[s_cur_slot];
        if (slot.full) {
            state_load(slot.state, s_has_skip ? s_skip.c_str() : nullptr);
            main_timeline_load(slot.timeline);
            s_loaded = true;
            if (s_played) host_audio_discard();
            // The ring's deltas lead back from states the load leaves behind, so the ring is
            // emptied and the slot's state becomes the top that the next push encodes against.
            ring_clear();
            s_top = slot.state;
            s_top_digest = state_digest(s_top);
            s_top_frame = frame_no();
            s_have_top = true;
            ++c.loads;
            say_slot("LOADED SLOT %d", s_cur_slot);
        } else {
            ++c.empty;
            say_slot("SLOT %d IS EMPTY", s_cur_slot);
        }
    }
}

const char* env_value(const char* name)
{
    const char* v = std::getenv(name);
    // An empty variable counts as unset.
    return v && *v ? v : nullptr;
}

// Decimal digits at p (text that is no number reads 0), without wrapping.
std::uint64_t decimal(const char* p)
{
    return std::strtoull(p, nullptr, 10);
}

}  // namespace

void rewind_machine_hooks(void (*state_init)(), std::uint64_t (*frame_no_fn)())
{
    s_state_init = state_init;
    s_frame_no = frame_no_fn;
}

// Each item is digits, a ":" and then the action up to the next comma; e.g. "10:save,20:slot2"
// gives (10, "save") and (20, "slot2"). An empty text or a trailing comma ends the list
// successfully. A step above UINT64_MAX fails like a missing number.
bool rewind_parse_keys(const std::string& text, std::vector<RewindAct>& acts, std::string* rest)
{
    acts.clear();
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t p = at;
        std::uint64_t step = 0;
        bool overflow = false;
        while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
            const unsigned digit = static_cast<unsigned>(text[p] - '0');
            if (step > (UINT64_MAX - digit) / 10) overflow = true;
            step = step * 10 + digit;
            ++p;
        }
        if (p == at || overflow || p >= text.size() || text[p] != ':') {
            if (rest) *rest = text.substr(at);
            acts.clear();
            return false;
        }
        const std::size_t end = text.find(',', p + 1);
        acts.push_back({step, text.substr(p + 1, end == std::string::npos ? std::string::npos : end - p - 1)});
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return true;
}

bool rewind_judge_act(const std::string& action, RewindActKind& kind, std::uint64_t& value)
{
    value = 0;
    if (action == "save") {
        kind = RewindActKind::save;
        return true;
    }
    if (action == "load") {
        kind = RewindActKind::load;
        return true;
    }
    if (action.compare(0, 4, "slot") == 0) {
        // Slots 1-4 select those slots and 0 selects slot 4: (N + 3) mod 4,
        // kept within 0-3 for negative and very large numbers too.
        const long long n = std::strtoll(action.c_str() + 4, nullptr, 10);
        kind = RewindActKind::slot;
        value = static_cast<std::uint64_t>(((n % 4) + 7) % 4);
        return true;
    }
    if (action.compare(0, 6, "rewind") == 0) {
        kind = RewindActKind::hold;
        value = decimal(action.c_str() + 6);
        return true;
    }
    return false;
}

int rewind_init(bool played)
{
    s_played = played;
    const char* keys = env_value("VQ_REWIND_KEYS");
    if (!played && !keys) {
        s_on = false;
        return 0;
    }
    // Section registration runs once per process, until the test reset, however often rewind_init
    // is called.
    if (!s_sections_done) {
        s_sections_done = true;
        if (s_state_init) s_state_init();
    }

    std::string seconds = options_ini_get("rewind", "seconds", "60");
    if (const char* v = env_value("VQ_REWIND_SECONDS")) seconds = v;
    std::uint64_t secs = 0;
    {
        // A decimal integer; negative values and text that is no number read
        // as 0, anything above an hour as an hour.
        const char* p = seconds.c_str();
        while (*p == ' ' || *p == '\t') ++p;
        // strtoull would accept a leading minus and negate the value, so a minus is read as 0
        // here.
        if (*p != '-') secs = std::strtoull(p, nullptr, 10);
        if (secs > 3600) secs = 3600;
    }
    // E.g. 90 seconds gives 5400 frames; the one-hour cap gives 216000.
    s_max_frames = secs * 60;

    std::string sound = options_ini_get("rewind", "sound", "reversed");
    if (const char* v = env_value("VQ_REWIND_SOUND")) sound = v;
    // Any value but "silent" plays reversed; unknown values are also reported.
    s_reversed = sound != "silent";
    if (sound != "silent" && sound != "reversed")
        std::fprintf(stderr, "[rewind] [rewind] sound = %s: reversed or silent; reversed\n", sound.c_str());

    s_has_skip = false;
    s_skip.clear();
    if (const char* skip = env_value("VQ_REWIND_SKIP")) {
        if (!state_has_section(skip)) {
            std::fprintf(stderr, "[rewind] VQ_REWIND_SKIP: no section %s\n", skip);
            s_on = false;
            return 2;
        }
        s_skip = skip;
        s_has_skip = true;
    }

    s_acts.clear();
    if (keys) {
        std::string rest;
        if (!rewind_parse_keys(keys, s_acts, &rest)) {
            std::fprintf(stderr, "[rewind] VQ_REWIND_KEYS: STEP:ACTION,... (%s)\n", rest.c_str());
            s_on = false;
            return 2;
        }
    }
    s_on = true;
    return 0;
}

bool rewind_on() { return s_on; }
bool rewind_loaded() { return s_loaded; }

void rewind_key_save() { s_want_save = true; }
void rewind_key_slot() { s_want_slot = true; }
void rewind_key_load() { s_want_load = true; }

void rewind_key_held(bool held)
{
    if (s_acts.empty()) s_held = held;
}

int rewind_audio()
{
    if (!s_on || !s_replaying) return 0;
    return s_reversed ? 2 : 1;
}

// Order matters. The frame just run is pushed or checked first, then due scripted keys fire, then
// slot requests are served, and only then does the hold step back, so a slot load in the same call
// leaves the ring with fewer than two entries and the hold reports no older frames.
int rewind_after_frame(bool ran)
{
    s_loaded = false;
    if (!s_on) return 0;

    if (!ran)
        ++c.holds;
    else if (s_replaying)
        step_done();
    else if (s_max_frames != 0)
        push();

    if (!s_acts.empty()) {
        ++s_step;
        if (s_hold_left != 0) --s_hold_left;
        while (s_act_next < s_acts.size() && s_acts[s_act_next].step <= s_step) fire(s_acts[s_act_next++]);
        // E.g. "10:rewind3" fires at step 10 with 3 left; steps 10, 11 and 12 are held, and at
        // step 13 the count reaches 0.
        s_held = s_hold_left != 0;
    }

    serve_slots();

    if (!s_held || s_max_frames == 0) {
        s_was_held = false;
        return 0;
    }
    // On the first held frame, queued sound is discarded once and the end message is re-armed.
    if (!s_was_held) {
        s_was_held = true;
        s_said_end = false;
        if (s_played) host_audio_discard();
    }
    if (s_ring.size() >= 2 && step_back()) return 1;
    if (s_said_end) return 2;
    s_said_end = true;
    say("REWIND: NO OLDER FRAMES");
    return 2;
}

// seconds is reported from the frame cap divided by 60, and bytes_per_frame as the average pushed
// entry size. The text is built in a fixed 1024-byte buffer.
std::string rewind_counters_json()
{
    const unsigned long long pushed = c.pushed;
    const unsigned long long per_frame = pushed ? c.push_bytes / pushed : 0;
    const double push_us = pushed ? static_cast<double>(c.push_ns) / 1000.0 / static_cast<double>(pushed + 1) : 0.0;
    char text[1024];
    std::snprintf(text, sizeof text,
                  "{\"on\": %s, \"seconds\": %llu, \"sound\": \"%s\", \"frames\": %llu, \"bytes\": %llu, "
                  "\"max_bytes\": %llu, \"pushed\": %llu, \"bytes_per_frame\": %llu, \"push_us\": %.1f, "
                  "\"dropped\": %llu, \"steps\": %llu, \"mismatch\": %llu, \"bad\": %llu, \"holds\": %llu, "
                  "\"saves\": %llu, \"loads\": %llu, \"empty_loads\": %llu, \"state_bytes\": %llu}",
                  s_on ? "true" : "false", static_cast<unsigned long long>(s_max_frames / 60),
                  s_reversed ? "reversed" : "silent", static_cast<unsigned long long>(s_ring.size()),
                  static_cast<unsigned long long>(s_ring_bytes), static_cast<unsigned long long>(c.max_bytes),
                  pushed, per_frame, push_us, static_cast<unsigned long long>(c.dropped),
                  static_cast<unsigned long long>(c.steps), static_cast<unsigned long long>(c.mismatch),
                  static_cast<unsigned long long>(c.bad), static_cast<unsigned long long>(c.holds),
                  static_cast<unsigned long long>(c.saves), static_cast<unsigned long long>(c.loads),
                  static_cast<unsigned long long>(c.empty), static_cast<unsigned long long>(s_top.bytes.size()));
    return text;
}

bool rewind_refuses_branch_plan(bool branch_plan)
{
    // Only an unplayed run with rewind on, meaning a run with scripted keys, conflicts with a
    // branch plan.
    if (!branch_plan || !s_on || s_played) return false;
    std::fputs("VQ_REWIND_KEYS and --branch-plan: one or the other\n", stderr);
    return true;
}

void rewind_reset_for_tests()
{
    ring_clear();
    s_top = Snapshot{};
    s_top_digest = s_top_frame = 0;
    s_have_top = false;
    for (Slot& slot : s_slot) slot = Slot{};
    s_cur_slot = 0;
    s_acts.clear();
    s_step = s_hold_left = 0;
    s_act_next = 0;
    s_on = s_played = false;
    s_max_frames = 0;
    s_reversed = true;
    s_skip.clear();
    s_has_skip = false;
    s_want_save = s_want_load = s_want_slot = false;
    s_held = s_was_held = s_said_end = s_replaying = s_loaded = false;
    s_said_mismatch = false;
    c = Counters{};
    s_sections_done = false;
}
