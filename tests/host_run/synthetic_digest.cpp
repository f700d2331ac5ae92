// Test programs identify the synthetic image in place of the cartridge.
#include "host/run/rom.h"
#include "tests/host_run/synthetic_rom.h"

const char* rom_expected_sha1() { return vt::test::k_synthetic_sha1; }
