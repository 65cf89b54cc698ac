#pragma once
// What the system knows of a bitmap image: the summary that layout, the
// image cache and PDF output work with (`image_info`), and a decoded image
// with its pixel data (`image`). Values are plain and compare field by
// field; pixel buffers are shared immutable byte strings.
//
// Every decoder bounds an image to `max_image_pixels` before it allocates
// anything, so a small file never costs gigabytes.
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"
#include "image/exif.h"
#include "image/lcms.h"
#include "log/log.h"
#include "resource/loader.h"
#include "resource/locator.h"
#include "resource/resource.h"

namespace zelvar::image {

// 16384 x 16384: the most pixels any format may declare.
inline constexpr int64_t max_image_pixels = 268435456;

struct dpi_value {
  int x = 0;
  int y = 0;
  friend auto operator<=>(const dpi_value&, const dpi_value&) = default;
};
struct dpi_unknown {
  friend auto operator<=>(const dpi_unknown&, const dpi_unknown&) = default;
};
using dpi = std::variant<dpi_value, dpi_unknown>;

struct image_orientation_flags {
  bool flip_horiz = false;
  bool rotate_180 = false;
  bool transpose = false;
  friend auto operator<=>(const image_orientation_flags&, const image_orientation_flags&) = default;
};

enum class image_color_components : uint8_t {
  image_color_components_rgb = 0,
  image_color_components_gray = 1,
  image_color_components_cmyk = 2,
};
enum class image_depth : uint8_t { depth_1bit = 0, depth_8bit = 1, depth_16bit = 2 };
enum class image_compression : uint8_t { compression_lossless = 0, compression_lossy = 1 };
enum class image_polarity : uint8_t { image_polarity_normal = 0, image_polarity_inverted = 1 };

struct image_info {
  int image_width = 0;
  int image_height = 0;
  dpi image_dpi = dpi_unknown{};
  std::optional<image_orientation_flags> image_orientation;
  ::zelvar::image::image_color_components image_color_components = ::zelvar::image::image_color_components::image_color_components_rgb;
  bool image_has_alpha = false;
  ::zelvar::image::image_depth image_depth = ::zelvar::image::image_depth::depth_8bit;
  ::zelvar::image::image_compression image_compression = ::zelvar::image::image_compression::compression_lossless;
  friend auto operator<=>(const image_info&, const image_info&) = default;
};

// The soft mask of a generated image: one alpha byte per pixel.
struct image_smask {
  std::int64_t image_smask_width = 0, image_smask_height = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> image_smask_alpha;
  friend bool operator==(const image_smask& a, const image_smask& b) {
    return a.image_smask_width == b.image_smask_width && a.image_smask_height == b.image_smask_height &&
           (a.image_smask_alpha == b.image_smask_alpha ||
            (a.image_smask_alpha && b.image_smask_alpha && *a.image_smask_alpha == *b.image_smask_alpha));
  }
  friend std::strong_ordering operator<=>(const image_smask& a, const image_smask& b) {
    if (auto c = a.image_smask_width <=> b.image_smask_width; c != 0) return c;
    if (auto c = a.image_smask_height <=> b.image_smask_height; c != 0) return c;
    if (a.image_smask_alpha == b.image_smask_alpha) return std::strong_ordering::equal;
    if (!a.image_smask_alpha || !b.image_smask_alpha)
      return a.image_smask_alpha ? std::strong_ordering::greater : std::strong_ordering::less;
    return *a.image_smask_alpha <=> *b.image_smask_alpha;
  }
};

struct png_chrm {
  float white_x = 0, white_y = 0, red_x = 0, red_y = 0, green_x = 0, green_y = 0, blue_x = 0, blue_y = 0;
  float gamma = 0;
  friend auto operator<=>(const png_chrm&, const png_chrm&) = default;
};

struct icc_profile_data {
  bytes::bytes image_icc_profile_bytes;
  float image_icc_profile_version = 0;
  friend auto operator<=>(const icc_profile_data&, const icc_profile_data&) = default;
};
struct icc_profile_srgb {
  friend auto operator<=>(const icc_profile_srgb&, const icc_profile_srgb&) = default;
};
using image_icc_profile = std::variant<icc_profile_data, icc_profile_srgb, png_chrm>;

struct image_buffer_1_bit {
  bytes::bytes data;
  friend auto operator<=>(const image_buffer_1_bit&, const image_buffer_1_bit&) = default;
};
struct image_buffer_8_bit {
  bytes::bytes data;
  friend auto operator<=>(const image_buffer_8_bit&, const image_buffer_8_bit&) = default;
};
struct image_buffer_16_bit_be {
  bytes::bytes data;
  friend auto operator<=>(const image_buffer_16_bit_be&, const image_buffer_16_bit_be&) = default;
};
// The JPEG file itself, passed through undecoded.
struct image_buffer_jpeg {
  bytes::bytes data;
  friend auto operator<=>(const image_buffer_jpeg&, const image_buffer_jpeg&) = default;
};
using image_buffer = std::variant<image_buffer_1_bit, image_buffer_8_bit, image_buffer_16_bit_be, image_buffer_jpeg>;

struct image_data_normal {
  image_polarity image_data_polarity = image_polarity::image_polarity_normal;
  image_buffer image_data_buffer;
  std::optional<image_buffer> image_data_alpha;
  std::optional<image_icc_profile> image_data_icc_profile;
  friend auto operator<=>(const image_data_normal&, const image_data_normal&) = default;
};
struct image_indexed {
  int image_indexed_colors = 0;
  bytes::bytes image_indexed_palette;
  std::optional<int> image_indexed_mask;  // the transparent palette index
  friend auto operator<=>(const image_indexed&, const image_indexed&) = default;
};
struct image_data_indexed {
  image_indexed indexed;
  image_buffer indices;
  friend auto operator<=>(const image_data_indexed&, const image_data_indexed&) = default;
};
using image_data = std::variant<image_data_normal, image_data_indexed>;

struct image {
  ::zelvar::image::image_info image_info;
  ::zelvar::image::image_data image_data;
  friend auto operator<=>(const image&, const image&) = default;
};

struct image_jpeg_desc {
  image_info image_jpeg_info;
  image_polarity image_jpeg_polarity = image_polarity::image_polarity_normal;
  bool image_jpeg_progressive = false;
  std::optional<image_icc_profile> image_jpeg_icc_profile;
  friend auto operator<=>(const image_jpeg_desc&, const image_jpeg_desc&) = default;
};

enum class get_icc_profile : uint8_t { ignore_icc_profile = 0, get_icc_profile = 1 };

// Where a reader takes its bytes from: an open binary stream read
// sequentially, or the whole file.
using input = std::variant<std::istream*, bytes::bytes>;

// The whole data of the input (a stream is read to its end).
result<bytes::bytes> input_bytes(const input& in);

std::vector<resource::image_format> all_image_formats();
std::vector<resource::image_format> formats_with_first(resource::image_format first);

dpi make_dpi(int x, int y);
std::pair<int, int> dpi_values(const dpi& d);
dpi exif_dpi(const exif::exif_info& info);
std::optional<image_orientation_flags> exif_orientation(const exif::exif_info& info);
// Fails outside 1 to 8.
result<image_orientation_flags> orientation_flags_from_tag(int value);

// Refuses a declared size beyond max_image_pixels (or not positive) with the
// format's own message: the one bound every decoder checks at header time.
result<void> check_image_size(int64_t width, int64_t height, const char* message);

struct split_rgba {
  bytes::bytes rgb;
  std::optional<bytes::bytes> alpha;
};
// RGBA bytes (4 a pixel) to an RGB buffer and, when asked, an alpha buffer;
// "image too large" when a buffer would not fit a signed 32-bit size.
result<split_rgba> rgba_to_rgb(int width, int height, const bytes::bytes& rgba, bool with_alpha);
bool rgba_has_alpha(int width, int height, const bytes::bytes& rgba);
result<image> image_from_rgba_bytes(const image_info& info, const bytes::bytes& rgba);

// The profile embedded in an image when it opens and has the colour space
// the image needs; otherwise a warning in the given context and nothing: a
// bad profile never fails the image.
std::optional<image_icc_profile> embedded_profile(const log::log& g, const log::log_context& context,
                                                  const bytes::bytes& profile, lcms::color_space expected);
// The context of an image file's messages.
log::log_context file_context(const resource::locator::locator& loc);

// ---- Choosing the format and loading ----

// An image file of a document: where it is, its format, the whole file when
// it arrived in memory, and for JPEG what its header said.
struct image_external {
  resource::locator::locator image_url;
  resource::image_format image_format = resource::image_format::png;
  std::optional<bytes::bytes> image_bytes;
  std::optional<::zelvar::image::image_jpeg_desc> image_jpeg_desc;
  friend bool operator==(const image_external&, const image_external&) = default;
};

// What header reading gives: a bitmap's summary and how to read it again.
// SVG images are recognised but cannot be loaded until styling and SVG are
// built: they end as the error "could not load SVG image".
struct image_res {
  image_info info;
  image_external external;
  friend bool operator==(const image_res&, const image_res&) = default;
};

result<image_res> read_image_header(const log::log& g, const resource::locator::locator& loc, const input& in,
                                    get_icc_profile icc, bool sniff_svg,
                                    const std::vector<resource::image_format>& formats);
// Candidates from the MIME type, else the file-name extension, else all
// formats with an SVG fallback.
result<image_res> select_image_format(const log::log& g, const resource::locator::locator& loc, const input& in,
                                      get_icc_profile icc, const std::optional<resource::resource_type>& type);
resource::loader::resource_result<image_res> load_image_header(const log::log& g, const resource::loader::loader& l,
                                                               const resource::locator::locator& loc,
                                                               get_icc_profile icc);
result<image> decode_image(const log::log& g, const resource::locator::locator& loc, const input& in,
                           get_icc_profile icc, const image_external& external, bool decode_jpeg);
resource::loader::resource_result<image> load_image_data(const log::log& g, const resource::loader::loader& l,
                                                         const image_external& external, bool decode_jpeg,
                                                         get_icc_profile icc);

}  // namespace zelvar::image
