#pragma once
// The job's image cache: every image file its documents reference, loaded
// once and read only up to its header, and every generated bitmap. Each
// distinct bitmap, and each distinct way of embedding one file, gets its
// own image number, which output uses to write each image object once.
// The value is passed along and returned changed; it belongs to the job's
// thread.
//
// SVG image files are recognised but not loadable until styling and SVG
// are built: their entries are unloadable, with a warning naming what is
// missing.
#include <compare>
#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/md5.h"
#include "image/image.h"
#include "log/log.h"
#include "resource/loader.h"
#include "resource/locator.h"
#include "resource/virtual_path.h"

namespace zelvar::css::box {
enum class image_orientation : std::uint8_t;
}

namespace zelvar::images {

struct canon_url {
  resource::locator::locator_url url;
  friend auto operator<=>(const canon_url&, const canon_url&) = default;
};
struct canonical_path {
  virtual_path::physical_path path;
  friend auto operator<=>(const canonical_path&, const canonical_path&) = default;
};
struct unresolvable_path {
  virtual_path::virtual_path path;
  friend auto operator<=>(const unresolvable_path&, const unresolvable_path&) = default;
};
using image_canon_location = std::variant<canon_url, canonical_path, unresolvable_path>;

struct image_num {
  int value = 0;
  friend auto operator<=>(const image_num&, const image_num&) = default;
};

struct resample_none {
  friend auto operator<=>(const resample_none&, const resample_none&) = default;
};
struct resample_compress_jpeg {
  int quality = 92;
  friend auto operator<=>(const resample_compress_jpeg&, const resample_compress_jpeg&) = default;
};
using image_resample = std::variant<resample_none, resample_compress_jpeg>;

// How a file is embedded.
struct image_transform {
  ::zelvar::images::image_resample image_resample;
  image::get_icc_profile image_get_icc_profile = image::get_icc_profile::get_icc_profile;
  bool image_strip_jpeg = false;
  friend auto operator<=>(const image_transform&, const image_transform&) = default;
};

// What the cache reads of an element's `zelvar-image-magic`.
struct source_jpeg_none {};
struct jpeg_verbatim {};
struct recompress_jpeg {
  int quality = 0;
};
struct source_nonjpeg_none {};
struct convert_to_jpeg {
  std::optional<int> quality;
};
struct zelvar_image_magic {
  bool ignore_icc_profile = false;
  std::variant<source_jpeg_none, jpeg_verbatim, recompress_jpeg> source_jpeg_option;
  std::variant<source_nonjpeg_none, convert_to_jpeg> source_nonjpeg_option;
};

struct rgba_bytes {
  bytes::bytes data;
  friend bool operator==(const rgba_bytes&, const rgba_bytes&) = default;
};
using image_internal = std::variant<rgba_bytes, image::image>;
struct image_source_internal {
  image_internal internal;
  friend bool operator==(const image_source_internal&, const image_source_internal&) = default;
};
struct image_source_external {
  image::image_external external;
  image_transform transform;
  friend bool operator==(const image_source_external&, const image_source_external&) = default;
};
using image_source = std::variant<image_source_internal, image_source_external>;

struct image_id {
  ::zelvar::images::image_num image_num;
  image::image_info image_info;
  ::zelvar::images::image_source image_source;
  friend bool operator==(const image_id&, const image_id&) = default;
  // Drawings that show an image key maps by it. A cache gives each bitmap
  // and each way of embedding a file its own number, so the number alone
  // orders them.
  friend std::strong_ordering operator<=>(const image_id& a, const image_id& b) { return a.image_num <=> b.image_num; }
};

// How an SVG drawing came into the document; painting and tagging differ.
enum class svg_image_embed_mode : std::uint8_t {
  svg_image_embed_by_html_img,
  svg_image_embed_by_svg_svg,
  svg_image_embed_by_background_image,
  svg_image_embed_by_feImage,
  svg_image_embed_by_other,
};

// The prepared drawing of an SVG image; made by the SVG layer.
struct svg_image_info;

struct cache_bitmap_image {
  image::image_info info;
  image::image_external external;
  std::map<image_transform, image_num> transforms;
};
struct unloadable {};
using image_cache_item = std::variant<cache_bitmap_image, unloadable>;

struct local_bitmap_key {
  int width = 0;
  int height = 0;
  bulkio::crypt::md5::digest hash{};
  friend auto operator<=>(const local_bitmap_key&, const local_bitmap_key&) = default;
};

struct images {
  std::vector<resource::locator::locator> user_style_sheets;
  std::map<image_canon_location, image_cache_item> remote_cache;
  std::map<local_bitmap_key, std::list<image_id>> local_cache;
  int next_bitmap_image_num = 1;
};

images init_images(std::vector<resource::locator::locator> user_style_sheets);

// The key of a locator: a local file by its real path (links and "." or
// ".." resolved), with the system's error text when that fails; any other
// locator by its URL.
std::pair<image_canon_location, std::optional<std::string>> canonical_location(
    const resource::loader::loader& l, const resource::locator::locator& loc);

// A bitmap's handle, or nothing for a location that cannot be loaded (its
// warning is logged the first time only).
std::pair<std::optional<image_id>, images> load_image_info(const log::log& g, const resource::loader::loader& l,
                                                           const resource::locator::locator& loc,
                                                           const image_canon_location& canon,
                                                           const std::optional<std::string>& error,
                                                           const zelvar_image_magic& magic, images cache);
std::pair<std::optional<image_id>, images> load_image_info_from_locator(const log::log& g,
                                                                        const resource::loader::loader& l,
                                                                        const resource::locator::locator& loc,
                                                                        const zelvar_image_magic& magic,
                                                                        images cache);

// Equal sizes and bytes share one number.
std::pair<image_id, images> add_rgba_bitmap(int width, int height, const bytes::bytes& rgba, images cache);

bool has_16_bit_image(const images& cache);

// The size an element shows the image at under its `image-orientation`:
// turned by the file's orientation (from-image) or as stored (none).
std::pair<int, int> oriented_size(css::box::image_orientation o, const image::image_info& info);

}  // namespace zelvar::images
