/*
 * Turns bytes plus a declared encoding into UTF-8 and compares the result with literal bytes. One
 * table drives the conversions that succeed, and a separate call shows how an unknown encoding
 * fails.
 */
#include "resource/decode_text.h"

#include <gtest/gtest.h>

#include <string>

using namespace zelvar;
namespace enc = resource::encoding;

TEST(DecodeText, ByteOrderMarkThenDeclaredEncoding) {
  using bytes::endianness;
  struct row {
    std::string bytes;
    resource::resource_encoding declared;
    std::string expected;
  };
  // The expected strings keep the mark as their first character, re-encoded from UTF-16 where
  // needed.
  const std::string bom = "\xEF\xBB\xBF";
  // Explicit lengths keep embedded zero bytes that a C string would drop. The bytes 41 00 give "A"
  // little-endian but U+4100, E4 84 80, big-endian.
  const row rows[] = {
      {bom + "A", enc::unknown{"x-mystery"}, bom + "A"},  // the mark wins even over an unknown name
      {bom + "A", enc::windows1252{}, bom + "A"},
      {std::string("\xFF\xFE" "A\0", 4), enc::utf8{}, bom + "A"},
      {std::string("\xFE\xFF\0A", 4), enc::iso_8859_1{}, bom + "A"},
      {std::string("A\0", 2), enc::utf16{endianness::little_endian}, "A"},
      {std::string("A\0", 2), enc::utf16{endianness::big_endian}, "\xE4\x84\x80"},
      {std::string("\x80\x9F\x81\0", 4), enc::iso_8859_1{}, "\xE2\x82\xAC\xC5\xB8\xC2\x81\xEF\xBF\xBD"},
      {"caf\xE9", enc::ascii{}, "caf\xC3\xA9"},
      {"a\xFF" "b", enc::utf8{}, "a\xEF\xBF\xBD" "b"},
      {"", enc::utf8{}, ""},
  };
  for (const auto& r : rows) {
    auto out = decode_text::decode_text(r.bytes, r.declared);
    ASSERT_TRUE(out.ok()) << r.bytes;
    EXPECT_EQ(*out, r.expected) << r.bytes;
  }
  auto unknown = decode_text::decode_text("a", enc::unknown{"x-mystery"});
  ASSERT_FALSE(unknown.ok());
  EXPECT_NE(unknown.message().find("x-mystery"), std::string::npos);
}
