/*
 * Places a finished page's or column's floats, sidenotes, footnotes and body by stacking already
 * packed boxes and moving them to their final spots. The heights of floats and footnotes first
 * give a share for auto vertical margins; that share then fixes the float areas, the shift of the
 * body and the offsets handed to the stacking loop. Page y coordinates grow upward, while stacking
 * offsets count downward from the top of the body. The page arrangement threads the image cache
 * through its regions in turn; the column arrangement needs no cache. Both build the footnote area
 * with one helper, which remembers stacked notes per thread.
 */
#include "pack/furniture/aside_notes.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <variant>

#include "base/abort.h"
#include "css/page/page.h"
#include "css/style/style.h"
#include "base/canon.h"
#include "pack/block/box_rules.h"
#include "pack/block/keyed_memo.h"
#include "pack/block/util.h"
#include "pack/furniture/furniture_boxes.h"
#include "pack/furniture/packed_stuff.h"
#include "pack/furniture/region.h"
#include "prepack/used_style.h"

namespace zelvar::pack::aside_notes {

// Gives 0, 1 or 2. Summed over a region's floats, it is the number of equal parts the free height
// is split into.
int auto_vertical_margins(const css::style::style& s) {
  const auto is_auto = [](const css::box::margin& m) { return std::holds_alternative<css::box::margin_auto>(m) ? 1 : 0; };
  return is_auto(s.margin_top) + is_auto(s.margin_bottom);
}

// With at least one auto margin the parts use up the whole height. For 700 available, tops 100,
// bottoms 50, footnotes 50 and one auto margin on each side, free is 500 and share 250, so the top
// part is 350 and the bottom part 300; with the footnotes' 50 that makes 700 again.
float_offsets auto_margin_share(double available, const stuff_heights& h) {
  const int n = h.top_auto_margins + h.bottom_auto_margins;
  const double free = available - h.tops - h.bottoms - h.footnote_area;
  // Without auto margins the share is 0, which also avoids dividing by zero; the parts are then
  // just the heights of the floats.
  const double share = n >= 1 ? free / n : 0;
  return {share, h.tops + h.top_auto_margins * share, h.bottoms + h.bottom_auto_margins * share};
}

double footnote_separator_left(double area_left, double area_width, double length, css::box::direction direction) {
  // In right-to-left text the separator ends at the area's right edge: left 50, width 400 and
  // length 100 give 350, where left-to-right gives 50.
  return direction == css::box::direction::rtl ? area_left + area_width - length : area_left;
}

}  // namespace zelvar::pack::aside_notes

// ---- Boxes ----

