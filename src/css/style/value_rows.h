#pragma once
// The one computation behind every length-or-percentage property, driven by a
// row that says what the property's computation differs in: which computed
// alternatives it has, which attr() types it reads, where negatives are
// raised to 0 and what a calc() of the wrong kind gives. Private to the value
// computation modules.
#include <cmath>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "css/props/box_model.h"
#include "css/style/compute_vals.h"

namespace zelvar::css::style::compute_vals::rows {

// What an attr() reference of type length must hold to be used.
enum class attr_len { none, any, nonneg, positive };

// T is the computed type; Len, Pct and Ppl its length, percentage and
// percent-plus-length alternatives (void where the type has none, T itself
// for a bare float).
template <class T, class Len, class Pct = void, class Ppl = void>
struct length_row {
  T failure;
  attr_len attr_length = attr_len::none;
  bool attr_percent = false;
  // Raise negative declared lengths to 0.
  bool clamp_lengths = false;
  // Raise negative calc() lengths and percentages to 0 (not their sums).
  bool clamp_calc = false;
  // A zero percentage from calc() or attr() is the length 0.
  bool zero_percent_is_length = false;
};

template <class X>
struct is_expr_alt : std::false_type {};
template <class S>
struct is_expr_alt<box::expr_alt<S>> : std::true_type {};

template <class S>
const auto& variant_of(const S& s) {
  if constexpr (requires { s.v; }) return s.v;
  else return s;
}

template <class T, class Alt>
T make(double x) {
  if constexpr (std::is_same_v<T, Alt>) return x;
  else return T{Alt{x}};
}

// The converted value, or the fallback for a length that did not convert.
template <class F>
double finite_or(std::optional<double> points, double fallback, F convert) {
  if (!points) return fallback;
  double r = convert(*points);
  return std::isfinite(r) ? r : fallback;
}

inline std::optional<double> calc_points(const computed_calc_expr& r) {
  if (auto d = std::get_if<results::dimension>(&r.v))
    if (auto p = std::get_if<dims::points>(&d->dim)) return p->value;
  return std::nullopt;
}
// The percentage and the points of a percent-plus-length sum.
inline std::optional<std::pair<double, double>> calc_percent_plus_points(const computed_calc_expr& r) {
  if (auto pd = std::get_if<results::percent_plus_dimension>(&r.v))
    if (auto p = std::get_if<dims::points>(&pd->dim)) return std::pair{pd->percent, p->value};
  return std::nullopt;
}

template <class T, class Len, class Pct, class Ppl>
T from_length(const length_row<T, Len, Pct, Ppl>& row, std::optional<double> points, bool clamp) {
  if (!points) return row.failure;
  return make<T, Len>(clamp && *points < 0 ? 0 : *points);
}

template <class T, class Len, class Pct, class Ppl>
T from_percent(const length_row<T, Len, Pct, Ppl>& row, double p) {
  if constexpr (std::is_void_v<Pct>) {
    return row.failure;
  } else {
    if (row.zero_percent_is_length && p == 0) return make<T, Len>(0);
    return make<T, Pct>(p);
  }
}

template <class T, class Len, class Pct, class Ppl>
T from_calc(const context& ctx, const length_row<T, Len, Pct, Ppl>& row, const calc::spec_calc_expr& e, double fs) {
  auto r = eval_calc(ctx, e, fs);
  if (!r) return row.failure;
  if (auto p = calc_points(*r)) return from_length(row, p, row.clamp_calc);
  if (auto p = std::get_if<results::percent>(&r->v))
    return from_percent(row, row.clamp_calc && p->value < 0 ? 0 : p->value);
  if constexpr (!std::is_void_v<Ppl>) {
    if (auto pd = calc_percent_plus_points(*r)) return T{Ppl{pd->first, pd->second}};
  }
  return row.failure;
}

template <class T, class Len, class Pct, class Ppl>
bool length_allowed(const length_row<T, Len, Pct, Ppl>& row, const units::length& l) {
  switch (row.attr_length) {
    case attr_len::none: return false;
    case attr_len::any: return true;
    case attr_len::nonneg: return units::is_nonneg_length(l);
    case attr_len::positive: return units::is_positive_length(l);
  }
  return false;
}

template <class T, class Len, class Pct, class Ppl, class S>
T compute_row(const context& ctx, const length_row<T, Len, Pct, Ppl>& row, const S& s, double fs);

// The attr() loop: a reading the row accepts replaces the reference,
// anything else goes on with the fallback.
template <class T, class Len, class Pct, class Ppl, class S>
T from_attr(const context& ctx, const length_row<T, Len, Pct, Ppl>& row, const box::expr_alt<S>& e, double fs) {
  const auto& ref = e.value;
  if (auto t = std::get_if<attr_types::length>(&ref.attr_type))
    if (auto l = attr_length(ctx, ref.attr_name, t->unit); l && length_allowed(row, *l))
      return from_length(row, to_points(ctx, *l, fs), row.clamp_lengths);
  if (row.attr_percent && std::holds_alternative<attr_types::percent>(ref.attr_type))
    if (auto p = attr_percent(ctx, ref.attr_name)) return from_percent(row, *p);
  return compute_row(ctx, row, *ref.attr_fallback, fs);
}

template <class T, class Len, class Pct, class Ppl, class S>
T compute_row(const context& ctx, const length_row<T, Len, Pct, Ppl>& row, const S& s, double fs) {
  return std::visit(
      [&](const auto& x) -> T {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, box::computed_alt<T>>) return x.value;
        else if constexpr (std::is_same_v<X, box::spec_length>)
          return from_length(row, to_points(ctx, x.value, fs), row.clamp_lengths);
        else if constexpr (std::is_same_v<X, box::calc_alt>) return from_calc(ctx, row, x.value, fs);
        else if constexpr (is_expr_alt<X>::value) return from_attr(ctx, row, x, fs);
        // Keywords and forms the specified type shares with the computed one.
        else if constexpr (std::is_constructible_v<T, X> && !std::is_arithmetic_v<T>) return T{x};
        // The specified percentage, kept as the computed percentage.
        else if constexpr (requires { x.value; }) return from_percent(row, x.value);
        // Keywords the caller resolves before (border widths).
        else return row.failure;
      },
      variant_of(s));
}

}  // namespace zelvar::css::style::compute_vals::rows
