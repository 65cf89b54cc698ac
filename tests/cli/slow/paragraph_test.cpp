// A paragraph of five megabytes: it converts or fails with a message, and
// does not outlive its time limit. Slow, so it carries the label "slow".
#include <gtest/gtest.h>

#include <string>

#include "support/pinned_fonts.h"
#include "survive.h"

namespace zelvar::test {
namespace {

TEST(Hostile, FiveMegabyteParagraph) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  const std::string words = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor ";
  survive("<!DOCTYPE html><p>" + repeat(words, 5 * 1024 * 1024 / words.size()) + "</p>", 600);
}

}  // namespace
}  // namespace zelvar::test
