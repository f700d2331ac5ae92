// The state-section registry: every owner of machine state registers it once,
// by name, as raw memory ranges or a pair of save and load functions; a
// Snapshot holds all sections back to back. Snapshots hold host addresses
// (the fiber stack image, the run-frame chain): valid only in this process.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Save: with a null destination, the size it would write; otherwise the
// bytes written, 0 on failure. Load: true on success.
using StateSaveFn = std::size_t (*)(std::uint8_t* destination, std::size_t room);
using StateLoadFn = bool (*)(const std::uint8_t* source, std::size_t length);

struct Snapshot {
    struct Span {
        std::uint64_t offset;
        std::uint64_t length;
    };
    std::vector<std::uint8_t> bytes;
    std::vector<Span> spans;
};

void state_section_range(const char* name, void* pointer, std::size_t length);
void state_section_custom(const char* name, StateSaveFn save, StateLoadFn load);
void state_after_load(void (*hook)());
bool state_has_section(const char* name);
std::vector<std::string> state_section_names();

// Tests that register sections of their own: no sections, no after-load
// hooks and no last sizes, as at start-up. (The console model registers its
// sections once per process, in nm_state_init; this does not bring them back.)
void state_reset_for_tests();

void state_save(Snapshot& snapshot);
// Loads every section but the one named skip (null: all), then runs the
// after-load hooks. A failing section ends the process.
void state_load(const Snapshot& snapshot, const char* skip = nullptr);
std::uint64_t state_digest(const Snapshot& snapshot);
std::string state_sections_json();

// "[native] state: <message>" on standard error, exit status 5.
[[noreturn]] void state_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
