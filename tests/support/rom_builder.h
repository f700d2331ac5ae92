// Synthetic ROM images for tests: a 4 MiB image shaped like g_rom, written
// big-endian at 68000 addresses, then installed into g_rom.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace vt::test {

class RomBuilder {
public:
    RomBuilder();

    RomBuilder& put8(std::uint32_t addr, std::uint8_t v);
    RomBuilder& put16(std::uint32_t addr, std::uint16_t v);
    RomBuilder& put32(std::uint32_t addr, std::uint32_t v);
    RomBuilder& bytes(std::uint32_t addr, std::initializer_list<std::uint8_t> b);
    RomBuilder& bytes(std::uint32_t addr, const std::vector<std::uint8_t>& b);

    std::uint8_t get8(std::uint32_t addr) const { return image_.at(addr); }
    std::uint16_t get16(std::uint32_t addr) const;
    std::uint32_t get32(std::uint32_t addr) const;

    // The whole 4 MiB image, and the cartridge part (the first 2 MiB).
    const std::vector<std::uint8_t>& image() const { return image_; }
    std::vector<std::uint8_t> cartridge() const;

    // Copies the image into g_rom.
    void install() const;

private:
    std::vector<std::uint8_t> image_;
};

// Writes bytes to a file; returns the path. Fails the current test on error.
std::string write_file(const std::string& path, const std::vector<std::uint8_t>& data);

// A file's whole contents; empty when it cannot be read.
std::string read_file(const std::string& path);
// The lines of a text, without their line ends.
std::vector<std::string> lines_of(const std::string& text);

// A fresh empty folder under the system's temporary folder.
std::string temp_dir(const std::string& tag);

}  // namespace vt::test
