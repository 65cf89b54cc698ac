/*
 * Pins down how raster output options are read: a destination text becomes stdout or a file name
 * template, a page number is filled into the template, and the image format comes from an explicit
 * choice or else from the file extension. Refused input gives an empty result, not an exception.
 */
#include "writepdf/raster_options.h"

#include <gtest/gtest.h>

namespace zelvar::raster_options {
namespace {

// Gives an empty spec both for a refused text and for stdout, so a caller that expects a file has
// to check for emptiness first.
filename_spec spec_of(std::string_view text) {
  auto dest = parse_raster_dest(text);
  if (!dest || !std::holds_alternative<file_dest>(*dest)) return {};
  return std::get<file_dest>(*dest).spec;
}

TEST(RasterDest, PageFileNames) {
  struct row {
    std::string_view tmpl;
    std::int64_t page;
    std::string name;
  };
  // A width is a minimum: %02d leaves 1234 whole. Without a leading zero the padding is spaces.
  // What is not a page directive stays as literal text, and so does a width with too many digits
  // to be read as a number.
  const std::vector<row> rows = {
      {"page%d.png", 12, "page12.png"},
      {"page%03d.png", 7, "page007.png"},
      {"p%3d.png", 7, "p  7.png"},
      {"%02d.png", 1234, "1234.png"},
      {"100%%.png", 3, "100%.png"},
      {"a%x.png", 3, "a%x.png"},
      {"a%5x.png", 3, "a%5x.png"},
      {"end%", 3, "end%"},
      {"%064d", 1, std::string(63, '0') + "1"},
      {"p%99999999999999999999999d.png", 2, "p%99999999999999999999999d.png"},
      {"\xc3\xa9t\xc3\xa9-%d.png", 5, "\xc3\xa9t\xc3\xa9-5.png"},
  };
  for (const auto& r : rows) {
    const auto spec = spec_of(r.tmpl);
    ASSERT_FALSE(spec.empty()) << r.tmpl;
    EXPECT_EQ(page_file_name(spec, r.page), r.name) << r.tmpl;
  }
  EXPECT_TRUE(has_page_number(spec_of("a%d")));
  EXPECT_FALSE(has_page_number(spec_of("100%%.png")));
}

TEST(RasterDest, Refusals) {
  EXPECT_FALSE(parse_raster_dest(""));
  // 64 is the widest field accepted. A readable width above it refuses the whole template, unlike
  // the unreadable one above, which is kept as text.
  EXPECT_FALSE(parse_raster_dest("%065d.png"));
  EXPECT_TRUE(parse_raster_dest("%064d.png"));
  auto out = parse_raster_dest("-");
  ASSERT_TRUE(out);
  EXPECT_TRUE(std::holds_alternative<stdout_dest>(*out));
}

TEST(RasterParsers, FormatPagesBackground) {
  EXPECT_EQ(parse_raster_format("PNG"), raster_format::png);
  EXPECT_EQ(parse_raster_format("Jpg"), raster_format::jpeg);
  EXPECT_EQ(parse_raster_format("jpeg"), raster_format::jpeg);
  EXPECT_EQ(parse_raster_format("auto"), raster_format::auto_);
  EXPECT_FALSE(parse_raster_format("gif"));
  EXPECT_FALSE(parse_raster_format("tiff"));

  EXPECT_EQ(parse_raster_pages("all"), page_range{range_all{}});
  EXPECT_EQ(parse_raster_pages("first"), page_range{range_single{1}});
  EXPECT_EQ(parse_raster_pages("12"), page_range{range_single{12}});
  // Page words are case-sensitive, unlike format and background names. The last entry has 20
  // digits and exceeds a 64-bit integer; it must be refused, not wrapped.
  for (std::string_view bad : {"0", "-2", "ALL", "", "+3", "1x", "99999999999999999999"})
    EXPECT_FALSE(parse_raster_pages(bad)) << bad;

  EXPECT_EQ(parse_raster_background("White"), raster_background::background_white);
  EXPECT_EQ(parse_raster_background("TRANSPARENT"), raster_background::background_transparent);
  EXPECT_FALSE(parse_raster_background("black"));
  EXPECT_EQ(raster_background_name(raster_background::background_transparent), "transparent");

  EXPECT_TRUE(page_selected(range_all{}, 9));
  EXPECT_TRUE(page_selected(range_single{2}, 2));
  EXPECT_FALSE(page_selected(range_single{2}, 3));
}

TEST(RealRasterFormat, AutoFromTheExtension) {
  const raster_dest out = stdout_dest{};
  // Dereferences the result unchecked, so use it just with templates that parse.
  auto file = [](std::string_view t) { return *parse_raster_dest(t); };
  EXPECT_EQ(real_raster_format(file("out-%d.JPEG"), raster_format::auto_, 80),
            real_raster_format_value{real_jpeg{80}});
  EXPECT_EQ(real_raster_format(file("out-%d.png"), raster_format::auto_, 80),
            real_raster_format_value{real_png{}});
  EXPECT_EQ(real_raster_format(file("out-%d.jpe"), raster_format::auto_, 80),
            real_raster_format_value{real_jpeg{80}});
  EXPECT_FALSE(real_raster_format(file("out-%d"), raster_format::auto_, 80));
  EXPECT_FALSE(real_raster_format(file("out-%d.gif"), raster_format::auto_, 80));
  // Stdout has no extension to go by, so the automatic choice fails there and a format must be
  // named.
  EXPECT_FALSE(real_raster_format(out, raster_format::auto_, 80));
  EXPECT_EQ(real_raster_format(out, raster_format::png, 80), real_raster_format_value{real_png{}});
  // An explicit format wins over the extension. The quality, here 50, travels inside the JPEG
  // value; PNG carries none.
  EXPECT_EQ(real_raster_format(file("x.png"), raster_format::jpeg, 50),
            real_raster_format_value{real_jpeg{50}});
}

TEST(RasterOptions, Defaults) {
  const raster_options o = default_raster_options();
  EXPECT_FALSE(o.raster_output);
  // With this default, a file name needs a known extension unless the caller sets a format.
  EXPECT_EQ(o.raster_format, raster_format::auto_);
  EXPECT_EQ(o.raster_jpeg_quality, 92);
  EXPECT_EQ(o.raster_pages, page_range{range_all{}});
  EXPECT_EQ(o.raster_output_dpi, 96.0);
  EXPECT_EQ(o.raster_background, raster_background::background_white);
  EXPECT_FALSE(o.max_raster_threads);
}

}  // namespace
}  // namespace zelvar::raster_options
