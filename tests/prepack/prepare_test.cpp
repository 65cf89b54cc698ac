// The preparation driver over small styled documents: the canvas style and
// its propagation flag, the table of input documents, page sections, and a
// multi-column container cut at its spanner on the way.
#include "prepack/prepare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "css/props/longhands.h"
#include "css/props/value_text.h"
#include "css/style/queries.h"
#include "styled_docs.h"

namespace zelvar::prepack {
namespace {

using testing::job;
using testing::page;
using testing::styled_at;

// The braces fill prepare_env by position, so the order here must follow its declaration. Log,
// loader and fonts come from the shared test job, scripting is disabled, and the tests below leave
// hooks at null.
prepare_env env_of(const thing::embed_hooks* hooks = nullptr) {
  return prepare_env{job().log.handle, job().loader, job().fonts, {}, nullptr, hostjs::host_js_disabled{}, hooks, {}};
}

// Blocks as "kind origin" lines, children indented.
std::string origin_tag(const element_origin& o) {
  // An origin that carries an element prints that element's local name. One whose element info is
  // of another kind falls through to the checks below and ends as "?" if none matches, so an
  // unexpected origin shows up in a failed comparison.
  if (const auto* s = origin_stuff(o))
    if (const auto* e = std::get_if<element_info_alt::element>(&s->element_info))
      return std::string(xmlname::local_name(dom::element_name(e->value.element)));
  if (std::holds_alternative<element_origin_alt::column_anonymous>(o)) return "~";
  if (std::holds_alternative<element_origin_alt::para_anonymous>(o)) return "anon";
  if (std::holds_alternative<element_origin_alt::image_wrapper>(o)) return "wrapper";
  if (std::holds_alternative<element_origin_alt::failed_iframe>(o)) return "failed";
  return "?";
}
// Writes a box before its children, two spaces per level. Only blocks content is descended into; a
// para or other content gets its one line, which is why no text appears in the expected prints.
// The recursion goes as deep as the box tree, which suits small documents.
void dump(const block& b, int depth, std::string& out) {
  out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + bcontent_name(b.block_content) + " " +
         origin_tag(b.block_element_origin) + "\n";
  if (const auto* bs = std::get_if<bcontent_alt::blocks>(&b.block_content))
    for (const auto& c : bs->content) dump(c, depth + 1, out);
}
std::string dump(const std::vector<block>& bs) {
  std::string out;
  for (const auto& b : bs) dump(b, 0, out);
  return out;
}

// Looks at direct children only and gives the first match, or null when there is none. The callers
// hand the result on without a check, so their pages need a body directly under the root.
dom::element_ref child(const dom::element_ref& e, xmlname::xmlname name) {
  for (dom::maybe_element c = dom::first_element_child(e); c; c = dom::next_element_sibling(c))
    if (dom::element_name(c) == name) return c;
  return nullptr;
}

// Reads the style the element holds at the moment of the call, so it must run after document_style
// to see that pass's result.
bool flagged(const dom::element_ref& e) { return dom::element_style(e)->background->used_background_is_initial; }

TEST(DocumentStyle, CanvasTakesTheRootOrBodyBackground) {
  const struct {
    const char* name;
    const char* css;
    bool canvas_is_body, root_flag, body_flag;
  } cases[] = {
      {"transparent root, body with a colour", "body { background: red }", true, false, true},
      {"root with a colour", "html { background: red } body { background: blue; direction: rtl }", false, true,
       false},
      {"one none layer is no background", "html { background-image: none } body { background: red }", true, false,
       true},
      {"two none layers are a background", "html { background-image: none, none }", false, true, false},
      {"neither has a background", "", true, false, false},
  };
  // The flags mark the element whose background moved to the canvas, so at most one is set per
  // row. In the last row the canvas still comes from the body, but with no background to move
  // neither flag is set. Each row styles a new document, so no flag carries over from the row
  // before.
  for (const auto& c : cases) {
    const auto d = styled_at("file:///c.html", page("x", c.css));
    const auto root = dom::document_element(d.doc_doc);
    const auto body = child(root, xmlname::xmlname_html_body);
    // Fetched before document_style runs, because that call can leave the body with its flag set,
    // and the canvas must match the style as it was before.
    const auto body_before = dom::element_style(body);
    const auto canvas = document_style(root);
    EXPECT_FALSE(canvas->background->used_background_is_initial) << c.name;
    EXPECT_EQ(flagged(root), c.root_flag) << c.name;
    EXPECT_EQ(flagged(body), c.body_flag) << c.name;
    // In the root cases only the row with "direction: rtl" on the body can tell the two directions
    // apart; in the row with two none layers both elements have the initial direction.
    if (c.canvas_is_body) {
      EXPECT_TRUE(css::style::style_equal(canvas, body_before)) << c.name;
    } else {
      // The root's style with the body's direction.
      EXPECT_EQ(css::style::direction(*canvas), css::style::direction(*body_before)) << c.name;
      EXPECT_EQ(css::style::background_color(*canvas), css::style::background_color(*dom::element_style(root)))
          << c.name;
    }
  }
}

TEST(DocumentStyle, ARepeatedPassClearsTheFlagFirst) {
  const auto d = styled_at("file:///c.html", page("x", "body { background: red }"));
  const auto root = dom::document_element(d.doc_doc);
  const auto body = child(root, xmlname::xmlname_html_body);
  // Called for its effect on the body's flag; the returned canvas style is not needed.
  document_style(root);
  ASSERT_TRUE(flagged(body));
  // The body loses its background on restyling (here: takes the root's
  // transparent one); the next pass must not leave the old flag behind.
  auto bare = std::make_shared<css::style::style>(*dom::element_style(body));
  // Only the copy's background is replaced, so the style object the body has held so far is not
  // written to.
  bare->background = dom::element_style(root)->background;
  dom::set_element_style(body, std::move(bare));
  // Now neither element has a background, as in the last row of the table above, so both flags are
  // expected to be clear.
  document_style(root);
  EXPECT_FALSE(flagged(body));
  EXPECT_FALSE(flagged(root));
}

TEST(PrepareDocuments, SectionsTableAndColumns) {
  const auto a = styled_at("file:///a.html",
                           page("<h1>T</h1><div class=c>x<div class=s>S</div>y</div><p class=b>z</p>",
                                "body { background: yellow } .c { column-count: 2 } .s { column-span: all }"
                                ".b { page-break-before: always }"));
  const auto again = styled_at("file:///a.html", page("<p>other</p>"));
  const auto p = prepare_documents(env_of(), {a, again}, images::init_images({}));
  ASSERT_EQ(p.documents.size(), 2u);
  // The first input of a name keeps it; both are prepared.
  ASSERT_EQ(p.docs.size(), 1u);
  EXPECT_EQ(p.docs.begin()->second, a.doc_doc);
  EXPECT_EQ(p.documents[1].pack_doc, again.doc_doc);

  const pack_document& d = p.documents[0];
  // The html element is transparent, so the canvas colour must be the body's yellow.
  EXPECT_EQ(css::style::background_color(*d.doc_style),
            css::style::background_color(*dom::element_style(child(dom::document_element(a.doc_doc),
                                                                   xmlname::xmlname_html_body))));
  // The forced break before the p starts the second section, and that section's description
  // records the break value.
  ASSERT_EQ(d.pack_doc_content.size(), 2u);
  EXPECT_EQ(d.pack_doc_content[1].desc.sec_page_break_before, css::box::page_break::always);
  // The two-column div stays as a plain parent of three pieces: x in an anonymous column box, the
  // spanner S directly below the div, then y in another column box.
  EXPECT_EQ(dump(d.pack_doc_content[0].content),
            "blocks html\n"
            "  blocks body\n"
            "    para h1\n"
            "    blocks div\n"
            "      blocks ~\n"
            "        para anon\n"
            "      para div\n"
            "      blocks ~\n"
            "        para anon\n");
  // The html and body boxes are repeated around the p, so each section is a complete tree from the
  // root down.
  EXPECT_EQ(dump(d.pack_doc_content[1].content), "blocks html\n  blocks body\n    para p\n");
}

TEST(PrepareDocuments, MissingRootIsAnInternalError) {
  auto bad = styled_at("file:///r.html", page(""));
  // Emptying the document after styling gives the driver an input that has no root element.
  dom::remove_all_children(bad.doc_doc);
  try {
    prepare_documents(env_of(), {bad}, images::init_images({}));
    // Reached only if the call returns normally; without it a missing exception would let the test
    // pass.
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("document is missing root element"), std::string::npos);
  }
}

// What a text list shows, item by item: computed items in their CSS form,
// items still to be computed by their kind.
std::string items_text(const std::vector<css::content::spec_text_content>& items) {
  namespace cc = css::content;
  // Items are joined by single spaces, and script arguments go through this same function, so a
  // target nested in a call is printed too. A computed empty string prints as a pair of quotes and
  // therefore stays visible, while an item of a kind not listed prints "?".
  std::string out;
  for (const auto& i : items) {
    std::string one = "?";
    if (const auto* c = std::get_if<cc::spec_text_content::computed>(&i.v))
      one = css::tostring::text_content_text(c->value);
    else if (std::holds_alternative<cc::spec_text_content::spec_target_counter>(i.v))
      one = "target-counter()";
    else if (std::holds_alternative<cc::spec_text_content::spec_target_content>(i.v))
      one = "target-content()";
    else if (const auto* f = std::get_if<cc::spec_text_content::spec_script_func>(&i.v))
      one = "script(" + items_text(f->args) + ")";
    out += (out.empty() ? "" : " ") + one;
  }
  return out;
}
// A property other than content gives a fixed text. For content, std::get throws if the value is
// not a typed list of items, which fails the running test.
std::string content_text(const css::property::property& p) {
  const auto* spec = p.get_if<css::property::content>();
  if (spec == nullptr) return "not content";
  const auto& v = std::get<css::property::spec_value<css::content::spec_content>>(spec->v).typed;
  std::string out;
  for (const auto& i : std::get<css::content::spec_content::contents>(v.v).items) {
    std::string one = "?";
    if (const auto* c = std::get_if<css::content::spec_content0::computed>(&i.v))
      one = css::tostring::content_item_text(c->value);
    else if (const auto* t = std::get_if<css::content::spec_content0::spec_text_content>(&i.v))
      one = items_text({t->item});
    out += (out.empty() ? "" : " ") + one;
  }
  return out;
}
// Each margin box's content and the page label, as "region: text" lines.
std::string page_rules_text(const css::page::pages& pages) {
  std::string out;
  for (const auto& [selector, rule] : pages) {
    for (const auto& d : rule.decls)
      if (const auto* l = std::get_if<css::page::alt::zelvar_pdf_page_label>(&d.decl))
        out += "label: " +
               items_text(std::get<css::page::spec_page_label>(
                              std::get<css::property::spec_value<css::page::spec_zelvar_pdf_page_label>>(l->spec.v).typed)
                              .items) +
               "\n";
    // The region is printed as its enum number, so the checks below search from the colon onwards
    // and do not depend on the numbering.
    for (const auto& [region, decls] : rule.regions)
      for (const auto& d : decls) out += std::to_string(static_cast<int>(region)) + ": " + content_text(d.decl) + "\n";
  }
  return out;
}

TEST(PrepareDocuments, PageRuleTargetsBecomeTextOnTheFirstPassOnly) {
  const std::string css =
      "@page { zelvar-pdf-page-label: target-content(url(#intro));"
      " @top-left { content: target-content(url(#intro)) }"
      " @top-center { content: target-content(url(other.html#far)) '/' target-content(url(#nope)) }"
      " @top-right { content: target-content(url(other.html)) target-counter(url(#intro), page) }"
      " @bottom-left { content: zelvar-script(f, target-content(url(#intro))) } }";
  const auto a = styled_at("file:///a.html", page("<h1 id=intro>Intro <b>text</b></h1>", css));
  // The page rules of a.html name this document by the relative URL other.html, so it has to be
  // passed in the same call to be found.
  const auto other = styled_at("file:///other.html", page("<p id=far>Far</p>"));
  const auto p = prepare_documents(env_of(), {a, other}, images::init_images({}));
  ASSERT_EQ(p.documents.size(), 2u);
  const std::string resolved = page_rules_text(p.documents[0].pack_doc_pages);
  // Found here and in the other input; a missing id and a whole document
  // give nothing; a target counter waits for the page.
  EXPECT_NE(resolved.find("label: \"Intro text\""), std::string::npos) << resolved;
  EXPECT_NE(resolved.find(": \"Intro text\"\n"), std::string::npos) << resolved;
  // Three items in order: the text found in the other input, the literal slash, and an empty
  // string for the id that does not exist.
  EXPECT_NE(resolved.find(": \"Far\" \"/\" \"\"\n"), std::string::npos) << resolved;
  EXPECT_NE(resolved.find(": \"\" target-counter()\n"), std::string::npos) << resolved;
  // The call itself remains to be run later, but its argument has already become text.
  EXPECT_NE(resolved.find("script(\"Intro text\")"), std::string::npos) << resolved;
  EXPECT_EQ(resolved.find("target-content"), std::string::npos) << resolved;

  // A repeated pass keeps the rules as restyling gave them.
  const auto again = prepare_documents_again(env_of(), p.docs, {{a.doc_doc, a.doc_pages}}, images::init_images({}));
  EXPECT_EQ(again.first[0].pack_doc_pages, a.doc_pages);
  // Equality alone would also hold if both sides had been resolved; this shows that the rules
  // still contain the target.
  EXPECT_NE(page_rules_text(again.first[0].pack_doc_pages).find("target-content"), std::string::npos);
}

}  // namespace
}  // namespace zelvar::prepack
