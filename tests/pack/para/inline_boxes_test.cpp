// Inline-level and out-of-flow blocks met in a paragraph's lines, laid out
// by block layout: an inline block takes its margin box's room in the line
// and lifts the line to its last baseline; a side float is placed at once
// and the lines beside it get narrower; a positioned block waits for the
// page at the place it was met.
#include "pack/block/records.h"  // first: see there
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../block/style_fixture.h"
#include "../stage_fixture.h"
#include "base/rlist.h"
#include "pack/block/static_pos.h"
#include "pack/knuth/eval_inline.h"
#include "para_fixture.h"

namespace zelvar::pack::para_main {
namespace {

using namespace zelvar::test::para;
namespace rs = block::bcontent_res_alt;
namespace bx = box_content_alt;
namespace it = zelvar::test::items;

// The bench with block layout behind evaluation and out-of-flow placement,
// as the product has them; text stays as measured by hand.
struct layout_bench : bench {
  layout_bench() {
    sv.scan.eval = [](const k::eval_in& in, const page_info& pi, const k::items& rest) {
      const k::knuth& item = rest.head();
      const k::items after = rest.tail();
      if (const auto* ib = k::box_as<k::box_alt::inline_block>(item)) {
        k::eval_out r = k::eval_inline_block(in, pi, *ib, after);
        return line_scan::eval_result{{std::move(r.item), std::move(r.pi)}, std::nullopt};
      }
      return line_scan::eval_result{{item, std::nullopt}, std::nullopt};
    };
    sv.scan.place_outflow = line_scan::product_place_outflow;
  }
};

template <class F>
k::knuth block_item(prepack::bcontent content, F&& change) {
  auto s = test::styled([&](css::style::style& st) {
    st.display.kind = css::box::display_kind::inline_block;
    change(st);
  });
  prepack::block b{std::move(content), s};
  return k::make_box(k::box_alt::inline_block{0, shared<prepack::block>(b), style_ref(css::style::style_ptr(s)), {}});
}

void size(css::style::style& s, double w, double h) {
  s.width = css::box::width_length{w};
  s.height = css::box::width_length{h};
}

std::vector<k::knuth> words_around(const k::knuth& item, int before, int after) {
  std::vector<k::knuth> v;
  for (int i = 0; i < before; ++i) v.insert(v.end(), {it::word("aaaaa"), it::glue()});
  v.push_back(item);
  for (int i = 0; i < after; ++i) v.insert(v.end(), {it::glue(), it::word("bbbbb")});
  v.push_back(it::forced(css::text::zelvar_forced_breaks::short_));
  return v;
}

struct packed_lines {
  std::vector<linebox> lines;
  std::vector<box> floats;
  page_info pi;
};
packed_lines pack(const std::vector<k::knuth>& items, double width) {
  layout_bench b;
  const auto r = pack_para_with(b.sv, *para_style(), used_style::zero_used_style(), {}, std::nullopt, para_of(items),
                                page(width), area(width, 500));
  packed_lines out{{}, {}, r.pi};
  for (const parabox& p : *std::get<bx::para>(std::get<rs::packed_main>(r.res).content).items) {
    if (const auto* l = std::get_if<linebox>(&p)) out.lines.push_back(*l);
    if (const auto* f = std::get_if<box>(&p)) out.floats.push_back(*f);
  }
  return out;
}

const box& inline_box_of(const linebox& l) {
  for (const spanbox& s : *l.linebox_content)
    if (const auto* b = std::get_if<box>(&s)) return *b;
  throw std::runtime_error("no inline box in the line");
}

// 40 x 24 with margins 5 and 7: 52 of the line. Its one line's baseline
// lies 12 below its top, 12 above its bottom.
k::knuth margined_block(prepack::bcontent content = prepack::bcontent_alt::para{prepack::para{}}) {
  return block_item(std::move(content), [](css::style::style& s) {
    size(s, 40, 24);
    s.margin_left = css::box::margin_length{5};
    s.margin_right = css::box::margin_length{7};
  });
}

// The same block holding its paragraph and, after it, a positioned block
// that takes no room in it.
k::knuth margined_block_with_abs() {
  const auto absolute = test::styled([](css::style::style& s) {
    size(s, 10, 10);
    s.position = css::box::position_absolute{};
  });
  std::vector<prepack::block> kids{
      prepack::block{prepack::bcontent_alt::para{prepack::para{}}, css::style::initial_style()},
      prepack::block{prepack::bcontent_alt::blocks{}, absolute}};
  return margined_block(prepack::bcontent_alt::blocks{prepack::blocks(std::move(kids))});
}

TEST(InlineBoxes, AnInlineBlockLiftsItsLineToItsLastBaselineAndKeepsItsMargins) {
  const test::with_stages paras(test::one_line_paras);
  const k::knuth ib = margined_block();
  const packed_lines r = pack(words_around(ib, 1, 1), 200);
  ASSERT_EQ(r.lines.size(), 1u);
  const linebox& l = r.lines[0];
  // The strut alone sets the baseline 9 below the line's top; the block's
  // 12 above the baseline set it 12 below, and its 12 below the baseline
  // make the line 24 high.
  EXPECT_DOUBLE_EQ(l.linebox_base, 988);
  const box& b = inline_box_of(l);
  EXPECT_DOUBLE_EQ(b.box_y, 1000);
  EXPECT_DOUBLE_EQ(b.box_h, 24);
  EXPECT_DOUBLE_EQ(b.box_w, 40);
  // After a 25pt word and a 3pt space, behind its 5pt margin.
  EXPECT_DOUBLE_EQ(b.box_x, 33);
  // Its margin box's 52 between the two words and their spaces.
  EXPECT_DOUBLE_EQ(l.linebox_w, 25 + 3 + 52 + 3 + 25);
}

// Inside inline elements the box is set as at the line's top level: the
// spans' children, which the spans share, are finished on copies of their
// own, moved down to the baseline like the line's own boxes, and the
// positioned block met inside it waits for the page all the same.
TEST(InlineBoxes, AnInlineBlockInsideInlineElementsIsSetAsOutsideThem) {
  const test::with_stages paras(test::one_line_paras);
  const k::knuth ib = margined_block_with_abs();
  // The inline box of a list of boxes, found through the spans around it.
  const auto find = [](const auto& self, const spanbox_list& boxes) -> const box* {
    for (const spanbox& s : boxes) {
      if (const auto* b = std::get_if<box>(&s)) return b;
      if (const auto* n = std::get_if<nested_spanbox>(&s))
        if (const box* b = self(self, *n->spanbox_content)) return b;
    }
    return nullptr;
  };
  for (int depth : {0, 1, 2}) {
    SCOPED_TRACE(depth);
    std::vector<k::knuth> v{it::word("aaaaa"), it::glue()};
    for (int i = 0; i < depth; ++i) v.push_back(it::open());
    v.push_back(ib);
    for (int i = 0; i < depth; ++i) v.push_back(it::close());
    v.insert(v.end(), {it::glue(), it::word("bbbbb"), it::forced(css::text::zelvar_forced_breaks::short_)});
    const packed_lines r = pack(v, 200);
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_DOUBLE_EQ(r.lines[0].linebox_base, 988);
    const box* b = find(find, *r.lines[0].linebox_content);
    ASSERT_NE(b, nullptr);
    EXPECT_DOUBLE_EQ(b->box_y, 1000);
    EXPECT_DOUBLE_EQ(b->box_h, 24);
    EXPECT_DOUBLE_EQ(b->box_x, 33);
    const std::vector<abs_block> waiting = rlist::to_list(r.pi.accum->abs_blocks);
    ASSERT_EQ(waiting.size(), 1u);
    // At the block's content edge, below its 16pt paragraph, whatever
    // spans it sits in.
    EXPECT_DOUBLE_EQ(waiting[0].pos.ptr()->x, 33);
    EXPECT_DOUBLE_EQ(waiting[0].pos.ptr()->y, 984);
  }
}

// A 40 x 30 float met at the start of a paragraph in a 100pt measure:
// two words (53pt) to a line beside it, down to the line that still
// overlaps its bottom (976 to 964, the float ends at 970), then three.
TEST(InlineBoxes, ASideFloatIsPlacedAtOnceAndTheLinesWrapAroundIt) {
  const struct {
    const char* name;
    css::box::float_placement side;
    double float_x, beside_x;
  } rows[] = {
      {"left", css::box::float_placement_left{}, 0, 40},
      {"right", css::box::float_placement_right{}, 60, 0},
  };
  for (const auto& c : rows) {
    SCOPED_TRACE(c.name);
    const k::knuth f = block_item(prepack::bcontent_alt::blocks{}, [&](css::style::style& s) {
      size(s, 40, 30);
      s.float_placement = c.side;
    });
    const packed_lines r = pack(words_around(f, 0, 11), 100);
    ASSERT_EQ(r.floats.size(), 1u);
    EXPECT_DOUBLE_EQ(r.floats[0].box_x, c.float_x);
    EXPECT_DOUBLE_EQ(r.floats[0].box_y, 1000);
    EXPECT_DOUBLE_EQ(r.floats[0].box_w, 40);
    ASSERT_EQ(r.lines.size(), 5u);
    const double widths[] = {53, 53, 53, 81, 53};
    for (std::size_t i = 0; i < r.lines.size(); ++i) {
      EXPECT_DOUBLE_EQ(r.lines[i].linebox_w, widths[i]) << i;
      EXPECT_DOUBLE_EQ(r.lines[i].linebox_x, i < 3 ? c.beside_x : 0) << i;
      EXPECT_DOUBLE_EQ(r.lines[i].linebox_base, 991 - 12 * static_cast<double>(i)) << i;
    }
  }
}

// A positioned block inside a line waits for the page with its static
// position where it was met: after "aaaaa " at the line's top.
TEST(InlineBoxes, APositionedBlockWaitsForThePageWhereItWasMet) {
  const k::knuth a = block_item(prepack::bcontent_alt::blocks{}, [](css::style::style& s) {
    size(s, 40, 30);
    s.position = css::box::position_absolute{};
  });
  const packed_lines r = pack(words_around(a, 1, 1), 200);
  ASSERT_EQ(r.lines.size(), 1u);
  const std::vector<abs_block> waiting = rlist::to_list(r.pi.accum->abs_blocks);
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_DOUBLE_EQ(waiting[0].pos.ptr()->x, 28);
  EXPECT_DOUBLE_EQ(waiting[0].pos.ptr()->y, 1000);
  // It takes no room in the line: two words and two spaces.
  EXPECT_DOUBLE_EQ(r.lines[0].linebox_w, 56);
}

// Line by line, by either method: beside two 40 x 30 right floats met
// after the first line no 40 point float fits a third time, and the
// breaker hands back the two placed, with no line. The packing takes them
// with the page state and areas they leave, and the element open over the
// first line's break stays open: below them the third float and the lines
// beside it start where the first two left the room, still inside it.
TEST(InlineBoxes, FloatsFoundWithoutALineLeaveTheirRoomAndTheOpenElement) {
  const auto s = para_style();
  const auto w = [](char c) { return it::word(std::string(5, c), 5); };
  const auto sp = [] { return it::glue(3, 1.5, 1); };
  const k::knuth f = block_item(prepack::bcontent_alt::blocks{}, [](css::style::style& st) {
    size(st, 40, 30);
    st.float_placement = css::box::float_placement_right{};
  });
  const std::vector<k::knuth> v{w('a'), sp(), open_in(s), w('b'), sp(), w('c'), sp(), f, f, f,
                                w('d'), sp(), w('e'), sp(), w('g'), it::close(), sp(), w('h'),
                                it::forced(css::text::zelvar_forced_breaks::short_)};
  const std::vector<std::string> want{"aaaaa[bbbbbccccc] at 0,991 w 82",
                                      "float at 60,988",
                                      "float at 20,988",
                                      "float at 60,958",
                                      "[dddddeeeee] at 0,949 w 53",
                                      "[ggggg]hhhhh at 0,937 w 53"};
  const para_setting ps{std::nullopt, s, used_style::zero_used_style(), std::nullopt, strut, {}};
  for (const named_method& m : line_by_line_methods(*s)) {
    SCOPED_TRACE(m.name);
    layout_bench b;
    const lines_in in{m.method, std::nullopt, 1, false, {}, k::from_vector(v), {}};
    const page_info start = page(100);
    const lines_out r = pack_lines(b.sv, ps, in, start, area(100, 500));
    std::vector<std::string> got;
    for (const parabox& pb : r.boxes) {
      std::ostringstream o;
      if (const auto* l = std::get_if<linebox>(&pb))
        o << bracketed(l->linebox_content) << " at " << l->linebox_x << ',' << l->linebox_base << " w " << l->linebox_w;
      else if (const auto* x = std::get_if<box>(&pb))
        o << "float at " << x->box_x << ',' << x->box_y;
      got.push_back(o.str());
    }
    EXPECT_EQ(got, want);
    EXPECT_TRUE(r.open_tags.empty());
    EXPECT_EQ(&*r.pi.general, &*start.general) << "the lines go on in the page state the floats leave";
  }
}

}  // namespace
}  // namespace zelvar::pack::para_main
