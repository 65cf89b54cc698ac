// Image XObjects: naming, the dictionaries and streams each kind of image
// gets, colour conversion, the placeholder, and the transparency and
// luminosity questions painters ask.
#include <gtest/gtest.h>

#include <filesystem>

#include "fixture.h"
#include "image/icc_files.h"
#include "image/icc_profiles.h"
#include "support/tools.h"
#include "writepdf/image.h"
#include "writepdf/image_luminosity.h"
#include "writepdf/profile_colors.h"

namespace zelvar::test {
namespace {

namespace wi = writepdf::image;
using conv = color_conversion::color_conversion_bool;
using pdf::profile::profile_kind;

// Builds an in-memory bitmap. The alpha flag in the info is derived from whether an alpha buffer
// was passed, so the two cannot disagree. The buffer's length is not checked against w, h and c,
// and BadPixelsBecomeThePlaceholder relies on that to make a bitmap that is too short.
image::image pixels(int w, int h, image::image_color_components c, image::image_buffer b,
                    std::optional<image::image_buffer> alpha = std::nullopt) {
  image::image img;
  img.image_info.image_width = w;
  img.image_info.image_height = h;
  img.image_info.image_color_components = c;
  img.image_info.image_has_alpha = alpha.has_value();
  image::image_data_normal d;
  d.image_data_buffer = std::move(b);
  d.image_data_alpha = std::move(alpha);
  img.image_data = std::move(d);
  return img;
}

// One character is one 8-bit sample, so "abc" is a single RGB pixel. A plain literal stops at its
// first zero byte; samples containing zeros need a std::string built with an explicit length.
image::image_buffer eight(std::string s) { return image::image_buffer_8_bit{bytes::from_string(s)}; }

// Makes a one-row palette image. The palette holds three bytes per colour, so six bytes give two
// colours. The mask is the index to be treated as transparent; it does not set image_has_alpha,
// which keeps its default.
image::image indexed(int w, const std::string& palette, std::optional<int> mask, const std::string& indices) {
  image::image img;
  img.image_info.image_width = w;
  img.image_info.image_height = 1;
  image::image_data_indexed d;
  d.indexed.image_indexed_colors = static_cast<int>(palette.size() / 3);
  d.indexed.image_indexed_palette = bytes::from_string(palette);
  d.indexed.image_indexed_mask = mask;
  d.indices = eight(indices);
  img.image_data = std::move(d);
  return img;
}
// Two characters make one sample, high byte first: "\xFF\xFF\x80\x80" is two gray samples, FFFF
// and 8080.
image::image_buffer sixteen(std::string s) { return image::image_buffer_16_bit_be{bytes::from_string(s)}; }

// The id carries its own copy of the image's info beside the image, so size and colour components
// agree in both places. Tests that build an id by hand have to keep them in step themselves.
images::image_id internal(int num, const image::image& img) {
  return images::image_id{images::image_num{num}, img.image_info, images::image_source_internal{img}};
}

// A document writer with the colour set-up images need.
struct image_writer {
  explicit image_writer(std::optional<profile_kind> kind = std::nullopt, bool compress = false)
      : loader(make_loader(log.handle)),
        pdf(kind ? std::optional(pdf::profile::make(*kind)) : std::nullopt),
        dc(writepdf::device_colors::choose_device_colors(loader, metadata::default_pdf_options(), pdf.w().profile,
                                                         std::nullopt)),
        cache(icc_cache::init_icc_cache(std::nullopt, std::nullopt, icc_files::fallback_cmyk_profile_file(loader))),
        compress(compress) {}
  // Writes the image as "I1" and gives the dictionary of its object.
  std::string write(const images::image_id& id) {
    // Each call starts a new table, which is why the name is "I1" every time. The image asks for
    // colour conversion, but while `conversion` is empty the tests expect unconverted samples:
    // gray "a" still comes out as 61.
    auto table = wi::new_image_xobjects("I");
    const std::string name = wi::add_image_xobject(id, std::nullopt, conv::color_conversion_on, table);
    // Asking for the reference reserves the name, and this has to come before the write: an
    // unreserved image is skipped, and there would be no object to read back.
    const pdf::ref r = pdf::get_named_ref(pdf.w(), name);
    wi::write_image_xobjects({log.handle, loader, dc, cache, conversion, compress}, table, map, errors, pdf.w());
    return dictionary(r.index);
  }
  // Returns the object's text up to and including the closing ">>"; the 2 added to the position
  // keeps those two characters. The object must be a stream, since the cut is made at the stream
  // keyword.
  std::string dictionary(std::int64_t n) {
    const std::string o = pdf.object(n);
    return o.substr(0, o.find(">>\nstream") + 2);
  }
  // Returns the stream's bytes as written, still encoded by the filter, so an ASCIIHex stream
  // gives two digits per byte. The 7 skips "stream\n", and the end is searched from the back so
  // that binary data cannot end the match early.
  std::string data(std::int64_t n) {
    const std::string o = pdf.object(n);
    const auto at = o.find("stream\n") + 7;
    return o.substr(at, o.rfind("\nendstream") - at);
  }
  // Declaration order matters here, because members are initialised in this order: the loader uses
  // the log, the colour choice uses the loader and the PDF's profile, and the ICC cache uses the
  // loader. Moving one above what it depends on would read an unconstructed member.
  kept_log log;
  resource::loader::loader loader;
  memory_pdf pdf;
  // Records the object references of colour spaces written so far; tests look up profile object
  // numbers here instead of hard-coding them.
  writepdf::colorspace::colorspace_map map;
  writepdf::device_colors::device_colors dc;
  icc_cache::icc_cache cache;
  // Empty unless a test fills it, which has to happen before write() since that is where it is
  // handed on.
  std::optional<colorconv::colorconv> conversion;
  wi::colorconv_errors errors = wi::colorconv_errors::no_colorconv_errors;
  bool compress;
};

// The table gives the same name back for an identical request and a new one as soon as the filter
// or the conversion flag differs, even though the bitmap, number 7, is the same throughout.
TEST(ImageXObjects, OneNamePerBitmapFilterAndConversion) {
  auto table = wi::new_image_xobjects("I");
  const auto img = internal(7, pixels(1, 1, image::image_color_components::image_color_components_gray, eight("a")));
  const filter::direct_image_filter half{{css::filter_props::opacity{0.5}}};
  EXPECT_EQ(wi::add_image_xobject(img, std::nullopt, conv::color_conversion_off, table), "I1");
  EXPECT_EQ(wi::add_image_xobject(img, std::nullopt, conv::color_conversion_off, table), "I1");
  EXPECT_EQ(wi::add_image_xobject(img, half, conv::color_conversion_off, table), "I2");
  EXPECT_EQ(wi::add_image_xobject(img, std::nullopt, conv::color_conversion_on, table), "I3");

  // Only names some Resources dictionary reserved are written.
  image_writer w;
  w.pdf.w();
  // All three names are in the table but none is reserved yet, so the first write must leave the
  // output's length unchanged.
  const auto before = w.pdf.text().size();
  wi::write_image_xobjects({w.log.handle, w.loader, w.dc, w.cache, w.conversion, false}, table, w.map, w.errors,
                           w.pdf.w());
  EXPECT_EQ(w.pdf.text().size(), before);
  // get_named_ref reserves I2 and so makes the second write emit it, whereas search_named_ref
  // further down only looks a name up. That is why I3 can be tested for absence without creating
  // it.
  const pdf::ref r = pdf::get_named_ref(w.pdf.w(), "I2");
  wi::write_image_xobjects({w.log.handle, w.loader, w.dc, w.cache, w.conversion, false}, table, w.map, w.errors,
                           w.pdf.w());
  EXPECT_NE(w.dictionary(r.index).find("/Width 1"), std::string::npos);
  // The filtered image is still written, with a warning. A count of one over both writes also
  // shows that the first pass did not try to filter the unreserved I2.
  EXPECT_EQ(w.log.count("unable to filter image: filter effects are not built yet"), 1);
  EXPECT_FALSE(pdf::search_named_ref(w.pdf.w(), "I3"));
}

TEST(ImageXObjects, DictionariesByKindAndProfile) {
  using cc = image::image_color_components;
  struct row {
    std::string what;
    std::optional<profile_kind> profile;
    bool compress;
    image::image img;
    std::string dict;  // "S" stands for the soft mask's number, "P" for the sRGB profile's
    std::string data;  // when not empty: the stream data
  };
  // The bytes cannot be decoded as a JPEG, so finding them unchanged in the output shows that they
  // are passed through under /DCTDecode. Inverted polarity is expressed by a /Decode array
  // instead, with one "1 0" pair for each of the four CMYK components.
  image::image inverted_jpeg = pixels(2, 2, cc::image_color_components_cmyk,
                                      image::image_buffer_jpeg{bytes::from_string("\xFF\xD8 not decoded")});
  std::get<image::image_data_normal>(inverted_jpeg.image_data).image_data_polarity =
      image::image_polarity::image_polarity_inverted;
  // Two colours, red and green, with index 1 transparent. In the expected dictionary the 1 after
  // the base colour space is the highest index, not the colour count, and /Mask [1 1] is the range
  // from index 1 to index 1. The explicit lengths keep the zero bytes in both strings.
  const image::image palette = indexed(2, std::string("\xFF\0\0\0\xFF\0", 6), 1, std::string("\0\1", 2));
  // A gray image with an embedded profile marked as version 4.2. Under PDF/A-1b the profile is
  // expected to be left out with one log message, leaving /DeviceGray and the sample itself, 61,
  // untouched.
  image::image v4_gray = pixels(1, 1, cc::image_color_components_gray, eight("a"));
  std::get<image::image_data_normal>(v4_gray.image_data).image_data_icc_profile =
      image::icc_profile_data{icc_profiles::gray(), 4.2f};
  const std::string head = "/Type /XObject\n/Subtype /Image\n";
  const std::vector<row> rows = {
      {"RGB with alpha", std::nullopt, false, pixels(1, 1, cc::image_color_components_rgb, eight("abc"), eight("z")),
       "/Filter /ASCIIHexDecode\n" + head + "/Width 1\n/Height 1\n/BitsPerComponent 8\n/ColorSpace [/ICCBased P 0 R]\n/SMask S 0 R>>",
       "616263"},
      {"alpha dropped under PDF/A-1b", profile_kind::pdfa_1b, false,
       pixels(1, 1, cc::image_color_components_rgb, eight("abc"), eight("z")),
       "/Filter /ASCIIHexDecode\n" + head + "/Width 1\n/Height 1\n/BitsPerComponent 8\n/ColorSpace [/ICCBased P 0 R]>>", ""},
      {"16 bits reduced under PDF/A-1b", profile_kind::pdfa_1b, false,
       pixels(2, 1, cc::image_color_components_gray, sixteen("\xFF\xFF\x80\x80")),
       "/Filter /ASCIIHexDecode\n" + head + "/Width 2\n/Height 1\n/BitsPerComponent 8\n/ColorSpace /DeviceGray>>", "FF80"},
      {"16 bits kept under PDF/A-2b", profile_kind::pdfa_2b, false,
       pixels(2, 1, cc::image_color_components_gray, sixteen("\xFF\xFF\x80\x80")),
       "/Filter /ASCIIHexDecode\n" + head + "/Width 2\n/Height 1\n/BitsPerComponent 16\n/ColorSpace /DeviceGray>>",
       "FFFF8080"},
      {"palette with a transparent index", std::nullopt, false, palette,
       "/Filter /ASCIIHexDecode\n" + head +
           "/Width 2\n/Height 1\n/BitsPerComponent 8\n/ColorSpace [/Indexed [/ICCBased P 0 R] 1 <FF000000FF00>]\n/Mask [1 1]>>",
       "0001"},
      {"compressed", std::nullopt, true, pixels(1, 1, cc::image_color_components_gray, eight("a")),
       "/Filter /FlateDecode\n" + head + "/Width 1\n/Height 1\n/BitsPerComponent 8\n/ColorSpace /DeviceGray>>", ""},
      {"inverted CMYK JPEG", std::nullopt, false, inverted_jpeg,
       "/Filter /DCTDecode\n" + head + "/Width 2\n/Height 2\n/BitsPerComponent 8\n/ColorSpace /DeviceCMYK\n"
       "/Decode [1 0 1 0 1 0 1 0]>>",
       "\xFF\xD8 not decoded"},
      {"version 4 profile under PDF/A-1b", profile_kind::pdfa_1b, false, v4_gray,
       "/Filter /ASCIIHexDecode\n" + head + "/Width 1\n/Height 1\n/BitsPerComponent 8\n/ColorSpace /DeviceGray>>", "61"},
  };
  for (const auto& r : rows) {
    // A new writer per row gives each its own log, colour space map and object numbers, so the
    // counts and lookups below concern this row alone.
    image_writer w(r.profile, r.compress);
    std::string got = w.write(internal(1, r.img));
    got = got.substr(got.find('\n') + 1);  // after the Length
    std::string want = r.dict;
    if (auto at = want.find("S 0 R"); at != std::string::npos) {
      // The mask is written just before the image, as a DeviceGray image.
      const std::int64_t image = pdf::search_named_ref(w.pdf.w(), "I1")->index;
      // The image's number was reserved by name before writing began, so the mask takes the next
      // one even though its object appears earlier in the output.
      const std::int64_t mask = image + 1;
      want.replace(at, 1, std::to_string(mask));
      EXPECT_LT(w.pdf.text().find("\n" + std::to_string(mask) + " 0 obj"),
                w.pdf.text().find("\n" + std::to_string(image) + " 0 obj"))
          << r.what;
      EXPECT_NE(w.dictionary(mask).find("/Width 1\n/Height 1\n/BitsPerComponent 8\n/ColorSpace /DeviceGray>>"),
                std::string::npos)
          << r.what;
    }
    // The position is searched for only after the mask's number has gone in, as a number of
    // several digits shifts the text behind it. Only the letter is replaced. at() throws if the
    // sRGB profile was never written, which fails the test.
    if (auto at = want.find("P 0 R"); at != std::string::npos)
      want.replace(at, 1, std::to_string(w.map.by_loc.at(writepdf::colorspace::srgb_profile{})->index));
    EXPECT_EQ(got, want) << r.what;
    if (!r.data.empty()) {
      EXPECT_EQ(w.data(pdf::search_named_ref(w.pdf.w(), "I1")->index), r.data) << r.what;
    }
    // Checked for every row, so reducing 16 bits to 8 or dropping a profile must not be reported
    // as lost transparency.
    EXPECT_EQ(w.pdf.w().stripped_image_transparency, r.what == "alpha dropped under PDF/A-1b") << r.what;
    EXPECT_EQ(w.log.count("ICC profile v4 not supported by PDF/A-1b"), r.what.starts_with("version 4") ? 1 : 0);
  }
}

TEST(ImageXObjects, BadPixelsBecomeThePlaceholder) {
  using cc = image::image_color_components;
  // Compared with ends_with, because the Length and Filter entries come earlier in the dictionary.
  const std::string placeholder =
      "/Type /XObject\n/Subtype /Image\n/Width 1\n/Height 1\n/BitsPerComponent 8\n/ColorSpace /DeviceGray>>";
  {
    // Five bytes for four RGB pixels: never a short stream.
    image_writer w;
    // A 2 by 2 RGB image at 8 bits needs 2 * 2 * 3 = 12 bytes. The placeholder replaces the whole
    // image, declared size included, so its single hex-coded byte "00" matches its 1 by 1
    // dictionary.
    const std::string got = w.write(internal(1, pixels(2, 2, cc::image_color_components_rgb, eight("12345"))));
    EXPECT_TRUE(got.ends_with(placeholder)) << got;
    EXPECT_EQ(w.data(pdf::search_named_ref(w.pdf.w(), "I1")->index), "00");
    EXPECT_EQ(w.log.count("image data does not match the image's size"), 1);
  }
  {
    // A file that does not decode: the error names it.
    files_fixture f;
    // The PNG signature is intact but no valid chunk follows, so the failure comes from decoding
    // and not from a missing or unrecognised file.
    const std::string path = f.dir.write("broken.png", "\x89PNG\r\n\x1a\n and then nothing");
    image::image_external ext;
    ext.image_url = resource::locator::parse_command_line(path);
    ext.image_format = resource::image_format::png;
    image::image_info info;
    // The info claims 4 by 4, yet the placeholder must say 1 by 1: the declared size may not
    // survive when there are no pixels to back it.
    info.image_width = 4;
    info.image_height = 4;
    image_writer w;
    const std::string got =
        w.write(images::image_id{images::image_num{1}, info, images::image_source_external{ext, {}}});
    EXPECT_TRUE(got.ends_with(placeholder)) << got;
    EXPECT_EQ(w.log.count("|err|" + path + "|Could not load PNG file"), 1) << testing::PrintToString(w.log.lines);
  }
}

TEST(ImageXObjects, ConvertedImagesTakeTheDestination) {
  using cc = image::image_color_components;
  struct row {
    std::optional<profile_kind> profile;
    image::image img;
    std::string want;
  };
  const std::vector<row> rows = {
      {profile_kind::pdfa_2b, pixels(1, 1, cc::image_color_components_rgb, sixteen(std::string("\x10\x00\x80\x00\xF0\x00", 6))),
       "/BitsPerComponent 16\n/ColorSpace [/ICCBased C 0 R]>>"},
      {profile_kind::pdfa_1b, pixels(1, 1, cc::image_color_components_rgb, sixteen(std::string("\x10\x00\x80\x00\xF0\x00", 6))),
       "/BitsPerComponent 8\n/ColorSpace [/ICCBased C 0 R]>>"},
      // Unmanaged gray is widened to the RGB destination.
      {std::nullopt, pixels(1, 1, cc::image_color_components_gray, eight("\x80")),
       "/BitsPerComponent 8\n/ColorSpace [/ICCBased C 0 R]>>"},
  };
  for (const auto& r : rows) {
    image_writer w(r.profile);
    const auto dest = lcms::open_profile_from_memory(icc_profiles::linear_rgb());
    ASSERT_TRUE(dest);
    // Builds the conversion to the linear RGB destination with the writer's own map and PDF, so
    // that the profile reference the image uses belongs to the same document. It must be set
    // before write() is called.
    w.conversion = writepdf::profile_colors::make_profile_colorconv(
        w.log.handle, w.loader, w.cache, color_conversion::color_conversion_full{}, std::nullopt, true,
        icc_profiles::linear_rgb(), *dest, color_conversion::rendering_intent::relative_colorimetric, false, w.map,
        w.pdf.w());
    ASSERT_TRUE(w.conversion);
    const std::string got = w.write(internal(1, r.img));
    std::string want = r.want;
    // The destination's object number is known only once the image has been written, so the "C" in
    // the expected text is filled in here from the name CS1.
    want.replace(want.find("C 0 R"), 1, std::to_string(w.map.named_colorspace_refs.at("CS1").index));
    EXPECT_TRUE(got.ends_with(want)) << got << testing::PrintToString(w.log.lines);
    const std::string data = w.data(pdf::search_named_ref(w.pdf.w(), "I1")->index);
    // Sizes count hex digits. One RGB pixel is 3 samples: at 16 bits 6 bytes or 12 digits, at 8
    // bits 3 bytes or 6 digits. The gray row starts from a single byte, so 6 digits also prove
    // that it was widened to three components.
    EXPECT_EQ(data.size(), r.want.starts_with("/BitsPerComponent 16") ? 12u : 6u) << data;
    EXPECT_EQ(w.errors, wi::colorconv_errors::no_colorconv_errors);
    EXPECT_EQ(w.log.count("|err|"), 0) << testing::PrintToString(w.log.lines);
  }
}

TEST(ImageXObjects, RecompressionKeepsASmallerOriginal) {
  const std::string go = "/usr/share/go-1.19/src/image/testdata/video-001.q50.420.jpeg";
  if (!std::filesystem::exists(go)) GTEST_SKIP() << "golang-1.19-src is not installed: no JPEG test file";
  // The two qualities force the two outcomes of the size comparison, keeping the original and
  // taking the re-encoding.
  for (int quality : {100, 5}) {
    image_writer w;
    images::zelvar_image_magic magic;
    magic.source_jpeg_option = images::recompress_jpeg{quality};
    auto [id, cache] = images::load_image_info_from_locator(w.log.handle, w.loader,
                                                            resource::locator::parse_command_line(go), magic,
                                                            images::init_images({}));
    ASSERT_TRUE(id);
    w.write(*id);
    const std::string written = w.data(pdf::search_named_ref(w.pdf.w(), "I1")->index);
    const std::string original = slurp(go);
    // At quality 100 the re-encoding is larger, so the file's own (stripped)
    // bytes go in; at 5 the re-encoding wins.
    if (quality == 100)
      EXPECT_LE(written.size(), original.size());
    else
      EXPECT_LT(written.size(), original.size() / 2);
    EXPECT_NE(written, original);
  }
}

TEST(ImageTransparency, AlphaSoftMasksAndFilters) {
  image::image_info opaque;
  image::image_info alpha;
  alpha.image_has_alpha = true;
  const images::image_id plain{images::image_num{1}, opaque, images::image_source_internal{}};
  // Wraps the same opaque bitmap with a chosen filter, so in the checks below any transparency can
  // come only from the filter.
  auto with = [&](std::optional<filter::direct_image_filter> f) {
    return gir::image_xobject{gir::from_image_id{plain, std::move(f), conv::color_conversion_off}};
  };
  // Declared before the directive: css::filter_props has its own `filter`, which would make a later
  // filter:: ambiguous.
  using filter::direct_image_filter;
  using namespace css::filter_props;
  // The filter's values count, not just its kind: opacity 1 and blur 0 change nothing, and
  // grayscale alters colour but not coverage. A drop shadow counts as transparent even with zero
  // offsets and blur.
  EXPECT_FALSE(wi::image_xobject_has_transparency(with(std::nullopt)));
  EXPECT_TRUE(wi::image_xobject_has_transparency(with(direct_image_filter{{opacity{0.5}}})));
  EXPECT_FALSE(wi::image_xobject_has_transparency(with(direct_image_filter{{opacity{1}}})));
  EXPECT_FALSE(wi::image_xobject_has_transparency(with(direct_image_filter{{blur{0}, grayscale{1}}})));
  EXPECT_TRUE(wi::image_xobject_has_transparency(with(direct_image_filter{{drop_shadow{0, 0, 0, {}, false}}})));

  // The info says opaque and the soft mask holds no data, so the answer has to follow from the
  // mask being present at all. One such image in the list is enough.
  wi::generated_image masked{"GI1", opaque, images::image_internal{}, conv::color_conversion_off,
                             image::image_smask{1, 1, nullptr}};
  wi::generated_image bare{"GI2", opaque, images::image_internal{}, conv::color_conversion_off, std::nullopt};
  EXPECT_TRUE(wi::any_generated_image_has_transparency({bare, masked}));
  EXPECT_FALSE(wi::any_generated_image_has_transparency({bare}));

  auto table = wi::new_image_xobjects("I");
  wi::add_image_xobject(plain, std::nullopt, conv::color_conversion_off, table);
  wi::add_image_xobject({images::image_num{2}, alpha, images::image_source_internal{}}, std::nullopt,
                        conv::color_conversion_off, table);
  // I2 has alpha and is in the table, but it must not affect the answer until its name is among
  // those used.
  EXPECT_FALSE(wi::any_used_image_has_transparency(table, {"I1"}));
  EXPECT_TRUE(wi::any_used_image_has_transparency(table, {"I1", "I2"}));
}

// SVG and PDF luminosity can be taken as equal when red, green and blue are equal in each visible
// pixel. The rows try this on 8-bit and 16-bit samples and on palettes.
TEST(ImageLuminosity, GrayPixelsOnly) {
  using cc = image::image_color_components;
  using lum = writepdf::image_luminosity::svg_pdf_luminosity;
  auto of = [](const image::image& img) {
    return gir::image_xobject{gir::from_image_id{internal(1, img), std::nullopt, conv::color_conversion_off}};
  };
  // Entry 0 is gray 40 40 40 and entry 1 is pure red. Both images below use both entries and
  // differ only in whether the red one is masked out, which alone turns a mismatch into a match.
  const std::string grey_and_red("\x40\x40\x40\xFF\0\0", 6);
  const image::image coloured_entry_masked = indexed(2, grey_and_red, 1, std::string("\0\1", 2));
  const image::image coloured_entry = indexed(2, grey_and_red, std::nullopt, std::string("\0\1", 2));
  struct row {
    std::string what;
    image::image img;
    lum want;
  };
  // The coloured rows differ from gray ones as little as possible. "aaabbc" is gray until the last
  // sample, and "abacab" has samples ab, ac, ab, equal in their high bytes, so a test of the first
  // pixel or of high bytes alone would miss them.
  const std::vector<row> rows = {
      {"gray RGB", pixels(2, 1, cc::image_color_components_rgb, eight("aaabbb")), lum::svg_and_pdf_luminosity_match},
      {"last pixel coloured", pixels(2, 1, cc::image_color_components_rgb, eight("aaabbc")),
       lum::svg_and_pdf_luminosity_do_not_match},
      {"16-bit gray RGB", pixels(1, 1, cc::image_color_components_rgb, sixteen("ababab")),
       lum::svg_and_pdf_luminosity_match},
      {"16-bit low bytes differ", pixels(1, 1, cc::image_color_components_rgb, sixteen("abacab")),
       lum::svg_and_pdf_luminosity_do_not_match},
      {"gray components passed over", pixels(1, 1, cc::image_color_components_gray, eight("a")),
       lum::svg_and_pdf_luminosity_match},
      {"only the transparent entry coloured", coloured_entry_masked, lum::svg_and_pdf_luminosity_match},
      {"coloured palette entry", coloured_entry, lum::svg_and_pdf_luminosity_do_not_match},
  };
  // No loader is passed, as these images are all in memory. The check after the loop reuses the
  // first row's gray pixels, which match when unfiltered, so the mismatch there is due to the
  // filter being present, even with no effects in it.
  for (const auto& r : rows)
    EXPECT_EQ(writepdf::image_luminosity::images_luminosity(std::nullopt, {of(r.img)}), r.want) << r.what;
  // A filtered image cannot be judged; a file needs a loader.
  EXPECT_EQ(writepdf::image_luminosity::images_luminosity(
                std::nullopt, {gir::from_image_id{internal(1, rows[0].img), filter::direct_image_filter{},
                                                  conv::color_conversion_off}}),
            lum::svg_and_pdf_luminosity_do_not_match);
}

}  // namespace
}  // namespace zelvar::test
