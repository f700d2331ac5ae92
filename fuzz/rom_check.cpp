// Identifying a ROM file. The first byte picks the file's shape: the bytes
// as they are, the synthetic image in one of its dump forms with patches,
// or the bytes repeated to a dump size or past the read limit.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_scratch.h"
#include "host/run/rom.h"
#include "host/run/sha1.h"
#include "tests/host_run/synthetic_rom.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes& form(int k)
{
    static const Bytes plain = vt::test::synthetic_cartridge();
    static const Bytes forms[5] = {
        plain,
        vt::test::interleave_smd(plain),
        vt::test::interleave_mgd(plain),
        vt::test::with_header(plain),
        vt::test::with_header(vt::test::interleave_smd(plain)),
    };
    return forms[k];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    const std::uint8_t mode = data[0] % 3, arg = data[1];
    data += 2;
    size -= 2;
    Bytes file;
    if (mode == 0) {
        file.assign(data, data + size);
    } else if (mode == 1) {
        file = form(arg % 5);
        // Patches of four bytes: a 24-bit offset and a value to xor in.
        for (std::size_t i = 0; i + 4 <= size; i += 4) {
            std::size_t at = (std::size_t(data[i]) << 16 | std::size_t(data[i + 1]) << 8 | data[i + 2]) % file.size();
            file[at] ^= data[i + 3];
        }
    } else {
        static const std::size_t sizes[4] = {0x200000, 0x200200, 0x204000, 0x300000};
        file.resize(sizes[arg % 4]);
        for (std::size_t i = 0; i < file.size(); ++i) file[i] = size ? data[i % size] : 0;
    }

    const std::string path = vt::fuzz::scratch_dir() + "/rom.bin";
    vt::fuzz::write_bytes(path, file.data(), file.size());
    Bytes image;
    std::string name;
    std::string msg = rom_check(path, &image, &name);
    if (msg.empty()) {
        char hex[41];
        sha1_hex(image.data(), image.size(), hex);
        if (image.size() != k_cart_size || std::strcmp(hex, rom_expected_sha1()) != 0) __builtin_trap();
        if (name != "plain" && name != "copier header" && name != "SMD interleaved" &&
            name != "SMD interleaved, no header" && name != "MGD interleaved")
            __builtin_trap();
    } else if (msg.size() > 599 || !name.empty() || !image.empty()) {
        __builtin_trap();
    }
    return 0;
}
