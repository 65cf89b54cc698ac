// The intrinsic size of an SVG root from its attributes, before anything is
// drawn: lengths in user units, the aspect ratio from the size or the
// viewBox, and bad attributes reported with the document named.
#include "svg/svg.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "html/libhtml.h"
#include "support/kept_log.h"

namespace zelvar::svg {
namespace {

// The svg element of a small unstyled HTML document at /pics/doc.html.
dom::element_ref svg_of(const std::string& attrs) {
  auto nodes = libhtml::parse_html5("<!DOCTYPE html><html><body><svg " + attrs + "></svg></body></html>", false);
  EXPECT_TRUE(nodes);
  const xml::element* root = nullptr;
  for (const auto& n : *nodes)
    if (n.as_element()) root = n.as_element();
  auto loc = std::make_shared<const resource::locator::locator>(resource::locator::parse_absolute("file:///pics/doc.html"));
  xml::document src{loc, std::nullopt, std::nullopt, {}, {}, *root};
  auto doc = dom::new_document(doctype::doctype::html5, doctype::xmltype::xhtml, dom::default_doc_style_info(),
                               nullptr, src);
  dom::element_ref found = nullptr;
  std::vector<dom::element_ref> stack{dom::document_element(doc)};
  while (!stack.empty() && !found) {
    auto e = stack.back();
    stack.pop_back();
    if (dom::element_name(e) == xmlname::xmlname_svg_svg) found = e;
    for (auto c = dom::first_element_child(e); c; c = dom::next_element_sibling(c)) stack.push_back(c);
  }
  EXPECT_TRUE(found);
  return found;
}

TEST(RootSize, FromWidthHeightAndViewBox) {
  const std::optional<double> none;
  const struct {
    const char* attrs;
    std::optional<double> width, height, ratio;
    const char* warning;  // the one expected, or empty
  } cases[] = {
      {"width=100 height=50", 100.0, 50.0, 2.0, ""},
      {"width=1in height=72pt", 96.0, 96.0, 1.0, ""},
      {"width=10 height=0", 10.0, 0.0, 0.0, ""},
      // A percentage or no value gives no size; the viewBox gives the ratio.
      {"width='50%' viewBox='0 0 40 20'", none, none, 2.0, ""},
      {"viewBox='0,,0 100 , 50'", none, none, 2.0, ""},
      {"viewBox='0 0 10 0'", none, none, 0.0, ""},
      // The size wins over the viewBox.
      {"width=30 height=10 viewBox='0 0 1 1'", 30.0, 10.0, 3.0, ""},
      {"", none, none, none, ""},
      {"width=auto height=abc", none, none, none, ""},
      {"width=-5 height=10", 0.0, 10.0, 0.0, "svg[@width]: positive length value required."},
      {"height='-1%'", none, 0.0, none, "svg[@height]: positive length value required."},
      {"viewBox='0 0 10'", none, none, none, "svg: invalid value for viewBox attribute"},
      {"viewBox='0 0 10 5x'", none, none, none, "svg: invalid value for viewBox attribute"},
      {"viewBox='0 0 10 10 10'", none, none, none, "svg: invalid value for viewBox attribute"},
      {"viewBox='0 0 -1 5'", none, none, none, "svg: viewBox width negative."},
      {"viewBox='0 0 5 nan'", none, none, none, "svg: viewBox height negative."},
  };
  for (const auto& c : cases) {
    test::kept_log log;
    const svg_intrinsic_sizing s = root_size(log.handle, svg_of(c.attrs));
    log.count("");  // gathers what was logged
    EXPECT_EQ(s.width, c.width) << c.attrs;
    EXPECT_EQ(s.height, c.height) << c.attrs;
    EXPECT_EQ(s.aspect_ratio, c.ratio) << c.attrs;
    EXPECT_EQ(sizing_has_aspect_ratio(s), c.ratio.has_value()) << c.attrs;
    if (*c.warning) {
      ASSERT_EQ(log.lines.size(), 1u) << c.attrs;
      EXPECT_NE(log.lines[0].find(c.warning), std::string::npos) << log.lines[0];
      EXPECT_NE(log.lines[0].find("doc.html"), std::string::npos) << log.lines[0];
    } else {
      EXPECT_TRUE(log.lines.empty()) << c.attrs << ": " << (log.lines.empty() ? "" : log.lines[0]);
    }
  }
}

TEST(RootSize, BothViewBoxSizesNegativeGiveTwoMessagesWidthFirst) {
  const auto r = parse_viewbox(svg_of("viewBox='1 2 -3 -4'"));
  EXPECT_FALSE(r.box);
  EXPECT_EQ(r.errors, (std::vector<std::string>{"svg: viewBox width negative.", "svg: viewBox height negative."}));
  const auto ok = parse_viewbox(svg_of("viewBox=' 1,2 3e1 4 '"));
  ASSERT_TRUE(ok.box);
  EXPECT_EQ(*ok.box, (viewbox{1, 2, 30, 4}));
}

}  // namespace
}  // namespace zelvar::svg
