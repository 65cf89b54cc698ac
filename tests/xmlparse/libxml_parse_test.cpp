// XML and HTML4 through libxml2, seen through the front end: the catalog,
// the policy on external resources, XInclude, messages and bounds.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "docload/gimmexml.h"
#include "fixture.h"
#include "xml/xmlname.h"
#include "xmlbind/entity_loader.h"

namespace zelvar::test {
namespace {

using gimmexml::with_ns_map;

// A compact text form of a converted tree, for whole-tree comparisons.
std::string dump(const xml::xml& node);
// Writes a form meant for comparison, not for parsing: values are unquoted, text is not escaped,
// and every element closes with "</>". An r holding a part element prints as
// "<r><part>included</></>".
std::string dump(const xml::element& el) {
  std::string out = "<" + xmlname::qualified_name(el.element_name);
  for (const auto& [name, value] : el.element_attrs) out += " " + xmlname::qualified_name(name) + "=" + value;
  out += ">";
  for (const auto& c : el.element_children) out += dump(c);
  return out + "</>";
}
// A node that is neither element nor text must be a comment, so the last line dereferences without
// asking.
std::string dump(const xml::xml& node) {
  if (const auto* el = node.as_element()) return dump(*el);
  if (const auto* t = node.as_text()) return t->value;
  return "<!--" + node.as_comment()->value + "-->";
}

// The order of the flags is XInclude, external resources, DTD. Call sites pass three bare
// booleans, so changing this order would silently change what the tests check.
xml::xml_options options(bool xinclude, bool external, bool dtd) {
  return {xml::process_xinclude{xinclude}, xml::xml_external_resources{external}, xml::load_dtd{dtd}};
}

const char* const xhtml_strict =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\"\n"
    "  \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\">\n"
    "<head><title>T&eacute;st</title></head>\n"
    "<body><p>a&nbsp;b&mdash;c &amp; &#x41;</p></body>\n"
    "</html>\n";

// GoogleTest builds a new object for each test, so every test starts with an empty log, no
// recorded requests and its own directory.
struct LibxmlParse : ::testing::Test {
  kept_log log;
  file_source source;
  scratch_dir dir;
};

TEST_F(LibxmlParse, XhtmlStrictEntitiesComeFromTheInstalledCatalog) {
  std::string path = dir.write("strict.xhtml", xhtml_strict);
  // External resources are off and the DTD is on. The load still succeeds because files found
  // through the installed catalog are exempt from the refusal.
  auto doc = gimmexml::parse_xml_locator(log.handle, source, std::nullopt, file_locator(path),
                                         options(false, false, true));
  // Fatal, because everything below reads the document.
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->doctype_public, "-//W3C//DTD XHTML 1.0 Strict//EN");
  EXPECT_EQ(doc->doctype_system, "http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd");
  EXPECT_EQ(doc->doc_root.element_name, xmlname::xmlname_html_html);
  std::string tree = dump(doc->doc_root);
  EXPECT_NE(tree.find("T\u00e9st"), std::string::npos) << tree;
  EXPECT_NE(tree.find("a\u00a0b\u2014c & A"), std::string::npos) << tree;
  // The DOCTYPE appears among the document's instructions with no content.
  ASSERT_FALSE(doc->doc_pi.empty());
  EXPECT_EQ(doc->doc_pi[0], (xml::pi{"html", ""}));
  // Everything read came from local files: the document and installed DTDs.
  for (const auto& r : source.requested()) {
    EXPECT_TRUE(r == path || r.starts_with(build_prefix() + "/dtd/")) << r;
  }
  auto lines = log.lines();
  EXPECT_TRUE(has_line(lines, "because it is from the catalog")) << ::testing::PrintToString(lines);
  EXPECT_FALSE(has_line(lines, "msg|wrn")) << ::testing::PrintToString(lines);
  EXPECT_FALSE(has_line(lines, "msg|err")) << ::testing::PrintToString(lines);
  EXPECT_FALSE(log.failed());
}

TEST_F(LibxmlParse, XhtmlFromBytesResolvesTheSameWay) {
  // This file is never written. Parsing succeeds only if the main document is taken from the
  // bytes, and the log line below confirms that.
  auto doc = gimmexml::parse_xml_bytes(log.handle, source, std::nullopt, file_locator(dir.path.string() + "/in.xhtml"),
                                       bytes::from_string(xhtml_strict), options(false, false, true));
  ASSERT_TRUE(doc);
  EXPECT_NE(dump(doc->doc_root).find("a\u00a0b"), std::string::npos);
  EXPECT_TRUE(has_line(log.lines(), "already have main resource: "));
}

TEST_F(LibxmlParse, WithoutTheDtdUndeclaredEntitiesAreReported) {
  std::string path = dir.write("strict.xhtml", xhtml_strict);
  auto doc = gimmexml::parse_xml_locator(log.handle, source, std::nullopt, file_locator(path),
                                         options(false, false, false));
  // The test makes no claim about whether a document comes back, only about the message and the
  // requests.
  auto lines = log.lines();
  EXPECT_TRUE(has_line(lines, "msg|err|" + path + ":5|Entity 'eacute' not defined")) << ::testing::PrintToString(lines);
  // The DTD was never asked for.
  EXPECT_EQ(source.requested(), std::vector<std::string>{path});
  (void)doc;
}

TEST_F(LibxmlParse, UnknownExternalDtdIsRefusedWhenExternalResourcesAreOff) {
  dir.write("private.dtd", "<!ENTITY who \"dtd\">");
  // The system identifier is relative. The expected message shows it resolved against the
  // directory of the document.
  std::string path = dir.write("doc.xml", "<!DOCTYPE r SYSTEM \"private.dtd\"><r>x</r>");
  auto doc = gimmexml::parse_xml_locator(log.handle, source, std::nullopt, file_locator(path),
                                         options(false, false, true));
  ASSERT_TRUE(doc);  // libxml2 goes on without the DTD
  auto lines = log.lines();
  EXPECT_TRUE(has_line(lines, "msg|wrn||" + dir.path.string() +
                                  "/private.dtd not loaded: XML external entities and external DTDs are disabled"))
      << ::testing::PrintToString(lines);
  // A refusal is only a warning, but it counts as a missing resource and therefore sets the fail
  // status.
  EXPECT_TRUE(log.failed());
  // The DTD does exist on disk, so its absence from the requests shows that the policy is applied
  // before the source is asked.
  EXPECT_EQ(source.requested(), std::vector<std::string>{path});
}

TEST_F(LibxmlParse, ExternalEntityFollowsThePolicyEvenWithoutDtdLoading) {
  dir.write("secret.txt", "SECRET");
  // The entity is declared inside the document itself, so no DTD has to be loaded for libxml2 to
  // want the external file.
  std::string text = "<!DOCTYPE r [<!ENTITY e SYSTEM \"secret.txt\">]><r>&e;</r>";
  std::string path = dir.write("doc.xml", text);
  {
    auto doc = gimmexml::parse_xml_locator(log.handle, source, std::nullopt, file_locator(path),
                                           options(false, false, false));
    // The refusal does not end the parse: a document still comes back, without the text of the
    // file.
    ASSERT_TRUE(doc);
    EXPECT_EQ(dump(doc->doc_root).find("SECRET"), std::string::npos);
    EXPECT_TRUE(has_line(log.lines(), "secret.txt not loaded: XML external entities and external DTDs are disabled"));
    EXPECT_TRUE(log.failed());
  }
  // A second log keeps the refusal and fail status of the first parse out of this one. Only the
  // external resources flag differs between the two parses.
  kept_log allowed;
  auto doc = gimmexml::parse_xml_locator(allowed.handle, source, std::nullopt, file_locator(path),
                                         options(false, true, false));
  ASSERT_TRUE(doc);
  EXPECT_EQ(dump(doc->doc_root), "<r>SECRET</>");
  EXPECT_TRUE(has_line(allowed.lines(), "because XML external entities and external DTDs are enabled"));
}

TEST_F(LibxmlParse, StandaloneDocumentLoadsNoExternalEntity) {
  dir.write("ext.txt", "EXT");
  std::string path = dir.write(
      "doc.xml", "<?xml version=\"1.0\" standalone=\"yes\"?><!DOCTYPE r [<!ENTITY e SYSTEM \"ext.txt\">]><r>&e;</r>");
  // External resources are allowed here, so the standalone declaration alone prevents the load. It
  // is reported at debug level, not as a warning.
  auto doc = gimmexml::parse_xml_locator(log.handle, source, std::nullopt, file_locator(path),
                                         options(false, true, false));
  auto lines = log.lines();
  EXPECT_TRUE(has_line(lines, "msg|dbg||" + dir.path.string() + "/ext.txt not loaded: document is standalone"))
      << ::testing::PrintToString(lines);
  EXPECT_EQ(source.requested(), std::vector<std::string>{path});
  (void)doc;
}

TEST_F(LibxmlParse, XIncludeOnAndOff) {
  dir.write("part.xml", "<part>included</part>");
  std::string path =
      dir.write("doc.xml", "<r xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"part.xml\"/></r>");
  auto on = gimmexml::parse_xml_locator(log.handle, source, std::nullopt, file_locator(path),
                                        options(true, true, false));
  ASSERT_TRUE(on);
  // The include is replaced by the root of the included file. The dump prints attributes, so the
  // exact match also shows that none was added.
  EXPECT_EQ(dump(on->doc_root), "<r><part>included</></>");

  kept_log off_log;
  auto off = gimmexml::parse_xml_locator(off_log.handle, source, std::nullopt, file_locator(path),
                                         options(false, true, false));
  ASSERT_TRUE(off);
  // With XInclude off the element stays as ordinary markup. Its namespace is not a known one, so
  // the name prints as the URI, a colon and the local name.
  EXPECT_EQ(dump(off->doc_root), "<r><http://www.w3.org/2001/XInclude:include href=part.xml></></>");

  // XInclude without external resources: one warning, nothing from elsewhere.
  kept_log refused_log;
  // The include is wanted but the file may not be loaded, so the included text must be missing
  // while the document survives.
  auto refused = gimmexml::parse_xml_locator(refused_log.handle, source, std::nullopt, file_locator(path),
                                             options(true, false, false));
  ASSERT_TRUE(refused);
  EXPECT_EQ(dump(refused->doc_root).find("included"), std::string::npos);
  auto lines = refused_log.lines();
  int warnings = 0;
  // The comparison is evaluated before the addition, so each matching line adds one.
  for (const auto& l : lines) warnings += l.find("XInclude is enabled but XML external entities are disabled") != std::string::npos;
  EXPECT_EQ(warnings, 1);
  EXPECT_TRUE(has_line(lines, "part.xml not loaded: XML external entities and external DTDs are disabled"));
}

TEST_F(LibxmlParse, EntityExpansionIsBounded) {
  // Each entity names the one below it ten times, so l1 stands for 10 copies of "lol" and l9 for a
  // billion, about 3 GB of text from a document of well under a kilobyte.
  std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY l0 \"lol\">";
  for (int i = 1; i < 10; ++i) {
    laughs += "<!ENTITY l" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) laughs += "&l" + std::to_string(i - 1) + ";";
    laughs += "\">";
  }
  laughs += "]><l>&l9;</l>";
  auto start = std::chrono::steady_clock::now();
  auto doc = gimmexml::parse_xml_bytes(log.handle, source, std::nullopt, file_locator("/in/laughs.xml"),
                                       bytes::from_string(laughs), options(false, false, false));
  // The limit is generous. It separates a parse that stops early from one that really expands the
  // entities.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // Going over the bound is an error, not a shortened document.
  EXPECT_FALSE(doc);
  EXPECT_TRUE(has_line(log.lines(), "msg|err|/in/laughs.xml:"));
}

