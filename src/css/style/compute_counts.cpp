/*
 * Computes properties whose values are integers, numbers or shares, with a set result for a calc()
 * that fails and the fallback for an attr() that gives nothing usable. Plain integer properties
 * share compute_int_row, driven by an integer_row that holds the limits, the failure value and the
 * function that wraps the number. Widows, float deferral, flex factors, opacity and line counts
 * have rules that do not fit a row, so they sort their alternatives themselves. The last function
 * takes an alignment from the parent and uses neither calc() nor attributes.
 */
#include "css/style/compute_counts.h"

#include <algorithm>
#include <limits>

#include "css/style/value_rows.h"

namespace zelvar::css::style::compute_vals {
namespace {

using rows::variant_of;

// The smallest integer there is, so comparing with it or raising to it changes nothing.
constexpr std::int64_t no_minimum = std::numeric_limits<std::int64_t>::min();

// What an integer property's computation differs in.
template <class T>
struct integer_row {
  // The result when a calc() gives no integer. An attribute that cannot be used leads to its
  // fallback instead and does not end here.
  T failure;
  // An attribute is used when it reads as an integer of at least this.
  std::int64_t attr_minimum = no_minimum;
  // A calc() result is raised to this.
  std::int64_t calc_minimum = no_minimum;
  // Wraps the integer in the property's type. It is a plain function pointer, so a lambda given
  // here must capture nothing, and it is called without a null test, so each row has to set it.
  T (*make)(std::int64_t) = nullptr;
};

// Lengths cannot make a number, so the font size these evaluate with never
// shows in a result.
constexpr double integer_font_size = 1;

// The two limits act differently. With both at 1, calc(0) is raised to 1, while an attribute
// reading 0 is refused and the fallback is computed under the same row.
template <class T, class S>
T compute_int_row(const context& ctx, const integer_row<T>& row, const S& s) {
  return std::visit(
      [&](const auto& x) -> T {
        using X = std::decay_t<decltype(x)>;
        // Returned as it is; the limits of the row are not applied to a computed value.
        if constexpr (std::is_same_v<X, box::computed_alt<T>>) return x.value;
        else if constexpr (std::is_same_v<X, box::calc_alt>) {
          auto n = calc_integer(ctx, x.value, integer_font_size);
          if (!n) return row.failure;
          return row.make(std::max(*n, row.calc_minimum));
        } else {
          const auto& ref = x.value;
          if (auto n = attr_integer(ctx, ref.attr_name, ref.attr_type); n && *n >= row.attr_minimum)
            return row.make(*n);
          return compute_int_row(ctx, row, *ref.attr_fallback);
        }
      },
      variant_of(s));
}

// For the rows whose computed type is the integer itself.
std::int64_t same(std::int64_t n) { return n; }

// With no limits set, negative numbers pass: calc(1 - 3) gives -2. Only a calc() that fails gives
// auto.
const integer_row<box::z_index> z_index_row{
    .failure = box::z_index_auto{}, .make = [](std::int64_t n) -> box::z_index { return box::z_index_number{n}; }};
const integer_row<box::table_baseline> table_baseline_row{.failure = 1, .make = same};
// Both limits are 1, so neither a calc() nor an attribute can produce fewer than one line.
const integer_row<box::orphans> orphans_row{.failure = 1, .attr_minimum = 1, .calc_minimum = 1, .make = same};
// A failed calc() gives auto, but one that evaluates to 0 gives one column.
const integer_row<box::column_count> column_count_row{
    .failure = box::column_count_auto{},
    .attr_minimum = 1,
    .calc_minimum = 1,
    .make = [](std::int64_t n) -> box::column_count { return box::column_count_number{n}; }};
const integer_row<box::column_span> column_span_row{
    .failure = box::span_cols{1},
    .calc_minimum = 1,
    .make = [](std::int64_t n) -> box::column_span { return box::span_cols{n}; }};
// A calc() below zero gives level 0, whereas one that fails gives none, so the two cases stay
// apart.
const integer_row<bookmark_props::bookmark_level> bookmark_level_row{
    .failure = bookmark_props::bl::none{},
    .calc_minimum = 0,
    .make = [](std::int64_t n) -> bookmark_props::bookmark_level { return bookmark_props::bl::level{n}; }};

// A value that is not a number fails both comparisons and ends as 0. Otherwise 1.5 gives 1 and
// -0.2 gives 0.
double clamp01(double x) {
  if (x >= 1) return 1;
  if (x >= 0) return x;
  return 0;
}

}  // namespace

box::z_index compute_z_index(const context& ctx, const box::spec_z_index& s) {
  return compute_int_row(ctx, z_index_row, s);
}

box::table_baseline compute_table_baseline(const context& ctx, const box::spec_table_baseline& s) {
  return compute_int_row(ctx, table_baseline_row, s);
}

// `minimum` limits attributes and calc() results alike. `fallback` is for a calc() that fails; an
// attr() brings its own.
std::int64_t compute_integer(const context& ctx, const box::spec_int& s, std::int64_t minimum,
                             std::int64_t fallback) {
  return compute_int_row(ctx, integer_row<std::int64_t>{fallback, minimum, minimum, same}, s);
}

// Order may be negative, so no limit is set; a failed calc() gives 0.
std::int64_t compute_order(const context& ctx, const box::spec_int& s) { return compute_integer(ctx, s, no_minimum, 0); }

std::optional<std::int64_t> compute_hyphenate_lines(const context& ctx, const text::spec_hyphenate_lines& s) {
  // A missing value stays missing and must not be turned into 0, which is a count of its own.
  if (!s) return std::nullopt;
  return compute_integer(ctx, *s, 0, 0);
}

box::orphans compute_orphans(const context& ctx, const box::spec_orphans& s) {
  return compute_int_row(ctx, orphans_row, s);
}

box::column_count compute_column_count(const context& ctx, const box::spec_column_count& s) {
  return compute_int_row(ctx, column_count_row, s);
}

box::column_span compute_column_span(const context& ctx, const box::spec_column_span& s) {
  return compute_int_row(ctx, column_span_row, s);
}

// The minimum is also the result of a failed calc(). With a minimum of 1, calc(0) gives 1; with a
// minimum of 0 it stays 0.
box::cellspan compute_table_span(const context& ctx, const box::spec_cellspan& s, std::int64_t minimum) {
  return compute_int_row(ctx, integer_row<box::cellspan>{minimum, minimum, minimum, same}, s);
}

bookmark_props::bookmark_level compute_bookmark_level(const context& ctx,
                                                      const bookmark_props::spec_bookmark_level& s) {
  return compute_int_row(ctx, bookmark_level_row, s);
}

box::widows compute_widows(const context& ctx, const box::spec_widows& s) {
  // A length cannot make the number or percentage widows take; 12 points is
  // only there to evaluate with.
  constexpr double widows_font_size = 12;
  return std::visit(
      [&](const auto& x) -> box::widows {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, box::spec_widows::computed>) return x.value;
        else if constexpr (std::is_same_v<X, box::calc_alt>) {
          // The full result is needed, not just an integer, because its kind decides the meaning:
          // a number is a count of lines, a percentage a share.
          auto r = eval_calc(ctx, x.value, widows_font_size);
          if (!r) return box::widows_lines{1};
          // Rounding comes before raising to 1, so calc(0.2) becomes 0 and then one line.
          if (auto n = std::get_if<results::number>(&r->v))
            return box::widows_lines{std::max<std::int64_t>(round_to_integer(n->value), 1)};
          // Percentages are stored as shares: calc(25%) gives 0.25, and calc(150%) is held at 1.
          if (auto p = std::get_if<results::percent>(&r->v)) return box::widows_frac{clamp01(p->value / 100)};
          return box::widows_lines{1};
        } else {
          const auto& ref = x.value;
          if (auto n = attr_integer(ctx, ref.attr_name, ref.attr_type); n && *n > 0) return box::widows_lines{*n};
          // An attribute out of range is refused, not clamped: a percentage of 150 leads to the
          // fallback, while 50 gives 0.5.
          if (std::holds_alternative<attr_types::percent>(ref.attr_type))
            if (auto p = attr_percent(ctx, ref.attr_name); p && *p >= 0 && *p <= 100)
              return box::widows_frac{*p / 100};
          return compute_widows(ctx, *ref.attr_fallback);
        }
      },
      s.v);
}

