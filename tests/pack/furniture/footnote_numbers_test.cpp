// A footnote's body numbered when line breaking meets its call.
#include "pack/furniture/footnote_numbers.h"

#include <gtest/gtest.h>

#include <string>

#include "css/props/counter_styles.h"

namespace zelvar::pack::footnotes {
namespace {

namespace pp = prepack;

pp::span marker() {
  return pp::span_alt::gen_content{
      pp::gen_content_alt::counter{pp::counter_content_alt::footnote_counter{css::counter_styles::decimal_style()}}};
}
pp::span text(const std::string& s) { return pp::span_alt::text{textbuf::from_string(s)}; }

// The text of spans in order, nested ones included.
std::string text_of(const pp::spans& list) {
  std::string out;
  for (const pp::span& s : *list) {
    if (const auto* t = std::get_if<pp::span_alt::text>(&s)) out += textbuf::to_string(t->value.buf());
    if (const auto* n = std::get_if<pp::nested_span>(&s)) out += text_of(n->span_content);
    if (std::holds_alternative<pp::span_alt::gen_content>(s)) out += "?";
  }
  return out;
}

TEST(NumberFootnote, TheBodyShowsItsNumber) {
  const style_ref style(css::style::initial_style());
  pp::nested_span body;
  body.span_content = pp::spans(std::vector<pp::span>{marker(), text(" note")});
  body.span_style = style;

  // An inline body: its span numbered, with the footnote's style.
  const footnote_thing in_line =
      number_footnote(7, pp::footnote_body_alt::inline_footnote{shared<pp::span>(pp::span(body))}, style);
  const auto& run = *std::get<footnote_thing_alt::inline_footnote>(in_line).items;
  ASSERT_EQ(run.size(), 1u);
  const auto& piece = std::get<inline_footnote_alt::span>(run[0]);
  EXPECT_EQ(piece.style, style);
  EXPECT_EQ(text_of(pp::spans(std::vector<pp::span>{*piece.content})), "7 note");

  // A block body: the paragraphs inside show it.
  pp::para para;
  para.para_spans = pp::spans(std::vector<pp::span>{pp::span(body)});
  pp::block inner{pp::bcontent_alt::para{shared<pp::para>(para)}, style};
  pp::block outer{pp::bcontent_alt::blocks{pp::blocks(std::vector<pp::block>{inner})}, style};
  const footnote_thing as_block =
      number_footnote(12, pp::footnote_body_alt::block_footnote{shared<pp::block>(outer)}, style);
  const pp::block& numbered = *std::get<footnote_thing_alt::block_footnote>(as_block).block;
  const auto& kids = std::get<pp::bcontent_alt::blocks>(numbered.block_content).content;
  ASSERT_EQ(kids.size(), 1u);
  EXPECT_EQ(text_of(std::get<pp::bcontent_alt::para>(kids[0].block_content).value->para_spans), "12 note");
}

}  // namespace
}  // namespace zelvar::pack::footnotes