TEST_F(LibxmlParse, MalformedInputLogsLibxmlMessagesAndYieldsNothing) {
  const char* cases[] = {
      "",
      "<r>",
      "<r></s>",
      "<r a='1' a='2'/>",
      "<?xml version='1.0' encoding='no-such-encoding'?><r/>",
      "<r>&undefined;</r>",
      "\xff\xfe<\x00r\x00",
      "<!DOCTYPE r [<!ENTITY a '&b;'><!ENTITY b '&a;'>]><r>&a;</r>",
      "<r><![CDATA[never closed</r>",
  };
  // All options are switched on, so the failures come from the input and not from a feature being
  // off.
  for (const char* text : cases) {
    // A fresh log for each case keeps an error from one input from satisfying the check for the
    // next.
    kept_log case_log;
    auto doc = gimmexml::parse_xml_bytes(case_log.handle, source, std::nullopt, file_locator("/in/bad.xml"),
                                         bytes::from_string(text), options(true, true, true));
    EXPECT_FALSE(doc) << text;
    EXPECT_TRUE(has_line(case_log.lines(), "msg|err|/in/bad.xml:")) << text;
  }
}

TEST_F(LibxmlParse, WarningsKeepTheirLevel) {
  // A relative namespace URI is only a warning to libxml2.
  auto doc = gimmexml::parse_xml_bytes(log.handle, source, std::nullopt, file_locator("/in/w.xml"),
                                       bytes::from_string("<r xmlns=\"relative\"/>"), options(false, false, false));
  ASSERT_TRUE(doc);
  EXPECT_TRUE(has_line(log.lines(), "msg|wrn|/in/w.xml:1|xmlns: URI relative is not absolute"));
}

