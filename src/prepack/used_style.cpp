/*
 * Builds, compares, hashes, slices and measures used styles, which are shared as pointers to const
 * records. The make_ builders, borders_only_used_style and slice_inline_side end in the canonical
 * table, so equal results can share one pointer. The writers and the block slices instead copy the
 * record, change the copy and return it outside the table; canonical_used_style brings such a
 * record back in. Margins and offsets have an empty form and a four-sided form, and the two forms
 * are unequal even when all four sides are zero. The hash and the ordering must therefore change
 * together.
 */
#include "prepack/used_style.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "base/canon.h"
#include "base/float_util.h"
#include "css/style/style_hash.h"

namespace zelvar::used_style {

namespace {

namespace box = css::box;
using float_util::compare;

std::weak_ordering compare_maybe(const std::optional<double>& a, const std::optional<double>& b) {
  // An absent value sorts before a present one, so no height comes before a height of 0. This is
  // the reverse of used_size, where the unknown size sorts last.
  if (a.has_value() != b.has_value()) return a.has_value() ? std::weak_ordering::greater : std::weak_ordering::less;
  // Both are present or both absent by now, so testing one is enough before reading the two.
  return a ? compare(*a, *b) : std::weak_ordering::equivalent;
}

// Falls back on == and < for a type that has no three-way comparison of its own, so colours,
// layers and borders can all be ordered through it.
template <class T>
std::weak_ordering weak(const T& a, const T& b) {
  return std::compare_weak_order_fallback(a, b);
}

// Numbers equal in the records' float order hash alike: both zeros one way,
// every NaN one way.
std::size_t number_bits(double d) {
  // 0 and -0 are equal but differ in their sign bit, so hashing the raw bits would part two equal
  // records.
  if (d == 0) return 0;
  // NaN is the one value unequal to itself. The marker 1 is also the bit pattern of the smallest
  // subnormal number; such a clash only makes two hashes equal, and the equality test still tells
  // the records apart.
  if (d != d) return 1;
  return std::bit_cast<std::uint64_t>(d);
}

// Starts from the index of the alternative, so the same numbers in two kinds of colour give
// different seeds. An alternative without floats() adds nothing more: two such colours of one kind
// hash alike and are left to the equality test.
std::size_t color_bits(const css::color::color& c) {
  std::size_t h = c.v.index();
  std::visit(
      [&h](const auto& alt) {
        if constexpr (requires { alt.floats(); })
          for (double f : alt.floats()) h = canon::detail::mix(h, number_bits(f));
      },
      c.v);
  return h;
}

}  // namespace

// Equal used styles hash alike, so the canonical table finds a record by one
// hash and one equality test where an ordered table compared whole records
// at every level. Background layers count only by their number. This file
// is the only one that canonicalises used styles, so the table is one.
std::size_t canon_hash(const used_style& u) {
  using canon::detail::mix;
  // Each field mixed in here is also compared by the ordering of used_style. A hashed field that
  // the comparison ignored would give equal styles different hashes, and the table would then keep
  // both.
  std::size_t h = mix(color_bits(u.used_background_color), u.background_image.size());
  h = mix(h, box::canon_hash(u.used_borders));
  for (double d : {u.used_padding_top, u.used_padding_right, u.used_padding_bottom, u.used_padding_left})
    h = mix(h, number_bits(d));
  // The form goes in before the sides. The empty form and a record of four zeros may hash apart
  // because the variant's comparison already holds them unequal.
  h = mix(h, u.used_margins.index());
  if (const auto* m = std::get_if<four_used_margins>(&u.used_margins))
    for (double d : {m->used_margin_top0, m->used_margin_right0, m->used_margin_bottom0, m->used_margin_left0})
      h = mix(h, number_bits(d));
  h = mix(h, u.used_offsets.index());
  // An absent value is mixed in as 2, since number_bits gives 0 for a zero and 1 for a NaN; no
  // height and a height of 0 thus go in differently.
  const auto maybe = [&h](const std::optional<double>& d) { h = mix(h, d ? number_bits(*d) : 2); };
  if (const auto* o = std::get_if<four_used_offsets>(&u.used_offsets)) {
    maybe(o->used_top0);
    h = mix(h, number_bits(o->used_right0));
    maybe(o->used_bottom0);
    h = mix(h, number_bits(o->used_left0));
  }
  h = mix(h, number_bits(u.used_width));
  maybe(u.used_height);
  h = mix(h, number_bits(u.used_min_height));
  maybe(u.used_max_height);
  return h;
}

namespace {

// Takes over the finished record and may hand back an older pointer to an equal one, so callers
// must use the result and not count on a new object.
used_style_ptr canonical(used_style u) {
  return canon::canonicalize<used_style>(std::make_shared<const used_style>(std::move(u)));
}

// The background as painted: nothing at all while the computed background
// is the initial one. The record's flag alone cannot tell: the initial
// style and every computed background leave it false, so the record itself
// is compared with the initial style's (an identity test for canonical
// styles).
bool background_is_initial(const css::style::style& s) {
  return s.background->used_background_is_initial || s.background == css::style::initial_style()->background;
}

void set_background(used_style& u, const css::style::style& s, const std::vector<prepack::bg>& layers) {
  // On this return the layers passed in are dropped and the record keeps the colour and layers it
  // already had, so what it was started from matters: a default record in one builder, the zero
  // style in another.
  if (background_is_initial(s)) return;
  u.used_background_color = css::style::background_color(s);
  u.background_image = layers;
}

void set_paddings(used_style& u, double top, double right, double bottom, double left) {
  u.used_padding_top = top;
  u.used_padding_right = right;
  u.used_padding_bottom = bottom;
  u.used_padding_left = left;
}

// Reads either form as four numbers. The empty form becomes a default record, so the sums and
// readers below need no case of their own for it.
four_used_margins four(const used_margins& m) {
  if (const auto* f = std::get_if<four_used_margins>(&m)) return *f;
  return {};
}

// The common path of the writers: other holders of the old pointer see no change, because only a
// copy is edited. The result is not looked up in the canonical table, so a chain of writers costs
// a copy per step but no hashing, and two equal results can be different objects.
template <class F>
used_style_ptr changed(const used_style_ptr& u, F&& change) {
  used_style copy = *u;
  change(copy);
  return std::make_shared<const used_style>(std::move(copy));
}

box::radius zero_radius() { return box::radius{box::radius_length{0}, box::radius_length{0}}; }

bool radius_zero(const box::radius& r) { return box::radius_is_zero(r); }

}  // namespace

std::weak_ordering operator<=>(const four_used_margins& a, const four_used_margins& b) {
  const double x[] = {a.used_margin_top0, a.used_margin_right0, a.used_margin_bottom0, a.used_margin_left0};
  const double y[] = {b.used_margin_top0, b.used_margin_right0, b.used_margin_bottom0, b.used_margin_left0};
  return compare(x, y);
}

std::weak_ordering operator<=>(const four_used_offsets& a, const four_used_offsets& b) {
  // Top and bottom may be absent while right and left are plain numbers, so the sides are compared
  // one by one and not as an array of four like the margins.
  if (auto c = compare_maybe(a.used_top0, b.used_top0); c != 0) return c;
  if (auto c = compare(a.used_right0, b.used_right0); c != 0) return c;
  if (auto c = compare_maybe(a.used_bottom0, b.used_bottom0); c != 0) return c;
  return compare(a.used_left0, b.used_left0);
}

std::weak_ordering operator<=>(const used_indent& a, const used_indent& b) {
  // The type decides before the amount: an indent of 40 sorts before a hanging indent of 10.
  if (auto c = a.indent_type <=> b.indent_type; c != 0) return c;
  return compare(a.indent_amount, b.indent_amount);
}

std::weak_ordering operator<=>(const used_style& a, const used_style& b) {
  if (auto c = weak(a.used_background_color, b.used_background_color); c != 0) return c;
  if (auto c = weak(a.background_image, b.background_image); c != 0) return c;
  if (auto c = weak(a.used_borders, b.used_borders); c != 0) return c;
  const double pa[] = {a.used_padding_top, a.used_padding_right, a.used_padding_bottom, a.used_padding_left};
  const double pb[] = {b.used_padding_top, b.used_padding_right, b.used_padding_bottom, b.used_padding_left};
  if (auto c = compare(pa, pb); c != 0) return c;
  // The variant compares its form first, and the empty form is the first alternative, so it sorts
  // before any four-sided record, even one with negative margins.
  if (auto c = a.used_margins <=> b.used_margins; c != 0) return c;
  if (auto c = a.used_offsets <=> b.used_offsets; c != 0) return c;
  if (auto c = compare(a.used_width, b.used_width); c != 0) return c;
  if (auto c = compare_maybe(a.used_height, b.used_height); c != 0) return c;
  if (auto c = compare(a.used_min_height, b.used_min_height); c != 0) return c;
  return compare_maybe(a.used_max_height, b.used_max_height);
}

// Equal pointers settle the question at once; otherwise the fields are compared, which records
// straight from the writers need. Neither pointer may be null unless both are.
bool used_style_equal(const used_style_ptr& a, const used_style_ptr& b) { return a == b || *a == *b; }

std::weak_ordering compare_used_style(const used_style_ptr& a, const used_style_ptr& b) {
  if (a == b) return std::weak_ordering::equivalent;
  return *a <=> *b;
}

// Built on the first call and shared from then on. It does not pass through the canonical table,
// so a canonical style with the same fields may be a different object: compare with
// used_style_equal, not by pointer.
const used_style_ptr& zero_used_style() {
  static const used_style_ptr z = [] {
    used_style u;
    auto& b = u.used_borders;
    for (auto* r : {&b.borders_border_top_left_radius, &b.borders_border_top_right_radius,
                    &b.borders_border_bottom_left_radius, &b.borders_border_bottom_right_radius})
      *r = zero_radius();
    for (auto* c : {&b.borders_border_top_color, &b.borders_border_right_color, &b.borders_border_bottom_color,
                    &b.borders_border_left_color})
      *c = css::style::black();
    return std::make_shared<const used_style>(std::move(u));
  }();
  return z;
}

// ---- Builders ----

used_style_ptr make_used_style(const css::style::style& s, const used_margins& m, const paddings& p,
                               const std::vector<prepack::bg>& layers) {
  return make_used_style_with_paddings(s, m, layers, p.top, p.right, p.bottom, p.left);
}

// Offsets, width and the height fields keep their defaults here. Setting them later through a
// writer gives a record outside the canonical table.
used_style_ptr make_used_style_with_paddings(const css::style::style& s, const used_margins& m,
                                             const std::vector<prepack::bg>& layers, double top, double right,
                                             double bottom, double left) {
  used_style u;
  set_background(u, s, layers);
  u.used_borders = *s.borders;
  set_paddings(u, top, right, bottom, left);
  u.used_margins = m;
  return canonical(std::move(u));
}

used_style_ptr borders_only_used_style(const css::style::style& s) {
  used_style u = *zero_used_style();
  // The empty list means that a computed background brings its colour but no layers. Paddings and
  // margins stay those of the zero style.
  set_background(u, s, {});
  u.used_borders = *s.borders;
  return canonical(std::move(u));
}

used_style_ptr make_explicit_used_style(const box::borders& b, const css::color::color& background,
                                        const std::vector<prepack::bg>& layers, double top, double right,
                                        double bottom, double left) {
  used_style u;
  // Colour and layers are taken as given: with no computed style at hand, the test for an initial
  // background does not apply. Margins stay at their default.
  u.used_background_color = background;
  u.background_image = layers;
  u.used_borders = b;
  set_paddings(u, top, right, bottom, left);
  return canonical(std::move(u));
}

// For records that came from a writer or a block slice. The returned pointer has to replace the
// one passed in, as it may belong to an equal record stored earlier.
used_style_ptr canonical_used_style(used_style_ptr u) { return canon::canonicalize<used_style>(std::move(u)); }

std::shared_ptr<const box::borders> canonical_borders(const box::borders& b) {
  return canon::canonicalize<box::borders>(std::make_shared<const box::borders>(b));
}

// ---- Margins and offsets ----

used_margins make_used_margins(double top, double right, double bottom, double left) {
  // -0 == 0 holds; a NaN side is not zero and keeps the record.
  if (top == 0 && right == 0 && bottom == 0 && left == 0) return no_used_margins{};
  return four_used_margins{top, right, bottom, left};
}

namespace {
// Two sides replaced; from the empty form, two empty values stay empty and
// anything else starts a record whose other sides are empty.
template <class None, class Four, class V>
std::variant<None, Four> set_two_sides(const std::variant<None, Four>& x, V Four::*side_a, V a, V Four::*side_b, V b,
                                       bool both_empty) {
  // Only an input in the empty form can come out empty. A record with top 5, bottom 5 and sides 0,
  // set to 0 and 0, stays a record of four zeros.
  if (std::holds_alternative<None>(x) && both_empty) return x;
  Four f;
  // Carries over the two sides that are not being set; without this, setting the vertical margins
  // would reset the horizontal ones.
  if (const auto* old = std::get_if<Four>(&x)) f = *old;
  f.*side_a = a;
  f.*side_b = b;
  return f;
}
}  // namespace

used_margins set_vertical_used_margins(const used_margins& m, double top, double bottom) {
  return set_two_sides(m, &four_used_margins::used_margin_top0, top, &four_used_margins::used_margin_bottom0, bottom,
                       top == 0 && bottom == 0);
}

// Takes left before right, whereas make_used_margins takes right second and left last. All are
// doubles, so a swapped pair would compile.
used_margins set_horizontal_used_margins(const used_margins& m, double left, double right) {
  return set_two_sides(m, &four_used_margins::used_margin_left0, left, &four_used_margins::used_margin_right0, right,
                       left == 0 && right == 0);
}

// Empty means absent here, not zero: a top of 0 with no bottom starts a record, because an offset
// of 0 is a real position while no offset is not.
used_offsets set_vertical_used_offsets(const used_offsets& o, std::optional<double> top,
                                       std::optional<double> bottom) {
  return set_two_sides(o, &four_used_offsets::used_top0, top, &four_used_offsets::used_bottom0, bottom,
                       !top && !bottom);
}

// Left and right have no absent state, so 0 stands for empty, matching the readers, which give 0
// for the empty form.
used_offsets set_horizontal_used_offsets(const used_offsets& o, double left, double right) {
  return set_two_sides(o, &four_used_offsets::used_left0, left, &four_used_offsets::used_right0, right,
                       left == 0 && right == 0);
}

// ---- Slicing ----

namespace {

enum class side { top, right, bottom, left };

// Pointers into one used_style, so that checking and cutting need no switch over the sides. They
// hold only while that record lives and its margins keep their form; assigning used_margins
// another form leaves the margin pointer dangling.
struct side_refs {
  double* margin;  // null without margins
  double* padding;
  double* border_width;
  box::radius* radius_a;
  box::radius* radius_b;
};

// Each side comes with the radii of the corners at both its ends, so neighbouring sides share one:
// the top left radius belongs to top and to left. Cutting the top therefore squares the upper
// corners of the left and right sides too.
side_refs refs(used_style& u, side s) {
  auto* m = std::get_if<four_used_margins>(&u.used_margins);
  auto& b = u.used_borders;
  switch (s) {
    case side::top:
      return {m ? &m->used_margin_top0 : nullptr, &u.used_padding_top, &b.borders_border_top_width.value,
              &b.borders_border_top_left_radius, &b.borders_border_top_right_radius};
    case side::right:
      return {m ? &m->used_margin_right0 : nullptr, &u.used_padding_right, &b.borders_border_right_width.value,
              &b.borders_border_top_right_radius, &b.borders_border_bottom_right_radius};
    case side::bottom:
      return {m ? &m->used_margin_bottom0 : nullptr, &u.used_padding_bottom, &b.borders_border_bottom_width.value,
              &b.borders_border_bottom_left_radius, &b.borders_border_bottom_right_radius};
    default:
      return {m ? &m->used_margin_left0 : nullptr, &u.used_padding_left, &b.borders_border_left_width.value,
              &b.borders_border_top_left_radius, &b.borders_border_bottom_left_radius};
  }
}

// The radii count as well: a side without margin, padding or border width still has something to
// cut while one of its corners is rounded.
bool nothing_to_cut(const side_refs& r) {
  return (!r.margin || *r.margin == 0) && *r.padding == 0 && *r.border_width == 0 && radius_zero(*r.radius_a) &&
         radius_zero(*r.radius_b);
}

// Of the border only the width and the two radii are reset; its colour stays. Margins in the empty
// form have no field to write and are left alone.
void cut(const side_refs& r) {
  if (r.margin) *r.margin = 0;
  *r.padding = 0;
  *r.border_width = 0;
  *r.radius_a = zero_radius();
  *r.radius_b = zero_radius();
}

// Block slices drop the margin record once only zeros are left.
used_style_ptr slice_block(const used_style_ptr& u, side s) {
  used_style copy = *u;
  cut(refs(copy, s));
  // The four values are passed by value and the new margins are complete before the assignment, so
  // reading them out of the variant being replaced is sound. With margins 0, 0, 8, 0, cutting the
  // bottom leaves four zeros, and the result is the empty form.
  if (const auto* f = std::get_if<four_used_margins>(&copy.used_margins))
    copy.used_margins = make_used_margins(f->used_margin_top0, f->used_margin_right0, f->used_margin_bottom0,
                                          f->used_margin_left0);
  return std::make_shared<const used_style>(std::move(copy));
}

}  // namespace

used_style_ptr slice_inline_side(box::direction direction, bool cut_at_end, const used_style_ptr& u) {
  // The end is on the right in ltr and on the left otherwise. Cutting the end in ltr compares true
  // with true and picks right; cutting the end in rtl compares false with true and picks left;
  // cutting the start in rtl compares false with false and picks right.
  const bool right = (direction == box::direction::ltr) == cut_at_end;
  const side s = right ? side::right : side::left;
  used_style copy = *u;
  const side_refs r = refs(copy, s);
  // Handing back the same pointer spares a hash and a lookup and lets callers see by identity that
  // nothing changed. It also means that a style from outside the table stays outside it.
  if (nothing_to_cut(r)) return u;
  cut(r);
  return canonical(std::move(copy));
}

// Block slices return a new record even when the side was already bare, so an unchanged pointer
// cannot be expected as it can from slice_inline_side.
used_style_ptr slice_bottom(const used_style_ptr& u) { return slice_block(u, side::bottom); }
used_style_ptr slice_top(const used_style_ptr& u) { return slice_block(u, side::top); }

// ---- Geometry ----

box_rect border_box_to_padding_box(const used_style& u, const box_rect& r) {
  // y is the top edge and grows upwards, so moving inwards lowers it. With borders of 2 on every
  // side, a box at x 10, y 700, 200 wide and 100 high becomes x 12, y 698, 196 wide and 96 high.
  // Nothing is clamped, so borders wider than the box give a negative size.
  return {r.x + border_left_width(u), r.y - border_top_width(u), r.width - horizontal_border_widths(u.used_borders),
          r.height - vertical_border_widths(u.used_borders)};
}

box_rect border_box_to_content_box(const used_style& u, const box_rect& r) {
  return {r.x + border_left_width(u) + u.used_padding_left, r.y - border_top_width(u) - u.used_padding_top,
          r.width - horizontal_borders_and_padding(u), r.height - vertical_borders_and_padding(u)};
}

box_rect content_box_to_border_box(const used_style& u, const box_rect& r) {
  // Undoes border_box_to_content_box, apart from float rounding, as long as both use the same
  // style; every sign is the opposite one.
  return {r.x - border_left_width(u) - u.used_padding_left, r.y + border_top_width(u) + u.used_padding_top,
          r.width + horizontal_borders_and_padding(u), r.height + vertical_borders_and_padding(u)};
}

std::pair<double, double> content_start_and_width(const used_style& u, double x, double width) {
  // The width given is that of the border box and shrinks to the content: with padding 5 and
  // border 1 on each side, x 10 and width 200 give 16 and 188.
  return {x + u.used_padding_left + border_left_width(u), width - horizontal_borders_and_padding(u)};
}

std::pair<double, double> content_offset_and_vertical_extent(const used_style& u, double y, double height) {
  // Unlike the horizontal pair, this takes a content height and grows it to the border box, and y
  // increases towards the content. With padding 5 and border 1 on each side, y 10 and height 50
  // give 16 and 62.
  return {y + u.used_padding_top + border_top_width(u), height + vertical_borders_and_padding(u)};
}

// ---- Sums ----

double horizontal_paddings(const used_style& u) { return u.used_padding_left + u.used_padding_right; }
double vertical_paddings(const used_style& u) { return u.used_padding_top + u.used_padding_bottom; }
double horizontal_border_widths(const box::borders& b) { return borders_left_width(b) + borders_right_width(b); }
double vertical_border_widths(const box::borders& b) { return borders_top_width(b) + borders_bottom_width(b); }
double horizontal_borders_and_padding(const used_style& u) {
  return horizontal_paddings(u) + horizontal_border_widths(u.used_borders);
}
double vertical_borders_and_padding(const used_style& u) {
  return vertical_paddings(u) + vertical_border_widths(u.used_borders);
}
double used_margins_horizontal(const used_margins& m) {
  // The sides are added as they stand, so a negative margin reduces the sum, and every total built
  // on it.
  const auto f = four(m);
  return f.used_margin_left0 + f.used_margin_right0;
}
double used_margins_vertical(const used_margins& m) {
  const auto f = four(m);
  return f.used_margin_top0 + f.used_margin_bottom0;
}
double used_margins_bottom(const used_margins& m) { return four(m).used_margin_bottom0; }
double horizontal_margins(const used_style& u) { return used_margins_horizontal(u.used_margins); }
double vertical_margins(const used_style& u) { return used_margins_vertical(u.used_margins); }
double horizontal_margins_borders_padding(const used_style& u) {
  return horizontal_borders_and_padding(u) + horizontal_margins(u);
}
double vertical_margins_borders_padding(const used_style& u) {
  return vertical_borders_and_padding(u) + vertical_margins(u);
}
// used_width is the content width. A width of 100 with padding 10, border 1 and margin 5 on each
// side gives a border box of 122 and a margin box of 132.
double border_box_width(const used_style& u) { return u.used_width + horizontal_borders_and_padding(u); }
double margin_box_width(const used_style& u) { return border_box_width(u) + horizontal_margins(u); }
// The distance from the outer margin edge to the content. Together with right_edge_width and
// used_width it adds up to margin_box_width.
double left_edge_width(const used_style& u) { return used_margin_left(u) + border_left_width(u) + u.used_padding_left; }
double right_edge_width(const used_style& u) {
  return used_margin_right(u) + border_right_width(u) + u.used_padding_right;
}
double top_edge_height(const used_style& u) { return used_margin_top(u) + border_top_width(u) + u.used_padding_top; }
double bottom_edge_height(const used_style& u) {
  return used_margin_bottom(u) + border_bottom_width(u) + u.used_padding_bottom;
}

double clamp_height(const used_style& u, double height) {
  // The maximum is applied first so that the minimum wins when they conflict: height 100 with
  // maximum 50 and minimum 80 goes to 50, then to 80. An absent maximum sets no upper limit.
  if (u.used_max_height) height = std::min(height, *u.used_max_height);
  return std::max(height, u.used_min_height);
}

// ---- Readers ----

double used_margin_top(const used_style& u) { return four(u.used_margins).used_margin_top0; }
double used_margin_right(const used_style& u) { return four(u.used_margins).used_margin_right0; }
double used_margin_bottom(const used_style& u) { return four(u.used_margins).used_margin_bottom0; }
double used_margin_left(const used_style& u) { return four(u.used_margins).used_margin_left0; }

std::optional<double> used_offset_top(const used_style& u) {
  // No value can mean the empty form or a record without a top; callers cannot tell the two apart.
  const auto* f = std::get_if<four_used_offsets>(&u.used_offsets);
  return f ? f->used_top0 : std::nullopt;
}
std::optional<double> used_offset_bottom(const used_style& u) {
  const auto* f = std::get_if<four_used_offsets>(&u.used_offsets);
  return f ? f->used_bottom0 : std::nullopt;
}
double used_offset_left(const used_style& u) {
  // The empty form reads as 0, so here, unlike for top and bottom, an unset offset looks the same
  // as an offset of 0.
  const auto* f = std::get_if<four_used_offsets>(&u.used_offsets);
  return f ? f->used_left0 : 0;
}
double used_offset_right(const used_style& u) {
  const auto* f = std::get_if<four_used_offsets>(&u.used_offsets);
  return f ? f->used_right0 : 0;
}

// ---- Writers ----

used_style_ptr set_used_background_color(const used_style_ptr& u, const css::color::color& c) {
  // Writes the colour whatever the computed background is; the test in set_background applies only
  // while a style is being built.
  return changed(u, [&](used_style& x) { x.used_background_color = c; });
}
used_style_ptr set_background_image(const used_style_ptr& u, std::vector<prepack::bg> layers) {
  // The list came in by value and the change runs exactly once, so it can be moved into the copy.
  return changed(u, [&](used_style& x) { x.background_image = std::move(layers); });
}
used_style_ptr set_used_borders(const used_style_ptr& u, const box::borders& b) {
  return changed(u, [&](used_style& x) { x.used_borders = b; });
}
used_style_ptr set_used_padding_top(const used_style_ptr& u, double v) {
  return changed(u, [&](used_style& x) { x.used_padding_top = v; });
}
used_style_ptr set_used_padding_right(const used_style_ptr& u, double v) {
  return changed(u, [&](used_style& x) { x.used_padding_right = v; });
}
used_style_ptr set_used_padding_bottom(const used_style_ptr& u, double v) {
  return changed(u, [&](used_style& x) { x.used_padding_bottom = v; });
}
used_style_ptr set_used_padding_left(const used_style_ptr& u, double v) {
  return changed(u, [&](used_style& x) { x.used_padding_left = v; });
}
used_style_ptr set_used_margins(const used_style_ptr& u, const used_margins& m) {
  // Stored in the form given: four zeros stay a four-sided record unless the caller made the value
  // with make_used_margins.
  return changed(u, [&](used_style& x) { x.used_margins = m; });
}
used_style_ptr set_used_offsets(const used_style_ptr& u, const used_offsets& o) {
  return changed(u, [&](used_style& x) { x.used_offsets = o; });
}
used_style_ptr set_used_width(const used_style_ptr& u, double v) {
  return changed(u, [&](used_style& x) { x.used_width = v; });
}
used_style_ptr set_used_height(const used_style_ptr& u, std::optional<double> v) {
  // Passing no value makes the height absent again, which is not the same as setting it to 0.
  return changed(u, [&](used_style& x) { x.used_height = v; });
}
used_style_ptr set_used_min_height(const used_style_ptr& u, double v) {
  // Not checked against the maximum; clamp_height settles a conflict when a height is read through
  // it.
  return changed(u, [&](used_style& x) { x.used_min_height = v; });
}
used_style_ptr set_used_max_height(const used_style_ptr& u, std::optional<double> v) {
  return changed(u, [&](used_style& x) { x.used_max_height = v; });
}
used_style_ptr update_used_min_height(const used_style_ptr& u, double v) {
  // An unchanged minimum returns the same pointer, which saves the copy and keeps a canonical
  // style canonical.
  if (float_util::equal(u->used_min_height, v)) return u;
  return set_used_min_height(u, v);
}

}  // namespace zelvar::used_style
