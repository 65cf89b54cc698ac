// A footnote's body numbered when line breaking meets its call.
#include "pack/furniture/footnote_numbers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "css/props/counter_styles.h"
#include "css/style/style.h"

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

// One body numbered again, as the breaker and then the lines it sets do:
// each time it shows the number asked for and keeps the style given, and
// the record made first is not handed out for another number or style.
TEST(NumberFootnote, OneBodyNumberedAgain) {
  const style_ref style(css::style::initial_style());
  const style_ref other(std::make_shared<css::style::style>(*css::style::initial_style()));
  pp::nested_span body;
  body.span_content = pp::spans(std::vector<pp::span>{marker(), text(" note")});
  body.span_style = style;
  const pp::footnote_body in_line = pp::footnote_body_alt::inline_footnote{shared<pp::span>(pp::span(body))};
  const auto shown = [](const footnote_thing& t) {
    const auto& piece = std::get<inline_footnote_alt::span>((*std::get<footnote_thing_alt::inline_footnote>(t).items)[0]);
    return std::pair(text_of(pp::spans(std::vector<pp::span>{*piece.content})), piece.style.ptr());
  };
  const struct {
    std::int64_t n;
    const style_ref* style;
    const char* text;
  } cases[] = {{3, &style, "3 note"}, {4, &style, "4 note"}, {3, &style, "3 note"},
               {3, &other, "3 note"}, {3, &style, "3 note"}, {4, &other, "4 note"}};
  for (const auto& c : cases) {
    const auto [text, st] = shown(number_footnote(c.n, in_line, *c.style));
    EXPECT_EQ(text, c.text) << c.n;
    EXPECT_EQ(st, c.style->ptr()) << c.n << " " << c.text;
  }

  // A block body likewise.
  pp::para para;
  para.para_spans = pp::spans(std::vector<pp::span>{pp::span(body)});
  const pp::block b{pp::bcontent_alt::para{shared<pp::para>(para)}, style};
  const auto block_text = [](const footnote_thing& t) {
    const pp::block& numbered = *std::get<footnote_thing_alt::block_footnote>(t).block;
    return text_of(std::get<pp::bcontent_alt::para>(numbered.block_content).value->para_spans);
  };
  const pp::footnote_body first = pp::footnote_body_alt::block_footnote{shared<pp::block>(b)};
  EXPECT_EQ(block_text(number_footnote(5, first, style)), "5 note");
  EXPECT_EQ(block_text(number_footnote(6, first, style)), "6 note");
  EXPECT_EQ(block_text(number_footnote(5, first, style)), "5 note");
}

// A body laid out as a list item, as footnotes are: the number shows in its
// outside marker and in the paragraph that reads it, while a paragraph that
// reads no number comes out as it went in, and the body given stays as it
// was.
TEST(NumberFootnote, AListItemBodyShowsItsNumberInMarkerAndText) {
  const style_ref style(css::style::initial_style());
  const auto para_block = [&](std::vector<pp::span> spans) {
    pp::para p;
    p.para_spans = pp::spans(std::move(spans));
    return pp::block{pp::bcontent_alt::para{shared<pp::para>(p)}, style};
  };
  const auto para_text = [](const pp::block& b) {
    return text_of(std::get<pp::bcontent_alt::para>(b.block_content).value->para_spans);
  };
  const pp::block mark = para_block({marker(), text(".")});
  const pp::block numbered = para_block({text("see "), marker()});
  const pp::block plain = para_block({text("plain")});
  pp::list_item li;
  li.marker = pp::marker_alt::outside{shared<pp::block>(mark)};
  li.content = pp::blocks(std::vector<pp::block>{plain, numbered});
  const pp::block body{pp::bcontent_alt::list_item{shared<pp::list_item>(li)}, style};

  const footnote_thing t = number_footnote(9, pp::footnote_body_alt::block_footnote{shared<pp::block>(body)}, style);
  const pp::block& out = *std::get<footnote_thing_alt::block_footnote>(t).block;
  const pp::list_item& got = *std::get<pp::bcontent_alt::list_item>(out.block_content).value;
  EXPECT_EQ(para_text(**std::get<pp::marker_alt::outside>(got.marker).block), "9.");
  ASSERT_EQ(got.content.size(), 2u);
  EXPECT_EQ(para_text(got.content[0]), "plain");
  EXPECT_EQ(para_text(got.content[1]), "see 9");
  EXPECT_TRUE(std::get<pp::bcontent_alt::para>(got.content[0].block_content)
                  .value.same(std::get<pp::bcontent_alt::para>(plain.block_content).value));
  // The body given still reads the counter.
  EXPECT_EQ(para_text(li.content[1]), "see ?");
  EXPECT_EQ(para_text(**std::get<pp::marker_alt::outside>(li.marker).block), "?.");
}

}  // namespace
}  // namespace zelvar::pack::footnotes
