#include "pack/pagination/pack_page.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/abort.h"
#include "base/canon.h"
#include "css/sheets/page_rules.h"
#include "css/style/queries.h"
#include "css/styledom/restyle.h"
#include "log/message_count.h"
#include "pack/block/abs_pos.h"
#include "pack/block/areas.h"
#include "pack/block/blocks.h"
#include "pack/block/page_paper.h"
#include "pack/block/positioned.h"
#include "pack/block/util.h"
#include "pack/furniture/aside_notes.h"
#include "pack/furniture/footnotes.h"
#include "pack/furniture/furniture_boxes.h"
#include "pack/furniture/page_floats.h"
#include "pack/furniture/recent_uses.h"
#include "pack/furniture/region.h"
#include "pack/furniture/static.h"
#include "pack/pagination/furniture_ops.h"
#include "pack/paginator/advance.h"
#include "pack/paginator/eval_text.h"
#include "pack/paginator/page_counters.h"
#include "xml/dom.h"
#include "pack/paginator/state_records.h"

namespace zelvar::pack {
namespace {

using areas::area;
namespace mc = margin_collapsing;

// The page facts the @page selectors test.
css::page::page_facts facts_of(const general& g, std::int64_t group_page_num, const prepack::page_desc& d,
                               bool blank) {
  css::page::page_facts f;
  f.flags = g.document_progression_flags;
  f.number = g.pdf_page_num;
  f.ordinal = group_page_num;
  if (const auto* n = std::get_if<css::box::page_named>(&d.sec_page_name)) f.name = n->name;
  f.blank = blank;
  return f;
}

// The pages of a document share a few page styles (first, left, right,
// blank, a named page), and making one runs the cascade for the page box
// and each of its regions. The style depends on nothing but the root
// element's style, the page size information and the rules that match, so
// it is remembered per thread by those; the entries hold the root styles
// they were made from, whose records then cannot be reused by another, and
// empty with the canonical tables that the styles' records come from.
// An entry's style is shared with the packed pages made in it, which
// compare their styles by value: each page took two copies of it before.
struct page_style_memo final : canon::table_base {
  struct entry {
    css::style::style_ptr parent;
    css::page_size_info size;
    css::page::page_rule rule;
    std::shared_ptr<const css::page::page_style> style;
  };
  // A document has a handful of distinct page styles; past the bound the
  // oldest entry goes.
  static constexpr std::size_t bound = 32;
  std::vector<entry> entries;
  std::unique_ptr<canon::table_base> clone() const override { return std::make_unique<page_style_memo>(*this); }
};

std::shared_ptr<const css::page::page_style> remembered_page_style(const css::style::style_ptr& parent,
                                                                   const css::page_size_info& size,
                                                                   const css::page::page_facts& facts,
                                                                   const css::page::pages& list) {
  css::page::page_rule rule = css::page::page_rule_for_page(facts, list);
  auto& memo = canon::side_table<page_style_memo>();
  for (const page_style_memo::entry& e : memo.entries)
    if (e.parent == parent && css::unify_page_size_info(e.size, size) && e.rule == rule) return e.style;
  auto style = std::make_shared<const css::page::page_style>(
      css::page::compute_page_style(parent, size, rule.decls, rule.regions));
  if (memo.entries.size() >= page_style_memo::bound) memo.entries.erase(memo.entries.begin());
  memo.entries.push_back({parent, size, std::move(rule), style});
  return style;
}

page_info with_general(const page_info& pi, general&& g) {
  page_info out = pi;
  out.general = general_record(std::move(g));
  return out;
}
page_info with_general(const page_info& pi, std::shared_ptr<general>&& g) {
  page_info out = pi;
  out.general = general_record(std::move(g));
  return out;
}
page_info with_accum(const page_info& pi, accum&& a) {
  page_info out = pi;
  out.accum = accum_record(std::move(a));
  return out;
}

// Pending footnotes, then the floats now due, then the footnotes they
// called: what is placed, and whether a float went whole or in part.
struct settled {
  page_info pi;
  areas::areas areas;
  std::optional<page_floats::packed> floats;
  std::int64_t footnotes = 0;
};
settled settle(const page_info& pi, const areas::areas& a) {
  const footnotes::fit_repeat first(pi);
  auto [pi1, a1, n1] = footnotes::fit_page_footnotes(pi, a);
  auto [pi2, a2, placed] = page_floats::place_page_floats(pi1, a1);
  if (first.futile(n1, pi1, a1, pi2, a2)) return {std::move(pi2), std::move(a2), placed, 0};
  auto [pi3, a3, n2] = footnotes::fit_page_footnotes(pi2, a2);
  return {std::move(pi3), std::move(a3), placed, n1 + n2};
}

// The absolutely positioned blocks the page collected, in the order they
// were met, placed against the body area; the page state forgets them.
std::pair<page_info, std::vector<box>> place_collected_abs(const page_info& pi, const area& body,
                                                           css::box::direction dir) {
  if (pi.accum->abs_blocks.is_empty()) return {pi, {}};
  const std::vector<abs_block> met = rlist::to_list(pi.accum->abs_blocks);
  accum a = *pi.accum;
  a.abs_blocks = {};
  auto placed = abs_pos::place_abs_blocks(with_accum(pi, std::move(a)), body, dir, met);
  return {std::move(placed.pi), std::move(placed.boxes)};
}

std::vector<box> stuff_list(const aside_notes::page_stuff_boxes& s) {
  std::vector<box> out;
  out.reserve(1 + (s.top_floats ? 1 : 0) + (s.bottom_floats ? 1 : 0) + s.sidenotes.size() + s.footnotes.size());
  out.push_back(s.body);
  if (s.top_floats) out.push_back(*s.top_floats);
  if (s.bottom_floats) out.push_back(*s.bottom_floats);
  out.insert(out.end(), s.sidenotes.begin(), s.sidenotes.end());
  out.insert(out.end(), s.footnotes.begin(), s.footnotes.end());
  return out;
}

// The page's running values for its margin boxes, then the boxes; made
// again from an earlier making's `redo` where one is given and the table
// can.
page_walk::margin_boxes_out page_margin_boxes(const css::page::page_style& style, const paper_areas& pa,
                                              const page_info& pi, const prev_page_values& prev,
                                              const prepack::page_cvalues& cvalues,
                                              const prepack::page_tvalues& tvalues, images::images cache,
                                              const margin_redo* redo = nullptr,
                                              const std::vector<margin_box>* was = nullptr) {
  std::shared_ptr<general> g = general_to_change(*pi.general);
  g->page_values = prepack::page_values{prev.prev_cvalues, prev.prev_tvalues, cvalues, tvalues};
  if (redo && was && page_walk::margin_boxes_again())
    return page_walk::margin_boxes_again()(style, pa, with_general(pi, std::move(g)), prev, cvalues, tvalues,
                                           std::move(cache), redo->stages, *was, redo->contents);
  return page_walk::margin_boxes()(style, pa, with_general(pi, std::move(g)), prev, cvalues, tvalues,
                                   std::move(cache));
}

// The page's margin boxes, their use of the page totals moved out of the
// page state into the record that lets them be made again. Once the rest
// of the page has shown the totals the state's flag stays set and the
// engine lays everything out again anyway, so there is nothing to record.
struct kept_margins {
  page_walk::margin_boxes_out made;
  std::shared_ptr<const margin_redo> redo;
};
// A balancing search packs a page again and again, often from the very
// state an earlier packing of it started from, and its margin boxes then
// come out as they did. A making is kept with all that it reads: the page
// style (the state's own handle of it, which pages of one style share), the
// paper areas, the state and the running values; and only when the same
// inputs make it again exactly: it logged nothing, read no page total,
// took no column identity, ran no script, and its boxes read no image, so
// that the cache goes back as it was given. A filling search packs each
// page once and keeps nothing. The entries hold page states, which borrow
// the pass's services: they go when the pass ends (margin_makings_scope).
struct margin_making_memo {
  struct entry {
    paper_areas pa;
    page_info pi;
    prev_page_values prev;
    prepack::page_cvalues cvalues;
    prepack::page_tvalues tvalues;
    page_walk::margin_boxes_out made;  // without its image cache
  };
  static_::recent_uses<entry, 16> entries;

