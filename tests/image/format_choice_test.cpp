/*
 * Checks how a decoder is chosen from the URL's extension, an explicit MIME type and the content
 * itself, for bytes in memory and for a stream. The table test compares each outcome with either
 * the PNG format or an exact error message, so the SVG rows pass by failing with the SVG message.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "image/image.h"
#include "resource/mime.h"

namespace zelvar {
namespace {

using test::tiny_png;

const std::string svg_text = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>";

TEST(FormatChoice, Table) {
  struct row {
    const char* url;
    const char* mime;  // "" for none
    std::string content;
    std::string outcome;  // "png" or the error message
  };
  const std::string svg_error = "could not load SVG image: SVG images need styling and SVG, not built yet";
  // The extension .JPG does not bind: PNG bytes under it still load as PNG. An SVG type does bind,
  // whether it comes from the extension or the MIME type, so PNG bytes then give the SVG error.
  // Under application/octet-stream not even SVG text is recognised.
  const std::vector<row> rows = {
      {"file:///tmp/photo.JPG", "", tiny_png(), "png"},
      {"file:///tmp/picture", "", svg_text, svg_error},
      {"file:///tmp/picture", "", "plain words", "Unknown image format"},
      {"http://h/a.png?x=1", "", tiny_png(), "png"},
      {"http://h/a.svg", "", tiny_png(), svg_error},
      {"http://h/a", "image/svg+xml", tiny_png(), svg_error},
      {"http://h/a", "application/octet-stream", svg_text, "Unknown image format"},
      {"http://h/a.gif", "image/png", tiny_png(), "png"},
  };
  test::kept_log log;
  for (const auto& r : rows) {
    std::optional<resource::resource_type> type;
    // An empty string leaves the type unset, which is a different case from passing a type that no
    // format claims.
    if (*r.mime) type = resource::mime::parse_mime_type(r.mime);
    auto res = image::select_image_format(log.handle, resource::locator::parse_absolute(r.url),
                                          bytes::from_string(r.content), image::get_icc_profile::get_icc_profile, type);
    if (r.outcome == "png") {
      ASSERT_TRUE(res) << r.url << ": " << res.message();
      EXPECT_EQ(res->external.image_format, resource::image_format::png) << r.url;
    } else {
      ASSERT_FALSE(res) << r.url;
      EXPECT_EQ(res.message(), r.outcome) << r.url;
    }
  }
  // All rows share this log, and the single octet-stream row accounts for the one warning.
  EXPECT_EQ(log.count("Unknown image MIME type: application/octet-stream"), 1);
}

TEST(FormatChoice, StreamsRewindBetweenCandidates) {
  test::kept_log log;
  std::istringstream stream(tiny_png());
  // The extension says TIFF but the stream holds a PNG, so whatever an earlier candidate read must
  // be readable again from the start.
  auto res = image::select_image_format(log.handle, resource::locator::parse_absolute("file:///tmp/x.tiff"), &stream,
                                        image::get_icc_profile::ignore_icc_profile, std::nullopt);
  ASSERT_TRUE(res) << res.message();
  EXPECT_EQ(res->external.image_format, resource::image_format::png);
  EXPECT_EQ(res->info.image_width, 1);

  image::image_external jpeg_without_desc;
  jpeg_without_desc.image_format = resource::image_format::jpeg;
  // The expected error names the missing description and not the content, although "x" is no JPEG
  // either.
  EXPECT_EQ(image::decode_image(log.handle, {}, bytes::from_string("x"), image::get_icc_profile::ignore_icc_profile,
                                jpeg_without_desc, true)
                .message(),
            "no JPEG image desc");
}

}  // namespace
}  // namespace zelvar
