#include "runtime/hint_raster.h"

int qz_ram_code(std::uint32_t) { return 0; }
