#pragma once
// The used style of a box: what layout resolved of its computed style, in
// points: the background as painted, the borders with resolved widths, the
// four paddings, the margins and offsets when it has any, the used width
// and heights. Packed boxes hold one each and painting reads it back.
//
// A used style is immutable; a change makes a new record. The builders (and
// inline slicing) return the calling thread's canonical record, so boxes
// with equal decoration share one record and comparisons usually end at
// the identity test; the one-field writers and block slicing do not
// canonicalise. Rectangles have y growing upwards: the top edge is at y.
#include <compare>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "css/props/box.h"
#include "css/style/style.h"
#include "css/syntax/color.h"
#include "prepack/bg.h"
#include "prepack/used_indent.h"

namespace zelvar::used_style {

// ---- Margins and offsets ----

// Four zero margins.
struct no_used_margins {
  friend auto operator<=>(const no_used_margins&, const no_used_margins&) = default;
};
struct four_used_margins {
  double used_margin_top0 = 0, used_margin_right0 = 0, used_margin_bottom0 = 0, used_margin_left0 = 0;
  friend bool operator==(const four_used_margins& a, const four_used_margins& b) { return (a <=> b) == 0; }
  friend std::weak_ordering operator<=>(const four_used_margins& a, const four_used_margins& b);
};
using used_margins = std::variant<no_used_margins, four_used_margins>;

struct no_used_offsets {
  friend auto operator<=>(const no_used_offsets&, const no_used_offsets&) = default;
};
struct four_used_offsets {
  std::optional<double> used_top0;
  double used_right0 = 0;
  std::optional<double> used_bottom0;
  double used_left0 = 0;
  friend bool operator==(const four_used_offsets& a, const four_used_offsets& b) { return (a <=> b) == 0; }
  friend std::weak_ordering operator<=>(const four_used_offsets& a, const four_used_offsets& b);
};
using used_offsets = std::variant<no_used_offsets, four_used_offsets>;


// ---- The used style ----

struct paddings {
  double top = 0, right = 0, bottom = 0, left = 0;
};

struct used_style {
  css::color::color used_background_color = css::color::color{css::color::computed::transparent{}};
  std::vector<prepack::bg> background_image;
  css::box::borders used_borders;
  double used_padding_top = 0, used_padding_right = 0, used_padding_bottom = 0, used_padding_left = 0;
  ::zelvar::used_style::used_margins used_margins = no_used_margins{};
  ::zelvar::used_style::used_offsets used_offsets = no_used_offsets{};
  double used_width = 0;
  std::optional<double> used_height;
  double used_min_height = 0;
  std::optional<double> used_max_height;
  friend bool operator==(const used_style& a, const used_style& b) { return (a <=> b) == 0; }
  friend std::weak_ordering operator<=>(const used_style& a, const used_style& b);
};

using used_style_ptr = std::shared_ptr<const used_style>;

// Identity first, then the fields in order.
bool used_style_equal(const used_style_ptr& a, const used_style_ptr& b);
std::weak_ordering compare_used_style(const used_style_ptr& a, const used_style_ptr& b);

// Transparent, no layers, no borders (style none, width 0, black, square
// corners), no paddings, margins or offsets, width 0, no height.
const used_style_ptr& zero_used_style();

// ---- Builders (canonical) ----

// The background is transparent without layers when the computed
// background was never set, whatever layers are passed.
used_style_ptr make_used_style(const css::style::style& s, const used_margins& m, const paddings& p,
                               const std::vector<prepack::bg>& layers);
used_style_ptr make_used_style_with_paddings(const css::style::style& s, const used_margins& m,
                                             const std::vector<prepack::bg>& layers, double top, double right,
                                             double bottom, double left);
used_style_ptr borders_only_used_style(const css::style::style& s);
// The table code memoises this by its arguments (paddings to the bit):
// the record must depend on them alone.
used_style_ptr make_explicit_used_style(const css::box::borders& b, const css::color::color& background,
                                        const std::vector<prepack::bg>& layers, double top, double right,
                                        double bottom, double left);
used_style_ptr canonical_used_style(used_style_ptr u);
// The table code memoises this by the value of `b`: the record must
// depend on it alone.
std::shared_ptr<const css::box::borders> canonical_borders(const css::box::borders& b);

// ---- Margins and offsets ----

// no_used_margins for four exact zeros (-0 included).
used_margins make_used_margins(double top, double right, double bottom, double left);
// Two sides replaced, the other two kept; from no margins, two zeros stay
// no margins.
used_margins set_vertical_used_margins(const used_margins& m, double top, double bottom);
used_margins set_horizontal_used_margins(const used_margins& m, double left, double right);
used_offsets set_vertical_used_offsets(const used_offsets& o, std::optional<double> top,
                                       std::optional<double> bottom);
used_offsets set_horizontal_used_offsets(const used_offsets& o, double left, double right);

// ---- Slicing at a break ----

// The end side is the right one in left-to-right text. The cut side loses
// its margin, border width, corner radii and padding (its border colour and
// style stay); the very same record comes back when there was nothing to
// cut.
used_style_ptr slice_inline_side(css::box::direction direction, bool cut_at_end, const used_style_ptr& u);
// The same for the block direction, not canonical.
used_style_ptr slice_bottom(const used_style_ptr& u);
used_style_ptr slice_top(const used_style_ptr& u);

// ---- Geometry ----

struct box_rect {
  double x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const box_rect&, const box_rect&) = default;
};

