/*
 * Captures what the layout trace prints to standard output and compares it as exact text. The path
 * of open blocks lives in the trace module between calls: entering a block extends it, leaving one
 * shortens it, and each enter and leave line prints it. The tests therefore depend on the order of
 * the calls and on the path they start from.
 */
#include "pack/paginator/debug.h"

#include <gtest/gtest.h>

#include "small_doc.h"

namespace zelvar::pack::debug {
namespace {

// Gives the block just an origin and a block display. Its content stays at the default, which the
// trace prints as blocks of length 0.
prepack::block block_of(const dom::element_ref& e) {
  prepack::block b;
  b.block_element_origin = prepack::origin_of_element(e);
  auto style = std::make_shared<css::style::style>(*css::style::initial_style());
  style->display = css::box::display_kind::block;
  b.block_style = prepack::style_ref(std::move(style));
  return b;
}

// Areas list top, bottom, left and right, with y rising upwards, so this one is 600 high and 500
// wide. The single available area equals the container.
const trace_areas whole{{700, 100, 50, 550}, {{700, 100, 50, 550}}, 0};
// The empty optional in third place prints as "no"; a value there prints as "yes" with the number
// in brackets.
const trace_gap nothing = normal_gap{0, 0, std::nullopt, "no_pushdown"};

std::string traced(const std::function<void()>& f) {
  ::testing::internal::CaptureStdout();
  f();
  // Flushed while the capture is still in place, so that buffered trace lines land in the captured
  // text.
  std::fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}

TEST(LayoutTrace, PathFollowsTheOpenBlocks) {
  // The path outlives a test, so entries left by an earlier one would show up in front of html.
  set_path({});
  const auto doc = test::small_doc();
  const auto html = dom::new_element(doc, xml::element{xmlname::xmlname_html_html, {}, {}});
  const auto body = dom::new_element(doc, xml::element{xmlname::xmlname_html_body, {}, {}});
  const auto div = dom::new_element(
      doc, xml::element{xmlname::xmlname_html_div, {{xmlname::xmlname_id, "main"}}, {}});
  const std::string out = traced([&] {
    // The three blocks are entered without leaving any, so each nests in the one before and the
    // last path reads html>body>div#main.
    for (const auto& e : {html, body, div})
      trace_enter_block(block_type_alt::inflow_block{}, block_of(e), whole, whole, nothing, nothing, nothing,
                        margin_eater_gap{});
    // The missing height prints as auto, and the 600 in second place prints as AvailH, after the
    // widths.
    trace_resolve_block(400, 600, std::nullopt, 400, 12.5);
    trace_leave_block("packed");
  });
  const std::string enter_div = "pack: enter block html>body>div#main\n";
  const auto at = out.find(enter_div);
  ASSERT_NE(at, std::string::npos) << out;
  // The text before this point holds the entries of html and body. The comparison starts after the
  // div's heading and runs to the end, so an extra line anywhere behind it fails the test.
  const std::string after = out.substr(at + enter_div.size());
  EXPECT_EQ(after,
            "pack:     BlockType = inflow_block\n"
            "pack:     Content = blocks (length 0)\n"
            "pack:     Display = block\n"
            "pack:     ElementType = original\n"
            "pack:     GapIn  = normal(0.000000, 0.000000, no, no_pushdown)\n"
            "pack:     CGapIn = normal(0.000000, 0.000000, no, no_pushdown)\n"
            "pack:     BottomGap  = normal(0.000000, 0.000000, no, no_pushdown)\n"
            "pack:     CBottomGap = margin_eater\n"
            "pack:     Areas0  ^ container = area(700.000000, 100.000000, 50.000000, 550.000000)\n"
            "pack:     CAreas0 ^ container = area(700.000000, 100.000000, 50.000000, 550.000000)\n"
            "pack: resolve block \n"
            "pack:     Wa     = 400.000000\n"
            "pack:     Wused  = 400.000000\n"
            "pack:     AvailH = 600.000000\n"
            "pack:     Ha     = auto\n"
            "pack:     Hused  = 12.500000\n"
            "pack: leave block html>body>div#main\n"
            "pack:     Res = packed\n");
  ASSERT_EQ(get_path().size(), 2u);
  // Only the div was left, so html and body remain. The stored path has the innermost block in
  // front, the reverse of the printed order.
  EXPECT_EQ(origin_text(get_path().front()), "body");
  pop_path();
  pop_path();
  EXPECT_TRUE(pop_path().empty());  // popping an empty path leaves it empty
  EXPECT_TRUE(get_path().empty());
}

TEST(LayoutTrace, ValueTexts) {
  EXPECT_EQ(gap_text(normal_gap{3, 0, std::nullopt, "pushdown"}), "normal(3.000000, 0.000000, no, pushdown)");
  EXPECT_EQ(gap_text(normal_gap{3, 0, 2.0, "pushdown"}), "normal(3.000000, 0.000000, yes(2.000000), pushdown)");
  EXPECT_EQ(origin_text(prepack::element_origin_alt::para_anonymous{}), "para_anonymous");
  const std::string out = traced([] {
    // A page start prints the container by itself and the available areas as one bracketed list,
    // in the order given.
    trace_start_page(css::box::direction::rtl, {{10, 0, 0, 20}, {{10, 5, 0, 20}, {5, 0, 0, 10}}, 0},
                     margin_eater_gap{});
  });
  EXPECT_EQ(out,
            "pack: start page \n"
            "pack:     Direction = rtl\n"
            "pack:     Areas ^ container = area(10.000000, 0.000000, 0.000000, 20.000000)\n"
            "pack:     Areas ^ available = [area(10.000000, 5.000000, 0.000000, 20.000000), "
            "area(5.000000, 0.000000, 0.000000, 10.000000)]\n"
            "pack:     GapIn = margin_eater\n");
}

}  // namespace
}  // namespace zelvar::pack::debug
