// Images written as PDF image XObjects, read back by poppler's pdfimages:
// every PngSuite file and Go's JPEG test files, each alone on a page.
// - `pdfimages -list` shows the colour space, bits and soft mask the image
//   rules give the decoded image (indexed, gray, ICC-based; 1, 8 or 16 bits;
//   a soft mask exactly when the image has alpha);
// - `pdfimages -png` gives back our decoded pixels, and the soft mask our
//   alpha;
// - a baseline JPEG embedded verbatim comes back byte for byte
//   (`pdfimages -j`, compared with cmp); embedded with stripping it comes
//   back without its application and comment segments and with the same
//   pixels; a progressive one is recoded without loss (same pixels).
// Every file passes `qpdf --check`. A missing tool skips its checks, named.
//
// Deliberate difference, checked against the very difference it names:
// - sixteen_bits_reduced: under PDF/A-1b the 16-bit files are written with 8
//   bits; they pass when every sample equals our 16-bit sample reduced to 8
//   bits (floor(v * 255 / 65535 + 0.5)) and pdfimages lists 8 bits.
// - reader_converts_chromaticities: a PNG with cHRM is written with the
//   profile those chromaticities make, and pdfimages hands out such
//   ICC-based samples converted to sRGB; such a file passes when its samples
//   equal ours taken through that profile to sRGB, within 2 in 255.
// Prints "pdf_images: N passed, M failed, K skipped".
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "image/icc_files.h"
#include "image/icc_profiles.h"
#include "image/lcms.h"
#include "image/images.h"
#include "support/kept_log.h"
#include "support/testdata.h"
#include "support/tools.h"
#include "writepdf/image.h"

