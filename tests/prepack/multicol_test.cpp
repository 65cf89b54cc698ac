// Multi-column containers cut at spanners. Each case prints the container
// as a bracketed tree: leaves by number, "~" for an anonymous column box,
// "{b}" or "{a}" after a box that is multi-column (column-fill balance or
// auto), "!" after a spanner that still spans all columns.
#include "prepack/multicol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "css/style/queries.h"
#include "style_decls.h"

namespace zelvar::prepack::thing {
namespace {

using testing::children_of;
using testing::container;
using testing::style_of;

block leaf(int n, const css::style::style_ptr& s = css::style::initial_style()) {
  block b = testing::leaf(s);
  b.block_content = bcontent_alt::image{images::image_id{images::image_num{n}, {}, {}}};
  return b;
}

std::string print(const block& root) {
  // An explicit stack: the deep cases below must not cost the test's stack.
  std::string out;
  std::vector<std::variant<const block*, char>> todo{&root};
  while (!todo.empty()) {
    auto item = todo.back();
    todo.pop_back();
    if (const char* c = std::get_if<char>(&item)) {
      out += *c;
      continue;
    }
    const block& b = *std::get<const block*>(item);
    if (!out.empty() && out.back() != '[') out += ' ';
    if (std::holds_alternative<element_origin_alt::column_anonymous>(b.block_element_origin)) out += '~';
    std::string after;
    if (css::style::queries::is_multicol(*b.block_style))
      after = css::style::column_fill(*b.block_style) == css::box::column_fill::balance ? "{b}" : "{a}";
    if (std::holds_alternative<css::box::span_all>(css::style::column_span(*b.block_style))) after += "!";
    if (const auto* img = std::get_if<bcontent_alt::image>(&b.block_content)) {
      out += "L" + std::to_string(img->id->image_num.value) + after;
    } else if (std::holds_alternative<bcontent_alt::para>(b.block_content)) {
      out += "P" + after;
    } else {
      const block_list* kids = nullptr;
      if (const auto* bs = std::get_if<bcontent_alt::blocks>(&b.block_content)) kids = &bs->content;
      if (const auto* li = std::get_if<bcontent_alt::list_item>(&b.block_content)) {
        out += "li";
        kids = &li->value->content;
      }
      out += "[";
      const std::string close = "]" + after;
      for (auto it = close.rbegin(); it != close.rend(); ++it) todo.push_back(*it);
      if (kids)
        for (auto it = kids->rbegin(); it != kids->rend(); ++it) todo.push_back(&*it);
    }
  }
  return out;
}

const auto& columns() {
  static const auto s = style_of({{"column-count", "2"}, {"column-fill", "auto"}});
  return s;
}
const auto& spanning() {
  static const auto s = style_of({{"column-span", "all"}});
  return s;
}

TEST(Multicol, SpannersCutTheContainer) {
  const auto plain = css::style::initial_style();
  const auto section = style_of({{"border-top", "2pt solid"}, {"counter-reset", "x"}, {"height", "30pt"}});
  const auto absolute = style_of({{"column-span", "all"}, {"position", "absolute"}});
  const auto floated = style_of({{"column-span", "all"}, {"float", "left"}});
  const struct {
    const char* name;
    block input;
    const char* expected;
  } cases[] = {
      {"a spanner between two runs", container(columns(), {leaf(1), leaf(2, spanning()), leaf(3)}),
       "[~[L1]{b} L2 ~[L3]{a}]"},
      {"a spanner at the end makes no group after it", container(columns(), {leaf(1), leaf(2, spanning())}),
       "[~[L1]{b} L2]"},
      {"a spanner first makes no group before it", container(columns(), {leaf(1, spanning()), leaf(2)}),
       "[L1 ~[L2]{a}]"},
      {"adjacent spanners have no group between them",
       container(columns(), {leaf(1, spanning()), leaf(2, spanning()), leaf(3)}), "[L1 L2 ~[L3]{a}]"},
      {"a spanner inside a section splits the section",
       container(columns(), {leaf(1), container(section, {leaf(2), leaf(3, spanning()), leaf(4)}), leaf(5)}),
       "[~[L1 [L2]]{b} ~[L3] ~[~[L4] L5]{a}]"},
      {"positioned and floated boxes do not span",
       container(columns(), {leaf(1, absolute), leaf(2, floated)}), "[L1! L2!]{a}"},
      {"a nested multi-column box keeps its own spanners",
       container(columns(), {container(columns(), {leaf(1, spanning())})}), "[[L1!]{a}]{a}"},
      {"a box without columns is left alone", container(plain, {leaf(1, spanning())}), "[L1!]"},
  };
  for (const auto& c : cases) EXPECT_EQ(print(wrap_multicol(c.input)), c.expected) << c.name;
}

TEST(Multicol, ContainerAndPiecesStyles) {
  const auto section = style_of({{"border-top", "2pt solid"}, {"counter-reset", "x"}, {"height", "30pt"}});
  const block out =
      wrap_multicol(container(columns(), {leaf(1), container(section, {leaf(2), leaf(3, spanning()), leaf(4)})}));
  // The container stops being multi-column; its groups carry its columns.
  EXPECT_FALSE(css::style::queries::is_multicol(*out.block_style));
  const auto& groups = children_of(out);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(std::get<css::box::column_count_number>(css::style::column_count(*groups[0].block_style)).value, 2);
  EXPECT_EQ(groups[0].block_style->display.kind, css::box::display_kind::inline_);
  // The first piece is the section itself, the spanner's piece draws no
  // border, and the piece after it continues the section: no counter reset
  // again, no fixed height.
  const block& first = children_of(groups[0])[1];
  const block& around = groups[1];
  const block& after = children_of(groups[2])[0];
  EXPECT_EQ(css::style::border_top_width(*first.block_style), 2);
  EXPECT_FALSE(css::style::counter_reset(*first.block_style).empty());
  EXPECT_EQ(css::style::border_top_width(*around.block_style), 0);
  EXPECT_EQ(css::style::border_top_width(*after.block_style), 2);
  EXPECT_TRUE(css::style::counter_reset(*after.block_style).empty());
  EXPECT_TRUE(std::holds_alternative<css::box::width_auto>(after.block_style->height));
}

TEST(Multicol, ParagraphsListItemsAndOtherContent) {
  block para = testing::leaf(columns());
  para.block_content = bcontent_alt::para{};
  // A paragraph is wrapped whole; the container keeps its columns.
  EXPECT_EQ(print(wrap_multicol(para)), "[~P]{a}");

  block item = testing::leaf(columns());
  item.block_content = bcontent_alt::list_item{list_item{marker_alt::inside{}, blocks(std::vector<block>{leaf(1)})}};
  EXPECT_EQ(print(wrap_multicol(item)), "[~li[L1]]{a}");
  const std::vector<block> with_spanner{leaf(1), leaf(2, spanning())};
  item.block_content = bcontent_alt::list_item{list_item{marker_alt::inside{}, blocks(with_spanner)}};
  EXPECT_EQ(print(wrap_multicol(item)), "li[~[L1]{b} L2]");

  // Replaced, table and flex content is left to its own layout.
  const block image = leaf(7, columns());
  EXPECT_EQ(wrap_multicol(image), image);
}

TEST(Multicol, DeepNestingUsesNoRecursion) {
  constexpr int depth = 100000;
  const auto plain = css::style::initial_style();
  block inner = container(plain, {leaf(1), leaf(2, spanning())});
  for (int i = 0; i < depth; ++i) inner = container(plain, {std::move(inner)});
  const block unchanged = container(columns(), {inner});
  // No spanner found through the whole depth: the search gives up cleanly.
  block no_spanner = container(plain, {leaf(1)});
  for (int i = 0; i < depth; ++i) no_spanner = container(plain, {std::move(no_spanner)});
  const block multicol_plain = container(columns(), {no_spanner});
  EXPECT_TRUE(wrap_multicol(multicol_plain) == multicol_plain);

  const block out = wrap_multicol(unchanged);
  const auto& groups = children_of(out);
  ASSERT_EQ(groups.size(), 2u);
  // The spanner's piece is as deep as the spanner was.
  int levels = 0;
  const block* b = &groups[1];
  while (const auto* bs = std::get_if<bcontent_alt::blocks>(&b->block_content)) {
    b = &bs->content.back();
    ++levels;
  }
  EXPECT_EQ(levels, depth + 1);
  EXPECT_EQ(std::get<bcontent_alt::image>(b->block_content).id->image_num.value, 2);
}

}  // namespace
}  // namespace zelvar::prepack::thing