box::float_defer_column compute_float_defer_column(const context& ctx, const box::spec_float_defer_column& s) {
  return std::visit(
      [&](const auto& x) -> box::float_defer_column {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, box::spec_float_defer_column::computed>) return x.value;
        else if constexpr (std::is_same_v<X, box::calc_alt>)
          return box::defer_column{calc_integer(ctx, x.value, integer_font_size).value_or(0)};
        else {
          const auto& ref = x.value;
          // The attribute's text is parsed as a value of this property, but only a result that is
          // already computed is taken. Text that parses to a calc() or an attr() leads to the
          // fallback.
          if (auto v = attr_value(ctx, ref.attr_name, ref.attr_type))
            if (auto parsed = box::parse_float_defer_column(*v))
              if (auto c = std::get_if<box::spec_float_defer_column::computed>(&parsed->v)) return c->value;
          return compute_float_defer_column(ctx, *ref.attr_fallback);
        }
      },
      s.v);
}

// A calc() by itself names no side, so it goes to either one, and a failed calc() gives a count of
// 0. The form with a count and a side keeps its side.
box::float_defer_page compute_float_defer_page(const context& ctx, const box::spec_float_defer_page& s) {
  return std::visit(
      [&](const auto& x) -> box::float_defer_page {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, box::spec_float_defer_page::computed>) return x.value;
        else if constexpr (std::is_same_v<X, box::calc_alt>)
          return {calc_integer(ctx, x.value, integer_font_size).value_or(0), box::float_defer_side::either};
        else if constexpr (std::is_same_v<X, box::defer_page_expr2>)
          return {compute_integer(ctx, x.count, 0, 0), x.side};
        else {
          const auto& ref = x.value;
          // Text that parses to a calc() or to a count with a side is computed in turn. Text that
          // is itself an attr() is refused, so an attribute that refers to itself cannot recurse
          // without end.
          if (auto v = attr_value(ctx, ref.attr_name, ref.attr_type))
            if (auto parsed = box::parse_float_defer_page(*v);
                parsed && !std::holds_alternative<box::spec_float_defer_page::expr>(parsed->v))
              return compute_float_defer_page(ctx, *parsed);
          return compute_float_defer_page(ctx, *ref.attr_fallback);
        }
      },
      s.v);
}

