// ::first-line and ::first-letter styles reaching a paragraph's items from
// a styled document: which declarations a first line may take, how nested
// first lines and inline elements inside the first line combine, that every
// item of the paragraph carries them so that the line it lands on can
// choose; and the first letter as inline elements, or a box of its own when
// it floats.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "css/props/value_text.h"
#include "pack/knuth/eval_inline.h"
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
  return utf8::code_points_to_string(codepoint::unicodes(t.str().begin(), t.str().end()));
}

std::string color_of(const css::style::style& s) { return css::tostring::color_text(css::style::color(s)); }

// The words and ordinary spaces of the items with the colour and size each
// takes on line 1, as "text:colour:size" in order, a space's text "_".
// Spaces are built apart from words, so each carries its own first-line
// style to check.
std::string first_line_words(const kn::items& its) {
  std::string out;
  auto add = [&out](const std::string& what, const kn::maybe_first_line& first, const style_ref& own) {
    const css::style::style& s = first ? *first->style : *own;
    out += (out.empty() ? "" : " ") + what + ":" + color_of(s) + ":" +
           std::to_string(static_cast<int>(s.font_size.value));
  };
  for (const kn::knuth& k : its) {
    if (const auto* w = kn::box_as<kn::box_alt::word>(k)) add(text_of(w->text), w->t.first_line(), w->t.style());
    if (const auto* g = std::get_if<kn::knuth_alt::glue>(&k))
      if (const auto* sp = std::get_if<kn::glue_alt::glue>(&g->g))
        add("_", sp->glue_first_line_style(), sp->glue_style());
  }
  return out;
}

kn::items items_of(const first_para& f) {
  const auto& para = *std::get<pp::bcontent_alt::para>(f.block->block_content).value;
  return para_items(page_info{}, f.block->block_style, css::box::direction::ltr, para, 100);
}

// A document and what its first paragraph's items show.
struct doc_case {
  const char* name;
  const char* body;
  const char* css;
  const char* expected;
};
void expect_shown(std::span<const doc_case> cases, std::string (*show)(const kn::items&)) {
  for (const auto& c : cases) EXPECT_EQ(show(items_of(prepare(c.body, c.css))), c.expected) << c.name;
}

TEST(FirstLine, ItemsCarryTheFirstLineStyle) {
  const doc_case cases[] = {
      {"the first line's declarations over the paragraph's", "<p>aa bb</p>",
       "p { color: rgb(0, 0, 255); font-size: 10pt } p::first-line { color: rgb(255, 0, 0); font-size: 20pt }",
       "aa:rgb(255, 0, 0):20 _:rgb(255, 0, 0):20 bb:rgb(255, 0, 0):20"},
      {"an inline element's own declarations win inside the first line", "<p>aa <b>bb cc</b></p>",
       "p::first-line { color: rgb(255, 0, 0); font-size: 20pt } b { color: rgb(0, 128, 0) }",
       "aa:rgb(255, 0, 0):20 _:rgb(255, 0, 0):20 bb:rgb(0, 128, 0):20 _:rgb(0, 128, 0):20 cc:rgb(0, 128, 0):20"},
      {"an inline element's first-line size follows the first line's", "<p><small>aa</small></p>",
       "p::first-line { font-size: 20pt } small { font-size: 50% }", "aa:rgb(0, 0, 0):10"},
      {"nested first lines: the outer one first, the inner one over it", "<div><p>aa</p></div>",
       "div::first-line { color: rgb(255, 0, 0); font-size: 30pt } p::first-line { font-size: 20pt }",
       "aa:rgb(255, 0, 0):20"},
  };
  expect_shown(cases, first_line_words);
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
      EXPECT_FALSE(w->t.first_line());
    }
}

// Items as a short string: [ open (with the colour of its style), ] close,
// the text of words, B an inline block, g glue, F forced break.
std::string letter_shape(const kn::items& its) {
  std::string out;
  for (const kn::knuth& k : its) {
    if (const auto* o = kn::box_as<kn::box_alt::open>(k)) out += "[" + color_of(*o->box_style) + " ";
    else if (kn::box_as<kn::box_alt::close>(k)) out += "]";
    else if (const auto* w = kn::box_as<kn::box_alt::word>(k)) out += text_of(w->text);
    else if (kn::box_as<kn::box_alt::inline_block>(k)) out += "B";
    else if (std::holds_alternative<kn::knuth_alt::forced_break>(k)) out += "F";
    else if (std::holds_alternative<kn::knuth_alt::glue>(k)) out += kn::is_wrap_opportunity(k) ? "o" : "g";
  }
  return out;
}

