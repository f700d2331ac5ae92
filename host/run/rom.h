// Identifying the user's cartridge dump and finding one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::size_t k_cart_size = 0x200000;  // 2 MiB, the plain image

// The SHA-1 of the supported cartridge's plain image as 40 lowercase
// hexadecimal digits, or the empty text when the build has none. Defined
// apart from the rest (host/run/rom_digest.cpp) so that the build sets it.
const char* rom_expected_sha1();

// Identifies the file: the empty text when it is the cartridge in one of the
// dump forms (the plain image then goes to *image and the form's name to
// *form, each only when given), else the reason it is refused.
std::string rom_check(const std::string& path, std::vector<std::uint8_t>* image = nullptr,
                      std::string* form = nullptr);
std::string rom_check_path(const std::string& path);

// An accepted file: settings.ini's [rom] path, else the first dump beside
// the program (paths sorted byte-wise), else, in played runs, the file
// picker. The empty text when there is none.
std::string find_rom(bool played);