TEST_F(LibxmlParse, LibxmlErrorsLogWithOrWithoutFileContext) {
  using namespace libxml::parser;
  // The trailing newline of the message is removed. An error without a file leaves the place field
  // empty, which gives the two bars in a row in the second expected line.
  gimmexml::log_libxml_error(log.handle, parse_error{libxml_error_level::warning, "a.xml", 3, "careful\n"});
  gimmexml::log_libxml_error(log.handle, other_error{libxml_error_level::error, "broken"});
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"msg|wrn|a.xml:3|careful", "msg|err||broken"}));
}

TEST_F(LibxmlParse, BytesWithoutLoaderReadNothingElse) {
  dir.write("ext.txt", "EXT");
  std::string text = "<!DOCTYPE r SYSTEM \"r.dtd\" [<!ENTITY e SYSTEM \"ext.txt\">]><r>&e;</r>";
  // The locator points into the scratch directory, where ext.txt exists. The entity is therefore
  // refused because there is no loader, not because the file is missing.
  auto doc = gimmexml::parse_xml_bytes_without_loader(log.handle, std::nullopt,
                                                      file_locator(dir.path.string() + "/doc.xml"),
                                                      bytes::from_string(text));
  ASSERT_TRUE(doc);
  // The reference leaves nothing behind, and the missing r.dtd does not stop the parse.
  EXPECT_EQ(dump(doc->doc_root), "<r></>");
  EXPECT_TRUE(has_line(log.lines(), "ext.txt not loaded: loading is disabled"));
  EXPECT_TRUE(source.requested().empty());
}

