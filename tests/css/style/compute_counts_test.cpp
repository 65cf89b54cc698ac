/*
 * Checks properties that compute to numbers or keywords, such as z-index, orphans, table spans and
 * opacity. Their computed types differ, so make pairs a parser with its compute function and show
 * turns the result into text; computations holds these pairs by property name, which lets one
 * table of rows test them. Two further tests build specified values by hand, for calc() results of
 * the wrong kind and for alignment that follows the parent.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <string>

#include "css/props/bookmark_props.h"
#include "css/props/box.h"
#include "css/props/text.h"
#include "css/style/compute_counts.h"
#include "style_test_util.h"

namespace zelvar::css::style::compute_vals {
namespace {

using namespace testing;

// One row: the property's computation of a declaration text, with an
// attribute "a" holding `attr_text` (none when null), as a printable result.
struct row {
  const char* property;
  const char* text;
  const char* attr_text;
  std::string want;
};

// Handles three shapes of result: a plain number, a struct whose member v is a variant, and a bare
// variant. An alternative with a value member prints that value, a double with the six decimals of
// std::to_string, as in 0.500000. Other alternatives print keyword 1 if their type is empty and
// keyword 0 if it holds data.
template <class T>
std::string show(const T& v) {
  if constexpr (std::is_arithmetic_v<T>) {
    return std::to_string(v);
  } else {
    const auto one = [](const auto& x) -> std::string {
      using X = std::decay_t<decltype(x)>;
      if constexpr (requires { x.value; }) return std::to_string(x.value);
      else return "keyword " + std::to_string(std::is_empty_v<X>);
    };
    if constexpr (requires { v.v; }) return std::visit(one, v.v);
    else return std::visit(one, v);
  }
}

using computation = std::function<std::string(const context&, const value&)>;

// Hides the differing parser and result types behind one signature, so unlike properties can share
// a map.
template <class Parse, class Compute>
computation make(Parse parse_fn, Compute compute_fn) {
  return [=](const context& ctx, const value& v) -> std::string {
    auto s = parse_fn(v);
    // No row expects this word, so a text the parser rejects shows up as a mismatch, and the
    // compute function is not called on an empty result.
    if (!s) return "refused";
    return show(compute_fn(ctx, *s));
  };
}

const std::map<std::string, computation>& computations() {
  // Built on the first call and kept from then on. The two span entries differ in one argument, 0
  // for rows and 1 for columns: calc(0) stays 0 for rows and is raised to 1 for columns.
  static const std::map<std::string, computation> table = {
      {"z-index", make(box::parse_z_index, compute_z_index)},
      {"orphans", make(box::parse_orphans, compute_orphans)},
      {"widows", make(box::parse_widows, compute_widows)},
      {"column-count", make(box::parse_column_count, compute_column_count)},
      {"zelvar-hyphenate-before",
       make(text::parse_hyphenate_before, [](const context& c, const box::spec_int& s) {
         return compute_integer(c, s, 2, 2);
       })},
      {"zelvar-table-row-span",
       make([](const value& v) { return box::parse_cellspan(0, v); },
            [](const context& c, const box::spec_cellspan& s) { return compute_table_span(c, s, 0); })},
      {"zelvar-table-column-span",
       make([](const value& v) { return box::parse_cellspan(1, v); },
            [](const context& c, const box::spec_cellspan& s) { return compute_table_span(c, s, 1); })},
      {"zelvar-bookmark-level", make(bookmark_props::parse_bookmark_level, compute_bookmark_level)},
      {"opacity", make(color::parse_spec_opacity, compute_opacity)},
      {"flex-grow", make([](const value& v) { return box::parse_flex_factor(v, 0); }, compute_flex_grow)},
      {"flex-shrink", make([](const value& v) { return box::parse_flex_factor(v, 1); }, compute_flex_shrink)},
      {"zelvar-n-lines", make(text::parse_n_lines, compute_n_lines)},
  };
  return table;
}

TEST(ComputeCounts, IntegerTable) {
  const std::string auto_ = "keyword 1";
  // An out-of-range integer from attr() is dropped for the fallback, so orphans of 0 gives 3,
  // while calc(0) is raised to the smallest allowed value, 1. Halves round upwards, 2.5 to 3 and
  // -2.5 to -2, and huge calc() results stop at the 64-bit limits. widows also accepts percentages
  // and keeps them as a fraction, so 50% gives 0.500000.
  const row rows[] = {
      {"z-index", "attr(a integer)", "-3", "-3"},
      {"z-index", "calc(2.5)", nullptr, "3"},
      {"z-index", "calc(-2.5)", nullptr, "-2"},
      {"z-index", "calc(1e30)", nullptr, std::to_string(std::numeric_limits<std::int64_t>::max())},
      {"z-index", "calc(-1e30)", nullptr, std::to_string(std::numeric_limits<std::int64_t>::min())},
      {"z-index", "attr(a integer, 4)", "99999999999999999999", "4"},
      {"orphans", "attr(a integer, 3)", "0", "3"},
      {"orphans", "calc(0)", nullptr, "1"},
      {"widows", "attr(a percent, 2)", "50%", "0.500000"},
      {"widows", "attr(a percent, 2)", "150%", "2"},
      {"widows", "calc(-20%)", nullptr, "0.000000"},
      {"widows", "calc(0)", nullptr, "1"},
      {"column-count", "calc(-4)", nullptr, "1"},
      {"column-count", "attr(a integer, 2)", "0", "2"},
      {"zelvar-hyphenate-before", "attr(a integer, 3)", "1", "3"},
      {"zelvar-hyphenate-before", "calc(1)", nullptr, "2"},
      {"zelvar-table-row-span", "calc(0)", nullptr, "0"},
      {"zelvar-table-column-span", "calc(0)", nullptr, "1"},
      {"zelvar-bookmark-level", "calc(-3)", nullptr, "0"},
      {"opacity", "attr(a number)", "1.7", "1.000000"},
      {"opacity", "calc(-0.5)", nullptr, "0.000000"},
      {"opacity", "attr(a number, 0.25)", "x", "0.250000"},
      {"flex-shrink", "attr(a number, 3)", "-2", "-2.000000"},
      {"flex-grow", "calc(-2)", nullptr, "0.000000"},
      {"zelvar-n-lines", "calc(3)", nullptr, "3"},
  };
  for (const auto& r : rows) {
    const auto ctx = r.attr_text ? make_context({{"a", r.attr_text}}) : make_context();
    EXPECT_EQ(computations().at(r.property)(ctx, parse(r.text)), r.want)
        << r.property << ": " << r.text << " with " << (r.attr_text ? r.attr_text : "no attribute");
  }
}

// Results the parsers cannot produce, since they refuse the calc() types:
// attr() inside calc() still brings them in.
TEST(ComputeCounts, CalcOfTheWrongKindGivesTheFailureValue) {
  const auto ctx = make_context({{"len", "2em"}});
  // The attribute holds 2em, so this yields a length and the fallback 7 is not used; a z-index of
  // 7 below would show that it was.
  const calc::spec_calc_expr em{calc::nodes::attr{
      expr::expr<boxed<calc::spec_calc_expr>>{xmlname::make_name("len"), attr_types::length{},
                                              calc::spec_calc_expr{calc::nodes::number{7}}}}};
  const calc::spec_calc_expr half{calc::nodes::percent{50}};
  const calc::spec_calc_expr zero{calc::nodes::number{0}};
  const calc::spec_calc_expr two{calc::nodes::number{2}};
  const box::spec_z_index z{box::calc_alt{em}};
  const box::spec_flex_factor shrink{box::calc_alt{em}};
  const color::spec_opacity opacity{color::opacity_spec::calc_expr{half}};
  const text::spec_n_lines lines_em{text::n_lines_calc{1, em}};
  const text::spec_n_lines lines_zero{text::n_lines_calc{1, zero}};
  const text::spec_n_lines lines_fewer{text::n_lines_calc{-1, two}};
  // A calc() result of the wrong kind gives a fixed value that depends on the property: auto here
  // and for the line count, 1 for shrink and opacity.
  EXPECT_EQ(compute_z_index(ctx, z), box::z_index{box::z_index_auto{}});
  EXPECT_EQ(compute_flex_shrink(ctx, shrink), 1);
  EXPECT_EQ(compute_opacity(ctx, opacity), 1);
  EXPECT_EQ(compute_n_lines(ctx, lines_em), text::n_lines{text::n_lines_auto{}});
  // Zero lines gives auto as well. In the next case the factor -1 and the calc() result 2 combine
  // to a relative count of -2.
  EXPECT_EQ(compute_n_lines(ctx, lines_zero), text::n_lines{text::n_lines_auto{}});
  EXPECT_EQ(compute_n_lines(ctx, lines_fewer), text::n_lines{text::n_lines_relative{-2}});
}

TEST(ComputeCounts, TextAlignAllMatchParent) {
  const text::spec_text_align_all match{text::align_match_parent{}};
  // start and end are resolved to a side using the direction passed in, so end with right-to-left
  // gives left. center does not depend on direction and passes through.
  EXPECT_EQ(compute_text_align_all(match, text::text_align::end, box::direction::rtl), text::text_align::left);
  EXPECT_EQ(compute_text_align_all(match, text::text_align::start, box::direction::rtl), text::text_align::right);
  EXPECT_EQ(compute_text_align_all(match, text::text_align::start, box::direction::ltr), text::text_align::left);
  EXPECT_EQ(compute_text_align_all(match, text::text_align::center, box::direction::rtl), text::text_align::center);
}

}  // namespace
}  // namespace zelvar::css::style::compute_vals
