// What each margin box of a page shows: generated content evaluated with the
// page's counters and named strings, a block of a named static flow, or an
// image with its fall-backs; and the areas the boxes get.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "base/abort.h"
#include "base/rlist.h"
#include "css/props/content.h"
#include "css/style/style.h"
#include "pack/furniture/static.h"
#include "pack/furniture/thing_blocks.h"
#include "pack/paginator/page_counters.h"
#include "prepack/bg.h"

namespace zelvar::pack::static_ {
namespace {

namespace cc = css::content;
namespace gen = prepack::generated;
using css::page::region;

template <class T>
const T& need(const held<T>& h, const char* what) {
  if (!h.ptr()) abort::abort(std::string("make_static_stuff: the page state has no ") + what);
  return *h.ptr();
}

// What evaluation threads from one box to the next.
struct eval_state {
  page_info pi;
  prev_page_values prev;
  images::images cache;
};

// The fixed inputs of one page's evaluation. Generated content reads its
// context through the variant, so the page's running values sit in one
// made for the page, and each box that shows items sets only what is its
// own there: a context made for each box and handed over as the variant
// would copy the values twice.
struct page_env {
  const css::page::page_style& ps;
  content_env content;
  gen::content_context context;
  // The scopes of the page's counters alone, which every box without
  // resets or increments of its own sees, with the list they were made of.
  std::optional<std::pair<list_of<prepack::counters::counter>, prepack::counter_scopes>> page_scopes;
};

// A named flow's block for a box by the page policy. Only the entries of
// that one name are looked at and rewritten; the other flows stay shared.
std::optional<prepack::block> flow_content(eval_state& st, const std::string& name, cc::page_policy policy) {
  gen::entry_flows entry;
  for (const auto& [n, e] : *st.prev.prev_flows)
    if (n == name) {
      entry.push_back({n, {e.not_yet_stripped, *e.block}});
      break;
    }
  gen::page_flows on_page;
  std::vector<static_flow_entry> items;  // first sent first
  for (const auto& k : *st.pi.accum->static_flows)
    if (k.name == name) {
      items = rlist::to_list(k.items);
      gen::flagged_blocks newest_first;
      for (auto it = items.rbegin(); it != items.rend(); ++it) newest_first.push_back({it->not_yet_stripped, *it->block});
      on_page.push_back({name, std::move(newest_first)});
      break;
    }
  if (entry.empty() && on_page.empty()) return std::nullopt;
  gen::running_result r = gen::running_element(std::move(entry), std::move(on_page), name, policy);

  // A block shown for the first time comes back stripped of what it sent
  // elsewhere: that copy replaces it, marked as shown.
  if (!r.on_page.empty()) {
    const gen::flagged_blocks& after = r.on_page.front().second;
    bool changed = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const gen::flagged_block& f = after[items.size() - 1 - i];
      if (f.not_yet_stripped != items[i].not_yet_stripped) {
        items[i] = static_flow_entry{f.not_yet_stripped, shared<prepack::block>(f.value)};
        changed = true;
      }
    }
    if (changed) {
      std::vector<keyed_name<grow_list<static_flow_entry>>> flows = *st.pi.accum->static_flows;
      for (auto& k : flows)
        if (k.name == name) k.items = rlist::snoc_list(grow_list<static_flow_entry>(), items);
      accum a = *st.pi.accum;
      a.static_flows = list_of<keyed_name<grow_list<static_flow_entry>>>(std::move(flows));
      st.pi.accum = shared<accum>(std::move(a));
    }
  }
  if (!r.entry.empty() && r.entry.front().second.not_yet_stripped == false) {
    std::vector<std::pair<std::string, static_flow_entry>> carried = *st.prev.prev_flows;
    for (auto& [n, e] : carried)
      if (n == name && e.not_yet_stripped) e = static_flow_entry{false, shared<prepack::block>(r.entry.front().second.value)};
    st.prev.prev_flows = list_of<std::pair<std::string, static_flow_entry>>(std::move(carried));
  }
  return r.value;
}

// The counter scopes a box's content sees: the page's counters alone for
// the overlay, with the box's own resets and increments for the others.
// Where those are none (most boxes) the scopes are the overlay's, made once
// for the page's list of counters.
prepack::counter_scopes box_scopes(page_env& env, const page_info& pi, region r, const css::style::style& s) {
  const list_of<prepack::counters::counter>& counters = pi.general->page_context_counters;
  if (r != region::zelvar_overlay && !(css::style::counter_reset(s).empty() && css::style::counter_increment(s).empty())) {
    std::vector<prepack::counter_scope> scopes;
    for (const auto& list : margin_box_counters(s, *counters)) scopes.push_back(prepack::counter_scope::from_list(list));
    return prepack::counter_scopes::from_list(scopes);
  }
  if (!env.page_scopes || !env.page_scopes->first.same(counters))
    env.page_scopes.emplace(counters, prepack::counter_scopes::from_list({prepack::counter_scope::from_list(*counters)}));
  return env.page_scopes->second;
}

std::optional<shared<prepack::block>> held_block(std::optional<prepack::block> b) {
  if (!b) return std::nullopt;
  return shared<prepack::block>(std::move(*b));
}

std::optional<shared<prepack::block>> static_content_of(page_env& env, eval_state& st, region r,
                                                        const css::style::style_ptr& s) {
  // The chain of fall-backs is bounded where "content" is parsed.
  const cc::content* c = &css::style::content(*s);
  while (const auto* fb = std::get_if<cc::ct::fallback>(&c->v)) {
    if (auto image = image_block(env.content, s, fb->target, st.cache)) return held_block(std::move(image));
    c = &*fb->rest;
  }
  if (const auto* f = std::get_if<cc::ct::flow>(&c->v)) return held_block(flow_content(st, f->name, f->policy));
  if (const auto* list = std::get_if<cc::ct::contents>(&c->v)) {
    auto& context = std::get<gen::page_content_context>(env.context);
    if (st.pi.general->base.ptr()) context.base = *st.pi.general->base.ptr();
    else context.base = {};
    context.scopes = box_scopes(env, st.pi, r, *s);
    return items_block(env.content, s, env.context, list->items, st.cache);
  }
  return std::nullopt;  // normal or none
}

// A box whose content is "normal" or "none" shows nothing and is never
// packed, so its backgrounds are never read. Without an image or gradient in
// any layer, making them reads no file and leaves the cache as it was, so
// they need not be made.
// Whether any of the box's background layers is an image or a gradient.
bool layers_read_images(const css::style::style& s) {
  const auto& layers = css::style::background_image(s);
  return std::any_of(layers.begin(), layers.end(), [](const css::box::background_image0& l) {
    return std::holds_alternative<css::box::image_url>(l) ||
           std::holds_alternative<css::box::gradient_of<css::box::css_gradient_type, css::box::color_stop>>(l);
  });
}

bool backgrounds_unread(const css::style::style& s) {
  const auto& c = css::style::content(s).v;
  if (!std::holds_alternative<cc::ct::normal>(c) && !std::holds_alternative<cc::ct::none>(c)) return false;
  return !layers_read_images(s);
}

// The image cache is read and filled only through a box's background layers
// with an image or gradient, a fall-back's image and an image in the
// content's items.
bool box_reads_images(const css::style::style& s) {
  const cc::content& c = css::style::content(s);
  if (std::holds_alternative<cc::ct::fallback>(c.v)) return true;
  if (const auto* list = std::get_if<cc::ct::contents>(&c.v))
    for (const cc::content0& item : list->items)
      if (std::holds_alternative<cc::c0::url>(item.v)) return true;
  return layers_read_images(s);
}

staticbox make_box(page_env& env, eval_state& st, region r, const areas::area& area) {
  const css::style::style_ptr& s = env.ps.region_style(r);
  if (!s) abort::abort("make_static_stuff: the page style has no style for a margin box");
  staticbox b;
  b.staticbox_style = style_ref(s);
  b.staticbox_area = area;
  b.staticbox_region = r;
  if (backgrounds_unread(*s)) return b;
  auto [layers, cache] = prepack::make_bg_layers(env.content.log, env.content.loader, env.content.fonts,
                                                 env.content.docs, *s, std::move(st.cache));
  st.cache = std::move(cache);
  b.staticbox_bg = std::move(layers);
  b.staticbox_content = static_content_of(env, st, r, s);
  return b;
}

row_box as_row_box(const staticbox& b) { return {b.staticbox_style, b.staticbox_content}; }

// Gives a row's left, centre and right boxes their widths. Only a box with
// content is ever packed, and so only such a box's area is read: a row
// without one keeps its whole areas.
void place_row_boxes(const page_info& pi, std::vector<staticbox>& row, double avail) {
  if (!row[1].staticbox_content && !row[2].staticbox_content && !row[3].staticbox_content) return;
  const row_areas a =
      place_row(row[1].staticbox_area, cal_lcr_width(pi, as_row_box(row[1]), as_row_box(row[2]), as_row_box(row[3]), avail));
  row[1].staticbox_area = a.left;
  row[2].staticbox_area = a.centre;
  row[3].staticbox_area = a.right;
}

hostjs::opt_host_js host_of(const general& g) {
  if (!g.host_js.ptr()) return hostjs::host_js_unused{};
  return hostjs::host_js_used{std::const_pointer_cast<hostjs::host_js>(g.host_js.ptr())};
}

}  // namespace

