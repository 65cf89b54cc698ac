// The element walk and grouping on small HTML documents styled by the
// cascade: each case prints the top-level blocks with a line per block and
// span (content kind, origin, the style fields at stake, quoted text) and
// compares the print with the expected text.
#include "prepack/thing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/textbuf.h"
#include "prepared_dump.h"

namespace zelvar::prepack::thing {
namespace {

using test_dump::convert;
using test_dump::fx;
using test_dump::in_body;
using test_dump::styled;
using test_dump::top_blocks;

TEST(Things, AnonymousBlocksAndParagraphs) {
  const test_dump::html_case cases[] = {
      {"only text: the paragraph is the content", "<div>ab</div>", "", "para div\n  \"ab\"\n"},
      {"text, block, text: later paragraphs lose the indent", "<div>a<p>b</p>c</div>", "div { text-indent: 7pt }",
       "blocks div indent=7\n  para anon indent=7\n    \"a\"\n  para p indent=7\n    \"b\"\n  para anon\n    \"c\"\n"},
      {"white space between blocks makes nothing", "<div> <p>a</p> <p>b</p> </div>", "",
       "blocks div\n  para p\n    \"a\"\n  para p\n    \"b\"\n"},
      {"preserved white space makes a paragraph", "<div><p>a</p> </div>", "div { white-space: pre }",
       "blocks div\n  para p\n    \"a\"\n  para anon\n    sep\n"},
      {"an empty span with a border takes room", "<div><p>a</p><span></span></div>",
       "span { border-left: 1pt solid }", "blocks div\n  para p\n    \"a\"\n  para anon\n    span span\n"},
      {"display none makes nothing", "<div>a<span style='display:none'>b</span></div>", "", "para div\n  \"a\"\n"},
      {"inline holding a block falls apart in three",
       "<div><span>a<p>b</p>c</span></div>", "span { counter-reset: x }",
       "blocks div\n  para anon\n    span span counter-reset\n      \"a\"\n  blocks span\n"
       "    para p\n      \"b\"\n  para anon\n    span span\n      \"c\"\n"},
      {"inline-block is an atomic inline", "<div>a<span style='display:inline-block'>b</span></div>", "",
       "para div\n  \"a\"\n  inline_block\n    para span\n      \"b\"\n"},
      {"positioned box after text travels in the paragraph",
       "<div>a<div style='position:absolute'>b</div>c</div>", "",
       "para div\n  \"a\"\n  outflow_block\n    para div\n      \"b\"\n  \"c\"\n"},
      {"positioned box first stays a block", "<div><div style='position:absolute'>b</div>c</div>", "",
       "blocks div\n  para div\n    \"b\"\n  para anon\n    \"c\"\n"},
      {"text of two- and three-byte characters", "<div>a\u00E9\u20AC\u03B1\uFFFD</div>", "",
       "para div\n  \"a\u00E9\u20AC\u03B1\uFFFD\"\n"},
      {"text with a four-byte character", "<div>\u00E9\U0001D11Eb</div>", "", "para div\n  \"\u00E9\U0001D11Eb\"\n"},
      {"texts either side of a comment are one text", "<div>a<!-- x -->b c<!---->\u00E9</div>", "",
       "para div\n  \"ab\"\n  space\n  \"c\u00E9\"\n"},
      {"inline holding inline content alone, and nothing",
       "<div><b>a<i>b</i><span style='display:inline-block'>c</span></b><b></b></div>", "",
       "para div\n  span b\n    \"a\"\n    span i\n      \"b\"\n    inline_block\n      para span\n        \"c\"\n"
       "  span b\n"},
      {"positioned box inside an inline travels in its span",
       "<div><span>a<div style='position:absolute'>b</div>c</span></div>", "",
       "para div\n  span span\n    \"a\"\n    outflow_block\n      para div\n        \"b\"\n    \"c\"\n"},
  };
  test_dump::expect_cases(cases);
}

TEST(Things, FlexModels) {
  const struct {
    const char* css;
    const char* kind;
  } cases[] = {
      {"display:flex", "flex_row"},
      {"display:flex; flex-wrap: wrap", "flex_rows"},
      {"display:flex; flex-direction: row-reverse; flex-wrap: wrap-reverse", "flex_rows"},
      {"display:flex; flex-direction: column", "flex_col"},
      {"display:flex; flex-direction: column; flex-wrap: wrap", "flex"},
  };
  for (const auto& c : cases) {
    const auto out = convert(std::string("<div style='") + c.css + "'> <p>a</p> b </div>");
    // White space between items makes no item; a word makes an anonymous one.
    std::string expected = std::string(c.kind) + " div\n";
    if (std::string(c.kind) != "flex") expected += "  para p\n    \"a\"\n  para anon\n    \"b\"\n    space\n";
    EXPECT_EQ(out, in_body(expected)) << c.css;
  }
}

TEST(Things, DeepNestingIsFlattenedOnce) {
  // 600 nested spans: below the bound the spans stay, beyond it their text
  // joins the span at depth 512, in order; one warning.
  std::string body;
  for (int i = 0; i < 600; ++i) body += "<span>" + std::to_string(i % 10);
  const auto blocks = top_blocks(styled("<!DOCTYPE html><html><body><div>" + body + "</div></body></html>"));
  EXPECT_EQ(fx().log.count("nesting deeper than 512 levels flattened"), 1);
  ASSERT_EQ(blocks.size(), 1u);
  std::string text;
  int depth = 0;
  std::vector<std::pair<int, const span*>> stack;
  const block* b = &blocks.front();
  while (const auto* bs = std::get_if<bcontent_alt::blocks>(&b->block_content)) b = &bs->content.front();
  for (const auto& s : *std::get<bcontent_alt::para>(b->block_content).value->para_spans) stack.push_back({1, &s});
  while (!stack.empty()) {
    auto [d, s] = stack.back();
    stack.pop_back();
    depth = std::max(depth, d);
    if (const auto* n = std::get_if<nested_span>(s)) {
      for (auto it = n->span_content->rbegin(); it != n->span_content->rend(); ++it) stack.push_back({d + 1, &*it});
    } else if (const auto* t = std::get_if<span_alt::text>(s)) {
      text += textbuf::to_string(t->value.buf());
    }
  }
  std::string expected;
  for (int i = 0; i < 600; ++i) expected += std::to_string(i % 10);
  EXPECT_EQ(text, expected);
  // html, body and div above the spans.
  EXPECT_EQ(depth, 512 - 3 + 1);
}

// Far beyond the bound every text finds the open element that takes it
// without passing the flattened ones above it: 120,000 levels, each an
// element and a text, as unclosed formatting tags make them, walk in a
// fraction of a second; passing every flattened element took 16 s.
TEST(Things, TextFarBelowTheBoundIsPlacedAtOnce) {
  constexpr int levels = 120000;
  std::string body;
  for (int i = 0; i < levels; ++i) body += "<b>" + std::to_string(i % 10);
  const auto doc = styled("<!DOCTYPE html><html><body><div>" + body + "</div></body></html>");
  const auto start = std::chrono::steady_clock::now();
  const auto blocks = top_blocks(doc);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(blocks.size(), 1u);
  std::size_t chars = 0;
  std::vector<const span*> stack;
  const block* b = &blocks.front();
  while (const auto* bs = std::get_if<bcontent_alt::blocks>(&b->block_content)) b = &bs->content.front();
  for (const auto& s : *std::get<bcontent_alt::para>(b->block_content).value->para_spans) stack.push_back(&s);
  while (!stack.empty()) {
    const span* s = stack.back();
    stack.pop_back();
    if (const auto* n = std::get_if<nested_span>(s)) {
      for (const auto& c : *n->span_content) stack.push_back(&c);
    } else if (const auto* t = std::get_if<span_alt::text>(s)) {
      chars += textbuf::to_string(t->value.buf()).size();
    }
  }
  EXPECT_EQ(chars, static_cast<std::size_t>(levels));
  EXPECT_LT(seconds, 4.0);
}

TEST(Things, ExpansionTextTheGroupingCannotPass) {
  const auto style = css::style::initial_style();
  const thing block_inside = thing_alt::block_thing{block{}};
  const things list{thing_alt::expansion_text_thing{},
                    thing_alt::expansion_text_thing{{}, list_of<thing>(things{block_inside})},
                    thing_alt::text_thing{textbuf::from_string("x")}};
  // The empty one is dropped, the other gives way to its block.
  const auto out = things_to_blocks(fx().log.handle, fx().loader, true, style, list);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], block{});
  EXPECT_TRUE(std::holds_alternative<bcontent_alt::para>(out[1].block_content));
}

