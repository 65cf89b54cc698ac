#include "pack/para/para_main.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <iterator>
#include <limits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/abort.h"
#include "base/canon.h"
#include "base/rlist.h"
#include "css/page/page.h"
#include "css/sheets/quirks.h"
#include "css/style/queries.h"
#include "pack/block/fits.h"
#include "pack/costs/break_tuning.h"
#include "pack/costs/para_cost_curves.h"
#include "pack/block/minmax.h"
#include "pack/knuth/eval_inline.h"
#include "pack/knuth/line_ends.h"
#include "pack/para/para_items.h"
#include "pack/para/para_lines.h"
#include "pack/para/para_valign.h"

namespace zelvar::pack::para_main {

namespace {

namespace lc = block::less_cookie_alt;
namespace rs = block::bcontent_res_alt;
namespace pc = prepack::para_content_alt;
using knuth_vec = std::vector<knuth::knuth>;

struct call {
  const para_services& sv;
  para_setting p;
  const block::pack_less& cookie;
  const prepack::para& para;
};

packed_para nothing(const page_info& pi, const areas::areas& a) {
  return {rs::none{}, pi, margin_collapsing::initial_gap, a};
}

template <class T>
prepack::opaque<std::vector<T>> opaque_of(std::vector<T> v) {
  return prepack::opaque<std::vector<T>>::make(prepack::make_record<const std::vector<T>>(std::move(v)));
}
template <class T>
const std::vector<T>& vec_of(const prepack::opaque<std::vector<T>>& o) {
  static const std::vector<T> none;
  return o.ptr() ? *o.ptr() : none;
}
// The paragraph's items travel shared: handing the rest on costs one handle.
prepack::opaque<items> opaque_of(items l) {
  return prepack::opaque<items>::make(prepack::make_record<const items>(std::move(l)));
}
items items_of(const prepack::opaque<items>& o) { return o.ptr() ? *o.ptr() : items{}; }
// A rest's lines travel as the run the split point holds: the handle, not
// a copy of the lines.
prepack::opaque<line_run> opaque_of(const line_run& r) {
  return prepack::opaque<line_run>::make(prepack::make_record<const line_run>(r));
}
const line_run& run_of(const prepack::opaque<line_run>& o) {
  static const line_run none;
  return o.ptr() ? *o.ptr() : none;
}

// Lookups by index in the list a continued paragraph's lines index into,
// from its start. The paragraph's pages each ask for items further on
// (the one before the page's first line, the rest from that line):
// walked from the head each time, the walks grew with the square of the
// paragraph's length, and in a paragraph of thousands of words nearly
// every cell passed was a cache miss. The list is held, so a list with the
// same head is the same items (cells never change), with the places the
// last few lookups found; the paragraph's last page lets go of them (see
// forget_rests).
struct item_cursor final : canon::table_base {
  struct mark {
    items at;  // the list from item `index` on
    std::int64_t index = 0;
  };
  items list;
  // A page may ask for an item a little before the last one found (a page
  // that ends at a hyphen reads the item before its own first line).
  std::array<mark, 4> marks;
  std::size_t newest = 0;
  // Another thread's copy starts afresh.
  std::unique_ptr<canon::table_base> clone() const override { return std::make_unique<item_cursor>(); }
};

// The list from item n of l on, or null when l has fewer than n items:
// the cursor's own, which a later lookup may change.
const items* rest_from(const items& l, std::int64_t n) {
  // Before the first item is the whole list: a mark below 0 would send a
  // later lookup that far past the item it asks for.
  n = std::max<std::int64_t>(n, 0);
  item_cursor& c = canon::side_table<item_cursor>();
  if (!c.list.same(l)) {
    c.list = l;
    for (auto& m : c.marks) m = {l, 0};
  }
  const item_cursor::mark* from = nullptr;
  for (const auto& m : c.marks)
    if (m.index <= n && (!from || m.index > from->index)) from = &m;
  // Asked again for a place held (a page's in-flow test comes from each
  // level of its blocks), a second mark would push out one still needed.
  if (from && from->index == n) return &from->at;
  auto it = from ? from->at.begin() : l.begin();
  std::int64_t i = from ? from->index : 0;
  for (; i < n && it != l.end(); ++it) ++i;
  if (i < n) return nullptr;
  c.newest = (c.newest + 1) % c.marks.size();
  c.marks[c.newest] = {items::from(it), n};
  return &c.marks[c.newest].at;
}

// Item i of l (the one before a page's first line), or null.
const knuth::knuth* item_before_page(const items& l, std::int64_t i) {
  if (i < 0) return nullptr;
  const items* r = rest_from(l, i);
  return r && !r->empty() ? &r->head() : nullptr;
}

// Lets go of the list looked up in if it is l: a paragraph's last page, or
// a page broken again into a list of its own, is not to hold it longer.
void forget_rests(const items& l) {
  item_cursor& c = canon::side_table<item_cursor>();
  if (!c.list.same(l)) return;
  c.list = items{};
  for (auto& m : c.marks) m = {};
}

// The trails of the last few long paragraphs' walks (see
// total_fit::walk_trail), by the lines each walk chose: a page of such a
// paragraph that ends at a hyphen is broken again from its first line, and
// that walk meets the one that chose its lines, where the two come to the
// same state, instead of going on to the paragraph's end. The lines are
// known by a weak handle, so an entry whose lines are gone is never taken
// for lines made later where those lay. Where page widths alternate, a
// page's walk meets the walk two pages back (total_fit::walk_trail::other),
// whose lines no page holds by then, or in a text that repeats itself one
// of the walks at its width some pages further back: the lines of the
// walks kept before the newest are held. In columns a page takes a walk for each
// column, and the walk at the other width lies more walks back than those
// few: the one the newest walk names is held as well, with its lines,
// until a walk names another. So are the older walks at its own width
// that the newest names (a text that repeats itself keeps families of
// lines apart, and a page's walk may meet one some pages back), until the
// next trail names its own.
struct trail_table final : canon::table_base {
  struct entry {
    std::weak_ptr<const knuth::line_store> lines;
    std::shared_ptr<const total_fit::walk_trail> trail;
  };
  std::array<entry, 16> entries;
  std::size_t newest = 0;
  std::array<shared_lines, 15> held;
  std::size_t held_newest = 0;
  total_fit::other_walk other;
  std::vector<total_fit::other_walk> older;
  // Another thread's copy starts afresh (its walks break again in full).
  std::unique_ptr<canon::table_base> clone() const override { return std::make_unique<trail_table>(); }
};

// Lets go of the trails no walk can read again, which the entries held
// for as long as they stayed in the table: where page widths alternate and
// pages end at hyphens, every page walks twice to the paragraph's end, and
// the table held sixteen such trails, each with the records of its walk to
// the end. A walk is handed a trail
// through trail_of, by a caller holding its lines: the table's own
// handles on lines are never handed out, and a walk reaches lines it
// names only through a trail that names their walk too. So an entry's
// trail is handed on only where its lines are held beyond the table (or
// the trail itself is, by a walk to the end still to be made, say); and
// read besides only where a trail handed on names it, directly or through
// the walks at the other width named one after another
// (total_fit::trails_read_through). Those stay, and so do the table's
// other and older, which it holds; the rest go. Only the trails go: the
// entries' lines, and the lines the table holds, stay as they were, so
// that the table turns over as before, first in, first out: a trail whose
// entry has gone is held only by what still reads it (a walk to the end
// still to be made), never by the table.
void drop_unread_trails(trail_table& t) {
  using total_fit::walk_trail;
  const auto held_here = [&t](const knuth::line_store* l) {
    std::ptrdiff_t n = std::count_if(t.held.begin(), t.held.end(), [&](const shared_lines& h) { return h.get() == l; });
    if (t.other.lines.get() == l) ++n;
    for (const total_fit::other_walk& w : t.older) n += w.lines.get() == l;
    return n;
  };
  const auto trail_held_here = [&t](const walk_trail* x) {
    std::ptrdiff_t n = std::count_if(t.entries.begin(), t.entries.end(),
                                     [&](const trail_table::entry& e) { return e.trail.get() == x; });
    if (t.other.trail.get() == x) ++n;
    for (const total_fit::other_walk& w : t.older) n += w.trail.get() == x;
    return n;
  };
  // Those handed on first: reached again through another's other, a trail
  // leads on to fewer.
  std::vector<const walk_trail*> given, read;
  for (const trail_table::entry& e : t.entries) {
    if (!e.trail || std::find(given.begin(), given.end(), e.trail.get()) != given.end()) continue;
    const shared_lines l = e.lines.lock();  // counted once more
    if ((l && l.use_count() - 1 > held_here(l.get())) || e.trail.use_count() > trail_held_here(e.trail.get()))
      given.push_back(e.trail.get());
  }
  const auto kept = [&](const walk_trail* x) {
    return std::find(given.begin(), given.end(), x) != given.end() || std::find(read.begin(), read.end(), x) != read.end();
  };
  std::vector<const walk_trail*> next;
  for (const walk_trail* x : given)
    for (const walk_trail* y : total_fit::trails_read_through(*x, true)) next.push_back(y);
  while (!next.empty()) {
    const walk_trail* x = next.back();
    next.pop_back();
    if (kept(x)) continue;
    read.push_back(x);
    for (const walk_trail* y : total_fit::trails_read_through(*x, false)) next.push_back(y);
  }
  for (trail_table::entry& e : t.entries)
    if (e.trail && !kept(e.trail.get())) e.trail.reset();
}

thread_local bool t_dropping_trails = true;
thread_local std::size_t t_most_trails = 0;

void keep_trail(const shared_lines& lines, std::shared_ptr<const total_fit::walk_trail> trail) {
  if (!trail || !lines) return;
  trail_table& t = canon::side_table<trail_table>();
  if (auto before = t.entries[t.newest].lines.lock()) {
    t.held_newest = (t.held_newest + 1) % t.held.size();
    t.held[t.held_newest] = std::move(before);
  }
  if (total_fit::other_walk o = total_fit::other_walk_of(*trail); o.trail) t.other = std::move(o);
  t.older = total_fit::older_walks_of(*trail);
  t.newest = (t.newest + 1) % t.entries.size();
  t.entries[t.newest] = {lines, std::move(trail)};
  if (t_dropping_trails) drop_unread_trails(t);
  t_most_trails = std::max<std::size_t>(
      t_most_trails, std::count_if(t.entries.begin(), t.entries.end(), [](const trail_table::entry& e) { return e.trail != nullptr; }));
}

std::shared_ptr<const total_fit::walk_trail> trail_of(const shared_lines& lines) {
  if (!lines) return nullptr;
  trail_table& t = canon::side_table<trail_table>();
  for (auto& e : t.entries) {
    if (!e.trail) continue;
    const auto held = e.lines.lock();
    if (!held) e = {};  // its paragraph is done
    else if (held == lines) return e.trail;
  }
  return nullptr;
}

// A walk's store of its lines, taking them and the lines it met.
knuth::line_store store_of(total_fit::total_fit_result& tf) {
  if (!tf.tail) return knuth::line_store(std::move(tf.lines));
  knuth::line_store out(std::move(tf.lines), tf.tail, tf.tail_from, tf.tail_shift);
  tf.tail.reset();
  return out;
}

// Lines made by a walk, shared, with the walk's trail kept for them. The
// handle, as the cookie's choices and a rest's handles, is made in the
// record pool, as the boxes' records are: a few small blocks a paragraph,
// each of which the heap took and gave back at every packing.
shared_lines lines_of(total_fit::total_fit_result& tf) {
  shared_lines lines = prepack::make_record<const knuth::line_store>(store_of(tf));
  keep_trail(lines, std::move(tf.trail));
  return lines;
}

prepack::bcontent remaining_para(const prepack::para& para, std::int64_t more_lines, prepack::para_content c) {
  prepack::para next;
  next.para_spans = para.para_spans;
  next.first_line_style = para.first_line_style;
  next.current_line_number = para.current_line_number + more_lines;
  next.para_content = std::move(c);
  return prepack::bcontent_alt::para{prepack::shared<prepack::para>(std::move(next))};
}

std::int64_t line_boxes_in(const std::vector<parabox>& boxes) {
  return std::count_if(boxes.begin(), boxes.end(), [](const parabox& b) { return std::holds_alternative<linebox>(b); });
}

// Whether the paragraph's notes stay with it: that reads every item of the
// list a page is given, which is then kept whole from the first.
bool keeps_footnotes_by_style(const call& c) {
  return css::style::zelvar_footnote_policy(*c.p.style) == css::box::zelvar_footnote_policy::keep_with_block;
}

// ---- Total fit ----

// The walk's arguments, and the index in their items it starts at.
std::pair<total_fit::total_fit_args, std::int64_t> whole_args(const call& c, const page_info& pi,
                                                              std::int64_t hyph_before, std::int64_t n, double wc,
                                                              double wa, bool zwj, const items& para,
                                                              std::int64_t start, const line_run* from,
                                                              const line_run* rest_of, items* lent,
                                                              const items& hyphen_before) {
  total_fit::total_fit_args args{pi, c.p.used_height, c.p.style, hyph_before, c.p.indent, n, wc, wa, zwj,
                                 lent ? items{} : para};
  args.lent_para = lent;
  args.hyphen_before = hyphen_before;
  args.share_tail = true;  // the result's lines go into a store (lines_of)
  // Broken again from a page's line on, the walk goes over a list of its
  // own from shortly before it (see pack_total_fit_lines): the items set
  // on the pages before are not made again in its result.
  std::int64_t own_from = 0;
  if (from) {
    if (!keeps_footnotes_by_style(c)) own_from = total_fit::own_list_from(start);
    if (const items* own = own_from > 0 ? rest_from(para, own_from) : nullptr) args.para = *own;
    else own_from = 0;
    if (const items* r = rest_from(para, start)) args.para_from = *r;
  }
  // The walk that chose the lines, for this one to meet: `from` holds
  // lines over `para`, `rest_of` lines whose first starts `para`.
  if (const line_run* by = from ? from : rest_of) {
    args.trail = trail_of(by->all());
    if (args.trail) {
      args.trail_lines = by->all();
      args.trail_from = by->from();
      args.trail_at = rest_of ? rest_of->start_index(0) : own_from;
    }
  }
  return {std::move(args), start - own_from};
}

total_fit::total_fit_result break_whole(const call& c, const page_info& pi, std::int64_t hyph_before, std::int64_t n,
                                        double wc, double wa, bool zwj, const items& para, std::int64_t start,
                                        std::int64_t count, const line_run* from = nullptr,
                                        const line_run* rest_of = nullptr, items* lent = nullptr,
                                        const items& hyphen_before = {}) {
  const auto [args, at] = whole_args(c, pi, hyph_before, n, wc, wa, zwj, para, start, from, rest_of, lent, hyphen_before);
  return c.sv.total_fit(args, at, count);
}

std::int64_t widows_count(const css::style::style& s, const split_point& newest) {
  const css::box::widows w = css::style::widows(s);
  if (const auto* l = std::get_if<css::box::widows_lines>(&w)) return l->value;
  const double f = std::get<css::box::widows_frac>(w).value;
  if (f > 1.0) abort::abort("R5425");
  const auto* r = std::get_if<adj_ratio::ratio>(&newest.state.rest.as_set(0).adjustment_ratio);
  return r && 1 - r->value >= f ? 1 : 2;
}

// The points are the caller's to give up: the kept ones move on, where
// they lie, as the points dropped are the newest.
std::optional<split_points> choose_by_orphans_widows(const call& c, const page_info& pi, split_points&& points) {
  const std::int64_t orphans = css::style::orphans(*c.p.style);
  const split_point& newest = points.back();
  const std::int64_t widows = widows_count(*c.p.style, newest);
  // Lines left past the widows count all weigh alike: counted up to it, a
  // rest whose walk ended early is not made to the end for the count.
  const std::size_t left = newest.state.rest.count(static_cast<std::size_t>(std::max<std::int64_t>(widows, 1)));
  const std::optional<std::ptrdiff_t> dropped = split_dropped(
      pi, orphans, widows, static_cast<std::int64_t>(points.size()), static_cast<std::int64_t>(left), points.size());
  if (!dropped) return std::nullopt;
  points.erase(points.end() - *dropped, points.end());
  return std::move(points);
}

// The lines come shared, as the split points hold them.
packed_para pack_para_total_fit(const call& c, const std::vector<knuth::knuth>& open, double width, const items& para,
                                const line_run& lines, const page_info& pi, const areas::areas& a) {
  const css::style::style& st = *c.p.style;
  const double top = a.container.top;
  if (lines.empty()) {
    const double h = para_valign::valign_line(st, c.p.strut, {}, top).line_height;
    page_info npi = pi;
    npi.flags.max_page_area = false;
    return {block::bcontent_res(std::in_place_type<rs::packed_main>,
                                box_content_alt::para{paraboxes(std::vector<parabox>{})},
                                block::all_packed<prepack::bcontent>{lc::no_break_avail{}},
                                block::top_bottom{top, top - h}),
            std::move(npi), margin_collapsing::initial_gap, areas::set_top(a, top - h)};
  }
  const lc::para_total_fit* request = nullptr;
  if (c.cookie) {
    if (std::holds_alternative<lc::para_best_fit>(*c.cookie)) abort::abort("R2794");
    request = std::get_if<lc::para_total_fit>(&*c.cookie);
  }
  // A request for fewer lines reads its boxes from the cookie, where they
  // are shared with the content packed before; a packing of its own owns
  // them.
  std::vector<parabox> own;
  const std::vector<parabox>* kept = nullptr;
  auto points_for = [&](const items& its, const line_run& ls) -> std::optional<split_points> {
    if (request) {
      if (!request->choices) return split_points{};
      kept = &*request->choices->boxes;
      return older_points(*request->choices);
    }
    std::optional<total_fit_packing> made = pack_total_fit_lines(c.sv, c.p, open, c.para.current_line_number, pi, a, its, ls);
    if (!made) return std::nullopt;
    own = std::move(made->boxes);
    return std::move(made->points);
  };
  std::optional<split_points> points = points_for(para, lines);
  if (!points || points->empty()) return nothing(pi, a);

  split_points chosen;
  bool whole = false;
  std::optional<double> rerun_cost;
  if (points->back().state.rest.empty()) {
    // Only a continued paragraph's pages ask for the item before them.
    if (std::holds_alternative<pc::knuth_lines>(c.para.para_content)) forget_rests(para);
    chosen = std::move(*points);
    whole = true;
  } else {
    auto pick = choose_by_orphans_widows(c, pi, std::move(*points));
    if (!pick) return nothing(pi, a);
    chosen = std::move(*pick);
    const split_point& at = chosen.back();
    const knuth::knuth* before = item_before_page(at.state.para, at.state.rest.start_index(0) - 1);
    if (before && std::holds_alternative<knuth::knuth_alt::penalty>(*before) && !a.available.empty()) {
      // The page ends at a hyphen: break again, pricing that page end.
      const knuth::knuth_line own_first = lines.front();
      const knuth::knuth* lead = item_before_page(para, own_first.start_index - 1);
      const bool hyph_before = lead && std::holds_alternative<knuth::knuth_alt::penalty>(*lead);
      if (hyph_before && c.para.current_line_number <= 1) abort::abort("L5020");
      // Broken again from the page's first line, whose first word is cut
      // after the hyphen before it, as in the walk that chose the line.
      total_fit::total_fit_result again =
          break_whole(c, pi, hyph_before ? 1 : 0, c.para.current_line_number, areas::container_width(a),
                      areas::area_width(a.available.front()), own_first.need_zwj, para, own_first.start_index,
                      static_cast<std::int64_t>(chosen.size()), &lines, nullptr, nullptr,
                      hyph_before ? cons(*lead, items()) : items());
      // A walk that gave up prices nothing: the split chosen stands.
      if (!again.gave_up) {
        const shared_lines again_lines = lines_of(again);
        rerun_cost = again_lines->empty() ? 0.0 : again_lines->raw(0).cost_to_end - own_first.cost_to_end;
        std::optional<split_points> re = points_for(again.worked_on, line_run(again_lines));
        if (!re || re->empty()) return nothing(pi, a);
        if (re->back().state.rest.empty()) {
          chosen = std::move(*re);
        } else {
          auto pick2 = choose_by_orphans_widows(c, pi, std::move(*re));
          if (!pick2) return nothing(pi, a);
          chosen = std::move(*pick2);
        }
      }
    }
  }
  const split_point& at = chosen.back();
  // Broken again, the rest goes on in the new break's list.
  if (!whole && !at.state.para.same(para)) forget_rests(para);
  areas::areas out_areas = at.state.areas;
  if (!whole) out_areas = areas::add_fragmn_cost(out_areas, split_cost(chosen, rerun_cost, width));
  // The content takes the boxes of the lines up to the point taken.
  if (at.boxes_end > (kept ? kept->size() : own.size())) abort::abort("pack_para: a split point reaches past its boxes");
  const auto upto = static_cast<std::ptrdiff_t>(at.boxes_end);
  paraboxes boxes;
  if (kept) {
    boxes = paraboxes(std::vector<parabox>(kept->begin(), kept->begin() + upto));
  } else {
    own.erase(own.begin() + upto, own.end());
    // The list was made with room for every line of the paragraph; a page's
    // part keeps only its own, or each fragment of a long paragraph would
    // hold room for all the rest.
    if (!at.state.rest.empty()) own.shrink_to_fit();
    boxes = paraboxes(std::move(own));
  }
  // The content is made in the result's own variant, not moved into it.
  const block::top_bottom edges{top, out_areas.container.top};
  if (!at.state.rest.empty())
    return {block::bcontent_res(std::in_place_type<rs::packed_main>, box_content_alt::para{std::move(boxes)},
                                block::remaining<prepack::bcontent>{remaining_para(
                                    c.para, static_cast<std::int64_t>(chosen.size()),
                                    pc::knuth_lines{width, opaque_of(at.state.open_tags), opaque_of(at.state.para),
                                                    opaque_of(at.state.rest)})},
                                edges),
            at.state.pi, margin_collapsing::initial_gap, std::move(out_areas)};
  // The points stay on as the cookie, with the content's own boxes: the
  // first ones of them are the boxes of fewer lines.
  page_info out_pi = at.state.pi;
  box_content_alt::para content{boxes};
  auto older = prepack::make_record<total_fit_choices>();
  older->boxes = std::move(boxes);
  older->points = std::move(chosen);
  return {block::bcontent_res(std::in_place_type<rs::packed_main>, std::move(content),
                              block::all_packed<prepack::bcontent>{lc::para_total_fit{std::move(older)}}, edges),
          std::move(out_pi), margin_collapsing::initial_gap, std::move(out_areas)};
}

// ---- Line by line ----

// A hyphen a rest is handed on after, as its kind (the one-item list of
// pack_lines's hyphen_before), and back: a penalty of that kind stands in
// for it, as the cut of the word after a hyphen reads only whether it is
// a hard one.
std::optional<prepack::hyphen_type> hyphen_kind(const items& hyphen) {
  if (hyphen.empty()) return std::nullopt;
  return knuth::is_hard_penalty(hyphen.head()) ? prepack::hyphen_type::hard : prepack::hyphen_type::soft;
}
items hyphen_of_kind(std::optional<prepack::hyphen_type> kind) {
  if (!kind) return {};
  if (*kind == prepack::hyphen_type::hard)
    return cons(knuth::knuth_alt::penalty{knuth::penalty_alt::hard{}, 0.0}, items());
  return cons(knuth::knuth_alt::penalty{knuth::penalty_alt::soft{}, 0.0}, items());
}

bool holds_content(const items& its) {
  return std::any_of(its.begin(), its.end(), [](const knuth::knuth& k) { return knuth::has_content(k); });
}

// Whether a pass leaves something to set after its last line. A side
// float left over counts: met after the last line that fit, it has not
// been placed, or it was cut at the area's foot and its rest carried, so
// the paragraph goes on where it can be. So does a footnote call: its
// footnote is queued only when a line takes it, and its number, not
// measured before then, shows no text yet.
bool holds_rest(const items& its) {
  return std::any_of(its.begin(), its.end(), [](const knuth::knuth& k) {
    if (knuth::has_content(k) || std::holds_alternative<knuth::knuth_alt::footnote>(k)) return true;
    const auto* ib = knuth::box_as<knuth::box_alt::inline_block>(k);
    if (!ib || !knuth::is_outflow_inline_block(k) || !ib->block_style.ptr()) return false;
    // A float meant for a side note is laid out beside the lines as any
    // other (pack_outflow), so it is cut and carried as any other too.
    return knuth::style_is_float(*ib->block_style) || knuth::placed_beside_lines(ib->block_style->float_placement);
  });
}

struct pass {
  lines_out out;
  std::int64_t i = 0;
  bool left = false;  // something remains
};

// The rests of the side floats that a pass cut at its area's foot, taken
// out of its page state and put in front of what it leaves: in the next
// area they come first, beside whatever it holds already (a footnote, page
// floats), as the rest of a float among blocks does, and the lines left
// go on beside them there. A rest is never met again in the area of its
// first part, where it could stand beside that part. Only the rests this
// pass made are taken: a float's own paragraphs run passes while an outer
// pass may hold rests of its own. Whether any were taken.
bool carry_float_rests(const page_info& before, lines_out& out) {
  const auto& now = out.pi.accum->float_rests;
  if (now.is_empty() || now == before.accum->float_rests) return false;
  using rests = grow_list<shared<prepack::block>>;
  auto length = [](const rests& l) {
    std::size_t n = 0;
    for (rests::walker w(l); !w.done(); w.step()) ++n;
    return n;
  };
  // Walked from the newest back, each goes in front of the ones after it.
  rests::walker w(now);
  for (std::size_t n = length(now) - length(before.accum->float_rests); n-- > 0; w.step())
    out.rest = cons(knuth::make_box(knuth::box_alt::inline_block{0, *w, (*w)->block_style, std::nullopt}), out.rest);
  pack::accum acc = *out.pi.accum;
  acc.float_rests = before.accum->float_rests;
  out.pi.accum = shared<pack::accum>(std::move(acc));
  return true;
}

pass run_pass(const call& c, const pack_method& method, std::optional<std::int64_t> budget,
              const std::vector<knuth::knuth>& open, const items& para, const items& hyphen_before,
              const page_info& pi, const areas::areas& a, const best_fit::badness::maybe_line_cache& cache) {
  lines_in in{method, budget, c.para.current_line_number, pi.flags.max_page_area, open, para, cache, hyphen_before};
  // Made in place: a pass made empty and assigned after cleared and
  // destroyed one more page state and areas.
  pass p{pack_lines(c.sv, c.p, in, pi, a)};
  p.i = line_boxes_in(p.out.boxes);
  p.out.rest = knuth::drop_leading_discardables(p.out.rest);
  // The cached lines index the items as they were, without the rests.
  if (carry_float_rests(pi, p.out)) p.out.cache.reset();
  p.left = holds_rest(p.out.rest);
  return p;
}

// A pass's boxes as the content's: the list grew line by line, and the
// content keeps it until its page is written, so it keeps only the room
// its boxes fill.
paraboxes own_boxes(std::vector<parabox> boxes) {
  if (boxes.capacity() != boxes.size()) boxes.shrink_to_fit();
  return paraboxes(std::move(boxes));
}

double linebox_width(const std::vector<parabox>& boxes) {
  for (auto it = boxes.rbegin(); it != boxes.rend(); ++it)
    if (auto* l = std::get_if<linebox>(&*it)) return l->linebox_w;
  return 0;
}

// `gave_up_at`: the width at which total fit gave up on the paragraph,
// whose lines best fit then finds without asking it again at that width,
// here and, through the rest, on the pages after. `hyphen_before`: the
// text hyphen the items start right after (lines_in's).
packed_para pack_para_line_by_line(const call& c, const std::vector<knuth::knuth>& open, const items& para,
                                   const page_info& pi, const areas::areas& a,
                                   std::optional<double> gave_up_at = std::nullopt,
                                   const items& hyphen_before = {}) {
  const css::style::style& st = *c.p.style;
  const pack_method method = css::style::line_break_choices(st) == css::text::line_break_choices::fast
                                 ? pack_method{first_fit_method{}}
                                 : pack_method{best_fit_method{best_fit::badness::style_goal_params(st)}};
  std::optional<std::int64_t> budget;
  if (c.cookie) {
    if (std::holds_alternative<lc::para_total_fit>(*c.cookie)) abort::abort("R7637");
    if (auto* bf = std::get_if<lc::para_best_fit>(&*c.cookie)) budget = bf->count - 1;
  }
  const std::int64_t orphans = css::style::orphans(st);
  const css::box::widows widows = css::style::widows(st);
  const double top = a.container.top;
  best_fit::badness::maybe_line_cache start_cache;
  if (gave_up_at) start_cache = best_fit::badness::line_cache{*gave_up_at, {}, {}};
  pass p = run_pass(c, method, budget, open, para, hyphen_before, pi, a, start_cache);
  // The first pass that took the widows trial, with its areas: on a whole
  // page it stands when no pass can meet the widows.
  std::optional<std::pair<pass, areas::areas>> fullest;
  for (;;) {
    const double bottom = p.i == 0 ? top : p.out.areas.container.top;
    // The content is made in the result's own variant, not moved into it.
    if (!p.left)
      return {block::bcontent_res(std::in_place_type<rs::packed_main>,
                                  box_content_alt::para{own_boxes(std::move(p.out.boxes))},
                                  block::all_packed<prepack::bcontent>{lc::para_best_fit{p.i}},
                                  block::top_bottom{top, bottom}),
              std::move(p.out.pi), margin_collapsing::initial_gap, std::move(p.out.areas)};
    // The pass ends with its result: its boxes move into the content.
    auto with_rest = [&](pass& q, areas::areas ar) -> packed_para {
      const block::top_bottom edges{top, q.i == 0 ? top : q.out.areas.container.top};
      return {block::bcontent_res(std::in_place_type<rs::packed_main>,
                                  box_content_alt::para{own_boxes(std::move(q.out.boxes))},
                                  block::remaining<prepack::bcontent>{remaining_para(
                                      c.para, q.i,
                                      pc::knuths{opaque_of(q.out.open_tags), opaque_of(q.out.rest), gave_up_at,
                                                 hyphen_kind(q.out.hyphen_before)})},
                                  edges),
              std::move(q.out.pi), margin_collapsing::initial_gap, std::move(ar)};
    };
    if (p.i == 0) {
      // Not one line fits and nothing else was placed: leaving an empty
      // fragment here would start the paragraph, with its anchors, counters
      // and strings, on this page while all its text goes to the next. Move
      // it whole instead, unless this is already a whole page. Below a
      // column flex item that may still cut its margins, a whole page
      // refuses it too: the item tries again with the room the cut gives.
      if (p.out.boxes.empty() && (!pi.flags.max_page_area || pi.flags.refuse_unfit)) return nothing(pi, a);
      return with_rest(p, p.out.areas);
    }
    if (p.i < orphans && !pi.flags.max_page_area) return nothing(pi, a);
    // The widows trial: how the rest would start on a fresh page.
    const areas::area& body = pi.general->body_area;
    const areas::area trial_area{body.top, body.bottom, a.container.left, a.container.right};
    page_info trial_pi = p.out.pi;
    trial_pi.flags.max_page_area = true;
    const std::int64_t want = std::holds_alternative<css::box::widows_lines>(widows)
                                  ? std::max<std::int64_t>(std::get<css::box::widows_lines>(widows).value, 2)
                                  : 2;
    const std::int64_t n_want =
        std::holds_alternative<css::box::widows_lines>(widows) ? std::get<css::box::widows_lines>(widows).value : 0;
    lines_in tin{method, want, c.para.current_line_number, true, open, p.out.rest, p.out.cache, p.out.hyphen_before};
    lines_out trial = pack_lines(c.sv, c.p, tin, trial_pi, areas::from_area(trial_area));
    const std::int64_t j = line_boxes_in(trial.boxes);
    const double trial_w = areas::area_width(trial_area);
    double extra = 0;
    if (j == 1) extra += para_cost_curves::widow_cost(linebox_width(trial.boxes), trial_w);
    if (p.i == 1) extra += break_tuning::single_line_cost();
    areas::areas pass_areas = extra != 0 ? areas::add_fragmn_cost(p.out.areas, extra) : p.out.areas;
    bool ok = j == 0;
    if (const auto* f = std::get_if<css::box::widows_frac>(&widows))
      ok = ok || j != 1 || linebox_width(trial.boxes) >= f->value * trial_w;
    else
      ok = ok || j >= n_want;
    if (ok) return with_rest(p, pass_areas);
    const std::int64_t fewer = p.i - 1;
    if (fewer < orphans || fewer <= 0) {
      if (!pi.flags.max_page_area) return nothing(pi, a);
      // A trial that ran out of page before the widows were met says a page
      // holds fewer lines than they ask: giving this page up to its last
      // line would only leave the same demand to the next one, a page of
      // one line each. The page is filled instead.
      if (fullest && holds_content(knuth::drop_leading_discardables(trial.rest)))
        return with_rest(fullest->first, std::move(fullest->second));
      return with_rest(p, pass_areas);
    }
    if (!fullest) fullest.emplace(std::move(p), std::move(pass_areas));
    p = run_pass(c, method, fewer, open, para, hyphen_before, pi, a, start_cache);
  }
}

// ---- Footnote policy ----

std::size_t column_pending(const page_info& pi) {
  if (!pi.general->column_id) return 0;
  for (const auto& e : *pi.accum->column_footnotes)
    if (e.key == *pi.general->column_id) return e.items.size();
  return 0;
}

bool footnotes_area_static(const page_info& pi) {
  const auto& ps = pi.general->page_style.ptr();
  if (!ps) return true;
  const auto& r = ps->region_style(css::page::region::footnotes);
  return !r || std::holds_alternative<css::box::position_static>(r->position);
}

bool holds_footnote(const prepack::para& para, const items& its);

// Whether the paragraph's footnotes stay with it: asked of its items.
bool keeps_footnotes(const call& c, const items& all) {
  return keeps_footnotes_by_style(c) && holds_footnote(c.para, all);
}

// In place: the packing is kept as it is nearly always, and handed in
// and back by value it was moved twice.
void keep_footnotes_with_block(bool keeps, packed_para& r, const page_info& pi, const areas::areas& a) {
  if (!keeps) return;
  const auto* m = std::get_if<rs::packed_main>(&r.res);
  const bool split = m && std::holds_alternative<block::remaining<prepack::bcontent>>(m->rest);
  const bool grew = split || r.pi.accum->page_footnotes.size() > pi.accum->page_footnotes.size();
  if ((grew && pi.flags.pack_page_stuff && !pi.flags.max_page_area && footnotes_area_static(pi)) ||
      (pi.flags.pack_column_stuff && pi.flags.last_column && pi.general->column_id &&
       (split || column_pending(r.pi) > column_pending(pi))))
    r = nothing(pi, a);
}

// ---- Breaks kept for packing again ----

// The page search packs a page again from the same inputs when it tries
// another page end, and each paragraph on it is made into items and broken
// whole again to the same result. Items and whole-paragraph breaks of text
// read the paragraph, its style, the two widths and the pass's environment
// and page numbers in the page state; they never read where the body ends,
// which is what the other page end changes, nor the page's pending lists.
// So the last few paragraphs broken whole keep their items and lines here,
// found again only when all of that is equal. Content whose measuring
// leaves traces of its own (inline blocks pack blocks and take column and
// link identities, footnote calls number their element, scripts run,
// first-line styling may warn) is made afresh every time. The entries hold
// the pass's environment, whose records then cannot be reused by another:
// the memo empties with the canonical tables at the end of the job.
struct broken_memo final : canon::table_base {
  struct entry {
    prepack::para para;
    style_ref style;
    std::optional<real> used_height;
    used_style::used_indent indent;
    double wc = 0, wa = 0;
    shared<pack::general> state;  // the page state's environment and numbers
    items all;
    items worked_on;     // the break's items, which its lines index into
    shared_lines lines;  // the break's lines
  };
  // A page holds a handful of paragraphs and the search goes back a page or
  // two; past the bound the oldest entry gives way.
  static constexpr std::size_t bound = 24;
  std::vector<entry> entries;
  std::size_t oldest = 0;  // the entry replaced next once the memo is full
  std::unique_ptr<canon::table_base> clone() const override { return std::make_unique<broken_memo>(*this); }
};

bool keepable(const prepack::para& para, const css::style::style& s, const items& its) {
  if (para.first_line_style || para.pass_in) return false;
  if (!std::holds_alternative<css::text::n_lines_auto>(s.misc_uninh_props->mu_n_lines.v)) return false;
  return std::none_of(its.begin(), its.end(), [](const knuth::knuth& k) {
    if (std::holds_alternative<knuth::knuth_alt::footnote>(k) ||
        std::holds_alternative<knuth::knuth_alt::script_func_head>(k) ||
        std::holds_alternative<knuth::knuth_alt::script_func_tail>(k))
      return true;
    return knuth::box_as<knuth::box_alt::inline_block>(k) || knuth::box_as<knuth::box_alt::outflow_block>(k) ||
           knuth::box_as<knuth::box_alt::counter>(k);
  });
}

// Equal but for the body's areas and the page style, which a search trying
// another page end makes anew.
bool same_for_breaking(const shared<general>& kept, const shared<general>& now) {
  if (kept.same(now)) return true;
  general g = *kept;
  g.body_wide_area = now->body_wide_area;
  g.body_area = now->body_area;
  g.column_info = now->column_info;
  g.page_style = now->page_style;
  return g == *now;
}

const broken_memo::entry* find_broken(const broken_memo& m, const prepack::para& para, const css::style::style& s,
                                      const para_setting& p, double wc, double wa, const page_info& pi) {
  for (const broken_memo::entry& e : m.entries)
    if (e.wc == wc && e.wa == wa && e.para.para_spans.same(para.para_spans) && e.used_height == p.used_height &&
        e.indent == p.indent && e.para == para && *e.style == s && same_for_breaking(e.state, pi.general))
      return &e;
  return nullptr;
}

// Each layout pass has its own dictionary store and identity cells, which
// every entry's page state holds: entries of an earlier pass can never be
// found again and would keep that pass's dictionaries alive beside the
// current pass's, so a new pass starts the memo afresh.
void forget_other_passes(broken_memo& m, const general& now) {
  if (m.entries.empty() || m.entries.front().state->hyph == now.hyph) return;
  m.entries.clear();
  m.oldest = 0;
}

void keep_broken(broken_memo& m, broken_memo::entry e) {
  if (m.entries.size() < broken_memo::bound) {
    m.entries.push_back(std::move(e));
    return;
  }
  m.entries[m.oldest] = std::move(e);
  m.oldest = (m.oldest + 1) % broken_memo::bound;
}

// Whether a paragraph about to be broken whole can be answered `nothing`
// without breaking it: met at a page's foot with less room than its strut
// takes, it would be broken only to find its first line does not fit, and
// be broken again on the next page. With lines stacked by their inline
// heights (the usual way; the other ways and the quirk's line heights are
// left to the break) no line is shorter than the strut alone, as a line's
// boxes only raise its top and lower its bottom. The first line must set a
// box, which holds when the items open with a word (after an indent and
// elements' opens and closes, which set nothing of their own): a line that
// sets nothing takes no room, and the paragraph would go on past it. Content
// whose measuring leaves traces of its own (see keepable, which the caller
// asks after this) is broken as before, as skipping it would leave them out.
bool first_line_cannot_fit(const call& c, const css::style::style& s, const page_info& pi, const areas::areas& a,
                           const items& its) {
  if (pi.flags.max_page_area || a.available.size() != 1) return false;
  if (css::style::line_stacking_strategy(s) != css::box::line_stacking_strategy::inline_line_height ||
      css::style::quirks(s).count(quirks::quirk::line_height_12) > 0)
    return false;
  const knuth::knuth* first = nullptr;
  for (const knuth::knuth& k : its) {
    if (knuth::box_as<knuth::box_alt::indent>(k) || knuth::box_as<knuth::box_alt::open_ref>(k) ||
        knuth::box_as<knuth::box_alt::close>(k))
      continue;
    first = &k;
    break;
  }
  const auto* w = first ? knuth::box_as<knuth::box_alt::word>(*first) : nullptr;
  if (!w || w->text.empty()) return false;
  // The room a line is fitted to: from the area's top to the container's
  // bottom, as lines are set.
  const double top = a.available.front().top;
  const para_valign::pre_line strut = para_valign::valign_line(s, c.p.strut, {}, top);
  return strut.line_height > 0 && !fits::fits(strut.line_height, top - a.container.bottom);
}

bool is_inline_float(const knuth::knuth& k) {
  const auto* ib = knuth::box_as<knuth::box_alt::inline_block>(k);
  return ib && ib->block_style && css::style::queries::is_float(*ib->block_style);
}

// Where a scan found the first item of a kind (an inline float, a
// footnote) far into a paragraph's items, for the paragraph's later
// pages. A paragraph that holds a float is set line by line, and every
// page asks again whether its rest holds one, and one whose notes stay
// with it whether its rest holds a note: scanned to the item from every
// page, the tests grew with the square of the distance. Cells never
// change, so a list that reaches a cell the scan passed before the item
// holds that item too. Every k_first_mark_step-th such cell is marked, and
// a later scan of the same paragraph that meets a mark stops there, a few
// cells past where its own new cells (hyphenated pieces, floats held back)
// join the list. The list from the oldest mark on is held, so that no
// marked cell is freed and its address taken by another; a scan that
// meets a mark lets go of the marks before it, which the paragraph's pages
// have passed, so what is held is about a page.
template <class Kind>
struct first_marks final : canon::table_base {
  prepack::spans para;  // the paragraph marked
  items held;
  std::deque<const void*> marks;  // oldest first
  std::unordered_set<const void*> marked;
  void clear() {
    para = {};
    held = items{};
    marks.clear();
    marked.clear();
  }
  // Another thread's copy starts afresh.
  std::unique_ptr<canon::table_base> clone() const override { return std::make_unique<first_marks>(); }
};
constexpr std::size_t k_first_mark_step = 64;
// Scans that find the item sooner leave no marks: a page's scan, or a
// short paragraph's, costs less than the marks would.
constexpr std::size_t k_first_marks_from = 4096;

thread_local std::int64_t t_float_test_read = 0;
thread_local bool t_float_marks = true;
thread_local std::int64_t t_footnote_test_read = 0;
thread_local bool t_footnote_marks = true;

struct float_kind {
  static bool is(const knuth::knuth& k) { return is_inline_float(k); }
};
struct footnote_kind {
  static bool is(const knuth::knuth& k) { return std::holds_alternative<knuth::knuth_alt::footnote>(k); }
};

// Marks the cells of `its` before `at`, its first item of the kind; how
// many there are.
template <class Kind>
std::size_t mark_before(first_marks<Kind>& m, const prepack::para& para, const items& its, items::iterator at) {
  m.clear();
  m.para = para.para_spans;
  m.held = its;
  std::size_t i = 0;
  for (auto c = its.begin(); c != at; ++c, ++i)
    if (i % k_first_mark_step == 0) m.marks.push_back(c.cell_address());
  m.marked.insert(m.marks.begin(), m.marks.end());
  return i;
}

// The scan of a paragraph marked: it stops at a mark, or at an item of the
// kind.
template <class Kind>
bool holds_first_marked(first_marks<Kind>& m, const prepack::para& para, const items& its, std::int64_t& count) {
  std::size_t read = 0;
  for (auto it = its.begin(); it != its.end(); ++it) {
    ++read;
    if (m.marked.count(it.cell_address())) {
      while (m.marks.front() != it.cell_address()) {
        m.marked.erase(m.marks.front());
        m.marks.pop_front();
      }
      m.held = items::from(it);
      count += static_cast<std::int64_t>(read);
      return true;
    }
    if (Kind::is(*it)) {
      count += static_cast<std::int64_t>(read);
      // Past the items marked, to the next one.
      if (read > k_first_marks_from) mark_before(m, para, its, it);
      return true;
    }
  }
  // The items marked are behind the paragraph's rest.
  m.clear();
  return false;
}

template <class Kind>
bool holds_first(const prepack::para& para, const items& its, std::int64_t& count, bool use_marks) {
  first_marks<Kind>& m = canon::side_table<first_marks<Kind>>();
  if (use_marks && !m.marks.empty() && m.para.same(para.para_spans)) return holds_first_marked(m, para, its, count);
  // No marks to meet: the plain scan every paragraph takes, as lean as it
  // was (a count in it cost the book some 0.8 M instructions). A list that
  // holds the item is walked again to it, to count, and to mark the cells
  // where the item lies far in.
  const auto it = std::find_if(its.begin(), its.end(), [](const knuth::knuth& k) { return Kind::is(k); });
  if (it == its.end()) return false;
  std::size_t before = 0;
  for (auto c = its.begin(); c != it && before < k_first_marks_from; ++c) ++before;
  if (before >= k_first_marks_from)
    before = use_marks ? mark_before(m, para, its, it) : static_cast<std::size_t>(std::distance(its.begin(), it));
  count += static_cast<std::int64_t>(2 * before + 1);
  return true;
}

bool holds_float(const prepack::para& para, const items& its) {
  return holds_first<float_kind>(para, its, t_float_test_read, t_float_marks);
}

bool holds_footnote(const prepack::para& para, const items& its) {
  return holds_first<footnote_kind>(para, its, t_footnote_test_read, t_footnote_marks);
}

bool whole_test(const css::style::style& s, const areas::areas& a, const prepack::para& para, const items& its) {
  if (a.available.size() != 1 || its.empty() || !total_fit::total_fit_style_test(s)) return false;
  const auto ws = css::style::white_space(s);
  if (ws != css::text::white_space::normal && ws != css::text::white_space::nowrap &&
      ws != css::text::white_space::pre_line)
    return false;
  return !holds_float(para, its);
}

}  // namespace

std::optional<std::ptrdiff_t> split_dropped(const page_info& pi, std::int64_t a, std::int64_t b, std::int64_t c,
                                            std::int64_t d, std::size_t size) {
  if (a < 0) abort::abort("R4972");
  if (b < 0) abort::abort("R0319");
  if (d <= 0) abort::abort("R5343");
  const std::int64_t k = c - a;
  if ((k < 0 || k < b - d) && !pi.flags.max_page_area) return std::nullopt;
  return std::clamp<std::int64_t>(std::min(k, b - d), 0, static_cast<std::int64_t>(size));
}

std::optional<split_points> choose_split(const page_info& pi, std::int64_t a, std::int64_t b, std::int64_t c,
                                         std::int64_t d, const split_points& points) {
  const std::optional<std::ptrdiff_t> dropped = split_dropped(pi, a, b, c, d, points.size());
  if (!dropped) return std::nullopt;
  return split_points(points.begin(), points.end() - *dropped);
}

split_points older_points(const total_fit_choices& c) {
  if (c.points.size() < 2) return {};
  return split_points(c.points.begin(), c.points.end() - 1);
}

double split_cost(const split_points& chosen, std::optional<double> rerun_cost, double width) {
  double cost = 0;
  if (chosen.size() == 1) cost += break_tuning::single_line_cost();
  if (!chosen.empty() && chosen.back().state.rest.count(2) == 1) {
    const auto& r = chosen.back().state.rest.as_set(0).adjustment_ratio;
    if (const auto* x = std::get_if<adj_ratio::ratio>(&r))
      cost += para_cost_curves::widow_cost((1 - x->value) * width, width);
    else if (std::holds_alternative<adj_ratio::positive_infinite>(r))
      cost += break_tuning::widow_base_cost() + break_tuning::widow_short_cost();
    else
      cost += break_tuning::widow_base_cost();
  }
  return cost + rerun_cost.value_or(0);
}

namespace {

// With a memo only where the services are the product's: other services
// measure otherwise, and their breaks must not meet the product's.
packed_para pack_para_kept(const para_services& sv, broken_memo* memo, const style_ref& style,
                           const used_style::used_style_ptr& used, const used_style::used_indent& indent,
                           const block::pack_less& cookie, const prepack::para& para, const page_info& pi,
                           const areas::areas& a) {
  if (!style) abort::abort("pack_para: paragraph without a style");
  // Line searches meet an inline block again at the start of the line after
  // the one it overflowed; the block is packed once for both.
  const knuth::inline_block_scope inline_blocks(pi, para);
  // Tables nested in one another are measured by every table around them.
  const minmax::table_measure_scope nested_tables;
  const css::style::style& s = *style;
  std::optional<style_ref> first_line;
  if (para.first_line_style) first_line = first_line_style(style, *para.first_line_style);
  // The strut and the items read the paragraph's font request: found once.
  const knuth::req_ref font_req = font_req_of(pi, s);
  para_setting setting{used ? used->used_height : std::nullopt, style, used, std::move(first_line),
                       sv.line.strut_of(pi, font_req, s), indent};
  call c{sv, std::move(setting), cookie, para};
  const double wc = areas::container_width(a);
  const double wa = a.available.empty() ? wc : areas::area_width(a.available.front());
  const std::int64_t n = para.current_line_number;
  items all;
  // Asked before `all` is handed over, where it is.
  std::optional<bool> keeps;
  // `whole`: whether the items are broken whole (whole_test, or a single
  // strip for a paragraph's rest), asked by the caller, which has often
  // asked it already: the test walks every item.
  auto whole_or_by_line = [&](const std::vector<knuth::knuth>& open, const items& its, bool zwj, bool whole,
                              const line_run* rest_of = nullptr, const items& hyphen_before = {}) {
    if (whole && rest_of) {
      // A page's rest at another measure than its lines were broken for
      // (page widths that alternate): broken again at every page, it ends
      // where break_rest lets it, as a rest broken again inside a page,
      // once the walks before missed the walks they could meet within the
      // span it settles its lines in: a walk that meets one soon after its
      // start costs less than one that settles its lines, and one that
      // ends early leaves no trail to meet; and where a page reads past
      // the settled lines, the walk to the end made then has nothing to
      // meet either, so the count starts again (break_rest). Nor where
      // words hyphenate: a page that ends at a hyphen prices its end from
      // the walk to the end (its cost to the end), made then, and breaks
      // again with no trail, at nearly every page. Pages that end at a
      // soft or explicit hyphen or at a zero-width space, rarer, do the
      // same; each such read past sets the count back, as any other.
      auto [args, start] = whole_args(c, pi, 0, n, wc, wa, zwj, its, 0, nullptr, rest_of, nullptr, hyphen_before);
      const double widest = std::max(wc, wa) + std::max(0.0, -c.p.indent.indent_amount);
      const knuth::line_store& before = *rest_of->all();
      const std::int64_t unmet_needed = css::style::hyphens(*c.p.style) == css::text::hyphens::auto_
                                            ? std::numeric_limits<std::int64_t>::max()
                                            : 2;
      rest_break r = break_rest(c.sv.total_fit, std::move(args), start, widest, before, rest_of->from(), unmet_needed, store_of);
      if (!r.walk.gave_up) {
        keep_trail(r.lines, std::move(r.walk.trail));
        return pack_para_total_fit(c, open, wa, r.walk.worked_on, r.lines, pi, a);
      }
      return pack_para_line_by_line(c, open, knuth::prepend_joiner_if(zwj, its), pi, a, wa, hyphen_before);
    }
    if (whole) {
      total_fit::total_fit_result tf =
          break_whole(c, pi, 0, n, wc, wa, zwj, its, 0, 0, nullptr, nullptr, nullptr, hyphen_before);
      if (!tf.gave_up) return pack_para_total_fit(c, open, wa, tf.worked_on, lines_of(tf), pi, a);
      return pack_para_line_by_line(c, open, knuth::prepend_joiner_if(zwj, its), pi, a, wa, hyphen_before);
    }
    return pack_para_line_by_line(c, open, knuth::prepend_joiner_if(zwj, its), pi, a, std::nullopt, hyphen_before);
  };
  // Made where it is returned: a packing assigned over an empty one was
  // made, moved and destroyed once more than it needs.
  packed_para r = [&]() -> packed_para {
    if (std::holds_alternative<pc::initial>(para.para_content)) {
      if (memo) forget_other_passes(*memo, *pi.general);
      if (const broken_memo::entry* e = memo ? find_broken(*memo, para, s, c.p, wc, wa, pi) : nullptr) {
        all = e->all;
        // Held here: placing footnotes and floats while packing may pack
        // other paragraphs into the memo, and the packing reads these again
        // after.
        const items worked_on = e->worked_on;
        const shared_lines lines = e->lines;
        return whole_test(s, a, para, all) ? pack_para_total_fit(c, {}, wa, worked_on, lines, pi, a)
                                     : whole_or_by_line({}, all, false, false);
      } else {
        all = para_items(pi, style, font_req, c.p.first_line, css::style::direction(s), para, wc);
        const bool whole = whole_test(s, a, para, all);
        const bool at_foot = whole && first_line_cannot_fit(c, s, pi, a, all);
        // Asked once for both tests below, and only where one reads it: it
        // walks every item.
        const bool keep = (at_foot || memo) && whole && keepable(para, s, all);
        if (at_foot && keep) {
          return nothing(pi, a);
        } else if (memo && whole && keep) {
          total_fit::total_fit_result tf = break_whole(c, pi, 0, n, wc, wa, false, all, 0, 0);
          if (tf.gave_up) return pack_para_line_by_line(c, {}, all, pi, a, wa);
          shared_lines lines = lines_of(tf);
          packed_para out = pack_para_total_fit(c, {}, wa, tf.worked_on, lines, pi, a);
          keep_broken(*memo, {para, style, c.p.used_height, c.p.indent, wc, wa, pi.general, all,
                              std::move(tf.worked_on), std::move(lines)});
          return out;
        } else if (whole) {
          // Nothing here reads the items again but for their footnotes: the
          // walk is handed them, and lets go of those it has passed.
          keeps = keeps_footnotes(c, all);
          items lent = std::move(all);
          total_fit::total_fit_result tf = break_whole(c, pi, 0, n, wc, wa, false, {}, 0, 0, nullptr, nullptr, &lent);
          if (!tf.gave_up) return pack_para_total_fit(c, {}, wa, tf.worked_on, lines_of(tf), pi, a);
          // The walk let go of the items it passed before it gave up: they
          // are made again for the lines set one at a time.
          all = para_items(pi, style, font_req, c.p.first_line, css::style::direction(s), para, wc);
          return pack_para_line_by_line(c, {}, all, pi, a, wa);
        } else {
          return whole_or_by_line({}, all, false, whole);
        }
      }
    } else if (const auto* k = std::get_if<pc::knuths>(&para.para_content)) {
      all = items_of(k->knuth_para1);
      const items hyphen_before = hyphen_of_kind(k->hyphen_before1);
      const bool whole = whole_test(s, a, para, all);
      if (whole && k->given_up_at && std::abs(*k->given_up_at - wa) <= 1e-4)
        return pack_para_line_by_line(c, vec_of(k->unclosed_open_tags1), all, pi, a, wa, hyphen_before);
      return whole_or_by_line(vec_of(k->unclosed_open_tags1), all, false, whole, nullptr, hyphen_before);
    } else {
      const auto& kl = std::get<pc::knuth_lines>(para.para_content);
      all = items_of(kl.knuth_para2);
      const line_run& lines = run_of(kl.remain_lines);
      const knuth_vec& open = vec_of(kl.unclosed_open_tags2);
      if (a.available.size() == 1 && std::abs(wa - kl.line_width) <= 1e-4) {
        return pack_para_total_fit(c, open, kl.line_width, all, lines, pi, a);
      } else {
        // The page before may have ended at a hyphen of the text: the rest
        // is broken again after it.
        const std::int64_t start = lines.empty() ? 0 : lines.start_index(0);
        const knuth::knuth* lead = item_before_page(all, start - 1);
        const items hyphen_before = lead && ends_at_text_hyphen(item_before_page(all, start - 2), *lead)
                                        ? cons(*lead, items())
                                        : items();
        const items* found = lines.empty() ? nullptr : rest_from(all, start);
        if (!found) abort::abort("pack_para: unexpected condition.");
        const items rest = *found;  // the lookup's own list changes with the next lookup, which packing makes
        packed_para out = whole_or_by_line(open, rest, lines.as_set(0).need_zwj, a.available.size() == 1, &lines,
                                           hyphen_before);
        forget_rests(all);  // the rest, if any, goes on in a list of its own
        return out;
      }
    }
  }();
  keep_footnotes_with_block(keeps ? *keeps : keeps_footnotes(c, all), r, pi, a);
  return r;
}

}  // namespace

std::int64_t float_test_items_read() { return t_float_test_read; }
void set_float_marks(bool on) { t_float_marks = on; }
std::int64_t footnote_test_items_read() { return t_footnote_test_read; }
void set_footnote_marks(bool on) { t_footnote_marks = on; }
void set_dropping_trails(bool on) { t_dropping_trails = on; }
std::size_t most_trails_kept() { return std::exchange(t_most_trails, 0); }

packed_para pack_para_with(const para_services& sv, const css::style::style& s, const used_style::used_style_ptr& used,
                           const used_style::used_indent& indent, const block::pack_less& cookie,
                           const prepack::para& para, const page_info& pi, const areas::areas& a) {
  return pack_para_kept(sv, nullptr, style_ref(std::make_shared<const css::style::style>(s)), used, indent, cookie,
                        para, pi, a);
}

namespace {

// Only a balancing search packs a page again from the same inputs; a
// filling one packs each paragraph once, so there the kept entries would
// never be found again and only raise the peak (about 5 MiB for a book).
bool packs_pages_again(const page_info& pi) {
  const auto& ps = pi.general->page_style.ptr();
  return ps && ps->page_fill == css::page::page_fill::prefer_balance;
}

}  // namespace

packed_para pack_para(const style_ref& s, const used_style::used_style_ptr& used,
                      const used_style::used_indent& indent, const block::pack_less& cookie, const prepack::para& para,
                      const page_info& pi, const areas::areas& a) {
  product_para_services sv(pi);
  broken_memo* memo = packs_pages_again(pi) ? &canon::side_table<broken_memo>() : nullptr;
  return pack_para_kept(sv.get(), memo, s, used, indent, cookie, para, pi, a);
}

namespace {

// The items a paragraph's rest has still to set: the rests of the floats
// its last lines cut come first among them.
items rest_items(const prepack::para& para) {
  if (const auto* k = std::get_if<pc::knuths>(&para.para_content)) return items_of(k->knuth_para1);
  if (const auto* kl = std::get_if<pc::knuth_lines>(&para.para_content)) {
    const line_run& lines = run_of(kl->remain_lines);
    const items its = items_of(kl->knuth_para2);
    const items* rest = lines.empty() ? nullptr : rest_from(its, lines.start_index(0));
    if (!rest) abort::abort("remaining_inflow_content: unexpected condition");
    return *rest;
  }
  abort::abort("remaining_inflow_content: unexpected condition");
}

}  // namespace

bool para_has_inflow(const prepack::para& para, bool every_block_counts) {
  for (items it = rest_items(para); !it.empty(); it = it.tail()) {
    const knuth::knuth& k = it.head();
    if (!every_block_counts && knuth::is_outflow_inline_block(k)) continue;
    return !(std::holds_alternative<knuth::knuth_alt::forced_break>(k) && it.tail().empty());
  }
  return false;
}

bool para_outflow_all(const prepack::para& para, const std::function<bool(const prepack::block&)>& test) {
  const items its = rest_items(para);
  return std::all_of(its.begin(), its.end(), [&](const knuth::knuth& k) {
    const auto* ib = knuth::box_as<knuth::box_alt::inline_block>(k);
    return ib == nullptr || !knuth::is_outflow_inline_block(k) || test(*ib->block);
  });
}

void register_stages(stages::registry& r) {
  r.pack_para = [](const style_ref& s, const used_style::used_style_ptr& used,
                   const used_style::used_indent& indent, const block::pack_less& cookie, const prepack::para& para,
                   const page_info& pi, const areas::areas& a) { return pack_para(s, used, indent, cookie, para, pi, a); };
  r.para_min_max = para_min_max;
  r.para_has_inflow = para_has_inflow;
  r.para_outflow_all = para_outflow_all;
  r.strut_baseline = [](const page_info& pi, const css::style::style& s, double top) {
    const product_para_services sv(pi);
    return para_valign::valign_line(s, sv.get().line.strut_of(pi, font_req_of(pi, s), s), {}, top).line_base;
  };
}

}  // namespace zelvar::pack::para_main