static_stuff_result make_static_stuff(const css::page::page_style& ps, const page_info& pi,
                                      const prev_page_values& prev, const prepack::page_cvalues& curr_cvalues,
                                      const prepack::page_tvalues& curr_tvalues, const areas::area& outer,
                                      const areas::area& inner, images::images cache) {
  const general& g = *pi.general;
  static const prepack::targets::document_table no_documents;
  page_env env{ps,
               {need(g.log, "log"), need(g.loader, "loader"), need(g.fonts, "fonts"),
                g.doc_env.ptr() ? *g.doc_env.ptr() : no_documents, host_of(g)},
               gen::page_content_context{}, std::nullopt};
  auto& context = std::get<gen::page_content_context>(env.context);
  context.page_style = prepack::style_ref(ps.region_body);
  context.values = {prev.prev_cvalues, prev.prev_tvalues, curr_cvalues, curr_tvalues};
  eval_state st{pi, prev, std::move(cache)};
  const auto box = [&](region r) { return make_box(env, st, r, region_area(r, outer, inner)); };

  static_stuff out;
  out.overlay.push_back(box(region::zelvar_overlay));
  // Evaluated in the documented order, then placed in the rows' order.
  staticbox tlc = box(region::top_left_corner), trc = box(region::top_right_corner);
  staticbox blc = box(region::bottom_left_corner), brc = box(region::bottom_right_corner);
  staticbox tl = box(region::top_left), tc = box(region::top_center), tr = box(region::top_right);
  staticbox bl = box(region::bottom_left), bc = box(region::bottom_center), br = box(region::bottom_right);
  out.left_column = {box(region::left_top), box(region::left_middle), box(region::left_bottom)};
  out.right_column = {box(region::right_top), box(region::right_middle), box(region::right_bottom)};
  const auto row = [](staticbox& a, staticbox& b, staticbox& c, staticbox& d, staticbox& e) {
    std::vector<staticbox> r;
    r.reserve(5);
    for (staticbox* x : {&a, &b, &c, &d, &e}) r.push_back(std::move(*x));
    return r;
  };
  out.top_row = {static_type::top, row(tlc, tl, tc, tr, trc)};
  out.bottom_row = {static_type::bottom, row(blc, bl, bc, br, brc)};
  const double avail = inner.right - inner.left;
  place_row_boxes(st.pi, out.top_row.static_boxes, avail);
  place_row_boxes(st.pi, out.bottom_row.static_boxes, avail);
  return {std::move(out), std::move(st.pi), std::move(st.prev), std::move(st.cache)};
}

