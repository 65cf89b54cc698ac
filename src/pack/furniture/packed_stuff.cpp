/*
 * Keeps a page's stacks of floats and its sidenotes, and measures what they leave free in the side
 * regions. Operations that add or reserve copy the packed stuff, change the copy and return a page
 * state holding it, so a caller drops a trial by keeping its old state. Float stacks run from the
 * page edge (head) to the flow side (tail), and insertion, edge adjustment and intrusion depend on
 * that order. The room functions take intruding floats, notes, region edges and footnotes off the
 * wide body area's height, while wide floats placed in the flow are recorded as reserved vertical
 * intervals.
 */
#include "pack/furniture/packed_stuff.h"

#include <algorithm>
#include <memory>
#include <variant>
#include <vector>

#include "base/abort.h"
#include "css/page/page.h"
#include "pack/block/box_rules.h"
#include "pack/furniture/region.h"
#include "prepack/used_style.h"

namespace zelvar::pack::packed_stuff {
namespace {

namespace box = css::box;
using css::page::region;

// The reference points into the record pi shares, so it is good only while some page state holds
// that record.
const packed_stuff& of(const page_info& pi) { return *pi.packed_stuff; }

page_info with_stuff(const page_info& pi, packed_stuff s) {
  page_info out = pi;
  out.packed_stuff = shared<packed_stuff>(std::move(s));
  return out;
}

// The page reference of a float, when it has one.
std::optional<box::float_reference_page> page_reference(const css::style::style& s) {
  const auto* p = std::get_if<box::float_reference_on_page>(&css::style::float_reference(s));
  return p ? std::optional(p->value) : std::nullopt;
}

// The higher rank ends up nearer the head of the stack. The references that reach one side only,
// named or by page side, share rank 2.
int stacking_rank(box::float_reference_page r) {
  switch (r) {
    case box::float_reference_page::normal: return 1;
    case box::float_reference_page::wide: return 3;
    default: return 2;
  }
}

bool in_order(const pack::box& b) { return b.box_style && css::style::float_policy(*b.box_style) == box::float_policy::in_order; }

// The new float n against a stacked float e.
std::weak_ordering compare_floats(const packed_float& n, const packed_float& e) {
  // A box without a style or a page reference gives none here. Against such a box a normal page
  // reference ties and a wider one outranks it. When neither has one, the larger column_key wins,
  // which for column floats is the number of columns spanned.
  const auto rn = n.box.box_style ? page_reference(*n.box.box_style) : std::nullopt;
  const auto re = e.box.box_style ? page_reference(*e.box.box_style) : std::nullopt;
  if (rn && re) return stacking_rank(*rn) <=> stacking_rank(*re);
  if (rn) return *rn == box::float_reference_page::normal ? std::weak_ordering::equivalent : std::weak_ordering::greater;
  if (re) return *re == box::float_reference_page::normal ? std::weak_ordering::equivalent : std::weak_ordering::less;
  return n.column_key <=> e.column_key;
}

// Walks from the head while the comparison goes the asked way (and the two
// are not both in order), and puts n before the first float where it stops.
std::vector<packed_float> insert_float(std::vector<packed_float> list, const packed_float& n, bool greater) {
  auto it = list.begin();
  for (; it != list.end(); ++it) {
    // A tie also stops the walk, so n lands on the starting side of its equals. Two in-order
    // floats stop it whatever their ranks, which keeps them in the order they were added.
    const std::weak_ordering c = compare_floats(n, *it);
    const bool goes_on = greater ? c > 0 : c < 0;
    if (!goes_on || (in_order(n.box) && in_order(it->box))) break;
  }
  list.insert(it, n);
  return list;
}

// Walks from the flow side towards the page edge, so n goes behind its equals. With ranks 3, 2, 1
// from the head and a new 2, the walk passes 1, stops at the old 2 and gives 3, 2, new 2, 1.
std::vector<packed_float> insert_reversed(const std::vector<packed_float>& list, const packed_float& n) {
  std::vector<packed_float> r(list.rbegin(), list.rend());
  r = insert_float(std::move(r), n, true);
  std::reverse(r.begin(), r.end());
  return r;
}

// An empty stack gives 0, so the whole adjustment of a first float counts as change in
// add_packed_float.
double edge_of_head(const std::vector<packed_float>& list, bool top) {
  if (list.empty()) return 0;
  return top ? top_adjust(list.front().box) : bottom_adjust(list.front().box);
}

// The region's used style against the body area.
used_style::used_style_ptr region_used(const page_info& pi, region r, const areas::area& against) {
  return box_rules::kept_used_style(furniture::region_style(pi, r), is_right_page(pi), {}, areas::area_width(against),
                                    areas::area_height(against));
}

// From the stack's extent, walking from the flow side outwards, the value
// reached at the first float that reaches the side; 0 when none does.
template <class Reaches>
double intrusion(const page_info& pi, const packed_floats& f, double extent, Reaches reaches) {
  // With an extent of 110 and heights 40 (wide, at the head) and 60 (normal, at the tail), the
  // tail does not reach the side, so v drops to 50, and the head then returns 50. A box without a
  // style never reaches but still takes its height off.
  double v = extent;
  for (auto it = f.pf_boxes->rbegin(); it != f.pf_boxes->rend(); ++it) {
    if (it->box.box_style && reaches(pi, *it->box.box_style)) return v;
    v -= it->height;
  }
  return 0;
}

double notes_height(const sidenotes& n) {
  return n.sidenotes_tops_height + n.sidenotes_bottoms_height + n.sidenotes_mids_height;
}

// Replaces the reservation rather than adding to it, so callers pass the union with the old one.
sidenotes with_reserved(sidenotes n, const intervals::intervals& r) {
  n.sidenotes_reserved = held<intervals::intervals>(std::make_shared<const intervals::intervals>(r));
  return n;
}

bool is_page_float_type(const block_type& t) {
  return std::holds_alternative<block_type_alt::float_block>(t) ||
         std::holds_alternative<block_type_alt::page_float_block>(t);
}

// Whether nothing stands between the float and that margin: it is on no
// column, or on the first (last) column in the writing direction.
bool clear_to_left(const page_info& pi) {
  // In right-to-left writing the columns start at the right, so the last column is the one beside
  // the left margin and column 1 the one beside the right.
  const general& g = *pi.general;
  if (!g.column_id) return true;
  return g.frainer_direction == box::direction::rtl ? pi.flags.last_column : g.column_info.column_number == 1;
}
bool clear_to_right(const page_info& pi) {
  const general& g = *pi.general;
  if (!g.column_id) return true;
  return g.frainer_direction == box::direction::rtl ? g.column_info.column_number == 1 : pi.flags.last_column;
}

}  // namespace

std::pair<page_info, double> add_packed_float(stack_position position, const pack::box& float_box,
                                              std::int64_t column_key, const page_info& pi, double height) {
  const bool top = position == stack_position::top;
  packed_stuff s = of(pi);
  packed_floats& f = top ? s.tops : s.bottoms;
  // The first float of a stack opens its region, so the region's edges are recorded here once and
  // later floats share them.
  if (f.pf_boxes->empty()) {
    const auto u = region_used(pi, top ? region::page_float_top : region::page_float_bottom, pi.general->body_area);
    f.pf_top_edges = used_style::top_edge_height(*u);
    f.pf_bottom_edges = used_style::bottom_edge_height(*u);
  }
  f.pf_height += height;
  // Read before the insertion, since the new float may become the head. While the head stays the
  // same, change is 0.
  const double old_edge = edge_of_head(*f.pf_boxes, top);
  const packed_float n{float_box, height, column_key};
  std::vector<packed_float> list = *f.pf_boxes;
  // An in-order bottom float walks from the page edge instead, so it lands below the in-order
  // floats already there and the bottom stack still reads downwards. Top floats, and bottom floats
  // that are not in order, settle on the flow side of their equals.
  if (top || !in_order(float_box)) list = insert_reversed(list, n);
  else list = insert_float(std::move(list), n, false);
  const double change = edge_of_head(list, top) - old_edge;
  f.pf_boxes = list_of<packed_float>(std::move(list));
  page_info out = with_stuff(pi, std::move(s));
  // With a float in a stack the flow no longer has the full page area.
  out.flags.max_page_area = false;
  return {out, change};
}

std::pair<page_info, double> add_packed_float(int position, const pack::box& float_box, std::int64_t column_key,
                                              const page_info& pi, double height) {
  // The cast below relies on the enum's values 0 and 1, so other numbers must stop here.
  if (position != 0 && position != 1) abort::abort("column float positioning failure");
  return add_packed_float(static_cast<stack_position>(position), float_box, column_key, pi, height);
}

page_info add_sidenote(box::sidenote_region r, box::float_position position, const pack::box& note,
                       const page_info& pi, double height, double natural_y) {
  packed_stuff s = of(pi);
  // The reference points into the local copy s, so the changes below reach the page only through
  // with_stuff at the end.
  sidenotes& n = page_floats::sidenote_side(pi, r) == page_floats::side::left ? s.leftnotes : s.rightnotes;
  switch (position) {
    case box::float_position::top:
    case box::float_position::top_bottom:
    case box::float_position::snap: {
      std::vector<pack::box> l = *n.sidenotes_tops;
      l.push_back(note);
      n.sidenotes_tops = list_of<pack::box>(std::move(l));
      n.sidenotes_tops_height += height;
      break;
    }
    case box::float_position::bottom: {
      std::vector<pack::box> l = *n.sidenotes_bottoms;
      l.push_back(note);
      n.sidenotes_bottoms = list_of<pack::box>(std::move(l));
      n.sidenotes_bottoms_height += height;
      break;
    }
    case box::float_position::align_top:
    case box::float_position::align_bottom: {
      // Positions grow upwards, so a note whose bottom sits at its natural y has its top one
      // height above: natural_y 500 and height 40 store 540.
      const double y = position == box::float_position::align_top ? natural_y : natural_y + height;
      std::vector<std::pair<pack::box, real>> l = *n.sidenotes_mids;
      l.insert(l.begin(), {note, y});
      n.sidenotes_mids = list_of<std::pair<pack::box, real>>(std::move(l));
      n.sidenotes_mids_height += height;
      break;
    }
  }
  return with_stuff(pi, std::move(s));
}

bool reaches_left(const page_info& pi, const css::style::style& s) {
  const auto r = page_reference(s);
  if (!r) return false;
  switch (*r) {
    case box::float_reference_page::wide:
    case box::float_reference_page::wide_left: return true;
    // The inside margin is the left one on a right page and the right one on a left page;
    // reaches_right mirrors this.
    case box::float_reference_page::wide_inside: return is_right_page(pi);
    case box::float_reference_page::wide_outside: return !is_right_page(pi);
    default: return false;
  }
}

bool reaches_right(const page_info& pi, const css::style::style& s) {
  const auto r = page_reference(s);
  if (!r) return false;
  switch (*r) {
    case box::float_reference_page::wide:
    case box::float_reference_page::wide_right: return true;
    case box::float_reference_page::wide_inside: return !is_right_page(pi);
    case box::float_reference_page::wide_outside: return is_right_page(pi);
    default: return false;
  }
}

areas::areas widen_for_wide_float(const block_type& type, const page_info& pi, const css::style::style& s,
                                  const areas::areas& a) {
  // Both the block type and the style must ask for it: an ordinary block with a page reference in
  // its style keeps its areas.
  if (!is_page_float_type(type) || !page_reference(s)) return a;
  areas::areas out = a;
  if (reaches_left(pi, s) && clear_to_left(pi)) out = areas::set_left(out, pi.general->body_wide_area.left);
  if (reaches_right(pi, s) && clear_to_right(pi)) out = areas::set_right(out, pi.general->body_wide_area.right);
  return out;
}

// Undoes widen_for_wide_float for the flow after the float, while the vertical progress in `after`
// stays.
areas::areas restore_width(const areas::areas& before, const areas::areas& after) {
  return areas::set_right(areas::set_left(after, before.container.left), before.container.right);
}

page_info reserve_wide_float(const pack::box& float_box, const page_info& pi) {
  if (!float_box.box_style || !page_reference(*float_box.box_style)) return pi;
  const css::style::style& s = *float_box.box_style;
  const bool left = reaches_left(pi, s) && clear_to_left(pi);
  const bool right = reaches_right(pi, s) && clear_to_right(pi);
  if (!left && !right) return pi;
  // box_y is the upper end of the interval: box_y 700 and box_h 200 reserve 500 to 700. The union
  // below lets overlapping reservations merge without being counted twice.
  const intervals::intervals span = intervals::make_interval(float_box.box_y - float_box.box_h, float_box.box_y);
  packed_stuff st = of(pi);
  if (left) st.leftnotes = with_reserved(st.leftnotes, intervals::union_intervals(reserved_of(st.leftnotes), span));
  if (right)
    st.rightnotes = with_reserved(st.rightnotes, intervals::union_intervals(reserved_of(st.rightnotes), span));
  return with_stuff(pi, std::move(st));
}

// The result is the column's page state with the page's packed stuff put back in. Of the column's
// own packed stuff only the reserved intervals survive, so its notes and stacks must not be
// expected in the result.
page_info merge_column_reserved(const page_info& page, const page_info& column, double x) {
  packed_stuff st = of(page);
  const auto merged = [&](const sidenotes& p, const sidenotes& c) {
    return with_reserved(p, intervals::union_intervals(reserved_of(p), intervals::shift_intervals(reserved_of(c), x)));
  };
  st.leftnotes = merged(st.leftnotes, of(column).leftnotes);
  st.rightnotes = merged(st.rightnotes, of(column).rightnotes);
  return with_stuff(column, std::move(st));
}

intervals::intervals reserved_of(const sidenotes& n) {
  const auto& p = n.sidenotes_reserved.ptr();
  // A null pointer stands for no reservation, so records that never held a wide float need no
  // interval set.
  return p ? *p : intervals::empty_intervals();
}

double top_right_intrusion(const page_info& pi) {
  return intrusion(pi, of(pi).tops, top_floats_extent(pi), reaches_right);
}
double bottom_right_intrusion(const page_info& pi) {
  return intrusion(pi, of(pi).bottoms, bottom_floats_extent(pi), reaches_right);
}
double top_left_intrusion(const page_info& pi) { return intrusion(pi, of(pi).tops, top_floats_extent(pi), reaches_left); }
double bottom_left_intrusion(const page_info& pi) {
  return intrusion(pi, of(pi).bottoms, bottom_floats_extent(pi), reaches_left);
}

double right_notes_used(const page_info& pi) {
  return top_right_intrusion(pi) + bottom_right_intrusion(pi) + notes_height(of(pi).rightnotes);
}
double left_notes_used(const page_info& pi) {
  return top_left_intrusion(pi) + bottom_left_intrusion(pi) + notes_height(of(pi).leftnotes);
}

double notes_room(const page_info& pi, const css::style::style& region_style, double used) {
  const areas::area& wide = pi.general->body_wide_area;
  const auto u = box_rules::make_used_style(region_style, is_right_page(pi), {}, areas::area_width(wide),
                                            areas::area_height(wide));
  // The result can be negative when the side is overfull, and place_top_bottom_float tests for
  // that. For example, a height of 800 less 300 used, 20 of region edges and 80 of footnotes
  // leaves 400.
  return areas::area_height(wide) - used - used_style::vertical_margins_borders_padding(*u) -
         footnotes::footnote_area_height(pi);
}
double right_notes_room(const page_info& pi) {
  return notes_room(pi, *furniture::region_style(pi, region::rightnotes), right_notes_used(pi));
}
double left_notes_room(const page_info& pi) {
  return notes_room(pi, *furniture::region_style(pi, region::leftnotes), left_notes_used(pi));
}

std::optional<double> room_beside_notes(const page_info& pi) {
  std::optional<double> room;
  // A side without notes is left out, even if floats intrude on it, because nothing there can be
  // squeezed.
  if (!no_notes(of(pi).leftnotes)) room = left_notes_room(pi);
  if (!no_notes(of(pi).rightnotes)) {
    const double right = right_notes_room(pi);
    room = room ? std::min(*room, right) : right;
  }
  return room;
}

}  // namespace zelvar::pack::packed_stuff

