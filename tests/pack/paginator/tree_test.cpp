/*
 * Block trees are built by hand, passed to the tree services, and taken apart again to see what
 * reached each level. Two tests set an element type at the root and follow it down through rows,
 * cells, lists, paragraphs and spans, where nodes that carry no type must come out unchanged. The
 * others check the cell made up for anonymous table content and the flattening of box content into
 * its direct child boxes.
 */
#include "pack/paginator/tree.h"

#include <gtest/gtest.h>

#include "css/style/style.h"

namespace zelvar::pack {
namespace {

namespace bc = prepack::bcontent_alt;
const prepack::element_type repeating = prepack::element_type_alt::repeating{};

prepack::block leaf() { return prepack::block{}; }

// The content is wrapped in a list of one block, so the tests can reach it through front().
prepack::cell real_cell(prepack::block content) {
  prepack::cell0 c;
  c.cell_content.first = prepack::blocks(std::vector<prepack::block>{std::move(content)});
  return prepack::cell_alt::cell{std::move(c)};
}

TEST(TreeServices, RepeatingRowGroupMarksEverythingButPlaceholders) {
  prepack::row row;
  // One real cell and one colspan placeholder share the row, so a single call shows both the
  // marking and the exception.
  row.row_content = prepack::cells(std::vector<prepack::cell>{real_cell(leaf()), prepack::cell_alt::colspan{}});
  prepack::rowgroup g;
  g.rowgroup_content = prepack::rows(std::vector<prepack::row>{row});

  const prepack::rowgroup out = set_rowgroup_type(repeating, g);
  EXPECT_EQ(out.rowgroup_type, repeating);
  // These references point into out, which has to stay alive while they are read.
  const prepack::row& r = out.rowgroup_content->front();
  EXPECT_EQ(r.row_type, repeating);
  const auto& cell = std::get<prepack::cell_alt::cell>((*r.row_content)[0]).value;
  EXPECT_EQ(cell->cell_type, repeating);
  EXPECT_EQ(cell->cell_content.first->front().block_type, repeating);
  // A placeholder must compare equal to a fresh one and keep its position, as the cells after it
  // are counted by index.
  EXPECT_EQ((*r.row_content)[1], prepack::cell(prepack::cell_alt::colspan{}));
}

TEST(TreeServices, BlockTypeReachesSpansListsAndCaptions) {
  prepack::nested_span inner;
  prepack::nested_span outer;
  // One nested span, one inline block and one text span cover the three ways the walk can go:
  // descend into spans, switch to a block, or leave the span as it is.
  outer.span_content = prepack::spans(std::vector<prepack::span>{inner, prepack::span_alt::inline_block{leaf()},
                                                                prepack::span_alt::text{}});
  prepack::para p;
  p.para_spans = prepack::spans(std::vector<prepack::span>{outer});
  prepack::block para_block;
  para_block.block_content = bc::para{p};

  prepack::list_item li;
  // The outside marker holds a block of its own beside the item's content, so the walk has to
  // visit both.
  li.marker = prepack::marker_alt::outside{leaf()};
  li.content = prepack::blocks(std::vector<prepack::block>{para_block});
  prepack::block item;
  item.block_content = bc::list_item{li};

  const prepack::block out = set_element_type(repeating, item);
  const auto& oli = *std::get<bc::list_item>(out.block_content).value;
  EXPECT_EQ((*std::get<prepack::marker_alt::outside>(oli.marker).block)->block_type, repeating);
  const prepack::block& op = oli.content.front();
  EXPECT_EQ(op.block_type, repeating);
  const auto& ospan = std::get<prepack::nested_span>(std::get<bc::para>(op.block_content).value->para_spans->front());
  EXPECT_EQ(ospan.span_type, repeating);
  EXPECT_EQ(std::get<prepack::nested_span>((*ospan.span_content)[0]).span_type, repeating);
  EXPECT_EQ(std::get<prepack::span_alt::inline_block>((*ospan.span_content)[1]).block->block_type, repeating);
  EXPECT_EQ((*ospan.span_content)[2], prepack::span(prepack::span_alt::text{}));
}

TEST(TreeServices, AnonymousCell) {
  const prepack::cell0 c = anonymous_table_cell();
  EXPECT_TRUE(c.cell_content.first->empty());
  // The cell must hold the initial style, while its borders are compared by value through both
  // pointers.
  EXPECT_EQ(c.cell_style.ptr(), css::style::initial_style());
  EXPECT_EQ(*c.cell_borders, *css::style::initial_style()->borders);
  EXPECT_EQ(c.cell_element_origin, prepack::element_origin(prepack::element_origin_alt::table_anonymous{}));
}

// The width serves only as a tag that tells boxes apart in the results, so the lists below show
// which children came back and in what order.
box sized(double w) {
  box b;
  b.box_w = w;
  return b;
}

TEST(TreeServices, BoxChildren) {
  namespace kc = box_content_alt;
  auto widths = [](const std::vector<box>& bs) {
    std::vector<double> out;
    for (const box& b : bs) out.push_back(b.box_w);
    return out;
  };
  EXPECT_TRUE(box_children(kc::para{}).empty());
  // A default box holds an empty child list: nothing to walk, and no
  // wrapper that wraps itself.
  EXPECT_TRUE(std::holds_alternative<kc::boxes>(box{}.box_content));
  EXPECT_TRUE(box_children(box{}.box_content).empty());
  EXPECT_TRUE(box_children(kc::with_abs{}).empty());
  const kc::boxes two{boxes(std::vector<box>{sized(1), sized(2)})};
  const kc::with_abs wrapped{box_content(two), boxes(std::vector<box>{sized(9)})};
  // The wrapper is looked through: the children of the wrapped content come first, 1 and 2, then
  // the absolute box 9.
  EXPECT_EQ(widths(box_children(wrapped)), (std::vector<double>{1, 2, 9}));

  listbox li;
  li.markerbox = sized(5);
  li.list_content = boxes(std::vector<box>{sized(6)});
  // The marker box counts as a child and precedes the item's content.
  EXPECT_EQ(widths(box_children(kc::list{li})), (std::vector<double>{5, 6}));

  tablebox t;
  t.thead = rowboxes(std::vector<rowbox>{{sized(1), 0}});
  t.tbody = rowboxes(std::vector<rowbox>{{sized(2), 0}, {sized(3), 0}});
  t.tfoot = rowboxes(std::vector<rowbox>{{sized(4), 0}});
  // Rows yield their boxes in the order head, body, foot, whatever order the fields are filled in.
  EXPECT_EQ(widths(box_children(kc::table{t})), (std::vector<double>{1, 2, 3, 4}));

  multicols cols;
  cols.columns = list_of<columnbox>(std::vector<columnbox>{{0, 0, 0, 0, boxes(std::vector<box>{sized(7)})},
                                                           {0, 0, 0, 0, boxes(std::vector<box>{sized(8)})}});
  // Columns are not boxes themselves, so their contents are joined into one list, first column
  // first.
  EXPECT_EQ(widths(box_children(kc::columns{cols})), (std::vector<double>{7, 8}));
}

}  // namespace
}  // namespace zelvar::pack
