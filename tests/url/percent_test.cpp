/*
 * Checks percent decoding and encoding across three interfaces: whole URL components, the URI
 * functions with their modes, and file name segments. They differ in what happens to bad escapes,
 * which are kept, refused or make the whole text come back unchanged, so expectations cannot be
 * moved from one table to another.
 */
#include <gtest/gtest.h>

#include "resource/percent_encoding.h"
#include "resource/url.h"
#include "resource/urlspec.h"

namespace url = zelvar::url;
namespace us = zelvar::urlspec;
using zelvar::codepoint::unicodes;

namespace {

// Copies the view code point by code point, so the result does not depend on the literal.
unicodes cps(std::u32string_view s) { return unicodes(s.begin(), s.end()); }

}  // namespace

TEST(PercentDecode, UrlComponents) {
  struct row {
    std::string in;
    std::optional<std::string> out;
  };
  // A malformed escape is kept as text, but well-formed escapes whose bytes are not UTF-8 give
  // nullopt, and so does U+0000.
  const row rows[] = {
      {"a%20b", "a b"},
      {"plain", "plain"},
      {"100%", "100%"},
      {"%zz", "%zz"},
      {"%4", "%4"},
      {"%C3%A9", "\xC3\xA9"},
      {"%c3%a9", "\xC3\xA9"},
      {"%C3", std::nullopt},
      {"%FF", std::nullopt},
      {"%00", std::nullopt},
      {"%ED%A0%80", std::nullopt},
  };
  for (const auto& r : rows) EXPECT_EQ(us::percent_decode(r.in), r.out) << r.in;
}

TEST(UrlDecode, Modes) {
  using m = url::decode_mode;
  // The same input shows how the modes differ: URL mode keeps the escapes of both "/" and "#",
  // component mode decodes both, and file name mode keeps just the one of "/".
  EXPECT_EQ(url::decode_with_mode(m::decode_mode_url, cps(U"%2F%41%23")), "%2FA%23");
  EXPECT_EQ(url::decode_with_mode(m::decode_mode_component, cps(U"%2F%41%23")), "/A#");
  EXPECT_EQ(url::decode_with_mode(m::decode_mode_filename, cps(U"%2F%41%23")), "%2FA#");
  // Kept escapes keep the case of their digits.
  EXPECT_EQ(url::decode_uri(cps(U"%2f%3b%25")), "%2f%3b%");
  EXPECT_EQ(url::decode_uri_component(cps(U"%E2%82%AC \u00E9")), "\xE2\x82\xAC \xC3\xA9");
  EXPECT_EQ(url::decode_uri_component(cps(U"%F0%9F%98%80")), "\xF0\x9F\x98\x80");
  // Covers overlong forms (C0 80, E0 80 80), a surrogate (ED A0 80), a value above U+10FFFF (F4 90
  // 80 80), cut-off escapes and missing or stray continuation bytes.
  for (const char32_t* bad : {U"%C0%80", U"%E0%80%80", U"%ED%A0%80", U"%F4%90%80%80", U"%4", U"%", U"%C3",
                              U"%C3%41", U"%80", U"%F5%80%80%80", U"%E2%82"}) {
    EXPECT_EQ(url::decode(m::decode_mode_component, cps(bad)), std::nullopt);
  }
}

TEST(UrlDecode, Filenames) {
  EXPECT_EQ(url::decode_filename("a%20b%2Fc"), "a b%2Fc");
  EXPECT_EQ(url::decode_filename("%E2%82%AC.txt"), "\xE2\x82\xAC.txt");
  // Undecodable, or decoding to U+0000: the text as it was.
  EXPECT_EQ(url::decode_filename("100%"), "100%");
  EXPECT_EQ(url::decode_filename("a%00b"), "a%00b");
  EXPECT_EQ(url::decode_filename("%FF"), "%FF");
}

TEST(UrlEncode, UriAndComponent) {
  EXPECT_EQ(url::encode_uri_component(cps(U"a b/\u00E9")), "a%20b%2F%C3%A9");
  EXPECT_EQ(url::encode_uri(cps(U"a b/\u00E9")), "a%20b/%C3%A9");
  EXPECT_EQ(url::encode_uri_component(cps(U"(')*!~-_.")), "(')*!~-_.");
  EXPECT_EQ(url::encode_uri(cps(U";/?:@&=+$,#")), ";/?:@&=+$,#");
  EXPECT_EQ(url::encode_uri_component(cps(U";/?#")), "%3B%2F%3F%23");
  // A surrogate pair is joined before encoding: D83D DE00 is U+1F600. A half without its partner,
  // at either end of the text, gives nullopt.
  const unicodes pair = {0xD83D, 0xDE00};
  EXPECT_EQ(url::encode_uri_component(pair), "%F0%9F%98%80");
  EXPECT_EQ(url::encode_uri_component(unicodes{0xDC00}), std::nullopt);
  EXPECT_EQ(url::encode_uri(unicodes{'a', 0xD800}), std::nullopt);
  EXPECT_EQ(url::encode_uri(unicodes{0xD800, 'a'}), std::nullopt);
}

TEST(UrlDecode, ToBytes) {
  EXPECT_EQ(url::decode_to_bytes(cps(U"%41%zz%")), std::string("A%zz%"));
  // An escape and a code point up to U+00FF each become one byte, not UTF-8; U+0100 has no such
  // byte and fails.
  EXPECT_EQ(url::decode_to_bytes(cps(U"%00\u00FF")), std::string("\0\xFF", 2));
  EXPECT_EQ(url::decode_to_bytes(cps(U"\u0100")), std::nullopt);
}

TEST(UrlDecode, FragmentParameters) {
  using pairs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(url::fragment_parameters("page=3&&nameddest=x%3Dy&flag"),
            (pairs{{"page", "3"}, {"nameddest", "x=y"}, {"flag", ""}}));
  // Escapes are decoded before the text is split, so "%26" acts as a separator. That is also why
  // one undecodable escape below loses the whole list.
  EXPECT_EQ(url::fragment_parameters("a%26b=1"), (pairs{{"a", ""}, {"b", "1"}}));
  EXPECT_EQ(url::fragment_parameters("&x=1&"), (pairs{{"x", "1"}}));
  EXPECT_EQ(url::fragment_parameters("a=%FF"), pairs{});
  EXPECT_EQ(url::fragment_parameters(""), pairs{});
}

TEST(PercentEncoding, FileNameSegments) {
  namespace pe = zelvar::percent_encoding;
  EXPECT_EQ(pe::percent_encode("a b/c"), "a%20b%2Fc");
  EXPECT_EQ(pe::percent_encode("a-b_c.d~e"), "a-b_c.d~e");
  EXPECT_EQ(pe::percent_encode("!$&'()*+,:;=@"), "!$&'()*+,:;=@");
  // "%" is itself encoded, so a name that already looks escaped is not mistaken for an escape;
  // non-ASCII text is encoded byte by byte.
  EXPECT_EQ(pe::percent_encode("100%#?\xC3\xA9"), "100%25%23%3F%C3%A9");
  EXPECT_EQ(pe::percent_encode(""), "");
}