namespace {

namespace fs = std::filesystem;
using namespace zelvar;
using namespace zelvar::test;

// Samples widened to 16 bits, three colour samples a pixel (four for
// CMYK), and the alpha.
struct pixels {
  // canonical() fills colour with width * height * channels samples, row by row, and compare()
  // relies on that size. Gray images are spread over three equal samples, so a gray file and the
  // same picture stored as RGB compare equal.
  int width = 0, height = 0;
  int channels = 3;
  std::vector<std::uint16_t> colour;
  std::vector<std::uint16_t> alpha;  // empty: opaque
};

// The index counts samples, not bytes. An 8-bit value is multiplied by 257, which repeats its
// byte: 0xAB becomes 0xABAB and 255 becomes 65535, so both depths share one full range. A 1-bit or
// JPEG buffer makes std::get throw, so callers must sort those out first.
std::uint16_t sample(const image::image_buffer& b, std::size_t i) {
  if (const auto* b16 = std::get_if<image::image_buffer_16_bit_be>(&b)) {
    const auto v = b16->data.view();
    // The high byte comes first. Each byte passes through uint8_t because a signed char of 0x80 or
    // more would otherwise widen to a negative number and spoil the upper bits.
    return std::uint16_t((std::uint8_t(v[i * 2]) << 8) | std::uint8_t(v[i * 2 + 1]));
  }
  return std::uint16_t(std::uint8_t(std::get<image::image_buffer_8_bit>(b).data.view()[i]) * 257);
}

// Brings every decoded image to one form, so that source files and pdfimages output can be
// compared sample by sample whatever their storage. Gives nothing for palette indices or CMYK that
// are not 8 bits wide, and for JPEG data that is still compressed.
std::optional<pixels> canonical(const image::image& img) {
  const auto& info = img.image_info;
  pixels p{info.image_width, info.image_height, 3, {}, {}};
  const std::size_t n = std::size_t(info.image_width) * info.image_height;
  p.colour.resize(n * 3);
  if (const auto* ix = std::get_if<image::image_data_indexed>(&img.image_data)) {
    if (!std::holds_alternative<image::image_buffer_8_bit>(ix->indices)) return std::nullopt;
    const auto pal = ix->indexed.image_indexed_palette.view();
    for (std::size_t i = 0; i < n; ++i) {
      // sample() has widened the index by 257, and the division undoes that exactly: index 5 comes
      // back as 1285 and ends as 5 again. The palette holds three bytes an entry, so entry 5
      // starts at byte 15. An index past the end of the palette reads as black rather than out of
      // bounds.
      const std::size_t k = sample(ix->indices, i) / 257;
      for (int c = 0; c < 3; ++c)
        p.colour[i * 3 + c] = k * 3 + c < pal.size() ? std::uint16_t(std::uint8_t(pal[k * 3 + c]) * 257) : 0;
    }
    return p;
  }
  const auto& d = std::get<image::image_data_normal>(img.image_data);
  const bool gray = info.image_color_components == image::image_color_components::image_color_components_gray;
  if (info.image_color_components == image::image_color_components::image_color_components_cmyk) {
    if (!std::holds_alternative<image::image_buffer_8_bit>(d.image_data_buffer)) return std::nullopt;
    p.channels = 4;
    p.colour.resize(n * 4);
    // CMYK samples stay as they are, four to a pixel; the channel count of 4 makes compare()
    // reject an RGB result for them.
    for (std::size_t i = 0; i < n * 4; ++i) p.colour[i] = sample(d.image_data_buffer, i);
    return p;
  }
  if (const auto* bits = std::get_if<image::image_buffer_1_bit>(&d.image_data_buffer)) {
    // Each row starts on a whole byte, so a 10 pixel wide row takes (10 + 7) / 8 = 2 bytes and its
    // last 6 bits are padding that must not be read as pixels.
    const std::size_t row = (std::size_t(info.image_width) + 7) / 8;
    for (int y = 0; y < info.image_height; ++y)
      for (int x = 0; x < info.image_width; ++x) {
        // The leftmost pixel sits in the highest bit. For x = 10 this reads byte 1 of the row and
        // shifts it by 7 - 2 = 5. A set bit is white.
        const bool on = (std::uint8_t(bits->data.view()[y * row + x / 8]) >> (7 - x % 8)) & 1;
        for (int c = 0; c < 3; ++c) p.colour[(std::size_t(y) * info.image_width + x) * 3 + c] = on ? 65535 : 0;
      }
  } else if (std::holds_alternative<image::image_buffer_jpeg>(d.image_data_buffer)) {
    // Compressed data has no samples to index, and sample() would throw on it.
    return std::nullopt;
  } else {
    for (std::size_t i = 0; i < n; ++i)
      for (int c = 0; c < 3; ++c) p.colour[i * 3 + c] = sample(d.image_data_buffer, gray ? i : i * 3 + c);
  }
  if (d.image_data_alpha) {
    p.alpha.resize(n);
    for (std::size_t i = 0; i < n; ++i) p.alpha[i] = sample(*d.image_data_alpha, i);
  }
  return p;
}

// Rounds to the nearest 8-bit value and widens it again, so the result compares directly with a
// widened 8-bit sample. For 0x00FF: (255 * 255 + 32767) / 65535 = 1, which gives 257, where merely
// dropping the low byte would give 0. The largest product still fits in 32 bits, and no exact half
// can occur because 65535 is odd.
std::uint16_t reduced(std::uint16_t v) { return std::uint16_t(((v * 255u + 32767u) / 65535u) * 257u); }

// Both sides of a comparison come through here: the source file, and the file pdfimages extracted
// from the PDF. A header or data that cannot be read gives nothing, as does a buffer canonical()
// does not take.
std::optional<pixels> decode_file(const log::log& g, const std::string& path, bool decode_jpeg) {
  const auto loc = resource::locator::parse_command_line(path);
  const image::input in = bytes::from_string(slurp(path));
  // The profile is ignored in both steps because only the sample values are wanted here;
  // png_case() loads the image a second time when it needs to know the profile.
  const auto icc = image::get_icc_profile::ignore_icc_profile;
  auto res = image::read_image_header(g, loc, in, icc, false, image::all_image_formats());
  if (!res) return std::nullopt;
  auto img = image::decode_image(g, loc, in, icc, res->external, decode_jpeg);
  if (!img) return std::nullopt;
  return canonical(*img);
}

struct listed {
  std::string type, color, bpc, enc;
};

// Empty output gives an empty list, so callers must test for that before they look at the first
// entry.
std::vector<listed> list_images(const tool_run& r) {
  std::vector<listed> out;
  std::istringstream in(r.out);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    if (++n <= 2) continue;  // the heading and its rule
    std::istringstream f(line);
    std::string page, num, type, width, height, color, comp, bpc, enc;
    // The extraction follows the column order of `pdfimages -list`, so the columns that are not
    // kept still have to be read to reach the later ones.
    f >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc;
    out.push_back({type, color, bpc, enc});
  }
  return out;
}

