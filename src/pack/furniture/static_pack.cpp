// Laying out margin boxes: each box's content goes through block layout in
// the box's content area, then rows align on a shared baseline and side
// columns share their height by what their boxes measured.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <variant>
#include <vector>

#include "css/style/queries.h"
#include "log/message_count.h"
#include "pack/block/box_rules.h"
#include "pack/block/positioned.h"
#include "pack/block/util.h"
#include "pack/furniture/block_as.h"
#include "pack/furniture/recent_uses.h"
#include "pack/furniture/static.h"
#include "pack/furniture/thing_blocks.h"
#include "pack/paginator/eval_text.h"
#include "prepack/record_pool.h"

namespace zelvar::pack::static_ {
namespace {

namespace box = css::box;
using css::page::region;
namespace sb = static_block_type_alt;

// The first baseline of a packed box: its first line's, looking into child
// boxes in order; none when it holds no line.
std::optional<double> first_baseline(const pack::box& b);

std::optional<double> first_baseline_of(const box_content& c) {
  if (const auto* w = std::get_if<box_content_alt::with_abs>(&c)) return first_baseline_of(*w->content);
  if (const auto* p = std::get_if<box_content_alt::para>(&c)) {
    for (const parabox& item : *p->items)
      if (const auto* line = std::get_if<linebox>(&item)) return line->linebox_base;
    return std::nullopt;
  }
  if (const auto* k = std::get_if<box_content_alt::boxes>(&c)) {
    for (const pack::box& child : *k->children)
      if (const auto y = first_baseline(child)) return y;
  }
  return std::nullopt;
}

std::optional<double> first_baseline(const pack::box& b) { return first_baseline_of(b.box_content); }

bool is_baseline(const css::style::style& s) {
  const auto* k = std::get_if<box::vertical_align_keyword>(&s.vertical_align);
  return k && *k == box::vertical_align_keyword::baseline;
}

// A style already without margins is kept as it is, not copied: the
// content's used style is remembered by the identity of its style, and a
// fresh copy on every page would miss it each time. Only a +0 is "without":
// a -0 margin is replaced, as it always was here, which is why the style
// queries' without_margins (which keeps a -0) is not used.
bool no_margin(const box::margin& m) {
  const auto* l = std::get_if<box::margin_length>(&m);
  return l && !std::signbit(l->value) && l->value == 0;
}

css::style::style_ptr content_without_margins(const css::style::style_ptr& s) {
  if (no_margin(s->margin_top) && no_margin(s->margin_right) && no_margin(s->margin_bottom) &&
      no_margin(s->margin_left))
    return s;
  auto out = std::make_shared<css::style::style>(*s);
  out->margin_top = out->margin_right = out->margin_bottom = out->margin_left = box::margin_length{0};
  return out;
}

// Positioned content starts on the side of the box that faces the page
// body, or on its own start side where there is no such side.
bool static_x_on_right(region r, const page_info& pi, const css::style::style& block_style) {
  return positioned::region_direction(pi, r, block_style) == box::direction::rtl;
}

static_block_type content_type(region r, const page_info& pi, const css::style::style& s, const areas::area& a) {
  if (box::is_absolutely_positioned(s.position))
    return sb::static_absolute{static_x_on_right(r, pi, s) ? a.right : a.left};
  if (css::style::queries::is_float(s)) return sb::static_float{};
  return sb::static_normal{};
}

// The packed box is the row's own, so its content and backgrounds are taken,
// not copied.
margin_box finish(packed_staticbox&& p, const areas::area& bleed, double down) {
  margin_box m;
  if (p.content) {
    m.margin_content = std::move(p.content->box);
    util::move_box_in_place(*m.margin_content, 0, down);
  }
  m.margin_box_style = p.style;
  m.margin_box_used_style = held<used_style::used_style>(std::move(p.used));
  m.margin_box_bg = std::move(p.bg);
  m.margin_pos = p.pos;
  m.margin_size = p.size;
  m.margin_bleed_box = bleed;
  m.margin_region = p.region;
  return m;
}

// Side columns and the overlay align each box on its own.
margin_box finish_alone(packed_staticbox&& p, const areas::area& bleed) {
  if (!p.content) return finish(std::move(p), bleed, 0);
  const packed_static_content& c = *p.content;
  const double slack = c.content_top - c.content_bottom - c.height;
  double down = 0;
  if (const auto* k = std::get_if<box::vertical_align_keyword>(&p.style->vertical_align)) {
    if (*k == box::vertical_align_keyword::middle || *k == box::vertical_align_keyword::center) down = slack * 0.5;
    else if (*k == box::vertical_align_keyword::bottom) down = slack;
  }
  return finish(std::move(p), bleed, down);
}

double measured_height(const packed_staticbox& p) { return p.content ? double(p.content->height) : 0.0; }

// A box without content or style is never packed and leaves the state as
// it is. Most of a page's boxes are such: their callers skip them before
// the state is handed through.
bool packs(const staticbox& b) { return b.staticbox_content && b.staticbox_style; }

// The boxes packed in order, threading the page state; boxes without
// content are left out.
std::pair<std::vector<packed_staticbox>, page_info> pack_in_order(const page_info& pi,
                                                                   const std::vector<staticbox>& list) {
  page_info state = pi;
  std::vector<packed_staticbox> out;
  for (const staticbox& b : list) {
    if (!packs(b)) continue;
    auto [p, next] = pack_staticbox(state, b);
    state = std::move(next);
    if (p) out.push_back(std::move(*p));
  }
  return {std::move(out), std::move(state)};
}

staticbox in_area(staticbox b, const areas::area& a) {
  b.staticbox_area = a;
  return b;
}

// Text alone, without generated text, footnotes or boxes inside: packing
// such content reads the page only for its side (left or right) and the
// state that text layout reads, never its numbers, counters or strings.
bool plain_spans(const prepack::spans& list) {
  for (const prepack::span& sp : *list) {
    if (const auto* n = std::get_if<prepack::nested_span>(&sp)) {
      if (!plain_spans(n->span_content)) return false;
    } else if (!std::holds_alternative<prepack::span_alt::text>(sp) &&
               !std::holds_alternative<prepack::span_alt::text_with_hyphen>(sp) &&
               !std::holds_alternative<prepack::span_alt::sep>(sp) &&
               !std::holds_alternative<prepack::span_alt::glyph_index>(sp) &&
               !std::holds_alternative<prepack::span_alt::leader>(sp) &&
               !std::holds_alternative<prepack::span_alt::first_letter>(sp)) {
      return false;
    }
  }
  return true;
}

bool plain_text_block(const prepack::block& b) {
  const auto* p = std::get_if<prepack::bcontent_alt::para>(&b.block_content);
  if (!p) return false;
  const prepack::para& para = *p->value;
  return std::holds_alternative<prepack::para_content_alt::initial>(para.para_content) && !para.pass_in &&
         plain_spans(para.para_spans);
}

// The page state as plain text reads it: the page's numbers, totals,
// counters and values are left out, its side kept by the parity of its
// number, and the page style, made anew for every page, is compared by its
// value on its own. The footnote number (unless the block resets it) and
// what the page has placed besides the flow are left out too: margin boxes
// are made after the flow, so both differ on every page that calls a
// footnote, and text alone reads neither (only footnote calls, floats,
// sidenotes and columns do). Everything else (fonts, areas, flags, what
// the page holds) is compared as it is.
page_info text_view(const page_info& pi, const prepack::block& b) {
  // The copy is made in its record and changed there, not moved in.
  auto made = prepack::make_record<general>(*pi.general);
  general& g = *made;
  // Packing reads the footnote number only to reset it: plain text makes
  // no footnote call.
  if (!util::footnote_reset_of(b)) g.footnote_counter = 0;
  g.page_style = {};
  g.page_values = {};
  g.target_page_nums = {};
  g.user_pages_totals = {};
  g.pdf_page_num &= 1;
  g.document_page_num = 0;
  g.user_pages_counter.reset();
  g.new_user_pages_totals = {};
  g.page_context_counters = {};
  page_info out = pi;
  out.general = shared<general>::adopt(std::move(made));
  out.packed_stuff = {};
  return out;
}

// A box whose text is constant, or was evaluated before packing (a running
// string that reached here as text), shows the same words on page after
// page; such text is packed once. An entry is kept only when packing it
// logged nothing, read no total, took no column identity and left the page
// state as it found it, so a hit gives what packing again would. What rules
// out a false hit across passes is the state the entry's view owns: the
// pass's own hyph, lang_ranges, column_id_mutvar and link_ids cells, which
// no other pass shares. The fonts and doc_env the view refers to are only
// borrowed and are not kept alive by it, which is why the driver forgets
// every entry when a pass ends: no entry outlives the services it names.
// A full memo gives up the entry used longest ago (recent_uses).
struct text_memo {
  struct entry {
    page_info view;
    held<css::page::page_style> page_style;
    staticbox box;
    packed_staticbox out;
  };
  recent_uses<entry, 8> entries;