// `failure` is used for a calc() that gives no number. A calc() below zero counts as evaluated and
// gives 0, so calc(1 - 3) is 0 even where `failure` is 1.
box::flex_factor compute_flex_factor(const context& ctx, const box::spec_flex_factor& s, double failure) {
  return std::visit(
      [&](const auto& x) -> box::flex_factor {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, box::spec_flex_factor::computed>) return x.value;
        else if constexpr (std::is_same_v<X, box::calc_alt>) {
          auto n = calc_number(ctx, x.value, integer_font_size);
          if (!n) return failure;
          return std::max(*n, 0.0);
        } else {
          const auto& ref = x.value;
          // attr_number is given the name alone, so the type has to be tested here first.
          if (is_number_attr_type(ref.attr_type))
            if (auto n = attr_number(ctx, ref.attr_name)) return *n;
          return compute_flex_factor(ctx, *ref.attr_fallback, failure);
        }
      },
      s.v);
}

box::flex_factor compute_flex_grow(const context& ctx, const box::spec_flex_factor& s) {
  return compute_flex_factor(ctx, s, 0);
}
// Differs from flex-grow only in the failure value; 0 and 1 are the initial values of the two CSS
// properties.
box::flex_factor compute_flex_shrink(const context& ctx, const box::spec_flex_factor& s) {
  return compute_flex_factor(ctx, s, 1);
}