TEST_F(LibxmlParse, Html4KeepsWhiteSpaceBetweenBlocks) {
  std::string html = "<html><body><p>a</p>\n<p>b</p></body></html>";
  auto doc = gimmexml::parse_html4_bytes(log.handle, source, file_locator("/in/h.html"), bytes::from_string(html));
  ASSERT_TRUE(doc);
  // The newline between the paragraphs survives as a text node. The names print without a prefix
  // because HTML4 elements are given no namespace.
  EXPECT_EQ(dump(doc->doc_root), "<html><body><p>a</>\n<p>b</></></>");
}

TEST_F(LibxmlParse, Html4FromALocatorReadsThroughTheLoader) {
  // The paragraphs are left open and html and body are absent. The HTML parser closes the first
  // and supplies the others, as the expected tree shows.
  std::string path = dir.write("h.html", "<p>one<p>two");
  auto doc = gimmexml::parse_html4_locator(log.handle, source, file_locator(path));
  ASSERT_TRUE(doc);
  EXPECT_EQ(dump(doc->doc_root), "<html><body><p>one</><p>two</></></>");
  EXPECT_EQ(source.requested(), std::vector<std::string>{path});
}

TEST_F(LibxmlParse, UnreadableDocumentLogsTheLoaderFailure) {
  // The test source serves files only, so the main document itself fails to load. The message
  // carries the source's own reason, with the address in the place of a file name and no line
  // number.
  auto doc = gimmexml::parse_xml_locator(log.handle, source, std::nullopt,
                                         resource::locator::parse_command_line("https://example.org/a.xml"),
                                         options(false, false, false));
  EXPECT_FALSE(doc);
  auto lines = log.lines();
  EXPECT_TRUE(has_line(lines, "msg|err|https://example.org/a.xml|not served in tests")) << ::testing::PrintToString(lines);
  EXPECT_TRUE(log.failed());
}

