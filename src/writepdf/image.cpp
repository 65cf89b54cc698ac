/*
 * Turns images into PDF image XObjects and tells which of them bring transparency. Table images
 * are loaded by obtain and generated ones by from_internal; both then pass through write_image,
 * which checks the buffers and branches to the indexed, JPEG or plain pixel writer. Each of these
 * fills an image_dict_input for write_image_dict, which adds the mask and colour space before
 * write_image_stream emits the bytes. Objects are found by name in the writer, so references must
 * be registered under the names before writing. Load failures are logged and replaced by a
 * placeholder, while conversion failures also set the shared errors flag.
 */
#include "writepdf/image.h"

#include <cstdio>

#include "base/abort.h"
#include "image/expand_gray.h"
#include "image/jpeg.h"
#include "image/strip_jpeg.h"

namespace zelvar::writepdf::image {

namespace {

using im::image_color_components;
using conv_bool = color_conversion::color_conversion_bool;

// Applies to JPEG files for which no quality was requested; it takes effect when such a file had
// to be decoded to pixels.
constexpr int default_jpeg_quality = 92;

int component_count(image_color_components c) {
  switch (c) {
    case image_color_components::image_color_components_gray: return 1;
    case image_color_components::image_color_components_cmyk: return 4;
    case image_color_components::image_color_components_rgb: return 3;
  }
  return 3;
}

// A JPEG buffer counts as 8 bits too, so code that derives a length from this must rule JPEG out
// first.
int bits_of(const im::image_buffer& b) {
  if (std::holds_alternative<im::image_buffer_1_bit>(b)) return 1;
  if (std::holds_alternative<im::image_buffer_16_bit_be>(b)) return 16;
  return 8;
}

// For a JPEG buffer these are the encoded bytes, not samples. The reference is valid as long as
// the buffer is.
const bytes::bytes& data_of(const im::image_buffer& b) {
  return std::visit([](const auto& x) -> const bytes::bytes& { return x.data; }, b);
}

// Wraps transformed samples, whose depth is 8 or 16; a one-bit buffer is never made here.
im::image_buffer same_kind(int bits, bytes::bytes data) {
  if (bits == 16) return im::image_buffer_16_bit_be{std::move(data)};
  return im::image_buffer_8_bit{std::move(data)};
}

// The stand-in for an image that cannot be had: one black gray pixel.
im::image placeholder() {
  im::image p;
  p.image_info.image_width = 1;
  p.image_info.image_height = 1;
  p.image_info.image_color_components = image_color_components::image_color_components_gray;
  p.image_info.image_depth = im::image_depth::depth_8bit;
  im::image_data_normal d;
  // The string is built with a length because a zero byte in a C string literal would end it and
  // leave an empty buffer.
  d.image_data_buffer = im::image_buffer_8_bit{bytes::from_string(std::string(1, '\0'))};
  p.image_data = std::move(d);
  return p;
}

// Whether every buffer of the image holds exactly the bytes its size asks
// for; a short buffer would become a short stream and a long one hides a
// decoding fault, so neither is written.
bool buffers_match(const im::image& img) {
  const int w = img.image_info.image_width, h = img.image_info.image_height;
  auto fits = [&](const im::image_buffer& b, int components) {
    // The length of encoded data says nothing about the pixel count, so JPEG passes unchecked.
    if (std::holds_alternative<im::image_buffer_jpeg>(b)) return true;
    const auto want = expected_buffer_length(b, w, h, components);
    return want && *want == data_of(b).length();
  };
  if (const auto* ix = std::get_if<im::image_data_indexed>(&img.image_data)) {
    if (std::holds_alternative<im::image_buffer_jpeg>(ix->indices))
      throw abort::program_error("JPEG buffer for indexed image");
    const auto colours = ix->indexed.image_indexed_colors;
    // Indices take one component per pixel. The palette is RGB here, three bytes an entry, so 16
    // colours need 48 bytes; a longer palette passes because write_image_dict cuts it to size.
    return fits(ix->indices, 1) && colours >= 1 && colours <= 256 &&
           ix->indexed.image_indexed_palette.length() >= colours * 3;
  }
  const auto& n = std::get<im::image_data_normal>(img.image_data);
  if (!fits(n.image_data_buffer, component_count(img.image_info.image_color_components))) return false;
  // The alpha plane has one component per pixel at the image's own size, and must be raw samples
  // rather than JPEG.
  return !n.image_data_alpha || (!std::holds_alternative<im::image_buffer_jpeg>(*n.image_data_alpha) &&
                                 fits(*n.image_data_alpha, 1));
}

lcms::mem_order order_of(image_color_components c, int bits) {
  using lcms::mem_order;
  const bool wide = bits == 16;
  switch (c) {
    case image_color_components::image_color_components_gray:
      return wide ? mem_order::mem_order_gray_16be : mem_order::mem_order_gray_8;
    case image_color_components::image_color_components_cmyk:
      return wide ? mem_order::mem_order_cmyk_16be : mem_order::mem_order_cmyk_8;
    case image_color_components::image_color_components_rgb: break;
  }
  return wide ? mem_order::mem_order_rgb_16be : mem_order::mem_order_rgb_8;
}

// Any transform other than the gray and CMYK ones counts as having an RGB destination.
image_color_components destination_model(const colorconv::colorconv& cc) {
  if (std::holds_alternative<colorconv::to_gray>(cc.colorconv_transforms))
    return image_color_components::image_color_components_gray;
  if (std::holds_alternative<colorconv::to_cmyk>(cc.colorconv_transforms))
    return image_color_components::image_color_components_cmyk;
  return image_color_components::image_color_components_rgb;
}

// Whether a filter function can make pixels transparent: a blur that
// spreads, any shadow, an opacity below one.
bool makes_transparency(const css::filter_props::filter_func& f) {
  if (const auto* b = std::get_if<css::filter_props::blur>(&f)) return b->radius > 0;
  if (std::holds_alternative<css::filter_props::drop_shadow>(f)) return true;
  if (const auto* o = std::get_if<css::filter_props::opacity>(&f)) return o->amount < 1;
  return false;
}

// What the pipeline carries for one image. The quality may be just the default, so
// requested_recompression separately records that recompression was asked for; that flag is what
// permits comparing the result with the original file.
struct source_image {
  im::image image;
  std::optional<im::image_external> external;  // when it came from a file
  bool strip = false;
  std::optional<int> quality;  // recompression asked for
  bool requested_recompression = false;
};

log::log_context context_of(const source_image& s) {
  if (s.external) return im::file_context(s.external->image_url);
  return log::internal{};
}

// Raw RGBA bytes are converted to an image, and a failure is logged and gives the placeholder; a
// ready image is copied as it is. The quality stays unset, so these pixels are not compressed to
// JPEG later.
source_image from_internal(const image_context& c, const im::image_info& info, const images::image_internal& px) {
  source_image s;
  if (const auto* rgba = std::get_if<images::rgba_bytes>(&px)) {
    auto made = im::image_from_rgba_bytes(info, rgba->data);
    if (!made) {
      log::error(c.g, log::internal{}, "unable to convert image: " + made.message());
      s.image = placeholder();
    } else {
      s.image = std::move(*made);
    }
  } else {
    s.image = std::get<im::image>(px);
  }
  return s;
}

source_image obtain(const image_context& c, const images::image_id& id, bool filtered, bool converting) {
  if (const auto* internal = std::get_if<images::image_source_internal>(&id.image_source))
    return from_internal(c, id.image_info, internal->internal);
  const auto& ext = std::get<images::image_source_external>(id.image_source);
  source_image s;
  s.external = ext.external;
  s.strip = ext.transform.image_strip_jpeg;
  if (const auto* r = std::get_if<images::resample_compress_jpeg>(&ext.transform.image_resample)) {
    s.quality = r->quality;
    s.requested_recompression = true;
  } else if (ext.external.image_format == resource::image_format::jpeg) {
    // If this JPEG is decoded below, it is encoded again at the default quality instead of growing
    // into raw pixels. If it is not decoded, write_jpeg passes it on and ignores the quality.
    s.quality = default_jpeg_quality;
  }
  // JPEG bytes can be passed through unless something needs the pixels: a filter, a recompression
  // or a colour conversion.
  const bool decode = filtered || s.requested_recompression || converting;
  auto loaded = im::load_image_data(c.g, c.l, ext.external, decode, ext.transform.image_get_icc_profile);
  if (!resource::loader::is_ok(loaded)) {
    // Logging comes before the reset below, because the context takes the file from s.external.
    log::error(c.g, context_of(s), std::get<resource::loader::load_error>(loaded).message);
    s.image = placeholder();
    // The placeholder has no file behind it. Dropping the file and the quality keeps it from being
    // compressed or compared with an original.
    s.external.reset();
    s.quality.reset();
    return s;
  }
  s.image = std::move(std::get<im::image>(loaded));
  return s;
}

soft_mask mask_of(const im::image_info& info, const im::image_buffer& alpha) {
  return {info.image_width, info.image_height, alpha};
}

// A mask supplied by the caller has its own width and height, which need not equal the image's. A
// record without alpha data counts as no mask.
std::optional<soft_mask> given_mask(const std::optional<im::image_smask>& s) {
  if (!s || !s->image_smask_alpha) return std::nullopt;
  const auto& a = *s->image_smask_alpha;
  return soft_mask{static_cast<int>(s->image_smask_width), static_cast<int>(s->image_smask_height),
                   im::image_buffer_8_bit{bytes::from_string(std::string_view(reinterpret_cast<const char*>(a.data()),
                                                                              a.size()))}};
}

void write_indexed(const image_context& c, source_image& s, const im::image_data_indexed& ix, bool converting,
                   const std::optional<soft_mask>& given, pdf::ref r, colorspace::colorspace_map& m,
                   pdf::pdf_writer& w) {
  // JPEG is lossy, and an altered index would select an unrelated colour. The request is therefore
  // only warned about, and the indices are written as they are.
  if (s.quality) log::warning(c.g, context_of(s), "cannot compress indexed image data to JPEG");
  image_dict_input in;
  in.ref = r;
  in.width = s.image.image_info.image_width;
  in.height = s.image.image_info.image_height;
  in.components = s.image.image_info.image_color_components;
  in.buffer = ix.indices;
  in.smask = given;
  in.indexed = ix.indexed;
  if (converting) {
    if (in.components != image_color_components::image_color_components_rgb)
      throw abort::program_error("non-RGB indexed color not supported");
    // Converting the palette recolours the whole image without touching its indices. The palette
    // comes in as RGB triples and leaves with the destination's component count.
    in.indexed->image_indexed_palette =
        colorconv::convert_palette(*c.conversion, ix.indexed.image_indexed_colors, ix.indexed.image_indexed_palette);
    // Must follow the converted palette: write_image_dict multiplies the colour count by this
    // model's components to find the palette's length. With 16 colours, RGB takes 48 bytes and
    // CMYK 64.
    in.components = destination_model(*c.conversion);
    in.converted = &*c.conversion;
  }
  write_image_dict(c, in, m, w);
}

// The encoded data goes out without being decoded, together with its own polarity, profile and
// strip setting. The quality in the source is not used on this path.
void write_jpeg(const image_context& c, source_image& s, const im::image_data_normal& d,
                const std::optional<soft_mask>& given, pdf::ref r, colorspace::colorspace_map& m, pdf::pdf_writer& w) {
  image_dict_input in;
  in.ref = r;
  in.width = s.image.image_info.image_width;
  in.height = s.image.image_info.image_height;
  in.components = s.image.image_info.image_color_components;
  in.inverted = d.image_data_polarity == im::image_polarity::image_polarity_inverted;
  in.buffer = d.image_data_buffer;
  in.strip_jpeg = s.strip;
  in.icc_profile = d.image_data_icc_profile;
  const bool progressive =
      s.external && s.external->image_jpeg_desc && s.external->image_jpeg_desc->image_jpeg_progressive;
  if (progressive) {
    log::debug(c.g, "recoding progressive JPEG");
    if (auto recoded = im::jpeg::recode_progressive_jpeg(data_of(d.image_data_buffer))) {
      // The recoded data replaces the file's bytes, so the strip setting meant for the file is
      // switched off. When recoding fails the error is logged and the original bytes stay in
      // place.
      in.buffer = im::image_buffer_jpeg{std::move(*recoded)};
      in.strip_jpeg = false;
    } else {
      log::error(c.g, context_of(s), "error recoding JPEG");
    }
  }
  in.smask = given;
  // A mask given by the caller wins over the image's own alpha; the two are not combined.
  if (!in.smask && d.image_data_alpha) in.smask = mask_of(s.image.image_info, *d.image_data_alpha);
  write_image_dict(c, in, m, w);
}

// The steps build on each other: colour conversion first, then JPEG compression of whatever pixels
// result, then the mask. A failure in either of the first two leaves in.buffer as it was, so an
// image is still written.
void write_normal(const image_context& c, source_image& s, const im::image_data_normal& d, bool converting,
                  bool compare_original, const std::optional<soft_mask>& given, colorconv_errors& errors, pdf::ref r,
                  colorspace::colorspace_map& m, pdf::pdf_writer& w) {
  const auto& info = s.image.image_info;
  image_dict_input in;
  in.ref = r;
  in.width = info.image_width;
  in.height = info.image_height;
  in.components = info.image_color_components;
  in.inverted = d.image_data_polarity == im::image_polarity::image_polarity_inverted;
  in.buffer = d.image_data_buffer;
  in.icc_profile = d.image_data_icc_profile;
  const int bits = bits_of(d.image_data_buffer);
  const auto& profile = w.profile;

  if (converting && bits != 1) {
    const auto& cc = *c.conversion;
    // Conversion keeps 16 bits only where the source has them and the profile, if there is one,
    // allows them; otherwise the transform itself produces 8 bits.
    const int out_bits = bits == 16 && (!profile || pdf::profile::allows_16bit_images(*profile)) ? 16 : 8;
    const image_color_components dest = destination_model(cc);
    // Whether the samples could stand in the destination unconverted: gray suits every
    // destination, RGB only an RGB one and CMYK only a CMYK one.
    const bool suits = dest == image_color_components::image_color_components_cmyk
                           ? in.components != image_color_components::image_color_components_rgb
                       : dest == image_color_components::image_color_components_rgb
                           ? in.components != image_color_components::image_color_components_cmyk
                           : in.components == image_color_components::image_color_components_gray;
    // Under PDF/X-1a, when conversion is on just because the profile requires it, an image that
    // suits and has no ICC profile keeps its numbers. An untagged CMYK image for a CMYK
    // destination is thus not altered by a pass through a transform.
    const bool skip = profile && pdf::profile::is_pdfx_1a(*profile) && !in.icc_profile &&
                      cc.colorconv_option == colorconv::colorconv_option::colorconv_opt_required_for_profile && suits;
    if (!skip) {
      auto t = make_color_transform(c.g, c.l, c.cache, cc, {in.components, bits, d.image_data_polarity, in.icc_profile},
                                    out_bits);
      auto fail = [&](const std::string& message) {
        log::error(c.g, context_of(s), "cannot convert color: " + message);
        // The flag is shared by all images of the run and is only ever set here, so one failure
        // remains visible to the caller after later successes.
        errors = colorconv_errors::some_colorconv_errors;
      };
      if (const auto* e = std::get_if<transform_error>(&t)) {
        fail(e->message);
      } else if (const auto* ok = std::get_if<transform_ok>(&t)) {
        // A result of transform_not_required matches neither branch, so the samples and their
        // description stay unchanged.
        bytes::bytes pixels = data_of(d.image_data_buffer);
        bool widened = true;
        // Unmanaged gray must be widened before the transform runs, because the transform was
        // built to read the destination's component layout, not one gray sample per pixel.
        if (ok->expand) {
          auto expanded = ok->expand->components == image_color_components::image_color_components_cmyk
                              ? ::zelvar::expand_gray::gray_to_cmyk(bits, in.width, in.height, pixels)
                              : ::zelvar::expand_gray::gray_to_rgb(bits, in.width, in.height, pixels);
          if (!expanded) {
            fail(expanded.message());
            widened = false;
          } else {
            pixels = std::move(*expanded);
          }
        }
        if (widened) {
          // The product is taken in 64 bits, as width times height can exceed an int.
          const std::int64_t count = std::int64_t(in.width) * in.height;
          in.buffer = same_kind(out_bits, lcms::transform_pixels(ok->transform, pixels.data(), count));
          in.components = dest;
          in.inverted = false;
          in.icc_profile.reset();
          // Tells base_space to name the conversion's colour space; the source's profile no longer
          // describes these samples.
          in.converted = &cc;
        }
      }
    }
  }

  // Compression sees the converted buffer, so the component count and depth are read from in and
  // not from the source image.
  if (s.quality) {
    const int out_bits = bits_of(in.buffer);
    auto jpeg = im::jpeg::compress_pixels_to_jpeg(in.width, in.height, component_count(in.components), out_bits,
                                                  std::holds_alternative<im::dpi_value>(info.image_dpi) ? std::optional<im::dpi>(info.image_dpi) : std::nullopt, *s.quality,
                                                  data_of(in.buffer));
    if (!jpeg) {
      // Failing to compress is not fatal: the raw samples are still in in.buffer and are written
      // instead.
      log::warning(c.g, context_of(s), jpeg.message());
    } else {
      in.buffer = im::image_buffer_jpeg{*jpeg};
      // A file asked to be recompressed keeps its own bytes when they are
      // strictly smaller than the result.
      if (compare_original) {
        // The file is loaded a second time without decoding to get its encoded bytes.
        // Dereferencing s.external is valid because compare_original requires it to be set.
        auto again = im::load_image_data(c.g, c.l, *s.external, false, im::get_icc_profile::get_icc_profile);
        if (resource::loader::is_ok(again)) {
          const auto& original = std::get<im::image>(again);
          const auto* od = std::get_if<im::image_data_normal>(&original.image_data);
          const auto* oj = od ? std::get_if<im::image_buffer_jpeg>(&od->image_data_buffer) : nullptr;
          if (oj) {
            std::int64_t size = oj->data.length();
            // Sizes are compared as they would be written. A file of 50000 bytes that strips to
            // 47000 beats a result of 48000, but without stripping the result is kept.
            if (s.strip)
              if (auto stripped = strip_jpeg::stripped_jpeg_length(oj->data)) size = *stripped;
            if (size < jpeg->length()) {
              in.buffer = *oj;
              // The strip setting, polarity and profile have to change along with the buffer,
              // since they describe the original file and not the recompressed pixels.
              in.strip_jpeg = s.strip;
              in.inverted = od->image_data_polarity == im::image_polarity::image_polarity_inverted;
              in.icc_profile = od->image_data_icc_profile;
            }
          }
        }
      }
    }
  }
  in.smask = given;
  if (!in.smask && d.image_data_alpha) in.smask = mask_of(info, *d.image_data_alpha);
  write_image_dict(c, in, m, w);
}

// The pipeline for one image whose pixels are at hand.
void write_image(const image_context& c, source_image s, const std::optional<filter::direct_image_filter>& filter,
                 conv_bool flag, const std::optional<im::image_smask>& given_smask, colorconv_errors& errors,
                 pdf::ref r, colorspace::colorspace_map& m, pdf::pdf_writer& w) {
  // Conversion needs both a configured conversion and the image's own flag; the flag alone does
  // nothing.
  const bool converting = c.conversion && flag == conv_bool::color_conversion_on;
  // This check runs before any writer reads the pixels, since they derive pixel counts from width
  // and height rather than from the buffer's length.
  if (!buffers_match(s.image)) {
    log::error(c.g, context_of(s), "image data does not match the image's size");
    // The whole source is replaced, so no quality, strip setting or file from the rejected image
    // reaches the placeholder.
    s = source_image{placeholder(), std::nullopt, false, std::nullopt, false};
  }
  // The pixel filters are computed by the filter effects, which are not
  // part of this program yet.
  if (filter) log::warning(c.g, context_of(s), "unable to filter image: filter effects are not built yet");
  const bool progressive =
      s.external && s.external->image_jpeg_desc && s.external->image_jpeg_desc->image_jpeg_progressive;
  // The original may replace the recompressed result only where neither a filter nor a conversion
  // was asked for, as those make its pixels differ. A progressive file is excluded too.
  const bool compare_original = s.external && s.external->image_jpeg_desc && !filter && !converting && !progressive &&
                                s.requested_recompression;
  const auto given = given_mask(given_smask);
  if (const auto* ix = std::get_if<im::image_data_indexed>(&s.image.image_data)) {
    write_indexed(c, s, *ix, converting, given, r, m, w);
    return;
  }
  const auto& d = std::get<im::image_data_normal>(s.image.image_data);
  if (std::holds_alternative<im::image_buffer_jpeg>(d.image_data_buffer))
    write_jpeg(c, s, d, given, r, m, w);
  else
    write_normal(c, s, d, converting, compare_original, given, errors, r, m, w);
}

// Sources are tried in order: the space of a conversion already done, the image's own ICC profile,
// a mapping registered for the device space, then the plain device space. A profile that yields no
// reference falls through to the next choice, and an indexed image's profile is not consulted.
pdf::object base_space(const image_context& c, const image_dict_input& in, colorspace::colorspace_map& m,
                       pdf::pdf_writer& w) {
  using namespace pdf::color;
  if (in.converted) return colorspace::conversion_colorspace_object(*in.converted);
  const int n = component_count(in.components);
  if (in.icc_profile && !in.indexed)
    if (auto r = colorspace::image_icc_colorspace_ref(c.g, n, *in.icc_profile, m, w))
      return colorspace_object(icc_based{*r});
  using space = pdf::color::colorspace;
  const space device = in.components == image_color_components::image_color_components_gray   ? space{device_gray{}}
                       : in.components == image_color_components::image_color_components_cmyk ? space{device_cmyk{}}
                                                                                              : space{device_rgb{}};
  if (auto r = colorspace::map_device_colorspace(c.g, c.l, c.dc, c.cache, device, false, m, w))
    return colorspace_object(icc_based{*r});
  return colorspace_object(device);
}

// Each pair maps the lowest sample to 1 and the highest to 0, which inverts that component; CMYK
// needs four such pairs.
pdf::array ones_and_zeros(int n) {
  pdf::array a;
  for (int i = 0; i < n; ++i) {
    a.push_back(pdf::int_obj(1));
    a.push_back(pdf::int_obj(0));
  }
  return a;
}

}  // namespace

// The counter starts at 0 and is raised before use, so a prefix of X yields X1 first.
image_xobjects new_image_xobjects(std::string prefix) { return image_xobjects{std::move(prefix), 0, {}}; }

// One image with the same filter and conversion setting is entered once and shares its name on
// every use. A different filter or setting makes a different key, and so a separate object.
std::string add_image_xobject(const images::image_id& id, const std::optional<filter::direct_image_filter>& filter,
                              conv_bool conversion, image_xobjects& table) {
  image_xobject_key key{id.image_num, filter, conversion};
  if (auto it = table.map_by_key.find(key); it != table.map_by_key.end()) return it->second.id.name;
  std::string name = table.name_prefix + std::to_string(++table.name_counter);
  table.map_by_key.emplace(std::move(key), image_xobject_info{gir::image_xobject_id{name}, id});
  return name;
}

void write_image_xobjects(const image_context& c, const image_xobjects& table, colorspace::colorspace_map& m,
                          colorconv_errors& errors, pdf::pdf_writer& w) {
  for (const auto& [key, info] : table.map_by_key) {
    const auto r = pdf::search_named_ref(w, info.id.name);
    // An image whose name has no reference in the writer is skipped before it is loaded, so unused
    // images cost no file access.
    if (!r) continue;
    const bool converting = c.conversion && key.conversion == conv_bool::color_conversion_on;
    // The filter and conversion are told to obtain up front, because they decide whether a JPEG
    // has to be decoded.
    write_image(c, obtain(c, info.image, key.filter.has_value(), converting), key.filter, key.conversion,
                std::nullopt, errors, *r, m, w);
  }
}

// These images already hold their pixels, so there is nothing to load and no filter applies.
// Unlike table images they can bring a separate soft mask.
void write_generated_images(const image_context& c, const std::vector<generated_image>& images,
                            colorspace::colorspace_map& m, colorconv_errors& errors, pdf::pdf_writer& w) {
  for (const auto& g : images) {
    const auto r = pdf::search_named_ref(w, g.name);
    if (!r) continue;
    write_image(c, from_internal(c, g.info, g.pixels), std::nullopt, g.conversion, g.smask, errors, *r, m, w);
  }
}

std::vector<std::string> generated_image_ids(const std::vector<generated_image>& images) {
  std::vector<std::string> out;
  out.reserve(images.size());
  for (const auto& g : images) out.push_back(g.name);
  return out;
}

// Picks the profile that describes the input, then builds a transform from it to the destination.
// An embedded description wins over defaults for the colour model. When the result has expand set,
// the caller must widen the gray samples before applying the transform.
maybe_color_transform make_color_transform(const log::log& g, const resource::loader::loader& l,
                                           const icc_cache::icc_cache& cache, const colorconv::colorconv& cc,
                                           const color_transform_input& in, int output_bits) {
  const image_color_components dest = destination_model(cc);
  const bool gray = in.color_components == image_color_components::image_color_components_gray;
  lcms::profile input;
  std::optional<image::expand_gray> expand;
  image_color_components input_model = in.color_components;
  // PNG chromaticities and gamma are turned into an RGB profile of their own; if that fails, an
  // error is returned rather than a guess at another profile.
  if (const auto* chrm = in.icc_profile ? std::get_if<im::png_chrm>(&*in.icc_profile) : nullptr) {
    auto p = lcms::create_rgb_profile(chrm->white_x, chrm->white_y, chrm->red_x, chrm->red_y, chrm->green_x,
                                      chrm->green_y, chrm->blue_x, chrm->blue_y, chrm->gamma);
    if (!p) return transform_error{"could not create ICC profile from PNG cHRM chunk"};
    input = *p;
  } else if (const auto* data = in.icc_profile ? std::get_if<im::icc_profile_data>(&*in.icc_profile) : nullptr) {
    auto p = lcms::open_profile_from_memory(data->image_icc_profile_bytes);
    if (!p) return transform_error{"lcms failed to open ICC profile"};
    input = *p;
  } else if (in.icc_profile || in.color_components == image_color_components::image_color_components_rgb) {
    // Reached by RGB without a profile and by a profile value that is neither PNG chromaticities
    // nor ICC data; both are read as sRGB.
    auto p = icc_cache::srgb_profile(cache);
    if (!p) return transform_error{p.message()};
    input = *p;
  } else if (in.color_components == image_color_components::image_color_components_cmyk) {
    auto p = icc_cache::cmyk_profile(g, l, cache);
    if (!p) return transform_error{p.message()};
    input = p->profile;
  } else if (gray) {
    // Unmanaged gray is the destination's own gray: widened when the
    // destination has more components, else left alone.
    if (dest == image_color_components::image_color_components_gray) return transform_not_required{};
    expand = image::expand_gray{dest, in.bits_per_component};
    // After widening, the samples are already in the destination's terms, so its profile serves as
    // the input too, and the input layout must follow the destination's model.
    input = cc.colorconv_dest_profile;
    input_model = dest;
  }
  const auto [intent, flags] = colorconv::rendering_intent_to_lcms(cc.colorconv_rendering_intent);
  auto t = lcms::create_transform(input, order_of(input_model, in.bits_per_component),
                                  !expand && in.polarity == im::image_polarity::image_polarity_inverted,
                                  cc.colorconv_dest_profile, order_of(dest, output_bits), intent, flags);
  if (!t) return transform_error{"could not create color transform"};
  return transform_ok{*t, expand};
}

// Rows are padded to whole bytes: one-bit gray 10 pixels wide takes 2 bytes a row, so 3 rows take
// 6, while 16-bit RGB of that width takes 60 a row. Negative sizes and a component count below 1
// give no length.
std::optional<std::int64_t> expected_buffer_length(const im::image_buffer& b, int width, int height, int components) {
  if (width < 0 || height < 0 || components < 1) return std::nullopt;
  const std::int64_t samples = std::int64_t(width) * components;
  std::int64_t row = 0;
  switch (bits_of(b)) {
    case 1: row = (samples + 7) / 8; break;
    case 16: row = samples * 2; break;
    default: row = samples; break;
  }
  // Dividing the limit tests for overflow without performing the multiplication; the height test
  // in front avoids a division by zero.
  if (height != 0 && row > bytes::max_length / height) return std::nullopt;
  return row * height;
}

// Reads big-endian pairs and writes one byte for each, gathered in a chunk so that the buffer is
// not called for every sample. An odd last byte is ignored.
void write_16bit_as_8bit(std::string_view samples, pdf::buffer_t& out) {
  char chunk[4096];
  std::size_t n = 0;
  for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
    const unsigned v = (unsigned(std::uint8_t(samples[i])) << 8) | std::uint8_t(samples[i + 1]);
    // Scales to the nearest value instead of dropping the low byte: 65535 gives 255 and 32768
    // gives 128, while 129 rounds up to 1 where its high byte alone would be 0. The largest
    // product, 65535 times 255, fits in 32 bits.
    chunk[n++] = static_cast<char>((v * 255 + 32767) / 65535);
    if (n == sizeof chunk) {
      bulkio::throw_on_error(out.write(chunk, n), "error writing to buffer");
      n = 0;
    }
  }
  // Writes the remainder, as the loop flushes full chunks only.
  if (n) bulkio::throw_on_error(out.write(chunk, n), "error writing to buffer");
}

