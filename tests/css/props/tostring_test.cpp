/*
 * Checks the exact CSS text that value_text gives for parsed values built by hand, then the
 * smaller helpers for numbers, lengths, mixed lengths and quoted strings. Three short builders
 * wrap numbers and identifiers as values, and those values are nested in lists, functions and
 * blocks to show which separators appear at each level. The expectations are whole strings, so a
 * changed space, digit or escape fails a test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "css/props/tostring.h"

namespace zelvar::css::tostring {
namespace {

using namespace css::values;

value num(double d) { return number{d}; }
value inum(std::int64_t i) { return number{i}; }
value id(std::string s) { return ident{std::move(s)}; }

TEST(ValueText, NumbersAndDimensions) {
  // A number held as a double keeps a decimal part even when whole, while the integer form prints
  // none, so the text shows which of the two was stored.
  EXPECT_EQ(value_text(num(12)), "12.0");
  EXPECT_EQ(value_text(inum(12)), "12");
  EXPECT_EQ(value_text(num(0.1)), "0.1");
  EXPECT_EQ(value_text(num(1e21)), "1e+21");
  EXPECT_EQ(value_text(num(-0.0)), "-0.0");
  EXPECT_EQ(value_text(num(0.1 + 0.2)), "0.30000000000000004");
  EXPECT_EQ(value_text(dimension{2.0, "em"}), "2.0em");
  EXPECT_EQ(value_text(percent{std::int64_t{50}}), "50%");
}

TEST(ValueText, IdentifiersAndStrings) {
  // A digit that would start the name, even after a hyphen, is written as its hex code: 1 is code
  // point 31, giving "\31 " with a space that ends the escape. That space is written even at the
  // end of the text, as in "a\1 ".
  const std::pair<std::string, std::string> cases[] = {
      {"-", "\\-"}, {"-1x", "-\\31 x"}, {"1a", "\\31 a"}, {"a b", "a\\ b"}, {"r\xc3\xaa" "d", "r\xc3\xaa" "d"},
      {"a\x01", "a\\1 "}, {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(value_text(id(in)), out) << in;
  EXPECT_EQ(value_text(css::values::string{"a\"b\\c\nd"}), "\"a\\\"b\\\\c\\a d\"");
}

TEST(ValueText, ListsCommasAndTokenRuns) {
  EXPECT_EQ(value_text(css::values::values{{id("a"), comma{}, id("b"), id("c")}}), "a, b c");
  // The comma brings its own following space and takes none before it, so a list ending in a comma
  // ends in a space.
  EXPECT_EQ(value_text(css::values::values{{id("a"), comma{}}}), "a, ");
  // A run ending in white space (newest first) is not followed by another space.
  value run = tokens{{value_token{vt::kind::space, "", 0}, value_token{vt::kind::equals, "", 0}}};
  EXPECT_EQ(value_text(css::values::values{{id("a"), run, id("b")}}), "a = b");
  EXPECT_EQ(value_text(tokens{{value_token{vt::kind::delim, "", U'\\'}}}), "\\\n");
  EXPECT_EQ(value_text(tokens{{value_token{vt::kind::at, "media"}}}), "@media");
  EXPECT_EQ(value_text(css::values::values{{id("a"), slash{}, id("b")}}), "a / b");
}

TEST(ValueText, ColoursRangesFunctionsBlocks) {
  // The lowest byte is alpha: 0x80 is 128, and 128 / 255 gives 0.501961. An alpha byte of 0xFF
  // switches to the rgb() form.
  EXPECT_EQ(value_text(hexcolor{0xFF000080}), "rgba(255, 0, 0, 0.501961)");
  EXPECT_EQ(value_text(hexcolor{0xFF0000FF}), "rgb(255, 0, 0)");
  EXPECT_EQ(value_text(unicode_range{{{0x41, 0x5A}, {0x20AC, 0x20AC}}}), "U+41-5A, U+20AC");
  EXPECT_EQ(value_text(function{"rgb", {inum(1), css::values::values{{inum(2), inum(3)}}}}), "rgb(1, 2 3)");
  EXPECT_EQ(value_text(simple_block{simple_block_type::square, {id("a"), id("b")}}), "[a b]");
  EXPECT_EQ(value_text(var{var_name{"--x"}, boxed<value>(id("red"))}), "var(--x, red)");
  EXPECT_EQ(value_text(url{resource::locator::parse_absolute("http://h/a b#f")}), "url(\"http://h/a%20b#f\")");
}

TEST(SharedForms, NumbersLengthsMixed) {
  EXPECT_EQ(fixed_text(0.5), "0.500000");
  EXPECT_EQ(length_text(12), "12.0pt");
  EXPECT_EQ(mixed_text(50, -3), "calc(50.0% - 3.0pt)");
  // Negative zero is not below zero, so the joining sign stays plus and the number carries its own
  // minus.
  EXPECT_EQ(mixed_text(50, -0.0), "calc(50.0% + -0.0pt)");
  // Backslashes and control characters are escaped too, so the text always
  // ends its string; ordinary text is unchanged.
  EXPECT_EQ(quoted_text("a\"b\\"), "\"a\\\"b\\\\\"");
  EXPECT_EQ(quoted_text("line\nnext"), "\"line\\a next\"");
  EXPECT_EQ(quoted_text("plain text \xc3\xa9"), "\"plain text \xc3\xa9\"");
  EXPECT_EQ(number_text(std::nan("")), "nan");
}

TEST(TextAlign, ExactKeywordsOnly) {
  EXPECT_EQ(text_align_from_string("center"), text::text_align::center);
  EXPECT_FALSE(text_align_from_string("Center"));
  EXPECT_EQ(text_align_name(text::text_align::justify), "justify");
}

}  // namespace
}  // namespace zelvar::css::tostring

namespace zelvar::css::tostring {
namespace {

TEST(ValueText, CalcTextOrNothing) {
  const value ten_px = css::values::dimension{std::int64_t{10}, "px"};
  const value half = css::values::percent{std::int64_t{50}};
  const value sum = css::values::calc{calc_expr{calc_apply{calc_op::calc_add, calc_expr{calc_value{half}},
                                                           calc_expr{calc_value{ten_px}}}}};
  EXPECT_EQ(value_text(sum), "calc(50% + 10px)");
  // A length plus a plain number has no type: no text, and the list goes on.
  const value one = css::values::number{std::int64_t{1}};
  const value bad = css::values::calc{calc_expr{calc_apply{calc_op::calc_add, calc_expr{calc_value{ten_px}},
                                                           calc_expr{calc_value{one}}}}};
  // The failed calc() adds no text, but the space before it is still written.
  EXPECT_EQ(value_text(css::values::values{{css::values::ident{"a"}, bad}}), "a ");
}

}  // namespace
}  // namespace zelvar::css::tostring
