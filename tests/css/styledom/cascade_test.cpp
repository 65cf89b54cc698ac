// The cascade walk: precedence between origins, importance, style
// attributes and source order; rem against the root; pseudo-element groups;
// restyling and cloning; the on-demand computation for scripts; and trees
// and rule sets large enough to show quadratic or recursive walks.
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "css/format/format_props.h"
#include "css/props/propnames.h"
#include "css/style/style.h"
#include "css/styledom/attr_hints.h"
#include "css/styledom/attr_hints_extra.h"
#include "css/styledom/gather.h"
#include "css/styledom/restyle.h"
#include "fixture.h"

namespace zelvar::test {
namespace {

namespace sd = styledom;
using sheets = std::vector<std::pair<css::origin, std::string>>;

dom::document_ref styled(const sheets& list, const std::string& html, bool use_author_style = true) {
  const auto env = parse_sheets(list);
  const auto doc = html_document("file:///doc.html", html, dom::default_doc_style_info());
  sd::attr_hints::style_tree(fixture().log, fixture().loader, {}, env.rules, use_author_style,
                             dom::document_element(doc), {});
  return doc;
}

// Styles the document with the sheets it gathers itself; gives them back.
css::parser::env style_with_own_sheets(const dom::document_ref& doc) {
  auto env = sd::gather_style_sheets(fixture().log, fixture().loader, doc);
  if (!env) throw std::runtime_error(env.message());
  sd::attr_hints::style_tree(fixture().log, fixture().loader, {}, env->rules, true, dom::document_element(doc), {});
  return std::move(*env);
}

std::string value_of(const css::style::style_ptr& s, const char* property) {
  const auto text = css::format_props::computed_value_text(*s, *css::propnames::string_to_prop_name(property));
  return text ? *text : "(none)";
}

std::string value_of(const dom::element_ref& e, const char* property) {
  return value_of(dom::element_style(e), property);
}

std::string value_of(const dom::document_ref& doc, const char* id, const char* property) {
  const auto e = dom::get_element_by_id(doc, id);
  EXPECT_TRUE(e) << id;
  return e ? value_of(e, property) : "";
}

TEST(CascadeWalk, Precedence) {
  using css::origin;
  const struct {
    const char* what;
    sheets list;
    const char* style;
    const char* expected;
  } cases[] = {
      {"style attribute over an id rule", {{origin::author, "#x { margin-top: 1pt }"}}, "margin-top: 2pt", "2.0pt"},
      {"important author rule over style attribute",
       {{origin::author, "p { margin-top: 1pt !important }"}},
       "margin-top: 2pt",
       "1.0pt"},
      {"important style attribute over important author rule",
       {{origin::author, "#x { margin-top: 1pt !important }"}},
       "margin-top: 2pt !important",
       "2.0pt"},
      {"important user rule over important style attribute",
       {{origin::user, "p { margin-top: 3pt !important }"}},
       "margin-top: 2pt !important",
       "3.0pt"},
      {"important program rule over everything",
       {{origin::program, "p { margin-top: 4pt !important }"}, {origin::user, "p { margin-top: 3pt !important }"}},
       "margin-top: 2pt !important",
       "4.0pt"},
      {"author over user", {{origin::user, "#x { margin-top: 5pt }"}, {origin::author, "p { margin-top: 1pt }"}}, "",
       "1.0pt"},
      {"later of equal specificity", {{origin::author, ".a { margin-top: 1pt } .b { margin-top: 2pt }"}}, "", "2.0pt"},
      {"later of equal specificity, swapped", {{origin::author, ".b { margin-top: 2pt } .a { margin-top: 1pt }"}}, "",
       "1.0pt"},
      {"specificity over order", {{origin::author, "#x { margin-top: 1pt } p.a { margin-top: 2pt }"}}, "", "1.0pt"},
      {"later sheet of one origin", {{origin::author, ".a { margin-top: 1pt }"}, {origin::author, ".b { margin-top: 6pt }"}},
       "", "6.0pt"},
  };
  for (const auto& c : cases) {
    const auto doc = styled(c.list, std::string("<p id=x class='a b' style='") + c.style + "'>t</p>");
    EXPECT_EQ(value_of(doc, "x", "margin-top"), c.expected) << c.what;
  }
}

TEST(CascadeWalk, AuthorStyleOffKeepsHints) {
  const std::string html = "<body><p id=p style='margin-top: 2pt'><a id=a href=#>x</a></p></body>";
  const auto off = styled({}, html, false);
  EXPECT_EQ(value_of(off, "p", "margin-top"), "0.0pt");
  EXPECT_EQ(value_of(off, "a", "color"), value_of(styled({{css::origin::author, "a { color: blue }"}}, html), "a",
                                                    "color"));
  // The link hint is a program declaration: any sheet rule beats it.
  EXPECT_EQ(value_of(styled({{css::origin::user, "a { color: red }"}}, html, false), "a", "color"),
            value_of(styled({{css::origin::author, "a { color: red }"}}, "<a id=a>x</a>"), "a", "color"));
  EXPECT_EQ(value_of(styled({}, html), "p", "margin-top"), "2.0pt");
}

TEST(CascadeWalk, RemAgainstTheRoot) {
  const auto doc = styled({},
                          "<html id=r style='font-size: 20px; margin-top: 1rem'>"
                          "<body><p id=p style='margin-top: 2rem'>x</p></body></html>");
  EXPECT_EQ(value_of(doc, "r", "font-size"), "15.0pt");
  EXPECT_EQ(value_of(doc, "r", "margin-top"), "15.0pt");  // its own computed size
  EXPECT_EQ(value_of(doc, "p", "margin-top"), "30.0pt");
  // The root's own font-size in rem reads the initial size.
  EXPECT_EQ(value_of(styled({}, "<html id=r style='font-size: 2rem'></html>"), "r", "font-size"), "24.0pt");
}

TEST(CascadeWalk, StoredDeclarations) {
  const auto doc = styled({{css::origin::author, "#b::before { content: 'x' } #b::after { content: 'y' }"}},
                          "<p id=a style='margin-top: 1pt'>x</p><p id=b>y</p><p id=c style='margin-top: 1pt'>x</p>");
  const auto a = dom::get_element_by_id(doc, "a");
  const auto b = dom::get_element_by_id(doc, "b");
  const auto c = dom::get_element_by_id(doc, "c");
  // Only pseudo-element rules: an empty own list and their groups.
  ASSERT_TRUE(dom::element_pdecls(b));
  EXPECT_TRUE(dom::element_pdecls(b)->list.empty());
  EXPECT_EQ(dom::element_pseudos(b).size(), 2u);
  EXPECT_TRUE(dom::element_pseudos(a).empty());
  // Equal lists are one record; so are equal styles.
  EXPECT_EQ(dom::element_pdecls(a)->list.size(), 1u);
  EXPECT_EQ(dom::element_pdecls(a), dom::element_pdecls(c));
  EXPECT_EQ(dom::element_style(a), dom::element_style(c));
}

// One element matched by 10,000 rules: the last in source order wins, and
// the declarations come out in ascending weight.
TEST(CascadeWalk, TenThousandMatchingRules) {
  std::string sheet, classes;
  for (int i = 0; i < 10000; ++i) {
    sheet += ".c" + std::to_string(i) + " { margin-top: " + std::to_string(i % 500) + "pt }\n";
    classes += " c" + std::to_string(i);
  }
  const auto doc = styled({{css::origin::author, sheet}}, "<p id=p class='" + classes + "'>x</p>");
  const auto p = dom::get_element_by_id(doc, "p");
  EXPECT_EQ(value_of(p, "margin-top"), "499.0pt");
  const auto& own = dom::element_pdecls(p)->list;
  ASSERT_EQ(own.size(), 10000u);
  EXPECT_TRUE(std::is_sorted(own.begin(), own.end(), [](const auto& a, const auto& b) { return a.weight < b.weight; }));
}

xml::element nested(int depth, xml::element inner) {
  for (int i = 0; i < depth; ++i) {
    std::vector<xml::xml> children;
    children.emplace_back(std::move(inner));
    inner = xml::element(xmlname::xmlname_html_div, {}, std::move(children));
  }
  return inner;
}

// 100,000 nested elements: the walk, restyling and the on-demand style of
// the deepest element run without deep recursion and without climbing the
// ancestors of every element.
TEST(CascadeWalk, DeepTree) {
  const int depth = 100000;
  xml::element leaf(xmlname::xmlname_html_p, {{xmlname::xmlname_id, "leaf"}}, {xml::text{"x"}});
  std::vector<xml::xml> body;
  body.emplace_back(xml::element(xmlname::xmlname_html_style, {},
                                 {xml::text{"html div { margin-top: 1pt } nav div { margin-top: 5pt } section div { margin-bottom: 3pt } "
                                            ":lang(fr) { margin-left: 2pt } p { font-size: 2rem }"}}));
  // A section halfway: only the divs below it are "section div".
  body.emplace_back(nested(depth / 2, xml::element(xmlname::xmlname_html_section, {},
                                                   [&] {
                                                     std::vector<xml::xml> c;
                                                     c.emplace_back(nested(depth / 2, std::move(leaf)));
                                                     return c;
                                                   }())));
  xml::element root(xmlname::xmlname_html_html,
                    {{xmlname::xmlname_lang, "FR"}, {xmlname::xmlname_style, "font-size: 10pt"}}, std::move(body));
  auto url = std::make_shared<const resource::locator::locator>(resource::locator::parse_absolute("file:///d.html"));
  const xml::document src{url, std::nullopt, std::nullopt, {}, {}, std::move(root)};
  dom::doc_style_info info = dom::default_doc_style_info();
  const auto doc = dom::new_document(doctype::doctype::html5, doctype::xmltype::xhtml, info, nullptr, src);

  const auto start = std::chrono::steady_clock::now();
  style_with_own_sheets(doc);
  const auto leaf_element = dom::get_element_by_id(doc, "leaf");
  ASSERT_TRUE(leaf_element);
  const auto leaf_parent = std::get<dom::element_ref>(dom::element_parent(leaf_element));
  EXPECT_EQ(value_of(leaf_parent, "margin-top"), "1.0pt");
  EXPECT_EQ(value_of(leaf_parent, "margin-bottom"), "3.0pt");
  dom::element_ref shallow = dom::first_element_child(dom::document_element(doc));  // the style element
  for (int i = 0; i < 40; ++i) shallow = i == 0 ? dom::next_element_sibling(shallow) : dom::first_element_child(shallow);
  EXPECT_EQ(dom::element_name(shallow), xmlname::xmlname_html_div);
  EXPECT_EQ(value_of(shallow, "margin-top"), "1.0pt");
  EXPECT_EQ(value_of(shallow, "margin-bottom"), "0.0pt");
  EXPECT_EQ(value_of(leaf_element, "margin-left"), "2.0pt");
  EXPECT_EQ(value_of(leaf_element, "font-size"), "20.0pt");
  ASSERT_TRUE(dom::element_style(leaf_element)->zelvar_lang_value);
  EXPECT_EQ(dom::element_style(leaf_element)->zelvar_lang_value->text(), "fr");

  // The same value on demand, and after restyling the whole tree from the
  // stored declarations.
  EXPECT_EQ(sd::attr_hints_extra::computed_property_value(fixture().log, fixture().loader, leaf_element, "font-size"),
            "20.0pt");
  const auto before = dom::element_style(leaf_element);
  sd::restyle_subtree(css::style::root_spec_style({}), dom::document_element(doc));
  EXPECT_EQ(dom::element_style(leaf_element), before);
  // A clone of the whole depth, restyled under the root.
  const auto outer = dom::next_element_sibling(dom::first_element_child(dom::document_element(doc)));
  const auto clone = sd::clone_and_restyle(dom::document_element(doc), outer);
  dom::element_ref deepest = clone;
  while (auto c = dom::first_element_child(deepest)) deepest = c;
  EXPECT_EQ(value_of(deepest, "margin-left"), "2.0pt");
  // Linear work takes well under this; climbing every chain takes minutes.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  fixture().lines();
}

// Unclosed links around blocks nest without end: each link's colour comes
// from the body's link attribute, and each cell's padding from its table,
// without climbing to them. 40,000 links style in a fraction of a second;
// climbing from each took 18 s.
TEST(CascadeWalk, DeepLinksTakeTheBodysColourWithoutClimbing) {
  std::string html = "<!DOCTYPE html><html><body link='#0c0'><table cellpadding=3><tr><td>";
  for (int i = 0; i < 40000; ++i) html += "<a href=#x>x<div>y";
  html += "<a id=last href=#y>z</a><table cellpadding=5><tr><td id=cell>c</table>";
  const auto env = parse_sheets({});
  const auto doc = html_document("file:///doc.html", html, dom::default_doc_style_info());
  const auto start = std::chrono::steady_clock::now();
  sd::attr_hints::style_tree(fixture().log, fixture().loader, {}, env.rules, true, dom::document_element(doc), {});
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(value_of(doc, "last", "color"), value_of(styled({}, "<body link='#0c0'><a id=a href=#x>x</a>"), "a", "color"));
  EXPECT_NE(value_of(doc, "last", "color"), value_of(styled({}, "<body><a id=a href=#x>x</a>"), "a", "color"));
  EXPECT_EQ(value_of(doc, "cell", "padding-left"),
            value_of(styled({}, "<table cellpadding=5><tr><td id=cell>c</table>"), "cell", "padding-left"));
  EXPECT_NE(value_of(doc, "cell", "padding-left"), value_of(doc, "last", "padding-left"));
  EXPECT_LT(seconds, 3.0);
}

// 100,000 siblings after one heading: "h1 ~ p" must not send every p back
// to the first sibling.
TEST(CascadeWalk, WideTree) {
  std::string html = "<style>h1 ~ p { margin-top: 1pt } h2 ~ p { margin-top: 5pt }</style><h1>t</h1>";
  for (int i = 0; i < 100000; ++i) html += "<p>x</p>";
  html += "<p id=last>y</p>";
  const auto start = std::chrono::steady_clock::now();
  const auto doc = html_document("file:///doc.html", html, dom::default_doc_style_info());
  style_with_own_sheets(doc);
  EXPECT_EQ(value_of(doc, "last", "margin-top"), "1.0pt");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

// What the walk shares between elements (merged declarations, the styles
// of siblings, relation answers, the filter of ancestor names) changes
// nothing: every stored style equals the element computed alone.
TEST(CascadeWalk, SharingChangesNothing) {
  const std::string html =
      "<html><head><style>li { margin-top: 1em } ul ul li { color: rgb(1, 2, 3) } li + li { margin-left: 2pt }"
      ":lang(de) li { padding-top: 3pt } td { padding-left: 1pt } .k li { padding-right: 2pt }"
      "#top p em { color: blue } div.k > p > em { margin-right: 1pt }"
      // Rules that tell equal siblings apart: these must not share.
      ".s p:first-child { margin-top: 5pt } .s p:empty { margin-left: 3pt } .s p:has(em) { color: red }"
      ".s p:nth-child(3n+1) { padding-left: 4pt } .s p:not(:last-child) { padding-bottom: 2pt }"
      ".s span:only-of-type { padding-top: 1pt } .s h3 ~ p { margin-bottom: 6pt }</style></head><body>"
      "<div class=s><p>1</p><p></p><p><em>x</em></p><p>4</p><h3>h</h3><p>5</p><span>a</span><p>6</p></div>"
      "<div class=s><span>a</span><span>b</span><p>1</p><p>2</p></div>"
      "<ul style='font-size: 20pt'><li>a</li><li>b</li><li>c</li></ul>"
      "<div id=top class='j k'><p><em>e</em></p><ul><li title=a>a</li><li title=b>b</li></ul></div>"
      "<div class=k><p title=x><em>e</em></p></div><p><em>e</em></p>"
      "<ul><li>a</li><li>b<ul><li>x</li><li>y</li></ul></li></ul>"
      "<div lang=de><ul><li>a</li><li>b</li></ul></div>"
      "<table cellpadding=4><tr><td>1</td><td>2</td></tr></table><table><tr><td>1</td></tr></table>"
      "</body></html>";
  const auto doc = html_document("file:///doc.html", html, dom::default_doc_style_info());
  const auto env = style_with_own_sheets(doc);
  const auto index = styledom::prules::build(env.rules);
  const auto root = dom::document_element(doc);
  const double rfs = dom::element_style(root)->font_size.value;
  std::vector<dom::element_ref> todo{root};
  int checked = 0;
  while (!todo.empty()) {
    const auto e = todo.back();
    todo.pop_back();
    for (auto c = dom::first_element_child(e); c; c = dom::next_element_sibling(c)) todo.push_back(c);
    if (e == root) continue;
    css::warnings::warnings w;
    const auto parent = std::get<dom::element_ref>(dom::element_parent(e));
    const auto alone = sd::attr_hints::style_element(
        fixture().log, fixture().loader, index, true,
        css::style::spec_style_without_props(css::style::parent_yes{dom::element_style(parent)}), e, rfs, w);
    EXPECT_TRUE(css::style::style_equal(alone.style, dom::element_style(e))) << xmlname::local_name(dom::element_name(e));
    EXPECT_EQ(*alone.own, *dom::element_pdecls(e));
    ++checked;
  }
  EXPECT_GT(checked, 25);
  fixture().lines();
}

// The walk goes down and back up between siblings: each element inherits
// from its own parent, whichever element was styled just before it.
TEST(CascadeWalk, EachChildInheritsFromItsOwnParent) {
  const auto doc = styled({{css::origin::author, "span { font-size: 2em }"}},
                          "<div id=a style='color: rgb(1, 0, 0); font-size: 10pt'>"
                          "<p id=b style='color: rgb(0, 2, 0); font-size: 20pt'><span id=c>x</span>"
                          "<i><span id=c2>x</span></i></p>"
                          "<span id=d>y</span><p id=b2><span id=c3>x</span></p><span id=d2>y</span></div>"
                          "<span id=e>z</span>");
  struct {
    const char* id;
    const char* like;  // the element whose color it inherits
    const char* font_size;
  } cases[] = {
      {"c", "b", "40.0pt"},  {"c2", "b", "40.0pt"}, {"d", "a", "20.0pt"},
      {"c3", "a", "20.0pt"}, {"d2", "a", "20.0pt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(value_of(doc, c.id, "color"), value_of(doc, c.like, "color")) << c.id;
    EXPECT_EQ(value_of(doc, c.id, "font-size"), c.font_size) << c.id;
  }
  EXPECT_NE(value_of(doc, "b", "color"), value_of(doc, "a", "color"));
  EXPECT_NE(value_of(doc, "e", "color"), value_of(doc, "a", "color"));
  fixture().lines();
}

// Equal siblings share within their parent only: a later parent's children
// never take what an earlier parent's children were given, though the walk
// hands a finished parent's list of shareable children on to the next.
TEST(CascadeWalk, SiblingsShareOnlyUnderTheirOwnParent) {
  const auto doc = styled({}, "<div style='color: rgb(1, 0, 0)'><p>x</p><p>x</p></div>"
                              "<div style='color: rgb(0, 2, 0)'><p>y</p><p>z</p><p>w</p></div>"
                              "<div style='color: rgb(0, 0, 3)'><p>v</p></div>");
  int paragraphs = 0;
  const auto body = dom::first_element_child(dom::document_element(doc));
  for (auto b = body; b; b = dom::next_element_sibling(b))
    for (auto div = dom::first_element_child(b); div; div = dom::next_element_sibling(div))
      for (auto p = dom::first_element_child(div); p; p = dom::next_element_sibling(p)) {
        EXPECT_EQ(value_of(p, "color"), value_of(div, "color")) << paragraphs;
        ++paragraphs;
      }
  EXPECT_EQ(paragraphs, 6);
}

// Siblings that share their results still each report the warnings of
// their own style attribute.
TEST(CascadeWalk, EqualSiblingsEachWarn) {
  const auto warnings_of = [](int paragraphs) {
    std::string html = "<body><div>";
    for (int i = 0; i < paragraphs; ++i) html += "<p style='color: red; margin-top: ?'>x</p>";
    html += "</div></body>";
    const auto env = parse_sheets({{css::origin::author, "p { margin-left: 1pt }"}});
    const auto doc = html_document("file:///doc.html", html, dom::default_doc_style_info());
    return sd::attr_hints::style_tree(fixture().log, fixture().loader, {}, env.rules, true,
                                      dom::document_element(doc), {})
        .size();
  };
  const std::size_t one = warnings_of(1);
  EXPECT_GE(one, 1u);
  EXPECT_EQ(warnings_of(3), 3 * one);
}

// Attributes no selector mentions and no attr() reads do not keep elements
// from sharing one computation; a selector that tells them apart, or a
// value read from them, does.
TEST(CascadeWalk, AttributesShareAStyleUnlessSomethingTellsThemApart) {
  const auto items = [](const char* element) {
    std::string out;
    for (int i = 0; i < 40; ++i) {
      const std::string n = std::to_string(i);
      out += std::string("<") + element + " id=" + element + n + " title=t" + n + " data-x=" + n + ">x</" +
             element + ">";
    }
    return out;
  };
  const auto computations = [&](const std::string& css, const char* element) {
    const std::uint64_t before = sd::attr_hints::styles_computed();
    const auto doc = styled({{css::origin::author, css}},
                            std::string("<body><div>") + items(element) + "</div></body>");
    return std::pair{sd::attr_hints::styles_computed() - before, doc};
  };
  {
    const auto [n, doc] = computations("li { margin-top: 2pt } #li7 { color: red }", "li");
    EXPECT_LE(n, 8u);  // the root, body, div, one item and the one with an id rule
    EXPECT_EQ(value_of(doc, "li7", "color"), "rgb(255, 0, 0)");
    EXPECT_EQ(value_of(doc, "li8", "color"), value_of(doc, "li9", "color"));
  }
  {
    const auto [n, doc] = computations("p[title=t5] { margin-top: 7pt } p { margin-top: 1pt }", "p");
    EXPECT_LE(n, 8u);
    EXPECT_EQ(value_of(doc, "p5", "margin-top"), "7.0pt");
    EXPECT_EQ(value_of(doc, "p6", "margin-top"), "1.0pt");
  }
  {
    const auto [n, doc] = computations("h2 { string-set: head attr(title) }", "h2");
    EXPECT_GE(n, 40u);
    EXPECT_NE(value_of(doc, "h25", "string-set"), value_of(doc, "h26", "string-set"));
    EXPECT_NE(value_of(doc, "h26", "string-set").find("t6"), std::string::npos) << value_of(doc, "h26", "string-set");
  }
}

// Styles that read attributes are shared by the walk only between
// elements with the same attributes, in whatever order those come: each
// element gets what a computation of its own, without the walk's memory,
// gives, and each distinct set of attributes is computed once.
TEST(CascadeWalk, StylesReadingAttributesShareByTheirAttributes) {
  const struct {
    const char* what;
    const char* css;
    std::vector<const char*> attributes;
    std::size_t distinct;
  } cases[] = {
      {"links to a few targets, interleaved",
       "a[href] { zelvar-link: attr(href url) }",
       {"href=#a", "href=#b", "href=#a", "href=#c", "href=#b", "href=#a", "href=#c"},
       3},
      {"a title read by string-set", "a { string-set: s attr(title) }", {"title=x", "title=y", "title=x", "title=y"}, 2},
      {"the same values in another order",
       "a { string-set: s attr(title) }",
       {"title=x rel=r", "rel=r title=x", "title=x rel=r"},
       2},
      {"the value in another attribute", "a { string-set: s attr(title) }", {"title=x", "rel=x", "title=x", "rel=x"}, 2},
      {"an attribute read only where the first is missing",
       "a { string-set: s attr(title, attr(rel)) }",
       {"rel=p", "title=q", "rel=p", "title=q rel=p", "rel=q"},
       4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string html = "<body><div id=d>";
    for (const char* a : c.attributes) html += std::string("<a ") + a + ">x</a>";
    html += "</div></body>";
    const auto env = parse_sheets({{css::origin::author, c.css}});
    const auto doc = html_document("file:///doc.html", html, dom::default_doc_style_info());
    const std::uint64_t before = sd::attr_hints::styles_computed();
    sd::attr_hints::style_tree(fixture().log, fixture().loader, {}, env.rules, true, dom::document_element(doc), {});
    EXPECT_EQ(sd::attr_hints::styles_computed() - before, 3 + c.distinct);  // the root, body and div too

    const auto index = sd::prules::build(env.rules);
    const auto div = dom::get_element_by_id(doc, "d");
    ASSERT_TRUE(div);
    const auto parent = css::style::spec_style_without_props(css::style::parent_yes{dom::element_style(div)});
    const double root_font_size = dom::element_style(dom::document_element(doc))->font_size.value;
    std::vector<css::style::style_ptr> walked;
    for (dom::maybe_element a = dom::first_element_child(div); a; a = dom::next_element_sibling(a)) {
      css::warnings::warnings warnings;
      const auto alone = sd::attr_hints::style_element(fixture().log, fixture().loader, index, true, parent, a,
                                                       root_font_size, warnings);
      ASSERT_TRUE(dom::element_style(a));
      EXPECT_EQ(*dom::element_style(a), *alone.style) << walked.size();
      walked.push_back(dom::element_style(a));
    }
    ASSERT_EQ(walked.size(), c.attributes.size());
    // Elements of the same attributes hold one record.
    for (std::size_t i = 0; i < walked.size(); ++i)
      for (std::size_t j = 0; j < i; ++j)
        if (std::string(c.attributes[i]) == c.attributes[j]) {
          EXPECT_EQ(walked[i], walked[j]) << i << " " << j;
        }
  }
}

// More distinct sets of attributes under one key than the walk keeps, each
// met twice: those it no longer keeps are computed again, and every link
// still gets its own target.
TEST(CascadeWalk, ManyDistinctAttributesStillStyleRight) {
  constexpr int targets = 300;  // more than the memo keeps under one key
  std::string html = "<body><div id=d>";
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < targets; ++i) html += "<a href=#t" + std::to_string(i) + ">x</a>";
  html += "</div></body>";
  const auto doc = styled({{css::origin::author, "a[href] { zelvar-link: attr(href url) }"}}, html);
  const auto div = dom::get_element_by_id(doc, "d");
  ASSERT_TRUE(div);
  int i = 0;
  for (dom::maybe_element a = dom::first_element_child(div); a; a = dom::next_element_sibling(a), ++i) {
    const std::string link = value_of(a, "zelvar-link");
    const std::string target = "#t" + std::to_string(i % targets);
    EXPECT_TRUE(link.ends_with(target + "\")")) << i << " " << link;
  }
  EXPECT_EQ(i, 2 * targets);
}

// The walk types the attribute hints of elements without a style attribute
// once per distinct list; every element still gets the declarations and the
// style that styling it alone, without the walk's memory, gives.
TEST(CascadeWalk, RememberedHintsGiveWhatEachElementAloneGets) {
  const struct {
    const char* what;
    const char* html;
  } cases[] = {
      {"links under a body with a link colour",
       "<body link=red><p><a href=#a>x</a> <a href=#b>y</a> <a>z</a> <a href=#a>w</a></p></body>"},
      {"links with and without a style attribute",
       "<body><p><a href=#a>x</a><a href=#a style='color: green'>y</a><a href=#a>z</a>"
       "<a href=#a style='margin-left: ?'>w</a></p></body>"},
      {"cells of tables with other paddings",
       "<body><table cellpadding=3><tr><td>a</td><th>b</th></tr></table>"
       "<table cellpadding=5><tr><td>c</td><td style='padding: 1pt'>d</td></tr></table>"
       "<table cellpadding=3><tr><td>e</td></tr></table><table><tr><td>f</td></tr></table></body>"},
      {"one value under different presentation attributes",
       "<body><svg><rect fill=red /><rect stroke=red /><rect width=4px /><rect height=4px /></svg></body>"},
      {"presentation attributes of SVG",
       "<body><svg><rect fill=red width=2 /><rect fill=red width=2 /><rect fill=blue width=3 />"
       "<rect fill=red width=2 style='stroke: red' /></svg></body>"},
  };
  const auto env = parse_sheets({{css::origin::author, "a { margin-top: 1pt } td { margin-left: 2pt }"}});
  const auto index = sd::prules::build(env.rules);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto doc = html_document("file:///doc.html", c.html, dom::default_doc_style_info());
    sd::attr_hints::style_tree(fixture().log, fixture().loader, {}, env.rules, true, dom::document_element(doc), {});
    const auto root = dom::document_element(doc);
    const double root_font_size = dom::element_style(root)->font_size.value;
    int elements = 0;
    std::vector<dom::element_ref> pending{root};
    while (!pending.empty()) {
      const dom::element_ref e = pending.back();
      pending.pop_back();
      for (dom::maybe_element k = dom::first_element_child(e); k; k = dom::next_element_sibling(k)) pending.push_back(k);
      if (e == root) continue;
      ++elements;
      const auto parent = std::get<dom::element_ref>(dom::element_parent(e));
      css::warnings::warnings warnings;
      const auto alone = sd::attr_hints::style_element(
          fixture().log, fixture().loader, index, true,
          css::style::spec_style_without_props(css::style::parent_yes{dom::element_style(parent)}), e, root_font_size,
          warnings);
      const std::string name(xmlname::local_name(dom::element_name(e)));
      ASSERT_TRUE(dom::element_style(e) && dom::element_pdecls(e)) << name;
      EXPECT_EQ(*dom::element_style(e), *alone.style) << name << " " << elements;
      EXPECT_EQ(*dom::element_pdecls(e), *alone.own) << name << " " << elements;
    }
    EXPECT_GT(elements, 4);
  }
}

// The program sheet gives paragraphs their own margin-top, so the rules
// with combinators set properties it leaves alone.
TEST(CascadeWalk, ComputedValueForScriptsMatchesTheWalk) {
  const std::string html =
      "<html><head><style>div p { margin-top: 1em } #q { color: green } p:first-child { font-size: 2rem }"
      " div p { text-indent: 7pt } div > p { margin-left: 5pt } section div p { margin-right: 3pt }"
      "</style></head><body><div style='font-size: 9pt'><p id=p>x</p><p id=q style='margin-left: 1em'>y</p>"
      "</div><section><div><p id=r>z</p></div></section><section><p id=s>w</p></section></body></html>";
  const auto doc = html_document("file:///doc.html", html, dom::default_doc_style_info());
  style_with_own_sheets(doc);
  for (const char* id : {"p", "q", "r", "s"})
    for (const char* property :
         {"margin-top", "margin-left", "margin-right", "text-indent", "color", "font-size", "display"}) {
      const auto e = dom::get_element_by_id(doc, id);
      EXPECT_EQ(sd::attr_hints_extra::computed_property_value(fixture().log, fixture().loader, e, property),
                value_of(e, property))
          << id << " " << property;
    }
  const auto r = dom::get_element_by_id(doc, "r");
  EXPECT_EQ(sd::attr_hints_extra::computed_property_value(fixture().log, fixture().loader, r, "text-indent"), "7.0pt");
  EXPECT_EQ(sd::attr_hints_extra::computed_property_value(fixture().log, fixture().loader, r, "margin-right"), "3.0pt");
  EXPECT_EQ(value_of(dom::get_element_by_id(doc, "s"), "margin-right"), "0.0pt");
  const auto p = dom::get_element_by_id(doc, "p");
  EXPECT_EQ(sd::attr_hints_extra::computed_property_value(fixture().log, fixture().loader, p, "no-such-property"),
            std::nullopt);
  EXPECT_EQ(sd::attr_hints_extra::computed_property_value(fixture().log, fixture().loader, p, "margin"),
            std::nullopt);  // a shorthand has no computed text
}

TEST(CascadeWalk, RestyleAndClone) {
  const auto doc = styled({},
                          "<body lang=de><div id=a style='color: red'><p id=p style='margin-top: 1em'>"
                          "<span id=s>x</span></p></div>"
                          "<div id=b style='color: blue; font-size: 24pt'></div></body>");
  const auto p = dom::get_element_by_id(doc, "p");
  const auto b = dom::get_element_by_id(doc, "b");
  const auto clone = sd::clone_and_restyle(b, p);
  EXPECT_EQ(value_of(clone, "color"), value_of(b, "color"));
  EXPECT_EQ(value_of(clone, "margin-top"), "24.0pt");
  EXPECT_EQ(value_of(dom::first_element_child(clone), "color"), value_of(b, "color"));
  // The original keeps its style; the clone keeps the declarations.
  EXPECT_EQ(value_of(p, "color"), value_of(dom::get_element_by_id(doc, "a"), "color"));
  EXPECT_EQ(value_of(p, "margin-top"), "12.0pt");
  EXPECT_EQ(dom::element_pdecls(clone), dom::element_pdecls(p));

  // The context of a styled element: the root's font size, its base and
  // its language from the ancestors.
  const auto ctx = sd::element_style_context(dom::get_element_by_id(doc, "s"));
  EXPECT_EQ(ctx.context_root_font_size, 12);
  ASSERT_TRUE(ctx.context_lang);
  EXPECT_EQ(ctx.context_lang->text(), "de");
  ASSERT_TRUE(ctx.context_base);
  EXPECT_EQ(resource::locator::display_string(*ctx.context_base), "/doc.html");
}

// Restyling from the root under a larger parent: the descendants' rem
// follows the root's new size, not the size stored before.
TEST(CascadeWalk, RestyledRootGivesItsNewSizeToRem) {
  const auto doc = styled({}, "<html id=r style='font-size: 2em'><body><p id=p style='margin-top: 1rem'>x</p>"
                              "</body></html>");
  EXPECT_EQ(value_of(doc, "p", "margin-top"), "24.0pt");
  const auto parent = dom::element_style(
      dom::get_element_by_id(styled({}, "<div id=big style='font-size: 20pt'></div>"), "big"));
  sd::restyle_subtree(css::style::spec_style_without_props(css::style::parent_yes{parent}), dom::document_element(doc));
  EXPECT_EQ(value_of(doc, "r", "font-size"), "40.0pt");
  EXPECT_EQ(value_of(doc, "p", "margin-top"), "40.0pt");
}

// Elements whose xml:base makes each its own base: the walk frees a base
// with its element's frame, and the next sibling's may come at the same
// address, so a link of the same attributes below it must still resolve
// against its own.
TEST(CascadeWalk, LinksResolveAgainstTheirOwnBase) {
  namespace xn = xmlname;
  const struct {
    const char* what;
    std::vector<const char*> bases;  // one div each, none where null
    std::vector<const char*> targets;
  } cases[] = {
      {"sibling absolute bases",
       {"http://example.com/a/", "http://example.com/b/", "http://example.com/c/"},
       {"http://example.com/a/x.html", "http://example.com/b/x.html", "http://example.com/c/x.html"}},
      {"relative bases, one coming back",
       {"a/", "b/", "a/", "c/"},
       {"http://x.org/d/a/x.html", "http://x.org/d/b/x.html", "http://x.org/d/a/x.html", "http://x.org/d/c/x.html"}},
      {"a sibling without a base between", {"a/", nullptr, "b/"},
       {"http://x.org/d/a/x.html", "http://x.org/d/x.html", "http://x.org/d/b/x.html"}},
  };
  const auto env = parse_sheets({{css::origin::author, "a[href] { zelvar-link: attr(href url) }"}});
  const auto index = sd::prules::build(env.rules);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<xml::xml> divs;
    for (std::size_t i = 0; i < c.bases.size(); ++i) {
      std::vector<xml::xml> link;
      link.emplace_back(xml::element(xn::xmlname_html_a, {{xn::xmlname_href, "x.html"}}, {xml::text{"x"}}));
      xml::attributes attrs;
      if (c.bases[i] != nullptr) attrs.emplace_back(xn::xmlname_xml_base, c.bases[i]);
      divs.emplace_back(xml::element(xn::xmlname_html_div, std::move(attrs), std::move(link)));
    }
    std::vector<xml::xml> body;
    body.emplace_back(xml::element(xn::xmlname_html_body, {}, std::move(divs)));
    auto url = std::make_shared<const resource::locator::locator>(resource::locator::parse_absolute("http://x.org/d/e"));
    const auto doc = dom::new_document(
        doctype::doctype::html5, doctype::xmltype::xhtml, dom::default_doc_style_info(), nullptr,
        xml::document{url, std::nullopt, std::nullopt, {}, {}, xml::element(xn::xmlname_html_html, {}, std::move(body))});
    sd::attr_hints::style_tree(fixture().log, fixture().loader, {}, env.rules, true, dom::document_element(doc), {});
    const double root_font_size = dom::element_style(dom::document_element(doc))->font_size.value;
    std::size_t i = 0;
    for (dom::maybe_element div = dom::first_element_child(dom::first_element_child(dom::document_element(doc))); div;
         div = dom::next_element_sibling(div), ++i) {
      const dom::element_ref a = dom::first_element_child(div);
      ASSERT_TRUE(a && dom::element_style(a)) << i;
      css::warnings::warnings warnings;
      const auto alone = sd::attr_hints::style_element(
          fixture().log, fixture().loader, index, true,
          css::style::spec_style_without_props(css::style::parent_yes{dom::element_style(div)}), a, root_font_size,
          warnings);
      EXPECT_EQ(*dom::element_style(a), *alone.style) << i;
      const std::string link = value_of(a, "zelvar-link");
      EXPECT_NE(link.find(c.targets[i]), std::string::npos) << i << " " << link;
    }
    EXPECT_EQ(i, c.bases.size());
  }
}

TEST(CascadeWalk, PlaceFollowsXmlBaseAndLang) {
  namespace xn = xmlname;
  xml::element span(xn::xmlname_html_span, {{xn::xmlname_id, "s"}, {xn::xmlname_lang, ""}}, {xml::text{"x"}});
  std::vector<xml::xml> p_children;
  p_children.emplace_back(std::move(span));
  xml::element p(xn::xmlname_html_p, {{xn::xmlname_id, "p"}, {xn::xmlname_xml_base, "deeper/"}}, std::move(p_children));
  std::vector<xml::xml> div_children;
  div_children.emplace_back(std::move(p));
  xml::element div(xn::xmlname_html_div, {{xn::xmlname_xml_base, "sub/"}, {xn::xmlname_xml_lang, "EN-gb"}},
                   std::move(div_children));
  auto url = std::make_shared<const resource::locator::locator>(resource::locator::parse_absolute("http://x.org/a/d"));
  const auto doc = dom::new_document(doctype::doctype::html5, doctype::xmltype::xhtml, dom::default_doc_style_info(),
                                     nullptr, xml::document{url, std::nullopt, std::nullopt, {}, {}, std::move(div)});
  // The carried place equals the place found by climbing.
  for (const char* id : {"p", "s"}) {
    const auto e = dom::get_element_by_id(doc, id);
    const auto climbed = sd::attr_hints::place_of(e);
    const auto parent = std::get<dom::element_ref>(dom::element_parent(e));
    const auto carried = sd::attr_hints::child_place(sd::attr_hints::place_of(parent), e);
    EXPECT_EQ(resource::locator::display_string(*carried.base), resource::locator::display_string(*climbed.base)) << id;
    EXPECT_EQ(carried.lang, climbed.lang) << id;
  }
  const auto p_place = sd::attr_hints::place_of(dom::get_element_by_id(doc, "p"));
  EXPECT_EQ(resource::locator::display_string(*p_place.base), "http://x.org/a/sub/deeper/");
  EXPECT_EQ(p_place.lang, "en-gb");
  EXPECT_EQ(sd::attr_hints::place_of(dom::get_element_by_id(doc, "s")).lang, "");
}

}  // namespace
}  // namespace zelvar::test