namespace zelvar::pack::aside_notes {
namespace {

using css::page::region;
namespace origin = prepack::element_origin_alt;

// Precondition for the placing and measuring functions here: the page already carries its packed
// stuff, as the pointer is dereferenced directly.
const packed_stuff::packed_stuff& stuff_of(const page_info& pi) { return *pi.packed_stuff; }

// Copies the boxes out, so callers can replace the first one with its edge-margin variant while
// the page's own list stays as it was.
std::vector<pack::box> boxes_of(const packed_stuff::packed_floats& f) {
  std::vector<pack::box> out;
  for (const auto& p : *f.pf_boxes) out.push_back(p.box);
  return out;
}

int auto_margins_of(const packed_stuff::packed_floats& f) {
  int n = 0;
  // A box without a style adds nothing, matching the sharing step, which leaves such a box
  // unchanged.
  for (const auto& p : *f.pf_boxes)
    if (p.box.box_style) n += auto_vertical_margins(*p.box.box_style);
  return n;
}

// The reference points into the box's own record, or into a static zero record when it has none,
// so it must not outlive the box's hold on that record.
const used_style::used_style& used_of(const pack::box& b) {
  static const used_style::used_style_ptr none = used_style::zero_used_style();
  return b.box_used_style.ptr() ? *b.box_used_style.ptr() : *none;
}

// A region's used style, made only where the region shows something (it
// runs the box rules); its backgrounds are made either way, as they thread
// the image cache. Null for a region that shows nothing. Every page asks
// for the same region style against the same body twice over, so the
// record is the remembered one.
std::pair<used_style::used_style_ptr, images::images> region_used(const page_info& pi, const style_ref& s,
                                                                 const areas::area& against, bool shown,
                                                                 images::images cache) {
  // Must run before the early return: it updates the cache in place, and that updated cache is
  // handed back even for a region that shows nothing.
  const prepack::list_of<prepack::bg> layers = furniture::region_layers(pi, *s, cache);
  if (!shown) return {nullptr, std::move(cache)};
  return {box_rules::kept_used_style(s.ptr(), is_right_page(pi), *layers, areas::area_width(against),
                                     areas::area_height(against)),
          std::move(cache)};
}

// The shares of a page or column, from the heights of its floats.
float_offsets shares(const page_info& pi, double available, double tops, double bottoms) {
  // Page and column callers differ only in which float heights and available height they pass; the
  // auto margins and footnote height are read from the page either way.
  const auto& st = stuff_of(pi);
  return auto_margin_share(available, {tops, bottoms, auto_margins_of(st.tops), auto_margins_of(st.bottoms),
                                       footnotes::footnote_area_height(pi)});
}

// An area box holding floats or footnotes of one stack: at x, its top at y,
// as wide and high as given less the used style's margins.
pack::box stack_area(double x, double y, double width, double height, std::vector<pack::box> boxes,
                     const style_ref& style, const used_style::used_style_ptr& used, prepack::element_origin o) {
  // The given rectangle is the margin box, and the margins are taken off here. With y growing
  // upward, the top margin lowers the top edge: y 800 with a top margin of 10 starts the box at
  // 790.
  return furniture::area_box(x + used_style::used_margin_left(*used), y - used_style::used_margin_top(*used),
                             width - used_style::horizontal_margins(*used), height - used_style::vertical_margins(*used),
                             std::move(boxes), style, used, std::move(o));
}

std::vector<pack::box> reversed(std::vector<pack::box> v) {
  std::reverse(v.begin(), v.end());
  return v;
}

// Both arrangements of a page stack the same footnotes from the same
// offset unless the page placed more notes between them, and stacking
// moves every box of every note. A stack is kept by the newest cell of its
// list (the entry holds the list, so the cell stays its own and its
// earlier cells stay as they were) and the offset's bits.
struct footnote_stack_key {
  const pack::box* newest = nullptr;
  // The offset is kept as its bit pattern, so a remembered stack is reused only for exactly the
  // same start, never for a merely close one.
  std::uint64_t start = 0;
  friend bool operator==(const footnote_stack_key&, const footnote_stack_key&) = default;
};
struct footnote_stack_hash {
  std::size_t operator()(const footnote_stack_key& k) const {
    return canon::detail::mix(reinterpret_cast<std::uintptr_t>(k.newest), k.start);
  }
};
// Holds the notes beside the result because the key has only a bare pointer: while the entry
// stands, that cell cannot be freed and its address taken by another list.
struct footnote_stack {
  rlist::rlist<pack::box> notes;
  std::vector<pack::box> stacked;
};
using footnote_stack_memo = keyed_memo::keyed_memo<footnote_stack_key, footnote_stack, footnote_stack_hash, 16>;

// The stack returned lies in this thread's memo: it holds only until the
// next call here, so the caller copies what it keeps at once.
const std::vector<pack::box>& stacked_footnotes(const rlist::rlist<pack::box>& notes, double start) {
  const footnote_stack_key k{rlist::last(notes), std::bit_cast<std::uint64_t>(start)};
  footnote_stack_memo& m = footnote_stack_memo::mine();
  if (const footnote_stack* kept = m.find(k)) return kept->stacked;
  // Stacked before the slot is taken: a stack that throws leaves no entry
  // under its key.
  std::vector<pack::box> stacked = stack_floats(rlist::to_list(notes), 0, start);
  // Taking a slot may replace an older entry, which is why a reference from an earlier call cannot
  // be kept across this one.
  footnote_stack& made = m.slot(k);
  made = footnote_stack{notes, std::move(stacked)};
  return made.stacked;
}

// The footnote area (and its separator) of a page or column.
std::vector<pack::box> footnote_area(const page_info& pi, const used_style::used_style_ptr& used, double left,
                                     double width, double bottom, double body_top) {
  const auto& st = stuff_of(pi);
  // This return must come before any use of the region's used style, which the page caller passes
  // as null when there are no footnotes.
  if (st.footnotes_boxes.is_empty()) return {};
  const double fh = footnotes::footnote_area_height(pi);
  const style_ref& style = furniture::region_style(pi, region::footnotes);
  // The start is the distance from the body top down to the area's top, plus the area's top edge.
  // With body top 800, bottom 100, height 60 and a top edge of 5, it is 800 - 160 + 5 = 645. The
  // share of 0 turns auto margins on notes into zero, since only floats take part in the sharing.
  const std::vector<pack::box>& stacked =
      stacked_footnotes(st.footnotes_boxes, (body_top - (bottom + fh)) + used_style::top_edge_height(*used));
  // The stack is passed by value here, which makes the copy that the memo's short-lived reference
  // calls for.
  const pack::box area = stack_area(left, bottom + fh, width, fh, stacked, style, used, origin::footnotes_area{});
  std::vector<pack::box> out;
  // Only a border clip given as a length splits off a separator; otherwise the area keeps its own
  // borders and is the single box returned. The separator is listed after the area.
  if (const auto* clip = std::get_if<css::box::border_clip_length>(&css::style::border_clip(*style))) {
    auto parts = footnote_border_box(area, *style, clip->value);
    out.reserve(parts.separator ? 2 : 1);
    out.push_back(std::move(parts.area));
    if (parts.separator) out.push_back(std::move(*parts.separator));
  } else {
    out.push_back(area);
  }
  return out;
}

}  // namespace

// Only an auto top margin moves the box itself. With share 20 and offset 100, an auto top margin
// gives offset 120, while an auto bottom margin alone leaves 100 and shows up just in the used
// margins, which the stacking loop then adds for the next box.
std::pair<pack::box, double> share_auto_margins(const pack::box& b, double share, double offset) {
  const bool top_auto = b.box_style && std::holds_alternative<css::box::margin_auto>(b.box_style->margin_top);
  const bool bottom_auto = b.box_style && std::holds_alternative<css::box::margin_auto>(b.box_style->margin_bottom);
  if (!top_auto && !bottom_auto) return {b, offset};
  const used_style::used_style& u = used_of(b);
  // A margin that is not auto keeps its used value, so setting both margins together changes only
  // the auto ones.
  const double top = top_auto ? share : used_style::used_margin_top(u);
  const double bottom = bottom_auto ? share : used_style::used_margin_bottom(u);
  pack::box out = b;
  auto base = b.box_used_style.ptr() ? b.box_used_style.ptr() : used_style::zero_used_style();
  out.box_used_style = held<used_style::used_style>(used_style::canonical_used_style(used_style::set_used_margins(
      base, used_style::set_vertical_used_margins(base->used_margins, top, bottom))));
  return {out, top_auto ? offset + share : offset};
}

// Offsets run from the first box down. With start 5 and share 10, a box 30 high with an auto top
// margin moves down 15 and the next starts at 5 + 30 + 10 = 45, if the other margins are zero.
std::vector<pack::box> stack_floats(const std::vector<pack::box>& boxes, double share, double start) {
  std::vector<pack::box> out;
  out.reserve(boxes.size());
  double o = start;
  for (const pack::box& b : boxes) {
    auto [shared_box, down] = share_auto_margins(b, share, o);
    const used_style::used_style& u = used_of(shared_box);
    // Reads the margins after sharing, so the share counts in the advance. It has to come before
    // the box is moved into the result, because the margins are reached through that box.
    o += b.box_h + used_style::used_margin_top(u) + used_style::used_margin_bottom(u);
    out.push_back(std::move(shared_box));
    util::move_box_in_place(out.back(), 0, down);
  }
  return out;
}

// Splits the borders between two boxes: the area loses its top and bottom borders, and an empty
// box of the same top and height but only `length` wide carries just those edges. The shortened
// rule is thus drawn without narrowing the notes.
footnote_area_boxes footnote_border_box(const pack::box& area, const css::style::style& region_style, double length) {
  const auto used = area.box_used_style.ptr() ? area.box_used_style.ptr() : used_style::zero_used_style();
  footnote_area_boxes out{area, std::nullopt};
  out.area.box_used_style = held<used_style::used_style>(furniture::without_top_bottom_borders(used));
  const double x = footnote_separator_left(area.box_x, area.box_w, length, css::style::direction(region_style));
  out.separator = furniture::area_box(x, area.box_y, length, area.box_h, {}, area.box_style,
                                      furniture::edge_only(used, furniture::edges::top_bottom),
                                      origin::footnotes_area_border{});
  return out;
}

// Stands in for the body when the flow gave no box, so the result has a body either way.
pack::box empty_body_box() {
  return furniture::area_box(0, 0, 0, 0, {}, css::style::initial_style(), used_style::zero_used_style(),
                             origin::unknown_origin{});
}

std::pair<page_stuff_boxes, images::images> place_page_stuff(const std::vector<pack::box>& flow, const page_info& pi,
                                                            pass p, images::images cache) {
  // The flow is either empty or a single body box; the code below looks only at the first, so more
  // would be lost silently.
  if (flow.size() > 1) abort::abort("place_page_stuff: the flow gave more than one box");
  const general& g = *pi.general;
  const areas::area& b = g.body_area;
  const areas::area& w = g.body_wide_area;
  const auto& st = stuff_of(pi);
  const double fh = footnotes::footnote_area_height(pi);
  // The page uses the full extents of the floats, because its float areas carry region styles with
  // edges of their own; columns use the plain heights.
  const float_offsets off = shares(pi, areas::area_height(b), packed_stuff::top_floats_full_extent(pi),
                                   packed_stuff::bottom_floats_full_extent(pi));
  page_stuff_boxes out;

  // Top floats, the first at the page edge with its edge margin.
  const style_ref& top_style = furniture::region_style(pi, region::page_float_top);
  // Each region takes the cache the previous one returned, from c1 to c5. The earlier name has
  // been moved from, so a region added in between must join this chain.
  auto [top_used, c1] = region_used(pi, top_style, b, !st.tops.pf_boxes->empty(), std::move(cache));
  if (!st.tops.pf_boxes->empty()) {
    std::vector<pack::box> list = boxes_of(st.tops);
    // Measured on the original first float, before the next line replaces that box; the stack then
    // starts higher by this amount.
    const double adjust = packed_stuff::top_adjust(list.front());
    list.front() = packed_stuff::apply_margin_alt_top(list.front());
    out.top_floats = stack_area(b.left, b.top, areas::area_width(b), off.top_offset,
                                stack_floats(list, off.share, used_style::top_edge_height(*top_used) - adjust),
                                top_style, top_used, origin::floats{prepack::page_float_region::page_float_region_top});
  }

  // Bottom floats above the footnote area, listed bottom-most first.
  const style_ref& bottom_style = furniture::region_style(pi, region::page_float_bottom);
  auto [bottom_used, c2] = region_used(pi, bottom_style, b, !st.bottoms.pf_boxes->empty(), std::move(c1));
  if (!st.bottoms.pf_boxes->empty()) {
    // The area's top, counted up from the body's bottom: bottom 100, footnotes 50 and a bottom
    // part of 80 give 230. With the body top at 800, the stack inside starts 570 down, plus the
    // area's top edge.
    const double y0 = b.bottom + fh + off.bottom_part;
    std::vector<pack::box> list = boxes_of(st.bottoms);
    // The front is the bottom-most float, so the edge margin has to be applied before the list is
    // reversed for stacking from the top down.
    list.front() = packed_stuff::apply_margin_alt_bottom(list.front());
    out.bottom_floats =
        stack_area(b.left, y0, areas::area_width(b), off.bottom_part,
                   stack_floats(reversed(list), off.share, (b.top - y0) + used_style::top_edge_height(*bottom_used)),
                   bottom_style, bottom_used, origin::floats{prepack::page_float_region::page_float_region_bottom});
  }

  // Sidenotes, left then right.
  const sidenote_side_input left{furniture::region_style(pi, region::leftnotes), origin::leftnotes_area{},
                                 st.leftnotes, off.top_offset, packed_stuff::top_left_intrusion(pi),
                                 packed_stuff::bottom_left_intrusion(pi) + fh, w.left, b.left};
  auto [left_boxes, c3] = place_sidenotes(pi, p, left, std::move(c2));
  const sidenote_side_input right{furniture::region_style(pi, region::rightnotes), origin::rightnotes_area{},
                                  st.rightnotes, off.top_offset, packed_stuff::top_right_intrusion(pi),
                                  packed_stuff::bottom_right_intrusion(pi) + fh, b.right, w.right};
  auto [right_boxes, c4] = place_sidenotes(pi, p, right, std::move(c3));
  out.sidenotes = std::move(left_boxes);
  out.sidenotes.insert(out.sidenotes.end(), right_boxes.begin(), right_boxes.end());

  // The footnote area spans the wide body.
  auto [foot_used, c5] = region_used(pi, furniture::region_style(pi, region::footnotes), w,
                                     !st.footnotes_boxes.is_empty(), std::move(c4));
  out.footnotes = footnote_area(pi, foot_used, w.left, areas::area_width(w), w.bottom, w.top);

  // The body moves down by the whole top part, shared auto margins included, so it starts right
  // under the top float area.
  out.body = flow.empty() ? empty_body_box() : util::move_box(flow.front(), 0, off.top_offset);
  return {std::move(out), std::move(c5)};
}

// Returns the boxes in order: top floats, the column's own boxes, bottom floats, footnotes and
// their separator. Float areas here get the initial style and zero edges, so region styling
// applies only to the footnotes.
std::vector<pack::box> place_column_stuff(const std::vector<pack::box>& column, const page_info& pi,
                                          double column_top, double column_height) {
  const general& g = *pi.general;
  const areas::area& b = g.body_area;
  const areas::area& col = g.column_info.column_area;
  const double width = areas::area_width(col), bottom = column_top - column_height;
  const auto& st = stuff_of(pi);
  const double fh = footnotes::footnote_area_height(pi);
  const float_offsets off =
      shares(pi, column_height, packed_stuff::top_floats_height(pi), packed_stuff::bottom_floats_height(pi));
  const style_ref plain = css::style::initial_style();
  const auto zero = used_style::zero_used_style();
  std::vector<pack::box> out;
  double pushed = 0;
  if (!st.tops.pf_boxes->empty()) {
    std::vector<pack::box> list = boxes_of(st.tops);
    const double adjust = packed_stuff::top_adjust(list.front());
    list.front() = packed_stuff::apply_margin_alt_top(list.front());
    // Boxes are offset from the body top even when the column starts lower: body top 800 and
    // column top 600 start the stack at 200, less the adjustment.
    out.push_back(furniture::area_box(col.left, column_top, width, off.top_offset,
                                      stack_floats(list, off.share, b.top - column_top - adjust), plain, zero,
                                      origin::floats{prepack::page_float_region::page_float_region_top}));
    // Stays 0 without top floats, leaving the column's boxes where they were packed.
    pushed = off.top_offset;
  }
  for (const pack::box& c : column) out.push_back(util::move_box(c, 0, pushed));
  if (!st.bottoms.pf_boxes->empty()) {
    const double top = bottom + fh + off.bottom_part;
    std::vector<pack::box> list = boxes_of(st.bottoms);
    list.front() = packed_stuff::apply_margin_alt_bottom(list.front());
    out.push_back(furniture::area_box(col.left, top, width, off.bottom_part,
                                      stack_floats(reversed(list), off.share, b.top - top), plain, zero,
                                      origin::floats{prepack::page_float_region::page_float_region_bottom}));
  }
  const style_ref& foot_style = furniture::region_style(pi, region::footnotes);
  if (!st.footnotes_boxes.is_empty()) {
    // No background layers are passed, so no image cache is needed. Widths resolve against the
    // column but heights against the whole body.
    const auto foot_used = box_rules::kept_used_style(foot_style.ptr(), is_right_page(pi), {}, width, areas::area_height(b));
    for (pack::box& f : footnote_area(pi, foot_used, col.left, width, bottom, b.top)) out.push_back(std::move(f));
  }
  return out;
}

// Adds up the same three heights that the column arrangement subtracts before sharing, so a column
// height less this sum is the free space left for auto margins.
double column_stuff_height(const page_info& pi) {
  return packed_stuff::top_floats_height(pi) + packed_stuff::bottom_floats_height(pi) +
         footnotes::footnote_area_height(pi);
}

// Adds to the extents the edges that face the body: the bottom edges of the top floats and the top
// edges of the bottom floats. Extents 100 and 50, edges 6 and 4 and footnotes 40 give 200.
double page_stuff_full_height(const page_info& pi) {
  const auto& st = stuff_of(pi);
  return packed_stuff::top_floats_extent(pi) + st.tops.pf_bottom_edges + packed_stuff::bottom_floats_extent(pi) +
         st.bottoms.pf_top_edges + footnotes::footnote_area_height(pi);
}

}  // namespace zelvar::pack::aside_notes
