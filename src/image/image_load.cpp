// Choosing an image's format and handing it to the format's reader.
#include <algorithm>
#include <string>

#include "base/io_error.h"
#include "image/avif.h"
#include "image/gif.h"
#include "image/image.h"
#include "image/jpeg.h"
#include "image/png.h"
#include "image/tiff.h"
#include "image/webp.h"
#include "resource/mime.h"

namespace zelvar::image {

namespace {

using resource::image_format;

constexpr const char* svg_not_built = "could not load SVG image: SVG images need styling and SVG, not built yet";

// Clears the state first, because seekg does nothing on a stream whose fail bit is set, as it is
// after a reader runs off the end. In-memory input has no position to reset.
void rewind(const input& in) {
  if (auto* const* s = std::get_if<std::istream*>(&in)) {
    (*s)->clear();
    (*s)->seekg(0);
  }
}

// The text after the last "." of a web URL or a file path; nothing for
// other locators.
std::optional<std::string> extension_of(const resource::locator::locator& loc) {
  std::string text;
  if (const auto* web = std::get_if<resource::locator::web>(&loc.locator_url)) text = web->url;
  else if (const auto* file = std::get_if<resource::locator::file>(&loc.locator_url)) text = file->path.text;
  else return std::nullopt;
  // Takes the last dot: "scan.old.png" gives "png". A text ending in a dot gives an empty
  // extension, not an absent one.
  const auto dot = text.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  return text.substr(dot + 1);
}

// Plain XML is treated as SVG, so both are refused before any bitmap reader runs.
bool is_svg_or_xml(const resource::resource_category& c) {
  return std::holds_alternative<resource::category::svg>(c) || std::holds_alternative<resource::category::xml>(c);
}

// Tries exactly one format. On success the result also records the locator and format, which is
// what decode_image later uses to pick the matching reader without guessing again.
result<image_res> header_of(const log::log& g, const resource::locator::locator& loc, const input& in,
                            get_icc_profile icc, image_format f) {
  image_res res;
  res.external.image_url = loc;
  res.external.image_format = f;
  // Adapts the readers that yield only an image_info; JPEG is handled apart because its reader
  // yields a full description.
  auto take = [&](result<image_info> info) -> result<image_res> {
    if (!info) return info.err();
    res.info = *info;
    return res;
  };
  switch (f) {
    case image_format::png: return take(png::read_png_header(in));
    case image_format::gif: return take(gif::read_gif_header(in));
    case image_format::tiff:
      tiff::report_library(g);
      return take(tiff::read_tiff_header(in));
    case image_format::webp: return take(webp::read_webp_header(in));
    case image_format::avif:
      avif::report_library(g);
      return take(avif::read_avif_header(in));
    case image_format::jpeg: {
      auto desc = jpeg::read_jpeg_header(g, loc, in, icc);
      if (!desc) return desc.err();
      res.info = desc->image_jpeg_info;
      // decode_image refuses a JPEG without this description, so it has to travel with the result.
      res.external.image_jpeg_desc = *desc;
      return res;
    }
  }
  // Reached only by a value outside the enumerators handled above.
  return make_error("Unknown image format");
}

// Turns a plain result into the loader's result type; an error keeps its message and is marked as
// having no actual path.
template <class T>
resource::loader::resource_result<T> with_no_origin(result<T> r) {
  if (r) return std::move(*r);
  return resource::loader::load_error{r.message(), resource::loader::no_actual_path{}};
}

}  // namespace

// The first format whose header reads successfully wins, so the order of formats matters. Errors
// from the individual readers are dropped, and if none succeeds the caller gets one general
// message.
result<image_res> read_image_header(const log::log& g, const resource::locator::locator& loc, const input& in,
                                    get_icc_profile icc, bool sniff_svg, const std::vector<image_format>& formats) {
  for (image_format f : formats) {
    auto res = header_of(g, loc, in, icc, f);
    if (res) return res;
    // A failed reader may have consumed part of the stream; the next one, or the SVG search below,
    // has to start from the beginning.
    rewind(in);
  }
  if (sniff_svg) {
    // Only the start matters: an SVG document would have been recognised
    // here, but it cannot be loaded yet.
    auto data = input_bytes(in);
    // The tag must lie wholly within the first 4096 bytes: one starting at offset 4092 is found,
    // one at 4093 is not.
    if (data && data->view().substr(0, 4096).find("<svg") != std::string_view::npos) return make_error(svg_not_built);
  }
  return make_error("Unknown image format");
}

// A MIME type takes precedence, and the extension is consulted only when there is none. Either is
// just a hint about order: a PNG labelled as JPEG fails the JPEG reader first and is then
// recognised as PNG.
result<image_res> select_image_format(const log::log& g, const resource::locator::locator& loc, const input& in,
                                      get_icc_profile icc, const std::optional<resource::resource_type>& type) {
  if (type && !type->mimetype.empty()) {
    if (is_svg_or_xml(type->category)) return make_error(svg_not_built);
    if (const auto* im = std::get_if<resource::category::image>(&type->category))
      return read_image_header(g, loc, in, icc, false, formats_with_first(im->format));
    log::warning(g, file_context(loc), "Unknown image MIME type: " + type->mimetype);
    // SVG sniffing stays off whenever a MIME type was given.
    return read_image_header(g, loc, in, icc, false, all_image_formats());
  }
  if (auto ext = extension_of(loc)) {
    const resource::resource_category c = resource::mime::category_from_extension(*ext);
    if (is_svg_or_xml(c)) return make_error(svg_not_built);
    if (const auto* im = std::get_if<resource::category::image>(&c))
      return read_image_header(g, loc, in, icc, false, formats_with_first(im->format));
  }
  // Reached with no extension or one that names neither an image nor SVG or XML; only here is the
  // content searched for SVG.
  return read_image_header(g, loc, in, icc, true, all_image_formats());
}

// Loads the resource and reads just its header. The two branches differ in what they leave for
// load_image_data: a stream leaves image_bytes absent, so the pixels need a second load.
resource::loader::resource_result<image_res> load_image_header(const log::log& g, const resource::loader::loader& l,
                                                               const resource::locator::locator& loc,
                                                               get_icc_profile icc) {
  auto loaded = resource::loader::load(g, l, resource::loader::resource_description::image, loc);
  if (!resource::loader::is_ok(loaded)) return std::get<resource::loader::load_error>(loaded);
  const auto& res = std::get<resource::loader::resource>(loaded);
  if (const auto* s = std::get_if<resource::loader::resource_stream>(&res.resource_data)) {
    // The input holds a bare pointer to the stream, so the loaded resource must outlive this call.
    auto selected = select_image_format(g, loc, input{s->stream.get()}, icc, res.resource_type);
    return with_no_origin(std::move(selected));
  }
  const bytes::bytes& data = std::get<resource::loader::resource_bytes>(res.resource_data).data;
  auto selected = select_image_format(g, loc, input{data}, icc, res.resource_type);
  // Kept so that load_image_data can decode without asking the loader again.
  if (selected) selected->external.image_bytes = data;
  return with_no_origin(std::move(selected));
}

// Relies on the format found at header time and tries no other, so a file that has changed since
// then fails in its reader.
result<image> decode_image(const log::log& g, const resource::locator::locator& loc, const input& in,
                           get_icc_profile icc, const image_external& external, bool decode_jpeg) {
  switch (external.image_format) {
    case image_format::png: return png::load_png(g, png::png_source_locator{loc}, in, icc);
    case image_format::gif: return gif::load_gif(in);
    case image_format::tiff: return tiff::load_tiff(g, loc, in, icc);
    case image_format::webp: return webp::load_webp(g, loc, in, icc);
    case image_format::avif: return avif::load_avif(g, loc, in, icc);
    case image_format::jpeg:
      if (!external.image_jpeg_desc) return make_error("no JPEG image desc");
      // Without decode_jpeg, the compressed file itself becomes the image data.
      return decode_jpeg ? jpeg::load_jpeg_pixels(in, *external.image_jpeg_desc)
                         : jpeg::load_jpeg_passthrough(in, *external.image_jpeg_desc);
  }
  return make_error("Unknown image format");
}

// Second half of the work begun by load_image_header: external must be the one it produced, since
// it carries the format, any bytes already in memory and the JPEG description.
resource::loader::resource_result<image> load_image_data(const log::log& g, const resource::loader::loader& l,
                                                         const image_external& external, bool decode_jpeg,
                                                         get_icc_profile icc) {
  const auto& loc = external.image_url;
  if (external.image_bytes)
    return with_no_origin(decode_image(g, loc, input{*external.image_bytes}, icc, external, decode_jpeg));
  // No bytes were kept, so the resource is loaded again from the same locator, and this load can
  // fail even though the header was read.
  auto loaded = resource::loader::load(g, l, resource::loader::resource_description::image, loc);
  if (!resource::loader::is_ok(loaded)) return std::get<resource::loader::load_error>(loaded);
  const auto& res = std::get<resource::loader::resource>(loaded);
  if (const auto* s = std::get_if<resource::loader::resource_stream>(&res.resource_data))
    return with_no_origin(decode_image(g, loc, input{s->stream.get()}, icc, external, decode_jpeg));
  return with_no_origin(decode_image(g, loc, input{std::get<resource::loader::resource_bytes>(res.resource_data).data},
                                     icc, external, decode_jpeg));
}

}  // namespace zelvar::image
