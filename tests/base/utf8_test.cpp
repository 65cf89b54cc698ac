#include "base/utf8.h"

#include <gtest/gtest.h>

#include "base/abort.h"

using namespace zelvar;
using codepoint::unicodes;

namespace {
constexpr std::string_view fffd = "\xEF\xBF\xBD";

std::string repeat_fffd(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += fffd;
  return s;
}
}  // namespace

TEST(Utf8, SanitiserRepairsEachBrokenPieceOnce) {
  struct row {
    std::string input;
    std::string expected;
  };
  const std::string r = std::string(fffd);
  const row rows[] = {
      {"\xE2\x82", r},                          // truncated euro sign at the end
      {"\xE2\x82" "A", r + "A"},                // truncated, the stopping byte kept
      {"\xC0\x80", r},                          // overlong two-byte
      {"\xC0" "A", r + "A"},
      {"\xC1\xBF", r},
      {"\xE0\x80\x80", r},                      // overlong three-byte
      {"\xE0\x9F\xBF", r},
      {"\xF0\x80\x80\x80", r},                  // overlong four-byte
      {"\xF0\x8F\xBF\xBF", r},
      {"\xED\xA0\x80", r},                      // surrogate
      {"\xED\xBF\xBF", r},
      {"\xF4\x90\x80\x80", r},                  // above U+10FFFF
      {"\xF7\xBF\xBF\xBF", r},
      {"\xF8\x88\x80\x80\x80", r},              // five-byte form
      {"\xFC\x84\x80\x80\x80\x80", r},          // six-byte form
      {"\xF8\x88\x80", r},                      // truncated five-byte form
      {"\xFD", r},
      {"\xFE", r},
      {"\xFF\xFE", r + r},
      {"\x80\xBF", r + r},                      // stray continuation bytes, one each
      {"\xF0\x9F\x98", r},                      // truncated emoji
      {"\xF0\x9F\x98" "\xF0\x9F\x98\x80", r + "\xF0\x9F\x98\x80"},
      {"\xE2\x82\xAC\xAC", "\xE2\x82\xAC" + r},
      {"a\xC3" "b\xC3\xA9", "a" + r + "b\xC3\xA9"},
      {"\xC3\xC3\xA9", r + "\xC3\xA9"},
      {"\xF4\x8F\xBF\xBF\xEF\xBF\xBD", ""},     // well-formed: left alone
  };
  for (const auto& row : rows) {
    auto repaired = utf8::sanitize(row.input);
    if (row.expected.empty()) {
      EXPECT_FALSE(repaired.has_value());
      continue;
    }
    ASSERT_TRUE(repaired.has_value()) << testing::PrintToString(row.input);
    EXPECT_EQ(*repaired, row.expected) << testing::PrintToString(row.input);
    EXPECT_TRUE(utf8::is_valid(*repaired));
  }
}

TEST(Utf8, WellFormedInputIsNotCopied) {
  for (std::string_view good : {std::string_view(""), std::string_view("plain"),
                                std::string_view("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"),
                                std::string_view("a\0b", 3)}) {
    EXPECT_EQ(utf8::sanitize(good), std::nullopt);
  }
}

TEST(Utf8, SanitizeBytesEndsAtZero) {
  EXPECT_EQ(utf8::sanitize_bytes(bytes::from_string(std::string("\xC0\x80" "a\0b", 5))), std::string(fffd) + "a");
  EXPECT_EQ(utf8::sanitize_bytes(bytes::from_string("ok")), "ok");
}

TEST(Utf8, DecodersReplaceEachStrayByte) {
  EXPECT_EQ(utf8::string_to_list("\xE2\x82"), (unicodes{0xFFFD, 0xFFFD}));
  EXPECT_EQ(utf8::string_to_list("\xE2\x82\xAC" "b"), (unicodes{0x20AC, 'b'}));
  EXPECT_EQ(utf8::string_to_list("\xC0\x80"), (unicodes{0xFFFD, 0xFFFD}));
  EXPECT_EQ(utf8::string_to_list("\xED\xA0\x80"), (unicodes{0xFFFD, 0xFFFD, 0xFFFD}));
  EXPECT_EQ(utf8::string_to_list("\xF0\xE2\x82\xAC\xAC"), (unicodes{0xFFFD, 0x20AC, 0xFFFD}));
  EXPECT_EQ(utf8::string_to_list("\xF4\x8F\xBF\xBF"), (unicodes{0x10FFFF}));
  EXPECT_EQ(utf8::decode_to_list("a\xFF", {'z'}), (unicodes{'a', 0xFFFD, 'z'}));
  // The sanitiser and the decoders count differently on the same bytes.
  EXPECT_EQ(utf8::string_to_list(*utf8::sanitize("\xE2\x82")), (unicodes{0xFFFD}));
}

TEST(Utf8, Validity) {
  EXPECT_TRUE(utf8::is_valid("\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80"));
  for (std::string_view bad : {"\xC2", "\xE0\x9F\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\x80"})
    EXPECT_FALSE(utf8::is_valid(bad)) << testing::PrintToString(std::string(bad));
}

TEST(Utf8, FromCodePoints) {
  const codepoint::unicode good[] = {'a', 0xE9, 0x20AC, 0x1F600};
  EXPECT_EQ(utf8::from_code_points(good).value(), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  const codepoint::unicode zero[] = {'a', 0};
  const codepoint::unicode surrogate[] = {0xD800};
  const codepoint::unicode too_big[] = {0x110000};
  EXPECT_FALSE(utf8::from_code_points(zero).ok());
  EXPECT_FALSE(utf8::from_code_points(surrogate).ok());
  EXPECT_EQ(utf8::from_code_points_replacing(zero), "a" + std::string(fffd));
  EXPECT_EQ(utf8::char_or_replacement(0xDFFF), fffd);
  EXPECT_EQ(utf8::char_or_replacement('x'), "x");
  EXPECT_EQ(utf8::code_points_to_string(surrogate), "\xED\xA0\x80");
  EXPECT_EQ(utf8::char_to_string(0x10FFFF), "\xF4\x8F\xBF\xBF");
  EXPECT_THROW((void)utf8::from_code_points(too_big), abort::program_error);
  EXPECT_THROW((void)utf8::from_code_points_replacing(too_big), abort::program_error);
  EXPECT_THROW((void)utf8::char_or_replacement(0x110000), abort::program_error);
  EXPECT_THROW((void)utf8::code_points_to_string(too_big), abort::program_error);
  EXPECT_EQ(utf8::bom_string(), "\xEF\xBB\xBF");
  EXPECT_EQ(repeat_fffd(2), utf8::from_code_points_replacing(std::vector<codepoint::unicode>{0, 0xDC00}));
}

TEST(Utf8, EncodeCharHasNoRangeCheck) {
  using bytes_list = std::vector<uint8_t>;
  EXPECT_EQ(utf8::encode_char(0x7F), (bytes_list{0x7F}));
  EXPECT_EQ(utf8::encode_char(0x7FF), (bytes_list{0xDF, 0xBF}));
  EXPECT_EQ(utf8::encode_char(0xD800), (bytes_list{0xED, 0xA0, 0x80}));
  EXPECT_EQ(utf8::encode_char(0x110000), (bytes_list{0xF4, 0x90, 0x80, 0x80}));
  EXPECT_EQ(utf8::encode_char(0x200041), (bytes_list{0xF0, 0x80, 0x81, 0x81}));  // low 21 bits
  const codepoint::unicode two[] = {'a', 0xE9};
  EXPECT_EQ(utf8::encode_code_points(two), (bytes_list{'a', 0xC3, 0xA9}));
}