void write_image_stream(bool compress, pdf::ref r, int width, int height, const pdf::object& space, pdf::dict extra,
                        const im::image_buffer& buffer, bool strip_jpeg, pdf::pdf_writer& w) {
  const bool jpeg = std::holds_alternative<im::image_buffer_jpeg>(buffer);
  const bool wide = std::holds_alternative<im::image_buffer_16_bit_be>(buffer);
  // Profiles that forbid 16-bit images get the samples narrowed while the stream is written;
  // BitsPerComponent below must agree with that.
  const bool reduce = wide && w.profile && !pdf::profile::allows_16bit_images(*w.profile);
  const int bpc = jpeg || reduce ? 8 : bits_of(buffer);
  pdf::dict d{{pdf::name{"Type"}, pdf::name_obj("XObject")},
              {pdf::name{"Subtype"}, pdf::name_obj("Image")},
              {pdf::name{"Width"}, pdf::int_obj(width)},
              {pdf::name{"Height"}, pdf::int_obj(height)},
              {pdf::name{"BitsPerComponent"}, pdf::int_obj(bpc)},
              {pdf::name{"ColorSpace"}, space}};
  // The entries are moved out one by one, which is possible because extra was taken by value.
  for (auto& e : extra) d.push_back(std::move(e));
  // Uncompressed documents still never carry raw image bytes.
  const pdf::stream_filter filter = jpeg       ? pdf::stream_filter::dctdecode
                                    : compress ? pdf::stream_filter::deflate
                                               : pdf::stream_filter::ascii_hex;
  const bytes::bytes& data = data_of(buffer);
  if (reduce) {
    // The lambda refers to data, which belongs to the caller's buffer, so no narrowed copy of the
    // whole image is held in memory.
    pdf::write_stream_pred(w, r, [&](pdf::buffer_t& out) { write_16bit_as_8bit(data.view(), out); },
                           pdf::stream_header{filter, std::nullopt, std::move(d)});
  } else if (jpeg && strip_jpeg) {
    pdf::write_stream_pred(
        w, r,
        [&](pdf::buffer_t& out) {
          // A file whose segments cannot be walked goes in whole, not cut.
          if (!strip_jpeg::stripped_jpeg_length(data)) {
            bulkio::throw_on_error(out.write(data.view().data(), data.view().size()), "error writing to buffer");
          } else if (!strip_jpeg::write_stripped_jpeg(data, out)) {
            // The length test has just shown that the segments can be walked, so a failure at this
            // point is treated as a failed write.
            throw abort::program_error("error writing to buffer");
          }
        },
        pdf::stream_header{filter, std::nullopt, std::move(d)});
  } else {
    pdf::write_stream_object(w, r, filter, std::move(d), data.view());
  }
}

