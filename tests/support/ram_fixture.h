// Work RAM for tests: plant bytes, words and longs at $FFxxxx addresses and
// read them back big-endian, with the arena mapped and cleared. Use beside
// RomBuilder, which does the same for the ROM image.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace vt::test {

class Ram {
public:
    // Maps the arena if needed and clears all RAM bytes and tags.
    Ram& clear();

    // Plain big-endian bytes, as a fill or a copy leaves them (written
    // through qz::mem_copy, so each counts as one).
    Ram& put8(std::uint32_t addr, std::uint8_t v);
    Ram& put16(std::uint32_t addr, std::uint16_t v);
    Ram& put32(std::uint32_t addr, std::uint32_t v);
    Ram& bytes(std::uint32_t addr, std::initializer_list<std::uint8_t> b);
    Ram& bytes(std::uint32_t addr, const std::vector<std::uint8_t>& b);

    // A word or long as a routine's store leaves it: a host-order unit.
    Ram& store16(std::uint32_t addr, std::uint16_t v);
    Ram& store32(std::uint32_t addr, std::uint32_t v);

    // The big-endian value there, through the tags (no counter moves).
    std::uint8_t get8(std::uint32_t addr) const;
    std::uint16_t get16(std::uint32_t addr) const;
    std::uint32_t get32(std::uint32_t addr) const;
    std::vector<std::uint8_t> get(std::uint32_t addr, std::uint32_t length) const;

    // The tag and the byte as stored, at an address.
    std::uint8_t tag(std::uint32_t addr) const;
    std::uint8_t raw(std::uint32_t addr) const;
    std::vector<std::uint8_t> tags(std::uint32_t addr, std::uint32_t length) const;
};

// A test with work RAM cleared before it. Death tests re-run the test
// program in a fresh process ("threadsafe" style): a forked child would
// share the arena's memory with the parent and could change it.
class RamTest : public ::testing::Test {
protected:
    void SetUp() override;
    Ram ram;
};

// The regular expression that matches the runtime's fatal line for a
// message given literally: "[rirur] <message> (C function $".
std::string fatal_line(const std::string& message);

// The end of a process's standard error after its last own line: the sound
// module's report line, which a powered-on machine prints at exit, or
// nothing (a regular expression, with the end anchor).
inline constexpr const char* k_exit_tail = "(\\[qzorb\\] sound \\{[^\n]*\\}\n)?$";

}  // namespace vt::test
