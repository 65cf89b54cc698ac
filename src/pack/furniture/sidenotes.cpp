// Sidenote placement: the notes of one side region keep their order, tops
// from the top, aligned notes at their call unless pushed, bottoms from the
// bottom; each note is pulled up far enough to leave room for those after
// it, and reserved margin (wide floats) is kept clear while every note can
// still fit.
#include <algorithm>
#include <memory>
#include <variant>

#include "base/abort.h"
#include "log/log.h"
#include "pack/block/box_rules.h"
#include "pack/block/util.h"
#include "pack/furniture/aside_notes.h"
#include "pack/furniture/furniture_boxes.h"
#include "pack/furniture/packed_stuff.h"

namespace zelvar::pack::aside_notes {
namespace {

// Slack for comparing positions, so that a rounding error does not reject a note that fits
// exactly.
constexpr double tolerance = 1e-4;

using interval_list = std::vector<std::pair<double, double>>;  // (low, high), lowest first

// The library's pairs come highest first as (high, low), so both the order and the members are
// turned round.
interval_list lowest_first(const intervals::intervals& r) {
  interval_list out;
  for (const auto& [high, low] : intervals::interval_pairs_onto(r, {})) out.emplace_back(low, high);
  std::reverse(out.begin(), out.end());
  return out;
}

// Bounds, last note first, stacking up from the content bottom and jumping
// over the intervals from `first` on.
std::vector<double> bounds_avoiding(const std::vector<note>& notes, const interval_list& list, std::size_t first,
                                    double content_bottom) {
  // A bound is the lowest top a note may take with every later note still fitting under it. With
  // content_bottom 0, extents 20 then 30 and an interval from 40 to 60, the last note gets 30; the
  // first would reach 50, so it starts from 60 and gets 80.
  std::vector<double> bounds;
  double c = content_bottom;
  std::size_t k = first;
  for (auto it = notes.rbegin(); it != notes.rend(); ++it) {
    for (;;) {
      const double candidate = c + it->extent;
      // Once the intervals run out any candidate is accepted, which ends the inner loop.
      if (k >= list.size() || candidate <= list[k].first + tolerance) {
        bounds.push_back(candidate);
        c = candidate;
        break;
      }
      // Never lower the cursor: an interval below it is already behind.
      c = std::max(c, list[k].second);
      ++k;
    }
  }
  std::reverse(bounds.begin(), bounds.end());
  return bounds;
}

}  // namespace

// Gives one bound per note, in note order. The first bound is the highest, so comparing it with
// content_top tells whether all the notes fit. With bounds 80 and 30 and a content_top of 70, the
// interval from 40 to 60 is given up and the next try gives 50 and 30. The try without intervals
// is returned even if it passes content_top.
std::vector<double> lower_bounds(const std::vector<note>& notes, const intervals::intervals& reserved,
                                 double content_top, double content_bottom) {
  const interval_list list = lowest_first(reserved);
  // Give up the lowest interval while the notes cannot all avoid them.
  for (std::size_t first = 0; first <= list.size(); ++first) {
    std::vector<double> b = bounds_avoiding(notes, list, first, content_bottom);
    if (b.empty() || b.front() <= content_top + tolerance || first == list.size()) return b;
  }
  return {};
}

// The bound wins over the natural position. With bounds 50 and 30, extents 20 and 30 and the
// cursor at 100, natural tops 100 and 10 become 100 and 30. Bounds already leave room for later
// notes, so notes that are too tall together run past the top instead of over each other.
std::vector<double> stack_from_top(const std::vector<note>& notes, const std::vector<double>& bounds, double cursor) {
  std::vector<double> tops;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    if (i >= bounds.size()) abort::abort("stack_from_top: missing lower bound");
    const double top = std::max(bounds[i], std::min(cursor, notes[i].natural_top));
    tops.push_back(top);
    cursor = top - notes[i].extent;
  }
  return tops;
}

// Walks notes and intervals downwards together. Each round places a note, passes an interval or
// does both, so the loop ends.
std::vector<double> interleave_from_top(const std::vector<note>& notes, const std::vector<double>& bounds,
                                        const intervals::intervals& reserved, double cursor) {
  const auto pairs = intervals::interval_pairs_onto(reserved, {});  // (high, low), highest first
  std::vector<double> tops;
  std::size_t j = 0;
  while (tops.size() < notes.size()) {
    const std::size_t i = tops.size();
    if (i >= bounds.size()) abort::abort("interleave_from_top: missing lower bound");
    if (j >= pairs.size()) {
      // No interval left: the rest stack plainly from the cursor.
      const std::vector<note> rest(notes.begin() + i, notes.end());
      const std::vector<double> rest_bounds(bounds.begin() + i, bounds.end());
      for (double t : stack_from_top(rest, rest_bounds, cursor)) tops.push_back(t);
      break;
    }
    const auto [high, low] = pairs[j];
    const double bound = bounds[i], s = notes[i].extent;
    const double v = std::max(bound, std::min(cursor, notes[i].natural_top));
    if (v <= low + tolerance) {  // starts at or below the interval
      // The note is not placed yet: the next interval may still be in its way, and v comes out the
      // same from the lowered cursor.
      cursor = v;
      ++j;
    } else if (high <= v - s + tolerance) {  // fits above it
      tops.push_back(v);
      cursor = v - s;
    } else if (cursor + tolerance >= high + s) {  // sits on it
      // The note moves up from its natural top if need be. With an interval from 40 to 60, extent
      // 20, cursor 100 and natural top 70, it would reach down to 50, so its top becomes 80. The
      // interval stays current for the next note.
      tops.push_back(high + s);
      cursor = high;
    } else if (low > bound) {  // goes below it
      cursor = low;
      ++j;
    } else {  // must overlap it: on the side that costs less
      // Compares how deep the note would reach into the interval from below, at its bound, and
      // from above, at the cursor. For an interval from 40 to 60, bound 45, cursor 70 and extent
      // 20 the depths are 5 and 10, so the bound is taken.
      const double top = (bound - low) > (high - (cursor - s)) ? cursor : bound;
      tops.push_back(top);
      cursor = top - s;
      ++j;
    }
  }
  return tops;
}