// An inline element holding inline content alone takes it as its span's
// content without cutting it into runs: what it takes must be what
// thing_to_span gives each thing, and a list holding anything else must be
// left whole for the runs.
TEST(Things, TakingAllSpansIsThingToSpanOfEach) {
  const auto text = [](const char* t) { return thing(thing_alt::text_thing{textbuf::from_string(t)}); };
  const thing sep = thing_alt::span_thing{span(span_alt::sep{separator_alt::wrap_space{}})};
  const thing atomic = thing_alt::inline_block_thing{block{}};
  const thing replaced = thing_alt::inline_block_strippable_thing{block{}};
  const thing glyph = thing_alt::glyph_index_thing{7};
  const thing of_spans = thing_alt::expansion_text_thing{{}, list_of<thing>(things{text("e"), glyph})};
  const thing empty_expansion = thing_alt::expansion_text_thing{};
  const thing a_block = thing_alt::block_thing{block{}};
  const thing of_block = thing_alt::expansion_text_thing{{}, list_of<thing>(things{a_block})};
  const struct {
    const char* what;
    things list;
    bool spans_only;
  } cases[] = {
      {"nothing", {}, true},
      {"every kind of inline thing", {text("a"), sep, atomic, replaced, glyph, of_spans, text("b")}, true},
      {"a block after text", {text("a"), a_block}, false},
      {"a block first", {a_block, text("a")}, false},
      {"an expansion text of nothing", {text("a"), empty_expansion}, false},
      {"an expansion text holding a block", {of_block, text("a")}, false},
  };
  for (const auto& c : cases) {
    things list = c.list;
    std::vector<span> expected;
    for (const thing& t : c.list)
      if (auto s = thing_to_span(t)) expected.push_back(std::move(*s));
    const auto taken = take_all_spans(list);
    ASSERT_EQ(taken.has_value(), c.spans_only) << c.what;
    if (taken) EXPECT_EQ(*taken, expected) << c.what;
    else EXPECT_EQ(list, c.list) << c.what;
  }
}

}  // namespace
}  // namespace zelvar::prepack::thing

