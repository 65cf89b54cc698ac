#include "pack/furniture/footnotes.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "base/abort.h"
#include "base/canon.h"
#include "base/rlist.h"
#include "css/style/style.h"
#include "log/message_count.h"
#include "pack/block/box_rules.h"
#include "pack/block/stages.h"
#include "pack/block/util.h"
#include "pack/furniture/block_as.h"
#include "pack/furniture/footnote_numbers.h"
#include "pack/furniture/packed_stuff.h"
#include "pack/furniture/region.h"
#include "pack/furniture/static.h"
#include "pack/furniture/thing_blocks.h"
#include "pack/knuth/item_list.h"
#include "pack/knuth/knuth.h"
#include "pack/para/line_run.h"
#include "pack/paginator/eval_text.h"

namespace zelvar::pack::footnotes {
namespace {

namespace box = css::box;
namespace ft = footnote_thing_alt;
using css::page::region;

template <class T>
const T& need(const held<T>& h, const char* what) {
  if (!h.ptr()) abort::abort(std::string("footnotes: the page state has no ") + what);
  return *h.ptr();
}

// The footnote styles without their float, each made once: the footnotes
// of a document mostly share one style, and a copy made for every packing
// gave each footnote's block a style of its own, so every answer kept by a
// style's identity (the block's used style first) was worked out again for
// each. An entry holds the style it was made from, whose address then names
// no other; past the bound the list starts over. It empties with the
// canonical tables at the end of the job.
struct unfloated_styles final : canon::table_base {
  struct entry {
    css::style::style_ptr from, to;
  };
  static constexpr std::size_t bound = 64;
  std::vector<entry> entries;
  std::unique_ptr<canon::table_base> clone() const override { return std::make_unique<unfloated_styles>(*this); }
};

const css::style::style_ptr& unfloated_style(const css::style::style_ptr& from) {
  unfloated_styles& m = canon::side_table<unfloated_styles>();
  for (const unfloated_styles::entry& e : m.entries)
    if (e.from == from) return e.to;
  if (m.entries.size() >= unfloated_styles::bound) m.entries.clear();
  auto s = std::make_shared<css::style::style>(*from);
  s->float_placement = box::float_placement_none{};
  return m.entries.emplace_back(unfloated_styles::entry{from, std::move(s)}).to;
}

// A footnote's block, no longer a float.
prepack::block unfloated(const prepack::block& b) {
  prepack::block out = b;
  out.block_style = unfloated_style(b.block_style.ptr());
  return out;
}

prepack::block empty_run() {
  prepack::block b{prepack::bcontent_alt::blocks{}, css::style::initial_style()};
  b.block_element_origin = prepack::element_origin_alt::inline_footnotes{};
  b.block_type = prepack::element_type_alt::original{};
  return b;
}

furniture::made_piece span_piece(prepack::span s) {
  return {furniture::made_piece::kind::span, std::move(s), std::nullopt};
}
furniture::made_piece block_piece(furniture::made_piece::kind k, const shared<prepack::block>& b) {
  return {k, std::nullopt, b};
}

// The items of a split paragraph that its continuation takes in: the open
// tags still unclosed and the items not yet set.
std::pair<prepack::opaque<prepack::knuth_list>, prepack::opaque<prepack::knuth_list>> pass_in_of(
    const prepack::para& p) {
  const auto vec = [](const knuth::items& l) {
    return prepack::opaque<prepack::knuth_list>::make(std::make_shared<const prepack::knuth_list>(knuth::to_vector(l)));
  };
  if (const auto* k = std::get_if<prepack::para_content_alt::knuths>(&p.para_content))
    return {k->unclosed_open_tags1, k->knuth_para1 ? vec(*k->knuth_para1.ptr()) : prepack::opaque<prepack::knuth_list>{}};
  if (const auto* l = std::get_if<prepack::para_content_alt::knuth_lines>(&p.para_content)) {
    if (!l->remain_lines || l->remain_lines.ptr()->empty() || !l->knuth_para2) abort::abort("R2549a");
    const std::int64_t start = l->remain_lines.ptr()->start_index(0);
    if (start < 0) abort::abort("R2549a");
    // Stepped over in place and taken as a list once: a list's tail taken
    // at every step would count each cell passed up and down.
    const knuth::items& all = *l->knuth_para2.ptr();
    auto it = all.begin();
    for (std::int64_t i = 0; i < start; ++i, ++it)
      if (it == all.end()) abort::abort("R2549a");
    return {l->unclosed_open_tags2, vec(knuth::items::from(it))};
  }
  abort::abort("R2549b");
}

}  // namespace

// One paragraph of run-in footnotes, a space between each two; a run that
// starts with an earlier page's rest continues that paragraph.
prepack::block inline_footnotes_block(const log::log& g, const resource::loader::loader& l,
                                      const std::vector<inline_footnote>& run) {
  if (run.empty()) return empty_run();
  if (const auto* left = std::get_if<inline_footnote_alt::leftover_inline>(&run.front())) {
    if (run.size() == 1) return *left->block;
    const prepack::block rest = inline_footnotes_block(g, l, std::vector<inline_footnote>(run.begin() + 1, run.end()));
    const auto* lp = std::get_if<prepack::bcontent_alt::para>(&left->block->block_content);
    const auto* rp = std::get_if<prepack::bcontent_alt::para>(&rest.block_content);
    if (lp && rp) {
      prepack::para joined = *rp->value;
      joined.pass_in = pass_in_of(*lp->value);
      prepack::block out = rest;
      out.block_content = prepack::bcontent_alt::para{shared<prepack::para>(std::move(joined))};
      return out;
    }
    return furniture::make_block(
        g, l, css::style::initial_style(), prepack::element_origin_alt::inline_footnotes{},
        {block_piece(furniture::made_piece::kind::block, left->block),
         block_piece(furniture::made_piece::kind::block, shared<prepack::block>(rest))});
  }
  const auto& first = std::get<inline_footnote_alt::span>(run.front());
  const css::style::style_ptr anon = css::style::anonymous_box_style(first.style.ptr());
  prepack::nested_span sep;
  sep.span_content = prepack::spans({prepack::span(prepack::span_alt::text{textbuf::from_string(" ")})});
  sep.span_style = prepack::style_ref(anon);
  sep.span_element_origin = prepack::element_origin_alt::inline_footnote_separator{};
  sep.span_type = prepack::element_type_alt::original{};
  std::vector<furniture::made_piece> pieces;
  for (const inline_footnote& f : run) {
    if (!pieces.empty()) pieces.push_back(span_piece(sep));
    if (const auto* s = std::get_if<inline_footnote_alt::span>(&f)) pieces.push_back(span_piece(*s->content));
    else pieces.push_back(block_piece(furniture::made_piece::kind::inline_block,
                                      std::get<inline_footnote_alt::leftover_inline>(f).block));
  }
  return furniture::make_block(g, l, anon, prepack::element_origin_alt::inline_footnotes{}, pieces);
}

namespace {

// What packing one footnote box left: the page state and areas, the record
// that undoes it, and the part that did not fit.
struct packed_one {
  page_info pi;
  areas::areas areas;
  real height = 0, reduction = 0;
  bool max_page_area_before = true;
  std::optional<prepack::block> rest;
};

// One footnote block packed into the room left at the bottom of the areas,
// in the footnote area's bounds; none when nothing of it fits. A page's
// footnote area (`beside_notes`) spans the side regions too, whose notes
// stack up from above it: it grows only as far as the notes already placed
// there leave free, or they would be pushed up off the page.
std::optional<packed_one> pack_footnote(page_info pi, const areas::areas& a, const areas::area& bounds,
                                        const prepack::block& b, bool beside_notes) {
  const style_ref& rs = furniture::region_style(pi, region::footnotes);
  const auto used = box_rules::kept_used_style(rs.ptr(), is_right_page(pi), {}, areas::area_width(bounds),
                                               areas::area_height(bounds));
  const bool max_page_area_before = pi.flags.max_page_area;
  double room = areas::full_width_bottom_top(a) - a.container.bottom;
  if (areas::area_height(bounds) > room) pi.flags.max_page_area = false;
  const auto& st = *pi.packed_stuff;
  const bool first = st.footnotes_boxes.is_empty();
  // Columns of a set height that overflowed it in a footnote go on a piece
  // a page, as they do in the flow: a continuation that begins with their
  // next piece waits for a footnote area that holds nothing yet.
  if (!first && block::resumes_sized_column_overflow(b)) return std::nullopt;
  const double edges = used_style::vertical_margins_borders_padding(*used);
  if (first) room -= edges;
  if (const auto mh = box_rules::resolve_max_height(*rs, areas::area_height(bounds)))
    room = std::min(room, *mh - st.footnotes_height);
  if (beside_notes)
    if (const auto free = packed_stuff::room_beside_notes(pi)) room = std::min(room, *free - (first ? edges : 0));

  const areas::areas where = areas::from_area({bounds.top, bounds.top - room,
                                               bounds.left + used_style::left_edge_width(*used),
                                               bounds.right - used_style::right_edge_width(*used)});
  auto r = block::pack_block_as(used_style::zero_used_style(), pi.general->frainer_direction,
                                block_type_alt::footnote_block{}, b, pi, margin_collapsing::initial_gap,
                                margin_collapsing::initial_gap, where);
  if (std::holds_alternative<block::block_res_alt::none>(r.res)) return std::nullopt;
  auto* m = std::get_if<block::block_res_alt::packed_main>(&r.res);
  if (!m) abort::abort("packed_page_stuff");
  const double consumed = where.container.top - r.areas.container.top;
  const double reduction = consumed + (first ? edges : 0);
  packed_stuff::packed_stuff next = *r.pi.packed_stuff;
  next.footnotes_boxes = rlist::snoc(next.footnotes_boxes, std::move(m->box));
  next.footnotes_height += consumed;
  packed_one out{std::move(r.pi), areas::shrink_bottom(areas::add_fragmn_cost(a, r.areas.fragmn_cost), reduction),
                 consumed, reduction, max_page_area_before, std::nullopt};
  out.pi.packed_stuff = shared<packed_stuff::packed_stuff>(std::move(next));
  out.pi.flags.max_page_area = false;
  if (const auto* rem = std::get_if<block::remaining<prepack::block>>(&m->rest)) out.rest = rem->rest;
  return out;
}

// Takes the last footnote box back out, before a run-in paragraph is
// packed again.
std::pair<page_info, areas::areas> undo_footnote(const page_info& pi, const areas::areas& a,
                                                 const prev_inline_footnote& rec) {
  packed_stuff::packed_stuff st = *pi.packed_stuff;
  st.footnotes_boxes = rlist::drop_last(st.footnotes_boxes);
  st.footnotes_height -= rec.height;
  page_info out = pi;
  out.packed_stuff = shared<packed_stuff::packed_stuff>(std::move(st));
  out.flags.max_page_area = rec.max_page_area;
  return {out, areas::shrink_bottom(a, -rec.reduction)};
}

page_info with_page_footnotes(const page_info& pi, pending_list<footnote_thing> list);
page_info with_column_list(const page_info& pi, std::int64_t key, pending_list<footnote_thing> list);
const pending_list<footnote_thing>* column_cells(const accum& a, std::int64_t key);

struct fitted {
  page_info pi;  // its pending list is what still waits, in order
  areas::areas areas;
  std::optional<prev_inline_footnote> carried;
  std::int64_t count = 0;
};

const std::vector<inline_footnote>& run_of(const footnote_thing& t) {
  return *std::get<ft::inline_footnote>(t).items;
}

// Packs a footnote's block with the page's and columns' pending material
// left pending: footnotes called inside it join the end of the list and
// are fitted by the caller's loop, so a chain of footnotes called inside
// footnotes takes one loop turn each, never one nested call each.
std::optional<packed_one> pack_footnote_flat(page_info pi, const areas::areas& a, const areas::area& bounds,
                                             const prepack::block& b, bool beside_notes) {
  const flags outer = pi.flags;
  pi.flags.pack_page_stuff = false;
  pi.flags.pack_column_stuff = false;
  auto one = pack_footnote(std::move(pi), a, bounds, b, beside_notes);
  if (one) {
    one->pi.flags.pack_page_stuff = outer.pack_page_stuff;
    one->pi.flags.pack_column_stuff = outer.pack_column_stuff;
  }
  return one;
}

// Where one kind of pending list lives in the page state: `get` hands it
// back (none where there is none), `set` puts one there.
struct pending_place {
  std::function<const pending_list<footnote_thing>*(const page_info&)> get;
  std::function<page_info(const page_info&, pending_list<footnote_thing>)> set;
};

// Packs the pending footnotes in order until one does not fit whole. Run-in
// footnotes join the paragraph carried from the last box while there is
// one.
fitted fit(const page_info& pi, const areas::areas& a, const areas::area& bounds, const pending_place& list,
           std::optional<prev_inline_footnote> carried, bool beside_notes) {
  fitted out{pi, a, std::move(carried), 0};
  // Only run-in footnotes are made into new blocks, which reads these.
  const auto made = [&](const std::vector<inline_footnote>& run) {
    return inline_footnotes_block(need(pi.general->log, "log"), need(pi.general->loader, "loader"), run);
  };
  // Counted from the number before the run was packed: packing it queued
  // the footnotes it calls, in the order this walk meets them, so each call
  // kept shows the number its note was queued with.
  const auto renumbered = [&](const std::vector<inline_footnote>& run, std::int64_t before_packing) {
    return remove_nested_footnotes(run, before_packing).first;
  };
  // What waits is read from the state at each turn: taking the head off
  // copies none of the others, and what the packed footnote called is
  // already at the end, after them.
  for (;;) {
    const pending_list<footnote_thing>* waiting = list.get(out.pi);
    if (!waiting || waiting->is_empty()) break;
    const footnote_thing head = *rlist::first(*waiting);
    const bool is_inline = std::holds_alternative<ft::inline_footnote>(head);
    if (out.carried && !is_inline) {
      out.carried.reset();  // the run-in paragraph stays as packed
      continue;
    }
    // Packed from the state as it is, or with the carried paragraph taken
    // back out.
    std::optional<std::pair<page_info, areas::areas>> undone;
    std::vector<inline_footnote> before;
    if (out.carried) {
      undone = undo_footnote(out.pi, out.areas, *out.carried);
      before = out.carried->footnotes;
    }
    const page_info& pi0 = undone ? undone->first : out.pi;
    const areas::areas& a0 = undone ? undone->second : out.areas;
    prepack::block b;
    if (is_inline) {
      std::vector<inline_footnote> joined = before;
      joined.insert(joined.end(), run_of(head).begin(), run_of(head).end());
      b = made(joined);
    } else {
      b = unfloated(*std::get<ft::block_footnote>(head).block);
    }
    // Taken off the list while it is packed, so that its packing finds the
    // others waiting.
    const std::int64_t counter_before = pi0.general->footnote_counter;
    auto one = pack_footnote_flat(list.set(pi0, rlist::drop_first(*waiting)), a0, bounds, b, beside_notes);
    if (!one) break;  // the state as it was, the footnote still pending
    out.carried.reset();
    out.pi = std::move(one->pi), out.areas = std::move(one->areas);
    ++out.count;
    if (one->rest) {
      const shared<prepack::block> rest(*one->rest);
      footnote_thing left =
          is_inline ? footnote_thing(ft::inline_footnote{
                          list_of<inline_footnote>({inline_footnote(inline_footnote_alt::leftover_inline{rest})})})
                    : footnote_thing(ft::block_footnote{rest});
      const pending_list<footnote_thing>* now = list.get(out.pi);
      out.pi = list.set(out.pi, rlist::push_front(std::move(left), now ? *now : pending_list<footnote_thing>{}));
      break;
    }
    if (is_inline) {
      std::vector<inline_footnote> kept = before;
      const auto fresh = renumbered(run_of(head), counter_before);
      kept.insert(kept.end(), fresh.begin(), fresh.end());
      out.carried = prev_inline_footnote{std::move(kept), one->height, one->reduction, one->max_page_area_before};
    }
  }
  return out;
}

bool region_is_static(const page_info& pi) {
  return std::holds_alternative<box::position_static>(furniture::region_style(pi, region::footnotes)->position);
}

page_info with_page_footnotes(const page_info& pi, pending_list<footnote_thing> list) {
  page_info out = pi;
  accum acc = *pi.accum;
  acc.page_footnotes = std::move(list);
  out.accum = shared<accum>(std::move(acc));
  return out;
}

held<prev_inline_footnote> hold(const std::optional<prev_inline_footnote>& r) {
  if (!r) return {};
  return held<prev_inline_footnote>(std::make_shared<const prev_inline_footnote>(*r));
}
std::optional<prev_inline_footnote> unhold(const held<prev_inline_footnote>& h) {
  if (!h.ptr()) return std::nullopt;
  return *h.ptr();
}

const pending_list<footnote_thing>* column_cells(const accum& a, std::int64_t key) {
  for (const auto& k : *a.column_footnotes)
    if (k.key == key) return &k.items;
  return nullptr;
}

std::size_t column_count(const accum& a, std::int64_t key) {
  const pending_list<footnote_thing>* l = column_cells(a, key);
  return l ? l->size() : 0;
}

held<prev_inline_footnote> column_carried(const accum& a, std::int64_t key) {
  for (const auto& k : *a.prev_column_inline_footnotes)
    if (k.key == key) return k.items;
  return {};
}

page_info with_column_list(const page_info& pi, std::int64_t key, pending_list<footnote_thing> list) {
  std::vector<keyed<pending_list<footnote_thing>>> cols;
  cols.push_back({key, std::move(list)});
  for (const auto& k : *pi.accum->column_footnotes)
    if (k.key != key) cols.push_back(k);
  page_info out = pi;
  accum acc = *pi.accum;
  acc.column_footnotes = column_footnotes(std::move(cols));
  out.accum = shared<accum>(std::move(acc));
  return out;
}

page_info with_column_record(const page_info& pi, std::int64_t key, const std::optional<prev_inline_footnote>& carried) {
  std::vector<keyed<held<prev_inline_footnote>>> records{{key, hold(carried)}};
  for (const auto& k : *pi.accum->prev_column_inline_footnotes)
    if (k.key != key) records.push_back(k);
  page_info out = pi;
  accum acc = *pi.accum;
  acc.prev_column_inline_footnotes = list_of<keyed<held<prev_inline_footnote>>>(std::move(records));
  out.accum = shared<accum>(std::move(acc));
  return out;
}

}  // namespace

std::tuple<page_info, areas::areas, std::int64_t> fit_page_footnotes(const page_info& pi, const areas::areas& a) {
  if (!region_is_static(pi) || pi.accum->page_footnotes.is_empty()) return {pi, a, 0};
  const pending_place list{[](const page_info& p) { return &p.accum->page_footnotes; },
                           [](const page_info& p, pending_list<footnote_thing> l) {
                             return with_page_footnotes(p, std::move(l));
                           }};
  fitted f = fit(pi, a, pi.general->body_wide_area, list, unhold(pi.accum->prev_page_inline_footnote), true);
  if (f.count == 0) return {pi, a, 0};
  // Block footnotes carry no run-in paragraph on, and the page state then
  // mostly holds none already: its record is left as it is, uncopied.
  if (f.carried || f.pi.accum->prev_page_inline_footnote.ptr()) {
    accum acc = *f.pi.accum;
    acc.prev_page_inline_footnote = hold(f.carried);
    f.pi.accum = shared<accum>(std::move(acc));
  }
  return {std::move(f.pi), std::move(f.areas), f.count};
}

std::tuple<page_info, areas::areas, std::int64_t> fit_column_footnotes(const page_info& pi, const areas::areas& a,
                                                                       std::int64_t column_key) {
  if (!column_count(*pi.accum, column_key)) return {pi, a, 0};
  const areas::area& body = pi.general->body_area;
  const areas::area& col = pi.general->column_info.column_area;
  const pending_place list{[column_key](const page_info& p) { return column_cells(*p.accum, column_key); },
                           [column_key](const page_info& p, pending_list<footnote_thing> l) {
                             return with_column_list(p, column_key, std::move(l));
                           }};
  const fitted f = fit(pi, a, {body.top, body.bottom, col.left, col.right}, list,
                       unhold(column_carried(*pi.accum, column_key)), false);
  if (f.count == 0) return {pi, a, 0};
  return {with_column_record(f.pi, column_key, f.carried), f.areas, f.count};
}

fit_repeat::fit_repeat(const page_info& before)
    : messages_(log::messages_logged()), reads_(total_reads()), ids_(static_::column_ids_taken(before)) {}

bool fit_repeat::futile(std::int64_t count, const page_info& fitted, const areas::areas& fitted_areas,
                        const page_info& pi, const areas::areas& a) const {
  return count == 0 && log::messages_logged() == messages_ && total_reads() == reads_ &&
         static_::column_ids_taken(fitted) == ids_ && a == fitted_areas && pi == fitted;
}

std::int64_t count_page_footnotes(const page_info& pi) {
  return static_cast<std::int64_t>(pi.accum->page_footnotes.size());
}

std::int64_t count_column_footnotes(const page_info& pi, std::int64_t column_key) {
  return static_cast<std::int64_t>(column_count(*pi.accum, column_key));
}

std::vector<prepack::block> footnote_blocks(const log::log& g, const resource::loader::loader& l,
                                            const std::vector<footnote_thing>& list) {
  std::vector<prepack::block> out;
  for (std::size_t i = 0; i < list.size();) {
    if (const auto* b = std::get_if<ft::block_footnote>(&list[i])) {
      out.push_back(unfloated(*b->block));
      ++i;
      continue;
    }
    // A run of run-in footnotes makes one paragraph.
    std::vector<inline_footnote> run;
    for (; i < list.size(); ++i) {
      const auto* f = std::get_if<ft::inline_footnote>(&list[i]);
      if (!f) break;
      run.insert(run.end(), f->items->begin(), f->items->end());
    }
    out.push_back(inline_footnotes_block(g, l, run));
  }
  return out;
}

namespace {

// The blocks of pending footnotes; only run-in ones read the log and loader.
std::vector<prepack::block> blocks_of(const page_info& pi, const std::vector<footnote_thing>& list) {
  const bool runs = std::any_of(list.begin(), list.end(),
                                [](const footnote_thing& t) { return std::holds_alternative<ft::inline_footnote>(t); });
  if (!runs) {
    std::vector<prepack::block> out;
    for (const footnote_thing& t : list) out.push_back(unfloated(*std::get<ft::block_footnote>(t).block));
    return out;
  }
  return footnote_blocks(need(pi.general->log, "log"), need(pi.general->loader, "loader"), list);
}

const used_style::used_style& used_of(const pack::box& b) { return *b.box_used_style.ptr(); }

double vertical_edges(const used_style::used_style& u) {
  return used_style::vertical_borders_and_padding(u);
}

// One stage: the blocks packed as one positioned footnote-area box in the
// area; the page state after it and the blocks that did not fit.
struct stage {
  std::optional<pack::box> box;
  page_info pi;
  std::vector<prepack::block> rest;
};

stage pack_stage(const page_info& pi, const std::vector<prepack::block>& blocks, const areas::area& area) {
  const style_ref& rs = furniture::region_style(pi, region::footnotes);
  prepack::block b;
  b.block_content = prepack::bcontent_alt::blocks{prepack::blocks(blocks), std::nullopt};
  b.block_style = css::style::set_max_height(rs.ptr(), box::max_width_none{});
  b.block_element_origin = prepack::element_origin_alt::footnotes_area{};
  b.block_type = prepack::element_type_alt::original{};
  const bool rtl = pi.general->frainer_direction == box::direction::rtl;
  const block_type type = block_type_alt::absolute_block{rtl ? area.right : area.left, 0};
  const auto r = block::pack_block_as(used_style::zero_used_style(), pi.general->frainer_direction, type, b, pi,
                                      margin_collapsing::initial_gap, margin_collapsing::initial_gap,
                                      areas::from_area(area));
  const auto* m = std::get_if<block::block_res_alt::packed_main>(&r.res);
  if (!m) return {std::nullopt, pi, blocks};
  stage out{m->box, r.pi, {}};
  const used_style::used_style& u = used_of(m->box);
  if (!used_style::used_offset_top(u))
    if (const auto bottom = used_style::used_offset_bottom(u)) {
      // Its bottom margin edge lies `bottom` above the body's bottom.
      const double edge = m->box.box_y - m->box.box_h - used_style::used_margin_bottom(u);
      out.box = util::move_box(m->box, 0, edge - (pi.general->body_area.bottom + *bottom));
    }
  if (const auto* rem = std::get_if<block::remaining<prepack::block>>(&m->rest))
    if (const auto* kids = std::get_if<prepack::bcontent_alt::blocks>(&rem->rest.block_content))
      out.rest.assign(kids->content.begin(), kids->content.end());
  return out;
}

// The stages' boxes joined into one: each part's content follows the one
// before it, and the region's borders and paddings are drawn once, around
// all of them. The reference part (the first, or the last for a region
// anchored at its bottom) keeps its place.
pack::box join_stages(const std::vector<pack::box>& parts, bool from_bottom) {
  if (parts.size() == 1) return parts.front();
  const pack::box& ref = from_bottom ? parts.back() : parts.front();
  const used_style::used_style& ru = used_of(ref);
  const double edges = vertical_edges(ru);
  double height = edges;
  for (const pack::box& p : parts) height += p.box_h - edges;
  const double top = from_bottom ? ref.box_y + (height - ref.box_h) : double(ref.box_y);
  std::vector<pack::box> placed;
  double before = 0, x = parts.front().box_x, w = parts.front().box_w;
  for (const pack::box& p : parts) {
    pack::box z = util::move_box(p, 0, p.box_y - top + before);
    z.box_used_style = held<used_style::used_style>(used_style::zero_used_style());
    placed.push_back(std::move(z));
    before += p.box_h - edges;
    x = std::min<double>(x, p.box_x);
    w = std::max<double>(w, p.box_w);
  }
  pack::box out = ref;
  out.box_x = x, out.box_y = top, out.box_w = w, out.box_h = height;
  out.box_content = box_content_alt::boxes{boxes(std::move(placed))};
  return out;
}

}  // namespace

std::pair<page_info, std::vector<pack::box>> pack_positioned_footnotes(const page_info& pi) {
  std::vector<footnote_thing> pending = rlist::to_list(pi.accum->page_footnotes);
  if (pending.empty()) return {pi, {}};
  const areas::area& body = pi.general->body_area;
  const style_ref& rs = furniture::region_style(pi, region::footnotes);
  const auto mh = box_rules::resolve_max_height(*rs, areas::area_height(body));
  const bool limited = mh && areas::area_height(body) > *mh;
  const bool from_bottom = std::holds_alternative<box::position_offset_auto>(css::style::top(*rs)) &&
                           !std::holds_alternative<box::position_offset_auto>(css::style::bottom(*rs));

  page_info state = pi;
  std::vector<pack::box> parts;
  double used = 0;
  std::vector<footnote_thing> left_over;
  while (!pending.empty()) {
    // Later stages go below what the earlier ones took.
    areas::area area = body;
    area.bottom = limited ? body.top - *mh + used : body.bottom + used;
    if (area.bottom >= area.top) {
      left_over = pending;
      break;
    }
    const std::vector<prepack::block> blocks = blocks_of(state, pending);
    const page_info packing = with_page_footnotes(state, {});
    stage s = pack_stage(packing, blocks, area);
    if (!s.box) {
      left_over = pending;
      break;
    }
    used += s.box->box_h - vertical_edges(used_of(*s.box));
    parts.push_back(*s.box);
    state = s.pi;
    if (!s.rest.empty()) {
      for (const prepack::block& b : s.rest) left_over.push_back(ft::block_footnote{shared<prepack::block>(b)});
      for (const footnote_thing& t : rlist::to_list(state.accum->page_footnotes)) left_over.push_back(t);
      pending.clear();
      break;
    }
    // Footnotes called inside these footnotes come next.
    pending = rlist::to_list(state.accum->page_footnotes);
  }
  state = with_page_footnotes(state, pending_list<footnote_thing>::of(std::move(left_over)));
  if (parts.empty()) return {state, {}};
  return {state, {join_stages(parts, from_bottom)}};
}

}  // namespace zelvar::pack::footnotes
