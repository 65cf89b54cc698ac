/*
 * Checks the geometry and style helpers of block packing with small hand-built boxes and styles.
 * Page y grows upward, so a move by (dx, dy) adds dx to x and takes dy from y, and the expected
 * numbers of the move tests follow from that. Packed boxes hold their content through shared
 * handles, so those tests look at the moved copy and also at the source, which must stay as it
 * was. An inline box moves in two stages: its frame and positioned blocks at once, its content
 * when settle_inline_box applies the pending steps. Doubles are compared exactly here, so results
 * have to agree to the last bit.
 */
#include "pack/block/util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/abort.h"
#include "pack/block/static_pos.h"
#include "style_fixture.h"

namespace zelvar::pack::util {
namespace {

namespace cbox = css::box;
namespace bc = box_content_alt;
using test::styled;

// Fills in just the header facts the size calculation reads. Without a dpi argument the image
// reports an unknown resolution, and the orientation keeps its default unless transpose sets the
// flag that swaps the sides.
images::image_id image(int w, int h, image::dpi dpi = image::dpi_unknown{}, bool transpose = false) {
  images::image_id id;
  id.image_info.image_width = w;
  id.image_info.image_height = h;
  id.image_info.image_dpi = dpi;
  if (transpose) id.image_info.image_orientation = image::image_orientation_flags{false, false, true};
  return id;
}

// A side in points is its pixels times 72 over the dpi, worked out per axis. Normal resolution
// takes a pixel as 0.75 points, so 200 by 100 gives 150 by 75; at 144 dpi it gives 100 by 50. A
// file recording 300 by 150 dpi turns 300 by 300 pixels into 72 by 144. A recorded 0 counts as no
// record, so the style's fallback of 72 applies and 300 stays 300.
TEST(LayoutUtil, ImageSizeInPoints) {
  struct image_case {
    const char* what;
    cbox::image_resolution res;
    cbox::image_orientation orient;
    images::image_id img;
    double w, h;
  };
  // The sides swap when the style says from_image and the file carries the turn: 200 by 100 pixels
  // then give 75 by 150. With orientation none the same file keeps 150 by 75.
  const image_case cases[] = {
      {"CSS pixels", cbox::image_resolution_normal{}, cbox::image_orientation::none, image(200, 100), 150, 75},
      {"turned by the file", cbox::image_resolution_normal{}, cbox::image_orientation::from_image,
       image(200, 100, image::dpi_unknown{}, true), 75, 150},
      {"turn ignored", cbox::image_resolution_normal{}, cbox::image_orientation::none,
       image(200, 100, image::dpi_unknown{}, true), 150, 75},
      {"given dpi", cbox::image_resolution_dpi{144}, cbox::image_orientation::none, image(200, 100), 100, 50},
      {"the file's own", cbox::image_resolution_auto_or_normal{}, cbox::image_orientation::none,
       image(300, 300, image::dpi_value{300, 150}), 72, 144},
      {"the file records 0 dpi: none", cbox::image_resolution_auto_or_dpi{72}, cbox::image_orientation::none,
       image(300, 300, image::dpi_value{0, 0}), 300, 300},
  };
  for (const auto& c : cases) {
    const auto s = calc_image_size_in_points(c.res, c.orient, c.img);
    EXPECT_EQ(s.w, c.w) << c.what;
    EXPECT_EQ(s.h, c.h) << c.what;
  }
  // A dpi of 0 that comes from the style has no fallback, unlike a 0 recorded in the file, and
  // raises program_error. FAIL ends the test if the call returns normally.
  try {
    calc_image_size_in_points(cbox::image_resolution_dpi{0}, cbox::image_orientation::none, image(1, 1));
    FAIL() << "no error";
  } catch (const abort::program_error& e) {
    EXPECT_STREQ(e.what(), "division by zero: pack/util:calc_image_size_in_points");
  }
}

TEST(LayoutUtil, ColumnCounts) {
  // An empty optional leaves the initial style's value in place, so a case sets just the
  // properties it names.
  auto cols = [](std::optional<double> width, std::optional<std::int64_t> count, std::optional<double> gap) {
    return styled([&](css::style::style& s) {
      test::change_multicol(s, [&](auto& m) {
        if (width) m.multicol_column_width = cbox::column_width_length{*width};
        if (count) m.multicol_column_count = cbox::column_count_number{*count};
        if (gap) m.multicol_column_gap = cbox::column_gap_length{*gap};
      });
    });
  };
  struct column_case {
    std::optional<double> width;
    std::optional<std::int64_t> count;
    std::optional<double> gap;
    double available;
    std::int64_t expected;
  };
  // A count without a width holds while its gaps fit: 3 columns with gaps of 10 need 20, which 25
  // has room for; 15 has not, and the answer drops straight to 1. With a width, columns and gaps
  // are fitted: (350 + 10) / (100 + 10) is 3.27, so 3. Zero-width columns count as 0.75 points, so
  // 3 points hold 4. The cap is 1000, and a NaN width gives 1.
  const column_case cases[] = {
      {{}, 3, 10, 25, 3},   {{}, 3, 10, 15, 1},    {{}, 3, 10, 8, 1},     {100, {}, 10, 100, 1},
      {100, {}, 10, 350, 3}, {100, 2, 10, 350, 3}, {{}, {}, 10, 500, 1},  {{}, 5000, 0, 500, 1000},
      // Zero-width columns without a gap: one CSS pixel each, capped.
      {0, {}, 0, 3, 4},      {0, {}, 0, 1e6, 1000}, {100, {}, 10, std::nan(""), 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(column_count(*cols(c.width, c.count, c.gap), c.available), c.expected)
        << c.available << " wide, " << c.count.value_or(-1) << " columns";
  // No gap is set in this style, so the used gap comes out as the font size.
  const auto twelve = styled([](css::style::style& s) { s.font_size.value = 12; });
  EXPECT_EQ(used_column_gap(*twelve), 12);
}

TEST(LayoutUtil, SpacingAndLineHeight) {
  auto with_lh = [](css::fonts::line_height lh) {
    return styled([&](css::style::style& s) {
      s.font_size.value = 10;
      test::change_inh(s, [&](auto& i) { i.mi_line_height = lh; });
    });
  };
  // The second member is the line height. For a font size of 10, normal gives 1.2 times the size,
  // a bare number multiplies the size (1.5 gives 15), and a length is taken as it stands.
  EXPECT_EQ(util::line_height(*with_lh(css::fonts::lh::normal{})).second, 12);
  EXPECT_EQ(util::line_height(*with_lh(css::fonts::lh::number{1.5})).second, 15);
  // Comparing the whole pair also pins the first member, which equals the font size of 10 even
  // when the line height is a fixed length.
  EXPECT_EQ(util::line_height(*with_lh(css::fonts::lh::length{14})), (std::pair{10.0, 14.0}));
  const auto ws = styled([](css::style::style& s) {
    test::change_inh(s, [](auto& i) {
      i.mi_word_spacing = cbox::word_spacing_percent_plus_length{50, 1};
      i.mi_letter_spacing = cbox::letter_spacing_length{0.5};
    });
  });
  // The percentage is taken of the space width passed in, and the length is added after: 50
  // percent of 4 is 2, plus 1 is 3.
  EXPECT_EQ(util::word_spacing(*ws, 4), 3);
  EXPECT_EQ(util::letter_spacing(*ws), 0.5);
  EXPECT_EQ(util::word_spacing(*css::style::initial_style(), 4), 0);
  // Each form of word-spacing against a space 4 wide.
  const std::pair<cbox::word_spacing, double> spacings[] = {
      {cbox::word_spacing_length{2}, 2},
      {cbox::word_spacing_percent{25}, 1},
      {cbox::word_spacing_percent_plus_length{50, -1}, 1},
      {cbox::word_spacing_normal{}, 0},
  };
  for (const auto& [w, want] : spacings) {
    const auto st = styled([&](css::style::style& s) { test::change_inh(s, [&](auto& i) { i.mi_word_spacing = w; }); });
    // The variant's index tells which form of word-spacing failed, as the cases carry no name.
    EXPECT_EQ(util::word_spacing(*st, 4), want) << w.index();
  }
}

// The default content is an empty list of boxes, so a test that cares about the frame alone can
// leave it out. Members not named here keep their defaults.
box plain(double x, double y, double w, double h, box_content c = bc::boxes{}) {
  box b;
  b.box_x = x;
  b.box_y = y;
  b.box_w = w;
  b.box_h = h;
  b.box_content = std::move(c);
  return b;
}

// Nested boxes hold absolute page positions, not offsets from their parent, so a move has to reach
// the coordinates inside each kind of content. Moved by (5, 10), the outer box goes from (0, 120)
// to (5, 110) and its child from (10, 100) to (15, 90). A kind of content left out would stay
// behind its frame.
TEST(LayoutUtil, MovingBoxes) {
  const box inner = plain(10, 100, 50, 20);
  const box outer = plain(0, 120, 100, 60, bc::boxes{boxes(std::vector<box>{inner})});
  // No move: the very same payloads.
  const box same = move_box(outer, 0, 0);
  EXPECT_TRUE(std::get<bc::boxes>(same.box_content).children.same(std::get<bc::boxes>(outer.box_content).children));
  const box moved = move_box(outer, 5, 10);
  EXPECT_EQ(moved.box_x, 5);
  EXPECT_EQ(moved.box_y, 110);
  const box& moved_inner = std::get<bc::boxes>(moved.box_content).children->front();
  EXPECT_EQ(moved_inner.box_x, 15);
  EXPECT_EQ(moved_inner.box_y, 90);
  EXPECT_EQ(outer.box_x, 0) << "the original stays";

  // A table: rows with their baselines and the collapsed-border boxes.
  tablebox t;
  // The second member of a row is its baseline, a y coordinate kept apart from the row's box, so
  // it needs its own move: 45 - 3 is 42, while the box goes from 50 to 47.
  t.tbody = rowboxes(std::vector<rowbox>{{plain(0, 50, 10, 10), 45}});
  t.borders = list_of<border_boxes>(std::vector<border_boxes>{border_boxes(std::vector<border_box>{{1, 50, 10, 10, {}}})});
  const box table = move_box(plain(0, 50, 10, 10, bc::table{t}), 2, 3);
  const tablebox& mt = *std::get<bc::table>(table.box_content).grid;
  EXPECT_EQ(mt.tbody->front().row_base, 42);
  EXPECT_EQ(mt.tbody->front().row_content.box_y, 47);
  EXPECT_EQ(mt.borders->front()->front().border_box_x, 3);
  EXPECT_EQ(mt.borders->front()->front().border_box_y, 47);

  // A form-control place without a baseline carries nothing to move.
  const box fc = plain(0, 10, 5, 5, bc::form_control_placeholder{formcontrolbox{}});
  // The frame does move here, yet the content handle must still be the one fc holds, so no copy is
  // made for a payload without coordinates.
  const box fc_moved = move_box(fc, 1, 1);
  EXPECT_TRUE(std::get<bc::form_control_placeholder>(fc_moved.box_content)
                  .control.same(std::get<bc::form_control_placeholder>(fc.box_content).control));
  formcontrolbox with_base;
  // A baseline is an absolute y, so now the payload has to change with the frame: 8 - 1 is 7.
  with_base.formcontrolbox_base = 8;
  EXPECT_EQ(std::get<bc::form_control_placeholder>(
                move_box(plain(0, 10, 5, 5, bc::form_control_placeholder{with_base}), 1, 1).box_content)
                .control->formcontrolbox_base,
            7);

  // Lines: their x, baseline and the runs in them.
  linebox l;
  l.linebox_x = 3;
  l.linebox_base = 40;
  charsbox cb;
  cb.charsbox_x = 3;
  cb.charsbox_y = 40;
  l.linebox_content = spanboxes(spanbox_list{cb});
  // The line and the run inside it each keep their own x and y, so both are shifted: x goes from 3
  // to 4, and the baseline and the run's y from 40 to 38.
  const box para = move_box(plain(0, 50, 10, 10, bc::para{paraboxes(std::vector<parabox>{l})}), 1, 2);
  const linebox& ml = std::get<linebox>(std::get<bc::para>(para.box_content).items->front());
  EXPECT_EQ(ml.linebox_x, 4);
  EXPECT_EQ(ml.linebox_base, 38);
  EXPECT_EQ(std::get<charsbox>(ml.linebox_content->front()).charsbox_y, 38);

  // What a line nests: a span with its own runs, an atomic inline box, and
  // a float between lines; a list's items and its marker. The moved copies
  // change, the lists they came from stay as they were.
  nested_spanbox span;
  span.spanbox_y = 40;
  span.spanbox_base = 38;
  span.spanbox_content = spanboxes(spanbox_list{cb});
  linebox nl;
  nl.linebox_base = 40;
  // One run list mixes a span and a box, so the move has to handle each alternative and go down
  // into both.
  nl.linebox_content = spanboxes(spanbox_list{span, plain(5, 44, 4, 4)});
  const box item = plain(0, 50, 10, 10, bc::para{paraboxes(std::vector<parabox>{nl, plain(0, 30, 10, 5)})});
  listbox lb;
  lb.list_content = boxes(std::vector<box>{item});
  // The marker hangs to the left of the item, hence the negative x. It is stored beside the list's
  // content, not in it, and so is moved separately: -8 + 1 is -7.
  lb.markerbox = plain(-8, 50, 6, 10);
  const box list = plain(0, 50, 10, 10, bc::list{lb});
  const box ml2 = move_box(list, 1, 2);
  const listbox& mlb = *std::get<bc::list>(ml2.box_content).item;
  EXPECT_EQ(mlb.markerbox->box_x, -7);
  EXPECT_EQ(mlb.markerbox->box_y, 48);
  const paraboxes& items = std::get<bc::para>(mlb.list_content->front().box_content).items;
  const linebox& mnl = std::get<linebox>(items->front());
  const auto& mspan = std::get<nested_spanbox>(mnl.linebox_content->front());
  EXPECT_EQ(mspan.spanbox_y, 38);
  EXPECT_EQ(mspan.spanbox_base, 36);
  EXPECT_EQ(std::get<charsbox>(mspan.spanbox_content->front()).charsbox_x, 4);
  EXPECT_EQ(std::get<charsbox>(mspan.spanbox_content->front()).charsbox_y, 38);
  EXPECT_EQ(std::get<box>(mnl.linebox_content->back()).box_x, 6);
  EXPECT_EQ(std::get<box>(mnl.linebox_content->back()).box_y, 42);
  EXPECT_EQ(std::get<box>(items->back()).box_y, 28);
  // This reads the item as it was before it went into the list. A move that wrote through the
  // shared handles instead of copying would show 38 here, not 40.
  const linebox& kept = std::get<linebox>(std::get<bc::para>(item.box_content).items->front());
  EXPECT_EQ(std::get<nested_spanbox>(kept.linebox_content->front()).spanbox_y, 40) << "the original stays";
  EXPECT_EQ(std::get<charsbox>(span.spanbox_content->front()).charsbox_y, 40);
  EXPECT_EQ(lb.markerbox->box_y, 50);
  // Starts again from the unmoved list: the in-place form must land on the same value, nested
  // content included, that move_box returned for this step.
  box in_place = list;
  move_box_in_place(in_place, 1, 2);
  EXPECT_EQ(in_place, ml2);

  // Positioned blocks found inside a box move with it.
  abs_blocks ab(std::vector<abs_block>{
      {shared<prepack::block>{}, held<static_pos::static_pos>(std::make_shared<const static_pos::static_pos>(
                                   static_pos::static_pos{static_pos::static_pos_x::left, static_pos::static_pos_y::top,
                                                          10, 20}))}});
  // Static positions are absolute too, so (10, 20) becomes (11, 18). They live outside the box
  // tree, which is why the box and the list are passed and returned together.
  const auto [mb, mab] = move_box_with_abs(inner, ab, 1, 2);
  EXPECT_EQ(mab->front().pos.ptr()->x, 11);
  EXPECT_EQ(mab->front().pos.ptr()->y, 18);
  // A zero move hands back the very list it was given instead of an equal copy.
  EXPECT_TRUE(move_box_with_abs(inner, ab, 0, 0).second.same(ab));
}

// Trees an atomic inline may hold, each reaching one kind of content that
// moves: a line with a span, runs with extra pieces and a nested inline
// table; a list with its marker; flex lines; columns with a rule; an image
// and a form control with a baseline, under positioned boxes.
std::vector<box> inline_box_trees() {
  // Fractions such as 3.3 and 40.1 have no exact binary form, so adding the same moves in another
  // order or grouping can show up in the last bit of the result.
  charsbox run;
  run.charsbox_x = 3.3;
  run.charsbox_y = 40.1;
  run.charsbox_extra = charsbox_segments(charsbox_segment_list{charsbox_content{4.4, {}}, charsbox_content{5.5, {}}});
  tablebox t;
  t.tbody = rowboxes(std::vector<rowbox>{{plain(0.7, 50.3, 10, 10,
                                                bc::table_row{tablecellboxes(std::vector<tablecellbox>{
                                                    {0, 0, 0, 1, 1, plain(0.9, 49.9, 5, 5)}})}),
                                          45.1}});
  t.borders = list_of<border_boxes>(std::vector<border_boxes>{border_boxes(std::vector<border_box>{{1.1, 50.2, 10, 10, {}}})});
  nested_spanbox span;
  span.spanbox_x = 2.2;
  span.spanbox_y = 40.3;
  span.spanbox_base = 38.7;
  // A table inside a span inside a line makes the move go from runs back into box content, down to
  // the cells of a row.
  span.spanbox_content = spanboxes(spanbox_list{run, plain(6.1, 44.2, 4, 4, bc::table{t})});
  linebox line;
  line.linebox_x = 1.9;
  line.linebox_base = 40.6;
  line.linebox_content = spanboxes(spanbox_list{span, run});
  const box para = plain(0.3, 50.9, 10, 10, bc::para{paraboxes(std::vector<parabox>{line, plain(0.1, 30.2, 10, 5)})});

  listbox lb;
  lb.list_content = boxes(std::vector<box>{para});
  lb.markerbox = plain(-8.1, 50.7, 6, 10);
  flexlinebox fl;
  fl.flexlinebox_x = 0.6;
  fl.flexlinebox_y = 20.3;
  fl.flexlinebox_baseline = 15.1;
  fl.flexlinebox_items = boxes(std::vector<box>{para});
  columnbox col;
  col.column_x = 0.2;
  col.column_y = 70.1;
  col.column_content = boxes(std::vector<box>{plain(0.2, 70.1, 3, 3)});
  rulebox rule;
  rule.rulebox_pos = {4.1, 70.3};
  multicols mc;
  mc.columns = list_of<columnbox>(std::vector<columnbox>{col});
  mc.rules = list_of<rulebox>(std::vector<rulebox>{rule});
  imagebox img;
  // The image repeats the position of the box around it, 0.3 and 9.7, so the two have to move in
  // step or the picture would leave its frame.
  img.imagebox_pos = {0.3, 9.7};
  formcontrolbox fc;
  // The baseline gives the placeholder a coordinate to move; without one its payload would be left
  // untouched.
  fc.formcontrolbox_base = 8.3;
  const box image = plain(0.3, 9.7, 2, 2, bc::image{img});
  // This content has two parts, the wrapped content and the positioned boxes over it, and a move
  // must reach both.
  const box with_abs = plain(0, 12.1, 5, 5,
                             bc::with_abs{shared<box_content>(bc::boxes{boxes(std::vector<box>{image})}),
                                          boxes(std::vector<box>{plain(1.7, 3.1, 1, 1,
                                                                       bc::form_control_placeholder{fc})})});
  return {para,
          plain(0, 50.5, 10, 10, bc::list{lb}),
          plain(0, 20.3, 10, 10, bc::flex{flexbox(std::vector<flexlinebox>{fl})}),
          plain(0, 70.1, 10, 10, bc::columns{mc}),
          with_abs};
}

// Static positions are held records, which compare by identity.
std::vector<std::pair<double, double>> static_positions(const abs_blocks& list) {
  // Reads out x and y in list order, so lists with separate records at equal places compare equal.
  std::vector<std::pair<double, double>> out;
  for (const abs_block& a : *list) out.emplace_back(a.pos.ptr()->x, a.pos.ptr()->y);
  return out;
}

TEST(LayoutUtil, InlineBoxMovesWaitForTheSettle) {
  // Moves whose sum differs from their steps in the last bit, a move along
  // one axis (runs' extra pieces keep only their x), and no move at all.
  const std::vector<std::pair<double, double>> steps = {{0.1, 0.2}, {0, 0.7}, {0, 0}, {-0.3, 0}, {1e-9, -0.1}};
  const abs_blocks ab(std::vector<abs_block>{
      {shared<prepack::block>{}, held<static_pos::static_pos>(std::make_shared<const static_pos::static_pos>(
                                   static_pos::static_pos{static_pos::static_pos_x::left, static_pos::static_pos_y::top,
                                                          10.1, 20.3}))}});
  for (const box& tree : inline_box_trees()) {
    // The way before: each move made at once, the whole tree copied each time.
    box eager = tree;
    abs_blocks eager_ab = ab;
    // The call returns its pair before tie overwrites either variable, so each step starts from
    // the rounded result of the step before it.
    for (const auto& [dx, dy] : steps) std::tie(eager, eager_ab) = move_box_with_abs(eager, eager_ab, dx, dy);

    // The last member starts empty: no move is pending yet.
    proto_spanbox p = proto_spanbox_alt::proto_inline_box{tree, ab, {}};
    // A span's items are shared: they move by copy, the box inside too.
    proto_spanbox_alt::proto_spanbox span;
    // The list takes a copy of p, so p and in_span go through the same steps independently below.
    span.children = proto_spanboxes(std::vector<proto_spanbox>{p});
    proto_spanbox in_span = span;
    for (const auto& [dx, dy] : steps) {
      move_proto_spanbox_in_place(p, dx, dy);
      move_proto_spanbox_in_place(in_span, dx, dy);
    }
    // This refers into p, so settling it changes p's own box. The one taken out of the span next
    // is a separate copy, used for reading.
    auto& ib = std::get<proto_spanbox_alt::proto_inline_box>(p);
    auto ib_in_span = std::get<proto_spanbox_alt::proto_inline_box>(
        std::get<proto_spanbox_alt::proto_spanbox>(in_span).children->front());
    for (const auto* moved : {&ib, &ib_in_span}) {
      // Frame and static positions are already up to date before the settle, and exact equality
      // means they took the steps one by one like the eager copy.
      EXPECT_EQ(moved->box.box_x, eager.box_x);
      EXPECT_EQ(moved->box.box_y, eager.box_y);
      EXPECT_EQ(static_positions(moved->abs_blocks), static_positions(eager_ab));
      EXPECT_EQ(moved->box.box_content, tree.box_content) << "the content is not copied before it is settled";
    }
    EXPECT_EQ(ib.box, ib_in_span.box);
    // Both routes must record the same pending moves, or the settled content would depend on
    // whether the box sat in a span.
    EXPECT_EQ(ib.pending, ib_in_span.pending);
    // The settled content has to match the eager tree to the last bit, which adding up the steps
    // first would not ensure.
    settle_inline_box(ib);
    // The pending steps are used up by the settle; if they stayed, the second call below would
    // move the content again.
    EXPECT_TRUE(ib.pending.empty());
    EXPECT_EQ(ib.box, eager);
    // Proves that the steps reached something inside the tree. Without this, a tree whose content
    // ignores moves would pass unnoticed.
    EXPECT_NE(ib.box.box_content, tree.box_content);
    // Settled twice, it stays.
    settle_inline_box(ib);
    EXPECT_EQ(ib.box, eager);
  }
}

// The edge comes from the line, not the paragraph box around it: the line runs from 20 to 120, the
// box from 10 to 210. Left to right gives 20, right to left 20 + 100. The float ahead of the
// paragraph lends no edge, and a list with nothing but the float has none. An image has no lines,
// so its own box counts: 30 + 10 is 40.
TEST(LayoutUtil, MarkerStartEdge) {
  linebox l;
  l.linebox_x = 20;
  l.linebox_w = 100;
  const box para = plain(10, 100, 200, 20, bc::para{paraboxes(std::vector<parabox>{l})});
  const box floated_box = [] {
    box b = plain(0, 100, 5, 5);
    b.box_style = styled([](css::style::style& s) { s.float_placement = cbox::float_placement_left{}; });
    return b;
  }();
  const boxes list(std::vector<box>{floated_box, para});
  EXPECT_EQ(marker_start_edge(cbox::direction::ltr, list), 20);
  EXPECT_EQ(marker_start_edge(cbox::direction::rtl, list), 120);
  EXPECT_EQ(marker_start_edge(cbox::direction::ltr, boxes(std::vector<box>{floated_box})), std::nullopt);
  const box image_box = plain(30, 100, 10, 10, bc::image{imagebox{}});
  EXPECT_EQ(marker_start_edge(cbox::direction::rtl, boxes(std::vector<box>{image_box})), 40);
}

TEST(LayoutUtil, FragmentHeights) {
  used_style::used_style u;
  u.used_height = 100;
  // The 40 is the height that earlier fragments took, which the checks below add to the height of
  // the current one.
  const prepack::element_type cont = prepack::element_type_alt::remaining{prepack::prev_frag_size{40, 0}};
  // 40 + 59.99995 is just short of 100 and still counts as reached, while 99.9 does not. Without
  // the tolerance, rounding in the sums could keep a finished block open.
  EXPECT_TRUE(height_limit_reached(cont, u, 59.99995));
  EXPECT_FALSE(height_limit_reached(cont, u, 59.9));
  used_style::used_style limited;
  // The minimum lies above the maximum, and the minimum wins, so the limit is 95: 40 + 55 reaches
  // it, 40 + 54 does not.
  limited.used_max_height = 90;
  limited.used_min_height = 95;
  EXPECT_TRUE(height_limit_reached(cont, limited, 55));
  EXPECT_FALSE(height_limit_reached(cont, limited, 54));

  used_style::used_style fifty;
  fifty.used_height = 50;
  // The used height of 50 takes the place of the 10 passed in. As 80 is already spent, the rest
  // would be -30 and is held at 0.
  EXPECT_EQ(remaining_height(fifty, 10, 80), 0);
  // Without a used height the 200 passed in is first limited to 95, then the 40 already spent
  // comes off, leaving 55.
  EXPECT_EQ(remaining_height(limited, 200, 40), 55);
  EXPECT_EQ(clamp_used_height(limited, 10), 95);
  EXPECT_EQ(clamp_used_height(fifty, 10), 50);
  EXPECT_EQ(resolve_height(30, 10, 0, 40), 40);
  EXPECT_EQ(resolve_height({}, 10, 20, 40), 20);
  EXPECT_EQ(resolve_height({}, {}, 20, 40), 40);

  EXPECT_EQ(prev_frags_height(cont), 40);
  EXPECT_TRUE(is_unsized_fragment(prepack::element_type_alt::original_frag{}));
  // A continuation that records no previous size counts as unsized; cont, which records 40, does
  // not.
  EXPECT_TRUE(is_unsized_fragment(prepack::element_type_alt::remaining{}));
  EXPECT_FALSE(is_unsized_fragment(cont));
  // A repeating element starts like a first fragment without being the original, so the two
  // predicates cannot replace each other.
  EXPECT_TRUE(is_starting(prepack::element_type_alt::repeating{}));
  EXPECT_FALSE(is_original(prepack::element_type_alt::repeating{}));
}

TEST(LayoutUtil, FormattingContexts) {
  // Hides the box-building helper of the same name for the rest of this test.
  const auto plain = css::style::initial_style();
  const auto forced = styled([](css::style::style& s) { test::change_uninh(s, [](auto& u) { u.mu_force_fc = true; }); });
  const auto multicol = styled([](css::style::style& s) {
    test::change_multicol(s, [](auto& m) { m.multicol_column_count = cbox::column_count_number{2}; });
  });
  const auto fixed = styled([](css::style::style& s) { s.width = cbox::width_length{10}; });
  struct fc_case {
    const char* what;
    content_kind k;
    // Points at one of the style pointers above, hence the double dereference in the loop.
    const css::style::style_ptr* s;
    bool hr;
    bool fc, fc_any, shrinks;
  };
  // The wider test adds content such as images, form controls, svg and hr to what the narrow one
  // accepts. Shrinking is a separate answer: a table and a flex row have a context but do not
  // shrink, and an image stops shrinking once its width is fixed. A column count matters for
  // blocks but not for a paragraph.
  const fc_case cases[] = {
      {"plain blocks", content_kind::blocks, &plain, false, false, false, false},
      {"table", content_kind::computed_table, &plain, false, true, true, false},
      {"forced", content_kind::para, &forced, false, true, true, true},
      {"multi-column blocks", content_kind::blocks, &multicol, false, true, true, true},
      {"multi-column paragraph", content_kind::para, &multicol, false, false, false, false},
      {"image", content_kind::image, &plain, false, false, true, true},
      {"image of fixed width", content_kind::image, &fixed, false, false, true, false},
      {"form control", content_kind::form_control, &plain, false, false, true, false},
      {"hr", content_kind::blocks, &plain, true, false, true, true},
      {"flex row", content_kind::flex_row, &plain, false, true, true, false},
      {"svg", content_kind::svg, &plain, false, false, true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(establishes_fc(c.k, **c.s), c.fc) << c.what;
    EXPECT_EQ(establishes_fc_any(c.k, **c.s, c.hr), c.fc_any) << c.what;
    EXPECT_EQ(shrinks_beside_floats(c.k, **c.s, c.hr), c.shrinks) << c.what;
  }
}

TEST(LayoutUtil, ReducedAreaClearsTheFlag) {
  page_info before;
  page_info after;
  after.flags.max_page_area = true;
  after.flags.last_column = true;  // set by the packer; the flags come from before
  const areas::areas full = areas::from_area(areas::area{100, 0, 0, 50});
  EXPECT_TRUE(note_reduced_area(full, full, before, after).flags.max_page_area);
  EXPECT_FALSE(note_reduced_area(full, full, before, after).flags.last_column);
  // The flag is lost when the area's top drops from 100 to 90, and in the next check when the area
  // starts at 10 instead of 0, so a cut in either direction counts as a reduction.
  EXPECT_FALSE(note_reduced_area(full, areas::set_top(full, 90), before, after).flags.max_page_area);
  EXPECT_FALSE(
      note_reduced_area(full, areas::areas{full.container, {{100, 0, 10, 50}}, 0}, before, after).flags.max_page_area);
}

// Block packing reads the state uncopied where the block leaves the counter
// alone, so the answer "unchanged" must hold exactly where the copying form
// gives back an equal state, and "changed" carry the counter.
TEST(LayoutUtil, FootnoteCounterReset) {
  namespace bc = prepack::bcontent_alt;
  const auto resets = [](std::vector<std::pair<std::string, std::int64_t>> r) {
    return styled([&](css::style::style& s) { test::change_uninh(s, [&](auto& u) { u.mu_counter_reset = r; }); });
  };
  struct reset_case {
    const char* what;
    css::style::style_ptr style;
    prepack::element_type type;
    std::int64_t before;
    std::optional<std::int64_t> after;  // none: the state as it was
  };
  // A reset to the value already held counts as no change, so it expects none, just like a reset
  // of some other counter. With two footnote entries the later one, 7, decides.
  const reset_case cases[] = {
      {"no reset", css::style::initial_style(), prepack::element_type_alt::original{}, 4, std::nullopt},
      {"another counter", resets({{"chapter", 1}}), prepack::element_type_alt::original{}, 4, std::nullopt},
      {"reset to a new value", resets({{"footnote", 1}}), prepack::element_type_alt::original{}, 4, 1},
      {"reset to the value it has", resets({{"footnote", 4}}), prepack::element_type_alt::original{}, 4, std::nullopt},
      {"the last entry wins", resets({{"footnote", 2}, {"footnote", 7}}), prepack::element_type_alt::original{}, 4, 7},
      {"a continuation resets nothing", resets({{"footnote", 1}}), prepack::element_type_alt::remaining{}, 4,
       std::nullopt},
  };
  for (const auto& c : cases) {
    general g;
    g.footnote_counter = c.before;
    page_info pi;
    pi.general = shared<general>(std::move(g));
    // In this test bc names the content kinds of blocks before packing, not those of packed boxes
    // as elsewhere in the file.
    const prepack::block b{bc::blocks{}, c.style, {}, c.type};
    const std::optional<page_info> changed = reset_footnote_counter_if(b, pi);
    const page_info copied = reset_footnote_counter(b, pi);
    // This has to stop the test on a mismatch, since the expected value is dereferenced below
    // whenever a change is reported.
    ASSERT_EQ(changed.has_value(), c.after.has_value()) << c.what;
    EXPECT_EQ(copied.general->footnote_counter, c.after.value_or(c.before)) << c.what;
    if (changed) EXPECT_EQ(changed->general->footnote_counter, *c.after) << c.what;
    else EXPECT_TRUE(copied.general.same(pi.general)) << c.what;
    // Neither form may write through the shared state: the caller's counter keeps its value even
    // when a reset took place.
    EXPECT_EQ(pi.general->footnote_counter, c.before) << c.what;
  }
}

}  // namespace
}  // namespace zelvar::pack::util
