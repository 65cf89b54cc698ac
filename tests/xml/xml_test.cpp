#include "xml/xml.h"

#include "resource/locator.h"

#include <gtest/gtest.h>

using namespace zelvar;
using namespace zelvar::xmlname;

namespace {

xml::xml el(zelvar::xmlname::xmlname name, xml::attributes attrs = {}, std::vector<xml::xml> children = {}) {
  return xml::element{name, std::move(attrs), std::move(children)};
}

TEST(xml, child_elements_skips_comments_and_blank_text) {
  std::vector<xml::xml> nodes = {xml::comment{"c"}, el(xmlname_rdf_li), xml::text{" \n\t "}, el(xmlname_rdf_Seq)};
  auto r = xml::child_elements(nodes);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->size(), 2u);
  EXPECT_EQ((*r)[0].element_name, xmlname_rdf_li);
  EXPECT_EQ((*r)[1].element_name, xmlname_rdf_Seq);

  std::vector<xml::xml> with_text = {el(xmlname_rdf_li), xml::text{" x "}, xml::comment{"c"}};
  EXPECT_FALSE(xml::child_elements(with_text).ok());
  EXPECT_TRUE(xml::child_elements({}).ok());
}

TEST(xml, all_comments) {
  EXPECT_TRUE(xml::all_comments({}));
  EXPECT_TRUE(xml::all_comments({xml::comment{"a"}, xml::comment{""}}));
  EXPECT_FALSE(xml::all_comments({xml::text{""}}));
  EXPECT_FALSE(xml::all_comments({xml::comment{"a"}, el(xmlname_html_p)}));
}

TEST(xml, structural_equality_and_order) {
  xml::xml a = el(xmlname_html_p, {{xmlname_class, "x"}}, {xml::text{"t"}, el(xmlname_html_b)});
  xml::xml b = el(xmlname_html_p, {{xmlname_class, "x"}}, {xml::text{"t"}, el(xmlname_html_b)});
  EXPECT_EQ(a, b);
  EXPECT_EQ(a <=> b, std::strong_ordering::equal);

  // Alternatives order element < text < comment, whatever their contents.
  EXPECT_LT(a, xml::xml(xml::text{""}));
  EXPECT_LT(xml::xml(xml::text{"z"}), xml::xml(xml::comment{"a"}));
  // Names first, then attributes, then children.
  EXPECT_LT(el(xmlname_html_a, {{xmlname_id, "z"}}), el(xmlname_html_b));
  EXPECT_LT(el(xmlname_html_p, {{xmlname_class, "w"}}), a);
  EXPECT_NE(a, el(xmlname_html_p, {{xmlname_class, "x"}}, {xml::text{"t"}}));

  xml::xml_options o1, o2;
  o2.load_dtd.value = true;
  EXPECT_LT(o1, o2);
  o1.process_xinclude.value = true;
  EXPECT_GT(o1, o2);  // the first field decides
}

TEST(xml, documents_compare_field_by_field) {
  xml::document d1{nullptr, "pub", std::nullopt, {{"xml-stylesheet", "href='a.css'"}}, {}, xml::element{xmlname_html_html, {}, {}}};
  xml::document d2 = d1;
  EXPECT_EQ(d1, d2);
  d2.doc_ns_map[xmlns_svg] = "s";
  EXPECT_NE(d1, d2);
  EXPECT_LT(d1, d2);
  d2 = d1;
  d2.doctype_system = "sys";
  EXPECT_NE(d1, d2);

  // Locators compare by value, not by record.
  auto at = [](const char* u) {
    return std::make_shared<const resource::locator::locator>(resource::locator::parse_absolute(u));
  };
  d1.doc_url = at("http://example.org/a");
  d2 = d1;
  d2.doc_url = at("http://example.org/a");
  EXPECT_EQ(d1, d2);
  d2.doc_url = at("http://example.org/b");
  EXPECT_LT(d1, d2);
  d2.doc_url = nullptr;
  EXPECT_GT(d1, d2);
}

// A chain of `depth` nested elements around one text, built without recursion.
xml::element nested(std::size_t depth, const std::string& innermost) {
  xml::element inner{xmlname_html_div, {{xmlname_id, "leaf"}}, {xml::text{innermost}}};
  for (std::size_t i = 0; i < depth; ++i) {
    xml::element outer{xmlname_html_div};
    outer.element_children.push_back(xml::xml(std::move(inner)));
    inner = std::move(outer);
  }
  return inner;
}

// Deeper than any stack holds one frame per level, whatever the build.
TEST(xml, copy_and_compare_of_a_deep_document_need_no_deep_stack) {
  constexpr std::size_t depth = 200000;
  xml::document original{nullptr, std::nullopt, std::nullopt, {}, {}, nested(depth, "a")};
  xml::document copied = original;
  EXPECT_TRUE(copied == original);
  EXPECT_TRUE((copied <=> original) == 0);

  // The copy is a copy: the innermost text is its own.
  const xml::element* e = &copied.doc_root;
  while (e->element_children.front().as_element()) e = e->element_children.front().as_element();
  EXPECT_EQ(e->element_children.front().as_text()->value, "a");
  EXPECT_EQ(e->element_attrs, (xml::attributes{{xmlname_id, "leaf"}}));

  // A difference at the very bottom decides both ways.
  xml::xml later = nested(depth, "b");
  xml::xml node = original.doc_root;
  EXPECT_FALSE(node == later);
  EXPECT_TRUE(node < later);
  EXPECT_TRUE(later > node);
  // One level less: a bare element meets the leaf's, whose attribute sorts it later.
  xml::xml shallower = nested(depth - 1, "a");
  EXPECT_FALSE(node == shallower);
  EXPECT_TRUE(shallower > node);

  // Assignment copies as deeply, over a tree that was there before.
  later = node;
  EXPECT_TRUE(later == node);
  copied.doc_root = *shallower.as_element();
  EXPECT_TRUE(copied.doc_root == *shallower.as_element());
}

}  // namespace
