// ::first-line styles reaching a paragraph's items from a styled document:
// which declarations a first line may take, how nested first lines and
// inline elements inside the first line combine, and that every item of
// the paragraph carries them so that the line it lands on can choose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "css/props/value_text.h"
#include "pack/para/para_items.h"
#include "styled_para.h"

namespace zelvar::pack::para_main {
namespace {

namespace kn = pack::knuth;
namespace pp = prepack;

// The first paragraph of a document, as preparation makes it.
struct first_para {
  const pp::block* block = nullptr;
};
first_para prepare(const std::string& body, const std::string& css) {
  return first_para{&test::para::styled_first_para(body, css)};
}

std::string text_of(const kn::shared_text& t) {
  std::string out;
  for (char32_t c : t.str()) out += static_cast<char>(c);  // the tests' words are ASCII
  return out;
}

std::string color_of(const css::style::style& s) { return css::tostring::color_text(css::style::color(s)); }

// The words of the items with the colour and size each takes on line 1,
// as "text:colour:size" in order.
std::string first_line_words(const kn::items& its) {
  std::string out;
  for (const kn::knuth& k : its)
    if (const auto* w = kn::box_as<kn::box_alt::word>(k)) {
      const auto& t = w->t;
      const css::style::style& s = t.first_line ? *t.first_line->style : *t.style;
      out += (out.empty() ? "" : " ") + text_of(w->text) + ":" + color_of(s) + ":" +
             std::to_string(static_cast<int>(s.font_size.value));
    }
  return out;
}

kn::items items_of(const first_para& f) {
  const auto& para = *std::get<pp::bcontent_alt::para>(f.block->block_content).value;
  return para_items(page_info{}, f.block->block_style, css::box::direction::ltr, para, 100);
}

TEST(FirstLine, ItemsCarryTheFirstLineStyle) {
  const struct {
    const char* name;
    const char* body;
    const char* css;
    const char* expected;
  } cases[] = {
      {"the first line's declarations over the paragraph's", "<p>aa bb</p>",
       "p { color: rgb(0, 0, 255); font-size: 10pt } p::first-line { color: rgb(255, 0, 0); font-size: 20pt }",
       "aa:rgb(255, 0, 0):20 bb:rgb(255, 0, 0):20"},
      {"an inline element's own declarations win inside the first line", "<p>aa <b>bb</b></p>",
       "p::first-line { color: rgb(255, 0, 0); font-size: 20pt } b { color: rgb(0, 128, 0) }",
       "aa:rgb(255, 0, 0):20 bb:rgb(0, 128, 0):20"},
      {"an inline element's first-line size follows the first line's", "<p><small>aa</small></p>",
       "p::first-line { font-size: 20pt } small { font-size: 50% }", "aa:rgb(0, 0, 0):10"},
      {"nested first lines: the outer one first, the inner one over it", "<div><p>aa</p></div>",
       "div::first-line { color: rgb(255, 0, 0); font-size: 30pt } p::first-line { font-size: 20pt }",
       "aa:rgb(255, 0, 0):20"},
  };
  for (const auto& c : cases) {
    const auto f = prepare(c.body, c.css);
    EXPECT_EQ(first_line_words(items_of(f)), c.expected) << c.name;
  }
}

TEST(FirstLine, OnlyDeclarationsAFirstLineMayTakeApply) {
  // Indent and white-space handling belong to the paragraph; a first line
  // setting them changes nothing, while letter spacing applies.
  const auto f = prepare("<p>aa</p>",
                         "p { text-indent: 5pt; white-space: normal } p::first-line { text-indent: 30pt;"
                         " white-space: pre; letter-spacing: 2pt }");
  const auto& para = *std::get<pp::bcontent_alt::para>(f.block->block_content).value;
  ASSERT_TRUE(para.first_line_style);
  const style_ref own = f.block->block_style;
  const style_ref fl = first_line_style(own, *para.first_line_style);
  EXPECT_EQ(css::style::text_indent(*fl), css::style::text_indent(*own));
  EXPECT_EQ(css::style::white_space(*fl), css::style::white_space(*own));
  EXPECT_NE(css::style::letter_spacing(*fl), css::style::letter_spacing(*own));
}

TEST(FirstLine, WithoutFirstLineDeclarationsItemsHaveNone) {
  const auto f = prepare("<p>aa <b>bb</b></p>", "p { color: red } div::first-line { color: blue }");
  for (const kn::knuth& k : items_of(f))
    if (const auto* w = kn::box_as<kn::box_alt::word>(k)) {
      EXPECT_FALSE(w->t.first_line);
    }
}

}  // namespace
}  // namespace zelvar::pack::para_main
