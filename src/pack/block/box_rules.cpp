/*
 * Turns a computed style into used numbers, resolving margins, paddings, widths, heights and text
 * indent against the bases the caller passes. A used style first gets its margins and paddings,
 * and one of the width rules then solves width and horizontal margins together.
 * `apply_width_limits` may run that rule once more with a limit as the width, and `height_rules`
 * settles the height in the same manner. Used styles are not changed in place: each step returns a
 * new or kept one, so results can be shared. Styles made here are kept in a memo keyed by style
 * address and bases, and the later steps go through `used_memo`.
 */
#include "pack/block/box_rules.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>

#include "base/canon.h"

#include "pack/block/box_rules_abs.h"
#include "pack/block/keyed_memo.h"
#include "pack/block/resolve.h"
#include "pack/block/used_memo.h"

namespace zelvar::pack::box_rules {
namespace {

namespace box = css::box;
using used_style::used_style_ptr;

// `auto` on a page-relative side means that side was not given, so the physical side decides; any
// other value wins, a zero included.
const box::margin& side_or_fallback(const box::margin& side, const box::margin& fallback) {
  return std::holds_alternative<box::margin_auto>(side) ? fallback : side;
}
const box::position_offset& side_or_fallback(const box::position_offset& side, const box::position_offset& fallback) {
  return std::holds_alternative<box::position_offset_auto>(side) ? fallback : side;
}

// The edges of the used style's horizontal paddings and borders, for
// converting a width given under `box-sizing`.
resolve::edges horizontal_edges(const used_style::used_style& u) {
  const double p = used_style::horizontal_paddings(u);
  const double bp = used_style::horizontal_borders_and_padding(u);
  return {p, bp, bp};
}
resolve::edges vertical_edges(const used_style::used_style& u) {
  const double p = used_style::vertical_paddings(u);
  const double bp = used_style::vertical_borders_and_padding(u);
  return {p, bp, bp};
}

// Goes through the memo with the three numbers the lambda reads. Anything more that the lambda
// came to read would have to join that list, or a result made for other input could be returned.
used_style_ptr with_width_and_margins(const used_style_ptr& u, double left, double right, double width) {
  return used_memo::derived(used_memo::step::width_and_margins, u, {left, right, width}, [&] {
    // Starts from the margins `u` already has, so the vertical ones carry over untouched.
    used_style_ptr out =
        used_style::set_used_margins(u, used_style::set_horizontal_used_margins(u->used_margins, left, right));
    return used_style::canonical_used_style(used_style::set_used_width(out, width));
  });
}

// A keyword limit takes the content measure as it is; a resolved one goes
// through box-sizing.
template <class V>
std::optional<double> limit_value(const V& v, const css::style::style& s, const resolve::edges& e, double base,
                                  const content_widths& measure) {
  // The keywords return before box-sizing is applied: the measure is already a content width, and
  // adjusting it would take padding and border off a second time. `measure` is called only for
  // these two, so plain lengths never pay for measuring.
  if (std::holds_alternative<box::width_min_content>(v)) return measure().first;
  if (std::holds_alternative<box::width_max_content>(v)) return measure().second;
  const auto r = resolve::resolve_value(v, base);
  if (!r) return std::nullopt;
  return resolve::box_sizing_adjust(s, e, *r);
}

}  // namespace

// On a right page the inside edge is the left one, on a left page the right one. With an inside
// margin of 30 and a left margin of 20, a right page yields 30 here; a left page looks at the
// outside margin first and falls back to 20 if that is `auto`.
const box::margin& left_margin_spec(const css::style::style& s, bool right_page) {
  return side_or_fallback(right_page ? css::style::margin_inside(s) : css::style::margin_outside(s), s.margin_left);
}
const box::margin& right_margin_spec(const css::style::style& s, bool right_page) {
  return side_or_fallback(right_page ? css::style::margin_outside(s) : css::style::margin_inside(s), s.margin_right);
}
const box::position_offset& left_offset_spec(const css::style::style& s, bool right_page) {
  return side_or_fallback(right_page ? css::style::inset_inside(s) : css::style::inset_outside(s),
                          css::style::left(s));
}
const box::position_offset& right_offset_spec(const css::style::style& s, bool right_page) {
  return side_or_fallback(right_page ? css::style::inset_outside(s) : css::style::inset_inside(s),
                          css::style::right(s));
}

// Empty means the margin has no number, as with `auto`. The width rules need that difference to
// hand out free space, while `margin_value` flattens it to 0. The signed resolver is used because
// margins, unlike paddings, may be negative.
std::optional<double> margin_maybe(const box::margin& m, double base) { return resolve::resolve_signed_value(m, base); }
double margin_value(const box::margin& m, double base) { return margin_maybe(m, base).value_or(0); }
std::optional<double> left_margin_maybe(const css::style::style& s, bool right_page, double base) {
  return margin_maybe(left_margin_spec(s, right_page), base);
}
std::optional<double> right_margin_maybe(const css::style::style& s, bool right_page, double base) {
  return margin_maybe(right_margin_spec(s, right_page), base);
}
double left_margin_value(const css::style::style& s, bool right_page, double base) {
  return left_margin_maybe(s, right_page, base).value_or(0);
}
double right_margin_value(const css::style::style& s, bool right_page, double base) {
  return right_margin_maybe(s, right_page, base).value_or(0);
}
double margin_bottom_value(const css::style::style& s, double base) { return margin_value(s.margin_bottom, base); }

used_style::paddings used_paddings(const css::style::style& s, double base) {
  auto p = [&](const box::padding& v) { return resolve::resolve_value(v, base).value_or(0); };
  return {p(s.padding_top), p(s.padding_right), p(s.padding_bottom), p(s.padding_left)};
}

// Left and right resolve against `width_base`, top and bottom against `second_base`; the two
// differ when the caller takes vertical percentages from another length.
used_style::used_margins resolve_used_margins(const css::style::style& s, bool right_page, double width_base,
                                              double second_base) {
  return used_style::make_used_margins(margin_value(s.margin_top, second_base),
                                       right_margin_value(s, right_page, width_base),
                                       margin_value(s.margin_bottom, second_base),
                                       left_margin_value(s, right_page, width_base));
}

used_style_ptr make_used_style(const css::style::style& s, bool right_page, const std::vector<prepack::bg>& layers,
                               double width_base, double second_base) {
  // All four paddings are resolved against each base and half of each set is used. With 10% on
  // every side, a `width_base` of 400 and a `second_base` of 600, left and right become 40, top
  // and bottom 60.
  const used_style::paddings sides = used_paddings(s, width_base);
  const used_style::paddings ends = used_paddings(s, second_base);
  return used_style::make_used_style(s, resolve_used_margins(s, right_page, width_base, second_base),
                                     used_style::paddings{ends.top, sides.right, ends.bottom, sides.left}, layers);
}

namespace {

// Everything the result depends on except the layers, which are compared entry by entry. The style
// counts by address, so two equal styles held at different addresses have separate entries.
struct made_key {
  const css::style::style* style = nullptr;
  // Bases are held as bit patterns, which makes equality agree with the hash: 0.0 and -0.0 are
  // separate keys, and a NaN matches itself.
  std::uint64_t width_base = 0, second_base = 0;
  bool right_page = false;
  bool with_width = false;  // used_style_with_width's answer, not make_used_style's
  friend bool operator==(const made_key&, const made_key&) = default;
};

struct made_key_hash {
  std::size_t operator()(const made_key& k) const {
    std::size_t h = canon::detail::mix(reinterpret_cast<std::uintptr_t>(k.style), k.width_base);
    h = canon::detail::mix(h, k.second_base);
    // The two flags take one bit each, so the four combinations give the distinct values 0 to 3.
    return canon::detail::mix(h, (std::size_t(k.right_page) << 1) | std::size_t(k.with_width));
  }
};

// One answer for one list of layers. Holding the style here is what makes an address in the key
// trustworthy: while the entry lives, no other style can take that address.
struct made_entry {
  css::style::style_ptr style;  // keeps the key's address from being reused
  std::vector<prepack::bg> layers;
  used_style_ptr used;
};
// A style seldom meets more than one list of layers with the same bases:
// those it meets share the key, and each counts as one value stored.
using made_memo = keyed_memo::keyed_memo<made_key, std::vector<made_entry>, made_key_hash, 1 << 12>;

// Looks up the key, then searches its entries for an equal list of layers, and calls `make` only
// when neither turns up. `make` must depend on nothing but the arguments given here. `s` must not
// be null, since both callers dereference it when making.
template <class Make>
used_style_ptr kept(const css::style::style_ptr& s, bool right_page, const std::vector<prepack::bg>& layers,
                    double width_base, double second_base, bool with_width, Make&& make) {
  const made_key k{s.get(), std::bit_cast<std::uint64_t>(width_base), std::bit_cast<std::uint64_t>(second_base),
                   right_page, with_width};
  made_memo& m = made_memo::mine();
  if (const std::vector<made_entry>* found = m.find(k))
    for (const made_entry& e : *found)
      if (e.layers == layers) return e.used;
  // Made before the slot is asked for, so nothing is stored if making throws.
  used_style_ptr used = make();
  m.slot(k).push_back({s, layers, used});
  return used;
}

}  // namespace

used_style_ptr kept_used_style(const css::style::style_ptr& s, bool right_page, const std::vector<prepack::bg>& layers,
                               double width_base, double second_base) {
  return kept(s, right_page, layers, width_base, second_base, false,
              [&] { return make_used_style(*s, right_page, layers, width_base, second_base); });
}

// The flag keeps these answers apart from those of `kept_used_style`, which would otherwise share
// a key and come back without a width.
used_style_ptr kept_used_style_with_width(const css::style::style_ptr& s, bool right_page,
                                          const std::vector<prepack::bg>& layers, double width_base,
                                          double second_base) {
  return kept(s, right_page, layers, width_base, second_base, true,
              [&] { return used_style_with_width(*s, right_page, layers, width_base, second_base); });
}

used_style_ptr used_style_with_width(const css::style::style& s, bool right_page,
                                     const std::vector<prepack::bg>& layers, double width_base, double second_base) {
  const used_style_ptr u = make_used_style(s, right_page, layers, width_base, second_base);
  const auto w = resolve_width(s, width_base);
  // Without a resolvable width the style goes back with its width unset by this function, and the
  // limits are not looked at.
  if (!w) return u;
  double v = *w;
  // The maximum is applied first and the minimum last, so the minimum wins when they conflict:
  // width 300, maximum 200 and minimum 250 give 250. Box-sizing comes after, as all three are
  // stated in the same terms.
  if (const auto x = resolve_max_width(s, width_base)) v = std::min(v, *x);
  v = std::max(min_width_value(s, width_base), v);
  return used_style::canonical_used_style(
      used_style::set_used_width(u, resolve::box_sizing_adjust(s, horizontal_edges(*u), v)));
}

std::optional<double> resolve_width(const css::style::style& s, double base) {
  return resolve::resolve_value(s.width, base);
}
// The base is optional because a container's height may not be known yet; widths always have one.
std::optional<double> resolve_height(const css::style::style& s, std::optional<double> base) {
  return resolve::resolve_value(s.height, base);
}
double resolve_min_height(const css::style::style& s, std::optional<double> base) {
  return resolve::resolve_value(css::style::min_height(s), base).value_or(0);
}
// Empty means no upper limit, whereas a missing minimum becomes 0, so callers can compare against
// the minimum without a check.
std::optional<double> resolve_max_height(const css::style::style& s, std::optional<double> base) {
  return resolve::resolve_value(css::style::max_height(s), base);
}
double min_width_value(const css::style::style& s, double base) {
  return resolve::resolve_value(css::style::min_width(s), base).value_or(0);
}
std::optional<double> resolve_max_width(const css::style::style& s, double base) {
  return resolve::resolve_value(css::style::max_width(s), base);
}

// With a base of 400, an indent of 5% is 20, and 5% plus a length of 10 is 30. Hanging and plain
// indents are measured alike and differ only in the type returned.
used_style::used_indent used_text_indent(const css::style::style& s, double base) {
  const css::text::text_indent& ti = css::style::text_indent(s);
  auto amount = [&](const css::text::text_indent0& m) {
    return std::visit(
        [&](const auto& a) -> double {
          using T = std::decay_t<decltype(a)>;
          if constexpr (std::is_same_v<T, css::text::indent_percent>) return a.value * base / 100;
          else if constexpr (std::is_same_v<T, css::text::indent_length>) return a.value;
          else return a.percent * base / 100 + a.length;
        },
        m.v);
  };
  if (const auto* h = std::get_if<css::text::hanging>(&ti.v))
    return {used_style::indent_type::hanging, amount(h->measure)};
  return {used_style::indent_type::indent, amount(std::get<css::text::indent>(ti.v).measure)};
}

// Splits `rest` so that the two margins always add up to it. When both are given one has to yield:
// the right in left-to-right text, the left in right-to-left. With `rest` 100, left 30 and right
// 60 the results are 30 and 70, or 40 and 60. Neither given returns empty, and the caller chooses
// the split.
std::optional<std::pair<double, double>> share_given_margins(std::optional<double> left,
                                                             std::optional<double> right, box::direction direction,
                                                             double rest) {
  if (left && right && direction == box::direction::rtl) return std::pair{rest - *right, *right};
  if (left) return std::pair{*left, rest - *left};
  if (right) return std::pair{rest - *right, *right};
  return std::nullopt;
}

// Solves margins, borders, paddings and width to fill the container exactly. Without a width, the
// width takes what is left: container 500, borders and paddings 20, margins 10 and 30 give 440.
// With one, the margins absorb the difference.
used_style_ptr inflow_width_rule(const css::style::style& s, bool right_page, box::direction direction,
                                 std::optional<double> width, const used_style_ptr& used, double container_width,
                                 double margin_base) {
  const double b = used_style::horizontal_borders_and_padding(*used);
  std::optional<double> l = left_margin_maybe(s, right_page, margin_base);
  std::optional<double> r = right_margin_maybe(s, right_page, margin_base);
  if (!width) {
    const double left = l.value_or(0), right = r.value_or(0);
    return with_width_and_margins(used, left, right, container_width - b - left - right);
  }
  const double w = *width;
  // Has to come before the split: two `auto` margins would otherwise each take half of a negative
  // rest and pull the box out past its start edge. Container 300, width 320, borders and paddings
  // 20 and both margins `auto` give 0 and -40 in left-to-right text.
  if (container_width < b + w + l.value_or(0) + r.value_or(0)) {
    // Overflowing: `auto` margins give way to nothing.
    l = l.value_or(0);
    r = r.value_or(0);
  }
  const double t = container_width - w - b;
  // Two `auto` margins that fit are halved, which centres the box: with 200 left over each gets
  // 100.
  const auto [left, right] = share_given_margins(l, r, direction, t).value_or(std::pair{t * 0.5, t * 0.5});
  return with_width_and_margins(used, left, right, w);
}

// Margins are fixed first, `auto` counting as 0, and do not take up leftover space as they do in
// `inflow_width_rule`.
used_style_ptr shrink_to_fit_width_rule(const css::style::style& s, bool right_page, std::optional<double> width,
                                        std::optional<double> prev_frag_width, const used_style_ptr& used,
                                        double container_width, double margin_base, const outer_widths& measure) {
  const double left = left_margin_value(s, right_page, margin_base);
  const double right = right_margin_value(s, right_page, margin_base);
  double w;
  if (width) {
    w = *width;
  } else if (prev_frag_width) {
    // A box continued from an earlier fragment keeps that fragment's width; measuring what remains
    // of its content could give another.
    w = *prev_frag_width;
  } else {
    // The measured widths are outer ones, so the clamp is against the whole container and margins,
    // borders and paddings come off afterwards. Minimum 120, maximum 400, container 300 and 40 of
    // extras give 260.
    const auto [mn, mx] = measure(container_width);
    w = std::min(mx, std::max(mn, container_width)) - (used_style::horizontal_borders_and_padding(*used) + left + right);
  }
  return with_width_and_margins(used, left, right, w);
}

// No free space is shared out here: `auto` margins become 0, and a missing width becomes 0 too.
used_style_ptr flex_item_width_rule(const css::style::style& s, bool right_page, std::optional<double> width,
                                    const used_style_ptr& used, double margin_base) {
  return with_width_and_margins(used, left_margin_value(s, right_page, margin_base),
                                right_margin_value(s, right_page, margin_base), width.value_or(0));
}

// `f` is the content width that fits between the margins, with `auto` as 0. If both margins are
// given they stand as they are, even when the box does not fill the column.
used_style_ptr width_flex_col_item_rules(const css::style::style& s, bool right_page, box::direction direction,
                                         std::optional<double> width, const used_style_ptr& used,
                                         double column_width, const content_widths& measure) {
  const double b = used_style::horizontal_borders_and_padding(*used);
  const std::optional<double> l = left_margin_maybe(s, right_page, column_width);
  const std::optional<double> r = right_margin_maybe(s, right_page, column_width);
  double left = l.value_or(0), right = r.value_or(0);
  const double f = column_width - b - left - right;
  double w;
  if (width) {
    w = *width;
  } else {
    // Content widths are compared with `f`, which already excludes the extras, so nothing is
    // subtracted after. Minimum 100, maximum 250 and `f` 350 give 250.
    const auto [mn, mx] = measure();
    w = std::min(mx, std::max(mn, f));
  }
  if (!l || !r) {
    // Room left goes to the `auto` margins: column 400, borders and paddings 20, right margin 30
    // and width 200 leave 150 for an `auto` left one. With none left, the end side by direction
    // takes the difference, even if that margin was given.
    const double g = f - w;
    if (g > 0) {
      if (!l && !r) left = right = g * 0.5;
      else if (!l) left = g;
      else right = g;
    } else if (direction == box::direction::rtl) {
      left = column_width - w - b - right;
    } else {
      right = column_width - w - b - left;
    }
  }
  return with_width_and_margins(used, left, right, w);
}

std::optional<double> specified_width(const css::style::style& s, const used_style::used_style& used,
                                      double width_base, const content_widths& measure) {
  // `auto` leaves before any resolving, so an empty result tells the width rules to work the width
  // out themselves.
  if (std::holds_alternative<box::width_auto>(s.width)) return std::nullopt;
  return limit_value(s.width, s, horizontal_edges(used), width_base, measure);
}

width_limits width_limits_of(const css::style::style& s, const used_style::used_style& used, double width_base,
                             const content_widths& measure) {
  const resolve::edges e = horizontal_edges(used);
  return {limit_value(css::style::min_width(s), s, e, width_base, measure).value_or(0),
          limit_value(css::style::max_width(s), s, e, width_base, measure)};
}

// `rerun` should apply the same width rule with the given width, since margins depend on it and
// patching the width alone would leave them stale. The minimum wins over a smaller maximum:
// tentative 500, minimum 300 and maximum 200 rerun with 300. A width equal to a limit is kept.
used_style_ptr apply_width_limits(const used_style_ptr& tentative, const width_limits& l,
                                  const std::function<used_style_ptr(double)>& rerun) {
  const double t = tentative->used_width;
  if (l.min > t) return rerun(l.min);
  if (l.max && t > *l.max) return rerun(std::max(l.min, *l.max));
  return tentative;
}

used_style_ptr height_rules(const std::optional<box_rules_abs::static_y>& absolute,
                            std::optional<double> height_base, const css::style::style& s, const used_style_ptr& used,
                            double margin_base, bool replaced) {
  const resolve::edges e = vertical_edges(*used);
  // A height already on the used style takes precedence over the one in the style, and is not put
  // through box-sizing again.
  std::optional<double> h = used->used_height;
  if (!h) {
    if (const auto r = resolve_height(s, height_base)) h = resolve::box_sizing_adjust(s, e, *r);
  }
  const used_style_ptr u = box_rules_abs::height_absolute_rules(absolute, height_base, h, s, used, margin_base);
  // Replaced boxes leave before the minimum and maximum are applied.
  if (replaced) return u;
  const double n = resolve::box_sizing_adjust(s, e, resolve_min_height(s, height_base));
  std::optional<double> x = resolve_max_height(s, height_base);
  if (x) x = resolve::box_sizing_adjust(s, e, *x);
  if (u->used_height) {
    // Solved again from `used`, not from `u`, so offsets and margins worked out for the rejected
    // height do not feed into the new one.
    if (n > *u->used_height) return box_rules_abs::height_absolute_rules(absolute, height_base, n, s, used, margin_base);
    if (x && *u->used_height > *x)
      return box_rules_abs::height_absolute_rules(absolute, height_base, std::max(n, *x), s, used, margin_base);
    return u;
  }
  // The height is still open, so the limits are recorded on the used style in content terms for
  // whoever settles it later.
  return used_memo::derived(used_memo::step::height_limits, u, {n, x}, [&] {
    return used_style::canonical_used_style(used_style::set_used_max_height(used_style::set_used_min_height(u, n), x));
  });
}

}  // namespace zelvar::pack::box_rules
