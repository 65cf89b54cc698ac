/*
 * Places pending floats at the top or bottom of the page or into the side regions, and carries
 * those that must wait to later columns and pages. Each try first checks the float's deferrals,
 * order and clearance, then packs it into the room left, and only on success returns a page state
 * with the float added and areas shrunk by its height; a failed try returns the caller's state.
 * The list functions take the pending floats out, try them in order and put the rest back.
 * next_page and next_column must run between pages and columns, since they count the deferrals
 * down.
 */
#include "pack/furniture/page_floats.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <variant>
#include <vector>

#include "base/abort.h"
#include "base/carried.h"
#include "base/rlist.h"
#include "css/style/style.h"
#include "log/log.h"
#include "log/message_count.h"
#include "pack/block/box_rules.h"
#include "pack/block/fits.h"
#include "pack/block/stages.h"
#include "pack/block/util.h"
#include "pack/paginator/columns.h"
#include "pack/paginator/eval_text.h"
#include "pack/furniture/block_as.h"
#include "pack/furniture/packed_stuff.h"
#include "pack/furniture/region.h"
#include "pack/furniture/static.h"

namespace zelvar::pack::page_floats {
namespace {

namespace box = css::box;
namespace res = page_float_res_alt;
using css::page::region;

const css::style::style& style_of(const page_float& f) { return *f.pf_block->block_style; }

bool is_in_order(const css::style::style& s) { return css::style::float_policy(s) == box::float_policy::in_order; }

// Such a float absorbs the free height around it, so placeable admits it only to a full area and
// placing it uses up the whole run.
bool has_auto_vertical_margin(const css::style::style& s) {
  return std::holds_alternative<box::margin_auto>(s.margin_top) ||
         std::holds_alternative<box::margin_auto>(s.margin_bottom);
}

// Callers pass the state they were given, not the one changed while trying, so a failed try leaves
// no trace in the page.
placed_float unplaced(const page_info& pi, const areas::areas& a) { return {res::none{}, pi, a}; }

used_style::used_style_ptr used_against(const page_info& pi, const css::style::style& s, const areas::area& a) {
  return box_rules::make_used_style(s, is_right_page(pi), {}, areas::area_width(a), areas::area_height(a));
}

// The area a float is packed into: from the top of `against` down by
// `height`, between its sides inset by the region's side edges.
areas::areas packing_area(const areas::area& against, double top, double height,
                          const used_style::used_style& region_used) {
  // The sides are given as top, bottom, left, right: top 800 and height 300 make an area from 800
  // down to 500.
  return areas::from_area({top, top - height, against.left + used_style::left_edge_width(region_used),
                           against.right - used_style::right_edge_width(region_used)});
}

// A float that cannot be placed waits and is tried again at every float met
// and every page start, most often against the same state and room, where
// its packing can only fail again. Packing is a function of the float, the
// page state and the room, so a failed try that touched nothing outside
// them (logged no message, read no text, took no column id) is kept and
// answers an equal try on the same page. A try is kept per float, the
// latest; the page's state (its general record) clears them all.
struct failed_try {
  page_float f;  // holds the block, so that its address names no other while kept
  page_info pi;
  areas::areas room;
  // Part of the comparison because placeable refuses an in-order float when an earlier one waits,
  // so the same float can fail with true and succeed with false.
  bool in_order = false;
};
struct failed_tries {
  shared<general> page;
  std::unordered_map<const prepack::block*, failed_try> by_block;
  // Counts packings over all pages; neither a new page nor forget_failed_tries resets it.
  std::int64_t packings = 0;
};
failed_tries& tries() { return stack_guard::carried<failed_tries>(); }

// Packs the block as a page float whatever its own type, with no parent edges and fresh margin
// gaps on both sides, so nothing collapses with the flow it came from. The caller reads the height
// used from how far the top of the returned container has sunk.
block::packed<block::block_res> pack_float(const page_info& pi, const page_float& f, const areas::areas& where) {
  ++tries().packings;
  return block::pack_block_as(used_style::zero_used_style(), pi.general->frainer_direction,
                              block_type_alt::page_float_block{}, *f.pf_block, pi, margin_collapsing::initial_gap,
                              margin_collapsing::initial_gap, where);
}

page_float_res result_of(const block::block_res_alt::packed_main& m) {
  if (const auto* rem = std::get_if<block::remaining<prepack::block>>(&m.rest)) return res::packed_partial{rem->rest};
  return res::packed_whole{};
}

placed_float place_sidenote(const page_info& pi, const areas::areas& a, const page_float& f,
                            box::sidenote_region note_region) {
  const general& g = *pi.general;
  const bool left = sidenote_side(pi, note_region) == side::left;
  const areas::area& wide = g.body_wide_area;
  // The strip is the margin between the wide area and the body on the note's side.
  const areas::area strip = left ? areas::area{wide.top, wide.bottom, wide.left, g.body_area.left}
                                 : areas::area{wide.top, wide.bottom, g.body_area.right, wide.right};
  const style_ref& rs = furniture::region_style(pi, left ? region::leftnotes : region::rightnotes);
  const auto used = used_against(pi, *rs, wide);
  // The height left beside the notes already there; a note that needs more comes back unpacked or
  // split, and both count as not placed.
  const double room = areas::area_height(wide) -
                      (left ? packed_stuff::left_notes_used(pi) : packed_stuff::right_notes_used(pi)) -
                      used_style::vertical_margins_borders_padding(*used) - footnotes::footnote_area_height(pi);
  const areas::areas where = packing_area(strip, wide.top, room, *used);
  const auto r = pack_float(pi, f, where);
  const auto* m = std::get_if<block::block_res_alt::packed_main>(&r.res);
  // A sidenote is never split.
  if (!m || !std::holds_alternative<block::all_packed<prepack::block>>(m->rest)) return unplaced(pi, a);
  const double height = where.container.top - r.areas.container.top;
  // Built on r.pi, not pi, so what packing the note changed in the page state is kept.
  const page_info next = packed_stuff::add_sidenote(note_region, f.pf_position, m->box, r.pi, height, f.pf_natural_pos);
  // A sidenote stands beside the flow, so the areas keep their height and only the cost is added.
  return {res::packed_whole{}, next, areas::add_fragmn_cost(a, r.areas.fragmn_cost)};
}

placed_float place_top_bottom_float(const page_info& pi_in, const areas::areas& a, bool in_order, const page_float& f,
                                    bool wide) {
  const general& g = *pi_in.general;
  const areas::area& body = g.body_area;
  // The height still free for the flow. If the whole body height no longer fits in it, something
  // already stands on the page and the full-area flag is cleared, in the local copy only.
  const double run = areas::full_width_bottom_top(a) - a.container.bottom;
  page_info pi = pi_in;
  if (!fits::fits(areas::area_height(body), run)) pi.flags.max_page_area = false;
  const auto position = placeable(pi, in_order, pi.flags.max_page_area, f);
  if (!position) return unplaced(pi_in, a);

  bool top = false;
  // placeable has already turned top_bottom into one side, so only top, bottom and snap are
  // expected. A snap float is packed as a top float first, because its side depends on its height.
  switch (*position) {
    case box::float_position::top:
    case box::float_position::snap: top = true; break;
    case box::float_position::bottom: top = false; break;
    default: abort::abort("resolve_region_style: unexpected float position");
  }
  const auto& st = *pi.packed_stuff;
  const auto used = used_against(pi, *furniture::region_style(pi, top ? region::page_float_top : region::page_float_bottom), body);
  const bool stack_empty = top ? st.tops.pf_boxes->empty() : st.bottoms.pf_boxes->empty();
  // Region edges are paid for by the first float of a stack alone, matching add_packed_float,
  // which records them at the same moment.
  double edges = stack_empty ? used_style::vertical_margins_borders_padding(*used) : 0;

  const areas::areas where = packing_area(body, body.top, run - edges, *used);
  const auto r = pack_float(pi, f, where);
  const auto* m = std::get_if<block::block_res_alt::packed_main>(&r.res);
  if (!m) return unplaced(pi_in, a);
  const double d = where.container.top - r.areas.container.top;
  const css::style::style& s = style_of(f);
  if (*position == box::float_position::snap) {
    // Compares the float's middle with the body's, taking the natural position as the float's top.
    // With a body from 800 down to 100 and 100 for edges and float, the limit is 500: a float at
    // 520 goes to the top, one at 480 to the bottom. Clearance is asked again here because
    // placeable checked it for snap, not for the side chosen.
    if (f.pf_natural_pos >= 0.5 * (body.top + body.bottom + edges + d) && clear_allows(st, s, box::float_position::top)) {
      top = true;
    } else if (clear_allows(st, s, box::float_position::bottom)) {
      top = false;
      // The edges measured above were those of the top region, so the bottom region's replace them
      // in the height taken from the flow.
      const auto bottom_used = used_against(pi, *furniture::region_style(pi, region::page_float_bottom), body);
      edges = st.bottoms.pf_boxes->empty() ? used_style::vertical_margins_borders_padding(*bottom_used) : 0;
    } else {
      return unplaced(pi_in, a);
    }
  }
  // Page floats pass column key 1, which counts only when neither of two compared floats has a
  // page reference.
  const auto [next, change] = packed_stuff::add_packed_float(
      top ? packed_stuff::stack_position::top : packed_stuff::stack_position::bottom, m->box, 1, r.pi, d);
  // A wide float also takes height from the side regions, so it is refused if notes there would no
  // longer fit. The small tolerance absorbs rounding. On a page still at full area the test is
  // skipped.
  if (wide && !pi.flags.max_page_area &&
      (packed_stuff::left_notes_room(next) < -1e-4 || packed_stuff::right_notes_room(next) < -1e-4))
    return unplaced(pi_in, a);
  // With 100 for the float, 20 of edges and an edge change of 5, the flow loses 115. The bottom is
  // raised for top floats too, since the areas only track how much height is left.
  const double raise = has_auto_vertical_margin(s) ? run : d + edges - change;
  return {result_of(*m), next, areas::shrink_bottom(areas::add_fragmn_cost(a, r.areas.fragmn_cost), raise)};
}

grow_list<page_float> grow_of(const std::vector<page_float>& v) { return rlist::snoc_list(grow_list<page_float>(), v); }

// Replaces the pending list in a copy of the accumulated record; the other lists in it stay as
// they are.
page_info with_page_floats(const page_info& pi, grow_list<page_float> floats) {
  page_info out = pi;
  accum acc = *pi.accum;
  acc.page_floats = std::move(floats);
  out.accum = shared<accum>(std::move(acc));
  return out;
}

// Moves a float on to a new page or column: the `next` modifier has done its waiting, and
// positions tied to the float's natural place become top_bottom because that place lies behind.
page_float advanced(page_float f) {
  f.pf_modifier = box::float_modifier::normal;
  if (f.pf_position == box::float_position::snap || f.pf_position == box::float_position::align_top ||
      f.pf_position == box::float_position::align_bottom)
    f.pf_position = box::float_position::top_bottom;
  return f;
}

// A key without a record gives an empty list, the same as a record with nothing in it.
std::vector<page_float> column_list(const accum& a, std::int64_t key) {
  for (const auto& k : *a.column_floats)
    if (k.key == key) return rlist::to_list(k.items);
  return {};
}

// Both placing and the readiness test come through here, so each needs a page state that has
// column information.
const columns::columns_info& columns_of(const page_info& pi) {
  const auto& info = pi.general->column_info.columns_info.ptr();
  if (!info) abort::abort("place_column_float: the page state has no column information");
  return *info;
}

// How many columns a float spans, at most all of them.
std::int64_t span_of(const css::style::style& s, std::int64_t total) {
  const auto& span = css::style::column_span(s);
  // The clamp needs a total of at least 1. With 3 columns, a span of 5 becomes 3 and a span of 0
  // becomes 1.
  if (const auto* n = std::get_if<box::span_cols>(&span)) return std::clamp<std::int64_t>(n->value, 1, total);
  return total;
}

// Whether the span and the column deferral let the float into the current
// column, and whether `clear: page` waits for a cleared column.
bool column_admits(const page_info& pi, const page_float& f, std::int64_t span) {
  const column_info& ci = pi.general->column_info;
  const std::int64_t total = columns_of(pi).column_total, col = ci.column_number;
  // The span must not run past the last column. With 3 columns and a span of 2, column 3 is
  // refused and column 2 is the last possible start.
  if (col + span - 1 > total) return false;
  const bool last = col + span == total + 1;
  const bool right = is_right_page(pi);
  bool ok = true;
  if (const auto* n = std::get_if<box::defer_column>(&f.pf_defer_column)) {
    // Negative values count from the end: with 3 columns and a span of 1, -1 admits column 3 and
    // -2 admits columns 2 and 3. A positive value waits until next_column has counted it down to
    // 0, but the last possible column admits the float regardless.
    ok = n->value < 0 ? col + span - 1 > total + n->value : n->value == 0 || last;
  } else if (std::holds_alternative<box::defer_column_inside>(f.pf_defer_column)) {
    // Inside means the first column on a right page and the last possible one on a left page;
    // outside is the reverse.
    ok = right ? col == 1 : last;
  } else if (std::holds_alternative<box::defer_column_outside>(f.pf_defer_column)) {
    ok = right ? last : col == 1;
  } else {
    ok = last;
  }
  if (!ok) return false;
  return css::style::clear(style_of(f)) != box::clear::page || ci.prev_clear;
}

page_info with_column_list(const page_info& pi, std::int64_t key, const std::vector<page_float>& list) {
  std::vector<keyed<grow_list<page_float>>> cols;
  // The changed list goes first and an empty one drops its record, while the other keys keep their
  // order.
  if (!list.empty()) cols.push_back({key, grow_of(list)});
  for (const auto& k : *pi.accum->column_floats)
    if (k.key != key) cols.push_back(k);
  page_info out = pi;
  accum acc = *pi.accum;
  acc.column_floats = column_floats(std::move(cols));
  out.accum = shared<accum>(std::move(acc));
  return out;
}

}  // namespace

bool clear_allows(const packed_stuff::packed_stuff& st, const css::style::style& s, box::float_position p) {
  // An in-order float at the top would stand ahead of an earlier in-order float at the bottom, so
  // the top is closed to it. For snap this is tested only once the side is known.
  if (p == box::float_position::top && is_in_order(s))
    for (const auto& b : *st.bottoms.pf_boxes)
      if (b.box.box_style && is_in_order(*b.box.box_style)) return false;
  const bool no_tops = st.tops.pf_boxes->empty(), no_bottoms = st.bottoms.pf_boxes->empty();
  // `page` and `column` need both stacks empty, while `end` needs only the stack the float would
  // join. Snap passes `end` here because its stack is not known yet, and the placing functions ask
  // again with the real side.
  switch (css::style::clear(s)) {
    case box::clear::page:
    case box::clear::column: return no_tops && no_bottoms;
    case box::clear::end:
      if (p == box::float_position::top) return no_tops;
      if (p == box::float_position::bottom) return no_bottoms;
      return p == box::float_position::snap;
    default: return true;
  }
}

// Tells where a float may go by its style, its deferrals and what is already stacked, but not
// whether it fits; only packing finds that out. A top_bottom float resolves to the top if that is
// allowed, else to the bottom, and other positions come back as they are.
std::optional<box::float_position> placeable(const page_info& pi, bool in_order, bool full_area, const page_float& f) {
  const css::style::style& s = style_of(f);
  if (f.pf_modifier == box::float_modifier::next || f.pf_defer_pages != 0) return std::nullopt;
  const bool right = is_right_page(pi);
  if ((f.pf_defer_side == box::float_defer_side::right && !right) ||
      (f.pf_defer_side == box::float_defer_side::left && right))
    return std::nullopt;
  // in_order says that an earlier in-order float is still waiting; letting this one through would
  // swap the two.
  if (in_order && is_in_order(s)) return std::nullopt;
  if (!full_area && has_auto_vertical_margin(s)) return std::nullopt;
  const auto& st = *pi.packed_stuff;
  if (f.pf_position == box::float_position::top_bottom) {
    if (clear_allows(st, s, box::float_position::top)) return box::float_position::top;
    if (clear_allows(st, s, box::float_position::bottom)) return box::float_position::bottom;
    return std::nullopt;
  }
  if (clear_allows(st, s, f.pf_position)) return f.pf_position;
  return std::nullopt;
}

namespace {

// Picks the route by the float's reference: a side reference goes to a side region, where in_order
// has no say, and the others go to the top or bottom stack. Only a page reference other than
// normal counts as wide.
placed_float place_pending_float_once(const page_info& pi, const areas::areas& a, bool in_order, const page_float& f) {
  const auto& ref = css::style::float_reference(style_of(f));
  if (const auto* side_ref = std::get_if<box::float_reference_side>(&ref)) return place_sidenote(pi, a, f, side_ref->value);
  const auto* page_ref = std::get_if<box::float_reference_on_page>(&ref);
  return place_top_bottom_float(pi, a, in_order, f, page_ref && page_ref->value != box::float_reference_page::normal);
}

}  // namespace

placed_float place_pending_float(const page_info& pi, const areas::areas& a, bool in_order, const page_float& f) {
  failed_tries& t = tries();
  // The map holds tries for one general record at a time, so it must be emptied before the lookup
  // when the page's record differs.
  if (!t.page.same(pi.general)) {
    t.by_block.clear();
    t.page = pi.general;
  }
  const prepack::block* key = &*f.pf_block;
  if (const auto it = t.by_block.find(key); it != t.by_block.end()) {
    const failed_try& e = it->second;
    // Everything the packing depends on has to be equal; a field left out of this test could
    // return a stale failure for a float that would now fit.
    if (e.in_order == in_order && e.room == a && e.f == f && e.pi == pi) return unplaced(pi, a);
  }
  // These counters are read before the try so that any change in them afterwards shows an effect
  // that a remembered answer would leave out.
  const std::uint64_t messages = log::messages_logged(), reads = total_reads();
  const std::int64_t ids = static_::column_ids_taken(pi);
  placed_float r = place_pending_float_once(pi, a, in_order, f);
  if (std::holds_alternative<res::none>(r.res) && log::messages_logged() == messages && total_reads() == reads &&
      static_::column_ids_taken(pi) == ids)
    t.by_block.insert_or_assign(key, failed_try{f, pi, a, in_order});
  return r;
}

// Answers given from a remembered failure pack nothing and are not counted, while column floats
// are.
std::int64_t float_packings() { return tries().packings; }

void forget_failed_tries() {
  failed_tries& t = tries();
  t.by_block.clear();
  t.page = shared<general>();
}

// Places a float over one or more columns, starting at the current one. It follows
// place_top_bottom_float but asks column_admits first, works out its own width from the columns
// and keeps no record of failed tries.
placed_float place_column_float(const page_info& pi_in, const areas::areas& a, bool in_order, const page_float& f) {
  const general& g = *pi_in.general;
  const column_info& ci = g.column_info;
  const columns::columns_info& info = columns_of(pi_in);
  const css::style::style& s = style_of(f);
  const std::int64_t span = span_of(s, info.column_total);
  if (!column_admits(pi_in, f, span)) return unplaced(pi_in, a);
  const double run = areas::full_width_bottom_top(a) - a.container.bottom;
  const auto position = placeable(pi_in, in_order, fits::fits(areas::area_height(ci.column_area), run), f);
  if (!position) return unplaced(pi_in, a);
  page_info pi = pi_in;
  if (!fits::fits(areas::area_height(g.body_area), run) && !packed_stuff::is_empty(*pi.packed_stuff))
    pi.flags.max_page_area = false;

  // The gaps between the spanned columns belong to the float: 2 columns of 150 with a gap of 20
  // make 320.
  const double width = static_cast<double>(span) * info.column_width + static_cast<double>(span - 1) * info.gap_width;
  const bool rtl = ci.columns_style && css::style::direction(*ci.columns_style) == box::direction::rtl;
  // In right-to-left columns the span grows to the left, so the float is hung from the current
  // column area's right side.
  const double left = rtl ? ci.column_area.right - width : ci.column_area.left;
  const areas::areas where = areas::from_area({g.body_area.top, g.body_area.top - run, left, left + width});
  const auto r = pack_float(pi, f, where);
  const auto* m = std::get_if<block::block_res_alt::packed_main>(&r.res);
  if (!m) return unplaced(pi_in, a);
  const double d = where.container.top - r.areas.container.top;
  const auto& st = *pi.packed_stuff;
  bool top = false;
  switch (*position) {
    case box::float_position::top: top = true; break;
    case box::float_position::bottom: top = false; break;
    case box::float_position::snap: {
      const areas::area& col = ci.column_area;
      // The same middle test as for page floats, but against the column area and the float's
      // height alone.
      if (f.pf_natural_pos >= 0.5 * (col.top + col.bottom + d) && clear_allows(st, s, box::float_position::top))
        top = true;
      else if (clear_allows(st, s, box::float_position::bottom))
        top = false;
      else
        return unplaced(pi_in, a);
      break;
    }
    default: return unplaced(pi_in, a);
  }
  // The span serves as column key, so among floats without a page reference those over more
  // columns stand nearer the page edge.
  const auto [next, change] = packed_stuff::add_packed_float(
      top ? packed_stuff::stack_position::top : packed_stuff::stack_position::bottom, m->box, span, r.pi, d);
  const double raise = has_auto_vertical_margin(s) ? run : d - change;
  return {result_of(*m), next, areas::shrink_bottom(areas::add_fragmn_cost(a, r.areas.fragmn_cost), raise)};
}

namespace {

// Places pending floats in order with `place`: a float placed in part
// leaves its rest first among those not placed, and placing stops; floats
// not placed are kept aside, in order, ahead of whatever is pending after.
struct placed_list {
  page_info pi;
  areas::areas areas;
  std::vector<page_float> pending;
  std::optional<packed> last;
};
// Returns the state after the last float placed. `last` stays empty if none was placed, which
// tells the caller that nothing changed on the page.
template <class Place>
placed_list place_list(const page_info& start, const areas::areas& a, const std::vector<page_float>& todo,
                       Place&& place) {
  page_info state = start;
  areas::areas room = a;
  std::vector<page_float> aside;
  std::optional<packed> last;
  bool in_order = false;
  std::size_t i = 0;
  for (; i < todo.size(); ++i) {
    const page_float& f = todo[i];
    placed_float r = place(state, room, in_order, f);
    // A failed float leaves state and room alone, so later floats are tried against the same room.
    // Once an in-order float fails, in_order stays set and holds back the in-order floats behind
    // it.
    if (std::holds_alternative<res::none>(r.res)) {
      aside.push_back(f);
      if (is_in_order(style_of(f))) in_order = true;
      continue;
    }
    state = r.pi, room = r.areas;
    if (const auto* part = std::get_if<res::packed_partial>(&r.res)) {
      page_float rest = f;
      rest.pf_block = shared<prepack::block>(part->rest);
      // The rest goes ahead even of floats set aside earlier: if A fails and B is split in the
      // list A, B, C, the pending list becomes rest of B, A, C. The index then moves on so that B
      // itself is not appended again.
      aside.insert(aside.begin(), rest);
      last = packed::partial;
      ++i;
      break;
    }
    last = packed::whole;
  }
  std::vector<page_float> pending = aside;
  pending.insert(pending.end(), todo.begin() + static_cast<std::ptrdiff_t>(i), todo.end());
  return {state, room, std::move(pending), last};
}

}  // namespace

std::tuple<page_info, areas::areas, std::optional<packed>> place_page_floats(const page_info& pi,
                                                                             const areas::areas& a) {
  std::vector<page_float> todo = rlist::to_list(pi.accum->page_floats);
  if (todo.empty()) return {pi, a, std::nullopt};
  // The pending list is taken out of the state first, so that whatever it holds afterwards was
  // added by the packing and can be put behind the floats left over.
  placed_list r = place_list(with_page_floats(pi, {}), a, todo, place_pending_float);
  // Then whatever placing itself left pending.
  for (const page_float& f : rlist::to_list(r.pi.accum->page_floats)) r.pending.push_back(f);
  return {with_page_floats(r.pi, grow_of(r.pending)), r.areas, r.last};
}

std::tuple<page_info, areas::areas, std::optional<packed>> place_column_floats(const page_info& pi,
                                                                               const areas::areas& a,
                                                                               std::int64_t column_key) {
  const std::vector<page_float> todo = column_list(*pi.accum, column_key);
  if (todo.empty()) return {pi, a, std::nullopt};
  // Emptied first for the same reason as in place_page_floats, here for this column key alone.
  placed_list r = place_list(with_column_list(pi, column_key, {}), a, todo, place_column_float);
  for (const page_float& f : column_list(*r.pi.accum, column_key)) r.pending.push_back(f);
  return {with_column_list(r.pi, column_key, r.pending), r.areas, r.last};
}

// Assumes a full area and measures no height, so a float reported ready may still fail to fit. A
// deferred in-order float hides later in-order ones but not those free to pass it.
bool any_float_ready(const page_info& pi, bool in_order, const std::vector<page_float>& list) {
  for (const page_float& f : list) {
    if (placeable(pi, in_order, true, f)) return true;
    if (is_in_order(style_of(f))) in_order = true;
  }
  return false;
}

bool page_float_ready(const page_info& pi) { return any_float_ready(pi, false, rlist::to_list(pi.accum->page_floats)); }

bool column_float_ready(const page_info& pi, std::int64_t column_key) {
  bool in_order = false;
  for (const page_float& f : column_list(*pi.accum, column_key)) {
    const std::int64_t span = span_of(style_of(f), columns_of(pi).column_total);
    // A float the column does not admit still sets in_order below, just as it would hold back
    // later in-order floats in place_list.
    if (column_admits(pi, f, span) && placeable(pi, in_order, true, f)) return true;
    if (is_in_order(style_of(f))) in_order = true;
  }
  return false;
}

// Steps the page floats and the floats of every column key. A page deferral of 2 becomes 1 and
// then 0, so placeable can accept the float after the second page change.
accum next_page(const accum& a) {
  const auto advance_all = [](const grow_list<page_float>& l) {
    std::vector<page_float> v = rlist::to_list(l);
    for (page_float& f : v) {
      f = advanced(f);
      if (f.pf_defer_pages > 0) --f.pf_defer_pages;
    }
    return grow_of(v);
  };
  accum out = a;
  out.page_floats = advance_all(a.page_floats);
  std::vector<keyed<grow_list<page_float>>> cols = *a.column_floats;
  for (auto& k : cols) k.items = advance_all(k.items);
  out.column_floats = column_floats(std::move(cols));
  return out;
}

// Steps only the floats of the given key and puts their record first; without such a record the
// accumulated state comes back unchanged.
accum next_column(const accum& a, std::int64_t column_key) {
  std::vector<keyed<grow_list<page_float>>> cols;
  std::optional<keyed<grow_list<page_float>>> mine;
  for (const auto& k : *a.column_floats) {
    if (k.key != column_key) {
      cols.push_back(k);
      continue;
    }
    std::vector<page_float> v = rlist::to_list(k.items);
    for (page_float& f : v) {
      f = advanced(f);
      // The column count starts only when the page deferral has run out. It stops at 0, because a
      // negative value would mean counting from the last column.
      if (f.pf_defer_pages == 0)
        if (auto* n = std::get_if<box::defer_column>(&f.pf_defer_column); n && n->value > 0) --n->value;
    }
    mine = keyed<grow_list<page_float>>{k.key, grow_of(v)};
  }
  if (!mine) return a;
  cols.insert(cols.begin(), *mine);
  accum out = a;
  out.column_floats = column_floats(std::move(cols));
  return out;
}

// One float of another kind among the page's or any column's pending floats makes this false; with
// no floats pending it is true.
bool all_tail_floats(const page_info& pi) {
  const auto tail = [](const page_float& f) {
    return util::is_original(f.pf_block->block_type) && css::style::float_tail(style_of(f)) == box::float_tail::fill_page;
  };
  for (const page_float& f : rlist::to_list(pi.accum->page_floats))
    if (!tail(f)) return false;
  for (const auto& k : *pi.accum->column_floats)
    for (const page_float& f : rlist::to_list(k.items))
      if (!tail(f)) return false;
  return true;
}

std::pair<page_info, areas::areas> place_tail_page_floats(const page_info& pi, const areas::areas& a) {
  if (!pi.accum->page_footnotes.is_empty() || !all_tail_floats(pi)) return {pi, a};
  page_info state = pi;
  areas::areas room = a;
  for (const page_float& f : rlist::to_list(pi.accum->page_floats)) {
    // in_order is passed as false each time, so a float that finds no place does not hold back
    // those after it.
    placed_float r = place_pending_float(state, room, false, f);
    // Only a float placed whole is taken over. One that would be split counts as lost too, and
    // state and room stay as they were before it.
    if (std::holds_alternative<res::packed_whole>(r.res)) {
      state = r.pi, room = r.areas;
      continue;
    }
    // The document ends here: a tail float that fits nowhere is lost, and
    // says so.
    util::report_dropped_block(pi);
  }
  // No float stays pending after this, placed or lost, so none can ask for a further page.
  accum acc = *pi.accum;
  acc.page_floats = {};
  acc.column_floats = {};
  state.accum = shared<accum>(std::move(acc));
  return {state, room};
}

std::pair<page_info, areas::areas> place_tail_column_floats(const page_info& pi, const areas::areas& a,
                                                            std::int64_t column_key) {
  const std::vector<page_float> todo = column_list(*pi.accum, column_key);
  const auto& acc = *pi.accum;
  // Footnotes waiting for the page or for any column still need room, so tail floats must not fill
  // it yet.
  const bool footnotes_pending = !acc.page_footnotes.is_empty() ||
                                 std::any_of(acc.column_footnotes->begin(), acc.column_footnotes->end(),
                                             [](const auto& k) { return !k.items.is_empty(); });
  if (todo.empty() || !pi.flags.last_column || pi.flags.content_follows || footnotes_pending || !all_tail_floats(pi))
    return {pi, a};
  // Unlike the page version, this clears only the given key's list, and does so before placing;
  // floats pending under other keys or for the page remain.
  page_info state = with_column_list(pi, column_key, {});
  areas::areas room = a;
  for (const page_float& f : todo) {
    placed_float r = place_column_float(state, room, false, f);
    if (std::holds_alternative<res::packed_whole>(r.res)) {
      state = r.pi, room = r.areas;
      continue;
    }
    // Nothing follows in this column: a tail float that fits nowhere is
    // lost, and says so.
    util::report_dropped_block(pi);
  }
  return {state, room};
}

}  // namespace zelvar::pack::page_floats