box_rect border_box_to_padding_box(const used_style& u, const box_rect& r);
box_rect border_box_to_content_box(const used_style& u, const box_rect& r);
box_rect content_box_to_border_box(const used_style& u, const box_rect& r);
// (x + left padding and border, width less the horizontal ones).
std::pair<double, double> content_start_and_width(const used_style& u, double x, double width);
// (y + top padding and border, height plus the vertical paddings and
// borders).
std::pair<double, double> content_offset_and_vertical_extent(const used_style& u, double y, double height);

// ---- Sums (margins count 0 without margins) ----

double horizontal_borders_and_padding(const used_style& u);
double vertical_borders_and_padding(const used_style& u);
double horizontal_margins_borders_padding(const used_style& u);
double vertical_margins_borders_padding(const used_style& u);
double border_box_width(const used_style& u);
double margin_box_width(const used_style& u);
double left_edge_width(const used_style& u);
double right_edge_width(const used_style& u);
double top_edge_height(const used_style& u);
double bottom_edge_height(const used_style& u);
double horizontal_margins(const used_style& u);
double vertical_margins(const used_style& u);
double used_margins_horizontal(const used_margins& m);
double used_margins_vertical(const used_margins& m);
double used_margins_bottom(const used_margins& m);
double vertical_paddings(const used_style& u);
double horizontal_paddings(const used_style& u);
double vertical_border_widths(const css::box::borders& b);
double horizontal_border_widths(const css::box::borders& b);
// Limited to the maximum when there is one, then raised to the minimum.
double clamp_height(const used_style& u, double height);

// ---- Readers per side ----

double used_margin_top(const used_style& u);
double used_margin_right(const used_style& u);
double used_margin_bottom(const used_style& u);
double used_margin_left(const used_style& u);
std::optional<double> used_offset_top(const used_style& u);
std::optional<double> used_offset_bottom(const used_style& u);
double used_offset_left(const used_style& u);
double used_offset_right(const used_style& u);
inline double borders_top_width(const css::box::borders& b) { return b.borders_border_top_width.value; }
inline double borders_right_width(const css::box::borders& b) { return b.borders_border_right_width.value; }
inline double borders_bottom_width(const css::box::borders& b) { return b.borders_border_bottom_width.value; }
inline double borders_left_width(const css::box::borders& b) { return b.borders_border_left_width.value; }
inline double border_top_width(const used_style& u) { return borders_top_width(u.used_borders); }
inline double border_right_width(const used_style& u) { return borders_right_width(u.used_borders); }
inline double border_bottom_width(const used_style& u) { return borders_bottom_width(u.used_borders); }
inline double border_left_width(const used_style& u) { return borders_left_width(u.used_borders); }

// ---- Writers: a copy with one field replaced, not canonical ----

used_style_ptr set_used_background_color(const used_style_ptr& u, const css::color::color& c);
used_style_ptr set_background_image(const used_style_ptr& u, std::vector<prepack::bg> layers);
used_style_ptr set_used_borders(const used_style_ptr& u, const css::box::borders& b);
used_style_ptr set_used_padding_top(const used_style_ptr& u, double v);
used_style_ptr set_used_padding_right(const used_style_ptr& u, double v);
used_style_ptr set_used_padding_bottom(const used_style_ptr& u, double v);
used_style_ptr set_used_padding_left(const used_style_ptr& u, double v);
used_style_ptr set_used_margins(const used_style_ptr& u, const used_margins& m);
used_style_ptr set_used_offsets(const used_style_ptr& u, const used_offsets& o);
used_style_ptr set_used_width(const used_style_ptr& u, double v);
used_style_ptr set_used_height(const used_style_ptr& u, std::optional<double> v);
used_style_ptr set_used_min_height(const used_style_ptr& u, double v);
used_style_ptr set_used_max_height(const used_style_ptr& u, std::optional<double> v);
// The same record when the minimum does not change.
used_style_ptr update_used_min_height(const used_style_ptr& u, double v);

}  // namespace zelvar::used_style
