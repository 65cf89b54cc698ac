/*
 * Checks how data URLs are split into a MIME type and bytes, and which message a refused one
 * gives. The tables go through parse_data_url, while the last test calls the Base64 decoder
 * directly.
 */
#include "resource/dataurl.h"

#include <gtest/gtest.h>

namespace du = zelvar::dataurl;

TEST(DataUrl, Parsing) {
  struct row {
    std::string in;
    std::string mime_type;
    std::string data;  // or the error message when error is set
    bool error = false;
  };
  // The data holds one byte per code point: C3 A9 is U+00E9 and yields the byte E9, but C4 80 is
  // U+0100, which fits no byte, and fails. Plain data keeps broken escapes, whereas the same "%zz"
  // in Base64 data is an error.
  const row rows[] = {
      {"data:,hi", "", "hi"},
      {"data:,", "", ""},
      {"data:text/plain;charset=utf-8,a%20b", "text/plain;charset=utf-8", "a b"},
      {"data:Text/HTML;Charset=X,<p>", "Text/HTML;Charset=X", "<p>"},
      {"data:,a,b", "", "a,b"},
      {"data:,100%", "", "100%"},
      {"data:,%zz%4", "", "%zz%4"},
      {"data:,%00%FF", "", std::string("\0\xFF", 2)},
      {"data:,caf\xC3\xA9", "", "caf\xE9"},
      {"data:;base64,aGk=", "", "hi"},
      {"data:text/plain;base64,aG k=", "text/plain", "hi"},
      {"data:;base64, a\tG\nk\r=\f", "", "hi"},
      {"data:;base64,aGk=aGk=", "", "hihi"},
      {"data:;base64,aA==", "", "h"},
      {"data:;base64,aGVsbG8", "", "Invalid Base64 data in data URL", true},
      {"data:;base64,aGk", "", "Invalid Base64 data in data URL", true},
      {"data:;base64,a===", "", "Invalid Base64 data in data URL", true},
      {"data:;base64,aG=a", "", "Invalid Base64 data in data URL", true},
      {"data:;base64,aG!=", "", "Invalid Base64 data in data URL", true},
      {"data:;base64,", "", ""},
      {"data:;base64,aG%6B=", "", "hi"},
      {"data:;base64,aG%zz", "", "Invalid escaping in data URL", true},
      {"data:;base64,aG%C3", "", "Invalid escaping in data URL", true},
      {"data:text/plain;BASE64,aGk=", "text/plain;BASE64", "aGk="},
      {"data:text/plain", "", "Invalid data URL", true},
      {"text/plain,hi", "", "Invalid data URL", true},
      {"DATA:,hi", "", "Invalid data URL", true},
      {"data:,\xC4\x80", "", "Invalid character in data URL", true},
  };
  for (const auto& r : rows) {
    auto got = du::parse_data_url(r.in);
    if (r.error) {
      // ASSERT leaves the test at the first wrong outcome, so a message or value is not read from
      // a result lacking it.
      ASSERT_FALSE(got.ok()) << r.in;
      EXPECT_EQ(got.message(), r.data) << r.in;
    } else {
      ASSERT_TRUE(got.ok()) << r.in << ": " << got.message();
      EXPECT_EQ(got->mime_type, r.mime_type) << r.in;
      EXPECT_EQ(got->data, r.data) << r.in;
    }
  }
}

TEST(DataUrl, Base64LowBitsAreIgnored) {
  std::string out;
  // "aGl=" carries low bits that no byte takes.
  ASSERT_TRUE(du::base64_decode("aGl=", out));
  EXPECT_EQ(out, "hi");
  // The decoder appends and keeps what out already holds: "+/8=" adds FB FF after the "x".
  out = "x";
  ASSERT_TRUE(du::base64_decode("+/8=", out));
  EXPECT_EQ(out, "x\xFB\xFF");
}
