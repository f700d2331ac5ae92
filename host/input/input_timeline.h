// The records that tie a rewind entry or a save slot to the inputs around
// the machine state: the pads, the session input log's place and the input
// script's place. A record is a sequence of parts, each a 32-bit length in
// host byte order followed by that many bytes. Records live only in memory.
#pragma once
#include <cstdint>
#include <vector>

// The input script's position record while a script is active, else empty.
std::vector<std::uint8_t> script_place();
// Appends one part.
void put_part(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& part);

// Played or benchmark run: decides which record forms the functions below
// build and read. Set by the played loop before the first frame.
void timeline_set_played(bool played);
bool timeline_played();

// The played loop, once a frame's pad words are final and before it logs
// and runs the frame: rebuilds the frame's input record (pads, log position,
// the script's place when a script drives the run, else an empty part).
void timeline_frame_built(std::uint16_t p1, std::uint16_t p2, bool script_drives);
// The benchmark loop with rewind on: keeps the script's place before the
// coming frame (before the first frame and after every after-frame step).
void timeline_script_kept();
// The pads a replayed frame uses instead of the live ones, once: true and
// the two words when a replay is pending (the mark is then cleared).
bool timeline_take_replay(std::uint16_t* p1, std::uint16_t* p2);

// out becomes a copy of the current frame's input record.
void main_frame_input(std::vector<std::uint8_t>& out);
// Applies a rewind entry's input record before its frame is replayed.
void main_replay_input(const std::vector<std::uint8_t>& record);
// out becomes the timeline record of a save slot.
void main_timeline_save(std::vector<std::uint8_t>& out);
// Applies a save slot's timeline record.
void main_timeline_load(const std::vector<std::uint8_t>& record);
