// The front end over the program's own resource loader.
#include <gtest/gtest.h>

#include "docload/gimmexml.h"
#include "fixture.h"
#include "resource/loader.h"

namespace zelvar::test {
namespace {

namespace ld = resource::loader;

// Network use is fixed to off here, so the tests vary the local-file policy alone. If the loader
// can't be built, this throws with the loader's own message, which ends the test before it touches
// an unusable loader. The caller has to pass the result to ld::free.
ld::loader make_loader(const log::log& g, ld::use_local_files files) {
  auto options = ld::default_loader_options("zelvar-test", ld::use_network::dont_use_network, std::move(files));
  auto made = ld::new_loader(g, options, {build_prefix()}, {build_prefix()}, {});
  if (!made) throw std::runtime_error(made.message());
  return *made;
}

// The three entities are declared in the XHTML DTD and not in XML itself, so the text comes out
// right only if the DTD was really read. There is no whitespace between the tags, which lets the
// tests take body and p as child 0.
const char* const xhtml =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\"\n"
    "  \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>&copy;&nbsp;&euro;</p></body></html>\n";

// External resources are off here and the DTD still loads, because load_dtd is a switch of its
// own.
xml::xml_options with_dtd() { return {xml::process_xinclude{false}, xml::xml_external_resources{false}, xml::load_dtd{true}}; }

// One parse from a locator through a loader made for it.
struct loaded {
  std::optional<xml::document> doc;
  std::vector<std::string> lines;
};
// The log is created first because the loader is built on its handle. The lines are collected
// after the loader is freed, so they cover the loader's whole life. The document is returned after
// that point too, so it must not depend on the loader.
loaded parse_through_loader(ld::use_local_files files, const resource::locator::locator& where,
                            const xml::xml_options& options = with_dtd()) {
  kept_log log;
  ld::loader loader = make_loader(log.handle, std::move(files));
  auto doc = gimmexml::parse_xml_locator(log.handle, loader, std::nullopt, where, options);
  ld::free(loader);
  return {std::move(doc), log.lines()};
}

TEST(LoaderWiring, XhtmlWithInstalledDtdAndNoNetwork) {
  scratch_dir dir;
  std::string path = dir.write("t.xhtml", xhtml);
  auto [doc, lines] = parse_through_loader(ld::local_files::use_local_files{}, file_locator(path));
  ASSERT_TRUE(doc);
  // A wrong tree ends the test with an exception here: at() throws when there is no child, and
  // std::get throws when the child is not an element.
  const auto& body = std::get<xml::element>(doc->doc_root.element_children.at(0));
  const auto& p = std::get<xml::element>(body.element_children.at(0));
  // The three entity references must merge into a single text child, not one child each.
  ASSERT_EQ(p.element_children.size(), 1u);
  EXPECT_EQ(p.element_children[0].as_text()->value, "\u00a9\u00a0\u20ac");
  EXPECT_TRUE(has_line(lines, "msg|inf||loading document: " + path)) << ::testing::PrintToString(lines);
  EXPECT_TRUE(has_line(lines, "xhtml1-transitional.dtd because it is from the catalog"));
  EXPECT_FALSE(has_line(lines, "msg|wrn"));
  EXPECT_FALSE(has_line(lines, "msg|err"));
}

TEST(LoaderWiring, InstalledDtdsStayReadableWithoutLocalFilesForDocuments) {
  scratch_dir dir;
  std::string path = dir.write("t.xhtml", xhtml);
  // The local-file policy is the one thing changed from the test above. Both the document named by
  // the locator and the DTD from the catalog must still load.
  auto [doc, lines] = parse_through_loader(ld::local_files::dont_use_local_files{}, file_locator(path));
  ASSERT_TRUE(doc);
  EXPECT_TRUE(has_line(lines, "because it is from the catalog"));
  EXPECT_FALSE(has_line(lines, "msg|err")) << ::testing::PrintToString(lines);
}

TEST(LoaderWiring, LoadFailureIsLoggedInItsFileContext) {
  kept_log log;
  ld::loader loader = make_loader(log.handle, ld::local_files::use_local_files{});
  // Both front ends share one loader and one log, so the URL in each message is what tells the XML
  // failure from the HTML one.
  auto doc = gimmexml::parse_xml_locator(log.handle, loader, std::nullopt,
                                         resource::locator::parse_command_line("http://example.org/a.xml"),
                                         with_dtd());
  auto html = gimmexml::parse_html5_locator(log.handle, loader,
                                            resource::locator::parse_command_line("http://example.org/b.html"), false);
  ld::free(loader);
  // A load failure comes back as an empty result, not as an exception, and the log is marked as
  // failed.
  EXPECT_FALSE(doc);
  EXPECT_FALSE(html);
  auto lines = log.lines();
  EXPECT_TRUE(has_line(lines, "msg|err|http://example.org/a.xml|not loading HTTP resource due to --no-network flag"))
      << ::testing::PrintToString(lines);
  EXPECT_TRUE(has_line(lines, "msg|err|http://example.org/b.html|not loading HTTP resource due to --no-network flag"));
  EXPECT_TRUE(log.failed());
}

TEST(LoaderWiring, DataUrlDocumentCarriesItsCharset) {
  // The bytes are Latin-1; the URL's charset says so.
  auto [doc, lines] = parse_through_loader(
      ld::local_files::use_local_files{}, resource::locator::parse_command_line("data:text/xml;charset=iso-8859-1,<r>%E9</r>"));
  // %E9 decodes to the single byte 0xE9, which is U+00E9 in Latin-1. Read as UTF-8, that byte
  // followed by "<" would be malformed, so a lost charset would show up here.
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->doc_root.element_children.at(0).as_text()->value, "\u00e9");
}

TEST(LoaderWiring, UnknownCharsetIsReported) {
  auto [doc, lines] = parse_through_loader(ld::local_files::use_local_files{},
                                           resource::locator::parse_command_line("data:text/xml;charset=no-such,<r/>"));
  // Just the message is pinned; whether a document comes back is left open.
  EXPECT_TRUE(has_line(lines, "Unknown encoding no-such")) << ::testing::PrintToString(lines);
}

// Text inclusions are read with a parser context libxml2 makes on its own;
// the policy still applies to them.
TEST(LoaderWiring, TextInclusionsFollowThePolicy) {
  scratch_dir dir;
  // The href in the document is relative, so the note has to sit in the same directory as doc.xml.
  dir.write("note.txt", "plain text");
  std::string path = dir.write(
      "doc.xml", "<r xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"note.txt\" parse=\"text\"/></r>");
  for (bool external : {true, false}) {
    auto [doc, lines] =
        parse_through_loader(ld::local_files::use_local_files{}, file_locator(path),
                             {xml::process_xinclude{true}, xml::xml_external_resources{external}, xml::load_dtd{false}});
    // Refusing the inclusion must not fail the parse, so a document is required in both rounds.
    ASSERT_TRUE(doc);
    // The root may have no children when the inclusion is refused, and as_text() is tested before
    // it is dereferenced, so this gives false instead of crashing.
    bool included = !doc->doc_root.element_children.empty() && doc->doc_root.element_children[0].as_text() &&
                    doc->doc_root.element_children[0].as_text()->value == "plain text";
    EXPECT_EQ(included, external);
  }
}

}  // namespace
}  // namespace zelvar::test
