/*
 * Checks the text written for PDF values: numbers, names, strings, arrays and dictionaries. Values
 * are built with small constructors, serialised through ser or capture, and compared with literal
 * output or with the standard library's conversion. The limit state is an in-out argument: a
 * writer changes it when a real goes out of range, so a test reads it back after the call.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "base/abort.h"
#include "pdf/object.h"
#include "util.h"

namespace zelvar::pdf {
namespace {

using test::capture;
using test::ser;
using lim_t = implementation_limits;

TEST(PdfNumbers, FormatsOfEachWriter) {
  // The writers differ at the edges. For tiny negatives, writer 0 keeps the sign and prints
  // -0.0000, while writer 1 prints 0.0000. Writer 2 gives small values more digits, so 0.005 stays
  // 0.005, but from 0.01 up it uses four decimals again.
  struct row {
    int writer;  // 0 real, 1 default, 2 higher
    double x;
    const char* text;
  };
  const row rows[] = {
      {1, 0.00004, "0.0000"}, {1, -0.00004, "0.0000"}, {1, 0.00005, "0.0001"}, {1, 1, "1.0000"},
      {1, 12.5, "12.5000"},   {2, 0, "0.0000"},        {2, -0.0, "0.0000"},    {2, 0.005, "0.005"},
      {2, 1e-17, "0.0"},      {2, 0.01, "0.0100"},     {2, -3.25, "-3.2500"},  {0, -0.00001, "-0.0000"},
      {0, 1e20, "100000000000000000000.0000"},
      // No reader parses "nan" or "inf": they are written as zero.
      {0, std::numeric_limits<double>::quiet_NaN(), "0.0000"},
      {0, -std::numeric_limits<double>::infinity(), "0.0000"},
      {2, std::numeric_limits<double>::infinity(), "0.0000"},
  };
  for (const row& r : rows) {
    lim_t lim = lim_t::unchecked;
    std::string s = capture([&](buffer_t& b) {
      if (r.writer == 0) write_real(b, r.x, lim);
      if (r.writer == 1) write_real_default(b, r.x, lim);
      if (r.writer == 2) write_real_higher(b, r.x, lim);
    });
    EXPECT_EQ(s, r.text) << r.writer << " " << r.x;
  }
  EXPECT_EQ(ser(number::of_precise(0.5)), "0.5");
  EXPECT_EQ(ser(number::of_precise(2)), "2.0");
  EXPECT_EQ(ser(number::of_precise(1.0 / 3)), "0.333333333333333");
  EXPECT_EQ(ser(number::of_float(0.5)), "0.5000");
  EXPECT_EQ(ser(number::of_int(-7)), "-7");
  EXPECT_EQ(ser(float_obj(-0.0)), "-0.0000");
  // The lowest 64-bit value has no positive counterpart, so it cannot be printed by negating it
  // first.
  EXPECT_EQ(ser(int_obj(std::numeric_limits<std::int64_t>::min())), "-9223372036854775808");
}

// The quick path for small reals must agree with the exact conversion,
// near ties included.
TEST(PdfNumbers, FourDecimalsAreCorrectlyRounded) {
  // A fixed seed makes every run use the same values. It must not be zero, since shifting and
  // xoring zero gives zero forever.
  std::uint64_t seed = 88172645463325252ull;
  auto next = [&] {
    seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
    return seed;
  };
  std::vector<double> values = {0.00005, -0.00005, 1.23455, 0.125, 2.5e-5, 7.50005, 858993.45675, 858993.4599,
                                1e-300, -1e-300, 0.99995, 9.99995, 123456.78905, 9.99996, 99999.99996};
  // Each length of the integer part, at its edges, and the carries into
  // the next length.
  for (double edge : {9.0, 10.0, 99.0, 100.0, 999.0, 1000.0, 9999.0, 10000.0, 99999.0, 100000.0, 858993.0}) {
    // The two offsets fall on either side of the carry: 10 - 0.00004 rounds up to 10.0000, while
    // 10 - 0.00006 stays at 9.9999.
    for (double v : {edge, -edge, edge - 0.00004, edge - 0.00006}) values.push_back(v);
  }
  for (int i = 0; i < 200000; ++i) {
    // The exponent runs from -6 to 7, so the values reach from far below the fourth decimal up to
    // just under ten million.
    double scale = std::pow(10.0, static_cast<int>(next() % 14) - 6);
    double v = static_cast<double>(next() % 100000000) / 1e8 * scale * ((next() & 1) ? 1 : -1);
    values.push_back(v);
    // Exact ties of the fifth decimal, and their neighbours.
    double tie = (static_cast<double>(next() % 10000000) + 0.5) / 10000;
    values.push_back(tie);
    values.push_back(std::nextafter(tie, 0.0));
    values.push_back(std::nextafter(tie, 1e9));
  }
  for (double v : values) {
    // Large enough for any double in this format: a sign, up to 309 integer digits, the point and
    // four decimals. The error code of to_chars is therefore not examined.
    char tmp[400];
    auto r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::fixed, 4);
    ASSERT_EQ(ser(float_obj(v)), std::string(tmp, r.ptr)) << v;
  }
}

TEST(PdfNumbers, ImplementationLimits) {
  lim_t lim = lim_t::check_implementation_limits_pdf_1_4;
  ser(float_obj(32767), lim);
  EXPECT_EQ(lim, lim_t::check_implementation_limits_pdf_1_4);
  lim_t l2 = lim;
  // Only reals are measured against the limit; an integer of 10^12 leaves the state as it was.
  ser(int_obj(1'000'000'000'000), l2);
  EXPECT_EQ(l2, lim_t::check_implementation_limits_pdf_1_4);
  // 32767 passed above, so the limit itself is allowed and 32767.5 is the nearest failure tried.
  // Each round starts with a fresh state because an exceeded one stays replaced.
  for (double bad : {32767.5, -40000.0}) {
    lim_t l = lim_t::check_implementation_limits_pdf_1_4;
    // Nested reals are checked too, and the value is still written.
    // The inner array goes in as an object: from a lone array, clang copies where gcc nests.
    EXPECT_EQ(ser(array{object{array{number::of_float(bad)}}}, l), "[[" + format_fixed4(bad) + "]]");
    EXPECT_EQ(l, lim_t::implementation_limit_exceeded);
  }
  // The later standard allows far larger reals: 1e30 passes, and -1e39 fails on its magnitude.
  lim_t l = lim_t::check_implementation_limits_pdf_32000_1;
  ser(float_obj(1e30), l);
  EXPECT_EQ(l, lim_t::check_implementation_limits_pdf_32000_1);
  ser(float_obj(-1e39), l);
  EXPECT_EQ(l, lim_t::implementation_limit_exceeded);
}

TEST(PdfNumbers, FromFloatAndRounding) {
  EXPECT_EQ(number_from_float(3.0), number::of_int(3));
  EXPECT_EQ(number_from_float(3.5), number::of_float(3.5));
  // Whole but too large for a 64-bit integer, so it has to stay a real; converting it would be
  // undefined.
  EXPECT_EQ(number_from_float(1e300), number::of_float(1e300));
  EXPECT_EQ(number_from_float(-0.0), number::of_int(0));
  // NaN is unequal even to itself, so the test asks for the kind of number instead of comparing
  // values.
  EXPECT_FALSE(number_from_float(std::nan("")).is_int());
  EXPECT_EQ(round_to_4_places(1.23455), 1.2346);
  EXPECT_EQ(number_to_float(number::of_int(4)), 4.0);
}

TEST(PdfValues, NamesStringsAndContainers) {
  struct row {
    object o;
    const char* text;
  };
  const row rows[] = {
      {name_obj("A B"), "/A#20B"},
      {name_obj("a/b"), "/a#2Fb"},
      {name_obj("#"), "/#23"},
      {name_obj("\xC3\x84"), "/#C3#84"},
      {name_obj("\x7F"), "/#7F"},
      {name_obj(""), "/"},
      {name_obj("%()<>[]{}\t\n\f\r"), "/#25#28#29#3C#3E#5B#5D#7B#7D#09#0A#0C#0D"},
      // An invalid sequence is one U+FFFD; a NUL ends the name.
      {name_obj(std::string("a\xFFz\0q", 5)), "/a#EF#BF#BDz"},
      {string_obj("a ( b ) c \\"), "(a \\( b \\) c \\\\)"},
      // A raw CR would be read back as LF.
      {string_obj("a\rb\r\n"), "(a\\rb\\r\n)"},
      {ascii_obj("x(y)"), "(x\\(y\\))"},
      {hex_obj(std::string("\x00\xAB", 2)), "<00AB>"},
      {array{}, "[]"},
      {dict{}, "<<>>"},
      {array{int_obj(1), null_value{}, bool_obj(true), bool_obj(false)}, "[1 null true false]"},
      {dict{{name{"Type"}, name_obj("Page")}, {name{"Parent"}, ref{3}}}, "<</Type /Page\n/Parent 3 0 R>>"},
  };
  for (const row& r : rows) EXPECT_EQ(ser(r.o), r.text);
  // 0xD800 is a surrogate, which has no UTF-8 form, so the writer throws.
  EXPECT_THROW(capture([](buffer_t& b) { write_name_char(b, 0xD800); }), abort::program_error);
}

// What counts is how a number is stored: number::of_int passes, a real is refused even when its
// value is whole, and nesting it in an array or dictionary does not hide it.
TEST(PdfValues, PlainWriterRefusesReals) {
  EXPECT_EQ(capture([](buffer_t& b) { write_direct_object_plain(b, array{int_obj(1), number::of_int(2)}); }),
            "[1 2]");
  EXPECT_THROW(capture([](buffer_t& b) { write_direct_object_plain(b, array{float_obj(1)}); }),
               abort::program_error);
  EXPECT_THROW(capture([](buffer_t& b) { write_dict_entries_plain(b, dict{{name{"A"}, number::of_float(1)}}); }),
               abort::program_error);
}

TEST(PdfValues, TextStrings) {
  EXPECT_EQ(ser(text_string("Hello")), "(Hello)");
  EXPECT_EQ(ser(text_string("a(b)")), "(a\\(b\\))");
  // Text beyond printable ASCII becomes UTF-16BE in hex after the mark FEFF. The literal is split
  // before the e because e is a hex digit and would extend the \x9F escape.
  EXPECT_EQ(ser(text_string("Gr\xC3\xBC\xC3\x9F" "e")), "<FEFF0047007200FC00DF0065>");
  // U+1F600 needs a surrogate pair: less 0x10000 it is 0xF600, whose upper ten bits 0x3D give D83D
  // and lower ten bits 0x200 give DE00.
  EXPECT_EQ(ser(text_string("\xF0\x9F\x98\x80")), "<FEFFD83DDE00>");
  EXPECT_EQ(ser(text_string("a\tb")), "<FEFF006100090062>");
  EXPECT_EQ(ser(text_string("")), "()");
}

TEST(PdfValues, OrderingIsStructural) {
  EXPECT_LT(int_obj(5), float_obj(1));  // by alternative first
  EXPECT_LT(string_obj("zz"), string_obj("aaa"));  // byte strings: length first
  // Equal in value but different in kind, so they are distinct keys and the integer sorts first.
  EXPECT_LT(number::of_int(0), number::of_float(0));
  EXPECT_EQ(array{int_obj(1)}, array{int_obj(1)});
}

}  // namespace
}  // namespace zelvar::pdf
