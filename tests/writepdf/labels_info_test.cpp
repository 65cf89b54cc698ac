/*
 * Checks page label trees, file identifiers, profile dates and the info dictionary, largely by
 * comparing serialised text. Page labels go through labels_of and collapse_page_labels to
 * page_label_nums, and plain turns the result into a string that can be compared. Warnings land in
 * a kept_log, whose counts add up over a whole test. The identifier test changes one options value
 * step by step, so its blocks depend on their order.
 */
#include <gtest/gtest.h>

#include "fixture.h"
#include "writepdf/info.h"
#include "writepdf/labels.h"
#include "writepdf/metadata_ids.h"

namespace zelvar::test {
namespace {

namespace lb = writepdf::labels;
using pack::page_label;
using pack::page_label_counter_style;

// Comparing written text pins more than the contents: the order of dictionary entries and the
// newline between them must match as well.
std::string plain(const pdf::object& o) {
  pdf::buffer_t b(nullptr, 64);
  pdf::implementation_limits lim = pdf::implementation_limits::unchecked;
  pdf::write_direct_object(b, o, lim);
  return std::string(b.view());
}

// Pages count from 1 here, while the keys of the written array count from 0: the fourth element
// becomes page 4 and, if it starts a range, key 3.
pack::page_labels labels_of(const std::vector<std::optional<page_label>>& per_page) {
  pack::page_labels out;
  for (std::size_t i = 0; i < per_page.size(); ++i) out.emplace_back(static_cast<std::int64_t>(i + 1), per_page[i]);
  return out;
}

TEST(PageLabels, RangesAndNums) {
  // The number in a page_label_numbering is added to the page number to get the start value. With
  // 0, a range starting at page 2 is written with /St 2.
  const page_label roman{std::nullopt, pack::page_label_numbering{page_label_counter_style::lower_roman, 0}};
  const page_label prefixed{"A-", pack::page_label_numbering{page_label_counter_style::decimal, 0}};
  const page_label prefix_only{"Cover", std::nullopt};
  struct row {
    std::vector<std::optional<page_label>> pages;
    // False just for the row where no page has a label. The ranges still hold one decimal entry
    // there, so the answer can't be read off the array being empty. A label with neither prefix
    // nor numbering still counts as present.
    bool present;
    std::string nums;
  };
  const std::optional<page_label> none;
  const std::vector<row> rows = {
      {{roman, roman, roman, none, none, none, none, none, none, none}, true,
       "[0 <</St 1\n/S /r>> 3 <</S /D\n/St 4>>]"},
      {std::vector<std::optional<page_label>>(10, none), false, "[0 <</S /D\n/St 1>>]"},
      {{prefix_only, prefixed, prefixed}, true, "[0 <</P (Cover)>> 1 <</St 2\n/S /D\n/P (A-)>>]"},
      {{page_label{}}, true, "[0 <<>>]"},
  };
  // Shared by all rows, so the check after the loop covers every one of them.
  kept_log log;
  for (const auto& r : rows) {
    const auto ranges = lb::collapse_page_labels(labels_of(r.pages));
    EXPECT_EQ(lb::needs_page_labels(ranges), r.present) << r.nums;
    EXPECT_EQ(plain(lb::page_label_nums(log.handle, ranges)), r.nums);
  }
  EXPECT_EQ(log.count("below 1"), 0);
}

TEST(PageLabels, StartBelowOneIsOneWithAWarningAndSumsSaturate) {
  kept_log log;
  // On page 5 an offset of -5 gives 5 - 5 = 0, which is raised to 1 with a warning that names the
  // page.
  const page_label reset{std::nullopt, pack::page_label_numbering{page_label_counter_style::decimal, -5}};
  // These ranges are written as if already collapsed: the entry for page 1 holds up to page 5, so
  // pages 2 to 4 need none.
  pack::page_labels ranges{{1, std::nullopt}, {5, reset}};
  EXPECT_EQ(plain(lb::page_label_nums(log.handle, ranges)), "[0 <</S /D\n/St 1>> 4 <</St 1\n/S /D>>]");
  ASSERT_EQ(log.count("below 1"), 1);
  EXPECT_EQ(log.count("page 5"), 1) << testing::PrintToString(log.lines);
  // Page 3 plus this offset would overflow a signed 64-bit integer, which is undefined behaviour,
  // so the sum must stop at INT64_MAX.
  const page_label huge{std::nullopt, pack::page_label_numbering{page_label_counter_style::decimal, INT64_MAX}};
  EXPECT_EQ(plain(lb::page_label_nums(log.handle, {{3, huge}})),
            "[2 <</St " + std::to_string(INT64_MAX) + "\n/S /D>>]");
}

TEST(FileIdentifier, FromTextOrRandom) {
  namespace ids = writepdf::metadata_ids;
  EXPECT_EQ(ids::identifier_from_text("0A1b2C"), std::string("\x0a\x1b\x2c"));
  // Digits are taken in pairs, and a last digit without a partner is dropped.
  EXPECT_EQ(ids::identifier_from_text("0A1"), std::string("\x0a"));
  // Reading ends at the first pair that isn't hexadecimal; the valid 12 after it is not picked up.
  EXPECT_EQ(ids::identifier_from_text("0G12"), "");
  EXPECT_EQ(ids::identifier_from_text(""), "");

  kept_log log;
  auto options = metadata::default_pdf_options();
  const auto may = metadata::identify_pdf_profile::may_identify_pdf_profile;
  auto random = ids::make_file_identifier(log.handle, options, metadata::empty_metadata(), may);
  ASSERT_EQ(random.id.size(), 16u);
  // Sixteen bytes laid out as a version 4 UUID: the high half of byte 6 is the version.
  EXPECT_EQ(static_cast<unsigned char>(random.id[6]) >> 4, 4);
  // The variant bits are binary 10, so byte 8 lies between 0x80 and 0xBF. Without the cast, a
  // signed char would shift as a negative number and never give 2.
  EXPECT_EQ(static_cast<unsigned char>(random.id[8]) >> 6, 2);
  EXPECT_FALSE(random.metadata.document_uuid);

  // An identifier that was given but yields no bytes stays empty and is warned about; it isn't
  // replaced by a random one.
  options.pdf_id = "0G12";
  auto empty = ids::make_file_identifier(log.handle, options, metadata::empty_metadata(), may);
  EXPECT_EQ(empty.id, "");
  EXPECT_EQ(empty.flag, may);
  EXPECT_EQ(log.count("holds no hexadecimal byte"), 1);

  // pdf_id is still the unusable text from above, so this is PDF/X-4 with an empty identifier: the
  // profile claim is withdrawn, yet a 16-byte DocumentID is still made.
  options.pdf_profile = pdf::profile::make(pdf::profile::profile_kind::pdfx_4);
  auto x4 = ids::make_file_identifier(log.handle, options, metadata::empty_metadata(), may);
  EXPECT_EQ(x4.flag, metadata::identify_pdf_profile::no_identify_pdf_profile);
  EXPECT_EQ(log.count("file identifier required for PDF/X-4"), 1);
  ASSERT_TRUE(x4.metadata.document_uuid);
  EXPECT_EQ(x4.metadata.document_uuid->view().size(), 16u);
  // Reads as an implication: if profile errors are set to fail, the log must be in the failed
  // state.
  EXPECT_TRUE(log::get_fail_status(log.handle) || !log.handle.log_fail_opts.fail_pdf_profile_error);

  // A fixed identifier fixes the DocumentID as well, and a random one makes
  // a random DocumentID.
  options.pdf_id = "00112233445566778899aabbccddeeff";
  auto fixed = ids::make_file_identifier(log.handle, options, metadata::empty_metadata(), may);
  auto again = ids::make_file_identifier(log.handle, options, metadata::empty_metadata(), may);
  ASSERT_TRUE(fixed.metadata.document_uuid && again.metadata.document_uuid);
  EXPECT_EQ(*fixed.metadata.document_uuid, *again.metadata.document_uuid);
  EXPECT_EQ(fixed.flag, may);
  options.pdf_id.reset();
  auto drawn = ids::make_file_identifier(log.handle, options, metadata::empty_metadata(), may);
  auto redrawn = ids::make_file_identifier(log.handle, options, metadata::empty_metadata(), may);
  ASSERT_TRUE(drawn.metadata.document_uuid && redrawn.metadata.document_uuid);
  // With a drawn identifier the DocumentID is the same 16 bytes, not a second random value.
  EXPECT_EQ(drawn.metadata.document_uuid->view(), drawn.id);
  EXPECT_NE(*drawn.metadata.document_uuid, *redrawn.metadata.document_uuid);
}

TEST(ProfileDates, OnlyUnderPdfx) {
  namespace ids = writepdf::metadata_ids;
  auto options = metadata::default_pdf_options();
  metadata::metadata m;
  m.creation_date = isodate::date{2020, 1, 2, std::nullopt};
  // Without a PDF/X profile the metadata comes back unchanged, so the missing modification date
  // stays missing.
  EXPECT_EQ(ids::set_profile_dates(options, fixed_time(), m), m);
  options.pdf_profile = pdf::profile::make(pdf::profile::profile_kind::pdfx_1a_2001);
  auto x = ids::set_profile_dates(options, fixed_time(), m);
  // A creation date that is already set survives; just the gaps are filled with the time passed
  // in.
  EXPECT_EQ(x.creation_date, m.creation_date);
  EXPECT_EQ(x.modification_date, fixed_time());
  x = ids::set_profile_dates(options, fixed_time(), metadata::empty_metadata());
  EXPECT_EQ(x.creation_date, fixed_time());
}

TEST(InfoDict, EntriesInOrderAndPdfxIdentification) {
  using pdf::profile::make;
  using pdf::profile::profile_kind;
  const auto may = metadata::identify_pdf_profile::may_identify_pdf_profile;
  const auto no = metadata::identify_pdf_profile::no_identify_pdf_profile;
  auto options = metadata::default_pdf_options();
  EXPECT_EQ(plain(writepdf::info::make_info_dict(std::nullopt, options, metadata::empty_metadata(), may)), "<<>>");

  metadata::metadata m;
  m.title = "T";
  m.author = "A";
  m.subject = "S";
  m.keywords = {"k1", "k2"};
  m.creator = "C";
  m.creation_date = isodate::date{2020, 1, 2, std::nullopt};
  m.modification_date = fixed_time();
  // Entries come out from ModDate down to Title. ASCII text is a literal string, but the accented
  // producer becomes UTF-16BE in hexadecimal after the mark FEFF: P is 0050 and the accented e is
  // 00E9. A date without a time ends after the day.
  EXPECT_EQ(plain(writepdf::info::make_info_dict("P\xc3\xa9", options, m, may)),
            "<</ModDate (D:20261217080000Z)\n/CreationDate (D:20200102)\n/Producer <FEFF00500"
            "0E9>\n/Creator (C)\n/Keywords (k1, k2)\n/Subject (S)\n/Author (A)\n/Title (T)>>");

  options.pdf_profile = make(profile_kind::pdfx_1a_2001);
  const std::string x1a = plain(writepdf::info::make_info_dict(std::nullopt, options, {}, may));
  EXPECT_EQ(x1a, "<</GTS_PDFXVersion (PDF/X-1:2001)\n/GTS_PDFXConformance (PDF/X-1a:2001)\n/Trapped /False>>");
  // Withdrawing identification removes the GTS_PDFX keys but leaves /Trapped in place.
  EXPECT_EQ(plain(writepdf::info::make_info_dict(std::nullopt, options, {}, no)), "<</Trapped /False>>");
  options.pdf_profile = make(profile_kind::pdfx_4);
  EXPECT_EQ(plain(writepdf::info::make_info_dict(std::nullopt, options, {}, may)),
            "<</GTS_PDFXVersion (PDF/X-4)\n/Trapped /False>>");
  options.pdf_profile = make(profile_kind::pdfa_2b);
  // A PDF/A profile adds nothing to this dictionary, unlike the PDF/X ones above.
  EXPECT_EQ(plain(writepdf::info::make_info_dict(std::nullopt, options, {}, may)), "<<>>");
}

}  // namespace
}  // namespace zelvar::test
