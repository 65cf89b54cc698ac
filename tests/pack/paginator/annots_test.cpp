/*
 * Checks how link, note and form control annotations are collected, merged and placed on a
 * finished page. Collectors come from make_annots0, are joined by merge_annots0 and are opened
 * again with split_annots0 so that their lists can be inspected. Text markup merging and form
 * control turning are then tested on their own, with small builders supplying the input. The last
 * test sends a flow collector and a margin collector through page_annots, which combines scaling
 * and turning.
 */
#include "pack/paginator/annots.h"

#include <gtest/gtest.h>

#include "small_doc.h"

#include "css/select/selector.h"
#include "support/raised.h"

namespace zelvar::pack::annots {
namespace {

namespace ua = zelvar::user_annot;
using annot_common::annot_rotation;

// Each test gets its own document and a div p. element() and before() both build on p and differ
// only in the kind of origin, so a merge that looked at the element alone would wrongly join the
// two.
struct fixture : ::testing::Test {
  dom::document_ref doc = test::small_doc();
  dom::element_ref p = dom::new_element(doc, xml::element{xmlname::xmlname_html_div, {}, {}});

  prepack::element_info element() const { return prepack::element_info_alt::element{prepack::element_key{p}}; }
  prepack::element_info before() const {
    prepack::pseudo_element_info info;
    info.pseudo_element_name = css::selector::pseudo_element::before;
    info.pseudo_element_parent = prepack::element_key{p};
    return prepack::element_info_alt::pseudo_element{info};
  }
  // The y coordinate doubles as a name: tests read it back from the box to tell which annotation
  // of the input survived. Without markup the annotation type keeps its default.
  static ua::user_annot annot(bool markup, prepack::element_info origin, double y) {
    ua::user_annot u;
    if (markup) u.user_annot_spec.user_annot_type = ua::type_alt::user_annot_text_markup{};
    u.user_annot_box = {{10, y}, {50, 12}};
    u.user_annot_origin = std::move(origin);
    return u;
  }
};

forms::form_control control(util::pos pos, util::size size) {
  forms::form_control f;
  f.form_control_pos = pos;
  f.form_control_size = size;
  return f;
}

// Only x varies, so it identifies a link after merging, while y 100 and size 20 by 10 give round
// numbers when halved.
link0 link_at(double x) {
  link0 l;
  l.link0_pos = {x, 100};
  l.link0_size = {20, 10};
  return l;
}

// The empty collector must be neutral on either side, and a merge must keep the left links before
// the right ones: 1 from a, then 2 and 3 from b.
TEST(Annots, EmptyCollectorAndMerging) {
  EXPECT_EQ(make_annots0({}, {}, {}, {}), empty_annots());
  const accum_annots a = make_annots0({link_at(1)}, {}, {}, {control({0, 0}, {1, 1})});
  const accum_annots b = make_annots0({link_at(2), link_at(3)}, {}, {}, {});
  EXPECT_EQ(merge_annots0(empty_annots(), a), a);
  EXPECT_EQ(merge_annots0(a, empty_annots()), a);
  const annot_lists ab = split_annots0(merge_annots0(a, b));
  ASSERT_EQ(ab.acc_links.size(), 3u);
  EXPECT_EQ(ab.acc_links[0].link0_pos.x, 1);
  EXPECT_EQ(ab.acc_links[2].link0_pos.x, 3);
  EXPECT_EQ(ab.acc_form_controls.size(), 1u);
  // A list empty on A's side still takes B's.
  const annot_lists cb =
      split_annots0(merge_annots0(make_annots0({}, {}, {}, {control({5, 6}, {1, 1})}), b));
  ASSERT_EQ(cb.acc_links.size(), 2u);
  EXPECT_EQ(cb.acc_links[0].link0_pos.x, 2);
  EXPECT_EQ(cb.acc_links[1].link0_pos.x, 3);
  ASSERT_EQ(cb.acc_form_controls.size(), 1u);
  EXPECT_EQ(cb.acc_form_controls[0].form_control_pos, (util::pos{5, 6}));
  EXPECT_EQ(finish_annots(empty_annots()), packed_page_annots0{});
}

// Merging is by origin and need not be between neighbours. The pieces at y 1, 3 and 5 become one
// annotation that stays at the first piece's place, with the other two boxes listed in it in walk
// order. Notes stay separate even on the same element, so six inputs give four results.
TEST_F(fixture, TextMarkupPiecesOfOneElementMerge) {
  // A highlight wrapping over three lines, two notes on the same element and
  // a highlight on its ::before.
  const std::vector<ua::user_annot> walk = {annot(false, element(), 0),  annot(true, element(), 1),
                                            annot(true, before(), 2),    annot(true, element(), 3),
                                            annot(false, element(), 4), annot(true, element(), 5)};
  const auto merged = merge_user_annots(walk);
  ASSERT_EQ(merged.size(), 4u);
  EXPECT_EQ(merged[0].user_annot_box.pos.y, 0);
  EXPECT_EQ(merged[1].user_annot_box.pos.y, 1);
  EXPECT_EQ(merged[1].user_annot_boxes,
            (std::vector<ua::user_annot_box>{walk[3].user_annot_box, walk[5].user_annot_box}));
  EXPECT_EQ(merged[2].user_annot_box.pos.y, 2);
  EXPECT_TRUE(merged[2].user_annot_boxes.empty());
  EXPECT_EQ(merged[3].user_annot_box.pos.y, 4);
  // Fewer than two pass through.
  EXPECT_EQ(merge_user_annots({walk[1]}), std::vector<ua::user_annot>{walk[1]});
}

TEST(Annots, FormControlsTurnBackIntoThePaperFrame) {
  const areas::area media{800, 0, 0, 600};  // Ct 800, Cr 600
  struct turn_case {
    int r;
    util::pos pos;
    util::size size;
    annot_rotation rotation;
  };
  // The control starts at x 100, y 700, with width 40 and height 20. One turn gives x = y - height
  // = 680 and y = Ct - x = 700; two give 460 and 120; three give -100 and 140. Odd turns swap
  // width and height.
  const turn_case cases[] = {
      {0, {100, 700}, {40, 20}, annot_rotation::annot_rotate_0},
      {1, {700 - 20, 800 - 100}, {20, 40}, annot_rotation::annot_rotate_90_cw},
      {2, {600 - 100 - 40, 800 - 700 + 20}, {40, 20}, annot_rotation::annot_rotate_180},
      {3, {600 - 700, 100 + 40}, {20, 40}, annot_rotation::annot_rotate_270_cw},
  };
  for (const auto& c : cases) {
    const forms::form_control f = rotate_form_control(c.r, media, control({100, 700}, {40, 20}));
    EXPECT_EQ(f.form_control_pos, c.pos) << c.r;
    EXPECT_EQ(f.form_control_size, c.size) << c.r;
    EXPECT_EQ(f.form_control_rotation, c.rotation) << c.r;
  }
  // A control anchored to the margin box comes back unchanged, even for a nonzero turn.
  forms::form_control in_margin = control({1, 2}, {3, 4});
  in_margin.form_control_anchor_location = links::link_anchor_location::link_anchor_margin_box;
  EXPECT_EQ(rotate_form_control(1, media, in_margin), in_margin);
  // A control that already carries a turn is refused with an error, so turning must happen once
  // per control.
  const forms::form_control turned = rotate_form_control(1, media, control({1, 2}, {3, 4}));
  EXPECT_EQ(test_support::raised_by([&] { rotate_form_control(1, media, turned); }),
            "rotate_form_control: already rotated");
}

TEST_F(fixture, PageAnnotationsScaleFlowAndMarginsApart) {
  link0 l = link_at(40);
  l.link0_quad_ccw = annot_common::annot_quad{{{0, 0}, {20, 0}, {20, 10}, {0, 10}}};
  ua::user_annot u = annot(false, element(), 0);
  // The last two entries are the translation, which has to shrink along with the scale part.
  u.user_annot_matrix = {1, 0, 0, 1, 30, 60};
  const accum_annots flow = make_annots0({l}, {}, {u}, {control({100, 200}, {40, 20})});
  const accum_annots margins = make_annots0({link_at(40)}, {}, {}, {});
  const areas::area media{800, 0, 0, 600};

  // The flow is scaled back when the page shrinks, the margin boxes only when
  // they shrink too; the flow's controls turn back whether or not it shrank.
  struct page_case {
    // The shrink factor is a divisor: 2.0 takes the flow link from 40, 100 to 20, 50. With no
    // value nothing is scaled.
    std::optional<double> shrink;
    bool shrink_margin_boxes;
    int turns;
    util::pos flow_link, margin_link;
    annot_rotation rotation;
  };
  const page_case cases[] = {
      {2.0, false, 0, {20, 50}, {40, 100}, annot_rotation::annot_rotate_0},
      {2.0, true, 1, {20, 50}, {20, 50}, annot_rotation::annot_rotate_90_cw},
      {std::nullopt, false, 1, {40, 100}, {40, 100}, annot_rotation::annot_rotate_90_cw},
      {std::nullopt, false, 0, {40, 100}, {40, 100}, annot_rotation::annot_rotate_0},
  };
  for (const auto& c : cases) {
    const std::string what = (c.shrink ? std::to_string(*c.shrink) : "none") + " " +
                             std::to_string(c.shrink_margin_boxes) + " " + std::to_string(c.turns);
    const packed_page_annots0 p = page_annots(flow, margins, c.shrink, c.shrink_margin_boxes, c.turns, media);
    // Flow links come before margin links, which the indexes below rely on. The margins hold no
    // form control, so the front one is the flow's.
    ASSERT_EQ(p.links->size(), 2u) << what;
    EXPECT_EQ((*p.links)[0].link0_pos, c.flow_link) << what;
    EXPECT_EQ((*p.links)[1].link0_pos, c.margin_link) << what;
    EXPECT_EQ(p.form_controls->front().ptr()->form_control_rotation, c.rotation) << what;
  }

  // Halving reaches the link's size and quadrilateral, the note's matrix and
  // the control's place and scale.
  const packed_page_annots0 p = page_annots(flow, margins, 2.0, false, 0, media);
  EXPECT_EQ((*p.links)[0].link0_size, (util::size{10, 5}));
  // Corner 2 is the one at 20, 10, where both coordinates are nonzero, so a factor missed on
  // either axis would show.
  EXPECT_EQ((*(*p.links)[0].link0_quad_ccw)[2], (annot_common::annot_point{10, 5}));
  const auto& m = p.user_annots->front().ptr()->user_annot_matrix;
  EXPECT_EQ(m, (matrix::matrix{0.5, 0, 0, 0.5, 15, 30}));
  const auto& f = *p.form_controls->front().ptr();
  EXPECT_EQ(f.form_control_pos, (util::pos{50, 100}));
  // The control records the reciprocal of the shrink factor, 1 / 2.0.
  EXPECT_EQ(f.form_control_shrink_to_fit_scale, 0.5);
}

}  // namespace
}  // namespace zelvar::pack::annots