  static margin_making_memo& mine() {
    thread_local margin_making_memo m;
    return m;
  }
  // Whether the style's boxes read an image, for the style last asked
  // about; the handle keeps its address from being another style's.
  std::shared_ptr<const css::page::page_style> asked;
  bool reads_images = false;

  bool applies(const css::page::page_style& style, const page_info& pi) {
    if (style.page_fill != css::page::page_fill::prefer_balance || pi.general->page_style.ptr().get() != &style ||
        pi.general->host_js.ptr())
      return false;
    if (asked.get() != &style) {
      asked = pi.general->page_style.ptr();
      reads_images = static_::margin_boxes_read_images(style);
    }
    return !reads_images;
  }
  const entry* find(const paper_areas& pa, const page_info& pi, const prev_page_values& prev,
                    const prepack::page_cvalues& cvalues, const prepack::page_tvalues& tvalues) {
    // The page number and the body's area first: they tell most entries
    // apart at once, the area those of another page end on the same page.
    return entries.find([&](const entry& e) {
      const general& g = *e.pi.general;
      return g.pdf_page_num == pi.general->pdf_page_num && g.body_area == pi.general->body_area && e.pi == pi &&
             e.pa == pa && e.prev == prev && e.cvalues == cvalues && e.tvalues == tvalues;
    });
  }
};

// A copy of the making without its image cache, which the caller owns;
// the cache is set aside rather than copied, so that a field added to the
// making is kept with the rest.
page_walk::margin_boxes_out without_cache(page_walk::margin_boxes_out& m) {
  images::images cache = std::move(m.image_cache);
  m.image_cache = images::images{};
  page_walk::margin_boxes_out out = m;
  m.image_cache = std::move(cache);
  return out;
}

struct cache_size {
  std::size_t remote = 0, local = 0;
  int next = 0;
  explicit cache_size(const images::images& c)
      : remote(c.remote_cache.size()), local(c.local_cache.size()), next(c.next_bitmap_image_num) {}
  bool operator==(const cache_size&) const = default;
};

kept_margins kept_margin_boxes(const css::page::page_style& style, const paper_areas& pa, const page_info& pi,
                               const prev_page_values& prev, const prepack::page_cvalues& cvalues,
                               const prepack::page_tvalues& tvalues, images::images cache,
                               const margin_redo* again = nullptr, const std::vector<margin_box>* was = nullptr) {
  const bool memo = !again && margin_making_memo::mine().applies(style, pi);
  if (memo)
    if (const margin_making_memo::entry* e = margin_making_memo::mine().find(pa, pi, prev, cvalues, tvalues)) {
      kept_margins out{e->made, nullptr};
      out.made.image_cache = std::move(cache);
      return out;
    }
  const std::uint64_t messages = log::messages_logged(), reads = total_reads();
  const std::int64_t ids = static_::column_ids_taken(pi);
  const cache_size cache_before(cache);
  kept_margins out{page_margin_boxes(style, pa, pi, prev, cvalues, tvalues, std::move(cache), again, was), nullptr};
  if (memo && log::messages_logged() == messages && total_reads() == reads &&
      static_::column_ids_taken(out.made.pi) == ids && cache_size(out.made.image_cache) == cache_before &&
      out.made.pi.accum->link_to_pages_counter == pi.accum->link_to_pages_counter)
    margin_making_memo::mine().entries.keep({pa, pi, prev, cvalues, tvalues, without_cache(out.made)});
  // The record is found by the page's margin-box list; a page whose
  // margin boxes made no list keeps the use in its state.
  if (pi.accum->link_to_pages_counter || !out.made.pi.accum->link_to_pages_counter || out.made.boxes.empty())
    return out;
  accum a = *out.made.pi.accum;
  a.link_to_pages_counter = false;
  out.made.pi = with_accum(out.made.pi, std::move(a));
  out.redo = std::make_shared<const margin_redo>(
      margin_redo{pi, prev, cvalues, tvalues, out.made.pi, out.made.prev, std::move(out.made.stages),
                  std::move(out.made.contents)});
  return out;
}

// The page's walks start with empty bookmark, destination and target
// lists, the targets holding only what the page itself recorded before
// them: what they find joins the pass's lists at the end.
page_walk::walk_acc walk_start(prepack::targets::target_page_nums page_targets, images::images cache) {
  page_walk::walk_acc acc;
  acc.targets = std::move(page_targets);
  acc.image_cache = std::move(cache);
  return acc;
}

misc_accum walk_end(const misc_accum& m, page_walk::walk_acc&& acc) {
  misc_accum out = m;
  if (!acc.targets.tpn.empty())
    out.target_page_nums =
        rlist::snoc(out.target_page_nums, shared<prepack::targets::target_page_nums>(std::move(acc.targets)));
  for (auto it = acc.pre_bookmarks.rbegin(); it != acc.pre_bookmarks.rend(); ++it)
    out.pre_bookmarks = rlist::snoc(out.pre_bookmarks, *it);
  for (auto it = acc.destinations.rbegin(); it != acc.destinations.rend(); ++it)
    out.destinations = rlist::snoc(out.destinations, *it);
  return out;
}

misc_accum push_label(const misc_accum& m, std::pair<std::int64_t, std::optional<page_label>> entry) {
  misc_accum out = m;
  out.page_labels = rlist::snoc(m.page_labels, std::move(entry));
  return out;
}

box flow_wrapper(std::vector<box> boxes, const area& body, double bottom) {
  return furniture::area_box(body.left, body.top, areas::area_width(body), std::max(0.0, body.top - bottom),
                             std::move(boxes), css::style::initial_style(), used_style::zero_used_style(),
                             prepack::element_origin_alt::unknown_origin{});
}

// The packed page both kinds share: geometry, styles, backgrounds.
packed_page make_packed_page(const std::shared_ptr<const css::page::page_style>& shared_style, const paper_areas& pa,
                             prepack::list_of<prepack::bg> paper_bg, std::vector<margin_box> margins) {
  const css::page::page_style& style = *shared_style;
  packed_page p;
  p.packed_page_style = prepack::opaque<css::page::page_style>::make(shared_style);
  p.paper_areas = pa;
  p.rotate_body = rotate_body_of(style.zelvar_rotate_body);
  p.shrink_margin_boxes = style.zelvar_shrink_margin_boxes;
  p.scaled = pa.pa_shrink_to_fit;
  p.paper_style = style.region_body;
  p.paper_used_style = pa.pa_used_paper_style;
  p.paper_bg = std::move(paper_bg);
  p.body_style = css::style::initial_style();
  p.margin_boxes = std::move(margins);
  p.zelvar_pdf_page_colorspace = static_cast<page_colorspace>(style.zelvar_pdf_page_colorspace);
  const area& m = pa.pa_body_margin_area;
  p.body_box.body_pos = {m.left, m.top};
  p.body_box.body_size = {areas::area_width(m), areas::area_height(m)};
  return p;
}

bool positive(const css::box::margin& m) {
  using namespace css::box;
  if (const auto* l = std::get_if<margin_length>(&m)) return l->value > 0;
  if (const auto* p = std::get_if<margin_percent>(&m)) return p->value > 0;
  if (const auto* pl = std::get_if<margin_percent_plus_length>(&m)) return pl->percent > 0 || pl->length > 0;
  return false;
}
bool nonzero(const css::box::padding& p) {
  using namespace css::box;
  if (const auto* l = std::get_if<padding_length>(&p)) return l->value != 0;
  if (const auto* c = std::get_if<padding_percent>(&p)) return c->value != 0;
  const auto& pl = std::get<padding_percent_plus_length>(p);
  return pl.percent != 0 || pl.length != 0;
}

// The first in-flow block of a list and what follows it: yes, no, or
// undecided (the list held no in-flow block).
std::optional<bool> top_spacing_in(const prepack::block_list& list);

std::optional<bool> top_spacing_of(const prepack::block& b) {
  const css::style::style& s = *b.block_style;
  if (!css::style::queries::is_in_flow(s)) return std::nullopt;
  if (std::holds_alternative<prepack::element_type_alt::original>(b.block_type) &&
      (positive(s.margin_top) || nonzero(s.padding_top) || css::style::border_top_width(s) != 0 ||
       css::style::column_break_before(s) == css::box::column_break::always))
    return true;
  if (const auto* inner = std::get_if<prepack::bcontent_alt::blocks>(&b.block_content))
    if (auto r = top_spacing_in(inner->content)) return r;
  return false;
}

std::optional<bool> top_spacing_in(const prepack::block_list& list) {
  for (const prepack::block& b : list)
    if (auto r = top_spacing_of(b)) return r;
  return std::nullopt;
}

prepack::block_list list_of_tail(const block_tail& t) {
  return prepack::block_list(t.front, t.list, static_cast<std::size_t>(std::max<std::int64_t>(0, t.from)));
}

block_tail tail_of_list(const prepack::block_list& l) {
  return block_tail{l.front_part(), l.shared_list(), static_cast<std::int64_t>(l.from())};
}

}  // namespace

void forget_margin_makings() {
  margin_making_memo& m = margin_making_memo::mine();
  m.entries.clear();
  m.asked.reset();
}

page_info start_page_info(const css::style::style& doc_style,
                          const std::shared_ptr<const css::page::page_style>& shared_style, const area& wide_body,
                          const area& body, const page_info& pi) {
  const css::page::page_style& style = *shared_style;
  std::shared_ptr<general> rec = general_to_change(*pi.general);
  general& g = *rec;
  g.page_style = held<css::page::page_style>(shared_style);
  g.body_wide_area = wide_body;
  g.body_area = body;
  column_info ci;
  ci.columns_style = css::style::initial_style();
  ci.prev_clear = true;
  ci.column_number = 1;
  ci.column_area = body;
  g.column_info = std::move(ci);
  g.frainer_direction = css::style::direction(doc_style);
  for (const auto& [name, value] : css::style::counter_reset(*style.region_body))
    if (name == "footnote") g.footnote_counter = value;
  page_info out = with_general(pi, std::move(rec));
  out.flags = flags{};
  out.packed_stuff = {};
  return out;
}

mc::gap initial_flow_gap(const prepack::page_desc& desc, const css::page::page_style& style,
                         const area& body_trim_box, const area& body_wide_area) {
  if (!desc.sec_start) return mc::margin_eater{};
  const css::style::style& page_box = *style.region_body;
  if (static_::top_boxes_have_content(style) || css::style::border_top_width(page_box) > 0 ||
      nonzero(page_box.padding_top))
    return mc::initial_gap;
  const double d = body_trim_box.top - body_wide_area.top;
  return mc::normal{d, 0.0, d, mc::pushdown::no_pushdown};
}

bool starts_with_top_spacing(const block_tail& t) { return top_spacing_in(list_of_tail(t)).value_or(true); }

std::int64_t page_group_ordinal(const prepack::page_desc& desc, bool blank, std::int64_t group_page_num,
                                const general& g) {
  if (!blank && desc.sec_page_group == css::box::page_group::start) return 1;
  if (std::holds_alternative<css::box::page_name_auto>(desc.sec_page_name)) return g.document_page_num;
  return group_page_num;
}

page_result pack_page(page_request r) {
  if (r.doc == nullptr) abort::abort("pack_page: no document");
  // The rest of a nest is new blocks on every page, and each level of it
  // asks for the break after itself: kept for the page, the walk to the
  // nest's bottom is made once per page rather than once per level. An
  // ordinary flow is a few levels deep and walks them as it did.
  const blocks::deep_break_scope deep_breaks(8);
  const prepack::pack_document& doc = *r.doc;
  const prepack::page_desc& desc = desc_of(r.current);
  const general& g0 = *r.carry.pi.general;

  page_result out;
  out.carry.group_page_num = page_group_ordinal(desc, r.blank, r.carry.group_page_num, g0);

  const dom::element_ref root = dom::document_element(doc.pack_doc);
  const css::style::style_ptr root_style = dom::element_style(root);
  const css::page_size_info size_info = styledom::page_size_info(root);
  out.line_height = util::line_height(*root_style).second;
  const css::style::style& doc_style = *doc.doc_style;

  const std::shared_ptr<const css::page::page_style> shared_style = remembered_page_style(
      root_style, size_info, facts_of(g0, out.carry.group_page_num, desc, r.blank), doc.pack_doc_pages);
  const css::page::page_style& style = *shared_style;

  page_info pi = page_style_counters(*style.region_body, r.carry.pi);
  if (!r.blank)
    pi = section_counters(desc.sec_page_counter_reset_and_increment, desc.sec_pages_counter_reset_and_increment, pi);
  out.pages_group = pi.general->new_user_pages_totals->size();

  // Only a page that must find its shrink factor measures its blocks.
  const bool measures = style.zelvar_shrink_to_fit != css::page::shrink_to_fit::none && !r.carry.shrink_scale;
  auto [pa, factor] = page_paper::page_paper_areas(pi, measures ? tail_blocks(r.current.blocks) : prepack::blocks{},
                                                   style, is_right_page(pi), r.carry.shrink_scale);
  out.carry.shrink_scale = factor;

  area wide = pa.pa_body_wide_area, body = pa.pa_body_area;
  if (style.page_fill == css::page::page_fill::prefer_balance && r.goal != 0.0) {
    wide.bottom += r.goal;
    body.bottom += r.goal;
  }
  pi = start_page_info(doc_style, shared_style, wide, body, pi);
  areas::areas flow_areas = areas::from_area(body);

  misc_accum misc = r.carry.misc_accum;
  const general& g = *pi.general;
  prepack::targets::target_page_nums page_targets;
  if (g.loader.ptr() && g.base.ptr())
    page_targets = prepack::targets::record_document_target(*g.loader.ptr(), *g.base.ptr(), page_num_of(g),
                                                            std::move(page_targets), body.top);

  images::images cache = std::move(r.carry.image_cache);
  // Every page of a document nearly always has the same plain layers:
  // shared, they cost a page no copy of its own.
  prepack::list_of<prepack::bg> doc_bg = furniture::region_layers(pi, doc_style, cache);
  prepack::list_of<prepack::bg> paper_bg = furniture::region_layers(pi, *style.region_body, cache);

  const int quarter_turns = static_cast<int>(rotate_body_of(style.zelvar_rotate_body));

  if (r.blank) {
    auto [margins, redo] = kept_margin_boxes(style, pa, pi, r.carry.prev_page_values, {}, {}, std::move(cache));
    auto walked = page_walk::margin_boxes_annots()(margins.pi, margins.boxes, walk_start(std::move(page_targets), std::move(margins.image_cache)));
    misc = walk_end(misc, std::move(walked.acc));
    auto [label, pi_l] = page_label_entry(style, *margins.pi.general->page_values, margins.pi.general->pdf_page_num,
                                          margins.pi);
    out.carry.misc_accum = push_label(misc, std::move(label));
    out.page.page = make_packed_page(shared_style, pa, std::move(paper_bg), std::move(margins.boxes));
    out.redo = std::move(redo);
    out.page.annots = annots::page_annots(annots::empty_annots(), std::move(walked.annots), pa.pa_shrink_to_fit,
                                          style.zelvar_shrink_margin_boxes, quarter_turns, pa.pa_real_media_box);
    out.remaining = r.current.blocks;
    out.used_height = 0;
    out.gap = std::nullopt;
    out.cost = 0;
    out.carry.prev_page_values = std::move(margins.prev);
    out.carry.pi = std::move(pi_l);
    out.carry.image_cache = std::move(walked.acc.image_cache);
    return out;
  }

  // Before the flow: what is pending and due on this page.
  settled before = settle(pi, flow_areas);
  pi = std::move(before.pi);
  flow_areas = std::move(before.areas);

  std::vector<box> flow;
  block_tail remaining = r.current.blocks;
  double m = 0;
  bool flow_packed = false;
  if (before.floats != page_floats::packed::partial) {
    if (r.last_section) {
      pi.flags.content_follows = false;
    }
    const blocks::remain_list list = list_of_tail(remaining);
    const used_style::used_style_ptr container =
        used_style::set_used_height(used_style::zero_used_style(), areas::area_height(body));
    // The page never asks its flow to end earlier: the flow keeps no retry
    // state for it, and gives its entries up to the result.
    auto packed = blocks::pack_blocks(container, css::style::direction(doc_style), false, std::nullopt, std::nullopt, list, pi,
                                      mc::margin_eater{}, initial_flow_gap(desc, style, pa.pa_body_trim_box, wide),
                                      flow_areas, false);
    pi = std::move(packed.pi);
    m = std::max(0.0, mc::pending_margin(packed.gap));
    if (auto* main = std::get_if<blocks::blocks_res_alt::packed_main>(&packed.res)) {
      flow_areas = std::move(packed.areas);
      flow.push_back(flow_wrapper(std::move(main->boxes), body, areas::container(flow_areas).top));
      remaining = tail_of_list(main->remain);
      flow_packed = true;
    } else if (auto* stuff = std::get_if<blocks::blocks_res_alt::packed_page_stuff>(&packed.res)) {
      flow_areas = std::move(packed.areas);
      remaining = tail_of_list(stuff->remain);
      flow_packed = true;
    }
  }
  // A deferred section's empty page, kept until the sections it waits for
  // come back, packs an empty flow on purpose.
  const bool nothing_due = tail_empty(r.current.blocks);
  if (!flow_packed && !before.floats && before.footnotes == 0 && !nothing_due)
    abort::abort("pack error: packed nothing.");

  const css::box::direction dir = css::style::direction(doc_style);
  auto [pi_abs, abs_first] = place_collected_abs(pi, body, dir);
  pi = std::move(pi_abs);

  settled mid = settle(pi, flow_areas);
  pi = std::move(mid.pi);
  flow_areas = std::move(mid.areas);

  // The walk asks whether a name already has a value on this page: it must
  // see the values this page starts with, not those of the page before.
  {
    std::shared_ptr<general> g = general_to_change(*pi.general);
    g->page_values = prepack::page_values{r.carry.prev_page_values.prev_cvalues,
                                         r.carry.prev_page_values.prev_tvalues, {}, {}};
    pi = with_general(pi, std::move(g));
  }
  auto [first_pass, cache1] = aside_notes::place_page_stuff(flow, pi, aside_notes::pass::first, std::move(cache));
  page_walk::walk_acc flow_start = walk_start(std::move(page_targets), std::move(cache1));
  flow_start.strings_mark = r.carry.prev_page_values.prev_strings_mark;
  auto flow_walk = page_walk::boxes_annots()(pi, stuff_list(first_pass), links::link_anchor_location::link_anchor_page_body,
                                             std::move(flow_start));
  out.cvalues = flow_walk.acc.cvalues;
  out.tvalues = flow_walk.acc.tvalues;
  // Only the flow walk's values reach the next page, and so only its mark.
  prepack::strings_mark flow_mark = flow_walk.acc.strings_mark;

  auto [margins, redo] = kept_margin_boxes(style, pa, pi, r.carry.prev_page_values, out.cvalues, out.tvalues,
                                           std::move(flow_walk.acc.image_cache));
  pi = std::move(margins.pi);

  settled after = settle(pi, flow_areas);
  pi = std::move(after.pi);
  flow_areas = std::move(after.areas);
  if (r.last_section && tail_empty(remaining)) std::tie(pi, flow_areas) = page_floats::place_tail_page_floats(pi, flow_areas);

  auto [final_pass, cache2] = aside_notes::place_page_stuff(flow, pi, aside_notes::pass::final, std::move(margins.image_cache));
  auto [pi_abs2, abs_second] = place_collected_abs(pi, body, dir);
  pi = std::move(pi_abs2);

  std::vector<box> footnote_area;
  if (!std::holds_alternative<css::box::position_static>(furniture::region_style(pi, css::page::region::footnotes)->position))
    std::tie(pi, footnote_area) = footnotes::pack_positioned_footnotes(pi);
  auto [pi_pos, positioned] = positioned::place_region_blocks(pi, pa.pa_body_trim_box, pa.pa_scaled_margin_area);
  pi = std::move(pi_pos);

  std::vector<box> out_of_flow = std::move(abs_first);
  out_of_flow.insert(out_of_flow.end(), abs_second.begin(), abs_second.end());
  out_of_flow.insert(out_of_flow.end(), footnote_area.begin(), footnote_area.end());
  out_of_flow.insert(out_of_flow.end(), positioned.begin(), positioned.end());

  page_walk::walk_acc acc = std::move(flow_walk.acc);
  acc.image_cache = std::move(cache2);
  auto oof_walk = page_walk::boxes_annots()(pi, out_of_flow, links::link_anchor_location::link_anchor_margin_box, std::move(acc));
  auto margin_walk = page_walk::margin_boxes_annots()(pi, margins.boxes, std::move(oof_walk.acc));
  misc = walk_end(misc, std::move(margin_walk.acc));
  out.page.annots = annots::page_annots(std::move(flow_walk.annots),
                                        annots::merge_annots0(std::move(oof_walk.annots), std::move(margin_walk.annots)),
                                        pa.pa_shrink_to_fit, style.zelvar_shrink_margin_boxes, quarter_turns,
                                        pa.pa_real_media_box);

  // The flow box carries the page's out-of-flow boxes.
  final_pass.body.box_content =
      box_content_alt::with_abs{shared<box_content>(std::move(final_pass.body.box_content)), boxes(std::move(out_of_flow))};
  std::vector<box> body_boxes = stuff_list(final_pass);

  std::shared_ptr<general> gl = general_to_change(*pi.general);
  gl->page_values = prepack::page_values{margins.prev.prev_cvalues, margins.prev.prev_tvalues, out.cvalues, out.tvalues};
  pi = with_general(pi, std::move(gl));
  auto [label, pi_l] = page_label_entry(style, *pi.general->page_values, pi.general->pdf_page_num, pi);
  out.carry.misc_accum = push_label(misc, std::move(label));
  pi = std::move(pi_l);

  out.cost = areas::fragmn_cost(flow_areas);
  const area& container = areas::container(flow_areas);
  out.used_height = body.top - container.top;
  if (style.page_fill != css::page::page_fill::prefer_fill && !starts_with_top_spacing(remaining)) {
    double x = r.goal;
    if (container.bottom == body.bottom) x += container.top - container.bottom;
    out.gap = range_arith::range{std::max(0.0, x - m), std::max(0.0, x)};
  }

  out.page.page = make_packed_page(shared_style, pa, std::move(paper_bg), std::move(margins.boxes));
  out.redo = std::move(redo);
  out.page.page.body_style = doc.doc_style;
  out.page.page.body_bg = std::move(doc_bg);
  out.page.page.body_box.body_content = std::move(body_boxes);
  out.remaining = std::move(remaining);
  out.carry.prev_page_values = std::move(margins.prev);
  out.carry.prev_page_values.prev_strings_mark = std::move(flow_mark);
  out.carry.pi = std::move(pi);
  out.carry.image_cache = std::move(margin_walk.acc.image_cache);
  return out;
}

namespace {

// The totals a page reads: those of the page groups that had not ended
// when it was packed (each ended group took its total off the front).
std::vector<std::int64_t> totals_from(const std::vector<std::int64_t>& totals, std::size_t ended) {
  if (ended >= totals.size()) return {};
  return {totals.begin() + static_cast<std::ptrdiff_t>(ended), totals.end()};
}

bool found_nothing(const page_walk::walk_result& w) {
  const page_walk::walk_acc& a = w.acc;
  const annots::annot_lists l = annots::split_annots0(w.annots);
  return a.targets.tpn.empty() && a.pre_bookmarks.empty() && a.destinations.empty() && a.cvalues.empty() &&
         a.tvalues.empty() && l.acc_links.empty() && l.acc_tooltips.empty() && l.acc_user_annots.empty() &&
         l.acc_form_controls.empty();
}

// One page's margin boxes made again with other totals; none when that
// would not leave the page exactly as a full layout with those totals
// would.
std::optional<std::vector<margin_box>> remake_margin_boxes(const packed_page& page, const margin_redo& redo,
                                                           const std::vector<std::int64_t>& totals_before,
                                                           const std::vector<std::int64_t>& totals,
                                                           images::images& cache) {
  const general& was = *redo.pi.general;
  const std::size_t ended = was.new_user_pages_totals->size();
  if (totals_from(totals_before, ended) != *was.user_pages_totals || !page.packed_page_style) return std::nullopt;
  general g = was;
  g.user_pages_totals = totals_from(totals, ended);
  // Column identities are the pass's; margin content that takes new ones
  // would number differently from a full layout.
  const std::shared_ptr<std::int64_t>& column_ids = was.column_id_mutvar.ptr();
  const std::int64_t ids_before = column_ids ? *column_ids : 0;
  kept_margins kept = kept_margin_boxes(*page.packed_page_style.ptr(), page.paper_areas,
                                        with_general(redo.pi, std::move(g)), redo.prev, redo.cvalues, redo.tvalues,
                                        std::move(cache), &redo, &*page.margin_boxes);
  page_walk::margin_boxes_out& made = kept.made;
  general after = *made.pi.general;
  after.user_pages_totals = redo.pi_after.general->user_pages_totals;
  const bool same_state = with_general(made.pi, std::move(after)) == redo.pi_after && made.prev == redo.prev_after &&
                          (!column_ids || *column_ids == ids_before);
  page_walk::walk_acc acc;
  acc.image_cache = std::move(made.image_cache);
  page_walk::walk_result walked = page_walk::margin_boxes_annots()(made.pi, made.boxes, std::move(acc));
  cache = std::move(walked.acc.image_cache);
  if (!same_state || !found_nothing(walked)) return std::nullopt;
  return std::move(made.boxes);
}

}  // namespace

void keep_margin_redo(margin_redos& redos, const packed_page& page, std::shared_ptr<const margin_redo> redo) {
  if (!redo || page.margin_boxes->empty()) return;
  redos.by_boxes[&*page.margin_boxes] = {page.margin_boxes, std::move(redo)};
}

const margin_redo* find_margin_redo(const margin_redos& redos, const packed_page& page) {
  if (page.margin_boxes->empty()) return nullptr;
  const auto it = redos.by_boxes.find(&*page.margin_boxes);
  return it == redos.by_boxes.end() ? nullptr : it->second.second.get();
}

bool refresh_margin_boxes(std::vector<annotated_packed_page>& pages, const margin_redos& redos,
                          const std::vector<std::int64_t>& totals_before, const std::vector<std::int64_t>& totals,
                          images::images& cache) {
  // The pages are changed only once every page has refreshed: a refusal
  // leaves them as the pass made them, and no second copy of a pass's pages
  // is ever held.
  const static_::packed_texts_scope packed_texts;
  images::images work = cache;
  std::vector<std::pair<std::size_t, list_of<margin_box>>> remade;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const packed_page& page = pages[i].page;
    const margin_redo* redo = find_margin_redo(redos, page);
    if (!redo) continue;
    auto boxes = remake_margin_boxes(page, *redo, totals_before, totals, work);
    if (!boxes) return false;
    remade.emplace_back(i, list_of<margin_box>(std::move(*boxes)));
  }
  for (auto& [i, boxes] : remade) pages[i].page.margin_boxes = std::move(boxes);
  cache = std::move(work);
  return true;
}

}  // namespace zelvar::pack
