/*
 * Checks case mapping at two layers. The upper one returns a list of code points, which may be
 * longer than the input, and gives a character without a mapping back as itself. The lower one
 * returns arrays of fixed size filled up with zeros, and nothing but zeros for values outside its
 * data.
 */
#include "unicode/unicode_case.h"
#include "unicode/unicode_props.h"

#include <gtest/gtest.h>

#include <array>

using namespace zelvar;
using codepoint::unicodes;

TEST(UnicodeCase, FullMappings) {
  struct row {
    codepoint::unicode c;
    unicodes upper, lower, title;
  };
  // Upper and title case differ where one character stands for several letters: sharp s gives SS
  // but Ss, and 0x1C4 has a title form of its own, 0x1C5. The last two rows, a surrogate and a
  // value above 0x10FFFF, must come back unchanged.
  const row rows[] = {
      {0x41, {0x41}, {0x61}, {0x41}},
      {0x61, {0x41}, {0x61}, {0x41}},
      {0xDF, {0x53, 0x53}, {0xDF}, {0x53, 0x73}},           // sharp s
      {0x1C4, {0x1C4}, {0x1C6}, {0x1C5}},                   // DZ with caron
      {0x1C6, {0x1C4}, {0x1C6}, {0x1C5}},
      {0x1C5, {0x1C4}, {0x1C6}, {0x1C5}},
      {0x1F80, {0x1F08, 0x399}, {0x1F80}, {0x1F88}},
      {0xFB03, {0x46, 0x46, 0x49}, {0xFB03}, {0x46, 0x66, 0x69}},
      {0x390, {0x399, 0x308, 0x301}, {0x390}, {0x399, 0x308, 0x301}},
      {0x130, {0x130}, {0x69, 0x307}, {0x130}},             // no language rules
      {0x69, {0x49}, {0x69}, {0x49}},
      {0x131, {0x49}, {0x131}, {0x49}},
      {0x3A3, {0x3A3}, {0x3C3}, {0x3A3}},                   // no context rules
      {0x345, {0x399}, {0x345}, {0x399}},
      {0x10428, {0x10400}, {0x10428}, {0x10400}},           // outside the BMP
      {0x4E00, {0x4E00}, {0x4E00}, {0x4E00}},
      {0xD800, {0xD800}, {0xD800}, {0xD800}},               // outside the data
      {0x110000, {0x110000}, {0x110000}, {0x110000}},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(unicode_case::to_upper(r.c), r.upper) << codepoint::to_u_plus(r.c);
    EXPECT_EQ(unicode_case::to_lower(r.c), r.lower) << codepoint::to_u_plus(r.c);
    EXPECT_EQ(unicode_case::to_title(r.c), r.title) << codepoint::to_u_plus(r.c);
  }
}

TEST(UnicodeProps, CaseSlots) {
  // The array has room for the longest mapping, three code points, so a zero marks the end of a
  // shorter one.
  EXPECT_EQ(unicode_props::to_upper(0xDF), (std::array<uint32_t, 3>{0x53, 0x53, 0}));
  EXPECT_EQ(unicode_props::to_lower(0x130), (std::array<uint32_t, 2>{0x69, 0x307}));
  EXPECT_EQ(unicode_props::to_title(0x1C6), (std::array<uint32_t, 3>{0x1C5, 0, 0}));
  // Both ends of the surrogate range and values past the last code point: the lookup has to notice
  // them and return zeros, not read beyond its tables.
  for (uint32_t outside : {0xD800u, 0xDFFFu, 0x110000u, 0xFFFFFFFFu}) {
    EXPECT_EQ(unicode_props::to_upper(outside), (std::array<uint32_t, 3>{}));
    EXPECT_EQ(unicode_props::to_lower(outside), (std::array<uint32_t, 2>{}));
    EXPECT_EQ(unicode_props::to_title(outside), (std::array<uint32_t, 3>{}));
  }
  // A character without a mapping leaves the first slot 0 (or itself).
  auto digit = unicode_props::to_upper('7');
  EXPECT_TRUE(digit[0] == 0 || digit[0] == '7');
}
