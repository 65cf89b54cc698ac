/*
 * Checks two computations of flex layout directly, without packing a page: the order in which
 * items appear along the main axis, and the split of free space around them. Two helpers copy the
 * initial style and swap in changed property groups, so a case states just a direction or an
 * order. Results are compared by the items' ii_index values and by whole spacing values.
 */
#include "pack/flex/flex.h"

#include <gtest/gtest.h>

namespace zelvar::pack::flex {
namespace {

namespace box = css::box;

css::style::style_ptr container(box::flex_direction d, box::direction dir) {
  auto s = std::make_shared<css::style::style>(*css::style::initial_style());
  // The property group sits behind a pointer to const, so the change is made in a copy that then
  // replaces it; the initial style keeps its values.
  auto u = std::make_shared<css::style::misc_uninh_props>(*s->misc_uninh_props);
  u->mu_flex_direction = d;
  s->misc_uninh_props = std::shared_ptr<const css::style::misc_uninh_props>(std::move(u));
  auto i = std::make_shared<css::style::misc_inh_props>(*s->misc_inh_props);
  i->mi_direction = dir;
  s->misc_inh_props = std::shared_ptr<const css::style::misc_inh_props>(std::move(i));
  return s;
}

item_info ordered(std::int64_t index, std::int64_t order) {
  auto s = std::make_shared<css::style::style>(*css::style::initial_style());
  auto u = std::make_shared<css::style::misc_uninh_props>(*s->misc_uninh_props);
  u->mu_order = order;
  s->misc_uninh_props = std::shared_ptr<const css::style::misc_uninh_props>(std::move(u));
  item_info i;
  i.ii_index = index;
  i.ii_orig_block.block_style = css::style::style_ptr(std::move(s));
  return i;
}

std::vector<std::int64_t> indexes(const item_infos& items) {
  std::vector<std::int64_t> out;
  for (const auto& i : items) out.push_back(i.ii_index);
  return out;
}

TEST(Flex, VisualOrder) {
  const item_infos items = {ordered(0, 0), ordered(1, 0), ordered(2, -1)};
  using d = box::flex_direction;
  const auto ltr = box::direction::ltr, rtl = box::direction::rtl;
  // Order -1 puts item 2 first; items 0 and 1 tie at 0 and keep their document order.
  EXPECT_EQ(indexes(visual_item_order(*container(d::flex_row, ltr), items)), (std::vector<std::int64_t>{2, 0, 1}));
  EXPECT_EQ(indexes(visual_item_order(*container(d::flex_row_reverse, rtl), items)),
            (std::vector<std::int64_t>{2, 0, 1}))
      << "row-reverse in right-to-left runs left to right";
  // Right-to-left turns the whole sequence round, ties included: 2, 0, 1 becomes 1, 0, 2.
  EXPECT_EQ(indexes(visual_item_order(*container(d::flex_row, rtl), items)), (std::vector<std::int64_t>{1, 0, 2}));
  EXPECT_EQ(indexes(visual_item_order(*container(d::flex_column_reverse, ltr), items)),
            (std::vector<std::int64_t>{1, 0, 2}));
}

TEST(Flex, JustifySpacing) {
  using j = box::justify_content;
  struct spacing_case {
    const char* what;
    j value;
    std::size_t n;
    double free;
    // Space before the first item, between neighbours and after the last. Space-around with 40
    // free over 2 items gives each 20, half on either side: 10, 20, 10.
    spacing want;
  };
  const spacing_case cases[] = {
      {"start", j::flex_start, 2, 40, {0, 0, 40}},
      {"end", j::flex_end, 2, 40, {40, 0, 0}},
      {"centre overflows both sides", j::center, 2, -40, {-20, 0, -20}},
      {"between", j::space_between, 3, 40, {0, 20, 0}},
      {"between with one item is start", j::space_between, 1, 40, {0, 0, 40}},
      {"around", j::space_around, 2, 40, {10, 20, 10}},
      {"around overflowing is centre", j::space_around, 2, -40, {-20, 0, -20}},
  };
  for (const auto& c : cases) EXPECT_EQ(justify_spacing(c.value, c.n, c.free), c.want) << c.what;
}

}  // namespace
}  // namespace zelvar::pack::flex
