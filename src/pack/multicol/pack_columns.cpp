/*
 * Packs a multi-column block by trial. pack_columns builds a fragment from the areas and page
 * state it is given, best_attempt packs it at full height and then at smaller heights, and
 * pack_attempt is one such try: pack_column_list fills the columns, gather_columns evens out their
 * feet, and page footnotes and floats go below. The page state passes from column to column by
 * value, so a try can be dropped without undoing anything. Two things are shared beyond that: the
 * column-id counter, and the nesting depth that sets how many retries a fragment gets.
 */
#include "pack/multicol/pack_columns.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "base/abort.h"
#include "base/carried.h"
#include "css/style/style.h"
#include "pack/block/util.h"
#include "pack/furniture/aside_notes.h"
#include "pack/furniture/footnotes.h"
#include "pack/furniture/packed_stuff.h"
#include "pack/furniture/page_floats.h"
#include "pack/paginator/packed_stuff.h"

namespace zelvar::pack::columns {
namespace {

namespace bc = prepack::bcontent_alt;
namespace mc = margin_collapsing;
using areas::area;

// What every pass of one multi-column fragment shares.
struct frame {
  // The key under which the floats and footnotes deferred in these columns are found in the
  // accumulator's lists.
  std::int64_t id = 0;
  style_ref style;
  used_style::used_style_ptr used;
  columns_info info;
  area whole;  // A: the column area, its bottom raised to the target height
};

template <class T>
bool has_key(const list_of<keyed<T>>& list, std::int64_t key) {
  // A key whose list has run empty does not count as pending; otherwise it would keep asking for
  // one more column or page.
  return std::any_of(list->begin(), list->end(), [&](const keyed<T>& k) { return k.key == key && !k.items.is_empty(); });
}

bool column_floats_pending(const page_info& pi, std::int64_t id) { return has_key(pi.accum->column_floats, id); }
bool column_footnotes_pending(const page_info& pi, std::int64_t id) { return has_key(pi.accum->column_footnotes, id); }

page_info with_flags(page_info pi, const flags& f) {
  pi.flags = f;
  return pi;
}

// Hangs a new record on the copy of the page state. The old record is shared with other page
// states and must not be edited in place.
page_info with_accum(page_info pi, accum a) {
  pi.accum = shared<accum>(std::move(a));
  return pi;
}

page_info with_general(page_info pi, general&& g) {
  pi.general = shared<general>(std::move(g));
  return pi;
}

// A column's carried run of inline footnotes is its own: once the column
// has packed, the page no longer carries it.
page_info drop_carried_inline(const page_info& pi, std::int64_t id) {
  const auto& list = pi.accum->prev_column_inline_footnotes;
  // In the common case nothing is carried under this id, and the state goes back with its record
  // still shared.
  if (std::none_of(list->begin(), list->end(), [&](const auto& k) { return k.key == id; })) return pi;
  std::vector<keyed<held<prev_inline_footnote>>> kept;
  for (const auto& k : *list)
    if (k.key != id) kept.push_back(k);
  accum a = *pi.accum;
  a.prev_column_inline_footnotes = list_of<keyed<held<prev_inline_footnote>>>(std::move(kept));
  return with_accum(pi, std::move(a));
}

// One auto margin, above or below, is enough to make a float count here.
bool auto_vertical_margin(const pack::box& b) {
  const css::style::style& s = *b.box_style;
  return std::holds_alternative<css::box::margin_auto>(s.margin_top) ||
         std::holds_alternative<css::box::margin_auto>(s.margin_bottom);
}

// Floats spanning several columns keep their room in the columns after
// the one that placed them.
void reserve_spans(const packed_stuff::packed_stuff& st, const area& column, double footnote_height,
                   std::vector<area>& areas_after) {
  // The float's column_key is read as the number of columns it spans, with anything below 1 taken
  // as 1.
  const auto span_of = [](const packed_stuff::packed_float& f) { return std::max<std::int64_t>(f.column_key, 1); };
  // A span of s columns touches s - 1 later ones: for s = 3, k takes 0 and 1. A span that runs
  // past the last column stops at the end of areas_after.
  const auto next = [&](std::int64_t s, auto&& change) {
    for (std::int64_t k = 0; k + 1 < s && static_cast<std::size_t>(k) < areas_after.size(); ++k)
      change(areas_after[static_cast<std::size_t>(k)]);
  };
  std::int64_t widest_auto = 1;
  // y is the foot of the top floats so far. With the column's top at 700, a float of 50 spanning
  // one column and then one of 30 spanning two, y reaches 620 and the next column's top comes down
  // to 620, since the second float hangs below the first.
  double y = column.top;
  for (const auto& f : *st.tops.pf_boxes) {
    y -= f.height;
    if (span_of(f) >= 2) next(span_of(f), [&](area& a) { a.top = std::min(a.top, y); });
    if (auto_vertical_margin(f.box)) widest_auto = std::max(widest_auto, span_of(f));
  }
  // Bottom floats stack upwards from above the column's footnotes, so the footnote height is added
  // back to the column's bottom first.
  y = column.bottom + footnote_height;
  for (const auto& f : *st.bottoms.pf_boxes) {
    y += f.height;
    if (span_of(f) >= 2) next(span_of(f), [&](area& a) { a.bottom = std::max(a.bottom, y); });
    if (auto_vertical_margin(f.box)) widest_auto = std::max(widest_auto, span_of(f));
  }
  // The columns under a spanning float with an auto vertical margin get no height at all. With
  // widest_auto still 1 this changes nothing.
  next(widest_auto, [](area& a) { a.top = a.bottom; });
}

// One attempt: a pass over the columns with the page material placed below.
struct attempt {
  // packed_any is false when the first column took nothing, which pack_columns needs to tell a
  // failed fragment from an empty one.
  columns_res cols;
  page_info pi;  // after the page material
  double stuff_cost = 0;
  bool packed_any = false;
};

// The attempts of one fragment: the frame and the page state they share.
struct fragment {
  frame f;
  blocks::remain_list list;
  page_info pi;
};

attempt pack_attempt(const fragment& fr, bool max_page_area, const area& a) {
  const bool page_stuff = fr.pi.flags.pack_page_stuff;
  page_info run = fr.pi;
  // Page material must wait until the height of the columns is known. The flag is put back on the
  // result below, where choose_goal reads it.
  run.flags.pack_page_stuff = false;
  const css::style::style& s = *fr.f.style;
  std::vector<column_res> results =
      pack_column_list(fr.f.id, fr.f.style, fr.f.used, fr.f.info, run, {max_page_area, a.top, a.bottom},
                       column_areas(css::style::direction(s), fr.f.info, a), fr.list);
  attempt out;
  out.packed_any = !results.empty();
  out.cols = gather_columns(a.top, run, fr.list, results);
  out.pi = out.cols.s_out_page_info;
  out.pi.flags.pack_page_stuff = page_stuff;
  if (page_stuff) {
    // Page material goes below the columns, in the room the fragment had
    // before any retry shortened the columns.
    const area below{a.top - out.cols.max_column_height, fr.f.whole.bottom, a.left, a.right};
    // Footnotes are fitted before the floats and once more after them, in the area the floats
    // left, for those still pending then.
    auto [p1, a1, n1] = footnotes::fit_page_footnotes(out.pi, areas::from_area(below));
    auto [p2, a2, placed] = page_floats::place_page_floats(p1, a1);
    auto [p3, a3, n3] = footnotes::fit_page_footnotes(p2, a2);
    // Page material raises the bottom of the area: from 100 to 140 means 40 was taken.
    out.cols.page_stuff_height = a3.container.bottom - below.bottom;
    out.stuff_cost = a3.fragmn_cost;
    out.pi = std::move(p3);
  }
  return out;
}

// Page material comes before balancing. Balancing is a goal only when all blocks and column
// footnotes fitted, because columns that already overflow cannot be made shorter. No goal ends the
// retries.
std::optional<retry_goal> choose_goal(const fragment& fr, const attempt& r) {
  if (r.pi.flags.pack_page_stuff && (!r.pi.accum->page_footnotes.is_empty() || page_floats::page_float_ready(r.pi)))
    return retry_goal::to_pack_more_page_stuff;
  if (css::style::column_fill(*fr.f.style) == css::box::column_fill::balance && r.cols.s_remain_blocks.empty() &&
      !column_footnotes_pending(r.pi, fr.f.id))
    return retry_goal::to_balance_column;
  return std::nullopt;
}

bool keeps_with_call(const css::style::style& s) {
  const auto p = css::style::zelvar_footnote_policy(s);
  return p == css::box::zelvar_footnote_policy::keep_with_line || p == css::box::zelvar_footnote_policy::keep_with_block;
}

// Pending page footnotes that must stay with their call: the fewer, the
// better an attempt serves them.
std::int64_t kept_footnotes(const page_info& pi) {
  std::int64_t n = 0;
  for (const footnote_thing& t : rlist::to_list(pi.accum->page_footnotes)) {
    bool keeps = false;
    if (const auto* b = std::get_if<footnote_thing_alt::block_footnote>(&t)) {
      keeps = keeps_with_call(*b->block->block_style);
    } else {
      // A run of inline footnotes counts once, however many of its notes must keep with their
      // call.
      const auto& items = std::get<footnote_thing_alt::inline_footnote>(t).items;
      keeps = std::any_of(items->begin(), items->end(), [](const inline_footnote& i) {
        if (const auto* l = std::get_if<inline_footnote_alt::leftover_inline>(&i))
          return keeps_with_call(*l->block->block_style);
        return keeps_with_call(*std::get<inline_footnote_alt::span>(i).style);
      });
    }
    n += keeps ? 1 : 0;
  }
  return n;
}

double stuff_extent(const page_info& pi) {
  return packed_stuff::top_floats_extent(pi) + packed_stuff::bottom_floats_extent(pi) +
         footnotes::footnote_area_height(pi);
}

// Fewer kept footnotes win outright, and the extent of the placed material only breaks a tie. An
// attempt equal in both loses, so the earlier one stays.
bool serves_page_stuff_better(const attempt& r2, const attempt& best) {
  const std::int64_t k2 = kept_footnotes(r2.pi), k1 = kept_footnotes(best.pi);
  return k2 < k1 || (k2 == k1 && stuff_extent(r2.pi) > stuff_extent(best.pi));
}

// How deep the fragment being balanced lies in other multi-column blocks'
// attempts, on this walk. Every attempt of an outer block packs its inner
// ones again, so retries made at each level would multiply: a fragment
// nested d deep gets max_balance_retries / 10^d of them (10 one level in,
// 1 two levels in, none deeper), and a fragment at any depth costs at most
// about 101 x 11 x 2 passes of its innermost content.
struct balancing {
  int depth = 0;
};
int& balancing_depth() { return stack_guard::carried<balancing>().depth; }

// Integer division brings the budget down to 0, where best_attempt makes its first pass and no
// retry.
int retries_at_depth(int depth) {
  int r = max_balance_retries;
  for (int i = 0; i < depth && r > 0; ++i) r /= 10;
  return r;
}

// Tied to a scope so that the depth goes back down on every way out of best_attempt. A copy would
// lower it twice, so copying is ruled out.
struct nested_balancing {
  nested_balancing() { ++balancing_depth(); }
  ~nested_balancing() { --balancing_depth(); }
  nested_balancing(const nested_balancing&) = delete;
  nested_balancing& operator=(const nested_balancing&) = delete;
};

// The first pass, then shorter columns while a goal calls for them.
attempt best_attempt(const fragment& fr, const area& a) {
  // The budget must be read before the depth goes up, or the outermost fragment would get the
  // budget of a nested one.
  const int budget = retries_at_depth(balancing_depth());
  const nested_balancing inside;
  attempt best = pack_attempt(fr, fr.pi.flags.max_page_area, a);
  const double line = util::line_height(*fr.f.style).second;
  const double unit = retry_unit(line);
  // Columns no taller than one retry step cannot usefully be shortened.
  if (!(best.cols.max_column_height > unit)) return best;
  std::optional<retry_goal> goal = choose_goal(fr, best);
  // y is the foot of the lowest column in the last attempt, measured upwards like all vertical
  // positions here.
  std::optional<double> y = a.top - best.cols.max_column_height;
  for (int tries = 0; goal && y && tries < budget; ++tries) {
    area shorter = a;
    // Raising the bottom by nine tenths of a line forces at least the lowest line to move. With
    // the top at 700, columns 300 high and lines of 12, y is 400 and the new bottom 410.8, leaving
    // 289.2.
    shorter.bottom = *y + 0.9 * line;
    if (!(shorter.bottom < a.top)) break;
    attempt r2 = pack_attempt(fr, false, shorter);
    // Worked out before r2 may be moved into best. An empty result ends the loop.
    y = next_retry_limit(a.top, unit, *y, a.top - r2.cols.max_column_height);
    if (*goal == retry_goal::to_pack_more_page_stuff) {
      // An attempt that serves no better is dropped but the search goes on, as a still shorter one
      // may make the needed room. After a gain the goal is chosen anew and may turn into
      // balancing.
      if (serves_page_stuff_better(r2, best)) {
        best = std::move(r2);
        goal = choose_goal(fr, best);
      }
    } else if (r2.cols.s_remain_blocks.empty() && !column_footnotes_pending(r2.pi, fr.f.id) &&
               !page_floats::column_float_ready(r2.pi, fr.f.id)) {
      // While balancing, each shorter attempt that still holds everything replaces the last. The
      // first that leaves something over ends the search.
      best = std::move(r2);
    } else {
      break;
    }
  }
  return best;
}

}  // namespace

// Takes the column areas by value, because floats placed in one column cut the areas of the
// columns after it.
std::vector<column_res> pack_column_list(std::int64_t id, const style_ref& style,
                                         const used_style::used_style_ptr& used, const columns_info& info,
                                         const page_info& pi, const pack_columns2_info& p2,
                                         std::vector<areas::area> cols, const blocks::remain_list& list) {
  const css::style::style& s = *style;
  // With a set height and column-fill auto, a column is reported as reaching its area's bottom,
  // however little it holds.
  const bool fixed_fill =
      css::style::column_fill(s) == css::box::column_fill::auto_ && used->used_height.has_value();
  const auto held_info = held<columns_info>(std::make_shared<const columns_info>(info));
  std::vector<column_res> out;
  // Turns false at the first column with a top or bottom float and stays so for the columns after
  // it.
  bool prev_clear = true;
  page_info page = pi;  // carries the page's own packed stuff between columns
  blocks::remain_list rest = list;
  for (std::size_t i = 0; i < cols.size(); ++i) {
    const area column = cols[i];
    flags fl = page.flags;
    fl.last_column = i + 1 == cols.size();
    // Inside another multi-column block this holds only if the outer column is a last one too.
    fl.in_last_columns = pi.flags.in_last_columns && fl.last_column;
    fl.refuse_unfit = false;  // refused, the content would go to the next column
    fl.float_drawn_to_foot = false;  // a float of another column is not beside this one's content
    // A column whose area was cut by a spanning float no longer has the full height, so the flag
    // is dropped for it.
    fl.max_page_area = p2.pc2_max_page_area && column.top == p2.pc2_container_top &&
                       column.bottom == p2.pc2_container_bottom;
    general g = *page.general;
    g.column_info = pack::column_info{style, held_info, prev_clear, static_cast<std::int64_t>(i) + 1, column};
    page_info col = with_general(with_flags(packed_stuff::reset(page), fl), std::move(g));

    areas::areas a = areas::from_area(column);
    {
      // Footnotes and floats already pending for these columns take their room before the blocks
      // are packed into what is left.
      auto [p1, a1, n1] = footnotes::fit_column_footnotes(col, a, id);
      auto [p2s, a2, placed] = page_floats::place_column_floats(p1, a1, id);
      auto [p3, a3, n3] = footnotes::fit_column_footnotes(p2s, a2, id);
      col = std::move(p3);
      a = std::move(a3);
    }
    block::packed<blocks::blocks_res> r = blocks::pack_blocks(used, css::style::direction(s), true, std::nullopt,
                                                              std::nullopt, rest, col, mc::margin_eater{},
                                                              mc::margin_eater{}, a);
    const bool nothing = std::holds_alternative<blocks::blocks_res_alt::none>(r.res);
    std::vector<pack::box> boxes;
    // If the column takes no blocks, the whole list passes to the next column.
    blocks::remain_list after_rest = rest;
    if (auto* m = std::get_if<blocks::blocks_res_alt::packed_main>(&r.res)) {
      boxes = std::move(m->boxes);
      after_rest = std::move(m->remain);
    } else if (auto* p = std::get_if<blocks::blocks_res_alt::packed_page_stuff>(&r.res)) {
      after_rest = std::move(p->remain);
    }
    // When no blocks were packed, the state from before is used, which still holds the floats and
    // footnotes placed above.
    page_info after = nothing ? col : std::move(r.pi);
    areas::areas after_areas = nothing ? a : std::move(r.areas);
    if (after_rest.empty()) std::tie(after, after_areas) = page_floats::place_tail_column_floats(after, after_areas, id);
    after = drop_carried_inline(after, id);

    // An empty list tells the caller that the fragment cannot start here. A first column holding
    // just a float or footnote is progress and does not end up here.
    if (i == 0 && nothing && packed_stuff::is_empty(*after.packed_stuff)) return {};

    column_res c;
    c.packed_column = std::move(boxes);
    c.column_content_left = column.left;
    c.column_content_right = column.right;
    c.column_content_top = column.top;
    // A column ends below its floats, not at its last line: the columns
    // make their own formatting context, and a float hanging past the
    // last line would otherwise lie under the footnotes placed below it,
    // or under whatever follows the container.
    const double content_end = std::min(after_areas.container.top, areas::full_width_bottom_top(after_areas));
    c.column_content_bottom = fixed_fill ? column.bottom : content_end - aside_notes::column_stuff_height(after);
    // Above zero where a spanning bottom float raised this column's bottom: 140 against a
    // container bottom of 100 gives 40.
    c.bottom_diff = column.bottom - p2.pc2_container_bottom;
    c.page_info_after_pack_column = after;
    c.out_page_info = packed_stuff::merge_column_reserved(page, after, packed_stuff::top_floats_height(after));
    c.column_fragmn_cost = after_areas.fragmn_cost;
    c.remain_blocks = after_rest;
    const packed_stuff::packed_stuff& st = *after.packed_stuff;
    // Floats or footnotes still pending keep the loop going even with no blocks left, so that a
    // further column can take them.
    const bool ends = after_rest.empty() && !column_floats_pending(after, id) && !column_footnotes_pending(after, id);
    page = c.out_page_info;
    rest = std::move(after_rest);
    out.push_back(std::move(c));
    if (ends || i + 1 == cols.size()) break;

    if (!st.tops.pf_boxes->empty() || !st.bottoms.pf_boxes->empty()) prev_clear = false;
    std::vector<area> following(cols.begin() + static_cast<std::ptrdiff_t>(i) + 1, cols.end());
    reserve_spans(st, column, footnotes::footnote_area_height(after), following);
    std::copy(following.begin(), following.end(), cols.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    page = with_accum(page, page_floats::next_column(*page.accum, id));
  }
  return out;
}

// Feet are compared with each bottom_diff taken off. With the top at 700, one column ending at 300
// with no diff and one at 320 with a diff of 40, lowest is 280: the first becomes 420 high, the
// second 380, ending at 320 on its float.
columns_res gather_columns(double container_top, const page_info& pi, const blocks::remain_list& list,
                           const std::vector<column_res>& results) {
  columns_res out;
  if (results.empty()) {
    out.s_remain_blocks = list;
    out.s_out_page_info = pi;
    return out;
  }
  double lowest = results.front().column_content_bottom - results.front().bottom_diff;
  for (const column_res& c : results) {
    lowest = std::min(lowest, c.column_content_bottom - c.bottom_diff);
    out.cost += c.column_fragmn_cost;
  }
  out.max_column_height = container_top - lowest;
  for (const column_res& c : results) {
    const double height = c.column_content_top - (c.bottom_diff + lowest);
    std::vector<pack::box> content =
        aside_notes::place_column_stuff(c.packed_column, c.page_info_after_pack_column, c.column_content_top, height);
    out.packed_columns.push_back(columnbox{c.column_content_left, c.column_content_top,
                                           c.column_content_right - c.column_content_left, height,
                                           pack::boxes(std::move(content))});
  }
  // Each column started from what the one before it left, so the last result speaks for the whole
  // pass.
  out.s_remain_blocks = results.back().remain_blocks;
  out.s_out_page_info = results.back().out_page_info;
  return out;
}

block::packed<block::bcontent_res> pack_columns(std::optional<std::int64_t> id, const style_ref& style,
                                                const used_style::used_style_ptr& used, std::int64_t column_count,
                                                const page_info& pi, const areas::areas& a,
                                                const prepack::block_list& children, const margin_collapsing::gap& gap) {
  const css::style::style& s = *style;
  std::int64_t cid = 0;
  if (id) {
    cid = *id;
  } else {
    const std::shared_ptr<std::int64_t>& counter = pi.general->column_id_mutvar.ptr();
    if (!counter) abort::abort("pack_columns: no column-id counter");
    // Raised through the shared pointer, so other holders of the counter see it. This happens
    // once, before the first attempt, so all retries use the same id.
    cid = ++*counter;
  }
  general g = *pi.general;
  g.column_id = cid;
  g.frainer_direction = css::style::direction(s);
  fragment fr;
  fr.pi = with_general(pi, std::move(g));
  fr.pi.flags.pack_column_stuff = true;
  fr.list = children;

  area whole{areas::full_width_bottom_top(a), a.container.bottom, a.container.left, a.container.right};
  const double available = areas::area_height(whole);
  // A set height decides alone; otherwise a maximum applies, but never below the minimum. With 600
  // available and a height of 400, shortfall is 200 and the bottom rises by 200. A target above
  // 600 leaves the area as it is.
  double target = std::max(available, used->used_min_height);
  if (used->used_height) target = *used->used_height;
  else if (used->used_max_height) target = std::max(*used->used_max_height, used->used_min_height);
  const double shortfall = target < available ? available - target : 0;
  if (shortfall > 0) whole.bottom = whole.top - target;
  fr.f = frame{cid, style, used, make_columns_info(areas::area_width(whole), column_count, util::used_column_gap(s)),
               whole};

  const blocks::deep_break_scope deep_breaks;
  const attempt best = best_attempt(fr, whole);
  // On failure the caller gets its own page state, gap and areas back, not those of the attempt.
  if (!best.packed_any && !best.cols.s_remain_blocks.empty()) return {block::bcontent_res_alt::none{}, pi, gap, a};

  const columns_res& r = best.cols;
  const double bottom_of_columns = whole.top - r.max_column_height;
  std::vector<rulebox> rules;
  // One rule stands between each two neighbouring columns, so three columns give k = 1 and 2, each
  // as long as the tallest column.
  for (std::int64_t k = 1; k < fr.f.info.column_total; ++k)
    rules.push_back(rulebox{style, {rule_x(fr.f.info, whole.left, k), whole.top}, r.max_column_height});
  // Subtracting shortfall undoes the raised bottom: a real bottom of 100 raised by 200 is 300, and
  // with 40 of page material the area ends at 300 + 40 - 200 = 140.
  const area below{bottom_of_columns, whole.bottom + r.page_stuff_height - shortfall, whole.left, whole.right};
  const areas::areas after = areas::replace_area(areas::add_fragmn_cost(a, best.stuff_cost + r.cost), below);

  // The columns' own id and geometry end with them: content after this
  // block is not in these columns.
  page_info out = best.pi;
  general og = *out.general;
  og.column_id = pi.general->column_id;
  og.column_info = pi.general->column_info;
  og.frainer_direction = pi.general->frainer_direction;
  out = with_general(std::move(out), std::move(og));
  out.flags.pack_column_stuff = pi.flags.pack_column_stuff;
  out.flags.last_column = pi.flags.last_column;
  out.flags.in_last_columns = pi.flags.in_last_columns;
  out.flags.float_drawn_to_foot = pi.flags.float_drawn_to_foot;

  block::cookie_or_rem<prepack::bcontent> rest =
      block::all_packed<prepack::bcontent>{block::less_cookie_alt::no_break_avail{}};
  // With blocks used up but floats or footnotes pending, an empty block list goes on under the
  // same id, so that columns open again and can place them.
  if (!r.s_remain_blocks.empty())
    rest = block::remaining<prepack::bcontent>{bc::blocks{r.s_remain_blocks, cid}};
  else if (column_floats_pending(best.pi, cid) || column_footnotes_pending(best.pi, cid))
    rest = block::remaining<prepack::bcontent>{bc::blocks{prepack::blocks(std::vector<prepack::block>{}), cid}};
  box_content content = box_content_alt::columns{
      shared<multicols>(multicols{list_of<columnbox>(r.packed_columns), list_of<rulebox>(std::move(rules))})};
  return {block::bcontent_res_alt::packed_main{std::move(content), std::move(rest), {whole.top, bottom_of_columns}},
          std::move(out), mc::initial_gap, after};
}

void add_column_stage(stages::registry& r) {
  r.pack_columns = [](bool, const prepack::block& b, const used_style::used_style_ptr& used,
                      std::int64_t column_count, const block::pack_less&, const page_info& pi,
                      const margin_collapsing::gap&, const margin_collapsing::gap& gap, const areas::areas& a) {
    // The list's own column_id is handed on, which is how a continued block keeps its id.
    const auto* l = std::get_if<bc::blocks>(&b.block_content);
    if (l == nullptr) abort::abort("pack_columns: content is not a block list");
    return pack_columns(l->column_id, b.block_style, used, column_count, pi, a, l->content, gap);
  };
}

}  // namespace zelvar::pack::columns
