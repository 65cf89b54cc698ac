/*
 * Pins the numbers, namespaces, interning, printing and order of XML names. A table of constants
 * is checked from constant to parts and from parts back to constant, and then every number below
 * known_name_count makes the same round trip. The other tests build names outside the table, also
 * from several threads at once, and check that equal strings give equal names. The expected
 * numbers are written out, so inserting a name into the table shifts the values expected here.
 */
#include "xml/xmlname.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <vector>

using namespace zelvar::xmlname;

namespace {

// One constant with the parts it must split into. An empty ns means a name without a namespace and
// selects make_name and lookup_name instead of their namespaced forms.
struct known_case {
  xmlname constant;
  int number;
  std::optional<xmlns> ns;
  const char* local;
};

// The boundaries of every group, names whose constants spell "-" as "_", and
// mixed-case names.
const known_case known_cases[] = {
    {xmlname_align, 0, std::nullopt, "align"},
    {xmlname_fill_opacity, 20, std::nullopt, "fill-opacity"},
    {xmlname_http_equiv, 27, std::nullopt, "http-equiv"},
    {xmlname_href, 26, std::nullopt, "href"},
    {xmlname_preserveAspectRatio, 35, std::nullopt, "preserveAspectRatio"},
    {xmlname_viewBox, 65, std::nullopt, "viewBox"},
    {xmlname_y, 68, std::nullopt, "y"},
    {xmlname_html_a, 69, xmlns_xhtml, "a"},
    {xmlname_html_div, 100, xmlns_xhtml, "div"},
    {xmlname_html_xmp, 189, xmlns_xhtml, "xmp"},
    {xmlname_svg_a, 190, xmlns_svg, "a"},
    {xmlname_svg_font_face_uri, 236, xmlns_svg, "font-face-uri"},
    {xmlname_svg_vkern, 270, xmlns_svg, "vkern"},
    {xmlname_xlink_actuate, 271, xmlns_xlink, "actuate"},
    {xmlname_xlink_href, 272, xmlns_xlink, "href"},
    {xmlname_xlink_type, 276, xmlns_xlink, "type"},
    {xmlname_rdf_about, 277, xmlns_rdf, "about"},
    {xmlname_rdf_RDF, 286, xmlns_rdf, "RDF"},
    {xmlname_rdf_value, 290, xmlns_rdf, "value"},
    {xmlname_dc_creator, 291, xmlns_dc, "creator"},
    {xmlname_dc_title, 294, xmlns_dc, "title"},
    {xmlname_adobe_xmpmeta, 295, xmlns_adobe, "xmpmeta"},
    {xmlname_xml_base, 296, xmlns_xml, "base"},
    {xmlname_xml_space, 299, xmlns_xml, "space"},
    {xmlname_xmlns_html, 300, xmlns_xmlns, "html"},
    {xmlname_xmlns_xlink, 303, xmlns_xmlns, "xlink"},
};

TEST(xmlname, known_names_have_their_numbers_namespaces_and_locals) {
  for (const auto& c : known_cases) {
    SCOPED_TRACE(c.local);
    EXPECT_TRUE(c.constant.is_known());
    EXPECT_EQ(c.constant.number(), c.number);
    EXPECT_EQ(name_ordinal(c.constant), c.number);
    EXPECT_EQ(local_name(c.constant), c.local);
    EXPECT_EQ(namespace_of(c.constant), c.ns);
    // Making a name from its strings must give the table's entry, not a second name that merely
    // looks the same.
    xmlname made = c.ns ? make_ns_name(*c.ns, c.local) : make_name(c.local);
    EXPECT_EQ(made, c.constant);
    // The lookup gives an optional. Comparing it with a plain name also fails when it is empty, so
    // no separate check is needed.
    auto looked = c.ns ? lookup_ns_name(*c.ns, c.local) : lookup_name(c.local);
    EXPECT_EQ(looked, c.constant);
  }
}

// Every number of the table round-trips through its strings, and no two
// numbers share a (namespace, local name) pair.
TEST(xmlname, whole_table_round_trips) {
  // Strings are used as the key, with an empty URI for names without a namespace, so the check for
  // duplicates does not lean on the comparison of names that is itself under test.
  std::set<std::pair<std::string, std::string>> seen;
  for (std::uint16_t i = 0; i < known_name_count; ++i) {
    auto n = name_from_number(i);
    // Fatal, because the value is dereferenced right after.
    ASSERT_TRUE(n);
    auto ns = namespace_of(*n);
    std::string uri = ns ? std::string(xmlns_uri(*ns)) : "";
    EXPECT_TRUE(seen.emplace(uri, std::string(local_name(*n))).second) << i;
    EXPECT_EQ(ns ? make_ns_name(*ns, local_name(*n)) : make_name(local_name(*n)), *n) << i;
  }
  // One past the last number is refused, which fixes the upper bound as exclusive.
  EXPECT_FALSE(name_from_number(known_name_count));
}

TEST(xmlname, known_pairs_differ_by_namespace_and_case) {
  EXPECT_NE(make_name("href"), make_ns_name(xmlns_xlink, "href"));
  EXPECT_EQ(make_ns_name(xmlns_svg, "a").number(), 190);
  EXPECT_EQ(make_ns_name(xmlns_xhtml, "a").number(), 69);

  xmlname upper = make_ns_name(xmlns_xhtml, "DIV");
  EXPECT_FALSE(upper.is_known());
  // 305 marks a namespaced name outside the table, even when its namespace is a known one. A name
  // without a namespace and outside the table gets 304, as the custom-attr check below shows.
  EXPECT_EQ(name_ordinal(upper), 305);
  EXPECT_EQ(namespace_of(upper), xmlns_xhtml);
  EXPECT_EQ(local_name(upper), "DIV");
  // The same name was made a few lines above and is still not found: lookups answer from the known
  // table and ignore interned names.
  EXPECT_FALSE(lookup_ns_name(xmlns_xhtml, "DIV"));
  // The XHTML div is known, but a div without a namespace is a different name.
  EXPECT_FALSE(lookup_name("div"));
  // MathML has no known names at all.
  EXPECT_FALSE(make_ns_name(xmlns_mathml, "mi").is_known());
  // A known namespace spelled as its URI is the known namespace.
  EXPECT_EQ(make_ns_name(uri_to_xmlns("http://www.w3.org/2000/svg"), "svg"), xmlname_svg_svg);
}

TEST(xmlname, other_names_intern_once) {
  xmlns ns = uri_to_xmlns("urn:example:ns");
  EXPECT_TRUE(ns.is_other());
  // The string is put together at run time so that equality has to come from its contents, not
  // from two uses of one literal.
  EXPECT_EQ(ns, uri_to_xmlns(std::string("urn:example:") + "ns"));
  // The URI was interned above, yet this finds nothing, because it answers for known namespaces
  // alone.
  EXPECT_FALSE(xmlns_from_uri("urn:example:ns"));
  EXPECT_EQ(xmlns_uri(ns), "urn:example:ns");

  xmlname a = make_ns_name(ns, "thing");
  xmlname b = make_ns_name(uri_to_xmlns("urn:example:ns"), std::string("thi") + "ng");
  EXPECT_EQ(a, b);
  EXPECT_TRUE(equal(a, b));
  EXPECT_NE(a, make_name("thing"));
  EXPECT_NE(a, make_ns_name(uri_to_xmlns("urn:example:other"), "thing"));
  EXPECT_EQ(make_name("custom-attr"), make_name("custom-attr"));
  EXPECT_EQ(name_ordinal(make_name("custom-attr")), 304);
  EXPECT_FALSE(namespace_of(make_name("custom-attr")));
}

// All threads make the same 500 names at the same time and so compete to intern the same strings.
// A lost race would show as two unequal names for one pair of strings.
TEST(xmlname, interning_is_thread_safe) {
  constexpr int threads = 8, count = 500;
  // Sized before the threads start. Each thread appends to its own inner vector, so the test needs
  // no lock of its own.
  std::vector<std::vector<xmlname>> got(threads);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      for (int i = 0; i < count; ++i) {
        // Seven namespaces are reused while the local names differ: n0 and n7 both fall in
        // namespace 0. Threads thus meet on namespaces as well as on names.
        auto ns = uri_to_xmlns("urn:thread:" + std::to_string(i % 7));
        got[t].push_back(make_ns_name(ns, "n" + std::to_string(i)));
      }
    });
  // The results may be read only after every thread has been joined.
  for (auto& th : pool) th.join();
  for (int t = 1; t < threads; ++t) EXPECT_EQ(got[t], got[0]);
}

