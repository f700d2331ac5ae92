// The headers nearly every test source includes, precompiled once for all
// test programs (tests/CMakeLists.txt): GoogleTest and the standard library
// parts the tests use most. Only headers that change with the toolchain
// belong here; the project's own headers stay out, so that editing one
// rebuilds only the tests that include it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