// One image alone on a page, written through the image XObject writer.
bool write_document(const log::log& g, const resource::loader::loader& l, const images::image_id& id,
                    const std::optional<pdf::profile::pdf_profile>& profile, const std::string& path) {
  pdf::buffer_t out(nullptr, 65536);
  auto opened = pdf::begin_pdf(out, pdf::pdf_version::pdf_1_7, profile, "0123456789abcdef", std::nullopt, false, &g);
  if (!opened) return false;
  pdf::pdf_writer& w = **opened;
  // The references are made before any object is written because the objects point at each other:
  // the catalog at the pages, the pages at the page, the page at its content.
  const pdf::ref catalog = pdf::new_ref(w), pages = pdf::new_ref(w), page = pdf::new_ref(w), content = pdf::new_ref(w);
  auto table = writepdf::image::new_image_xobjects("I");
  // The returned name ties three places together: the Do operator in the content stream, the
  // XObject entry in the page's resources, and the named reference under which the writer looks up
  // the image object.
  const std::string name = writepdf::image::add_image_xobject(
      id, std::nullopt, color_conversion::color_conversion_bool::color_conversion_off, table);
  const int width = id.image_info.image_width, height = id.image_info.image_height;
  pdf::write_root_object(w, catalog, {{pdf::name{"Type"}, pdf::name_obj("Catalog")}, {pdf::name{"Pages"}, pages}});
  pdf::write_object(w, pages,
                    pdf::dict{{pdf::name{"Type"}, pdf::name_obj("Pages")},
                              {pdf::name{"Kids"}, pdf::array{page}},
                              {pdf::name{"Count"}, pdf::int_obj(1)}});
  // An image fills the unit square in PDF, so the matrix scales it to one point a pixel. A 32 by
  // 32 image gives "q 32 0 0 32 0 0 cm", which covers the MediaBox exactly.
  const std::string ops = "q " + std::to_string(width) + " 0 0 " + std::to_string(height) + " 0 0 cm /" + name + " Do Q";
  pdf::write_stream_object(w, content, pdf::stream_filter::deflate, {}, ops);
  pdf::write_object(
      w, page,
      pdf::dict{{pdf::name{"Type"}, pdf::name_obj("Page")},
                {pdf::name{"Parent"}, pages},
                {pdf::name{"MediaBox"}, pdf::array{pdf::int_obj(0), pdf::int_obj(0), pdf::int_obj(width),
                                                   pdf::int_obj(height)}},
                {pdf::name{"Contents"}, content},
                {pdf::name{"Resources"},
                 pdf::dict{{pdf::name{"XObject"}, pdf::dict{{pdf::name{name}, pdf::get_named_ref(w, name)}}}}}});
  auto map = writepdf::colorspace::new_colorspace_map();
  const auto dc = writepdf::device_colors::choose_device_colors(l, metadata::default_pdf_options(), profile,
                                                                std::nullopt);
  const auto cache = icc_cache::init_icc_cache(std::nullopt, std::nullopt, icc_files::fallback_cmyk_profile_file(l));
  const std::optional<colorconv::colorconv> none;
  auto errors = writepdf::image::colorconv_errors::no_colorconv_errors;
  // The page already refers to the image by its named reference, so the same table and writer must
  // be used here, and before end_pdf() closes the document.
  writepdf::image::write_image_xobjects({g, l, dc, cache, none, true}, table, map, errors, w);
  pdf::end_pdf(w, true);
  // Binary mode matters because a PDF's cross-reference data holds byte offsets, which newline
  // translation would shift. The temporary stream closes at the end of this statement, so the
  // external tools find the whole file.
  std::ofstream(path, std::ios::binary) << out.view();
  return true;
}

