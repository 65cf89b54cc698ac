#include "pack/furniture/footnotes.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <variant>

#include "base/abort.h"
#include "base/rlist.h"
#include "css/style/style.h"
#include "pack/block/box_rules.h"
#include "pack/block/stages.h"
#include "pack/block/util.h"
#include "pack/furniture/block_as.h"
#include "pack/furniture/region.h"

namespace zelvar::pack::footnotes {
namespace {

namespace box = css::box;
namespace ft = footnote_thing_alt;
using css::page::region;

[[noreturn]] void inline_not_built() {
  stages::not_built("inline footnotes (run-in footnote paragraphs need line breaking's continuation)");
}

// A footnote's block, no longer a float.
prepack::block unfloated(const prepack::block& b) {
  auto s = std::make_shared<css::style::style>(*b.block_style);
  s->float_placement = box::float_placement_none{};
  prepack::block out = b;
  out.block_style = css::style::style_ptr(std::move(s));
  return out;
}

const prepack::block& block_of(const footnote_thing& t) {
  const auto* b = std::get_if<ft::block_footnote>(&t);
  if (!b) inline_not_built();
  return *b->block;
}

struct packed_one {
  page_info pi;
  areas::areas areas;
  std::optional<prepack::block> rest;  // the part that did not fit
};

// One footnote packed into the room left at the bottom of the areas, in
// the footnote area's bounds; none when nothing of it fits.
std::optional<packed_one> pack_footnote(const page_info& pi_in, const areas::areas& a, const areas::area& bounds,
                                        const footnote_thing& t) {
  const prepack::block b = unfloated(block_of(t));
  const style_ref& rs = furniture::region_style(pi_in, region::footnotes);
  const auto used = box_rules::make_used_style(*rs, is_right_page(pi_in), {}, areas::area_width(bounds),
                                               areas::area_height(bounds));
  page_info pi = pi_in;
  double room = areas::full_width_bottom_top(a) - a.container.bottom;
  if (areas::area_height(bounds) > room) pi.flags.max_page_area = false;
  const auto& st = *pi.packed_stuff;
  const bool first = st.footnotes_boxes->empty();
  const double edges = used_style::vertical_margins_borders_padding(*used);
  if (first) room -= edges;
  if (const auto mh = box_rules::resolve_max_height(*rs, areas::area_height(bounds)))
    room = std::min(room, *mh - st.footnotes_height);

  const areas::areas where = areas::from_area({bounds.top, bounds.top - room,
                                               bounds.left + used_style::left_edge_width(*used),
                                               bounds.right - used_style::right_edge_width(*used)});
  const auto r = block::pack_block_as(used_style::zero_used_style(), pi.general->frainer_direction,
                                      block_type_alt::footnote_block{}, b, pi, margin_collapsing::initial_gap,
                                      margin_collapsing::initial_gap, where);
  if (std::holds_alternative<block::block_res_alt::none>(r.res)) return std::nullopt;
  const auto* m = std::get_if<block::block_res_alt::packed_main>(&r.res);
  if (!m) abort::abort("packed_page_stuff");
  const double consumed = where.container.top - r.areas.container.top;
  const double reduction = consumed + (first ? edges : 0);
  packed_stuff::packed_stuff next = *r.pi.packed_stuff;
  std::vector<pack::box> boxes = *next.footnotes_boxes;
  boxes.insert(boxes.begin(), m->box);
  next.footnotes_boxes = list_of<pack::box>(std::move(boxes));
  next.footnotes_height += consumed;
  packed_one out{r.pi, areas::shrink_bottom(areas::add_fragmn_cost(a, r.areas.fragmn_cost), reduction), std::nullopt};
  out.pi.packed_stuff = shared<packed_stuff::packed_stuff>(std::move(next));
  out.pi.flags.max_page_area = false;
  if (const auto* rem = std::get_if<block::remaining<prepack::block>>(&m->rest)) out.rest = rem->rest;
  return out;
}

struct fitted {
  page_info pi;
  areas::areas areas;
  std::vector<footnote_thing> pending;  // what is still waiting, in order
  std::int64_t count = 0;
};

// Packs the list in order until one does not fit whole.
fitted fit(const page_info& pi, const areas::areas& a, const areas::area& bounds, std::vector<footnote_thing> list) {
  fitted out{pi, a, {}, 0};
  std::size_t i = 0;
  for (; i < list.size(); ++i) {
    const auto one = pack_footnote(out.pi, out.areas, bounds, list[i]);
    if (!one) break;
    out.pi = one->pi, out.areas = one->areas;
    ++out.count;
    if (one->rest) {
      list[i] = ft::block_footnote{shared<prepack::block>(*one->rest)};
      break;
    }
  }
  out.pending.assign(list.begin() + static_cast<std::ptrdiff_t>(i), list.end());
  return out;
}

bool region_is_static(const page_info& pi) {
  return std::holds_alternative<box::position_static>(furniture::region_style(pi, region::footnotes)->position);
}

page_info with_page_footnotes(const page_info& pi, const std::vector<footnote_thing>& list) {
  page_info out = pi;
  accum acc = *pi.accum;
  acc.page_footnotes = rlist::snoc_list(grow_list<footnote_thing>(), list);
  out.accum = shared<accum>(std::move(acc));
  return out;
}

std::vector<footnote_thing> column_list(const accum& a, std::int64_t key) {
  for (const auto& k : *a.column_footnotes)
    if (k.key == key) return rlist::to_list(k.items);
  return {};
}

page_info with_column_footnotes(const page_info& pi, std::int64_t key, const std::vector<footnote_thing>& list) {
  std::vector<keyed<grow_list<footnote_thing>>> cols;
  cols.push_back({key, rlist::snoc_list(grow_list<footnote_thing>(), list)});
  for (const auto& k : *pi.accum->column_footnotes)
    if (k.key != key) cols.push_back(k);
  page_info out = pi;
  accum acc = *pi.accum;
  acc.column_footnotes = column_footnotes(std::move(cols));
  out.accum = shared<accum>(std::move(acc));
  return out;
}

}  // namespace

std::tuple<page_info, areas::areas, std::int64_t> fit_page_footnotes(const page_info& pi, const areas::areas& a) {
  if (!region_is_static(pi) || pi.accum->page_footnotes.is_empty()) return {pi, a, 0};
  const fitted f = fit(pi, a, pi.general->body_wide_area, rlist::to_list(pi.accum->page_footnotes));
  if (f.count == 0) return {pi, a, 0};
  return {with_page_footnotes(f.pi, f.pending), f.areas, f.count};
}

std::tuple<page_info, areas::areas, std::int64_t> fit_column_footnotes(const page_info& pi, const areas::areas& a,
                                                                       std::int64_t column_key) {
  std::vector<footnote_thing> list = column_list(*pi.accum, column_key);
  if (list.empty()) return {pi, a, 0};
  const areas::area& body = pi.general->body_area;
  const areas::area& col = pi.general->column_info.column_area;
  const fitted f = fit(pi, a, {body.top, body.bottom, col.left, col.right}, std::move(list));
  if (f.count == 0) return {pi, a, 0};
  return {with_column_footnotes(f.pi, column_key, f.pending), f.areas, f.count};
}

std::int64_t count_page_footnotes(const page_info& pi) {
  return static_cast<std::int64_t>(rlist::to_list(pi.accum->page_footnotes).size());
}

std::int64_t count_column_footnotes(const page_info& pi, std::int64_t column_key) {
  return static_cast<std::int64_t>(column_list(*pi.accum, column_key).size());
}

std::vector<prepack::block> footnote_blocks(const std::vector<footnote_thing>& list) {
  std::vector<prepack::block> out;
  for (const footnote_thing& t : list) out.push_back(unfloated(block_of(t)));
  return out;
}

namespace {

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
      out.rest.assign(kids->content->begin(), kids->content->end());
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
    const std::vector<prepack::block> blocks = footnote_blocks(pending);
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
  state = with_page_footnotes(state, left_over);
  if (parts.empty()) return {state, {}};
  return {state, {join_stages(parts, from_bottom)}};
}

}  // namespace zelvar::pack::footnotes
