/*
 * Checks which inline content counts as taking no room along the line. Small helpers build styles
 * and nested spans, a table runs is_zero_size over them with and without its flex flag, and a last
 * test feeds it a very deep chain. The answer depends on the span's own left and right sides, on
 * whether it carries a user annotation, and on everything nested inside it.
 */
#include "prepack/zero_size.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "prepack/prepack.h"
#include "prepack/user_annot.h"

namespace zelvar::prepack::zero_size {
namespace {

// The edit works on a fresh copy, so the shared initial style is not touched. Groups held by
// pointer, such as the borders, are still shared after this copy and must be copied again before a
// change, as the border helper below does.
css::style::style_ptr styled(const std::function<void(css::style::style&)>& edit) {
  auto s = std::make_shared<css::style::style>(*css::style::initial_style());
  edit(*s);
  return s;
}

span nested(const css::style::style_ptr& s, std::vector<span> content = {}, element_origin origin = {}) {
  nested_span n;
  n.span_content = spans(std::move(content));
  n.span_style = s;
  n.span_element_origin = std::move(origin);
  return n;
}

span sep(separator v) { return span_alt::sep{std::move(v)}; }

// The annotation record is left empty: its mere presence on the element must be enough to make a
// span count.
element_origin annotated() {
  element_origin_alt::element_origin e;
  element_stuff stuff;
  stuff.extras.edit().user_annot = opaque<zelvar::user_annot::user_annot_spec>::make(
      std::make_shared<const zelvar::user_annot::user_annot_spec>());
  e.stuff = shared<element_stuff>(std::move(stuff));
  return e;
}

TEST(ZeroSize, InlineElementSides) {
  auto plain = css::style::initial_style();
  auto border = [](double w) {
    return styled([w](auto& s) {
      auto b = std::make_shared<css::box::borders>(*s.borders);
      b->borders_border_left_width.value = w;
      s.borders = b;
    });
  };
  struct row {
    const char* what;
    span s;
    bool flex;
    bool expected;
  };
  // Some rows go against intuition. A padding of 0% counts as room although it is zero, an auto
  // margin does not, and a NaN border width counts because it is not equal to zero. Vertical
  // padding is ignored. Plain white space is nothing only under the flex flag, while the
  // space-like character counts even there.
  const row rows[] = {
      {"empty span", nested(plain), false, true},
      {"padding-left 1pt", nested(styled([](auto& s) { s.padding_left = css::box::padding_length{1}; })), false, false},
      {"padding-left 0%", nested(styled([](auto& s) { s.padding_left = css::box::padding_percent{0}; })), false, false},
      {"left border 0.5pt", nested(border(0.5)), false, false},
      {"border width not a number", nested(border(std::numeric_limits<double>::quiet_NaN())), false, false},
      {"margin-left auto", nested(styled([](auto& s) { s.margin_left = css::box::margin_auto{}; })), false, true},
      {"margin-right 2pt", nested(styled([](auto& s) { s.margin_right = css::box::margin_length{2}; })), false, false},
      {"padding-top only", nested(styled([](auto& s) { s.padding_top = css::box::padding_length{5}; })), false, true},
      {"white space, flex", nested(plain, {sep(separator_alt::wrap_space{})}), true, true},
      {"white space", nested(plain, {sep(separator_alt::wrap_space{})}), false, false},
      {"space-like character, flex",
       nested(plain, {sep(separator_alt::charlike_space{0x2003, space_width_alt::ems{1}})}), true, false},
      {"text", nested(plain, {span_alt::text{textbuf::from_string("a")}}), false, false},
      {"user annotation", nested(plain, {}, annotated()), false, false},
      {"inside a wide span", nested(plain, {nested(border(1))}), false, false},
  };
  for (const row& r : rows) EXPECT_EQ(is_zero_size(r.flex, r.s), r.expected) << r.what;
  // An empty list has nothing that takes room, so the answer is true.
  EXPECT_TRUE(all_zero_size(false, {}));
}

// The chain is 200,001 spans deep. Both the check and the destruction of the chain at the end of
// the test have to get through it, which one stack frame or more per level could make overflow.
TEST(ZeroSize, DeepNesting) {
  span s = nested(css::style::initial_style());
  for (int i = 0; i < 200000; ++i) s = nested(css::style::initial_style(), {std::move(s)});
  EXPECT_TRUE(is_zero_size(false, s));
}

}  // namespace
}  // namespace zelvar::prepack::zero_size
