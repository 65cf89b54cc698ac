#pragma once
// Image XObjects. Painters name every image they draw through a table
// (`add_image_xobject`): one name per distinct (bitmap, direct filter,
// conversion) triple, so a bitmap drawn a thousand times is one object.
// After the content streams are written, `write_image_xobjects` writes
// each table entry whose name a Resources dictionary reserved, once:
// pixels (or the file's own JPEG bytes, untouched where nothing asks for
// pixels), colour conversion, JPEG recompression, a soft mask from alpha,
// then the dictionary and stream with the colour space the device-colour
// policy gives.
//
// Nothing here stops a document: an image that cannot be loaded, converted
// or whose pixel data does not match its size is logged and replaced by a
// 1 x 1 black placeholder; only broken invariants raise. Direct filters
// wait for filter effects: such an image is written unfiltered with the
// warning "unable to filter image: " and the reason.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "gir/filter.h"
#include "gir/gir.h"
#include "image/colorconv.h"
#include "image/icc_cache.h"
#include "image/image.h"
#include "image/images.h"
#include "log/log.h"
#include "pdf/writer.h"
#include "resource/loader.h"
#include "writepdf/colorspace.h"
#include "writepdf/device_colors.h"

namespace zelvar::writepdf::image {

namespace im = ::zelvar::image;

struct image_xobject_key {
  images::image_num image_num;
  std::optional<filter::direct_image_filter> filter;
  color_conversion::color_conversion_bool conversion = color_conversion::color_conversion_bool::color_conversion_off;
  friend auto operator<=>(const image_xobject_key&, const image_xobject_key&) = default;
};

struct image_xobject_info {
  gir::image_xobject_id id;
  images::image_id image;
};

struct image_xobjects {
  std::string name_prefix;  // "I" for the document
  std::int64_t name_counter = 0;
  std::map<image_xobject_key, image_xobject_info> map_by_key;
};

// An image made while writing (rasterised content), written from a list.
struct generated_image {
  std::string name;
  im::image_info info;
  images::image_internal pixels;
  color_conversion::color_conversion_bool conversion = color_conversion::color_conversion_bool::color_conversion_off;
  std::optional<im::image_smask> smask;
};

enum class colorconv_errors : std::uint8_t { no_colorconv_errors, some_colorconv_errors };

// What every image of one write pass shares.
struct image_context {
  const log::log& g;
  const resource::loader::loader& l;
  const device_colors::device_colors& dc;
  const icc_cache::icc_cache& cache;
  const std::optional<colorconv::colorconv>& conversion;
  bool compress = true;
};

image_xobjects new_image_xobjects(std::string prefix);
// The name of the image under this filter and conversion ("I1", "I2", ...).
std::string add_image_xobject(const images::image_id& id, const std::optional<filter::direct_image_filter>& filter,
                              color_conversion::color_conversion_bool conversion, image_xobjects& table);

// Writes the entries whose names hold a reserved reference, in key order.
void write_image_xobjects(const image_context& c, const image_xobjects& table, colorspace::colorspace_map& m,
                          colorconv_errors& errors, pdf::pdf_writer& w);
void write_generated_images(const image_context& c, const std::vector<generated_image>& images,
                            colorspace::colorspace_map& m, colorconv_errors& errors, pdf::pdf_writer& w);
std::vector<std::string> generated_image_ids(const std::vector<generated_image>& images);

// ---- One image ----

struct color_transform_input {
  im::image_color_components color_components = im::image_color_components::image_color_components_rgb;
  int bits_per_component = 8;
  im::image_polarity polarity = im::image_polarity::image_polarity_normal;
  std::optional<im::image_icc_profile> icc_profile;
};
// Gray widened to this model first.
struct expand_gray {
  im::image_color_components components = im::image_color_components::image_color_components_rgb;
  int bits = 8;
};
struct transform_ok {
  lcms::transform transform;
  std::optional<image::expand_gray> expand;
};
struct transform_error {
  std::string message;
};
struct transform_not_required {};
using maybe_color_transform = std::variant<transform_ok, transform_error, transform_not_required>;

maybe_color_transform make_color_transform(const log::log& g, const resource::loader::loader& l,
                                           const icc_cache::icc_cache& cache, const colorconv::colorconv& cc,
                                           const color_transform_input& in, int output_bits);

// A soft mask: an alpha buffer of its own size.
struct soft_mask {
  int width = 0, height = 0;
  im::image_buffer alpha;
};

// The prepared data of one image, as the pipeline hands it to the writer.
struct image_dict_input {
  pdf::ref ref;
  int width = 0, height = 0;
  im::image_color_components components = im::image_color_components::image_color_components_rgb;
  bool inverted = false;
  im::image_buffer buffer;
  bool strip_jpeg = false;
  std::optional<soft_mask> smask;
  std::optional<im::image_indexed> indexed;
  std::optional<im::image_icc_profile> icc_profile;
  const colorconv::colorconv* converted = nullptr;  // the conversion the pixels went through
};

void write_image_dict(const image_context& c, const image_dict_input& in, colorspace::colorspace_map& m,
                      pdf::pdf_writer& w);
void write_image_stream(bool compress, pdf::ref r, int width, int height, const pdf::object& space, pdf::dict extra,
                        const im::image_buffer& buffer, bool strip_jpeg, pdf::pdf_writer& w);
// Each big-endian sample v becomes floor(v * 255 / 65535 + 0.5); a lone
// trailing byte is dropped.
void write_16bit_as_8bit(std::string_view samples, pdf::buffer_t& out);

// The bytes a buffer must hold for its size, components and depth (rows of
// 1-bit samples end on a byte); nothing when that size overflows.
std::optional<std::int64_t> expected_buffer_length(const im::image_buffer& b, int width, int height, int components);

// ---- Transparency ----

bool image_xobject_has_transparency(const gir::image_xobject& x);
bool any_generated_image_has_transparency(const std::vector<generated_image>& images);
bool any_used_image_has_transparency(const image_xobjects& table, const std::set<std::string>& used);

}  // namespace zelvar::writepdf::image