// The mask is written first as an image of its own, because the main image's dictionary must refer
// to it. The colour space is settled next, and the main stream goes out last with all extra
// entries.
void write_image_dict(const image_context& c, const image_dict_input& in, colorspace::colorspace_map& m,
                      pdf::pdf_writer& w) {
  pdf::dict extra;
  // An indexed image has one index per sample, so a Decode array counted by colour components
  // would not fit it.
  if (in.inverted && !in.indexed) extra.emplace_back(pdf::name{"Decode"}, ones_and_zeros(component_count(in.components)));
  if (in.smask) {
    if (pdf::must_strip_transparency(w)) {
      // The image is still written, without its mask, and the writer is told that transparency was
      // dropped.
      pdf::note_stripped_image_transparency(w);
    } else {
      const pdf::ref mask = pdf::new_ref(w);
      write_image_stream(c.compress, mask, in.smask->width, in.smask->height, pdf::name_obj("DeviceGray"), {},
                         in.smask->alpha, false, w);
      extra.emplace_back(pdf::name{"SMask"}, mask);
    }
  }
  pdf::object space = base_space(c, in, m, w);
  if (in.indexed) {
    const auto& ix = *in.indexed;
    const int n = component_count(in.components);
    // The table must hold exactly colours times components bytes, so a longer palette is cut. With
    // 16 RGB colours that is 48 bytes, and the highest index written below is 15.
    const std::string_view palette = ix.image_indexed_palette.view().substr(0, std::size_t(ix.image_indexed_colors) * n);
    space = pdf::array{pdf::name_obj("Indexed"), std::move(space), pdf::int_obj(ix.image_indexed_colors - 1),
                       pdf::hex_obj(palette)};
    // Mask takes a range of sample values to leave unpainted; equal ends pick out a single index.
    if (ix.image_indexed_mask)
      extra.emplace_back(pdf::name{"Mask"}, pdf::array{pdf::int_obj(*ix.image_indexed_mask),
                                                       pdf::int_obj(*ix.image_indexed_mask)});
  }
  write_image_stream(c.compress, in.ref, in.width, in.height, space, std::move(extra), in.buffer, in.strip_jpeg, w);
}

