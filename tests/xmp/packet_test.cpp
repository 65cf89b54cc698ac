/*
 * Checks the XMP model from its prefix map to the written packet and the merge of two packets. The
 * model is used as a value: each registering or setting call returns a new one, so results must be
 * assigned back. A namespace has to be registered before a property in it can be set. The packet
 * tests write a model, compare the text, and parse it again to show that nothing was lost on the
 * way.
 */
#include <gtest/gtest.h>

#include "fixture.h"
#include "support/raised.h"
#include "xmp/xmp.h"

namespace zelvar::xmp {
namespace {

namespace xn = xmlname;

const xn::xmlns ex = xn::uri_to_xmlns("http://ex.org/ns/");
const xn::xmlns ey = xn::uri_to_xmlns("http://ey.org/ns/");

// A plain string value with no qualifiers.
xmp_value str(std::string t) { return {xmp_string{std::move(t)}, {}}; }

TEST(XmpModel, NamespacePrefixes) {
  prefix_map m;
  m = add_namespace_prefix(ex, "ex", m);
  EXPECT_EQ(m.prefixes.at(ex), "ex");
  // A namespace keeps its first prefix; a taken or built-in prefix is numbered.
  EXPECT_EQ(add_namespace_prefix(ex, "other", m), m);
  // These results are not assigned back, so m still holds ex alone and each line starts from the
  // same map.
  EXPECT_EQ(add_namespace_prefix(ey, "ex", m).prefixes.at(ey), "ex0");
  EXPECT_EQ(add_namespace_prefix(ey, "rdf", m).prefixes.at(ey), "rdf0");
  EXPECT_EQ(add_namespace_prefix(ey, "xmlns", m).prefixes.at(ey), "xmlns0");
  m = add_namespace_prefix(xn::uri_to_xmlns("http://e2/"), "ex0", m);
  // Both "ex" and "ex0" are taken by now, so the numbering moves on to "ex1".
  EXPECT_EQ(add_namespace_prefix(ey, "ex", m).prefixes.at(ey), "ex1");
  // Built-in namespaces never enter the map.
  EXPECT_EQ(add_namespace_prefix(xn::xmlns_rdf, "r", m), m);
  EXPECT_EQ(builtin_prefix(xn::xmlns_xml), "xml");
  EXPECT_EQ(builtin_namespace("xmlns"), xn::xmlns_xmlns);
  EXPECT_FALSE(builtin_namespace("dc"));
}

TEST(XmpModel, GuardsOfTheGenerator) {
  using test_support::raised_by;
  // Registering refuses the built-in prefix outright, whereas add_namespace_prefix above turned
  // "rdf" into "rdf0".
  EXPECT_EQ(raised_by([] { (void)register_namespace("xml", ex, empty_xmp()); }), "XMP invalid namespace prefix: xml");
  EXPECT_EQ(raised_by([] { (void)set_property(xn::make_name("t"), xmp_string{"x"}, empty_xmp()); }),
            "XMP property has no namespace: t");
  EXPECT_EQ(raised_by([] { (void)set_property(xn::make_ns_name(ex, "t"), xmp_string{"x"}, empty_xmp()); }),
            "XMP namespace does not exist: http://ex.org/ns/");
  xmp x = register_namespace("ex", ex, empty_xmp());
  x = set_property(xn::make_ns_name(ex, "t"), xmp_string{"1"}, x);
  x = set_property(xn::make_ns_name(ex, "t"), xmp_string{"2"}, x);  // replaces
  EXPECT_EQ(x.props.size(), 1u);
  EXPECT_EQ(x.props.begin()->second, str("2"));
}

TEST(XmpPacket, ExactText) {
  // An empty model still gets its envelope and one rdf:Description with an empty about. The three
  // bytes in begin are the UTF-8 form of U+FEFF.
  EXPECT_EQ(xmp_packet(empty_xmp()),
            "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
            "<rdf:Description rdf:about=\"\"/></rdf:RDF></x:xmpmeta><?xpacket end=\"r\"?>");
  xmp x = register_namespace("ey", ey, register_namespace("ex", ex, empty_xmp()));
  x.about = "urn:a";
  const auto lang = [](std::string l) { return xmp_pair{xn::xmlname_xml_lang, str(std::move(l))}; };
  x = set_property_value(xn::make_ns_name(ey, "b"), str(""), x);
  // A URL goes into an rdf:resource attribute. A plain language can stand beside it as xml:lang,
  // so the element needs no content.
  x = set_property_value(xn::make_ns_name(ex, "z"), {xmp_url{"http://u/"}, {lang("en")}}, x);
  x = set_property_value(xn::make_ns_name(ex, "a"),
                         {xmp_array{rdf_array_type::rdf_array_alt, {{xmp_string{"x"}, {lang("de")}}}}, {}}, x);
  // A qualifier other than the language forces the long form: the struct moves into rdf:value, and
  // both the language and ex:q become sibling elements.
  x = set_property_value(xn::make_ns_name(ex, "s"),
                         {xmp_struct{{{xn::make_ns_name(ey, "f"), str("1")}}},
                          {lang("en"), {xn::make_ns_name(ex, "q"), str("2")}}},
                         x);
  // An empty struct and an empty array must each keep an element that names their kind, or they
  // would read back as something else.
  x = set_property_value(xn::make_ns_name(ex, "e"), {xmp_struct{}, {}}, x);
  x = set_property_value(xn::make_ns_name(ex, "n"), {xmp_array{rdf_array_type::rdf_array_seq, {}}, {}}, x);
  // A language qualified by something of its own is no plain language.
  x = set_property_value(xn::make_ns_name(ex, "l"),
                         {xmp_string{"t"}, {{xn::xmlname_xml_lang, {xmp_string{"en"}, {lang("fr")}}}}}, x);
  // Properties are written by namespace and then by local name, not in the order they were set:
  // ey:b was set first and comes last.
  EXPECT_EQ(test::packet_body(x),
            "<rdf:Description rdf:about=\"urn:a\" xmlns:ex=\"http://ex.org/ns/\" xmlns:ey=\"http://ey.org/ns/\">"
            "<ex:a><rdf:Alt><rdf:li xml:lang=\"de\">x</rdf:li></rdf:Alt></ex:a>"
            "<ex:e><rdf:Description/></ex:e>"
            "<ex:l><rdf:Description><rdf:value>t</rdf:value><xml:lang xml:lang=\"fr\">en</xml:lang>"
            "</rdf:Description></ex:l>"
            "<ex:n><rdf:Seq/></ex:n>"
            "<ex:s><rdf:Description><rdf:value><rdf:Description><ey:f>1</ey:f></rdf:Description></rdf:value>"
            "<xml:lang>en</xml:lang><ex:q>2</ex:q></rdf:Description></ex:s>"
            "<ex:z rdf:resource=\"http://u/\" xml:lang=\"en\"/>"
            "<ey:b></ey:b></rdf:Description>");
  // And it reads back as written.
  auto again = test::read_text(xmp_packet(x));
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->problems.empty());
  // Equality covers the whole model, so value kinds, qualifiers, about and prefixes must all
  // survive the round trip.
  EXPECT_EQ(again->packet, x);
}

// Whatever text a field holds, the packet is well-formed XML whose parsed
// text is the cleaned text.
TEST(XmpPacket, TextEscaping) {
  // In "]]>" the ">" is escaped because XML forbids that sequence in text; a ">" elsewhere stays.
  // A carriage return is written as a reference, since a parser turns a raw one into a line feed.
  // Control characters and U+FFFE and U+FFFF are dropped, while 0x7F stays. Each malformed byte
  // becomes one U+FFFD, so the cut-off pair E2 82 gives two. The explicit length 16 keeps the NUL
  // inside the string.
  struct row {
    std::string in;
    std::string written;  // text content as written
    std::string parsed;   // as a parser gives it back
  } rows[] = {
      {"a&b<c>d\"e'f", "a&amp;b&lt;c>d\"e'f", "a&b<c>d\"e'f"},
      {"x]]>y]>z]]", "x]]&gt;y]>z]]", "x]]>y]>z]]"},
      {"cr\rlf\ntab\t", "cr&#13;lf\ntab\t", "cr\rlf\ntab\t"},
      {std::string("nul\0bel\x07" "esc\x1b" "del\x7f", 16), "nulbelescdel\x7f", "nulbelescdel\x7f"},
      {"bad\xff" "cut\xe2\x82" "end", "bad\xef\xbf\xbd" "cut\xef\xbf\xbd\xef\xbf\xbd" "end",
       "bad\xef\xbf\xbd" "cut\xef\xbf\xbd\xef\xbf\xbd" "end"},
      {"nonchar\xef\xbf\xbe\xef\xbf\xbf.", "nonchar.", "nonchar."},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::PrintToString(r.in));
    // xml_text cleans without escaping, so it must equal what the parser returns, not what is
    // written.
    EXPECT_EQ(xml_text(r.in), r.parsed);
    xmp x = register_namespace("ex", ex, empty_xmp());
    // about is written as an attribute, where a parser would turn a raw tab or newline into a
    // space and a raw quote would end the value. The suffix makes each row test that escaping as
    // well.
    x.about = r.in + "\t\n\"";
    x = set_property(xn::make_ns_name(ex, "t"), xmp_string{r.in}, x);
    const std::string body = test::packet_body(x);
    EXPECT_NE(body.find("<ex:t>" + r.written + "</ex:t>"), std::string::npos) << body;
    auto again = test::read_text(xmp_packet(x));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->packet.props.at(xn::make_ns_name(ex, "t")), str(r.parsed));
    EXPECT_EQ(again->packet.about, r.parsed + "\t\n\"");
  }
}

