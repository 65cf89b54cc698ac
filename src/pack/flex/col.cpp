#include "pack/flex/col.h"

#include <algorithm>

#include "base/abort.h"
#include "pack/block/box_rules.h"
#include "pack/block/margin_collapsing.h"
#include "pack/block/minmax.h"
#include "pack/block/util.h"
#include "pack/flex/item_pack.h"
#include "pack/flex/items.h"
#include "pack/table/table.h"

namespace zelvar::pack::flex::col {
namespace {

namespace cb = css::box;
namespace bc = prepack::bcontent_alt;
namespace br = block::block_res_alt;
namespace mc = margin_collapsing;
constexpr physical_axis vertical = physical_axis::ax_vertical;
constexpr physical_axis horizontal = physical_axis::ax_horizontal;

// The width within the item's min-width and max-width, the minimum winning.
double clamp_width(const css::style::style& s, const resolve::edges& cross, double w, double value) {
  return clamp_by_size_properties(horizontal, s, cross, w, value);
}

std::optional<double> fixed_width(const item_info& i, bool right_page, double w, double target) {
  const css::style::style& s = *i.ii_orig_block.block_style;
  if (item_is_stretched(horizontal, right_page, s))
    return clamp_width(s, i.ii_cross_edges, w, std::max(0.0, w - i.ii_cross_edges.edges_mbp));
  if (const auto ratio = intrinsic_ratio(i.ii_orig_block); ratio && !resolve::is_specified_value(s.width))
    return clamp_width(s, i.ii_cross_edges, w, target * *ratio);
  return std::nullopt;
}

bool is_type(const prepack::element_type& t, bool overflowing) {
  return overflowing ? std::holds_alternative<prepack::element_type_alt::overflowing>(t)
                     : std::holds_alternative<prepack::element_type_alt::remaining>(t);
}

}  // namespace

std::pair<prepack::flex_col, page_info> make_col_frag_info(const css::style::style& container,
                                                           const used_style::used_style& used,
                                                           const std::vector<prepack::block>& children,
                                                           const page_info& pi) {
  const double w = used.used_width;
  const std::optional<double> h = used.used_height;
  const bool right = is_right_page(pi);
  container_items c = make_item_infos(vertical, w, h, std::nullopt, children, pi);
  const item_infos& infos = c.infos;
  std::vector<frag_info> frags;
  frags.reserve(infos.size());
  for (const item_info& i : infos) frags.push_back(make_frag_info(vertical, right, w, h, w, i));
  if (frags.size() != infos.size()) abort::abort("make_col_frag_info: length mismatch");
  const item_infos visual = visual_item_order(container, infos);
  const std::vector<double> bases = flex_base_sizes(vertical, h, w, visual, frags);
  const double inner =
      h ? *h : util::clamp_used_height(used, items::sum_hypothetical_outer_sizes(visual, frags, bases, 0));
  const items::resolved_lengths lengths =
      items::resolve_flexible_lengths(visual, frags, bases, inner, std::vector<double>(infos.size(), 0.0));

  prepack::flex_col out;
  out.flex_col_items.reserve(visual.size());
  for (const item_info& i : visual) {
    const double target = lengths.targets.at(std::size_t(i.ii_index));
    out.flex_col_items.push_back(prepack::flex_col_item{i.ii_orig_block, target, fixed_width(i, right, w, target),
                                                        i.ii_index + 1});
  }
  const double free = free_main_space(visual, frags, lengths.targets, inner);
  const distribution d = distribute_main_space(vertical, right, container, visual, free);
  out.flex_col_width = w;
  out.flex_col_offset = d.leading;
  out.flex_col_between = d.between;
  out.flex_col_auto_margins = d.auto_margin;
  out.flex_col_end_offset = d.trailing;
  out.flex_col_abspos = std::move(c.abspos);
  out.flex_col_shrink = lengths.shrink ? prepack::flex_col_shrink::may_shrink : prepack::flex_col_shrink::does_not_shrink;
  out.flex_col_overflow = d.trailing + 0.0001 >= 0 ? prepack::flex_col_overflow::flex_col_does_not_overflow
                                                   : prepack::flex_col_overflow::flex_col_overflows;
  return {std::move(out), std::move(c.pi)};
}

namespace {

item_result pack_col_item_once(const col_info& ci, const prepack::flex_col_item& item, const areas::areas& a,
                               const page_info& pi) {
  const prepack::block& b = *item.flex_col_item_block;
  const css::style::style& s = *b.block_style;
  const bool right = is_right_page(pi);
  box_rules::used_block ub = box_rules::block_used_style(false, ci.ci_block_type, pi, std::nullopt, ci.ci_container_dir,
                                                         b, ci.ci_container_width, areas::container_height(a));
  used_style::used_style u = *ub.used;
  double top = std::holds_alternative<cb::margin_auto>(s.margin_top) ? ci.ci_auto_margin
                                                                       : used_style::used_margin_top(u);
  double bottom = std::holds_alternative<cb::margin_auto>(s.margin_bottom) ? ci.ci_auto_margin
                                                                             : used_style::used_margin_bottom(u);
  u.used_margins = used_style::set_vertical_used_margins(u.used_margins, top, bottom);
  // Margins that leave the item no room on a page that offers the most
  // would give every page an empty fragment of no height, without end.
  // They are truncated at the break instead: the bottom margin runs on
  // below the item only as far as the page goes, and a top margin that
  // still leaves no room is dropped.
  double cut_bottom = 0;
  const double avail = areas::container_height(a);
  if (pi.flags.max_page_area && used_style::vertical_margins_borders_padding(u) >= avail) {
    cut_bottom = std::exchange(bottom, 0.0);
    if (used_style::vertical_margins_borders_padding(u) - cut_bottom >= avail) top = 0;
    u.used_margins = used_style::set_vertical_used_margins(u.used_margins, top, bottom);
    // Borders and paddings that alone take such a page cannot be cut: the
    // item fits no page, and is given up as a block that fits none is,
    // rather than laid out empty on every page without end.
    if (used_style::vertical_margins_borders_padding(u) >= avail) return {br::none{}, a, pi};
  }
  u.used_height = item.flex_col_item_used_height;
  used_style::used_style_ptr used = std::make_shared<used_style::used_style>(std::move(u));
  page_info measured_pi = ub.pi;
  if (item.flex_col_item_used_width) {
    const double width = ci.ci_container_width;
    used = box_rules::width_flex_col_item_rules(s, right, ci.ci_container_dir, item.flex_col_item_used_width, used,
                                                width, [&] {
                                                  const minmax::measured m =
                                                      minmax::block_min_max(measured_pi, false, false, ub.block, width);
                                                  measured_pi = m.pi;
                                                  const double z = used_style::horizontal_margins_borders_padding(*used);
                                                  return std::pair{m.widths.min - z, m.widths.max - z};
                                                });
  } else {
    used = used_style::canonical_used_style(std::move(used));
  }
  block::pack_block_args args;
  args.direction = ci.ci_container_dir;
  args.type = ci.ci_block_type;
  args.containing_width = ci.ci_container_width;
  // Margins on such a page may still leave the item's content no room for
  // what it must place first (a line, a block that cannot break). Given
  // up there, the content would be lost on every page the item reaches;
  // it is refused instead, and the margins are truncated at the break
  // (the bottom one first, as above). Where even that is refused, the
  // content fits no page whatever these margins: it is packed as it came,
  // margins and flags untouched, and what fits nothing is given up there.
  // An item packed for an enclosing item that is trying its own margins
  // is packed once, refusing: the enclosing item packs it as it came if
  // its own cuts do not help, and the item tries its margins then. Each
  // level trying its cuts under every cut of the levels above would cost
  // a power of the depth.
  const bool refuse_unfit = pi.flags.refuse_unfit;
  const used_style::used_style_ptr uncut = used;
  const double cut_bottom0 = cut_bottom;
  auto pack = [&](bool refuse) {
    page_info with = measured_pi;
    with.flags.refuse_unfit = refuse;
    return block::pack_block(args, ub.block, used, with, mc::initial_gap, mc::initial_gap, a);
  };
  auto cut_margins = [&](double new_top, double new_bottom) {
    auto cut = std::make_shared<used_style::used_style>(*used);
    cut->used_margins = used_style::set_vertical_used_margins(cut->used_margins, new_top, new_bottom);
    used = used_style::canonical_used_style(std::move(cut));
  };
  const bool may_cut = pi.flags.max_page_area && !refuse_unfit && (top > 0 || bottom > 0);
  block::packed<block::block_res> r = pack(refuse_unfit || may_cut);
  if (may_cut && bottom > 0 && std::holds_alternative<br::none>(r.res)) {
    cut_bottom = std::exchange(bottom, 0.0);
    cut_margins(top, bottom);
    r = pack(true);
  }
  if (may_cut && top > 0 && std::holds_alternative<br::none>(r.res)) {
    top = 0;
    cut_margins(top, bottom);
    r = pack(true);
  }
  if (may_cut && std::holds_alternative<br::none>(r.res)) {
    used = uncut;
    cut_bottom = cut_bottom0;
    r = pack(refuse_unfit);
  }
  r.pi.flags.refuse_unfit = refuse_unfit;
  if (const auto* m = std::get_if<br::packed_main>(&r.res);
      cut_bottom > 0 && m != nullptr && std::holds_alternative<block::all_packed<prepack::block>>(m->rest))
    r.areas = areas::shrink_top(std::move(r.areas), std::min(cut_bottom, areas::container_height(r.areas)));
  return {std::move(r.res), std::move(r.areas), std::move(r.pi)};
}

}  // namespace

item_result pack_col_item(const col_info& ci, const prepack::flex_col_item& item, const areas::areas& a,
                          const page_info& pi) {
  packed_item r = memo_col_item({ci.ci_container_width, ci.ci_container_dir, ci.ci_auto_margin, ci.ci_block_type},
                                item, a, pi, [&] {
                                  item_result once = pack_col_item_once(ci, item, a, pi);
                                  return packed_item{0, std::move(once.res), std::move(once.pi), std::move(once.areas)};
                                });
  return {std::move(r.res), std::move(r.areas), std::move(r.pi)};
}

block::packed<block::bcontent_res> pack_flex_col_items(const prepack::element_type& container_type,
                                                       const css::style::style& container,
                                                       const prepack::flex_col& column, const areas::areas& a,
                                                       const page_info& pi) {
  const block::packed<block::bcontent_res> refused{block::bcontent_res_alt::none{}, pi, mc::initial_gap, a};
  const double t0 = a.container.top, l = a.container.left, r0 = a.container.right;
  const col_info ci{column.flex_col_width, css::style::direction(container), column.flex_col_auto_margins,
                    column.flex_col_between,
                    block_type_alt::flex_col_item{column.flex_col_shrink == prepack::flex_col_shrink::may_shrink}};
  const std::vector<prepack::flex_col_item>& items = column.flex_col_items;

  areas::areas cur = a;
  page_info p = pi;
  std::vector<pack::box> placed;
  std::vector<std::int64_t> orders;
  std::vector<prepack::flex_col_item> carried;
  std::optional<std::pair<std::vector<prepack::flex_col_item>, double>> rest;  // items and offset
  double content_bottom = 0;
  auto rest_from = [&](std::vector<prepack::flex_col_item> front, std::size_t from, double offset) {
    std::vector<prepack::flex_col_item> list = carried;
    list.insert(list.end(), front.begin(), front.end());
    list.insert(list.end(), items.begin() + std::ptrdiff_t(from), items.end());
    rest = std::pair{std::move(list), offset};
  };
  // The space below the last item is cut at the fragmentainer's end. An
  // item that ran past that end (a line or an image taller than the page)
  // leaves no room to cut it to: the column ends below that item, as a
  // block ends below such content, rather than back up at the page's
  // foot, which would make the column shorter than its content and leave
  // the item around it to go on empty over the pages that content passed.
  auto end_offset = [&] {
    cur = areas::shrink_top(
        cur, std::min(std::max(areas::container_height(cur), 0.0), double(column.flex_col_end_offset)));
  };

  // A column refused here moves on to a later page. Where nothing has
  // taken room from the areas yet, a later page may offer no more (on
  // pages of one size it never does), and a column refused there was
  // dropped: a leading space taller than the area, or a first item that
  // does not fit below that space, then goes on as after an earlier item.
  // The space takes the area (what is left of it is carried), or it stays
  // spent and the item starts on the next page.
  const bool page_area_untouched = pi.flags.max_page_area;
  if (items.empty()) {
    cur = areas::set_top(cur, std::max(t0 - column.flex_col_offset, cur.container.bottom));
    content_bottom = cur.container.top;
    end_offset();
  } else {
    bool stopped = false;
    for (std::size_t i = 0; i < items.size() && !stopped; ++i) {
      const prepack::flex_col_item& item = items[i];
      const double s = i == 0 ? double(column.flex_col_offset) : double(column.flex_col_between);
      const bool starts = util::is_original(item.flex_col_item_block->block_type);
      const double avail = areas::container_height(cur);
      if (starts && s > avail) {
        if (i == 0 && !(page_area_untouched && avail > 0)) return refused;
        // An item before that ran past the page's foot (a line or an image
        // taller than the page) leaves less than no room: the spacing is
        // carried whole, not that overrun with it, which would open pages
        // of nothing below the item's page where the flow goes straight on.
        rest_from({}, i, s - std::max(avail, 0.0));
        // The fragment takes the whole height, and below that item's
        // foot where it ran past it.
        cur = areas::set_top(cur, std::min(cur.container.top, cur.container.bottom));
        content_bottom = cur.container.top;
        break;
      }
      if (starts) {
        cur = areas::set_top(cur, cur.container.top - s);
        if (s > 0) p.flags.max_page_area = false;
      }
      const areas::areas before = cur;
      const page_info pi_before = p;
      item_result r = pack_col_item(ci, item, cur, p);
      if (std::holds_alternative<br::packed_page_stuff>(r.res)) abort::abort("pack_flex_col_items: packed_page_stuff");
      const auto* m = std::get_if<br::packed_main>(&r.res);
      if (m == nullptr && p.flags.max_page_area) {
        // Refused where nothing has taken room from the page, the item
        // fits no page: it alone is given up, as a list gives up a block
        // that fits none, and the column goes on without it. Under a
        // caller that may still give more room (an enclosing item whose
        // margins can be cut), the column is refused instead, so that the
        // caller tries that first.
        if (p.flags.refuse_unfit) return refused;
        util::report_dropped_block(p);
        continue;
      }
      if (m == nullptr) {
        if (i == 0 && !(page_area_untouched && starts && s > 0)) return refused;
        cur = r.areas;
        p = r.pi;
        rest_from({}, i, 0);
        content_bottom = cur.container.top;
        break;
      }
      p = util::note_reduced_area(before, r.areas, pi_before, r.pi);
      cur = r.areas;
      placed.push_back(m->box);
      orders.push_back(item.flex_col_item_src_order);
      const auto* rem = std::get_if<block::remaining<prepack::block>>(&m->rest);
      if (rem == nullptr) continue;
      prepack::flex_col_item cont{rem->rest, item.flex_col_item_used_height, item.flex_col_item_used_width,
                                  item.flex_col_item_src_order};
      if (is_type(item.flex_col_item_block->block_type, true) || is_type(rem->rest.block_type, true)) {
        carried.push_back(std::move(cont));
        continue;
      }
      rest_from({std::move(cont)}, i + 1, 0);
      content_bottom = util::content_bottom(m->box);
      stopped = true;
    }
    if (!rest) {
      content_bottom = cur.container.top;
      if (carried.empty())
        end_offset();
      else
        rest = std::pair{std::exchange(carried, {}), 0.0};
    }
  }

  block::cookie_or_rem<prepack::bcontent> remains =
      block::all_packed<prepack::bcontent>{block::less_cookie_alt::pack_less_not_yet_implemented{}};
  if (rest) {
    prepack::flex_col next = column;
    next.flex_col_items = std::move(rest->first);
    next.flex_col_offset = rest->second;
    remains = block::remaining<prepack::bcontent>{bc::computed_flex_col{std::move(next)}};
  }
  p = add_abspos_static_positions(container_type, container, *column.flex_col_abspos, l, r0, t0, cur.container.top, p);

  double baseline = cur.container.top;
  if (!placed.empty()) {
    const pack::box& b = css::style::flex_direction(container) == cb::flex_direction::flex_column_reverse ? placed.back()
                                                                                                     : placed.front();
    baseline = table::first_baseline(b).value_or(b.box_y - b.box_h);
  }
  double content_top = t0;
  for (const pack::box& b : placed) {
    if (is_type(b.box_type, true) || std::holds_alternative<prepack::element_type_alt::repeating>(b.box_type)) continue;
    if (is_type(b.box_type, false)) content_top = util::content_top(b);
    break;
  }
  flexlinebox line{l, t0, column.flex_col_width, t0 - cur.container.top, baseline, boxes(std::move(placed)),
                   list_of<std::int64_t>(std::move(orders))};
  return {block::bcontent_res_alt::packed_main{box_content_alt::flex{flexlineboxes(std::vector{std::move(line)})},
                                               std::move(remains), block::top_bottom{content_top, content_bottom}},
          std::move(p), mc::initial_gap, std::move(cur)};
}

}  // namespace zelvar::pack::flex::col