bool margin_boxes_read_images(const css::page::page_style& ps) {
  // The boxes make_static_stuff makes.
  static constexpr region boxes[] = {
      region::zelvar_overlay,  region::top_left_corner,    region::top_right_corner, region::bottom_left_corner,
      region::bottom_right_corner, region::top_left,       region::top_center,       region::top_right,
      region::bottom_left,     region::bottom_center,      region::bottom_right,     region::left_top,
      region::left_middle,     region::left_bottom,        region::right_top,        region::right_middle,
      region::right_bottom};
  for (const region r : boxes) {
    const css::style::style_ptr& s = ps.region_style(r);
    if (s && box_reads_images(*s)) return true;
  }
  return false;
}

pack::margin_box packed_margin_box(margin_box&& m) {
  pack::margin_box out;
  std::vector<pack::box> content;
  if (m.margin_content) {
    content.reserve(1);
    content.push_back(std::move(*m.margin_content));
  }
  out.margin_content = list_of<pack::box>(std::move(content));
  out.margin_box_style = m.margin_box_style;
  if (m.margin_box_used_style.ptr())
    out.margin_box_used_style = prepack::opaque<used_style::used_style>::make(m.margin_box_used_style.ptr());
  out.margin_box_bg = list_of<prepack::bg>(std::move(m.margin_box_bg));
  out.margin_pos = m.margin_pos;
  out.margin_size = m.margin_size;
  out.margin_bleed_box = m.margin_bleed_box;
  out.margin_region = m.margin_region;
  return out;
}

std::pair<std::vector<pack::margin_box>, page_info> pack_static_stage(const areas::area& bleed_box,
                                                                       const page_info& pi, const static_stuff& stuff,
                                                                       int stage) {
  const auto packed = [&]() -> std::pair<std::vector<margin_box>, page_info> {
    switch (stage) {
      case 0: return pack_hori_staticboxes(bleed_box, pi, stuff.top_row.type, stuff.top_row.static_boxes);
      case 1: return pack_hori_staticboxes(bleed_box, pi, stuff.bottom_row.type, stuff.bottom_row.static_boxes);
      case 2:
        return pack_verti_staticboxes(bleed_box, pi, stuff.left_column.top, stuff.left_column.middle,
                                      stuff.left_column.bottom);
      case 3:
        return pack_verti_staticboxes(bleed_box, pi, stuff.right_column.top, stuff.right_column.middle,
                                      stuff.right_column.bottom);
      case 4: return pack_staticbox_list(bleed_box, pi, stuff.overlay);
      default: break;
    }
    abort::abort("pack_static_stage: no such stage");
  };
  auto [boxes, state] = packed();
  std::vector<pack::margin_box> out;
  out.reserve(boxes.size());
  for (margin_box& m : boxes) out.push_back(packed_margin_box(std::move(m)));
  return {std::move(out), std::move(state)};
}

}  // namespace zelvar::pack::static_