struct harness {
  // Declared before the loader, whose initializer uses its handle; members are initialized in the
  // order of their declaration.
  kept_log log;
  resource::loader::loader loader = make_loader(log.handle);
  images::images cache = images::init_images({});
  // Must be set, and the directory must exist, before a case runs: the PDFs, listings and
  // extracted images are all placed under it.
  fs::path out;
  tally t;
  bool qpdf = have("qpdf"), pdfimages = have("pdfimages"), cmp = have("cmp");

  // The image cache is handed from call to call: it is moved into the loader function, and the one
  // that comes back takes its place.
  std::optional<images::image_id> load(const std::string& path, const images::zelvar_image_magic& magic) {
    auto [id, next] = images::load_image_info_from_locator(log.handle, loader,
                                                           resource::locator::parse_command_line(path), magic,
                                                           std::move(cache));
    // Done whether or not an image was found, since the member was moved from in the call above
    // and the next load needs a cache again.
    cache = std::move(next);
    return id;
  }

  // The PDF for one case, checked by qpdf; nothing when it cannot be made.
  std::optional<std::string> pdf_for(const std::string& name, const images::image_id& id,
                                     const std::optional<pdf::profile::pdf_profile>& profile) {
    // The case name is the file name, so it has to differ between cases or one would overwrite
    // another's PDF. The callers add suffixes such as "-pdfa1b" for that.
    const std::string file = (out / (name + ".pdf")).string();
    if (!write_document(log.handle, loader, id, profile, file)) {
      t.check(false, name, "not written");
      return std::nullopt;
    }
    if (qpdf) {
      auto r = run({"qpdf", "--check", file}, file);
      // A failed check is counted, but the path is still returned, so the pixel checks of that
      // case run as well.
      t.check(r.status == 0, name + " qpdf --check", r.out + r.err);
    }
    return file;
  }

  // pdfimages appends a three-digit number to the root name it is given: index 0 reads
  // "name-000.png", the image itself, and index 1 reads "name-001.png", its soft mask.
  std::optional<pixels> extracted(const std::string& name, int index) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "-%03d.png", index);
    return decode_file(log.handle, (out / name).string() + suffix, true);
  }
};

// Our 8-bit samples through the profile of the chromaticities to sRGB.
std::optional<pixels> through_chromaticities(const pixels& p, const image::png_chrm& c) {
  auto in = lcms::create_rgb_profile(c.white_x, c.white_y, c.red_x, c.red_y, c.green_x, c.green_y, c.blue_x, c.blue_y,
                                     c.gamma);
  auto out = lcms::open_profile_from_memory(icc_profiles::srgb_black_scaled());
  if (!in || !out) return std::nullopt;
  auto t = lcms::create_transform(*in, lcms::mem_order::mem_order_rgb_8, *out, lcms::mem_order::mem_order_rgb_8,
                                  lcms::rendering_intent::intent_relative_colorimetric, lcms::flags_no_cache);
  if (!t) return std::nullopt;
  std::string bytes8;
  // The high byte gives back an 8-bit sample exactly, since 0xABAB >> 8 is 0xAB; of a 16-bit
  // sample only the upper half is used.
  for (auto v : p.colour) bytes8 += char(v >> 8);
  // The count is in pixels, while the buffer holds three bytes for each, so the pixels passed in
  // must have three channels.
  const auto converted = lcms::transform_pixels(*t, reinterpret_cast<const std::uint8_t*>(bytes8.data()),
                                                std::int64_t(p.width) * p.height);
  pixels q = p;
  for (std::size_t i = 0; i < q.colour.size(); ++i) q.colour[i] = std::uint16_t(std::uint8_t(converted.view()[i]) * 257);
  return q;
}

