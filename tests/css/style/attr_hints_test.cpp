/*
 * Checks which CSS declarations an element's markup attributes turn into: SVG presentation
 * attributes, table cell padding and link colour. Most cases build a small tree with el, mark the
 * element under test with the id "t", and go through hints_of, which makes a DOM document and asks
 * element_hints for the list that expect_hints compares. The last test walks a whole document
 * instead, handing enclosing attributes from parent to child, and compares each element's hints
 * with those found without that help.
 */
#include "css/style/attr_hints.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "css/props/propnames.h"
#include "style_test_util.h"

namespace zelvar::styledom::attr_hints {
namespace {

using namespace xmlname;
using css::style::compute_vals::testing::parse;
using css::style::compute_vals::testing::test_base;

xml::xml el(zelvar::xmlname::xmlname name, xml::attributes attrs = {}, std::vector<xml::xml> children = {}) {
  return xml::element{name, std::move(attrs), std::move(children)};
}

// The hints of the element with id "t" in a document built from `root`.
css::declarations hints_of(const xml::xml& root) {
  xml::document src{std::make_shared<const resource::locator::locator>(test_base()), std::nullopt, std::nullopt, {}, {},
                    std::get<xml::element>(root)};
  auto doc = dom::new_document(doctype::doctype::html5, doctype::xmltype::xhtml, dom::default_doc_style_info(),
                               nullptr, src);
  auto e = dom::get_element_by_id(doc, "t");
  // Throwing makes a tree without the id fail loudly. An empty list would let the cases that
  // expect no hints pass without having tested an element.
  if (!e) throw std::runtime_error("no element t");
  return element_hints(e, test_base());
}

// One expected declaration: property text, value text, origin.
struct want {
  const char* property;
  const char* value;
  css::origin origin;
};

// Order matters, as entry i is compared with entry i. A failing ASSERT_EQ returns from this helper
// alone, so the calling test goes on with its next case.
void expect_hints(const css::declarations& got, const std::vector<want>& expected, const std::string& what) {
  ASSERT_EQ(got.size(), expected.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(css::propnames::prop_name_to_string(got[i].prop_name), expected[i].property) << what;
    // The expected text goes through the CSS parser first, so parsed values are compared and not
    // spellings.
    EXPECT_EQ(got[i].value, parse(expected[i].value)) << what;
    EXPECT_EQ(got[i].origin, expected[i].origin) << what;
    EXPECT_FALSE(got[i].important) << what;
    EXPECT_EQ(got[i].index, 0) << what;
  }
}

xml::xml svg_with(zelvar::xmlname::xmlname attr, const char* text) {
  return el(xmlname_svg_svg, {}, {el(xmlname_svg_rect, {{xmlname_id, "t"}, {attr, text}})});
}

TEST(AttrHints, SvgPresentationAttributes) {
  const auto author = css::origin::author;
  struct row {
    const char* attr;
    const char* text;
    std::vector<want> hints;
  };
  // A bare number gains px where a length is expected, so 12 becomes 12px while 12pt stays as
  // written. In clip this takes four arguments: rect(1 2 3) comes through unchanged. An empty list
  // means no hint at all, as with the font shorthand, x, and a value that carries a second
  // declaration after a semicolon.
  const std::vector<row> rows = {
      {"fill", "red", {{"fill", "red", author}}},
      {"font-size", "12", {{"font-size", "12px", author}}},
      {"font-size", "12pt", {{"font-size", "12pt", author}}},
      {"letter-spacing", "2", {{"letter-spacing", "2px", author}}},
      {"word-spacing", "2", {{"word-spacing", "2px", author}}},
      {"clip", "rect(1 2 3 4)", {{"clip", "rect(1px 2px 3px 4px)", author}}},
      {"clip", "rect(1, 2, 3, 4)", {{"clip", "rect(1px, 2px, 3px, 4px)", author}}},
      {"clip", "rect(1 2 3)", {{"clip", "rect(1 2 3)", author}}},
      {"overflow", "auto", {{"overflow", "visible", author}}},
      {"font", "bold 12px serif", {}},
      {"text-decoration", "underline", {{"text-decoration", "underline", author}}},
      {"fill", "red; stroke: blue", {}},
      {"x", "5", {}},
  };
  for (const auto& r : rows)
    expect_hints(hints_of(svg_with(make_name(r.attr), r.text)), r.hints, std::string(r.attr) + "=" + r.text);
  // Attributes in a namespace are never hints, whatever their local name.
  expect_hints(hints_of(svg_with(xmlname_xml_lang, "en")), {}, "xml:lang");
  expect_hints(hints_of(svg_with(make_ns_name(xmlns_xlink, "fill"), "red")), {}, "xlink:fill");
}

TEST(AttrHints, TableCellPadding) {
  const auto program = css::origin::program;
  // The attribute sits on the table but the hint is asked of the cell two levels down, so each
  // case needs the lookup through the row.
  auto table = [](const char* padding, zelvar::xmlname::xmlname cell) {
    return el(xmlname_html_table, {{xmlname_cellpadding, padding}},
              {el(xmlname_html_tr, {}, {el(cell, {{xmlname_id, "t"}})})});
  };
  expect_hints(hints_of(table("4", xmlname_html_td)), {{"padding", "4px", program}}, "td 4");
  expect_hints(hints_of(table("4", xmlname_html_th)), {{"padding", "4px", program}}, "th 4");
  expect_hints(hints_of(table("4px", xmlname_html_td)), {}, "td 4px");
  expect_hints(hints_of(table("10%", xmlname_html_td)), {}, "td 10%");
  // The nearest table decides.
  auto nested = el(xmlname_html_table, {{xmlname_cellpadding, "9"}},
                   {el(xmlname_html_tr, {},
                       {el(xmlname_html_td, {},
                           {el(xmlname_html_table, {}, {el(xmlname_html_tr, {}, {el(xmlname_html_td, {{xmlname_id, "t"}})})})})})});
  // A lookup that went on past the inner table would find 9 and give a padding of 9px.
  expect_hints(hints_of(nested), {}, "nested table without cellpadding");
}

TEST(AttrHints, LinkColour) {
  const auto program = css::origin::program;
  auto page = [](xml::attributes body_attrs, xml::attributes a_attrs) {
    a_attrs.emplace_back(xmlname_id, "t");
    return el(xmlname_html_html, {}, {el(xmlname_html_body, std::move(body_attrs), {el(xmlname_html_a, std::move(a_attrs))})});
  };
  expect_hints(hints_of(page({{xmlname_link, "#c00"}}, {{xmlname_href, "x.html"}})), {{"color", "#c00", program}},
               "body link");
  // A body that names no link colour leaves the link blue. Without href, as in the next case,
  // there is no hint even though the body has a colour.
  expect_hints(hints_of(page({}, {{xmlname_href, "x.html"}})), {{"color", "blue", program}}, "body without link");
  expect_hints(hints_of(page({{xmlname_link, "#c00"}}, {})), {}, "a without href");
  auto fragment = el(xmlname_html_a, {{xmlname_id, "t"}, {xmlname_href, "x.html"}});
  expect_hints(hints_of(fragment), {{"color", "blue", program}}, "no body");
}

// What a walk carries down from parent to child gives every element the
// hints that climbing gives it: a nearer body without a link attribute and
// a nearer table without cellpadding each hide the farther one's.
TEST(AttrHints, CarriedEnclosingAttributesMatchClimbing) {
  const auto program = css::origin::program;
  auto row_of = [](xml::xml cell) { return el(xmlname_html_tr, {}, {std::move(cell)}); };
  // The tree is built from the inside out, since each part is moved into its parent. From the root
  // down, c1 lies in a table with padding 4, c2 in one without, and c3 in one with padding 7.
  auto inner = el(xmlname_html_td, {{xmlname_id, "c2"}},
                  {el(xmlname_html_table, {{xmlname_cellpadding, "7"}}, {row_of(el(xmlname_html_td, {{xmlname_id, "c3"}}))})});
  auto cell = el(xmlname_html_td, {{xmlname_id, "c1"}},
                 {el(xmlname_html_body, {}, {el(xmlname_html_a, {{xmlname_id, "a2"}, {xmlname_href, "y"}})}),
                  el(xmlname_html_table, {}, {row_of(std::move(inner))})});
  auto root = el(xmlname_html_html, {},
                 {el(xmlname_html_body, {{xmlname_link, "#c00"}},
                     {el(xmlname_html_a, {{xmlname_id, "a1"}, {xmlname_href, "x"}}),
                      el(xmlname_html_table, {{xmlname_cellpadding, "4"}}, {row_of(std::move(cell))})})});
  xml::document src{std::make_shared<const resource::locator::locator>(test_base()), std::nullopt, std::nullopt, {}, {},
                    std::get<xml::element>(root)};
  auto doc = dom::new_document(doctype::doctype::html5, doctype::xmltype::xhtml, dom::default_doc_style_info(),
                               nullptr, src);
  std::map<std::string, css::declarations> carried_hints;
  std::vector<std::pair<dom::element_ref, enclosing_attributes>> stack;
  const auto top = dom::document_element(doc);
  // The root has no parent to receive anything from, so its starting value comes from climbing.
  stack.emplace_back(top, enclosing_of(top));
  int elements = 0;
  while (!stack.empty()) {
    // This copies the entry. A reference into the stack would dangle after pop_back.
    auto [e, enclosing] = stack.back();
    stack.pop_back();
    ++elements;
    const auto climbed = enclosing_of(e);
    EXPECT_EQ(enclosing.body_link, climbed.body_link);
    EXPECT_EQ(enclosing.table_cellpadding, climbed.table_cellpadding);
    const auto hints = element_hints(e, test_base(), enclosing);
    const auto alone = element_hints(e, test_base());
    ASSERT_EQ(hints.size(), alone.size());
    for (std::size_t i = 0; i < hints.size(); ++i) {
      EXPECT_EQ(hints[i].prop_name, alone[i].prop_name);
      EXPECT_EQ(hints[i].value, alone[i].value);
    }
    if (const std::string* id = dom::find_attribute_value(e, xmlname_id)) carried_hints[*id] = hints;
    // Siblings come off the stack last first. That does not matter, because each entry holds its
    // own enclosing attributes.
    for (auto c = dom::first_element_child(e); c; c = dom::next_element_sibling(c))
      stack.emplace_back(c, enclosing_of_child(enclosing, c));
  }
  // Counts the whole tree, from html down to c3. It also gives the empty result for c2 its
  // meaning, since looking up an id the walk had missed would yield an empty list too.
  EXPECT_EQ(elements, 14);
  expect_hints(carried_hints["a1"], {{"color", "#c00", program}}, "link under the outer body");
  expect_hints(carried_hints["a2"], {{"color", "blue", program}}, "link under a body without link");
  expect_hints(carried_hints["c1"], {{"padding", "4px", program}}, "cell of the outer table");
  expect_hints(carried_hints["c2"], {}, "cell of a table without cellpadding");
  expect_hints(carried_hints["c3"], {{"padding", "7px", program}}, "cell of the inner table");
}

}  // namespace
}  // namespace zelvar::styledom::attr_hints
