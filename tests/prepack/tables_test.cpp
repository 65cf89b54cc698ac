/*
 * Exercises the repair of table structure: loose rows, cells, columns and text are sorted into the
 * parts of a table, with anonymous wrappers supplied where a level is absent. The helpers build
 * styles and parts, many of them marked with an id, so that a test can read off where each part
 * ended up and in what order. Further tests cover runs of table parts found outside a table, the
 * blocks made for table elements, the clamping of spans, and large inputs.
 */
#include "prepack/tables.h"

#include <gtest/gtest.h>

#include "prepack/sub_info.h"
#include "support/kept_log.h"

namespace zelvar::prepack::thing {
namespace {

using css::style::style_ptr;
namespace box = css::box;

// Edits a copy of the initial style, so the shared initial style that other tests read stays as it
// was.
style_ptr styled(const std::function<void(css::style::style&)>& edit) {
  auto s = std::make_shared<css::style::style>(*css::style::initial_style());
  edit(*s);
  return s;
}
style_ptr with_display(box::display_kind k) {
  return styled([&](css::style::style& s) { s.display = box::display(k); });
}
// Copying a style copies only the pointer to its property group. The group is therefore copied as
// well before the spans are written, or the initial style would change with it.
style_ptr with_spans(std::int64_t cols, std::int64_t rows) {
  return styled([&](css::style::style& s) {
    auto mu = std::make_shared<css::style::misc_uninh_props>(*s.misc_uninh_props);
    mu->mu_table_column_span = cols;
    mu->mu_table_row_span = rows;
    s.misc_uninh_props = mu;
  });
}
style_ptr caption_at(box::caption_side side) {
  return styled([&](css::style::style& s) {
    auto mi = std::make_shared<css::style::misc_inh_props>(*s.misc_inh_props);
    mi->mi_caption_side = side;
    s.misc_inh_props = mi;
  });
}

// Table parts told apart by the id of a marker row each holds.
rowgroup group_of(std::int64_t id) {
  row r{};
  // The id is cut to 16 bits, so ids can be told apart only below 65536.
  r.row_breaks.word = static_cast<std::uint16_t>(id);
  return rowgroup{rows(std::vector<row>{r}), {}, {}, {}, {}};
}
// Reads the first row of the group, so the group must not be empty.
std::int64_t id_of(const rowgroup& g) { return (*g.rowgroup_content)[0].row_breaks.word; }
thing header(std::int64_t id) { return thing_alt::header_thing{shared<rowgroup>(group_of(id))}; }
thing footer(std::int64_t id) { return thing_alt::footer_thing{shared<rowgroup>(group_of(id))}; }
thing body(std::int64_t id) { return thing_alt::rowgroup_thing{shared<rowgroup>(group_of(id))}; }
thing row_of(std::int64_t id) {
  row r{};
  r.row_breaks.word = static_cast<std::uint16_t>(id);
  return thing_alt::row_thing{shared<row>(r)};
}
thing cell_of() { return thing_alt::cell_thing{cell_alt::cell{shared<cell0>(cell0{})}}; }
thing text(std::string t) { return thing_alt::text_thing{textbuf::from_string(t)}; }
// The side is read from the block's style, while the id travels in the column id of the block's
// content, where the caption test finds it again.
thing caption(box::caption_side side, std::int64_t id) {
  block b{};
  b.block_style = caption_at(side);
  b.block_content = bcontent_alt::blocks{blocks{}, id};
  return thing_alt::caption_thing{shared<block>(b)};
}
thing column(style_ptr s) { return thing_alt::col_thing{col{std::move(s), {}, {}}}; }

// The part style is the one handed on to whatever anonymous parts get created, which lets a test
// recognize them by their style.
struct Tables : ::testing::Test {
  test::kept_log log;
  resource::loader::loader loader = test::make_loader(log.handle);
  style_ptr part = css::style::anonymous_box_style(css::style::initial_style());
};

TEST_F(Tables, GroupsHeadersFootersAndLooseRows) {
  // Headers 10 and 11 and footers 30 and 31 compete here: the first of each kind is lifted out of
  // the body. Rows 1 and 2 stand together, row 3 stands alone between two groups.
  const table_parts t = things_to_table(
      log.handle, loader, part,
      {row_of(1), row_of(2), header(10), body(20), header(11), footer(30), row_of(3), footer(31), body(21)});
  ASSERT_TRUE(t.header && t.footer);
  EXPECT_EQ(id_of(*t.header), 10);
  EXPECT_EQ(id_of(*t.footer), 30);
  // Loose rows form anonymous groups where they stand; later header and
  // footer groups stay in the body in their places.
  std::vector<std::int64_t> ids;
  // An anonymous group is written as minus its number of rows and any other group as its id, so -2
  // stands for rows 1 and 2 together and -1 for row 3.
  for (const auto& g : t.body) ids.push_back(std::holds_alternative<element_origin_alt::table_anonymous>(g.rowgroup_element_origin)
                                                 ? -static_cast<std::int64_t>(g.rowgroup_content->size())
                                                 : id_of(g));
  EXPECT_EQ(ids, (std::vector<std::int64_t>{-2, 20, 11, -1, 31, 21}));
  EXPECT_EQ(t.body[0].rowgroup_style, part);
}

TEST_F(Tables, CaptionsAndColumns) {
  const style_ptr a = with_display(box::display_kind::table_column), b = with_spans(2, 1);
  const colgroup named{{col{b, {}, {}}}, a};
  // Two loose columns come before the named group and one after it, with captions in between. The
  // captions do not break up the grouping of columns, and each side keeps its captions in source
  // order.
  const table_parts t = things_to_table(
      log.handle, loader, part,
      {caption(box::caption_side::bottom, 1), column(a), column(b), thing_alt::colgroup_thing{named},
       caption(box::caption_side::top, 2), caption(box::caption_side::bottom, 3), column(a)});
  auto ids = [](const std::vector<block>& list) {
    std::vector<std::int64_t> out;
    for (const auto& c : list) out.push_back(*std::get<bcontent_alt::blocks>(c.block_content).column_id);
    return out;
  };
  EXPECT_EQ(ids(t.captions_above), (std::vector<std::int64_t>{2}));
  EXPECT_EQ(ids(t.captions_below), (std::vector<std::int64_t>{1, 3}));
  // Columns before a group get an anonymous group in front of it; the
  // columns after the last group get one at the end.
  ASSERT_EQ(t.colgroups.size(), 3u);
  EXPECT_EQ(t.colgroups[0].cols.size(), 2u);
  EXPECT_EQ(t.colgroups[0].colgroup_style, part);
  EXPECT_EQ(t.colgroups[1], named);
  EXPECT_EQ(t.colgroups[2].cols.size(), 1u);
  // Without any rows or groups in the input, no empty body group is made up.
  EXPECT_TRUE(t.body.empty());
  EXPECT_FALSE(t.header);
}

TEST_F(Tables, LooseContentBecomesCellsUnlessBlank) {
  // Text of white space alone between cells vanishes, while the text with a word in it below
  // becomes a cell of its own between the other two.
  const std::vector<cell> blank = things_to_cells(log.handle, loader, part, {text(" \n"), cell_of(), text("\t"), cell_of()});
  EXPECT_EQ(blank.size(), 2u);
  const std::vector<cell> worded = things_to_cells(log.handle, loader, part, {cell_of(), text(" x "), cell_of()});
  ASSERT_EQ(worded.size(), 3u);
  const cell0& anon = *std::get<cell_alt::cell>(worded[1]).value;
  EXPECT_TRUE(std::holds_alternative<element_origin_alt::table_anonymous>(anon.cell_element_origin));
  EXPECT_EQ(anon.cell_content.first->size(), 1u);
  EXPECT_EQ(anon.cell_sub_info, cell_sub_info(cell_sub_info_alt::no_cell_sub_info{}));
  // Cells between rows become an anonymous row of their own.
  const std::vector<row> r = things_to_rows(log.handle, loader, part, {row_of(1), cell_of(), cell_of(), text(" "), row_of(2)});
  // The two neighboring cells share one anonymous row, and the blank text after them adds neither
  // a cell nor a row.
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[1].row_content->size(), 2u);
  EXPECT_TRUE(std::holds_alternative<element_origin_alt::table_anonymous>(r[1].row_element_origin));
}

TEST_F(Tables, RunsOfLoosePartsOutsideATable) {
  const things after = {text("  "), cell_of(), text("\n"), row_of(1), text(" "), text("word"), cell_of()};
  const table_run run = take_table_parts(after);
  // The parts hold only the cell and the row, while the used count also takes in the blank texts
  // before and between them: space, cell, line feed, row makes 4.
  EXPECT_EQ(run.parts.size(), 2u);
  EXPECT_EQ(run.used, 4u);  // the space before the word is left to the paragraph
  // A word at the front ends the run before it starts, so nothing is used even though a cell
  // follows.
  EXPECT_EQ(take_table_parts(things{text("a"), cell_of()}).used, 0u);

  const style_ptr div = styled([](css::style::style& s) { s.margin_left = box::margin_length{7}; });
  const block b = anonymous_table_block(log.handle, loader, div, {cell_of(), cell_of()});
  EXPECT_TRUE(std::holds_alternative<element_origin_alt::table_anonymous_wrapper>(b.block_element_origin));
  const auto& box = *std::get<bcontent_alt::table_anony_box>(b.block_content).value;
  ASSERT_EQ(box.table.body->size(), 1u);
  EXPECT_EQ((*box.table.body)[0].rowgroup_content->size(), 1u);  // one anonymous row of two cells
  EXPECT_EQ((*(*box.table.body)[0].rowgroup_content)[0].row_content->size(), 2u);
  // The expected styles come from the same split function, so this checks that each half lands on
  // the right box, not how the margin is divided.
  EXPECT_EQ(b.block_style, css::style::split_table_style(div).wrapper);
  EXPECT_EQ(box.table_style, css::style::split_table_style(div).table);
}

TEST_F(Tables, ElementsAndParts) {
  part_source table{with_display(box::display_kind::table), origin_of_element({}), {}};
  // A table element without children becomes a block with empty content instead of a table box,
  // and it keeps its style whole, not split into wrapper and table.
  const block empty = table_element_block(log.handle, loader, table, {});
  EXPECT_EQ(std::get<bcontent_alt::blocks>(empty.block_content).content.size(), 0u);
  EXPECT_EQ(empty.block_style, table.style);

  // The display kind in the style decides which alternative comes back, even when the part has no
  // children.
  EXPECT_TRUE(std::holds_alternative<thing_alt::header_thing>(
      rowgroup_part(log.handle, loader, {with_display(box::display_kind::table_header_group)}, {})));
  EXPECT_TRUE(std::holds_alternative<thing_alt::footer_thing>(
      rowgroup_part(log.handle, loader, {with_display(box::display_kind::table_footer_group)}, {})));
  EXPECT_TRUE(std::holds_alternative<thing_alt::rowgroup_thing>(
      rowgroup_part(log.handle, loader, {with_display(box::display_kind::table_row_group)}, {})));
  EXPECT_FALSE(colgroup_part({with_display(box::display_kind::table_column_group)}, {text("x")}));
}

TEST(CellSpans, ClampedAsHtmlClampsThem) {
  struct row {
    std::int64_t cols, rows, want_cols, want_rows;
  };
  // Columns are held to 1 through 1000 and rows to 0 through 65534. A column span of 0 turns into
  // 1, but a row span of 0 is kept; 5000 by 70000 comes out as 1000 by 65534.
  const row rows[] = {{1, 1, 1, 1},       {0, 0, 1, 0},           {-5, -5, 1, 0},
                      {5000, 70000, 1000, 65534}, {1000, 65534, 1000, 65534}, {INT64_MAX, INT64_MIN, 1000, 0}};
  for (const auto& r : rows)
    EXPECT_EQ(clamped_spans(*with_spans(r.cols, r.rows)), std::make_pair(r.want_cols, r.want_rows))
        << r.cols << " " << r.rows;
}

TEST_F(Tables, ManyRowsAndAWideRow) {
  // As many loose rows as the largest row span allows still go into one anonymous group.
  things many;
  many.reserve(65534);
  for (int i = 0; i < 65534; ++i) many.push_back(row_of(i));
  const table_parts t = things_to_table(log.handle, loader, part, many);
  ASSERT_EQ(t.body.size(), 1u);
  EXPECT_EQ(t.body[0].rowgroup_content->size(), 65534u);
  things wide(1000, cell_of());
  EXPECT_EQ(things_to_cells(log.handle, loader, part, wide).size(), 1000u);
  things loose_groups;
  // Ids past 65535 wrap around here, which does no harm because only the number of groups is
  // compared.
  for (int i = 0; i < 100000; ++i) loose_groups.push_back(body(i));
  EXPECT_EQ(things_to_table(log.handle, loader, part, loose_groups).body.size(), 100000u);
}

}  // namespace
}  // namespace zelvar::prepack::thing
