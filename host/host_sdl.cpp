#include "host/host_sdl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Until the window and its dialogs exist, messages go to standard error and
// the picker offers no file; VQ_PICK_ROM_TEST answers in place of a dialog.

bool host_pick_rom(char* buffer, std::size_t size)
{
    if (!buffer || size == 0) return false;
    buffer[0] = '\0';
    if (const char* answer = std::getenv("VQ_PICK_ROM_TEST")) {
        std::size_t n = std::strlen(answer);
        if (n > size - 1) n = size - 1;
        std::memcpy(buffer, answer, n);
        buffer[n] = '\0';
        return *answer != '\0';
    }
    return false;
}

void host_message(const char* text)
{
    std::fprintf(stderr, "[native] message: %s\n", text);
    std::fflush(stderr);
}

void host_message_error(const char* text)
{
    std::fprintf(stderr, "[native] message: %s\n", text);
    std::fflush(stderr);
}
