/*
 * Checks how raw HTML bytes become valid UTF-8: finding a charset label from a byte order mark or
 * a meta tag, decoding by that label or by a guess, and replacing malformed sequences. The label
 * tests call the search functions directly, while the decoding tests go through one helper that
 * hides whether a conversion took place.
 */
#include "html/encode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace zelvar::html;

std::string decoded(const std::string& bytes) {
  // When same is set the input itself is the result, so r.text is read only after a real
  // conversion.
  auto r = memory_to_utf8(bytes);
  EXPECT_TRUE(r.ok);
  return r.same ? bytes : r.text;
}

TEST(html_encode, sniffing) {
  struct {
    std::string input;
    // nullopt means no label was found, as for a meta inside a comment or one cut off before its
    // ">". A meta naming UTF-16 yields utf-8, and a content charset counts only with http-equiv.
    std::optional<std::string> label;
  } cases[] = {
      {"\xFF\xFE<\0p\0", "utf-16le"},
      {"\xFE\xFF\0<", "utf-16be"},
      {"\xEF\xBB\xBFx", "utf-8"},
      {std::string(10000, 'x') + "<meta charset=iso-8859-2>", "iso-8859-2"},
      {"<meta charset=utf-16>", "utf-8"},
      {"<meta charset=UTF-16LE>", "utf-8"},
      {"<meta content='text/html; charset=koi8-r'><meta charset=iso-8859-5>", "iso-8859-5"},
      {"<meta content='text/html; charset=koi8-r' charset=iso-8859-5 http-equiv=content-type>", "koi8-r"},
      {"<!-- <meta charset=koi8-r> --><p>", std::nullopt},
      {"<!--><meta charset=koi8-r>", "koi8-r"},
      {"<meta charset=koi8-r", std::nullopt},
      {"<meta http-equiv=Content-Type content=\"text/html;charset='koi8-r'\">", "koi8-r"},
  };
  for (const auto& c : cases) EXPECT_EQ(sniff_charset(c.input), c.label) << c.input;
}

TEST(html_encode, content_attribute) {
  EXPECT_EQ(get_charset_from_content("text/html; charset=utf-8"), "utf-8");
  EXPECT_EQ(get_charset_from_content("charset = \"x y\""), "x y");
  EXPECT_EQ(get_charset_from_content("charset='unclosed"), std::nullopt);
  // "charsetfoo" has no "=" after the word, so the search goes on to the next one; the unquoted
  // value then ends at ";".
  EXPECT_EQ(get_charset_from_content("charsetfoo; charset=a;b"), "a");
  EXPECT_EQ(get_charset_from_content("charset"), std::nullopt);
}

TEST(html_encode, decoding) {
  EXPECT_EQ(decoded("caf\xC3\xA9"), "caf\xC3\xA9");
  // The first non-ASCII byte decides: E9 and a space make it windows-1252.
  EXPECT_EQ(decoded("caf\xE9 \xC3\xA9"), "caf\xC3\xA9 \xC3\x83\xC2\xA9");
  // C3 A9 comes first and settles on UTF-8, so the later FF becomes U+FFFD.
  EXPECT_EQ(decoded("\xC3\xA9\xFF"), "\xC3\xA9\xEF\xBF\xBD");
  // The explicit length keeps the NULs, where a bare literal would end.
  EXPECT_EQ(decoded(std::string("\xFF\xFEh\0i\0", 6)), "\xEF\xBB\xBFhi");
  EXPECT_EQ(decoded("<meta charset=iso-8859-2>\xB1"), "<meta charset=iso-8859-2>\xC4\x85");
  EXPECT_EQ(decoded("<meta charset=no-such-charset>\xE9"), "<meta charset=no-such-charset>\xC3\xA9");
  // An odd trailing byte of UTF-16 ends in a replacement character.
  EXPECT_EQ(decoded(std::string("\xFF\xFEh\0i", 5)), "\xEF\xBB\xBFh\xEF\xBF\xBD");
}

TEST(html_encode, sanitiser) {
  std::string out;
  EXPECT_FALSE(sanitize_utf8("plain \xE2\x82\xAC", out));
  // The cut-off E2 82 gives one replacement, the surrogate ED A0 80 one for each byte.
  EXPECT_TRUE(sanitize_utf8("a\xE2\x82z\xED\xA0\x80", out));
  EXPECT_EQ(out, "a\xEF\xBF\xBDz\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

// The ASCII prefix is skipped a word at a time: a fault or a character just
// before, across or after a word's end must be seen as one byte at a time.
TEST(html_encode, sanitiser_around_words) {
  const std::string ascii = "0123456789abcdefghij";
  for (std::size_t at = 0; at <= 17; ++at) {
    const std::string head = ascii.substr(0, at);
    std::string out;
    EXPECT_FALSE(sanitize_utf8(head + "\xE2\x82\xAC" + ascii, out)) << at;
    EXPECT_FALSE(sanitize_utf8(head, out)) << at;
    // ASSERT stops here on failure, since out would not hold this input's result.
    ASSERT_TRUE(sanitize_utf8(head + "\xFF" + ascii, out)) << at;
    EXPECT_EQ(out, head + "\xEF\xBF\xBD" + ascii) << at;
    ASSERT_TRUE(sanitize_utf8(head + "\xE2\x82", out)) << at;
    EXPECT_EQ(out, head + "\xEF\xBF\xBD") << at;
  }
}

}  // namespace