// `tolerance` in 8-bit steps.
void compare(harness& h, const std::string& what, const pixels& want, const std::optional<pixels>& got, bool reduce,
             int tolerance = 0, const std::string& rule = "") {
  if (!got) return h.t.check(false, what, "pdfimages gave no readable PNG");
  // This has to come before the loop: equal size and channel count are what make one index valid
  // in both sample vectors.
  if (got->width != want.width || got->height != want.height || got->channels != want.channels)
    return h.t.check(false, what, "size or colour model differs");
  // The size of the vector stands for "no difference found"; the loop stops at the first sample
  // that is off, and the message names its index.
  std::size_t first_bad = want.colour.size();
  for (std::size_t i = 0; i < want.colour.size() && first_bad == want.colour.size(); ++i) {
    const int expected = reduce ? reduced(want.colour[i]) : want.colour[i];
    // A tolerance of 2 allows a distance of 2 * 257 = 514 on the 16-bit scale; 0 demands equal
    // samples. Only the expected side is reduced, because the extracted one has already been
    // through the reduction in the PDF.
    if (std::abs(int(got->colour[i]) - expected) > tolerance * 257) first_bad = i;
  }
  h.t.check(first_bad == want.colour.size(), what,
            "sample " + std::to_string(first_bad) + " differs" + (reduce ? " (after sixteen_bits_reduced)" : "") +
                (rule.empty() ? "" : " (after " + rule + ")"));
}