TEST(xmlname, accessors_fail_outside_their_kind) {
  xmlname other_plain = make_name("zzz");
  xmlname other_ns = make_ns_name(uri_to_xmlns("urn:x"), "zzz");
  EXPECT_EQ(plain_local_name(xmlname_id), "id");
  EXPECT_FALSE(plain_local_name(xmlname_html_p));
  // Having no namespace is not enough; the name must also be in the known table.
  EXPECT_FALSE(plain_local_name(other_plain));

  auto parts = known_name_parts(xmlname_xml_lang);
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->first, xmlns_xml);
  EXPECT_EQ(parts->second, "lang");
  // Parts need both a namespace and a place in the table. lang has no namespace, and other_ns is
  // not in the table.
  EXPECT_FALSE(known_name_parts(xmlname_lang));
  EXPECT_FALSE(known_name_parts(other_ns));

  // Works the other way round from the accessors above: MathML has no known names, so this one
  // reads an interned name.
  EXPECT_EQ(mathml_local_name(make_ns_name(xmlns_mathml, "mi")), "mi");
  EXPECT_FALSE(mathml_local_name(xmlname_svg_svg));
  EXPECT_FALSE(mathml_local_name(other_plain));
}

TEST(xmlname, qualified_names) {
  struct row {
    xmlname name;
    const char* printed;
  };
  // Known namespaces print their prefix, others their whole URI. A colon joins URI and local name
  // unless the URI already ends in "#" or "/", so "urn:x" and "foo" give "urn:x:foo".
  const row rows[] = {
      {xmlname_html_div, "html:div"},
      {xmlname_xml_lang, "xml:lang"},
      {xmlname_adobe_xmpmeta, "x:xmpmeta"},
      {xmlname_stroke_width, "stroke-width"},
      {make_name("foo"), "foo"},
      {make_ns_name(xmlns_mathml, "mi"), "math:mi"},
      {make_ns_name(uri_to_xmlns("http://example.org/ns#"), "foo"), "http://example.org/ns#foo"},
      {make_ns_name(uri_to_xmlns("http://example.org/ns/"), "foo"), "http://example.org/ns/foo"},
      {make_ns_name(uri_to_xmlns("urn:x"), "foo"), "urn:x:foo"},
  };
  for (const auto& r : rows) EXPECT_EQ(qualified_name(r.name), r.printed);
}