TEST_F(LibxmlParse, NamespaceMapOnlyWhenAsked) {
  // Two prefixes stand for one namespace, and a default namespace is declared as well. The xml
  // prefix is used without being declared.
  std::string path = dir.write("ns.xml",
                               "<a:r xmlns:a=\"urn:one\" xmlns:b=\"urn:one\" xmlns=\"urn:dflt\">"
                               "<b:x/><y xml:lang=\"en\"/></a:r>");
  auto with = gimmexml::parse_xml_locator_with_ns_map(log.handle, source, std::nullopt, file_locator(path),
                                                      options(false, false, false));
  ASSERT_TRUE(with);
  // One prefix is kept per namespace: a is met first and b is ignored. The default namespace has
  // no prefix and gets no entry, while xml gets one because an attribute uses it.
  xml::ns_map expected{{xmlname::uri_to_xmlns("urn:one"), "a"}, {xmlname::xmlns_xml, "xml"}};
  EXPECT_EQ(with->doc_ns_map, expected);
  auto without = gimmexml::parse_xml_locator(log.handle, source, std::nullopt, file_locator(path),
                                             options(false, false, false));
  ASSERT_TRUE(without);
  EXPECT_TRUE(without->doc_ns_map.empty());
  // Asking for the map changes nothing in the tree.
  EXPECT_EQ(with->doc_root, without->doc_root);
}

TEST_F(LibxmlParse, SvgDefaultNamespaceGivesTheInternedNameAndNoMapEntry) {
  std::string path = dir.write("s.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect/></svg>");
  auto doc = gimmexml::parse_xml_locator_with_ns_map(log.handle, source, std::nullopt, file_locator(path),
                                                     options(false, false, false));
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->doc_root.element_name, xmlname::xmlname_svg_svg);
  EXPECT_TRUE(doc->doc_ns_map.empty());
}

