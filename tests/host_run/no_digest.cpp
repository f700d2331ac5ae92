// A build configured without a cartridge digest.
#include "host/run/rom.h"

const char* rom_expected_sha1() { return ""; }
