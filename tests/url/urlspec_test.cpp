#include "resource/urlspec.h"

#include <gtest/gtest.h>

namespace us = zelvar::urlspec;

TEST(Urlspec, Smoke) {
  auto u = us::parse_url("http://h", us::no_base{});
  ASSERT_TRUE(u);
  EXPECT_EQ(us::serialise_url(us::serialise_url_option::include_fragment, *u), "http://h/");
}