// Generated values win over the user's, except that arrays with matching qualifiers are joined.
// Properties found on one side alone are kept.
TEST(XmpMerge, UserIntoGenerated) {
  const auto bag = [](std::vector<std::string> items, std::vector<xmp_pair> quals = {}) {
    xmp_array a{rdf_array_type::rdf_array_bag, {}};
    for (auto& i : items) a.items.push_back(str(i));
    return xmp_value{std::move(a), std::move(quals)};
  };
  const xmp_pair q1{xn::make_ns_name(ex, "q1"), str("1")};
  const xmp_pair q2{xn::make_ns_name(ex, "q2"), str("2")};
  xmp user = register_namespace("ex", ex, register_namespace("dc", xn::xmlns_dc, empty_xmp()));
  user = register_namespace("pdf", ey, user);  // taken below by another namespace
  user.about = "urn:user";
  user = set_property_value(xn::make_ns_name(ex, "bag"), bag({"u1", "u2"}, {q1, q2}), user);
  user = set_property_value(xn::make_ns_name(ex, "bag2"), bag({"u"}, {q1}), user);
  user = set_property_value(xn::make_ns_name(ex, "only"), str("u"), user);
  user = set_property_value(xn::xmlname_dc_title, str("user title"), user);
  user = set_property_value(xn::make_ns_name(ey, "k"), str("k"), user);
  xmp made = register_namespace("pdf", xn::uri_to_xmlns("http://ns.adobe.com/pdf/1.3/"), empty_xmp());
  made = register_namespace("dc", xn::xmlns_dc, register_namespace("ex", ex, made));
  // The qualifiers are the same as the user's in reverse order, to show that order does not matter
  // when they are matched.
  made = set_property_value(xn::make_ns_name(ex, "bag"), bag({"g"}, {q2, q1}), made);
  made = set_property_value(xn::make_ns_name(ex, "bag2"), bag({"g"}, {q2}), made);
  made = set_property_value(xn::xmlname_dc_title, str("made title"), made);
  const xmp merged = merge_xmp(user, made);
  // The user's items come first and the generated ones follow.
  EXPECT_EQ(merged.props.at(xn::make_ns_name(ex, "bag")), bag({"u1", "u2", "g"}, {q1, q2}));
  // With q1 against q2 the arrays are not joined; the generated one replaces the user's, and "u"
  // is gone.
  EXPECT_EQ(merged.props.at(xn::make_ns_name(ex, "bag2")), bag({"g"}, {q2}));  // qualifiers differ
  EXPECT_EQ(merged.props.at(xn::make_ns_name(ex, "only")), str("u"));
  EXPECT_EQ(merged.props.at(xn::xmlname_dc_title), str("made title"));
  // The generated packet keeps "pdf" for its own namespace, so the user's namespace is renumbered
  // to "pdf0".
  EXPECT_EQ(merged.ns_prefix_map.prefixes.at(ey), "pdf0");
  EXPECT_EQ(merged.about, "urn:user");
  user.about.clear();
  made.about = "urn:made";
  // With no about from the user, the generated one is taken.
  EXPECT_EQ(merge_xmp(user, made).about, "urn:made");
  // Merged with nothing, a user's packet stays as it is.
  EXPECT_EQ(merge_xmp(user, empty_xmp()), user);
}

}  // namespace
}  // namespace zelvar::xmp
