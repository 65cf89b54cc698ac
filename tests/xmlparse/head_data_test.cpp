// Head data of XHTML documents and the style sheets of xml-stylesheet
// instructions.
#include <gtest/gtest.h>

#include "docload/gimmexml.h"
#include "docload/xhtml.h"
#include "docload/xmlstylesheet.h"
#include "fixture.h"
#include "xml/dom.h"

namespace zelvar::test {
namespace {

// Runs markup through parser, document and head reader. An empty result means either a failed
// parse, which also fails the test, or a document without head data. The type is given as XHTML
// whatever the markup is, so it is the root element that decides.
std::optional<xhtml::xhtml> head_of(const std::string& markup) {
  kept_log log;
  auto parsed = gimmexml::parse_xml_bytes_without_loader(log.handle, std::nullopt, file_locator("/in/h.xhtml"),
                                                         bytes::from_string(markup));
  EXPECT_TRUE(parsed) << ::testing::PrintToString(log.lines());
  if (!parsed) return std::nullopt;
  auto doc = dom::new_document(doctype::doctype::xml, doctype::xmltype::xhtml, dom::default_doc_style_info(), nullptr,
                               *parsed);
  return xhtml::get_xhtml(doc);
}

const std::string html_open = "<html xmlns=\"http://www.w3.org/1999/xhtml\">";

TEST(XhtmlHead, TitleMetasAndBase) {
  auto head = head_of(html_open +
                      "<head><title>First</title><base href=\"http://a/\"/>"
                      "<meta name=\"Author\" content=\"  Ann   B.&#10; Writer \"/>"
                      "<meta name=\"author\" scheme=\"x\" content=\"Schemed\"/>"
                      "<meta name=\"keywords\"/>"
                      "<title>Se<b>con</b>d<!-- not this --></title><base href=\"http://b/\"/></head><body/></html>");
  ASSERT_TRUE(head);
  // The last title wins, while the first base wins. The title gathers text from nested elements
  // and leaves comments out: "Se", "con" and "d" make "Second".
  EXPECT_EQ(head->xhtml_title, "Second");
  EXPECT_EQ(head->xhtml_base, "http://a/");
  // Names are put in lower case and values are kept as parsed, including runs of spaces and the
  // line feed from the character reference. The keywords entry has no content attribute and is
  // dropped.
  std::vector<std::pair<xhtml::meta, std::string>> metas{
      {xhtml::meta_name{"author"}, "  Ann   B.\n Writer "},
      {xhtml::meta_with_scheme{"x", "author"}, "Schemed"},
  };
  EXPECT_EQ(head->xhtml_meta, metas);
  // White space is collapsed only at this step, and the entry with a scheme does not count as the
  // author.
  EXPECT_EQ(xhtml::to_metadata(*head).author, "Ann B. Writer");
}

TEST(XhtmlHead, NoHeadDataOutsideHtml) {
  EXPECT_FALSE(head_of("<svg xmlns=\"http://www.w3.org/2000/svg\"><title>t</title></svg>"));
  EXPECT_FALSE(head_of("<html><head><title>no namespace</title></head></html>"));
  // An html root is enough to get a result, but a title inside the body is not head data, so that
  // result stays empty.
  auto bodyfirst = head_of(html_open + "<body><title>t</title></body></html>");
  ASSERT_TRUE(bodyfirst);
  EXPECT_EQ(*bodyfirst, xhtml::xhtml{});
}

TEST(XhtmlHead, MetadataFieldByField) {
  xhtml::xhtml head;
  head.xhtml_title = "  A \t title ";
  // Order matters here: the subject with a scheme comes first and is passed over, then the first
  // plain subject beats the later one.
  head.xhtml_meta = {
      {xhtml::meta_with_scheme{"s", "subject"}, "schemed subject"},
      {xhtml::meta_name{"subject"}, "Subject"},
      {xhtml::meta_name{"subject"}, "later subject"},
      {xhtml::meta_name{"keywords"}, "one, two,,three, , four\t,"},
      {xhtml::meta_name{"generator"}, "Gen"},
      {xhtml::meta_name{"date"}, " 2024-02-29T10:20:30Z "},
  };
  xhtml::head_metadata m = xhtml::to_metadata(head);
  EXPECT_EQ(m.title, "A title");
  EXPECT_EQ(m.subject, "Subject");
  EXPECT_FALSE(m.author);
  // The result is that of dropping empty pieces before trimming. The ",," and the final comma add
  // nothing, but the piece holding one space survives and is trimmed to an empty keyword.
  EXPECT_EQ(m.keywords, (std::vector<std::string>{"one", "two", "three", "", "four"}));
  EXPECT_EQ(m.creator, "Gen");
  // Fatal, because the date is dereferenced below.
  ASSERT_TRUE(m.creation_date);
  EXPECT_EQ(m.creation_date->year, 2024);
  EXPECT_EQ(m.creation_date->day, 29);

  // A date or time without a zone is stored as UTC, a bare date at midnight.
  for (auto [given, stored] : {std::pair{"2024-02-29", "2024-02-29T00:00:00Z"},
                               std::pair{"2024-02-29T10:20", "2024-02-29T10:20:00Z"},
                               std::pair{"2024-02-29T10:20:30+05:30", "2024-02-29T10:20:30+05:30"}}) {
    head.xhtml_meta = {{xhtml::meta_name{"date"}, given}};
    m = xhtml::to_metadata(head);
    ASSERT_TRUE(m.creation_date) << given;
    // A zone that was given is kept as written and not converted: +05:30 stays +05:30.
    EXPECT_EQ(isodate::date_to_string(*m.creation_date), stored);
  }

  // Replaces the whole list, so the keywords from above are gone as well.
  head.xhtml_meta = {{xhtml::meta_name{"date"}, "yesterday"}};
  head.xhtml_title = "   ";
  m = xhtml::to_metadata(head);
  EXPECT_FALSE(m.creation_date);
  EXPECT_EQ(m.title, "");  // present even when nothing is left
  EXPECT_TRUE(m.keywords.empty());
}

TEST(XmlStylesheet, InstructionsToLocators) {
  auto doc = resource::locator::parse_command_line("http://h/dir/doc.xml");
  // Stands in for the media query check and accepts "print" alone. It also verifies on every call
  // that messages would name the document with the "[media]" tag.
  auto print_only = [](const log::log_context& context, std::string_view media) {
    EXPECT_EQ(context, log::log_context(log::file{log::filename_tag{"http://h/dir/doc.xml", "[media]"}}));
    return media == "print";
  };
  struct sheet_case {
    std::string content;
    std::vector<std::string> urls;
  };
  // A sheet needs a type of text/css, compared without regard to case, and is skipped when
  // alternate is "yes". A query in the address or mismatched quotes give no sheet, and of two href
  // values the first is used.
  const sheet_case cases[] = {
      {"href=\"a.css\" type=\"text/css\"", {"http://h/dir/a.css"}},
      {"type='TEXT/CSS' href='/b.css'", {"http://h/b.css"}},
      {"href=\"a.css\"", {}},
      {"href=\"a.css\" type=\"text/xsl\"", {}},
      {"href=\"a.css\" type=\"text/css\" alternate=\"yes\"", {}},
      {"href=\"a.css\" type=\"text/css\" alternate=\"no\"", {"http://h/dir/a.css"}},
      {"href=\"a.css\" type=\"text/css\" media=\"print\"", {"http://h/dir/a.css"}},
      {"href=\"a.css\" type=\"text/css\" media=\"screen\"", {}},
      // A space inside the value breaks it into words that are no pseudo-attributes.
      {"href=\"a.css\" type=\"text/css\" media=\"screen, print\"", {"http://h/dir/a.css"}},
      {"href=\"a.css?x=1\" type=\"text/css\"", {}},
      {"href=\"a.css' type=\"text/css\"", {}},
      {"href=\"a.css\" href=\"b.css\" type=\"text/css\"", {"http://h/dir/a.css"}},
  };
  for (const auto& c : cases) {
    auto found = xmlstylesheet::stylesheet_locators(doc, print_only, {{"xml-stylesheet", c.content}});
    std::vector<std::string> urls;
    for (const auto& l : found) urls.push_back(resource::locator::string_with_fragment(l));
    EXPECT_EQ(urls, c.urls) << c.content;
  }
  // Instructions with another target are skipped and the order is kept, so 2.css is the second
  // result and not the third.
  auto several = xmlstylesheet::stylesheet_locators(
      doc, print_only,
      {{"xml-stylesheet", "href=\"1.css\" type=\"text/css\""}, {"other", "href=\"x.css\" type=\"text/css\""},
       {"xml-stylesheet", "href=\"2.css\" type=\"text/css\""}});
  ASSERT_EQ(several.size(), 2u);
  EXPECT_EQ(resource::locator::string_with_fragment(several[1]), "http://h/dir/2.css");
}

}  // namespace
}  // namespace zelvar::test