  // Plain text reads little of the page style, but which parts it reaches
  // through the services is not fixed here; comparing it in full keeps a
  // hit sound whatever they read, and equal styles are the common case.
  static bool same_page_style(const held<css::page::page_style>& a, const held<css::page::page_style>& b) {
    if (!a.ptr() || !b.ptr()) return a.ptr() == b.ptr();
    return a.ptr() == b.ptr() || *a.ptr() == *b.ptr();
  }
  // Equal generated content comes back in the same handle, so an entry
  // holding the box's own content is looked for first: the other entries,
  // a running header's earlier texts, then need no comparing in depth.
  const packed_staticbox* find(const page_info& view, const held<css::page::page_style>& ps, const staticbox& b) {
    // The region and area first: they tell a page's boxes apart without
    // comparing their styles in depth.
    const auto rest_same = [&](const entry& e) {
      return e.box.staticbox_region == b.staticbox_region && e.box.staticbox_area == b.staticbox_area &&
             e.box.staticbox_style == b.staticbox_style && e.box.staticbox_bg == b.staticbox_bg;
    };
    const entry* e = entries.find([&](const entry& e) {
      return e.box.staticbox_content->same(*b.staticbox_content) && rest_same(e) && e.view == view &&
             same_page_style(e.page_style, ps);
    });
    if (!e)
      e = entries.find([&](const entry& e) {
        return rest_same(e) && e.box.staticbox_content == b.staticbox_content && e.view == view &&
               same_page_style(e.page_style, ps);
      });
    return e ? &e->out : nullptr;
  }
  void keep(page_info view, const held<css::page::page_style>& ps, const staticbox& b, const packed_staticbox& out) {
    entries.keep({std::move(view), ps, b, out});
  }

