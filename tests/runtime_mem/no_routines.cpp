// These tests run no routines: an empty routine table.
#include "runtime/flow.h"

extern "C" const QzCodeEntry qz_code_table[] = {{0, 0, nullptr}};
extern "C" const std::uint32_t qz_code_count = 0;
