#pragma once
// A box's edges and sizes seen along one physical axis, and the one rule
// that turns a length-like style value into points. Sizing and flex layout
// work axis by axis with these; the width and height rules resolve their
// values the same way.
//
// Resolution: a length is itself; a percentage needs its base and gives no
// value without one; a percentage plus a length is floored at 0 for sizes
// and paddings but may go negative for margins and offsets. Every size
// returned is a content-box size, never below 0, unless a name says
// otherwise.
#include "pack/block/records.h"  // first: see there
#include <optional>
#include <utility>

#include "css/props/box.h"
#include "css/style/style.h"

namespace zelvar::pack::resolve {

enum class physical_axis : std::uint8_t { ax_horizontal, ax_vertical };
inline physical_axis other_axis(physical_axis a) {
  return a == physical_axis::ax_vertical ? physical_axis::ax_horizontal : physical_axis::ax_vertical;
}

// Paddings, then with borders, then with margins, of one axis.
struct edges {
  double edges_p = 0, edges_bp = 0, edges_mbp = 0;
  friend bool operator==(const edges&, const edges&) = default;
  friend auto operator<=>(const edges&, const edges&) = default;
};

// ---- One value ----

std::optional<double> resolve_value(const css::box::width& v, std::optional<double> base);
std::optional<double> resolve_value(const css::box::min_width& v, std::optional<double> base);
std::optional<double> resolve_value(const css::box::max_width& v, std::optional<double> base);
std::optional<double> resolve_value(const css::box::padding& v, std::optional<double> base);
// Margins and offsets: a percentage plus a length keeps its sign.
std::optional<double> resolve_signed_value(const css::box::margin& v, std::optional<double> base);
std::optional<double> resolve_signed_value(const css::box::position_offset& v, std::optional<double> base);

// `min-content` or `max-content` (the same alternatives in all three types).
bool is_content_keyword(const css::box::width& v);
bool is_content_keyword(const css::box::min_width& v);
bool is_content_keyword(const css::box::max_width& v);
// A length, a percentage or a percentage plus a length.
bool is_specified_value(const css::box::width& v);
bool is_specified_value(const css::box::min_width& v);
bool is_specified_value(const css::box::max_width& v);

// ---- Box sizing ----

// The content size of a size given under the style's `box-sizing`, not
// below 0.
double box_sizing_adjust(const css::style::style& s, const edges& e, double size);
// The same subtraction without the floor, and its inverse.
double content_from_box_size(css::box::box_sizing sizing, const edges& e, double size);
double box_size_from_content(css::box::box_sizing sizing, const edges& e, double size);
inline double content_from_outer(const edges& e, double x) { return x - e.edges_mbp > 0 ? x - e.edges_mbp : 0; }
inline double outer_from_content(const edges& e, double x) { return x + e.edges_mbp; }

// ---- Edges of an axis ----

// Paddings and margins resolved against the one base (the containing
// block's width, for both axes); a percentage without a base counts 0, as
// does an `auto` margin. The horizontal margins are the ones the page side
// selects.
edges edges_on_axis(physical_axis a, bool right_page, const css::style::style& s, std::optional<double> base);
std::pair<css::box::padding, css::box::padding> padding_specs_on_axis(physical_axis a, const css::style::style& s);
std::pair<css::box::margin, css::box::margin> margin_specs_on_axis(physical_axis a, bool right_page,
                                                                   const css::style::style& s);
double borders_on_axis(physical_axis a, const css::style::style& s);

// ---- Sizes of an axis ----

const css::box::width& size_prop(physical_axis a, const css::style::style& s);
const css::box::min_width& min_size_prop(physical_axis a, const css::style::style& s);
const css::box::max_width& max_size_prop(physical_axis a, const css::style::style& s);

// `auto` and the keywords give none.
std::optional<double> size_on_axis(physical_axis a, const css::style::style& s, const edges& e,
                                   std::optional<double> base);
// The keywords give the content sizes as they are (already content-box).
std::optional<double> size_on_axis_with_keywords(physical_axis a, const css::style::style& s, const edges& e,
                                                 std::optional<double> base, double min_content,
                                                 double max_content);
// A percentage without a base counts the base as 0; `auto` and the
// keywords give 0.
double min_size_on_axis(physical_axis a, const css::style::style& s, const edges& e, std::optional<double> base);
double min_size_with_keywords(physical_axis a, const css::style::style& s, const edges& e,
                              std::optional<double> base, double min_content, double max_content);
// `none`, the keywords and a percentage without a base give none.
std::optional<double> max_size_on_axis(physical_axis a, const css::style::style& s, const edges& e,
                                       std::optional<double> base);
std::optional<double> max_size_with_keywords(physical_axis a, const css::style::style& s, const edges& e,
                                             std::optional<double> base, double min_content, double max_content);

}  // namespace zelvar::pack::resolve
