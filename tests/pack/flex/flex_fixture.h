#pragma once
// What the flex layout tests build their containers from: styles changed
// from the initial one, fixed-height leaves, the flex stages installed in
// block layout's table, and a flow of blocks 300 points wide, from y = 500
// down, on an empty page.
#include <memory>
#include <vector>

#include "pack/block/blocks.h"
#include "pack/flex/flex_stages.h"
#include "pack/stage_fixture.h"

namespace zelvar::pack::test {

// The initial style with `more(style, uninherited)` applied.
template <class F>
css::style::style_ptr styled(F&& more) {
  auto s = std::make_shared<css::style::style>(*css::style::initial_style());
  auto u = std::make_shared<css::style::misc_uninh_props>(*s->misc_uninh_props);
  more(*s, *u);
  s->misc_uninh_props = std::shared_ptr<const css::style::misc_uninh_props>(std::move(u));
  return s;
}

inline prepack::block leaf(double h) {
  return prepack::block{prepack::bcontent_alt::blocks{},
                        styled([&](auto& s, auto&) { s.height = css::box::width_length{h}; })};
}

// An item `w` wide that cannot shrink, holding `content`; its height is
// auto unless `h` > 0.
template <class F>
prepack::block item(double w, double h, std::vector<prepack::block> content, F&& more) {
  return prepack::block{prepack::bcontent_alt::blocks{prepack::blocks(std::move(content)), std::nullopt},
                        styled([&](auto& s, auto& u) {
                          s.width = css::box::width_length{w};
                          if (h > 0) s.height = css::box::width_length{h};
                          u.mu_flex_shrink.value = 0;
                          more(s, u);
                        })};
}
inline prepack::block item(double w, double h) {
  return item(w, h, {}, [](auto&, auto&) {});
}

struct with_flex : with_stages {
  with_flex() : with_stages(flex_stages::add_flex_stages) {}
};

struct flow_result {
  std::vector<pack::box> boxes;
  blocks::remain_list remain;
};

inline flow_result flow(const blocks::remain_list& list, double bottom = 0) {
  const stage_page p;
  const auto r = blocks::pack_blocks(used_style::zero_used_style(), css::box::direction::ltr, false, std::nullopt,
                                     std::nullopt, list, p.pi, margin_collapsing::margin_eater{},
                                     margin_collapsing::margin_eater{},
                                     areas::from_area(areas::area{500, bottom, 0, 300}));
  const auto& m = std::get<blocks::blocks_res_alt::packed_main>(r.res);
  return {m.boxes, m.remain};
}
inline flow_result flow(const prepack::block& b, double bottom = 0) {
  return flow(blocks::remain_list{{}, prepack::blocks(std::vector{b}), 0}, bottom);
}

}  // namespace zelvar::pack::test
