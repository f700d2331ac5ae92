/*
 * Identifies a cartridge dump by SHA-1 against the digest the build supplies, and finds such a
 * file for the runner. rom_check reads the file, hashes all of it, and uses its size to choose
 * which layouts to try: a 2 MiB file as plain, SMD or MGD interleave, and a 2 MiB plus 512-byte
 * file as headed plain or headed SMD. Each candidate plain image is hashed and compared with the
 * digest. find_rom passes each candidate through rom_check in turn: the settings path, then the
 * sorted dumps beside the program, then the file picker. Refusal texts are capped at 599
 * characters.
 */
#include "host/run/rom.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/config/options.h"
#include "host/run/sha1.h"
#include "host/sdl/host_sdl.h"

namespace {

constexpr std::size_t k_header_size = 512;
// Size of a dump that has a copier header before the plain image; both rom_check and the size
// filter in find_rom use it.
constexpr std::size_t k_headed_size = k_cart_size + k_header_size;  // 2,097,664
// Reading stops once the data grows past this, so a larger file is hashed only in part, and its
// size is reported with a trailing "+".
constexpr std::size_t k_read_limit = 2113536;
constexpr std::size_t k_piece = 65536;
constexpr std::size_t k_message_max = 599;

const char k_title[] = "Vantorr";

std::string sha1_of(const std::uint8_t* data, std::size_t n)
{
    // Holds 40 hex digits plus the terminating zero that sha1_hex writes.
    char hex[41];
    sha1_hex(data, n, hex);
    return hex;
}

bool digest_usable(const char* d)
{
    // Only exactly 40 lowercase hex digits are accepted, because sha1_of yields lowercase and the
    // comparison is plain string equality; an empty build setting fails here.
    if (!d || std::strlen(d) != 40) return false;
    for (const char* p = d; *p; ++p)
        if (!((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f'))) return false;
    return true;
}

std::string cut(std::string text)
{
    if (text.size() > k_message_max) text.resize(k_message_max);
    return text;
}

// The dump layouts turned back into the plain image (2 MiB in, 2 MiB out):
// SMD by 16 KiB blocks (odd bytes in each block's first half), MGD by halves
// of the whole image.
std::vector<std::uint8_t> rom_deinterleave_smd(const std::uint8_t* data)
{
    std::vector<std::uint8_t> out(k_cart_size);
    for (std::size_t block = 0; block < k_cart_size; block += 16384) {
        const std::uint8_t* in = data + block;
        std::uint8_t* o = out.data() + block;
        // Within each 16 KiB block, output byte 2i comes from block byte 8192+i and byte 2i+1 from
        // byte i; e.g. block bytes 8192 and 0 become output bytes 0 and 1. data must hold
        // k_cart_size bytes.
        for (std::size_t i = 0; i < 8192; ++i) {
            o[2 * i] = in[8192 + i];
            o[2 * i + 1] = in[i];
        }
    }
    return out;
}

std::vector<std::uint8_t> rom_deinterleave_mgd(const std::uint8_t* data)
{
    std::vector<std::uint8_t> out(k_cart_size);
    constexpr std::size_t half = k_cart_size / 2;
    for (std::size_t i = 0; i < half; ++i) {
        // Same pairing across the halves of the whole image: out[0] = data[1 MiB], out[1] =
        // data[0].
        out[2 * i] = data[half + i];
        out[2 * i + 1] = data[i];
    }
    return out;
}

}  // namespace

std::string rom_check(const std::string& path, std::vector<std::uint8_t>* image, std::string* form)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "cannot open the ROM " + path;
    std::vector<std::uint8_t> data;
    // Each pass appends one 64 KiB piece and shrinks it to the bytes actually read, so a short
    // read ends the loop. Example: an exact 2 MiB file fills 32 pieces, then a 33rd read returns 0
    // and the size stays 2 MiB.
    while (data.size() <= k_read_limit) {
        std::size_t at = data.size();
        data.resize(at + k_piece);
        std::size_t n = std::fread(data.data() + at, 1, k_piece, f);
        data.resize(at + n);
        if (n < k_piece) break;
    }
    std::fclose(f);

    // The whole-file hash is taken before the digest check so that every refusal can report it.
    const std::string whole = sha1_of(data.data(), data.size());
    const bool more = data.size() > k_read_limit;
    const char* expected = rom_expected_sha1();
    char count[64];
    std::snprintf(count, sizeof count, "%zu%s", data.size(), more ? "+" : "");

    if (!digest_usable(expected))
        return cut(path + " cannot be identified: this build has no cartridge digest. The file's SHA-1 is " +
                   whole + " (" + count +
                   " bytes). Configure the build with VT_CARTRIDGE_SHA1 set to the SHA-1 of your own plain "
                   "2 MiB dump of the cartridge (USA), as README.md describes.");

    const char* found = nullptr;
    std::vector<std::uint8_t> plain;
    // Plain is tried first; after that the reused plain buffer is overwritten by each layout in
    // turn, and a final miss leaves found null, so the buffer is discarded.
    if (data.size() == k_cart_size) {
        if (whole == expected) {
            found = "plain";
            plain = std::move(data);
        } else if (plain = rom_deinterleave_smd(data.data()); sha1_of(plain.data(), k_cart_size) == expected) {
            found = "SMD interleaved, no header";
        } else if (plain = rom_deinterleave_mgd(data.data()); sha1_of(plain.data(), k_cart_size) == expected) {
            found = "MGD interleaved";
        }
    } else if (data.size() == k_headed_size) {
        // The 512-byte header is skipped without being examined; only the body is hashed.
        const std::uint8_t* body = data.data() + k_header_size;
        if (sha1_of(body, k_cart_size) == expected) {
            found = "copier header";
            plain.assign(body, body + k_cart_size);
        } else if (plain = rom_deinterleave_smd(body); sha1_of(plain.data(), k_cart_size) == expected) {
            found = "SMD interleaved";
        }
    }

    if (found) {
        // Success is the empty string; each output is written only when its pointer is given.
        if (image) *image = std::move(plain);
        if (form) *form = found;
        return {};
    }
    char msg[1024];
    std::snprintf(msg, sizeof msg,
                  "%s is not %s (USA): its SHA-1 is %s (%s bytes), not %s, in any form a dump comes in "
                  "(plain, copier header, SMD or MGD interleave). A zipped ROM must be unzipped first; "
                  "another version of the cartridge is refused. Use your own dump of the cartridge.",
                  path.c_str(), k_title, whole.c_str(), count, expected);
    return cut(msg);
}

std::string rom_check_path(const std::string& path) { return rom_check(path); }

std::string find_rom(bool played)
{
    const std::string remembered = options_ini_rom();
    // A remembered path is used only if it still passes the check.
    if (!remembered.empty() && rom_check(remembered).empty()) return remembered;

    const std::string dir = options_exe_dir();
    std::vector<std::string> candidates;
    // An empty program folder becomes "/" for opendir, and the "/" joined before each name still
    // yields "/name".
    if (DIR* d = opendir(dir.empty() ? "/" : dir.c_str())) {
        while (const dirent* e = readdir(d)) {
            std::string full = dir + "/" + e->d_name;
            struct stat st {};
            if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            // The size filter keeps unrelated files from being read and hashed.
            if (st.st_size == off_t(k_cart_size) || st.st_size == off_t(k_headed_size))
                candidates.push_back(std::move(full));
        }
        closedir(d);
    }
    // Sorting makes the first accepted dump in byte order win, whatever order readdir gives.
    std::sort(candidates.begin(), candidates.end());
    for (const std::string& c : candidates)
        if (rom_check(c).empty()) return c;

    // Runs that are not played, and the launcher's call, end here without opening the picker.
    if (!played) return {};
    char buffer[4096];
    // A refused pick shows its reason and the picker opens again until host_pick_rom returns
    // false. Failing to save an accepted path is only printed to stderr.
    while (host_pick_rom(buffer, sizeof buffer)) {
        std::string chosen = buffer;
        std::string refusal = rom_check(chosen);
        if (refusal.empty()) {
            if (!options_remember_rom(chosen))
                std::fputs("[native] could not write the ROM's path to settings.ini\n", stderr);
            return chosen;
        }
        host_message_error(refusal.c_str());
    }
    host_message(
        "Vantorr needs your ROM of the cartridge (USA). Put it in the game's folder, or start the game "
        "with it: drag the ROM onto the program, or run  vantorr_native path\\to\\rom.vlr  (Linux: "
        "./vantorr path/to/rom.vlr).");
    return {};
}