TEST_F(LibxmlParse, DocumentLevelInstructionsAndComments) {
  // Places instructions before, inside and after the root, so that the expected list can show
  // which of them count as the document's own.
  std::string text =
      "<!-- before --><?xml-stylesheet href=\"a.css\" type=\"text/css\"?><!DOCTYPE r>"
      "<r><?inner data?><!-- kept --><![CDATA[cd]]>t</r><?after x?>";
  auto doc = gimmexml::parse_xml_bytes(log.handle, source, std::nullopt, file_locator("/in/pi.xml"),
                                       bytes::from_string(text), options(false, false, false));
  ASSERT_TRUE(doc);
  // Kept in document order, with the DOCTYPE in its place among them. The instruction inside the
  // root and the comment before it are left out.
  std::vector<xml::pi> expected{{"xml-stylesheet", "href=\"a.css\" type=\"text/css\""}, {"r", ""}, {"after", "x"}};
  EXPECT_EQ(doc->doc_pi, expected);
  // The CDATA section joins the text after it, so "cd" and "t" read as "cdt". The inner
  // instruction leaves no trace in the tree.
  EXPECT_EQ(dump(doc->doc_root), "<r><!-- kept -->cdt</>");
}

TEST_F(LibxmlParse, DeepDocumentsAreRefusedByDepthNotByStack) {
  std::string deep;
  // With this many levels, code that used a stack frame per level could crash. Returning at all is
  // therefore part of what is checked.
  for (int i = 0; i < 100000; ++i) deep += "<d>";
  auto doc = gimmexml::parse_xml_bytes(log.handle, source, std::nullopt, file_locator("/in/deep.xml"),
                                       bytes::from_string(deep), options(false, false, false));
  EXPECT_FALSE(doc);
  kept_log html_log;
  std::string html;
  // The HTML parser closes open elements itself, so unlike the XML above this input must give a
  // document.
  for (int i = 0; i < 5000; ++i) html += "<span>";
  auto h = gimmexml::parse_html4_bytes(html_log.handle, source, file_locator("/in/deep.html"), bytes::from_string(html));
  EXPECT_TRUE(h);
}

// Two parses on different threads each keep their own options, loader use and
// messages.
TEST_F(LibxmlParse, ParsesOnTwoThreadsDoNotShareContext) {
  dir.write("ext.txt", "EXT");
  std::string allowed_path = dir.write("a.xml", "<!DOCTYPE r [<!ENTITY e SYSTEM \"ext.txt\">]><r>&e;</r>");
  // Same entity, but the markup after it is malformed. The two threads thus expect opposite
  // results, and options or messages crossing over would upset one of them.
  std::string refused_path = dir.write("b.xml", "<!DOCTYPE r [<!ENTITY e SYSTEM \"ext.txt\">]><r>&e;<bad</r>");
  bool all_ok = true;
  auto run = [&](const std::string& path, bool external, bool expect_text) {
    // Repeated so that the two threads have many chances to be inside a parse at the same moment.
    for (int i = 0; i < 50; ++i) {
      kept_log own;
      file_source own_source;
      auto doc = gimmexml::parse_xml_locator(own.handle, own_source, std::nullopt, file_locator(path),
                                             options(false, external, false));
      auto lines = own.lines();
      // The allowed parse must give the entity's text with no warning or error. The refused one
      // must give no document, but both the refusal and a parse error.
      bool ok = expect_text ? (doc && dump(doc->doc_root) == "<r>EXT</>" && !has_line(lines, "msg|err") &&
                               !has_line(lines, "msg|wrn"))
                            : (!doc && has_line(lines, "not loaded: XML external") && has_line(lines, "msg|err|"));
      // Each log may mention only its own document; a line naming the other file would have come
      // from the other thread's parse.
      for (const auto& l : lines) ok = ok && (l.find(expect_text ? "b.xml" : "a.xml") == std::string::npos);
      if (!ok) all_ok = false;
    }
  };
  std::thread t1(run, allowed_path, true, true);
  std::thread t2(run, refused_path, false, false);
  // Both threads must have ended before the result is read.
  t1.join();
  t2.join();
  EXPECT_TRUE(all_ok);
}

TEST(LibxmlEntityLoader, RefusesACallOutsideAnyParse) {
  // With no parse under way there are no options or source to consult, so the loader returns null
  // instead of opening the file.
  EXPECT_EQ(libxml::io_callbacks::entity_loader("file:///etc/hostname", nullptr, nullptr), nullptr);
}

