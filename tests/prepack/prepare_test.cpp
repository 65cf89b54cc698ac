// The preparation driver over small styled documents: the canvas style and
// its propagation flag, the table of input documents, page sections, and a
// multi-column container cut at its spanner on the way.
#include "prepack/prepare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "css/style/queries.h"
#include "styled_docs.h"

namespace zelvar::prepack {
namespace {

using testing::job;
using testing::page;
using testing::styled_at;

prepare_env env_of(const thing::embed_hooks* hooks = nullptr) {
  return prepare_env{job().log.handle, job().loader, job().fonts, {}, nullptr, hostjs::host_js_disabled{}, hooks, {}};
}

// Blocks as "kind origin" lines, children indented.
std::string origin_tag(const element_origin& o) {
  if (const auto* s = origin_stuff(o))
    if (const auto* e = std::get_if<element_info_alt::element>(&s->element_info))
      return std::string(xmlname::local_name(dom::element_name(e->value.element)));
  if (std::holds_alternative<element_origin_alt::column_anonymous>(o)) return "~";
  if (std::holds_alternative<element_origin_alt::para_anonymous>(o)) return "anon";
  if (std::holds_alternative<element_origin_alt::image_wrapper>(o)) return "wrapper";
  if (std::holds_alternative<element_origin_alt::failed_iframe>(o)) return "failed";
  return "?";
}
void dump(const block& b, int depth, std::string& out) {
  out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + bcontent_name(b.block_content) + " " +
         origin_tag(b.block_element_origin) + "\n";
  if (const auto* bs = std::get_if<bcontent_alt::blocks>(&b.block_content))
    for (const auto& c : *bs->content) dump(c, depth + 1, out);
}
std::string dump(const std::vector<block>& bs) {
  std::string out;
  for (const auto& b : bs) dump(b, 0, out);
  return out;
}

dom::element_ref child(const dom::element_ref& e, xmlname::xmlname name) {
  for (dom::maybe_element c = dom::first_element_child(e); c; c = dom::next_element_sibling(c))
    if (dom::element_name(c) == name) return c;
  return nullptr;
}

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
  for (const auto& c : cases) {
    const auto d = styled_at("file:///c.html", page("x", c.css));
    const auto root = dom::document_element(d.doc_doc);
    const auto body = child(root, xmlname::xmlname_html_body);
    const auto body_before = dom::element_style(body);
    const auto canvas = document_style(root);
    EXPECT_FALSE(canvas->background->used_background_is_initial) << c.name;
    EXPECT_EQ(flagged(root), c.root_flag) << c.name;
    EXPECT_EQ(flagged(body), c.body_flag) << c.name;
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
  document_style(root);
  ASSERT_TRUE(flagged(body));
  // The body loses its background on restyling (here: takes the root's
  // transparent one); the next pass must not leave the old flag behind.
  auto bare = std::make_shared<css::style::style>(*dom::element_style(body));
  bare->background = dom::element_style(root)->background;
  dom::set_element_style(body, std::move(bare));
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
  EXPECT_EQ(css::style::background_color(*d.doc_style),
            css::style::background_color(*dom::element_style(child(dom::document_element(a.doc_doc),
                                                                   xmlname::xmlname_html_body))));
  ASSERT_EQ(d.pack_doc_content.size(), 2u);
  EXPECT_EQ(d.pack_doc_content[1].desc.sec_page_break_before, css::box::page_break::always);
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
  EXPECT_EQ(dump(d.pack_doc_content[1].content), "blocks html\n  blocks body\n    para p\n");
}

TEST(PrepareDocuments, MissingRootIsAnInternalError) {
  auto bad = styled_at("file:///r.html", page(""));
  dom::remove_all_children(bad.doc_doc);
  try {
    prepare_documents(env_of(), {bad}, images::init_images({}));
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("document is missing root element"), std::string::npos);
  }
}

}  // namespace
}  // namespace zelvar::prepack
