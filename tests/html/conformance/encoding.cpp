#include <gtest/gtest.h>
TEST(html5lib, encoding) {}
