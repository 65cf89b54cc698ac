/*
 * Checks rules about HTML white space and tokens, the table that ties HTML elements to DOM
 * interfaces, and the guess of a document's type from its root name and public identifier. The
 * tests share no state and can run in any order. The white space and sniffing tests walk rows of
 * input and expected result, so a new case is one more row.
 */
#include <gtest/gtest.h>

#include <set>

#include "xml/doctype.h"
#include "xml/html_nospace.h"
#include "xml/html_options.h"
#include "xml/html_ws.h"
#include "xml/htmldom.h"
#include "xml/xml.h"

using namespace zelvar;
using namespace zelvar::xmlname;

namespace {

TEST(html_ws, collapse_space) {
  struct row {
    std::vector<std::string> in;
    std::string out;
  };
  // The strings are joined before white space is collapsed. " a" and "b " meet without a space and
  // give "ab", while "a " and " b" meet with two, which become one. Space at either end of the
  // joined text is dropped.
  const row rows[] = {
      {{" a", "b "}, "ab"},
      {{"a ", " b"}, "a b"},
      {{"   "}, ""},
      {{}, ""},
      {{"\t a \n\r\f b  c "}, "a b c"},
      {{"a\x0b" "b"}, "a\x0b" "b"},              // vertical tab is not HTML white space
      {{"\xC2\xA0x"}, "\xC2\xA0x"},               // nor is no-break space
      {{"a\xFF", " \xC3"}, "a\xEF\xBF\xBD \xEF\xBF\xBD"},  // bad bytes become U+FFFD
      {{"\xE2\x82\xAC  \xF0\x9F\x98\x80"}, "\xE2\x82\xAC \xF0\x9F\x98\x80"},
      {{"\xED\xA0\x80"}, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // an encoded surrogate
  };
  for (const auto& r : rows) EXPECT_EQ(html_ws::collapse_space(r.in), r.out);
  EXPECT_TRUE(html_ws::is_html_space(U'\f'));
  EXPECT_FALSE(html_ws::is_html_space(U'\v'));
  EXPECT_FALSE(html_ws::is_html_space(0x3000));
}

TEST(html_nospace, tokens) {
  // An empty string has no space either, yet it is refused: a token needs at least one character.
  EXPECT_FALSE(html_nospace::has_no_html_space(""));
  EXPECT_TRUE(html_nospace::has_no_html_space("a-b"));
  EXPECT_FALSE(html_nospace::has_no_html_space("a b"));
  EXPECT_FALSE(html_nospace::has_no_html_space("a\fb"));
  EXPECT_TRUE(html_nospace::has_no_html_space("a\vb"));
}

TEST(htmldom, interface_table) {
  const auto& t = htmldom::html_interfaces();
  // Fatal on purpose, since front() and back() on an empty table would be undefined.
  ASSERT_EQ(t.size(), 36u);
  EXPECT_EQ(t.front().name, "HTMLAnchorElement");
  EXPECT_EQ(t.front().mixin, htmldom::mixin::html_hyperlink_element_utils);
  EXPECT_EQ(t.front().elements, std::vector<zelvar::xmlname::xmlname>{xmlname_html_a});
  EXPECT_EQ(t.front().attributes, (std::vector<zelvar::xmlname::xmlname>{xmlname_name, xmlname_target}));
  EXPECT_EQ(t.back().name, "HTMLUListElement");
  // Every element belongs to exactly one interface and is a known XHTML name.
  std::set<zelvar::xmlname::xmlname> seen;
  for (const auto& row : t)
    for (auto e : row.elements) {
      EXPECT_TRUE(e.is_known()) << local_name(e);
      EXPECT_TRUE(seen.insert(e).second) << local_name(e);
    }
  // A set drops duplicates, so this is the number of distinct elements over all rows.
  EXPECT_EQ(seen.size(), 46u);
  EXPECT_EQ(html_options::default_html_options().iframes, false);
}

TEST(doctype, sniffing) {
  // Only the root name and public identifier vary. The system identifier is the same in every row,
  // so it cannot explain a difference.
  auto doc = [](zelvar::xmlname::xmlname root, std::optional<std::string> pub) {
    return xml::document{nullptr, std::move(pub), "sys", {}, {}, xml::element{root, {}, {}}};
  };
  const std::string docbook_pub = "-//OASIS//DTD DocBook XML V4.5//EN";
  struct row {
    xml::document d;
    doctype::xmltype t;
  };
  // An XHTML root wins even over a DocBook public identifier. That identifier is matched with
  // case, so "docbook" in lower case falls back to plain XML, as does an html root without a
  // namespace.
  const row rows[] = {
      {doc(xmlname_html_html, std::nullopt), doctype::xmltype::xhtml},
      {doc(xmlname_html_html, docbook_pub), doctype::xmltype::xhtml},
      {doc(make_name("book"), docbook_pub), doctype::xmltype::docbook},
      {doc(make_name("book"), "-//OASIS//DTD docbook XML V4.5//EN"), doctype::xmltype::xml},
      {doc(make_ns_name(uri_to_xmlns("http://docbook.org/docbook-ng"), "article"), std::nullopt),
       doctype::xmltype::docbook},
      {doc(make_ns_name(uri_to_xmlns("http://docbook.org/ns/docbook"), "article"), std::nullopt),
       doctype::xmltype::xml},
      {doc(make_name("html"), std::nullopt), doctype::xmltype::xml},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(doctype::sniff_xmltype(rows[i].d), rows[i].t) << "row " << i;
  EXPECT_EQ(doctype::xmltype_name(doctype::xmltype::docbook), "DocBook");
  EXPECT_EQ(doctype::xmltype_name(doctype::xmltype::xhtml), "XHTML");
  EXPECT_EQ(doctype::xmltype_name(doctype::xmltype::xml), "XML");
}

}  // namespace
