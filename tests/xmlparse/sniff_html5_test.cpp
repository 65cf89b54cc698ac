// Sniffing files of unknown type, and HTML5 input through the front end.
#include <gtest/gtest.h>

#include "docload/gimmexml.h"
#include "fixture.h"
#include "xml/xmlname.h"
#include "xmlbind/sniff.h"

namespace zelvar::test {
namespace {

TEST(Sniff, DecidesBetweenXmlAndHtml) {
  struct sniff_case {
    const char* content;
    bool xml;
  };
  // Rows come in near pairs that differ in one clue. A plain html doctype means HTML, but xml:lang
  // or an xmlns on the root turns the answer to XML. An XHTML public identifier means XML and an
  // HTML 4.01 one does not. For a root called doc, a SYSTEM identifier or an internal subset
  // counts as XML, while an unknown public identifier does not. Empty and binary content fall to
  // HTML.
  const sniff_case cases[] = {
      {"<?xml version=\"1.0\"?><html><p>x</p></html>", true},
      {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\"><html></html>",
       false},
      {"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" \"x.dtd\"><html></html>", true},
      {"<!DOCTYPE html><html><p>x</p></html>", false},
      {"<!DOCTYPE html><html xml:lang=\"en\"></html>", true},
      {"<!DOCTYPE html><html xmlns=\"http://www.w3.org/1999/xhtml\"></html>", true},
      {"<html xmlns=\"http://www.w3.org/1999/xhtml\"></html>", true},
      {"<svg xmlns:xlink=\"http://www.w3.org/1999/xlink\"/>", true},
      {"<html lang=\"en\"></html>", false},
      {"<?xml-stylesheet href=\"a.css\"?><doc/>", true},
      {"<!DOCTYPE doc SYSTEM \"doc.dtd\"><doc/>", true},
      {"<!DOCTYPE doc [<!ELEMENT doc ANY>]><doc/>", true},
      {"<!DOCTYPE doc PUBLIC \"-//Someone//DTD Other//EN\" \"o.dtd\"><doc/>", false},
      {"<!-- only a comment --><html></html>", false},
      {"<html><p>unclosed <b>tags</p>", false},
      {"", false},
      {"\x01\x02 binary", false},
  };
  scratch_dir dir;
  for (const auto& c : cases) {
    // The name has no extension, so the answer has to come from the content.
    std::string path = dir.write("in", c.content);
    EXPECT_EQ(libxml::sniff::sniff_file(path), c.xml) << c.content;
  }
  // A file that can't be read gives false and does not throw.
  EXPECT_FALSE(libxml::sniff::sniff_file(dir.path.string() + "/missing"));
}

TEST(Html5FrontEnd, RootIsTheHtmlElementAlone) {
  // The bytes are passed in directly, so the locator just names the document and no such file has
  // to exist.
  auto parsed = gimmexml::parse_html5_bytes(nullptr, file_locator("/in/a.html"),
                                            bytes::from_string("<!-- before --><!DOCTYPE html><p>x"), false);
  ASSERT_TRUE(parsed);
  const xml::document& doc = *parsed;
  // The input has no html tag; the HTML5 parser supplies the element, and the comment ahead of it
  // does not become the root.
  EXPECT_EQ(doc.doc_root.element_name, xmlname::xmlname_html_html);
  EXPECT_EQ(*doc.doc_url, file_locator("/in/a.html"));
  // The short doctype carries no identifiers, so both stay unset.
  EXPECT_FALSE(doc.doctype_public);
  EXPECT_FALSE(doc.doctype_system);
  EXPECT_TRUE(doc.doc_pi.empty());
  EXPECT_TRUE(doc.doc_ns_map.empty());
}

TEST(Html5FrontEnd, FromALocatorThroughTheLoader) {
  kept_log log;
  file_source source;
  scratch_dir dir;
  std::string path = dir.write("a.html", "<title>t</title><p>x");
  auto doc = gimmexml::parse_html5_locator(log.handle, source, file_locator(path), true);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->doc_root.element_name, xmlname::xmlname_html_html);
  // The two children are the head holding the title and the body holding the paragraph, both
  // implied by the parser.
  EXPECT_EQ(doc->doc_root.element_children.size(), 2u);

  // The source refuses this locator, and its reason must reach the log under the URL that was
  // asked for.
  auto missing = gimmexml::parse_html5_locator(log.handle, source, resource::locator::parse_command_line("http://h/x"),
                                               true);
  EXPECT_FALSE(missing);
  EXPECT_TRUE(has_line(log.lines(), "msg|err|http://h/x|not served in tests"));
}

}  // namespace
}  // namespace zelvar::test
