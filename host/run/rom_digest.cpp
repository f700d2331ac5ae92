// The cartridge digest of this build (CMake cache setting VT_CARTRIDGE_SHA1).
#include "host/run/rom.h"

#ifndef VT_CARTRIDGE_SHA1
#define VT_CARTRIDGE_SHA1 ""
#endif

const char* rom_expected_sha1() { return VT_CARTRIDGE_SHA1; }
