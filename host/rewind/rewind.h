// Rewind and the four quick-save slots. After every frame the machine state
// is saved and the ring keeps, for the frame before, the delta back to it
// and that frame's input record; holding the rewind binding steps back one
// frame per displayed frame by loading the state two frames back and
// replaying one frame. VQ_REWIND_KEYS drives the same machinery from a list
// of scripted keys in benchmark runs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The machine functions rewind needs: the registration of the state sections
// (run once, when rewind switches on) and the machine's frame number. The
// start-up sets them before rewind_init; unset, nothing is registered and
// the frame number reads 0.
void rewind_machine_hooks(void (*state_init)(), std::uint64_t (*frame_no)());

// Reads the settings ([rewind] seconds and sound in settings.ini, then
// VQ_REWIND_SECONDS, VQ_REWIND_SOUND, VQ_REWIND_SKIP, VQ_REWIND_KEYS) and
// switches rewind on or off. Returns 0, or 2 after printing why a setting is
// refused: the caller then ends the process with exit code 2.
[[nodiscard]] int rewind_init(bool played);

bool rewind_on();
// The last rewind_after_frame loaded a state (a step back or a slot load).
bool rewind_loaded();

// Requests served at the next after-frame step: save to the current slot,
// load it, select the next slot.
void rewind_key_save();
void rewind_key_slot();
void rewind_key_load();
// The rewind binding's state at this input poll; ignored while scripted keys
// drive rewind.
void rewind_key_held(bool held);
// The sound mode of the frame just run: 0 as played, 1 silent, 2 reversed.
int rewind_audio();

// The per-frame step after each frame; ran tells whether a frame ran since
// the last call. 0: nothing to do; 1: stepped back, the next frame run is a
// replay; 2: held, but there is no older frame. A scripted key that is none
// of save, load, slotN and rewindN ends the process with exit code 2.
int rewind_after_frame(bool ran);

// The settings and counters as one JSON object.
std::string rewind_counters_json();

// The start-up's check of a branch plan beside scripted rewind keys: true
// (after "VQ_REWIND_KEYS and --branch-plan: one or the other") when both are
// given; the caller then ends the process with exit code 2.
bool rewind_refuses_branch_plan(bool branch_plan);

// One scripted key: after-frame step and action, as written.
struct RewindAct {
    std::uint64_t step;
    std::string action;
};
// Reads a VQ_REWIND_KEYS list ("STEP:ACTION,..."). False, with the rest of
// the text from the bad item in *rest, when an item lacks its number or the
// ":" behind it.
bool rewind_parse_keys(const std::string& text, std::vector<RewindAct>& acts, std::string* rest);

// What a fired action does. Kinds: save, load, slot (value: the slot index
// 0-3), rewind (value: the steps to hold); false for any other action.
enum class RewindActKind { save, load, slot, hold };
bool rewind_judge_act(const std::string& action, RewindActKind& kind, std::uint64_t& value);

// Tests: rewind off, the ring, slots, counters and settings back as at start.
void rewind_reset_for_tests();