TEST(LibxmlCatalog, MissingOrBrokenCatalogIsReported) {
  // Three different failures are covered: a file that does not exist, one that is not well formed,
  // and one that is well formed but has the wrong root element.
  scratch_dir dir;
  EXPECT_FALSE(libxml::entity_loader::load_catalog(dir.path.string() + "/none.xml"));
  EXPECT_FALSE(libxml::entity_loader::load_catalog(dir.write("bad.xml", "<catalog")));
  EXPECT_FALSE(libxml::entity_loader::load_catalog(dir.write("other.xml", "<notacatalog/>")));
}

}  // namespace
}  // namespace zelvar::test

namespace zelvar::test {
namespace {

// libxml2's HTML parser makes a document for any input; the front end still
// gives a document with an html root or nothing.
TEST(Html4Robustness, OddInputsNeverRaise) {
  const char* cases[] = {"", " ", "<!-- only -->", "<?pi x?>", "<!DOCTYPE html>", "\xff\xfe", "</p>", "&amp;"};
  file_source source;
  for (const char* text : cases) {
    kept_log log;
    // Declared outside the macro, which wraps its statement in a block of its own; the result is
    // needed afterwards.
    std::optional<xml::document> doc;
    EXPECT_NO_THROW(doc = gimmexml::parse_html4_bytes(log.handle, source, file_locator("/in/odd.html"),
                                                      bytes::from_string(text)))
        << text;
    // Both outcomes are accepted. A document must have an html root without a namespace, and the
    // lack of one must be explained by an error in the log.
    if (doc) {
      EXPECT_EQ(doc->doc_root.element_name, xmlname::make_name("html")) << text;
    } else {
      EXPECT_TRUE(has_line(log.lines(), "msg|err|/in/odd.html")) << text;
    }
  }
}

}  // namespace
}  // namespace zelvar::test

namespace zelvar::test {
namespace {

// A document cannot bring its own catalog: libxml2 would read that catalog
// itself, past the loader, and what it names would pass as installed files.
TEST(LibxmlCatalog, DocumentCatalogsAreIgnored) {
  scratch_dir dir;
  // A real file with a recognisable entity, so that if the document's catalog were followed the
  // text would have something to expand to.
  std::string secret = dir.write("secret.dtd", "<!ENTITY s \"SECRET\">");
  // Maps the made-up system identifier to that file. Without this mapping the identifier leads
  // nowhere.
  std::string catalog = dir.write(
      "cat.xml",
      "<catalog xmlns=\"urn:oasis:names:tc:entity:xmlns:xml:catalog\"><system systemId=\"urn:x:secret\" uri=\"" +
          secret + "\"/></catalog>");
  std::string path = dir.write("doc.xml", "<?oasis-xml-catalog catalog=\"file://" + catalog +
                                              "\"?><!DOCTYPE r SYSTEM \"urn:x:secret\"><r>&s;</r>");
  kept_log log;
  file_source source;
  // DTD loading is on and external resources are off. That is the setting in which a catalog file
  // is let through, so a catalog hit here would get past the refusal.
  auto doc = gimmexml::parse_xml_locator(
      log.handle, source, std::nullopt, file_locator(path),
      {xml::process_xinclude{false}, xml::xml_external_resources{false}, xml::load_dtd{true}});
  // Neither the catalog nor the DTD may be requested, only the document.
  EXPECT_EQ(source.requested(), std::vector<std::string>{path});
  EXPECT_TRUE(has_line(log.lines(), "urn:x:secret not loaded: XML external entities and external DTDs are disabled"));
  // The entity stays undeclared, so the parse may fail or give an empty root. Either is accepted
  // as long as no text appears.
  EXPECT_TRUE(!doc || doc->doc_root.element_children.empty());
}

}  // namespace
}  // namespace zelvar::test