TEST(xmlname, namespace_uris_prefixes_and_order) {
  EXPECT_EQ(xmlns_uri(xmlns_xhtml), "http://www.w3.org/1999/xhtml");
  EXPECT_EQ(xmlns_uri(xmlns_rdf), "http://www.w3.org/1999/02/22-rdf-syntax-ns#");
  EXPECT_EQ(xmlns_uri(xmlns_adobe), "adobe:ns:meta/");
  EXPECT_EQ(xmlns_uri(xmlns_xmlns), "http://www.w3.org/2000/xmlns/");
  EXPECT_EQ(xmlns_prefix(xmlns_xhtml), "html");
  EXPECT_EQ(xmlns_prefix(xmlns_mathml), "math");
  EXPECT_EQ(xmlns_prefix(xmlns_adobe), "x");
  const xmlns all[] = {xmlns_xhtml, xmlns_svg, xmlns_mathml, xmlns_xlink, xmlns_rdf,
                       xmlns_dc,    xmlns_adobe, xmlns_xml, xmlns_xmlns};
  for (auto ns : all) EXPECT_EQ(xmlns_from_uri(xmlns_uri(ns)), ns);
  // Byte-exact: a trailing slash or a case change is another namespace.
  EXPECT_FALSE(xmlns_from_uri("http://www.w3.org/1999/xhtml/"));
  EXPECT_FALSE(xmlns_from_uri("HTTP://www.w3.org/1999/xhtml"));

  // Known namespaces sort before others, and others sort by the text of their URI: urn:a ends up
  // before urn:b although it is listed later.
  std::vector<xmlns> sorted = {uri_to_xmlns("urn:b"), xmlns_xmlns, uri_to_xmlns("urn:a"), xmlns_xhtml};
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<xmlns>{xmlns_xhtml, xmlns_xmlns, uri_to_xmlns("urn:a"), uri_to_xmlns("urn:b")}));
}

// AAA lies in the known XHTML namespace but is not a known name, so it sorts after the plain
// names. Within the last group the namespace decides first and the local name second, which puts
// "0" before "a" in urn:a.
TEST(xmlname, sorting_puts_known_then_plain_then_namespaced) {
  std::vector<xmlname> names = {
      make_ns_name(uri_to_xmlns("urn:a"), "a"),
      make_name("zz"),
      xmlname_xmlns_xlink,
      make_ns_name(xmlns_xhtml, "AAA"),
      make_name("aa"),
      xmlname_align,
      make_ns_name(uri_to_xmlns("urn:a"), "0"),
  };
  std::sort(names.begin(), names.end());
  const std::vector<xmlname> expected = {
      xmlname_align,
      xmlname_xmlns_xlink,
      make_name("aa"),
      make_name("zz"),
      make_ns_name(xmlns_xhtml, "AAA"),
      make_ns_name(uri_to_xmlns("urn:a"), "0"),
      make_ns_name(uri_to_xmlns("urn:a"), "a"),
  };
  EXPECT_EQ(names, expected);
}

}  // namespace