namespace zelvar::prepack::thing {
namespace {

TEST(Things, HiddenElementsStillSetNamedStrings) {
  // Not displayed: no box and no counters, but its strings and those of its
  // descendants are set, in document order.
  const auto doc = styled(
      "<!DOCTYPE html><html><body><div style='display:none; string-set: a \"x\"; counter-reset: c 5'>"
      "<p style='string-set: b \"y\", a \"z\"'></p></div></body></html>");
  const walk_values v = children_to_things(fx().env, false, dom::first_child_of_parent(doc), {});
  const text_values strings = v.text_values.to_list();
  ASSERT_EQ(strings.size(), 2u);
  EXPECT_EQ(strings[0].first, "a");
  EXPECT_EQ(strings[0].second, (text_things{text_thing_alt::text{textbuf::from_string("z")}}));
  EXPECT_EQ(strings[1].first, "b");
  for (const auto& scope : v.counter_scopes.to_list()) EXPECT_FALSE(scope.find("c").has_value());
}

}  // namespace
}  // namespace zelvar::prepack::thing

namespace zelvar::prepack::thing {
namespace {

TEST(Things, StaticFlows) {
  // With "start" the box goes only into the flow; with "current" it stays
  // in place and the flow is unchanged.
  const struct {
    const char* flow;
    const char* display;
    bool moved;
  } cases[] = {
      {"static(f, start)", "inline-table", true},
      {"static(f, current)", "inline-table", false},
      {"static(f, start)", "block", true},
      {"static(f, start)", "list-item", true},
  };
  for (const auto& c : cases) {
    const auto doc = styled(std::string("<!DOCTYPE html><html><body><p>a<span style='flow: ") + c.flow +
                            "; display: " + c.display + "'>x</span></p></body></html>");
    const walk_values v = children_to_things(fx().env, false, dom::first_child_of_parent(doc), {});
    const std::string print = test_dump::dump(
        things_to_blocks(fx().log.handle, fx().loader, true, css::style::initial_style(), v.things));
    EXPECT_EQ(print.find("\"x\"") == std::string::npos, c.moved) << c.flow << " " << c.display << "\n" << print;
    ASSERT_EQ(v.static_flows.size(), c.moved ? 1u : 0u) << c.flow << " " << c.display;
    if (c.moved) {
      EXPECT_EQ(v.static_flows.front().first, "f");
    }
  }
}

}  // namespace
}  // namespace zelvar::prepack::thing

namespace zelvar::prepack::thing {
namespace {

// Hostile shapes that must stay near-linear: every element keeps the
// counters and named strings in effect in its records.
TEST(Things, ManyCountersAndNamedStrings) {
  std::string body = "<div style='counter-reset:";
  for (int i = 0; i < 10000; ++i) body += " c" + std::to_string(i);
  body += "'>";
  for (int i = 0; i < 100000; ++i) body += "<p></p>";
  body += "</div><section>";
  for (int i = 0; i < 100000; ++i) body += "<i style='string-set: s" + std::to_string(i) + " \"v\"'></i>";
  body += "</section>";
  const auto doc = styled("<!DOCTYPE html><html><head><style>p { counter-increment: c5000 2147483647 }</style>"
                          "</head><body>" + body + "</body></html>");
  const walk_values v = children_to_things(fx().env, false, dom::first_child_of_parent(doc), {});
  EXPECT_EQ(v.text_values.size(), 100000u);
  ASSERT_NE(v.text_values.find("s99999"), nullptr);
  // The last paragraph's slot holds the sum, which fits in 64 bits.
  const dom::element_ref body_element =
      dom::next_element_sibling(dom::first_element_child(dom::document_element(doc)));
  dom::maybe_element last = dom::first_element_child(dom::first_element_child(body_element));
  while (auto n = dom::next_element_sibling(last)) last = n;
  const counter_scopes at_last = counter_scopes::from_cell(dom::element_counter_scopes(last));
  std::optional<std::int64_t> c;
  at_last.for_each_until([&](const counter_scope& s) { return (c = s.find("c5000")).has_value(); });
  EXPECT_EQ(c, std::optional<std::int64_t>(std::int64_t{100000} * 2147483647));
}

}  // namespace
}  // namespace zelvar::prepack::thing