// Tests notes against the reserved intervals only, not against one another; a negligible overlap
// does not count.
bool check_overlap(const std::vector<note>& notes, const std::vector<double>& tops,
                   const intervals::intervals& reserved) {
  for (std::size_t i = 0; i < notes.size() && i < tops.size(); ++i) {
    const auto meet =
        intervals::intersect_intervals(intervals::make_interval(tops[i] - notes[i].extent, tops[i]), reserved);
    if (!intervals::negligible_intervals(meet)) return true;
  }
  return false;
}

std::pair<std::vector<pack::box>, images::images> place_sidenotes(const page_info& pi, pass p,
                                                                   const sidenote_side_input& side,
                                                                   images::images cache) {
  const areas::area& wide = pi.general->body_wide_area;
  const css::style::style& rs = *side.region_style;
  const prepack::list_of<prepack::bg> layers = furniture::region_layers(pi, rs, cache);
  const auto used = box_rules::kept_used_style_with_width(side.region_style.ptr(), is_right_page(pi), *layers,
                                                          areas::area_width(wide), areas::area_height(wide));
  // Heights grow upwards, so intrusions and edges are subtracted at the top and added at the
  // bottom.
  const double content_top = wide.top - side.top_intrusion - used_style::top_edge_height(*used);
  const double content_bottom = wide.bottom + side.bottom_intrusion + used_style::bottom_edge_height(*used);

  std::vector<note> notes;
  const auto add = [&](const pack::box& b, double natural) {
    notes.push_back({b, natural, util::box_margin_height(b).first});
  };
  // The list must run from the top note to the bottom one, since bounds and tops are matched to
  // notes by index. Top notes want content_top, so the cursor alone stacks them.
  for (const pack::box& b : *side.notes.sidenotes_tops) add(b, content_top);
  // The middle notes are read backwards to bring them into that order.
  for (auto it = side.notes.sidenotes_mids->rbegin(); it != side.notes.sidenotes_mids->rend(); ++it)
    add(it->first, it->second - side.top_offset);
  // A natural top at the very bottom is below any bound a note with height can have, so the bounds
  // stack these notes upwards from the content bottom.
  for (const pack::box& b : *side.notes.sidenotes_bottoms) add(b, content_bottom);

  const intervals::intervals reserved =
      intervals::shift_intervals(packed_stuff::reserved_of(side.notes), side.top_offset);
  const std::vector<double> bounds = lower_bounds(notes, reserved, content_top, content_bottom);
  const std::vector<double> tops = reserved.bounds.empty() ? stack_from_top(notes, bounds, content_top)
                                                           : interleave_from_top(notes, bounds, reserved, content_top);
  // Only the final pass warns, so other passes over the same page do not repeat the message.
  if (p == pass::final && check_overlap(notes, tops, reserved))
    log::warning(*pi.general->log.ptr(), page_log_context(pi), "overlapping sidenote(s)");

  std::vector<pack::box> placed;
  // Turns a height into a distance below the wide area's top: with wide.top 800, a note top of 700
  // gives 100.
  for (std::size_t i = 0; i < notes.size(); ++i)
    placed.push_back(util::move_box(notes[i].box, 0, wide.top - tops[i]));

  const double width = (side.x2 - side.x1) - used_style::horizontal_margins(*used);
  // A region without width makes no box when it is empty, but one with notes is still built so
  // that they are not lost.
  if (width <= 0 && placed.empty()) return {std::vector<pack::box>{}, std::move(cache)};
  const double height = areas::area_height(wide) - side.top_intrusion - side.bottom_intrusion -
                        used_style::vertical_margins(*used);
  pack::box area = furniture::area_box(side.x1 + used_style::used_margin_left(*used),
                                       wide.top - side.top_intrusion - used_style::used_margin_top(*used), width,
                                       height, std::move(placed), side.region_style, used, side.area_origin);
  std::vector<pack::box> out;
  // A border clip limits the height of the side borders only. The area box gives them up and a
  // second, empty box at the same position carries them, no taller than the area: a clip of 120 on
  // a height of 500 gives 120, a clip of 900 gives 500.
  if (const auto* clip = std::get_if<css::box::border_clip_length>(&css::style::border_clip(rs))) {
    area.box_used_style = held<used_style::used_style>(furniture::without_side_borders(used));
    pack::box border = furniture::area_box(area.box_x, area.box_y, area.box_w, std::min<double>(area.box_h, clip->value),
                                           {}, side.region_style, furniture::edge_only(used, furniture::edges::sides),
                                           prepack::element_origin{prepack::element_origin_alt::sidenotes_area_border{}});
    out.push_back(std::move(area));
    out.push_back(std::move(border));
  } else {
    out.push_back(std::move(area));
  }
  return {std::move(out), std::move(cache)};
}

}  // namespace zelvar::pack::aside_notes
