// The element walk and grouping on small HTML documents styled by the
// cascade: each case prints the top-level blocks with a line per block and
// span (content kind, origin, the style fields at stake, quoted text) and
// compares the print with the expected text.
#include "prepack/thing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/textbuf.h"
#include "css/styledom/styledom.h"
#include "fonts/font_context.h"
#include "html/libhtml.h"
#include "support/kept_log.h"

namespace zelvar::prepack::thing {
namespace {

// A loader whose installation is the source tree's data folder, so that
// the default style sheets apply.
resource::loader::loader source_loader(const log::log& g) {
  namespace ld = resource::loader;
  const char* src = std::getenv("ZELVAR_SOURCE_DIR");
  const std::string data = std::string(src != nullptr ? src : ".") + "/data";
  auto made = ld::new_loader(g, ld::default_loader_options("zelvar-test", ld::use_network::dont_use_network,
                                                           ld::local_files::use_local_files{}),
                             {data}, {data}, {});
  if (!made) throw std::runtime_error(made.message());
  return *made;
}

struct env_fixture {
  test::kept_log log;
  resource::loader::loader loader = source_loader(log.handle);
  fonts::fonts fonts{log.handle, loader, nullptr, nullptr, nullptr, nullptr};
  doc_env::doc_env docs{};
  walk_env env{log.handle, loader, fonts, docs};
};

env_fixture& fx() {
  static env_fixture f;
  return f;
}

dom::document_ref styled(const std::string& html) {
  auto nodes = libhtml::parse_html5(html, false);
  EXPECT_TRUE(nodes);
  const xml::element* root = nullptr;
  for (const auto& n : *nodes)
    if (n.as_element()) root = n.as_element();
  auto loc = std::make_shared<const resource::locator::locator>(resource::locator::parse_absolute("file:///t.html"));
  xml::document src{loc, std::nullopt, std::nullopt, {}, {}, *root};
  auto doc = dom::new_document(doctype::doctype::html5, doctype::xmltype::xhtml, dom::default_doc_style_info(),
                               nullptr, src);
  styledom::style_document(fx().log.handle, fx().loader, metadata::empty_metadata(), {}, {},
                           metadata::default_pdf_options(), doc);
  return doc;
}

std::vector<block> top_blocks(const dom::document_ref& doc) {
  walk_values v = children_to_things(fx().env, false, dom::first_child_of_parent(doc), {});
  return things_to_blocks(fx().log.handle, fx().loader, true, css::style::initial_style(), v.things);
}

std::string origin_name(const element_origin& o) {
  if (const auto* s = origin_stuff(o)) {
    if (const auto* e = std::get_if<element_info_alt::element>(&s->element_info))
      return std::string(xmlname::local_name(dom::element_name(e->value.element)));
    return "pseudo";
  }
  if (std::holds_alternative<element_origin_alt::para_anonymous>(o)) return "anon";
  if (std::holds_alternative<element_origin_alt::bidi_span>(o)) return "bidi";
  return "other";
}

std::string indent_of(const css::style::style& s) {
  const auto* i = std::get_if<css::text::indent>(&s.text->text_indent.v);
  const auto* len = i ? std::get_if<css::text::indent_length>(&i->measure.v) : nullptr;
  return len && len->value != 0 ? " indent=" + std::to_string(static_cast<int>(len->value)) : "";
}

std::string style_fields(const css::style::style& s) {
  std::string out = indent_of(s);
  if (!css::style::counter_reset(s).empty()) out += " counter-reset";
  return out;
}

// One line per block and span, children indented below their parent; an
// explicit stack, so that no depth of nesting costs the test's stack.
std::string dump(const std::vector<block>& top) {
  struct item {
    int depth;
    std::variant<const block*, const span*> node;
  };
  std::string out;
  std::vector<item> stack;
  for (auto it = top.rbegin(); it != top.rend(); ++it) stack.push_back({0, &*it});
  const auto push_blocks = [&](int d, const std::vector<block>& bs) {
    for (auto it = bs.rbegin(); it != bs.rend(); ++it) stack.push_back({d, &*it});
  };
  const auto push_spans = [&](int d, const std::vector<span>& ss) {
    for (auto it = ss.rbegin(); it != ss.rend(); ++it) stack.push_back({d, &*it});
  };
  while (!stack.empty()) {
    const item cur = stack.back();
    stack.pop_back();
    out += std::string(static_cast<std::size_t>(cur.depth) * 2, ' ');
    if (const auto* const* bp = std::get_if<const block*>(&cur.node)) {
      const block& b = **bp;
      out += std::string(bcontent_name(b.block_content)) + " " + origin_name(b.block_element_origin) +
             style_fields(*b.block_style) + "\n";
      std::visit(
          [&](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, bcontent_alt::blocks>) push_blocks(cur.depth + 1, *c.content);
            else if constexpr (std::is_same_v<T, bcontent_alt::para>) push_spans(cur.depth + 1, *c.value->para_spans);
            else if constexpr (std::is_same_v<T, bcontent_alt::flex_row> || std::is_same_v<T, bcontent_alt::flex_col> ||
                               std::is_same_v<T, bcontent_alt::flex_rows>)
              push_blocks(cur.depth + 1, *c.items);
          },
          static_cast<const bcontent::variant&>(b.block_content));
      continue;
    }
    const span& s = *std::get<const span*>(cur.node);
    if (const auto* n = std::get_if<nested_span>(&s)) {
      out += "span " + origin_name(n->span_element_origin) + style_fields(*n->span_style) + "\n";
      push_spans(cur.depth + 1, *n->span_content);
    } else if (const auto* t = std::get_if<span_alt::text>(&s)) {
      out += "\"" + textbuf::to_string(t->value) + "\"\n";
    } else if (const auto* sp = std::get_if<span_alt::sep>(&s)) {
      out += std::holds_alternative<separator_alt::wrap_space>(sp->value) ? "space\n" : "sep\n";
    } else if (const auto* ib = std::get_if<span_alt::inline_block>(&s)) {
      out += "inline_block\n";
      stack.push_back({cur.depth + 1, &*ib->block});
    } else if (const auto* ob = std::get_if<span_alt::outflow_block>(&s)) {
      out += "outflow_block\n";
      stack.push_back({cur.depth + 1, &*ob->block});
    } else {
      out += "other span\n";
    }
  }
  return out;
}

std::string convert(const std::string& body, const std::string& css = "") {
  return dump(top_blocks(styled("<!DOCTYPE html><html><head><style>" + css + "</style></head><body>" + body +
                                "</body></html>")));
}

// The html and body blocks every document is wrapped in.
std::string in_body(const std::string& lines) {
  std::string out = "blocks html\n  blocks body\n";
  std::string line;
  for (char c : lines) {
    line += c;
    if (c == '\n') {
      out += "    " + line;
      line.clear();
    }
  }
  return out;
}

TEST(Things, AnonymousBlocksAndParagraphs) {
  const struct {
    const char* name;
    const char* body;
    const char* css;
    const char* expected;
  } cases[] = {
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
  };
  for (const auto& c : cases) EXPECT_EQ(convert(c.body, c.css), in_body(c.expected)) << c.name;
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
  while (const auto* bs = std::get_if<bcontent_alt::blocks>(&b->block_content)) b = &bs->content->front();
  for (const auto& s : *std::get<bcontent_alt::para>(b->block_content).value->para_spans) stack.push_back({1, &s});
  while (!stack.empty()) {
    auto [d, s] = stack.back();
    stack.pop_back();
    depth = std::max(depth, d);
    if (const auto* n = std::get_if<nested_span>(s)) {
      for (auto it = n->span_content->rbegin(); it != n->span_content->rend(); ++it) stack.push_back({d + 1, &*it});
    } else if (const auto* t = std::get_if<span_alt::text>(s)) {
      text += textbuf::to_string(t->value);
    }
  }
  std::string expected;
  for (int i = 0; i < 600; ++i) expected += std::to_string(i % 10);
  EXPECT_EQ(text, expected);
  // html, body and div above the spans.
  EXPECT_EQ(depth, 512 - 3 + 1);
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

TEST(Things, MissingStagesSayWhatIsNotBuilt) {
  for (const char* body : {"<ul><li>a</li></ul>", "<table><tr><td>a</td></tr></table>"}) {
    try {
      top_blocks(styled(std::string("<!DOCTYPE html><html><body>") + body + "</body></html>"));
      ADD_FAILURE() << body;
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find("is not built yet"), std::string::npos) << e.what();
    }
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
  ASSERT_EQ(v.text_values.size(), 2u);
  EXPECT_EQ(v.text_values[0].first, "a");
  EXPECT_EQ(v.text_values[0].second, (text_things{text_thing_alt::text{textbuf::from_string("z")}}));
  EXPECT_EQ(v.text_values[1].first, "b");
  for (const auto& scope : v.counter_scopes.to_list()) EXPECT_FALSE(scope.find("c").has_value());
}

}  // namespace
}  // namespace zelvar::prepack::thing