namespace zelvar::pack::page_floats {

side sidenote_side(const page_info& pi, css::box::sidenote_region r) {
  using css::box::sidenote_region;
  switch (r) {
    case sidenote_region::leftnote: return side::left;
    case sidenote_region::rightnote: return side::right;
    case sidenote_region::insidenote: return is_right_page(pi) ? side::left : side::right;
    case sidenote_region::outsidenote: return is_right_page(pi) ? side::right : side::left;
    case sidenote_region::sidenote: break;
  }
  // A plain sidenote looks at which regions have a width other than auto. If both or neither have
  // one, the writing direction decides: right for right-to-left, left otherwise.
  const auto has_width = [&](css::page::region g) {
    return !std::holds_alternative<css::box::width_auto>(furniture::region_style(pi, g)->width);
  };
  const bool left_set = has_width(css::page::region::leftnotes);
  const bool right_set = has_width(css::page::region::rightnotes);
  if (pi.general->frainer_direction == css::box::direction::rtl)
    return right_set || !left_set ? side::right : side::left;
  return left_set || !right_set ? side::left : side::right;
}

}  // namespace zelvar::pack::page_floats

namespace zelvar::pack::footnotes {

double footnote_area_height(const page_info& pi) {
  const auto& s = *pi.packed_stuff;
  // Without footnotes the region's own margins, borders and padding take no height either.
  if (s.footnotes_boxes.is_empty()) return 0;
  const areas::area& body = pi.general->body_area;
  const auto u = box_rules::kept_used_style(furniture::region_style(pi, css::page::region::footnotes),
                                            is_right_page(pi), {}, areas::area_width(body), areas::area_height(body));
  return s.footnotes_height + used_style::vertical_margins_borders_padding(*u);
}

}  // namespace zelvar::pack::footnotes
