#pragma once
// The room left to a packer. An `areas` value is the rectangle of the
// fragmentainer still to fill (the container, whose top is where the next
// content starts) and, inside it, the strips that floats leave free, from
// the top down, with the fragmentation cost run up so far. A strip as wide
// as the container carries the container's left and right exactly: several
// operations test full width with ==, so every operation here copies the
// container's edges rather than recomputing them.
//
// Page coordinates, points, y up: an area's top is above its bottom. Values
// are immutable; every operation returns a new record. An empty list of
// strips means that nothing can be placed.
#include "pack/block/records.h"  // first: see there
#include <optional>
#include <utility>
#include <vector>

#include "base/util.h"
#include "css/props/box.h"
#include "pack/paginator/pack.h"
#include "prepack/used_style.h"

namespace zelvar::pack::areas {

struct areas {
  area container;
  std::vector<area> available;
  double fragmn_cost = 0;
  friend bool operator==(const areas&, const areas&) = default;
  friend auto operator<=>(const areas&, const areas&) = default;
};

// ---- Accessors and measures ----

inline const area& container(const areas& a) { return a.container; }
inline const std::vector<area>& available(const areas& a) { return a.available; }
inline double fragmn_cost(const areas& a) { return a.fragmn_cost; }
inline double container_height(const areas& a) { return area_height(a.container); }
inline double container_width(const areas& a) { return area_width(a.container); }
inline zelvar::util::size area_size(const area& a) { return {area_width(a), area_height(a)}; }
inline zelvar::util::pos area_pos(const area& a) { return {a.left, a.top}; }

// ---- Constructors and plain changes ----

// The area as container and only strip, at cost 0.
areas from_area(const area& a);
// The same with the cost of `a` kept.
areas replace_area(const areas& a, const area& r);
areas add_fragmn_cost(const areas& a, double cost);
// Each change also takes a record it may reuse, so that a chain of
// changes on a temporary copies the strips once, not at every step.
//
// Strips wholly above y go; the first one reaching below y starts at y.
areas set_top(const areas& a, double y);
areas set_top(areas&& a, double y);
// Strips wholly below y go; the lowest one reaching above y ends at y.
areas set_bottom(const areas& a, double y);
areas set_bottom(areas&& a, double y);
// x points used from the top.
areas shrink_top(const areas& a, double x);
areas shrink_top(areas&& a, double x);
// x points reserved at the bottom; a negative x extends downwards.
areas shrink_bottom(const areas& a, double x);
areas shrink_bottom(areas&& a, double x);
// A strip keeps its own left edge only where a float pushes it beyond both
// the new edge and the old container edge; every other strip takes x.
areas set_left(const areas& a, double x);
areas set_left(areas&& a, double x);
areas set_right(const areas& a, double x);
areas set_right(areas&& a, double x);
area clip_left(const area& a, double x, double old_left);
area clip_right(const area& a, double x, double old_right);

// ---- Floats and boxes beside them ----

// From the first strip after the first that is strictly wider than the
// first; none with fewer than two strips or no wider one.
std::optional<areas> skip_to_wider(const areas& a);
// The top of the lowest run of full-width strips: where the room below
// every float begins.
double full_width_bottom_top(const areas& a);
// The content box's areas: left margin, border and padding in from the
// container's left, as wide as the used width.
areas content_areas(const used_style::used_style& u, const areas& a);
// The same, moved right by the relative-positioning left offset.
areas content_areas_with_offset(const used_style::used_style& u, const areas& a);
// Without the left margin.
areas content_areas_inside_margin(const used_style::used_style& u, const areas& a);

// True when a float of this placement sits at the right edge. `inside`
// floats go left on right-hand pages, `outside` floats right; the page,
// footnote and region placements count as left.
bool float_on_right(const css::box::float_placement& placement, bool right_page);

// The outer areas with the float's side strip taken out. `after` are the
// areas left once the float was packed (its bottom edges already taken, so
// their container top is the float's lowest level and their left and right
// its content edges). When the float runs on past these areas the strip
// beside it is all of the outer strips.
areas narrow_beside_float(const css::style::style& float_style, const used_style::used_style& float_used,
                          bool right_page, const areas& outer, const areas& after, bool runs_on);
// Where a float of its margin-box width goes: from the first strip wide
// enough (or spanning the container) down to the container's bottom;
// nothing left at the bottom when no strip qualifies.
areas float_box_areas(const css::style::style& float_style, const used_style::used_style& float_used,
                      bool right_page, const areas& a);
// A box of this used style placed in `candidate`, measured against the
// reference area; absent margins are `auto`. None when it does not fit.
std::optional<area> area_fits_normal(const area& reference, css::box::direction direction,
                                     std::optional<double> left_margin, std::optional<double> right_margin,
                                     const used_style::used_style& u, const area& candidate);
// How floats treat a block: whether it keeps them out of its box (it
// establishes a formatting context in the wider sense) and whether, having
// an `auto` width, it then narrows to the room beside them.
struct float_intrusion {
  bool establishes_fc_any = false;
  bool shrinks_beside_floats = false;
};
// A child packed inside `inner` (made narrower than `outer` for its
// content), brought back to the outer width: a child that keeps floats out
// gives the outer areas below it; otherwise every inner strip takes the
// outer edges except where a float inside the child narrows it.
areas widen_to_outer(const float_intrusion& block, const areas& outer, const areas& inner);
// The areas and used style of a box that must not overlap floats. A box
// that floats may enter is left alone; an `auto`-width box that is not a
// float narrows to the lowest run of strips that holds its minimum width,
// up to its maximum; any other box goes to the first strip it fits in.
// When nothing fits, nothing is left at the bottom.
std::pair<areas, used_style::used_style_ptr> fit_beside_floats(const float_intrusion& block,
                                                               const css::style::style& s, bool right_page,
                                                               css::box::direction direction, const areas& a,
                                                               const used_style::used_style_ptr& used);
// Below the floats that the style's `clear` names.
areas skip_to_cleared(const css::style::style& s, bool right_page, const areas& a);

// ---- Rectangle transforms ----

area rotate_area_ccw(const area& reference, const area& a);
area rotate_area_cw(const area& reference, const area& a);
area rotate_area_half(const area& reference, const area& a);
area scale_area(const area& a, double factor);
area raise_area_bottom(const area& a, double x);

// Where the next line goes: the first available strip reaching down to the
// container's bottom, or the container when no strip is left.
area next_line_area(const areas& a);

}  // namespace zelvar::pack::areas