TEST(FirstLetter, TheLetterIsAnInlineElementPerOwner) {
  const doc_case cases[] = {
      {"one owner, its case transformed", "<p>\u201Cabc def</p>",
       "p::first-letter { color: rgb(255, 0, 0); text-transform: uppercase }",
       "[rgb(255, 0, 0) \u201CA]bcgdefF"},
      {"the outer owner outside, the inner one over it", "<div><p>abc</p></div>",
       "div::first-letter { color: rgb(255, 0, 0) } p::first-letter { font-size: 20pt }",
       "[rgb(255, 0, 0) [rgb(255, 0, 0) a]]bcF"},
  };
  expect_shown(cases, letter_shape);
}

TEST(FirstLetter, AFloatedLetterIsABoxOfItsOwn) {
  const auto f = prepare("<p>abc</p>", "p::first-letter { float: left; font-size: 30pt; color: rgb(255, 0, 0) }");
  const kn::items its = items_of(f);
  EXPECT_EQ(letter_shape(its), "oBobcF");
  for (const kn::knuth& k : its)
    if (const auto* b = kn::box_as<kn::box_alt::inline_block>(k)) {
      const pp::block& box = *b->block;
      EXPECT_EQ(static_cast<int>(box.block_style->font_size.value), 30);
      const auto& para = *std::get<pp::bcontent_alt::para>(box.block_content).value;
      ASSERT_EQ(para.para_spans->size(), 1u);
      EXPECT_EQ(textbuf::to_string(std::get<pp::span_alt::text>(para.para_spans->front()).value.buf()), "a");
    }
}

// The first letter among a paragraph's spans, inline elements opened.
const pp::span_alt::first_letter* first_letter_in(const pp::spans& spans) {
  for (const pp::span& sp : *spans) {
    if (const auto* l = std::get_if<pp::span_alt::first_letter>(&sp)) return l;
    if (const auto* n = std::get_if<pp::nested_span>(&sp))
      if (const auto* l = first_letter_in(n->span_content)) return l;
  }
  return nullptr;
}

// A float whose letter is styled within its line stays one that memos of
// packings may take again; a letter with a box or a float of its own does
// not, nor does one that any of its owners gives such a declaration.
TEST(FirstLetter, OnlyALetterStyledWithinItsLineIsTextInTheLine) {
  const struct {
    const char* name;
    const char* body;
    const char* css;
    bool in_line;
  } cases[] = {
      {"font and colour", "<p>abc</p>", "p::first-letter { font-weight: bold; color: rgb(255, 0, 0) }", true},
      {"size, case and spacing", "<p>abc</p>",
       "p::first-letter { font-size: 20pt; text-transform: uppercase; letter-spacing: 1pt }", true},
      {"a drop cap", "<p>abc</p>", "p::first-letter { float: left; font-size: 30pt }", false},
      {"a margin", "<p>abc</p>", "p::first-letter { margin-right: 2pt }", false},
      {"a border", "<p>abc</p>", "p::first-letter { border-left: 1pt solid }", false},
      {"the outer owner floats it", "<div><p>abc</p></div>",
       "div::first-letter { float: left } p::first-letter { color: rgb(255, 0, 0) }", false},
      {"the inner owner gives it padding", "<div><p>abc</p></div>",
       "div::first-letter { color: rgb(255, 0, 0) } p::first-letter { padding-left: 2pt }", false},
      {"a shorthand", "<p>abc</p>", "p::first-letter { font: bold 20pt serif }", false},
      {"a writing mode", "<p>abc</p>", "p::first-letter { writing-mode: vertical-rl }", false},
      {"a footnote counter reset", "<p>abc</p>", "p::first-letter { counter-reset: footnote }", false},
      {"a line count", "<p>abc</p>", "p::first-letter { zelvar-n-lines: 2 }", false},
  };
  for (const auto& c : cases) {
    const first_para f = prepare(c.body, c.css);
    const auto& para = *std::get<pp::bcontent_alt::para>(f.block->block_content).value;
    const pp::span_alt::first_letter* l = first_letter_in(para.para_spans);
    ASSERT_NE(l, nullptr) << c.name;
    EXPECT_EQ(kn::letter_in_line(*l), c.in_line) << c.name;
  }
}

}  // namespace
}  // namespace zelvar::pack::para_main
