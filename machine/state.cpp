/*
 * Keeps a registry of named state sections and moves them as a whole to and from a Snapshot. Each
 * section is either a list of raw memory ranges, copied byte for byte, or a pair of save and load
 * functions. Sections keep their registration order, and a snapshot's spans are matched to them by
 * position alone, so saving and loading need the same registrations in the same order. state_save
 * sizes every section, fills one byte buffer and notes each span. state_load checks the spans,
 * restores each section, then runs the after-load hooks.
 */
#include "machine/state.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Range {
    void* pointer;
    std::size_t length;
};

struct StateSection {
    std::string name;
    std::vector<Range> ranges;
    StateSaveFn save = nullptr;
    StateLoadFn load = nullptr;

    std::size_t size() const
    {
        // A custom section's size is what its save returns for a null destination and no room, so
        // every save function must answer that sizing call.
        if (save) return save(nullptr, 0);
        std::size_t n = 0;
        for (const Range& r : ranges) n += r.length;
        return n;
    }
};

struct Registry {
    std::vector<StateSection> sections;
    std::vector<void (*)()> after_load;
    std::vector<std::size_t> last_sizes;
};

Registry& registry()
{
    static Registry* r = new Registry;  // alive for the whole process
    return *r;
}

// Finds a section by name or appends a new one; the returned reference lasts only until the next
// new section is appended.
StateSection& section(const char* name)
{
    for (StateSection& s : registry().sections)
        if (s.name == name) return s;
    registry().sections.push_back(StateSection{name, {}, nullptr, nullptr});
    return registry().sections.back();
}

}  // namespace

void state_fatal(const char* format, ...)
{
    std::fputs("[native] state: ", stderr);
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stderr, format, ap);
    va_end(ap);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    std::exit(5);
}

void state_section_range(const char* name, void* pointer, std::size_t length)
{
    // Registering the same name again adds more ranges, and they are copied in the order they were
    // registered.
    section(name).ranges.push_back(Range{pointer, length});
}

void state_section_custom(const char* name, StateSaveFn save, StateLoadFn load)
{
    StateSection& s = section(name);
    // A section with save is sized and saved through it even if it also has ranges; a section with
    // save but no load is left untouched by state_load.
    s.save = save;
    s.load = load;
}

void state_after_load(void (*hook)()) { registry().after_load.push_back(hook); }

bool state_has_section(const char* name)
{
    for (const StateSection& s : registry().sections)
        if (s.name == name) return true;
    return false;
}

std::vector<std::string> state_section_names()
{
    std::vector<std::string> names;
    for (const StateSection& s : registry().sections) names.push_back(s.name);
    return names;
}

void state_reset_for_tests()
{
    Registry& reg = registry();
    reg.sections.clear();
    reg.after_load.clear();
    reg.last_sizes.clear();
}

void state_save(Snapshot& snap)
{
    Registry& reg = registry();
    snap.spans.clear();
    reg.last_sizes.clear();
    std::size_t total = 0;
    for (const StateSection& s : reg.sections) total += s.size();
    snap.bytes.resize(total);
    std::size_t pos = 0;
    for (const StateSection& s : reg.sections) {
        std::size_t n = 0;
        if (s.save) {
            n = s.save(snap.bytes.data() + pos, snap.bytes.size() - pos);
            // A zero-length save of a section that sized itself as nonempty ends the run.
            if (n == 0 && s.size() != 0) state_fatal("section %s: its save failed", s.name.c_str());
        } else {
            for (const Range& r : s.ranges) {
                if (r.length) std::memcpy(snap.bytes.data() + pos + n, r.pointer, r.length);
                n += r.length;
            }
        }
        snap.spans.push_back(Snapshot::Span{pos, n});
        reg.last_sizes.push_back(n);
        pos += n;
    }
    // A save may write less than it sized, and this resize trims the unused tail.
    snap.bytes.resize(pos);
}

void state_load(const Snapshot& snap, const char* skip)
{
    Registry& reg = registry();
    if (snap.spans.size() != reg.sections.size())
        state_fatal("a snapshot of %zu sections for %zu", snap.spans.size(), reg.sections.size());
    for (std::size_t i = 0; i < reg.sections.size(); ++i) {
        const StateSection& s = reg.sections[i];
        // A skipped section keeps its live memory, but the after-load hooks still run.
        if (skip && s.name == skip) continue;
        const Snapshot::Span span = snap.spans[i];
        // A span must lie inside the snapshot's bytes; a raw-range section's
        // span must hold exactly its registered ranges.
        const bool inside = span.offset <= snap.bytes.size() &&
                            span.length <= snap.bytes.size() - span.offset;
        const std::uint8_t* src = inside ? snap.bytes.data() + span.offset : nullptr;
        if (s.load) {
            if (!inside || !s.load(src, span.length))
                state_fatal("section %s: its load failed", s.name.c_str());
        } else if (!s.save) {
            std::size_t want = 0;
            for (const Range& r : s.ranges) want += r.length;
            if (!inside || want != span.length) state_fatal("section %s: its load failed", s.name.c_str());
            for (const Range& r : s.ranges) {
                if (r.length) std::memcpy(r.pointer, src, r.length);
                src += r.length;
            }
        }
    }
    for (void (*hook)() : reg.after_load) hook();
}

std::uint64_t state_digest(const Snapshot& snap)
{
    // These are FNV-1a's 64-bit prime and offset basis, but the hash is folded a word at a time,
    // each span's length goes in before its bytes, and the fiber section is left out.
    const std::uint64_t P = 0x100000001B3ull;
    std::uint64_t h = 0xCBF29CE484222325ull;
    const Registry& reg = registry();
    for (std::size_t i = 0; i < snap.spans.size() && i < reg.sections.size(); ++i) {
        if (reg.sections[i].name == "fiber") continue;
        const Snapshot::Span span = snap.spans[i];
        h = (h ^ span.length) * P;
        if (span.offset > snap.bytes.size() || span.length > snap.bytes.size() - span.offset) continue;
        const std::uint8_t* p = snap.bytes.data() + span.offset;
        std::size_t n = span.length, k = 0;
        for (; k + 8 <= n; k += 8) {
            std::uint64_t w;
            std::memcpy(&w, p + k, 8);  // x86-64: little-endian
            h = (h ^ w) * P;
        }
        for (; k < n; ++k) h = (h ^ p[k]) * P;
    }
    return h;
}

std::string state_sections_json()
{
    const Registry& reg = registry();
    std::string out = "{";
    for (std::size_t j = 0; j < reg.sections.size(); ++j) {
        if (j) out += ", ";
        out += '"' + reg.sections[j].name + "\": ";
        // Sizes come from the last state_save; before any save, every section reads 0.
        out += std::to_string(j < reg.last_sizes.size() ? reg.last_sizes[j] : 0);
    }
    return out + "}";
}
