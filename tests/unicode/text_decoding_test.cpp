#include <gtest/gtest.h>

#include <string>

#include "unicode/ps_symbol.h"
#include "unicode/utf16_text.h"
#include "unicode/windows_1252.h"

using namespace zelvar;
using unicode::utf16::endianness;

TEST(TextDecoding, Utf16) {
  using unicode::utf16::decode_utf16;
  struct row {
    endianness order;
    std::string bytes, expected;
  };
  const row rows[] = {
      {endianness::little_endian, std::string("A\0", 2), "A"},
      {endianness::big_endian, std::string("A\0", 2), "\xE4\x84\x80"},              // U+4100
      {endianness::big_endian, std::string("\xD8\x3D\xDE\x00", 4), "\xF0\x9F\x98\x80"},  // U+1F600
      {endianness::big_endian, std::string("\xD8\x3D\0A", 4), "\xEF\xBF\xBD" "A"},  // high, then no low
      {endianness::big_endian, "\xDC\x00", "\xEF\xBF\xBD"},                         // lone low
      {endianness::big_endian, std::string("\0", 1), "\xEF\xBF\xBD"},               // odd length
      {endianness::big_endian, "\xD8\x3D", "\xEF\xBF\xBD"},                         // ends after the high
      {endianness::big_endian, "\xD8\x3D\xDE", "\xEF\xBF\xBD"},
      {endianness::little_endian, "", ""},
  };
  for (const auto& r : rows) EXPECT_EQ(decode_utf16(r.order, r.bytes), r.expected);
  EXPECT_EQ(unicode::utf16::combine_surrogates(0xD83D, 0xDE00), U'\U0001F600');
  EXPECT_EQ(unicode::utf16::combine_surrogates(0xDBFF, 0xDFFF), U'\U0010FFFF');
  EXPECT_EQ(unicode::utf16::combine_surrogates(0x41, 0x42), U'\uFFFD');  // no pair, never a negative value
  EXPECT_EQ(unicode::utf16::combine_surrogates(0xDC00, 0xD800), U'\uFFFD');
}

TEST(TextDecoding, SingleByteAndSymbol) {
  using unicode::windows_1252::byte_to_unicode;
  EXPECT_EQ(byte_to_unicode(0x80), U'\u20AC');
  EXPECT_EQ(byte_to_unicode(0x9F), U'\u0178');
  EXPECT_EQ(byte_to_unicode(0x81), U'\u0081');
  EXPECT_EQ(byte_to_unicode(0x41), U'A');
  EXPECT_EQ(byte_to_unicode(0xFF), U'\u00FF');
  EXPECT_EQ(byte_to_unicode(0), std::nullopt);
  EXPECT_EQ(byte_to_unicode(256), std::nullopt);

  using namespace unicode::ps_symbol;
  EXPECT_EQ(symbol_to_unicode(0x61), U'\u03B1');
  EXPECT_EQ(symbol_to_unicode(0x20), U' ');
  EXPECT_EQ(symbol_to_unicode(0xF0), std::nullopt);
  EXPECT_EQ(unicode_to_symbol(0x2200), 0x22);
  EXPECT_EQ(unicode_to_symbol(0x41), std::nullopt);
  int both_ways = 0;
  for (int b = 0; b < 256; ++b) {
    auto c = symbol_to_unicode(static_cast<uint8_t>(b));
    if (!c) continue;
    ++both_ways;
    EXPECT_EQ(unicode_to_symbol(*c), b);
    EXPECT_TRUE(has_symbol_code(*c));
  }
  EXPECT_EQ(both_ways, 162);
}
