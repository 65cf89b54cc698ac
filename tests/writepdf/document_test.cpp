/*
 * Writes small documents through test_writer and compares the result with exact object bodies,
 * version headers and counts of log lines. Most tests start from plain, which turns object streams
 * off so that object_in can find objects by number in the raw text. Since the expected strings
 * contain object numbers, they also pin the order in which the writer hands those numbers out. The
 * driver tests make a service refuse, throw or be missing, and check the answer together with what
 * was left in the buffer or on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fixture.h"
#include "support/scratch.h"

namespace zelvar::test {
namespace {

// Link and tooltip identities for the documents these tests build.
zelvar::links::identities ids;

writepdf::pdf_document plain(int pages) {
  auto doc = simple_document(pages);
  doc.pdf_options.pdf_id = "00112233445566778899AABBCCDDEEFF";
  // An object packed into an object stream has no "n 0 obj" line of its own, so object_in would
  // come back empty for it.
  doc.pdf_options.object_streams = false;
  return doc;
}

// The body of the first direct "n 0 obj" in the file.
std::string object_in(const std::string& pdf, std::int64_t n) {
  // The leading newline ties the match to a whole number: a search for object 1 would otherwise
  // also hit the end of "11 0 obj".
  const std::string head = "\n" + std::to_string(n) + " 0 obj\n";
  const auto at = pdf.find(head);
  if (at == std::string::npos) return {};
  const auto start = at + head.size();
  // When no endobj follows, the count stays huge and substr clamps it to the rest of the file.
  return pdf.substr(start, pdf.find("\nendobj", start) - start);
}

TEST(DocumentBody, CatalogFirstThenPageRootThenPages) {
  test_writer t;
  auto pdf = t.write(plain(3));
  ASSERT_TRUE(pdf) << testing::PrintToString(t.log.lines);
  // The first object in the file must be number 1. The + 2 steps over the newline and the digit,
  // to the blank where the left-hand search stops.
  EXPECT_EQ(pdf->find(" 0 obj"), pdf->find("\n1 0 obj") + 2);
  EXPECT_EQ(object_in(*pdf, 1), "<</Type /Catalog\n/Pages 2 0 R>>");
  EXPECT_EQ(object_in(*pdf, 2), "<</Type /Pages\n/Kids [3 0 R 4 0 R 5 0 R]\n/Count 3>>");
  // rfind with position 0 can match at the very start alone, so this is a prefix test that leaves
  // the number of the content stream open.
  for (int page : {3, 4, 5}) EXPECT_EQ(object_in(*pdf, page).rfind("<</Type /Page\n/Parent 2 0 R\n/MediaBox [0 0 595 842]\n/Contents ", 0), 0u);
  EXPECT_NE(pdf->find("/ID [<00112233445566778899AABBCCDDEEFF>"), std::string::npos);
  EXPECT_TRUE(pdf->starts_with("%PDF-1.4\n"));
}

TEST(DocumentBody, CatalogEntriesInOrder) {
  test_writer t;
  scratch_dir dir;
  auto doc = plain(4);
  // Page 1 gets a prefix without a number. Pages 2 to 4 keep the entries of simple_document and
  // come out as one decimal range that starts at page index 1 with the value 2.
  doc.page_labels[0].second = pack::page_label{"Cover", std::nullopt};
  doc.destinations = {{"intro", {2, 400}}};
  doc.bookmarks = {{"Chapter", links::pdf_bookmark_state::open, links::internal{3, 500}, {}, {}}};
  // The first file is never created. It costs the one error counted at the end and takes up
  // neither an object number nor a name, so the second file becomes Attach000. That file holds
  // four bytes, hence its Size of 4.
  doc.pdf_options.attach = {
      {resource::locator::parse_absolute("file://" + dir.path.string() + "/missing.csv"), std::nullopt, "gone"},
      {resource::locator::parse_absolute("file://" + dir.write("data/report.csv", "a,b\n")), std::nullopt, "data"}};
  doc.pdf_options.pdf_script = metadata::script_string{"var x = 1;"};
  // will_print is given twice and the first script wins: object 15 holds p(); and second(); is
  // dropped. The scripts are numbered WC before WP, although the AA dictionary lists WP first.
  doc.pdf_options.pdf_event_scripts = {{metadata::pdf_event::will_print, metadata::script_string{"p();"}},
                                       {metadata::pdf_event::will_close, metadata::script_string{"c();"}},
                                       {metadata::pdf_event::will_print, metadata::script_string{"second();"}}};
  doc.pdf_options.pdf_page_mode = metadata::pdf_page_mode::show_bookmarks;
  auto pdf = t.write(doc);
  ASSERT_TRUE(pdf) << testing::PrintToString(t.log.lines);
  // Numbers: 1 catalog, 2 page root, 3-6 pages, 7 the destination, 8-10 the
  // attachment (file specification, stream, its length), 11 its name tree,
  // 12-13 the script and its tree, 14 WC, 15 WP, 16 the outline root.
  EXPECT_EQ(object_in(*pdf, 1),
            "<</Type /Catalog\n/Pages 2 0 R\n/Names <</Dests <</Names [(intro) 7 0 R]>>\n/EmbeddedFiles 11 0 R\n"
            "/JavaScript 13 0 R>>\n/PageLabels <</Nums [0 <</P (Cover)>> 1 <</S /D\n/St 2>>]>>\n"
            "/PageMode /UseOutlines\n/Outlines 16 0 R\n/AA <</WP 15 0 R\n/WC 14 0 R>>>>");
  // Pages start at object 3, so page 2 is object 4.
  EXPECT_EQ(object_in(*pdf, 7), "[4 0 R /XYZ 0 400 0]");
  EXPECT_EQ(object_in(*pdf, 11), "<</Names [(Attach000) 8 0 R]>>");
  EXPECT_EQ(object_in(*pdf, 8), "<</Type /Filespec\n/F (report.csv)\n/UF (report.csv)\n/EF <</F 9 0 R>>\n/Desc (data)>>");
  // Local files come without a type.
  EXPECT_NE(object_in(*pdf, 9).find("/Subtype /application#2Foctet-stream\n/Params <</Size 4\n/ModDate (D:"),
            std::string::npos)
      << object_in(*pdf, 9);
  EXPECT_EQ(object_in(*pdf, 12), "<</S /JavaScript\n/JS (var x = 1;)>>");
  EXPECT_EQ(object_in(*pdf, 13), "<</Names [(0) 12 0 R]>>");
  // Parentheses inside a literal string come out escaped, here both of them.
  EXPECT_EQ(object_in(*pdf, 15), "<</S /JavaScript\n/JS (p\\(\\);)>>");
  EXPECT_EQ(t.log.count("|err|"), 1) << testing::PrintToString(t.log.lines);
}

TEST(PageWriter, BoxesAnnotsAndProfiles) {
  struct row {
    std::optional<pdf::profile::profile_kind> profile;
    bool object_streams;
    int links;
    double width;
    // Text that must occur somewhere in the page object.
    std::string expect;
    // True where the page refers to its annotation array as an object instead of holding the array
    // inline.
    bool annots_ref;
  };
  // A width of 595.5 is printed with four decimals while the whole number 842 has none. Three
  // links give a reference to an array, one link gives an array written inside the page.
  const std::vector<row> rows = {
      {std::nullopt, false, 0, 595.5, "/MediaBox [0 0 595.5000 842]\n/Contents", false},
      // The painter strokes in RGB: the sRGB profile of DefaultRGB comes before the links.
      {std::nullopt, true, 3, 595, "/Annots 12 0 R>>", true},
      {std::nullopt, true, 1, 595, "/Annots [6 0 R]>>", false},
      // PDF/X: both boxes even when equal to the media box, and no annotations at all.
      {pdf::profile::profile_kind::pdfx_4, true, 2, 595,
       "/MediaBox [0 0 595 842]\n/BleedBox [0 0 595 842]\n/TrimBox [0 0 595 842]\n/Contents 5 0 R", false},
  };
  for (const auto& r : rows) {
    test_writer t;
    auto doc = plain(1);
    doc.pdf_options.object_streams = r.object_streams;
    if (r.profile) doc.pdf_options.pdf_profile = pdf::profile::make(*r.profile);
    doc.pages_with_annots[0].first = pack::plain_page(r.width, 842);
    for (int i = 0; i < r.links; ++i) {
      links::link l;
      l.id = ids.new_link_id();
      // The links aim at heights 0, 100 and 200, so no two of them are the same annotation.
      l.target = links::internal{1, 100.0 * i};
      l.link_pos = {10, 700};
      l.link_size = {100, 20};
      doc.pages_with_annots[0].second.page_links.push_back(l);
    }
    auto pdf = t.write(doc);
    ASSERT_TRUE(pdf) << testing::PrintToString(t.log.lines);
    // Page 1 is object 3. The lookup works in the rows with object streams too, so the page itself
    // has to be written directly.
    const std::string page = object_in(*pdf, 3);
    EXPECT_NE(page.find(r.expect), std::string::npos) << page;
    // This holds in both directions: a row without a profile must not have the box at all.
    EXPECT_EQ(page.find("BleedBox") != std::string::npos, r.profile.has_value());
    if (r.profile) {
      EXPECT_EQ(pdf->find("/Annots"), std::string::npos);
    }
    if (r.annots_ref) {
      // The array and the annotations live in one object stream after the page.
      EXPECT_EQ(object_in(*pdf, 12), "");
      // An empty lookup would also result if object 12 had never been written, so the file must
      // contain an object stream too.
      EXPECT_NE(pdf->find("/Type /ObjStm"), std::string::npos);
    }
  }
}

TEST(PageWriter, RotatedLinksAndFurnitureNotBuilt) {
  test_writer t;
  auto doc = plain(1);
  auto& [page, annots] = doc.pages_with_annots[0];
  page.rotate_body = pack::zelvar_rotate_body::rotate_body_90;
  links::link l;
  l.id = ids.new_link_id();
  l.target = links::external{resource::locator::parse_absolute("https://example.com/")};
  l.link_pos = {10, 700};
  l.link_size = {100, 20};
  annots.page_links.push_back(l);
  links::tooltip_info tip{ids.new_tooltip_id(), links::link_anchor_location::link_anchor_page_body, {}, "tip"};
  annots.tooltips = {tip, tip};
  // The names page and annots refer into this vector, so they must not be used after this call,
  // which may move its elements.
  doc.pages_with_annots.push_back(doc.pages_with_annots[0]);
  auto pdf = t.write(doc);
  ASSERT_TRUE(pdf);
  // The link position is its top left corner, so the link covers x 10 to 110 and y 680 to 700.
  // Turned by 90 degrees on a page 842 high, y becomes the new x, 680 to 700, and 842 - x becomes
  // the new y, 732 to 832.
  EXPECT_NE(pdf->find("/Rect [680 732 700 832]"), std::string::npos);
  // Two tooltips on each of two pages lead to a single message for the whole write.
  EXPECT_EQ(t.log.count("annotations are not built yet: left out of the PDF"), 1);
}

TEST(Driver, VersionsFromOptions) {
  namespace md = metadata;
  struct row {
    std::function<void(md::pdf_options&)> set;
    pdf::pdf_version version;
  };
  using v = pdf::pdf_version;
  // Each setter changes a fresh set of defaults, in which object streams are on and need 1.5 by
  // themselves. Rows that test a lower need or another feature therefore turn them off first. The
  // profile row leaves them on and still gives 1.3, so the version of the profile wins over what
  // the options would ask for.
  const std::vector<row> rows = {
      {[](md::pdf_options& o) { o.object_streams = false; }, v::pdf_1_4},
      {[](md::pdf_options&) {}, v::pdf_1_5},
      {[](md::pdf_options& o) { o.pdf_duplex = md::pdf_duplex_value::duplex_simplex; }, v::pdf_1_7},
      {[](md::pdf_options& o) { o.object_streams = false, o.pdf_page_mode = md::pdf_page_mode::show_attachments; }, v::pdf_1_6},
      {[](md::pdf_options& o) { o.object_streams = false, o.pdf_tagged = md::tagged_pdf_option::tagged_pdf_yes; }, v::pdf_1_5},
      {[](md::pdf_options& o) { o.pdf_profile = pdf::profile::make(pdf::profile::profile_kind::pdfx_1a_2001); }, v::pdf_1_3},
  };
  for (const auto& r : rows) {
    auto o = md::default_pdf_options();
    r.set(o);
    // Without encryption both functions must agree; the cases after the loop show where encryption
    // raises the output version.
    EXPECT_EQ(writepdf::pdf_version_for_options(o, nullptr), r.version);
    EXPECT_EQ(writepdf::output_pdf_version(o, nullptr), r.version);
  }
  auto o = md::default_pdf_options();
  o.object_streams = false;
  o.encrypt = true;
  EXPECT_EQ(writepdf::output_pdf_version(o, nullptr), v::pdf_1_6);  // AES rather than RC4
  // Encryption sets a lower bound, not a fixed version: duplex needs 1.7 and keeps it.
  o.pdf_duplex = md::pdf_duplex_value::duplex_simplex;
  EXPECT_EQ(writepdf::output_pdf_version(o, nullptr), v::pdf_1_7);
}

TEST(Driver, EncryptedFilesUseAes) {
  test_writer t;
  auto doc = plain(1);
  doc.pdf_options.encrypt = true;
  doc.pdf_options.encrypt_info.user_password = "u";
  auto pdf = t.write(doc);
  ASSERT_TRUE(pdf);
  // plain turns object streams off and would give 1.4, so the higher version comes from the
  // encryption.
  EXPECT_TRUE(pdf->starts_with("%PDF-1.6"));
  EXPECT_NE(pdf->find("/AESV2"), std::string::npos);
  EXPECT_EQ(t.log.count("RC4"), 0);
}

TEST(Driver, NothingToWriteAndNothingBuilt) {
  test_writer t;
  // There is no PDF buffer, and the default raster options ask for no page images, so there is
  // nothing to produce.
  EXPECT_FALSE(writepdf::write_output_with_threads(t.ctx, nullptr, plain(1),
                                                   metadata::identify_pdf_profile::may_identify_pdf_profile));
  EXPECT_EQ(t.log.count("no PDF or raster output"), 1);

  // Page images without raster output: the PDF is still written, the answer is no.
  writepdf::unbuilt_page_rasteriser none;
  // The context keeps a plain pointer, so the replacement has to live until the write below is
  // over.
  t.ctx.rasteriser = &none;
  t.ctx.raster.raster_output = raster_options::file_dest{raster_options::parse_filename_spec(U"page%d.png")};
  pdf::buffer_t out(nullptr, 4096);
  EXPECT_FALSE(writepdf::write_output_with_threads(t.ctx, &out, plain(2),
                                                   metadata::identify_pdf_profile::may_identify_pdf_profile));
  // Two pages were due for rendering, yet the message appears once.
  EXPECT_EQ(t.log.count("raster output is not built yet"), 1);
  EXPECT_NE(out.view().find("%%EOF"), std::string_view::npos);

  writepdf::unbuilt_page_painter unpainted;
  test_writer u;
  u.ctx.painter = &unpainted;
  // A painter that cannot paint is fatal for the PDF, unlike the missing rasteriser above, which
  // still leaves a complete file.
  EXPECT_FALSE(u.write(plain(1)));
  EXPECT_EQ(u.log.count("page painting is not built yet"), 1);
}

TEST(Driver, FailSafeStopsBeforeTheHeader) {
  test_writer t;
  // The log is marked as failed before the write begins, though the document and the services are
  // in order.
  log::set_fail_status(t.log.handle, true);
  pdf::buffer_t out(nullptr, 4096);
  EXPECT_FALSE(writepdf::write_output_with_threads(t.ctx, &out, plain(1),
                                                   metadata::identify_pdf_profile::may_identify_pdf_profile));
  // The position shows more than the answer does: the status is looked at before even the version
  // line goes out.
  EXPECT_EQ(out.position(), 0u);
}

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string,
// which differs from "earlier" and so fails the comparison below.
std::string read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Driver, FailuresLeaveNoFinishedLookingFile) {
  scratch_dir dir;
  const std::string path = dir.write("out.pdf", "earlier");
  // Mode 0 makes the painter return an error on page 3, which becomes the answer false. Mode 1
  // makes it throw there, and the exception has to pass through write_pdf_file to the caller. In
  // both cases pages 1 and 2 have been painted already.
  for (int mode = 0; mode < 2; ++mode) {
    test_writer t;
    t.painter.fail_on_page = mode == 0 ? 3 : 0;
    t.painter.throw_on_page = mode == 1 ? 3 : 0;
    // Workers render pages meanwhile; they are shut down on the way out.
    t.ctx.raster.raster_output = raster_options::file_dest{raster_options::parse_filename_spec(U"p%d.png")};
    t.ctx.raster.max_raster_threads = 4;
    auto doc = plain(5);
    const auto flag = metadata::identify_pdf_profile::may_identify_pdf_profile;
    if (mode == 0)
      EXPECT_FALSE(writepdf::write_pdf_file(t.ctx, path, doc, flag));
    else
      EXPECT_THROW(writepdf::write_pdf_file(t.ctx, path, doc, flag), std::runtime_error);
    EXPECT_EQ(read(path), "earlier");
    // The directory may hold nothing but out.pdf; a leftover temporary file would raise the count
    // to 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1);
  }
  test_writer ok;
  EXPECT_TRUE(writepdf::write_pdf_file(ok.ctx, path, plain(2), metadata::identify_pdf_profile::may_identify_pdf_profile));
  // A write that succeeds does replace the earlier content, so the failures above kept it for the
  // right reason.
  EXPECT_TRUE(read(path).starts_with("%PDF-1.4"));
}

}  // namespace
}  // namespace zelvar::test

namespace zelvar::test {
namespace {

TEST(OutputIntent, GivenWithoutProfileIsWrittenAfterTheCatalog) {
  test_writer t;
  auto doc = plain(1);
  doc.pdf_options.pdf_output_intent = resource::loader::prefix_locator(t.loader, "icc/sRGB_IEC61966-2-1_black_scaled.icc");
  auto pdf = t.write(doc);
  ASSERT_TRUE(pdf) << testing::PrintToString(t.log.lines);
  // The catalog, the page root and the single page take numbers 1 to 3, which leaves 4 for the
  // intent and 5 for its profile stream.
  EXPECT_EQ(object_in(*pdf, 1), "<</Type /Catalog\n/Pages 2 0 R\n/OutputIntents [4 0 R]>>");
  const std::string intent = object_in(*pdf, 4);
  EXPECT_TRUE(intent.starts_with("<</Type /OutputIntent\n/S /GTS_PDFA1\n/Info (")) << intent;
  EXPECT_TRUE(intent.ends_with("/DestOutputProfile 5 0 R>>")) << intent;
  // The catalog refers forward to the intent, whose object comes later in the file.
  EXPECT_LT(pdf->find("\n1 0 obj"), pdf->find("\n4 0 obj"));
}

TEST(OutputIntent, RefusedProfilesAreProfileErrors) {
  test_writer t;
  auto options = metadata::default_pdf_options();
  // Not const, because choose_output_intent takes it by reference and may clear it, as the check
  // after the first refusal shows. The cleared value then goes into the later calls.
  auto flag = metadata::identify_pdf_profile::may_identify_pdf_profile;
  writepdf::colorspace::colorspace_map m;
  options.pdf_profile = pdf::profile::make(pdf::profile::profile_kind::pdfx_4);
  EXPECT_FALSE(writepdf::output_intent::choose_output_intent(t.log.handle, t.loader, options, flag, m));
  EXPECT_EQ(t.log.count("output intent ICC profile required for PDF/X-4"), 1);
  EXPECT_EQ(flag, metadata::identify_pdf_profile::no_identify_pdf_profile);
  // An RGB display profile is no output profile, which PDF/X wants.
  options.pdf_profile = pdf::profile::make(pdf::profile::profile_kind::pdfx_3_2002);
  options.pdf_output_intent = resource::loader::prefix_locator(t.loader, "icc/sRGB_IEC61966-2-1_black_scaled.icc");
  EXPECT_FALSE(writepdf::output_intent::choose_output_intent(t.log.handle, t.loader, options, flag, m));
  EXPECT_EQ(t.log.count("invalid ICC profile class 'Display' for PDF/X-3:2002 output intent"), 1)
      << testing::PrintToString(t.log.lines);
  options.pdf_profile = pdf::profile::make(pdf::profile::profile_kind::pdfa_1b);
  // With no intent given, PDF/A-1b gets a built-in one, where PDF/X-4 above was refused for the
  // same lack.
  options.pdf_output_intent.reset();
  auto builtin = writepdf::output_intent::choose_output_intent(t.log.handle, t.loader, options, flag, m);
  ASSERT_TRUE(builtin);
  EXPECT_EQ(builtin->type, pdf::profile::output_intent_type::pdfa_output_intent);
}

}  // namespace
}  // namespace zelvar::test
