#include "pack/block/list_item.h"

#include "css/style/queries.h"
#include "pack/block/baseline.h"
#include "pack/block/blocks.h"
#include "pack/block/box_rules.h"
#include "pack/block/util.h"

namespace zelvar::pack::list_item {
namespace {

namespace bc = prepack::bcontent_alt;
namespace mc = margin_collapsing;
using block::packed;
using block::bcontent_res;
using used_style::used_style_ptr;

prepack::bcontent item_of(prepack::marker m, prepack::block_list content) {
  return bc::list_item{prepack::list_item{std::move(m), std::move(content)}};
}

// What a remainder carries: a marker block is shown on the first fragment
// only.
prepack::marker shown_once(const prepack::marker& m) {
  if (std::holds_alternative<prepack::marker_alt::outside>(m)) return prepack::marker_alt::outside{};
  return m;
}

double bottom_of(const box& b) { return b.box_y - b.box_h; }

struct marker_placed {
  page_info pi;
  box marker;
};

// The marker block beside the content, or none when it gives no box.
std::optional<marker_placed> place_marker(const used_style_ptr& used, css::box::direction direction,
                                          const prepack::block& m, const boxes& item_boxes,
                                          const page_info& pi, const areas::areas& before,
                                          const areas::areas& after) {
  const std::vector<box>& content = *item_boxes;
  const double cw = areas::container_width(before);
  const box_rules::used_block ub = box_rules::block_used_style(false, block_type_alt::inline_block{}, pi,
                                                               used->used_height, direction, m, cw,
                                                               areas::container_height(before));
  const double w = used_style::margin_box_width(*ub.used);
  const bool rtl = direction == css::box::direction::rtl;
  const std::optional<double> start = util::marker_start_edge(direction, item_boxes);
  const double x = start ? *start : rtl ? after.container.right : after.container.left;
  areas::area area = pi.general->body_area;
  if (rtl) {
    area.left = x + used->used_padding_right + used_style::border_right_width(*used);
    area.right = area.left + w;
  } else {
    area.right = x - used->used_padding_left - used_style::border_left_width(*used);
    area.left = area.right - w;
  }
  const block::pack_block_args args{false, std::nullopt, direction, block_type_alt::inline_block{}, std::nullopt,
                                    cw, std::nullopt};
  packed<block::block_res> r =
      block::pack_block(args, ub.block, ub.used, ub.pi, mc::initial_gap, mc::initial_gap, areas::from_area(area));
  auto* pm = std::get_if<block::block_res_alt::packed_main>(&r.res);
  if (pm == nullptr) return std::nullopt;
  box marker = std::move(pm->box);
  if (!content.empty()) {
    const box& first = content.front();
    std::optional<double> ref = baseline::box_baseline(first);
    if (!ref && first.box_style && !css::style::queries::is_in_flow(*first.box_style))
      ref = baseline::first_baseline_in(boxes(std::vector<box>(content.begin() + 1, content.end())));
    if (ref) {
      const std::optional<double> own = baseline::box_baseline(marker);
      marker = util::move_box(marker, 0, own.value_or(bottom_of(marker)) - *ref);
    } else {
      marker = util::move_box(marker, 0, bottom_of(marker) - bottom_of(first));
    }
  }
  return marker_placed{std::move(r.pi), std::move(marker)};
}

}  // namespace

packed<bcontent_res> pack_list_item(const used_style_ptr& used, const css::style::style& s, bool in_columns,
                                    const block::pack_less& cookie, const prepack::list_item& item,
                                    const page_info& pi, const mc::gap& bottom_gap, const mc::gap& gap,
                                    const areas::areas& a) {
  const css::box::direction direction = css::style::direction(s);
  packed<blocks::blocks_res> r =
      blocks::pack_blocks(used, direction, in_columns, std::nullopt, cookie, item.content, pi, bottom_gap, gap, a);
  const auto* outside = std::get_if<prepack::marker_alt::outside>(&item.marker);
  const bool with_marker = outside != nullptr && outside->block.has_value();

  if (auto* ps = std::get_if<blocks::blocks_res_alt::packed_page_stuff>(&r.res))
    return {block::bcontent_res_alt::packed_page_stuff{item_of(item.marker, std::move(ps->remain))},
            std::move(r.pi), std::move(r.gap), std::move(r.areas)};
  auto* m = std::get_if<blocks::blocks_res_alt::packed_main>(&r.res);
  if (m == nullptr) return {block::bcontent_res_alt::none{}, pi, gap, a};

  block::cookie_or_rem<prepack::bcontent> rest = block::all_packed<prepack::bcontent>{std::move(m->cookie)};
  if (!m->remain.empty())
    rest = block::remaining<prepack::bcontent>{item_of(shown_once(item.marker), m->remain)};
  // The item's boxes move into its list box; the marker reads them there.
  listbox lb{pack::boxes(std::move(m->boxes)), std::nullopt};
  page_info pi_out = std::move(r.pi);
  areas::areas areas_out = std::move(r.areas);
  if (with_marker) {
    std::optional<marker_placed> mp =
        place_marker(used, direction, **outside->block, lb.list_content, pi_out, a, areas_out);
    if (!mp) return {block::bcontent_res_alt::none{}, pi, gap, a};
    pi_out = std::move(mp->pi);
    box marker = std::move(mp->marker);
    if (lb.list_content->empty()) {
      // An empty item still takes its marker's height.
      marker = util::move_box(marker, 0, marker.box_y - a.container.top);
      areas_out = areas::set_top(a, a.container.top - marker.box_h);
    }
    lb.markerbox = std::move(marker);
  }
  return {block::bcontent_res_alt::packed_main{box_content_alt::list{shared<listbox>(std::move(lb))}, std::move(rest),
                                               m->edges},
          std::move(pi_out), std::move(r.gap), std::move(areas_out)};
}

}  // namespace zelvar::pack::list_item
