#include <gtest/gtest.h>
TEST(Z80, Placeholder) {}