  // A box whose text changes from page to page (a page number) is never
  // found, and looking for it and keeping it cost a quarter of packing it.
  // Equal generated text comes back in the handle it had, so once a box of
  // that place and style has gone unfound on four packings in a row, a text
  // in a handle it did not show last time is packed anew without either
  // (but on every sixteenth such packing, which finds a text that has come
  // to stay in new handles); the same handle again, as when a page is packed
  // once more, goes the memo's way. Skipping the memo gives what it would,
  // so this decides only how much work a packing does.
  struct streak {
    css::page::region region = css::page::region::top_center;
    style_ref style;
    std::optional<shared<prepack::block>> last;  // the content it showed last
    int misses = 0;                              // packings in a row not found
    std::uint32_t skipped = 0;
  };
  static constexpr int misses_before_skipping = 4;
  static constexpr std::uint32_t probe_every = 16;
  std::vector<streak> streaks;  // a page style has seventeen boxes; past 32 the list starts over

  streak& streak_of(const staticbox& b) {
    for (streak& s : streaks)
      if (s.region == b.staticbox_region && s.style.ptr() == b.staticbox_style.ptr()) return s;
    if (streaks.size() >= 32) streaks.clear();
    return streaks.emplace_back(streak{b.staticbox_region, b.staticbox_style, std::nullopt, 0, 0});
  }
  static bool skips(streak& s, const shared<prepack::block>& content) {
    const bool fresh = !s.last || !s.last->same(content);
    s.last = content;
    return fresh && s.misses >= misses_before_skipping && ++s.skipped % probe_every != 0;
  }
  static text_memo& mine() {
    thread_local text_memo m;
    return m;
  }
};

std::pair<std::optional<packed_staticbox>, page_info> pack_staticbox_anew(const page_info& pi, const staticbox& b);

}  // namespace

void forget_packed_texts() {
  text_memo::mine().entries.clear();
  text_memo::mine().streaks.clear();
  forget_item_blocks();
}

std::int64_t column_ids_taken(const page_info& pi) {
  const auto& ids = pi.general->column_id_mutvar.ptr();
  return ids ? *ids : 0;
}

std::pair<std::optional<packed_staticbox>, page_info> pack_staticbox(const page_info& pi, const staticbox& b) {
  if (!packs(b)) return {std::nullopt, pi};
  if (!plain_text_block(**b.staticbox_content)) return pack_staticbox_anew(pi, b);
  text_memo& memo = text_memo::mine();
  text_memo::streak& streak = memo.streak_of(b);
  if (text_memo::skips(streak, *b.staticbox_content)) return pack_staticbox_anew(pi, b);
  page_info view = text_view(pi, **b.staticbox_content);
  const held<css::page::page_style>& ps = pi.general->page_style;
  if (const packed_staticbox* kept = memo.find(view, ps, b)) {
    streak.misses = 0;
    return {*kept, pi};
  }
  ++streak.misses;
  const std::uint64_t messages = log::messages_logged(), reads = total_reads();
  const std::int64_t ids = column_ids_taken(pi);
  auto r = pack_staticbox_anew(pi, b);
  if (r.first && log::messages_logged() == messages && total_reads() == reads && column_ids_taken(r.second) == ids &&
      r.second == pi)
    memo.keep(std::move(view), ps, b, *r.first);
  return r;
}

namespace {

std::pair<std::optional<packed_staticbox>, page_info> pack_staticbox_anew(const page_info& pi, const staticbox& b) {
  const css::style::style& s = *b.staticbox_style;
  const areas::area& a = b.staticbox_area;
  const auto used = box_rules::kept_used_style(b.staticbox_style.ptr(), is_right_page(pi), b.staticbox_bg, areas::area_width(a),
                                               areas::area_height(a));
  const double ml = used_style::used_margin_left(*used), mr = used_style::used_margin_right(*used);
  const double mt = used_style::used_margin_top(*used), mb = used_style::used_margin_bottom(*used);
  packed_staticbox out;
  out.region = b.staticbox_region;
  out.style = b.staticbox_style;
  out.used = used;
  out.bg = b.staticbox_bg;
  out.pos = {a.left + ml, a.top - mt};
  out.size = {areas::area_width(a) - ml - mr, areas::area_height(a) - mt - mb};
  const areas::area content{a.top - used_style::top_edge_height(*used), a.bottom + used_style::bottom_edge_height(*used),
                            a.left + used_style::left_edge_width(*used), a.right - used_style::right_edge_width(*used)};

  prepack::block block = **b.staticbox_content;
  block.block_style = content_without_margins(block.block_style.ptr());
  const block_type type = block_type_alt::static_block{content_type(b.staticbox_region, pi, *block.block_style, content)};
  block::packed<block::block_res> r =
      block::pack_block_as(used_style::zero_used_style(), css::style::direction(s), type, block, pi,
                           margin_collapsing::initial_gap, margin_collapsing::initial_gap, areas::from_area(content));
  auto* m = std::get_if<block::block_res_alt::packed_main>(&r.res);
  if (!m) return {std::move(out), pi};
  packed_static_content c;
  c.box = std::move(m->box);
  c.content_top = content.top;
  c.content_bottom = content.bottom;
  c.height = util::box_margin_height(c.box).first;
  if (is_baseline(s)) {
    if (const auto base = first_baseline(c.box)) c.baseline = std::pair<real, real>{*base, c.height - (content.top - *base)};
    else c.baseline = std::pair<real, real>{content.top - c.height, 0};
  }
  out.content = std::move(c);
  return {std::move(out), std::move(r.pi)};
}

}  // namespace

std::pair<std::vector<margin_box>, page_info> pack_hori_staticboxes(const areas::area& bleed_box, const page_info& pi,
                                                                     static_type type,
                                                                     const std::vector<staticbox>& row) {
  auto [packed, state] = pack_in_order(pi, row);
  double lowest = std::numeric_limits<double>::infinity(), deepest = -std::numeric_limits<double>::infinity();
  for (const packed_staticbox& p : packed)
    if (p.content && p.content->baseline) {
      lowest = std::min<double>(lowest, p.content->baseline->first);
      deepest = std::max<double>(deepest, p.content->baseline->second);
    }
  std::vector<margin_box> out;
  out.reserve(packed.size());
  for (packed_staticbox& p : packed) {
    if (p.content && p.content->baseline) {
      const double first = p.content->baseline->first;
      const double down = type == static_type::top ? first - (p.content->content_bottom + deepest) : first - lowest;
      out.push_back(finish(std::move(p), bleed_box, down));
    } else {
      out.push_back(finish_alone(std::move(p), bleed_box));
    }
  }
  return {std::move(out), std::move(state)};
}

std::pair<std::vector<margin_box>, page_info> pack_verti_staticboxes(const areas::area& bleed_box,
                                                                      const page_info& pi, const staticbox& top,
                                                                      const staticbox& middle,
                                                                      const staticbox& bottom) {
  // Most pages have no side boxes: nothing is packed and the state is left
  // as it is.
  if (!packs(top) && !packs(middle) && !packs(bottom)) return {{}, pi};
  // The first round only measures; the boxes are packed again in their
  // shares from the state the column was given.
  page_info state = pi;
  const auto measure = [&](const staticbox& b) -> std::optional<double> {
    if (!packs(b)) return std::nullopt;
    auto [p, next] = pack_staticbox(state, b);
    state = std::move(next);
    return p ? std::optional(measured_height(*p)) : std::nullopt;
  };
  const auto t = measure(top);
  const auto m = measure(middle);
  const auto bt = measure(bottom);
  const column_areas shares = share_side_column(top.staticbox_area, t, m, bt);

  return pack_staticbox_list(bleed_box, pi,
                             {in_area(top, shares.top), in_area(middle, shares.middle), in_area(bottom, shares.bottom)});
}

std::pair<std::vector<margin_box>, page_info> pack_staticbox_list(const areas::area& bleed_box, const page_info& pi,
                                                                   const std::vector<staticbox>& list) {
  auto [packed, state] = pack_in_order(pi, list);
  std::vector<margin_box> out;
  out.reserve(packed.size());
  for (packed_staticbox& p : packed) out.push_back(finish_alone(std::move(p), bleed_box));
  return {std::move(out), std::move(state)};
}

bool top_boxes_have_content(const css::page::page_style& ps) {
  for (const region r : {region::top_left, region::top_center, region::top_right}) {
    const auto& s = ps.region_style(r);
    if (!s) continue;
    const auto& c = css::style::content(*s).v;
    if (!std::holds_alternative<css::content::ct::normal>(c) && !std::holds_alternative<css::content::ct::none>(c))
      return true;
  }
  return false;
}

}  // namespace zelvar::pack::static_
