// Styling a whole document: an HTML fixture with linked and inline sheets,
// style attributes, @page and @zelvar-pdf rules; the head's metadata and
// base; the PDF language default; the document page size against the
// command line; namespace warnings; the scripts warning; restyling.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "css/page/page.h"
#include "css/styledom/attr_hints_extra.h"
#include "css/styledom/styledom.h"
#include "fixture.h"
#include "support/scratch.h"

namespace zelvar::test {
namespace {

namespace sd = styledom;

// Most tests go through this call, with the shared log and loader and two arguments left empty.
// Results come back in two places: pages, metadata and PDF options in the returned value, element
// styles, base and page size in the document itself. That is why some tests drop the return value
// and query only the document.
sd::styled_doc style(const dom::document_ref& doc, metadata::metadata md = metadata::empty_metadata(),
                     metadata::pdf_options options = metadata::default_pdf_options()) {
  return sd::style_document(fixture().log, fixture().loader, md, {}, {}, options, doc);
}

// Reading the log through lines() also empties it, which the loops below rely on: each round
// expects to find just its own warning. Lines that do not match the text are therefore dropped
// too, so ask once per styling and keep the result.
std::vector<std::string> lines_with(const std::string& text) {
  std::vector<std::string> out;
  for (const auto& l : fixture().lines())
    if (l.find(text) != std::string::npos) out.push_back(l);
  return out;
}

// Produces declarations as a page size option would carry them, by parsing a one-rule user sheet
// and lifting the declarations out of its first page entry. The text must be a size the parser
// accepts, since at(0) throws when the sheet yields no page entry.
std::shared_ptr<const css::page::page_declarations> command_line_size(const char* size) {
  auto decls = std::make_shared<css::page::page_declarations>();
  decls->list = css::page::pages_in_order(
                    parse_sheets({{css::origin::user, std::string("@page { size: ") + size + " }"}}).pages)
                    .at(0)
                    .second.decls;
  return decls;
}

TEST(StyleDocument, HtmlFixture) {
  // Must outlive every styling in this test: the linked sheets are read from this directory, and
  // the restyle at the end gathers them again.
  scratch_dir dir;
  // The values differ from those in the style attributes, so a wrong winner shows in the result.
  // The .imp rule is important because its rival attribute is important as well; a plain rule
  // would lose for a different reason.
  dir.write("main.css", ".c { margin-left: 10pt; margin-top: 1pt } .imp { margin-left: 11pt !important } "
                        "h1 { margin-top: 9pt }");
  dir.write("alt.css", "h1 { text-indent: 30pt }");
  dir.write("app.css", "p { font-style: italic }");
  dir.write("screen.css", "h1 { letter-spacing: 3pt }");
  // The language is written in capitals to show the later lowercasing, and duplex is given twice
  // so that a refused value follows an accepted one.
  const std::string html =
      "<!DOCTYPE html><html lang=EN-GB><head><title>Head title</title>"
      "<link rel=stylesheet href=main.css>"
      "<link rel='alternate stylesheet' href=alt.css>"
      "<link rel='Appendix StyleSheet' href=app.css>"
      "<link rel=stylesheet href=screen.css media=screen>"
      "<style media=print>"
      "@page { size: A5; margin: 1in } @page :first { margin-top: 2in }"
      "@zelvar-pdf { zelvar-pdf-page-mode: show-bookmarks; zelvar-pdf-duplex: simplex; zelvar-pdf-duplex: bogus }"
      "h1 { color: rgb(0, 128, 0) }"
      "</style><style media=screen>h1 { color: rgb(255, 0, 0) }</style></head><body>"
      "<h1 id=h style='margin-top: 5pt'>T</h1>"
      "<p id=p class=c style='margin-left: 4pt'>x</p>"
      "<p id=q class=imp style='margin-left: 4pt !important'>y</p>"
      "</body></html>";
  // The document's URL lies inside the scratch directory, so the relative hrefs resolve to the
  // files written above.
  const auto doc = html_document("file://" + dir.path.string() + "/doc.html", html, dom::default_doc_style_info());
  const sd::styled_doc s = style(doc);
  // Each row sets one source against another. For p, the class rule says 10pt and the attribute
  // 4pt; for q, 11pt and 4pt are both important and the attribute still wins. The expected text is
  // the computed value as printed, so 5pt reads "5.0pt".
  const struct {
    const char* id;
    const char* property;
    const char* expected;
  } table[] = {
      {"h", "color", "rgb(0, 128, 0)"},   // the print style, not the screen one
      {"h", "margin-top", "5.0pt"},        // style attribute over the sheet
      {"h", "text-indent", "0.0pt"},       // the alternate sheet is not read
      {"h", "letter-spacing", "normal"},   // nor the screen sheet
      {"p", "margin-left", "4.0pt"},       // style attribute over a class rule
      {"p", "margin-top", "1.0pt"},        // author rule over the program's
      {"p", "font-style", "italic"},       // an appendix sheet counts
      {"q", "margin-left", "4.0pt"},       // important attribute over important rule
  };
  for (const auto& row : table) {
    const auto e = dom::get_element_by_id(doc, row.id);
    ASSERT_TRUE(e);
    EXPECT_EQ(sd::attr_hints_extra::computed_property_value(fixture().log, fixture().loader, e, row.property),
              row.expected)
        << row.id << " " << row.property;
  }

  // The plain page and :first, the program's sheets having no @page rules.
  ASSERT_EQ(s.doc_pages.size(), 2u);
  // Looks the entry up by its key, a default page without any pseudo-class, so the test does not
  // depend on the order of the pages.
  const auto plain = std::find_if(s.doc_pages.begin(), s.doc_pages.end(),
                                  [](const auto& entry) { return entry.first == css::page::page{}; });
  ASSERT_NE(plain, s.doc_pages.end());
  // A5 less an inch on each side.
  const auto page = dom::page_size_info(doc);
  ASSERT_TRUE(page);
  // A5 is 148 by 210 mm; at 72 points to 25.4 mm that makes 419.53 by 595.28.
  EXPECT_NEAR(page->trimbox_width, 419.53, 0.01);
  EXPECT_NEAR(page->trimbox_height, 595.28, 0.01);
  EXPECT_NEAR(page->body_width, 419.53 - 144, 0.01);
  // One inch is 72pt, so top and bottom take 144 and leave 451.28. Had the 2in top margin of
  // :first been used, only 379.28 would remain: the document size comes from the plain page.
  EXPECT_NEAR(page->body_height, 595.28 - 144, 0.01);

  EXPECT_EQ(s.doc_pdf_options.pdf_page_mode, metadata::pdf_page_mode::show_bookmarks);
  // The later, refused keyword gives way to the earlier one.
  EXPECT_EQ(s.doc_pdf_options.pdf_duplex, metadata::pdf_duplex_value::duplex_simplex);
  ASSERT_TRUE(s.doc_pdf_options.pdf_lang);
  // No language was set in the options, so the root element's lang supplies it, in lower case.
  EXPECT_EQ(s.doc_pdf_options.pdf_lang->text(), "en-gb");
  EXPECT_EQ(s.doc_metadata.title, "Head title");
  EXPECT_TRUE(std::holds_alternative<hostjs::host_js_disabled>(s.doc_host_js));
  EXPECT_EQ(s.doc_doc, doc);
  // Empties the shared log so that nothing from this styling is counted by a later test.
  fixture().lines();

  // Restyling gathers the same rules again and leaves the page size alone.
  const auto again = sd::restyle_document(fixture().log, fixture().loader, {}, doc);
  EXPECT_EQ(again.pages, s.doc_pages);
  EXPECT_EQ(again.fonts, s.doc_fonts);
  EXPECT_EQ(again.colors, s.doc_colors);
  // The size was read before restyling, so equality shows that the second pass did not alter it.
  EXPECT_EQ(dom::page_size_info(doc), page);
  fixture().lines();
}

// Metadata given with the job wins field by field, and the head fills what the job left empty: the
// title stays the job's while the author comes from the meta element. The relative base sub/ takes
// the place of doc.html in the document's URL. The last check styles a fresh document without job
// metadata, where the head's title is used.
TEST(StyleDocument, HeadMetadataAndBase) {
  const std::string html =
      "<html><head><title>From head</title><meta name=author content=Ann><base href='sub/'></head><body></body></html>";
  metadata::metadata job = metadata::empty_metadata();
  job.title = "From job";
  auto doc = html_document("http://x.org/a/doc.html", html, dom::default_doc_style_info());
  const auto s = style(doc, job);
  EXPECT_EQ(s.doc_metadata.title, "From job");
  EXPECT_EQ(s.doc_metadata.author, "Ann");
  EXPECT_EQ(resource::locator::display_string(*dom::document_base(doc)), "http://x.org/a/sub/");
  EXPECT_EQ(style(html_document("http://x.org/a/doc.html", html, dom::default_doc_style_info())).doc_metadata.title,
            "From head");
  fixture().lines();
}

// The language is settled in this order: the job's option, then the root's lang if the attribute
// is present at all, then the body's lang. With an empty lang on the root and fr on the body the
// result is no language, because presence decides and the body is not consulted.
TEST(StyleDocument, PdfLanguageDefault) {
  const struct {
    const char* root_attrs;
    const char* body_attrs;
    const char* job;  // null: none set
    const char* expected;  // null: none
  } cases[] = {
      {"", "lang=FR", nullptr, "fr"},
      {"", "lang=FR", "de", "de"},
      {"lang=''", "lang=fr", nullptr, nullptr},  // the root's attribute decides, even empty
      {"lang=EN", "lang=fr", nullptr, "en"},
      {"", "", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    metadata::pdf_options options = metadata::default_pdf_options();
    if (c.job) options.pdf_lang = language_tag::from_string(c.job);
    const auto doc = html_document("file:///doc.html",
                                   std::string("<html ") + c.root_attrs + "><body " + c.body_attrs + "></body></html>",
                                   dom::default_doc_style_info());
    const auto lang = style(doc, metadata::empty_metadata(), options).doc_pdf_options.pdf_lang;
    // A missing language becomes "(none)" on both sides, which lets one comparison serve all rows
    // and keeps a null expected pointer from being read as a string.
    EXPECT_EQ(lang ? lang->text() : "(none)", c.expected ? c.expected : "(none)") << c.root_attrs << c.body_attrs;
  }
  fixture().lines();
}

TEST(StyleDocument, PageSizeAgainstCommandLine) {
  dom::doc_style_info info = dom::default_doc_style_info();
  // Letter landscape is 11 by 8.5 inches, or 792 by 612 points, far enough from A5's 419.53 width
  // to tell which size won.
  info.cmdline_pdecls = command_line_size("letter landscape");
  // An author's plain @page size beats the command line.
  auto doc = html_document("file:///doc.html", "<style>@page { size: A5 }</style><p>x</p>", info);
  style(doc);
  EXPECT_NEAR(dom::page_size_info(doc)->trimbox_width, 419.53, 0.01);
  // Without one the command line holds (its margins are the initial 54pt).
  doc = html_document("file:///doc.html", "<p>x</p>", info);
  style(doc);
  EXPECT_NEAR(dom::page_size_info(doc)->trimbox_width, 792, 0.01);
  // Height 612 less 54 at the top and 54 at the bottom leaves 504.
  EXPECT_NEAR(dom::page_size_info(doc)->body_height, 612 - 108, 0.01);
  // The command line beats a program sheet's @page size.
  auto env = parse_sheets({{css::origin::program, "@page { size: A5 }"}});
  // Merges the command line's declarations into the page rules already parsed from the program
  // sheet, in place, so this must happen before the pages are put in order and handed on.
  css::page::add_weighted_page_declarations(css::page::page{}, env.pages, info.cmdline_pdecls->list);
  sd::document_page_size(doc, css::page::pages_in_order(env.pages));
  EXPECT_NEAR(dom::page_size_info(doc)->trimbox_width, 792, 0.01);
  // Without a plain page entry the document keeps its size.
  const auto before = dom::page_size_info(doc);
  // The only entry is for :left pages, so the lookup for the plain page finds nothing to take a
  // size from.
  sd::document_page_size(doc, css::page::pages_in_order(parse_sheets({{css::origin::author, "@page :left { size: A5 }"}}).pages));
  EXPECT_EQ(dom::page_size_info(doc), before);
  fixture().lines();
}

// Builds an XML document holding nothing but a root of the given name, without attributes or
// children. Its file name is the /r.xml seen in the expected warnings.
dom::document_ref xml_root(xmlname::xmlname name) {
  auto url = std::make_shared<const resource::locator::locator>(resource::locator::parse_absolute("file:///r.xml"));
  return dom::new_document(doctype::doctype::xml, doctype::xmltype::xml, dom::default_doc_style_info(), nullptr,
                           xml::document{url, std::nullopt, std::nullopt, {}, {}, xml::element(name, {}, {})});
}

// The name html is matched without regard to case and reported in lower case, whereas svg must
// match exactly, so "Svg" passes silently. A root already in the XHTML namespace, or one with an
// unrelated name such as book, gives no warning.
TEST(StyleDocument, RootNamespaceWarnings) {
  const struct {
    xmlname::xmlname root;
    const char* expected;  // null: no warning
  } cases[] = {
      {xmlname::make_name("html"), "<html> element is not in the expected namespace (http://www.w3.org/1999/xhtml)"},
      {xmlname::make_name("HTML"), "<html> element is not in the expected namespace (http://www.w3.org/1999/xhtml)"},
      {xmlname::make_name("svg"), "<svg> element is not in the expected namespace (http://www.w3.org/2000/svg)"},
      {xmlname::xmlname_html_html, nullptr},
      {xmlname::make_name("Svg"), nullptr},
      {xmlname::make_name("book"), nullptr},
  };
  for (const auto& c : cases) {
    const auto doc = xml_root(c.root);
    const auto s = style(doc);
    // Styled all the same.
    EXPECT_TRUE(dom::element_style(dom::document_element(doc)));
    const auto found = lines_with("expected namespace");
    if (c.expected) {
      // Stops the test before found[0] is read from an empty vector.
      ASSERT_EQ(found.size(), 1u) << c.expected;
      EXPECT_EQ(found[0], std::string("msg|wrn|/r.xml|") + c.expected);
    } else {
      EXPECT_EQ(found, std::vector<std::string>{}) << xmlname::local_name(c.root);
    }
  }
}

// Scripts from the author or from the user are each enough to cause the warning, and having both
// still gives one. With both turned off, the script element in the page causes none.
TEST(StyleDocument, ScriptsWarningOncePerDocument) {
  const auto user_script =
      std::make_shared<const resource::locator::locator>(resource::locator::parse_absolute("file:///u.js"));
  const struct {
    bool author_scripts;
    bool user_scripts;
    std::size_t warnings;
  } cases[] = {{false, false, 0}, {true, false, 1}, {false, true, 1}, {true, true, 1}};
  for (const auto& c : cases) {
    dom::doc_style_info info = dom::default_doc_style_info();
    info.use_author_scripts = c.author_scripts;
    // Lists the same script twice, so a warning issued per script would show as a count of two.
    if (c.user_scripts) info.user_scripts = {user_script, user_script};
    metadata::metadata job = metadata::empty_metadata();
    job.title = "Job";
    const auto doc = html_document("file:///s.html", "<script>document.title = 'x'</script><p>x</p>", info);
    const auto s = style(doc, job);
    EXPECT_TRUE(std::holds_alternative<hostjs::host_js_disabled>(s.doc_host_js));
    // The script in the page assigns another title; the job's title has to come through in all
    // four cases.
    EXPECT_EQ(s.doc_metadata.title, "Job");
    const auto found = lines_with("scripts not run");
    ASSERT_EQ(found.size(), c.warnings) << c.author_scripts << c.user_scripts;
    if (!found.empty()) {
      EXPECT_EQ(found[0], "msg|wrn|/s.html|scripts not run: JavaScript is not built yet");
    }
  }
}

}  // namespace
}  // namespace zelvar::test
