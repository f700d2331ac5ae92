// A scratch folder for fuzz targets that need files, removed at exit.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vt::fuzz {

// Gives the one scratch folder for the process: the static is built on the first call and its
// destructor removes the folder and its contents at exit.
inline const std::string& scratch_dir()
{
    struct Dir {
        std::string path;
        Dir()
        {
            // Uses /dev/shm when it is writable and /tmp otherwise.
            std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
            std::string templ = base + "/vt-fuzz-XXXXXX";
            // mkdtemp fills in the XXXXXX in place, so the string then holds the real folder name.
            if (!mkdtemp(templ.data())) std::abort();
            path = templ;
        }
        ~Dir()
        {
            std::error_code ec;
            // With the error_code form, a failed removal at exit is ignored instead of throwing.
            std::filesystem::remove_all(path, ec);
        }
    };
    static Dir dir;
    return dir.path;
}

inline void write_bytes(const std::string& path, const void* data, std::size_t size)
{
    // Truncating keeps a shorter input from leaving the tail of the previous one.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(static_cast<const char*>(data), std::streamsize(size));
}

inline std::string read_text(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace vt::fuzz
