/*
 * Builds and reads the input records that rewind entries and save slots keep, in one of two forms
 * chosen by s_played_run. In a played run, a frame record has three parts (the pad word, the input
 * log's place, and the script's place or an empty part), and a save record has two parts (a copy
 * of the whole log, and the script's place). In a benchmark run, both records are the script's
 * bare position record with no part framing. Writer and reader must therefore see the same
 * s_played_run value.
 */
#include "host/input/input_timeline.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "host/input/input_log.h"
#include "host/input/input_script.h"

namespace {

bool s_played_run = false;
// Rebuilt by timeline_frame_built for each played frame; s_in_script is refreshed by
// timeline_script_kept in benchmark runs.
std::vector<std::uint8_t> s_in_played;
std::vector<std::uint8_t> s_in_script;
// Set by main_replay_input and cleared by timeline_take_replay, so a replayed frame's pads are
// used only once.
bool s_replay = false;
std::uint32_t s_replay_pads = 0;

struct Part {
    const std::uint8_t* data;
    std::size_t size;
};

// Reads count parts from the start of the record; false unless every one
// of them lies wholly inside it (bytes after the last are allowed).
bool read_parts(const std::vector<std::uint8_t>& record, Part* parts, int count)
{
    std::size_t at = 0;
    for (int i = 0; i < count; ++i) {
        // at never exceeds record.size(), so the subtraction cannot wrap. For example, an 6-byte
        // record whose length word says 3 fails at the next check, since 6 - 4 = 2 < 3.
        if (record.size() - at < 4) return false;
        std::uint32_t n;
        std::memcpy(&n, record.data() + at, 4);
        at += 4;
        if (record.size() - at < n) return false;
        parts[i] = {record.data() + at, n};
        at += n;
    }
    return true;
}

// Writes the length in host byte order, then the bytes. A zero size writes only the 4-byte length,
// so data may then be null.
void put_part_bytes(std::vector<std::uint8_t>& out, const void* data, std::uint32_t size)
{
    const std::size_t at = out.size();
    out.resize(at + 4 + size);
    std::memcpy(out.data() + at, &size, 4);
    if (size) std::memcpy(out.data() + at + 4, data, size);
}

}  // namespace

std::vector<std::uint8_t> script_place()
{
    std::vector<std::uint8_t> place;
    if (!ns_active()) return place;
    place.resize(ns_position_save(nullptr));
    ns_position_save(place.data());
    return place;
}

void put_part(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& part)
{
    put_part_bytes(out, part.data(), std::uint32_t(part.size()));
}

void timeline_set_played(bool played) { s_played_run = played; }
bool timeline_played() { return s_played_run; }

void timeline_frame_built(std::uint16_t p1, std::uint16_t p2, bool script_drives)
{
    // Static so its buffer is reused from frame to frame.
    static std::vector<std::uint8_t> log_place;
    s_in_played.clear();
    // p2 goes in the high half and p1 in the low half; timeline_take_replay splits the word the
    // same way.
    const std::uint32_t pads = std::uint32_t(p2) << 16 | p1;
    put_part_bytes(s_in_played, &pads, 4);
    crash_log_position(log_place);
    put_part(s_in_played, log_place);
    if (script_drives)
        put_part(s_in_played, script_place());
    else
        put_part_bytes(s_in_played, nullptr, 0);
}

void timeline_script_kept() { s_in_script = script_place(); }

bool timeline_take_replay(std::uint16_t* p1, std::uint16_t* p2)
{
    if (!s_replay) return false;
    s_replay = false;
    *p1 = std::uint16_t(s_replay_pads);
    *p2 = std::uint16_t(s_replay_pads >> 16);
    return true;
}

void main_frame_input(std::vector<std::uint8_t>& out) { out = s_played_run ? s_in_played : s_in_script; }

void main_replay_input(const std::vector<std::uint8_t>& record)
{
    if (!s_played_run) {
        // A run without a script keeps no place, and loading none is no failure.
        if (!record.empty() && !ns_position_load(record.data(), record.size()))
            std::fputs("[rewind] the script's place did not load\n", stderr);
        return;
    }
    Part parts[3];
    if (!read_parts(record, parts, 3)) return;
    // Pads are replayed only when the first part is exactly 4 bytes; any other size leaves no
    // replay pending.
    if (parts[0].size == 4) {
        std::memcpy(&s_replay_pads, parts[0].data, 4);
        s_replay = true;
    }
    crash_log_back_to(parts[1].data, parts[1].size);
    // An empty part means no script drove that frame, so the script's position is left as it is.
    if (parts[2].size) ns_position_load(parts[2].data, parts[2].size);
}

void main_timeline_save(std::vector<std::uint8_t>& out)
{
    if (!s_played_run) {
        out = script_place();
        return;
    }
    std::vector<std::uint8_t> copy;
    crash_log_copy(copy);
    out.clear();
    put_part(out, copy);
    put_part(out, script_place());
}

void main_timeline_load(const std::vector<std::uint8_t>& record)
{
    if (!s_played_run) {
        if (!record.empty()) ns_position_load(record.data(), record.size());
        return;
    }
    Part parts[2];
    if (!read_parts(record, parts, 2)) return;
    // The log is replaced by the saved copy, while main_replay_input only moves back to a place
    // within the current log.
    crash_log_paste(std::vector<std::uint8_t>(parts[0].data, parts[0].data + parts[0].size));
    if (parts[1].size) ns_position_load(parts[1].data, parts[1].size);
}
