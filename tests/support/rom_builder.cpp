/*
 * Builds ROM images in a byte vector of k_rom_size bytes. Its put and get helpers split and join
 * words and longs high byte first. It also offers small file and folder helpers for tests. Writes
 * go through put8's vector::at, so any address past the image throws std::out_of_range instead of
 * writing.
 */
#include "tests/support/rom_builder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "runtime/game_mem.h"

namespace vt::test {

RomBuilder::RomBuilder() : image_(k_rom_size, 0) {}

RomBuilder& RomBuilder::put8(std::uint32_t addr, std::uint8_t v)
{
    image_.at(addr) = v;
    return *this;
}

RomBuilder& RomBuilder::put16(std::uint32_t addr, std::uint16_t v)
{
    // High byte first: put16(0x300, 0x4E75) leaves 0x4E at 0x300 and 0x75 at 0x301; put32 builds
    // on this the same way.
    put8(addr, std::uint8_t(v >> 8));
    return put8(addr + 1, std::uint8_t(v));
}

RomBuilder& RomBuilder::put32(std::uint32_t addr, std::uint32_t v)
{
    put16(addr, std::uint16_t(v >> 16));
    return put16(addr + 2, std::uint16_t(v));
}

RomBuilder& RomBuilder::bytes(std::uint32_t addr, std::initializer_list<std::uint8_t> b)
{
    for (std::uint8_t v : b) put8(addr++, v);
    return *this;
}

RomBuilder& RomBuilder::bytes(std::uint32_t addr, const std::vector<std::uint8_t>& b)
{
    for (std::uint8_t v : b) put8(addr++, v);
    return *this;
}

std::uint16_t RomBuilder::get16(std::uint32_t addr) const
{
    return std::uint16_t(get8(addr) << 8 | get8(addr + 1));
}

std::uint32_t RomBuilder::get32(std::uint32_t addr) const
{
    return std::uint32_t(get16(addr)) << 16 | get16(addr + 2);
}

std::vector<std::uint8_t> RomBuilder::cartridge() const
{
    // Takes only the first 0x200000 bytes; the rest of the image is left out.
    return std::vector<std::uint8_t>(image_.begin(), image_.begin() + 0x200000);
}

void RomBuilder::install() const
{
    // Copies all k_rom_size bytes, overwriting whatever g_rom held.
    std::memcpy(g_rom, image_.data(), k_rom_size);
}

std::string write_file(const std::string& path, const std::vector<std::uint8_t>& data)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr) << path;
    // If the open fails, the failure is recorded non-fatally and the path is still returned, with
    // no file written.
    if (!f) return path;
    // An empty vector leaves an empty file.
    if (!data.empty()) {
        EXPECT_EQ(std::fwrite(data.data(), 1, data.size(), f), data.size());
    }
    std::fclose(f);
    return path;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    // getline drops each '\n' and adds no empty line after a final one, so "a\nb\n" gives {"a",
    // "b"}.
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

std::string temp_dir(const std::string& tag)
{
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the six X's with a unique
    // suffix and creates the folder.
    std::string templ = std::string(base && *base ? base : "/tmp") + "/vt-" + tag + "-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed: " + templ);
    return buf.data();
}

}  // namespace vt::test
