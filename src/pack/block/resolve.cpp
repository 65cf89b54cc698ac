/*
 * Turns style values into points and adds up edges, using one template for every property type and
 * one axis parameter for both directions. `resolve_any` looks at which alternative a value holds
 * and returns nothing when no number can be had, which callers must keep apart from 0. The size
 * functions pick a property by axis, resolve it, and then subtract what `box-sizing` includes,
 * using edges the caller has computed beforehand, usually a matter of calling `edges_on_axis`
 * first. The variants with keywords handle `min-content` and `max-content` before that path, since
 * content sizes have no edges to subtract.
 */
#include "pack/block/resolve.h"

#include <algorithm>
#include <type_traits>

#include "pack/block/box_rules.h"

namespace zelvar::pack::resolve {
namespace {

namespace box = css::box;

// Matches the sum type by its template, whatever its tag, so the sums of different properties need
// no list like the two below.
template <class T>
struct is_percent_plus_length : std::false_type {};
template <class Tag>
struct is_percent_plus_length<box::percent_plus_length_alt<Tag>> : std::true_type {};

// A length type missing from this list would still compile, but `resolve_any` would treat it like
// `auto` and give no value. The same holds for the percentages below.
template <class T>
constexpr bool is_length = std::is_same_v<T, box::width_length> || std::is_same_v<T, box::min_width_length> ||
                           std::is_same_v<T, box::max_width_length> || std::is_same_v<T, box::margin_length> ||
                           std::is_same_v<T, box::padding_length> || std::is_same_v<T, box::position_offset_length>;
template <class T>
constexpr bool is_percent = std::is_same_v<T, box::width_percent> || std::is_same_v<T, box::min_width_percent> ||
                            std::is_same_v<T, box::max_width_percent> || std::is_same_v<T, box::margin_percent> ||
                            std::is_same_v<T, box::padding_percent> || std::is_same_v<T, box::position_offset_percent>;

template <class V>
std::optional<double> resolve_any(const V& v, std::optional<double> base, bool floor) {
  // The branches must be `if constexpr`: each alternative is compiled separately, and keyword
  // types need not have the members read here.
  return std::visit(
      [&](const auto& a) -> std::optional<double> {
        using T = std::decay_t<decltype(a)>;
        if constexpr (is_length<T>) {
          return a.value;
        } else if constexpr (is_percent<T>) {
          // Without a base the result is unknown, not 0; the caller decides what that means.
          if (!base) return std::nullopt;
          return a.value * *base / 100;
        } else if constexpr (is_percent_plus_length<T>::value) {
          if (!base) return std::nullopt;
          const double r = a.percent * *base / 100 + a.length;
          // Only the sum is floored. With base 100, 50% minus 80 is -30, which becomes 0 for a
          // size or padding and stays -30 for a margin or offset.
          return floor ? std::max(0.0, r) : r;
        } else {
          return std::nullopt;
        }
      },
      v);
}

template <class V>
bool content_keyword(const V& v) {
  return std::holds_alternative<box::width_min_content>(v) || std::holds_alternative<box::width_max_content>(v);
}

template <class V>
bool specified(const V& v) {
  return std::visit(
      [](const auto& a) {
        using T = std::decay_t<decltype(a)>;
        // Looks at the type alone and needs no base, so a percentage counts as specified even
        // where it would resolve to no value.
        return is_length<T> || is_percent<T> || is_percent_plus_length<T>::value;
      },
      v);
}

// What a size under `box-sizing` includes besides the content.
double sizing_edges(box::box_sizing sizing, const edges& e) {
  switch (sizing) {
    case box::box_sizing::padding_box: return e.edges_p;
    case box::box_sizing::border_box: return e.edges_bp;
    default: return 0;
  }
}

// The comparison also turns NaN into 0, as it is false for NaN.
double at_least_zero(double x) { return x > 0 ? x : 0; }

// The keyword alternatives give the content sizes unadjusted; anything else
// goes through `resolved`, then box-sizing.
template <class V, class Resolved>
std::optional<double> with_keywords(const V& v, double min_content, double max_content, Resolved resolved) {
  // Must come before `resolved`, because `resolve_any` gives no value for these keywords and they
  // would look like `auto`.
  if (std::holds_alternative<box::width_min_content>(v)) return min_content;
  if (std::holds_alternative<box::width_max_content>(v)) return max_content;
  return resolved();
}

}  // namespace

std::optional<double> resolve_value(const box::width& v, std::optional<double> base) {
  return resolve_any(v, base, true);
}
std::optional<double> resolve_value(const box::min_width& v, std::optional<double> base) {
  return resolve_any(v, base, true);
}
std::optional<double> resolve_value(const box::max_width& v, std::optional<double> base) {
  return resolve_any(v, base, true);
}
std::optional<double> resolve_value(const box::padding& v, std::optional<double> base) {
  return resolve_any(v, base, true);
}
std::optional<double> resolve_signed_value(const box::margin& v, std::optional<double> base) {
  return resolve_any(v, base, false);
}
std::optional<double> resolve_signed_value(const box::position_offset& v, std::optional<double> base) {
  return resolve_any(v, base, false);
}

bool is_content_keyword(const box::width& v) { return content_keyword(v); }
bool is_content_keyword(const box::min_width& v) { return content_keyword(v); }
bool is_content_keyword(const box::max_width& v) { return content_keyword(v); }
bool is_specified_value(const box::width& v) { return specified(v); }
bool is_specified_value(const box::min_width& v) { return specified(v); }
bool is_specified_value(const box::max_width& v) { return specified(v); }

// May go negative: a border-box size of 10 with 16 of padding and borders gives -6. The missing
// floor is what lets `box_size_from_content` restore the original size.
double content_from_box_size(box::box_sizing sizing, const edges& e, double size) {
  return size - sizing_edges(sizing, e);
}

double box_size_from_content(box::box_sizing sizing, const edges& e, double size) {
  return size + sizing_edges(sizing, e);
}

// With paddings of 12 and borders of 4, a size of 100 becomes 84 under border-box, 88 under
// padding-box and stays 100 under content-box. A size smaller than its edges gives 0.
double box_sizing_adjust(const css::style::style& s, const edges& e, double size) {
  return at_least_zero(content_from_box_size(css::style::box_sizing(s), e, size));
}

// The first of the pair is the top or left side, the second the bottom or right, as in
// `margin_specs_on_axis`.
std::pair<box::padding, box::padding> padding_specs_on_axis(physical_axis a, const css::style::style& s) {
  if (a == physical_axis::ax_vertical) return {s.padding_top, s.padding_bottom};
  return {s.padding_left, s.padding_right};
}

std::pair<box::margin, box::margin> margin_specs_on_axis(physical_axis a, bool right_page,
                                                         const css::style::style& s) {
  if (a == physical_axis::ax_vertical) return {s.margin_top, s.margin_bottom};
  // Only horizontal margins can depend on the page side; `right_page` has no effect on the
  // vertical axis.
  return {box_rules::left_margin_spec(s, right_page), box_rules::right_margin_spec(s, right_page)};
}

double borders_on_axis(physical_axis a, const css::style::style& s) {
  if (a == physical_axis::ax_vertical) return css::style::border_top_width(s) + css::style::border_bottom_width(s);
  return css::style::border_left_width(s) + css::style::border_right_width(s);
}

// Each sum contains the one before. With base 200, paddings of 5% a side, borders of 1 a side and
// margins of -4 and `auto`, the result is 20, 22 and 18. Negative margins can thus make the outer
// sum smaller than the border sum, or even negative.
edges edges_on_axis(physical_axis a, bool right_page, const css::style::style& s, std::optional<double> base) {
  const auto [p0, p1] = padding_specs_on_axis(a, s);
  const auto [m0, m1] = margin_specs_on_axis(a, right_page, s);
  const double p = resolve_value(p0, base).value_or(0) + resolve_value(p1, base).value_or(0);
  const double bp = p + borders_on_axis(a, s);
  const double m = resolve_signed_value(m0, base).value_or(0) + resolve_signed_value(m1, base).value_or(0);
  return edges{p, bp, bp + m};
}

// Height and width share one value type, which is what allows a reference to either. It refers to
// the style's own field, so the style must outlive it.
const box::width& size_prop(physical_axis a, const css::style::style& s) {
  return a == physical_axis::ax_vertical ? s.height : s.width;
}
const box::min_width& min_size_prop(physical_axis a, const css::style::style& s) {
  return a == physical_axis::ax_vertical ? css::style::min_height(s) : css::style::min_width(s);
}
const box::max_width& max_size_prop(physical_axis a, const css::style::style& s) {
  return a == physical_axis::ax_vertical ? css::style::max_height(s) : css::style::max_width(s);
}

// `e` must belong to the same axis as `a`; the base for the size may differ from the one its edges
// were resolved against.
std::optional<double> size_on_axis(physical_axis a, const css::style::style& s, const edges& e,
                                   std::optional<double> base) {
  const auto v = resolve_value(size_prop(a, s), base);
  if (!v) return std::nullopt;
  return box_sizing_adjust(s, e, *v);
}

std::optional<double> size_on_axis_with_keywords(physical_axis a, const css::style::style& s, const edges& e,
                                                 std::optional<double> base, double min_content,
                                                 double max_content) {
  return with_keywords(size_prop(a, s), min_content, max_content, [&] { return size_on_axis(a, s, e, base); });
}

// A minimum always yields a number, so callers can compare without a check. With the base taken as
// 0, 50% plus 10 still counts as 10.
double min_size_on_axis(physical_axis a, const css::style::style& s, const edges& e, std::optional<double> base) {
  return box_sizing_adjust(s, e, resolve_value(min_size_prop(a, s), base.value_or(0)).value_or(0));
}

double min_size_with_keywords(physical_axis a, const css::style::style& s, const edges& e,
                              std::optional<double> base, double min_content, double max_content) {
  // Dereferencing is sound because the keyword branches and the lambda all return a value.
  return *with_keywords(min_size_prop(a, s), min_content, max_content,
                        [&] { return std::optional<double>(min_size_on_axis(a, s, e, base)); });
}

std::optional<double> max_size_on_axis(physical_axis a, const css::style::style& s, const edges& e,
                                       std::optional<double> base) {
  // Unlike the minimum, the base is not replaced by 0: that would turn a maximum of 100% into a
  // limit of 0 instead of no limit.
  const auto v = resolve_value(max_size_prop(a, s), base);
  if (!v) return std::nullopt;
  return box_sizing_adjust(s, e, *v);
}

std::optional<double> max_size_with_keywords(physical_axis a, const css::style::style& s, const edges& e,
                                             std::optional<double> base, double min_content, double max_content) {
  return with_keywords(max_size_prop(a, s), min_content, max_content,
                       [&] { return max_size_on_axis(a, s, e, base); });
}

}  // namespace zelvar::pack::resolve