// Each way out passes through clamp01, computed values included, so the result lies from 0 to 1. A
// calc() that fails gives 1, fully opaque.
double compute_opacity(const context& ctx, const color::spec_opacity& s) {
  return std::visit(
      [&](const auto& x) -> double {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, color::opacity_spec::computed>) return clamp01(x.value);
        else if constexpr (std::is_same_v<X, color::opacity_spec::calc_expr>)
          return clamp01(calc_number(ctx, x.tree, integer_font_size).value_or(1));
        else {
          const auto& ref = x.ref;
          if (is_number_attr_type(ref.attr_type))
            if (auto n = attr_number(ctx, ref.attr_name)) return clamp01(*n);
          return compute_opacity(ctx, *ref.attr_fallback);
        }
      },
      s.v);
}

text::n_lines compute_n_lines(const context& ctx, const text::spec_n_lines& s) {
  // A count n with the direction k: absolute for k = 0, a relative change of
  // k n otherwise (a change of 0 is no change at all).
  const auto lines = [](int k, std::int64_t n) -> text::n_lines {
    // An absolute count is at least 1, so -3 gives 1. A relative one may have either sign:
    // direction -1 turns 2 into -2 and -2 into 2.
    if (k == 0) return text::n_lines_absolute{std::max<std::int64_t>(n, 1)};
    if (n == 0) return text::n_lines_auto{};
    // k is 1 or -1; the negation of the smallest integer stays in range.
    return text::n_lines_relative{k < 0 ? (n == std::numeric_limits<std::int64_t>::min() ? INT64_MAX : -n) : n};
  };
  return std::visit(
      [&](const auto& x) -> text::n_lines {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, text::spec_n_lines::computed>) return x.value;
        else if constexpr (std::is_same_v<X, text::n_lines_calc>) {
          auto n = calc_integer(ctx, x.tree, integer_font_size);
          if (!n) return text::n_lines_auto{};
          return lines(x.direction, *n);
        } else {
          const auto& ref = x.ref;
          // An absolute count from an attribute must be above 0, or the fallback is used. With a
          // direction any integer will do, and 0 becomes auto in `lines`.
          if (auto n = attr_integer(ctx, ref.attr_name, ref.attr_type); n && (x.direction != 0 || *n > 0))
            return lines(x.direction, *n);
          return compute_n_lines(ctx, *ref.attr_fallback);
        }
      },
      s.v);
}

text::text_align compute_text_align_all(const text::spec_text_align_all& s, text::text_align parent,
                                        box::direction parent_direction) {
  if (auto c = std::get_if<text::spec_text_align_all::computed>(&s.v)) return c->value;
  const bool ltr = parent_direction == box::direction::ltr;
  // start and end are turned into a side by the parent's direction, so they keep the parent's
  // meaning when the element's own direction differs: start under a right-to-left parent gives
  // right. Other alignments do not depend on direction and are inherited as they are.
  switch (parent) {
    case text::text_align::start: return ltr ? text::text_align::left : text::text_align::right;
    case text::text_align::end: return ltr ? text::text_align::right : text::text_align::left;
    default: return parent;
  }
}

// Takes the context in the same place as the other functions here but does not use it.
text::text_align compute_text_align_all(const context&, const text::spec_text_align_all& s, text::text_align parent,
                                        box::direction parent_direction) {
  return compute_text_align_all(s, parent, parent_direction);
}

}  // namespace zelvar::css::style::compute_vals