// Alpha or a soft mask is enough for a generated image. An image from the table counts when it has
// alpha or when its filter list holds at least one function that can make pixels transparent.
bool image_xobject_has_transparency(const gir::image_xobject& x) {
  if (const auto* g = std::get_if<gir::from_generated_image>(&x)) return g->info.image_has_alpha || g->smask.has_value();
  const auto& f = std::get<gir::from_image_id>(x);
  if (f.image.image_info.image_has_alpha) return true;
  if (!f.direct_filter) return false;
  for (const auto& fn : f.direct_filter->funcs)
    if (makes_transparency(fn)) return true;
  return false;
}

bool any_generated_image_has_transparency(const std::vector<generated_image>& images) {
  for (const auto& g : images)
    if (g.info.image_has_alpha || g.smask) return true;
  return false;
}

// Entries whose names are not in the used set are ignored, so an image that was registered but not
// drawn does not count. The filter comes from the key, since one image may be entered with several
// filters.
bool any_used_image_has_transparency(const image_xobjects& table, const std::set<std::string>& used) {
  for (const auto& [key, info] : table.map_by_key)
    if (used.contains(info.id.name) &&
        image_xobject_has_transparency(gir::from_image_id{info.image, key.filter, key.conversion}))
      return true;
  return false;
}

}  // namespace zelvar::writepdf::image