void png_case(harness& h, const fs::path& file, bool pdfa1) {
  const std::string name = file.stem().string() + (pdfa1 ? "-pdfa1b" : "");
  auto id = h.load(file.string(), {});
  auto want = decode_file(h.log.handle, file.string(), true);
  if (!id || !want) return h.t.check(false, name, "our decoder refuses a valid PngSuite file");
  const auto profile = pdfa1 ? std::optional(pdf::profile::make(pdf::profile::profile_kind::pdfa_1b)) : std::nullopt;
  const auto pdf = h.pdf_for(name, *id, profile);
  if (!pdf) return;
  if (!h.pdfimages) return h.t.skip(name + " pdfimages", "pdfimages is not installed");

  // Loaded again with its profile, which decode_file() leaves out, because the expected colour
  // space depends on whether the file has one.
  auto decoded = image::load_image_data(h.log.handle, h.loader, std::get<images::image_source_external>(id->image_source).external,
                                        true, image::get_icc_profile::get_icc_profile);
  const auto& img = std::get<image::image>(decoded);
  const bool indexed = std::holds_alternative<image::image_data_indexed>(img.image_data);
  const auto* normal = std::get_if<image::image_data_normal>(&img.image_data);
  const bool gray = img.image_info.image_color_components == image::image_color_components::image_color_components_gray;
  const bool own_icc = normal && normal->image_data_icc_profile;
  // normal is null for an indexed image, so it may only be followed on the other branch.
  const image::image_buffer& buffer = indexed ? std::get<image::image_data_indexed>(img.image_data).indices
                                              : normal->image_data_buffer;
  const bool wide = std::holds_alternative<image::image_buffer_16_bit_be>(buffer);
  const bool reduce = wide && pdfa1;
  // The colour space the rules give: indexed stays indexed; gray stays
  // DeviceGray unless the file has a profile; RGB is ICC-based (its own
  // profile, or DeviceRGB mapped to sRGB).
  const std::string color = indexed ? "index" : gray && !own_icc ? "gray" : "icc";
  const std::string bpc = std::holds_alternative<image::image_buffer_1_bit>(buffer) ? "1" : wide && !pdfa1 ? "16" : "8";
  // PDF/A-1 does not allow soft masks, so under that profile none is expected even when the file
  // has alpha.
  const bool smask = !pdfa1 && normal && normal->image_data_alpha;

  auto listing = list_images(run({"pdfimages", "-list", *pdf}, (h.out / name).string() + ".list"));
  // The order of the tests guards the indexing: the first entry is read only when the list is not
  // empty, and the second only when a mask is expected and the list has exactly two entries.
  const bool list_ok = !listing.empty() && listing[0].type == "image" && listing[0].color == color &&
                       listing[0].bpc == bpc && (listing.size() == 2) == smask &&
                       (!smask || listing[1].type == "smask");
  h.t.check(list_ok, name + " -list",
            listing.empty() ? "nothing listed"
                            : "listed " + listing[0].color + " " + listing[0].bpc + " bits, " +
                                  std::to_string(listing.size()) + " images; want " + color + " " + bpc +
                                  (smask ? " with smask" : ""));

  auto r = run({"pdfimages", "-png", *pdf, (h.out / name).string()}, (h.out / name).string() + ".png");
  if (r.status != 0) return h.t.check(false, name + " -png", r.err);
  const auto* chrm = own_icc ? std::get_if<image::png_chrm>(&*normal->image_data_icc_profile) : nullptr;
  if (chrm) {
    auto converted = through_chromaticities(*want, *chrm);
    if (!converted) return h.t.check(false, name + " -png", "the chromaticities make no profile");
    // The converted samples are already 8-bit values widened again, so no reduction is asked for
    // even for a 16-bit source.
    compare(h, name + " -png", *converted, h.extracted(name, 0), false, 2, "reader_converts_chromaticities");
  } else {
    compare(h, name + " -png", *want, h.extracted(name, 0), reduce);
  }
  if (smask) {
    auto alpha = h.extracted(name, 1);
    pixels want_alpha{want->width, want->height, 3, {}, {}};
    // The mask is extracted as a gray image of its own, which canonical() spreads over three
    // channels, so each alpha value is repeated three times to match.
    for (auto a : want->alpha) want_alpha.colour.insert(want_alpha.colour.end(), 3, a);
    compare(h, name + " smask", want_alpha, alpha, false);
  }
}

// The segments a stripped JPEG may not hold before its first scan.
bool has_stripped_segments(const std::string& jpeg) {
  // Starts after the two bytes of the start-of-image marker. The loop needs four readable bytes,
  // for a marker and its length, and ends with false on data that does not continue with a marker.
  std::size_t i = 2;
  while (i + 4 <= jpeg.size() && std::uint8_t(jpeg[i]) == 0xFF) {
    const int marker = std::uint8_t(jpeg[i + 1]);
    // Compressed scan data follows this marker and cannot be walked segment by segment.
    if (marker == 0xDA) return false;
    // Application segments 0xE8 and 0xEE do not count as left over. 0xEE is the Adobe segment,
    // which a CMYK file needs to keep its polarity.
    if ((marker >= 0xE0 && marker <= 0xEF && marker != 0xE8 && marker != 0xEE) || marker == 0xFE) return true;
    // The stored length counts its own two bytes but not the marker. Length bytes 0x00 0x10 give a
    // step of 2 + 16 = 18, and even a length of 0 moves on by two.
    i += 2 + ((std::uint8_t(jpeg[i + 2]) << 8) | std::uint8_t(jpeg[i + 3]));
  }
  return false;
}

