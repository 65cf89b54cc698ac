#include "prepack/flex_old.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "css/style/queries.h"

namespace zelvar::pack::flex_old {

prepack::opaque<computed_flex> setup_flex(const prepack::blocks& children) {
  std::vector<std::pair<prepack::block, std::int64_t>> items;
  std::vector<prepack::block> abspos;
  for (const prepack::block& b : *children) {
    const css::style::style& s = *b.block_style;
    if (css::style::queries::is_in_flow(s))
      items.emplace_back(b, std::int64_t(items.size()) + 1);
    else if (std::holds_alternative<css::box::position_absolute>(s.position) ||
             std::holds_alternative<css::box::position_fixed>(s.position))
      abspos.push_back(b);
  }
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
    return css::style::order(*a.first.block_style) < css::style::order(*b.first.block_style);
  });
  flex_setup setup;
  std::vector<prepack::block> sorted;
  sorted.reserve(items.size());
  for (auto& [b, order] : items) {
    sorted.push_back(std::move(b));
    setup.flex_setup_item_src_orders.push_back(order);
  }
  setup.flex_setup_items = prepack::blocks(std::move(sorted));
  setup.flex_setup_abspos = prepack::blocks(std::move(abspos));
  setup.flex_setup_children = children;
  return prepack::opaque<computed_flex>::make(
      std::make_shared<const computed_flex>(computed_flex_alt::computed_flex_setup{std::move(setup)}));
}

}  // namespace zelvar::pack::flex_old