void jpeg_case(harness& h, const fs::path& file, bool verbatim) {
  const std::string name = file.stem().string() + (verbatim ? "-verbatim" : "-stripped");
  images::zelvar_image_magic magic;
  if (verbatim) magic.source_jpeg_option = images::jpeg_verbatim{};
  auto id = h.load(file.string(), magic);
  auto want = decode_file(h.log.handle, file.string(), true);
  if (!id || !want) return h.t.check(false, name, "our decoder refuses the file");
  const auto pdf = h.pdf_for(name, *id, std::nullopt);
  if (!pdf) return;
  if (!h.pdfimages) return h.t.skip(name + " pdfimages", "pdfimages is not installed");
  auto listing = list_images(run({"pdfimages", "-list", *pdf}, (h.out / name).string() + ".list"));
  h.t.check(listing.size() == 1 && listing[0].enc == "jpeg", name + " -list", "not one DCT image");

  const auto& desc = std::get<images::image_source_external>(id->image_source).external.image_jpeg_desc;
  // A file without a JPEG description is treated as not progressive.
  const bool progressive = desc && desc->image_jpeg_progressive;
  auto r = run({"pdfimages", "-j", *pdf, (h.out / name).string()}, (h.out / name).string() + ".j");
  const std::string extracted = (h.out / name).string() + "-000.jpg";
  // The exit status alone is not enough: pdfimages writes an image that is not DCT encoded under
  // another extension and still succeeds.
  if (r.status != 0 || !fs::exists(extracted)) return h.t.check(false, name + " -j", r.err);
  const std::string source = slurp(file.string()), got = slurp(extracted);
  if (!progressive && verbatim) {
    if (!h.cmp) {
      h.t.skip(name + " cmp", "cmp is not installed");
    } else {
      auto c = run({"cmp", file.string(), extracted}, extracted);
      h.t.check(c.status == 0, name + " cmp", c.out);
    }
  } else if (!progressive) {
    // Stripping only takes segments away, so the result may not be larger than the source either.
    h.t.check(!has_stripped_segments(got) && got.size() <= source.size(), name + " stripped",
              "application or comment segments left");
  } else {
    h.t.check(got != source, name + " recoded", "the progressive bytes went in unchanged");
  }
  // What came out decodes to what went in (recoding and stripping lose
  // nothing; CMYK keeps its Adobe segment and so its polarity).
  compare(h, name + " pixels", *want, decode_file(h.log.handle, extracted, true), false);
}

}  // namespace

int main(int argc, char** argv) {
  harness h;
  h.out = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "zelvar_pdf_images";
  // Clears the results of an earlier run, so that an old extracted image cannot stand in for one
  // that pdfimages failed to write. The directory given on the command line is deleted with all it
  // holds.
  fs::remove_all(h.out);
  fs::create_directories(h.out);
  // Recorded once for the whole run, since pdf_for() passes over the check silently when qpdf is
  // missing.
  if (!h.qpdf) h.t.skip("qpdf --check", "qpdf is not installed");

  if (auto suite = testdata_dir("pngsuite")) {
    std::vector<fs::path> files;
    // PngSuite names its deliberately broken files with a leading x; png_case() counts a refused
    // file as a failure, so they are left out.
    for (const auto& e : fs::directory_iterator(*suite))
      if (e.path().extension() == ".png" && !e.path().filename().string().starts_with("x")) files.push_back(e.path());
    // Directory iteration has no specified order; sorting makes runs comparable.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
      png_case(h, f, false);
      // The bit depth is part of a PngSuite name, as in basn0g16.png, so this picks the files for
      // the second run under PDF/A-1b.
      if (f.filename().string().find("16") != std::string::npos) png_case(h, f, true);
    }
  } else {
    h.t.skip("pngsuite", "conformance data not found: " + shared_dir() + "/testdata/pngsuite (set ZELVAR_SHARED_DIR)");
  }

  const fs::path go = "/usr/share/go-1.19/src/image/testdata";
  if (fs::exists(go)) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(go))
      if (e.path().extension() == ".jpeg" && e.path().string().find("truncated") == std::string::npos)
        files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
      jpeg_case(h, f, true);
      jpeg_case(h, f, false);
    }
  } else {
    h.t.skip("jpeg", "golang-1.19-src is not installed: no Go JPEG test files");
  }
  return h.t.finish("pdf_images");
}
