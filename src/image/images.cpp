/*
 * Gives images stable numbers, so that the same picture used twice yields the same id. Files and
 * URLs are keyed by a canonical location and then by the transform the options ask for, while
 * in-memory RGBA bitmaps are keyed by size and content hash. Both draw numbers from one counter in
 * the cache. The cache is passed in by value and handed back with each result, so a caller has to
 * go on with the returned one; the one it moved in is spent.
 */
#include "image/images.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "base/abort.h"
#include "base/strerror.h"
#include "css/props/box_overflow.h"

namespace zelvar::images {

namespace {

// The result is part of the cache key, so options that lead to equal transforms share one image
// number. For a JPEG source only the JPEG option counts: everything but verbatim strips it, and
// only a recompress request resamples. For other sources, an explicit conversion uses its quality
// or 92, and a lossy source without such a request is also compressed at 92.
image_transform transform_for(const zelvar_image_magic& magic, const cache_bitmap_image& entry) {
  image_transform t;
  t.image_get_icc_profile =
      magic.ignore_icc_profile ? image::get_icc_profile::ignore_icc_profile : image::get_icc_profile::get_icc_profile;
  if (entry.external.image_format == resource::image_format::jpeg) {
    t.image_strip_jpeg = !std::holds_alternative<jpeg_verbatim>(magic.source_jpeg_option);
    if (const auto* r = std::get_if<recompress_jpeg>(&magic.source_jpeg_option))
      t.image_resample = resample_compress_jpeg{r->quality};
    return t;
  }
  if (const auto* c = std::get_if<convert_to_jpeg>(&magic.source_nonjpeg_option))
    t.image_resample = resample_compress_jpeg{c->quality.value_or(92)};
  else if (entry.info.image_compression == image::image_compression::compression_lossy)
    t.image_resample = resample_compress_jpeg{92};
  return t;
}

}  // namespace

images init_images(std::vector<resource::locator::locator> user_style_sheets) {
  images cache;
  cache.user_style_sheets = std::move(user_style_sheets);
  return cache;
}

// The optional string is set only when realpath fails, and then holds the system's reason. A file
// that the loader can't map to a local path is unresolvable without a reason, which lets
// load_image_info still try to load it.
std::pair<image_canon_location, std::optional<std::string>> canonical_location(
    const resource::loader::loader& l, const resource::locator::locator& loc) {
  const auto* file = std::get_if<resource::locator::file>(&loc.locator_url);
  if (!file) return {canon_url{loc.locator_url}, std::nullopt};
  auto physical = resource::loader::local_path(l, loc);
  if (!physical) return {unresolvable_path{file->path}, std::nullopt};
  // realpath resolves symbolic links and dot segments, so different spellings of one file meet in
  // a single cache entry. Given a null buffer it allocates the result, which must go back through
  // free.
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(physical->text.c_str(), nullptr), &std::free);
  if (!real) return {unresolvable_path{file->path}, strerror::strerror(errno)};
  return {canonical_path{virtual_path::physical_path{real.get()}}, std::nullopt};
}

std::pair<std::optional<image_id>, images> load_image_info(const log::log& g, const resource::loader::loader& l,
                                                           const resource::locator::locator& loc,
                                                           const image_canon_location& canon,
                                                           const std::optional<std::string>& error,
                                                           const zelvar_image_magic& magic, images cache) {
  auto found = cache.remote_cache.find(canon);
  if (found == cache.remote_cache.end()) {
    // Starts as unloadable and is replaced only when the header loads. Failures are cached too, so
    // a later request for the same location returns no id without trying or warning again.
    image_cache_item item = unloadable{};
    const std::string display = resource::locator::display_string(loc);
    if (error) {
      resource::loader::report_load_failure(g, l, resource::loader::resource_description::image, loc, *error);
      log::warning(g, image::file_context(loc), "can't open input file: " + *error);
    } else {
      const auto icc =
          magic.ignore_icc_profile ? image::get_icc_profile::ignore_icc_profile : image::get_icc_profile::get_icc_profile;
      auto header = image::load_image_header(g, l, loc, icc);
      if (const auto* failed = std::get_if<resource::loader::load_error>(&header)) {
        auto origin = resource::loader::describe_origin(display, failed->message, failed->actual_path);
        log::warning_in_file(g, origin.context, origin.message);
      } else {
        const auto& res = std::get<image::image_res>(header);
        item = cache_bitmap_image{res.info, res.external, {}};
      }
    }
    found = cache.remote_cache.emplace(canon, std::move(item)).first;
  }
  auto* entry = std::get_if<cache_bitmap_image>(&found->second);
  if (!entry) return {std::nullopt, std::move(cache)};
  // One file can carry several numbers, one per distinct transform. If a first request got 7, the
  // same file under options that give another transform takes the next free number, while
  // repeating the first options returns 7.
  const image_transform t = transform_for(magic, *entry);
  auto known = entry->transforms.find(t);
  image_num num;
  if (known != entry->transforms.end()) {
    num = known->second;
  } else {
    num = image_num{cache.next_bitmap_image_num++};
    entry->transforms.emplace(t, num);
  }
  // entry points into the cache, so the id has to be built from it before the cache is moved out
  // below.
  image_id id{num, entry->info, image_source_external{entry->external, t}};
  return {std::move(id), std::move(cache)};
}

std::pair<std::optional<image_id>, images> load_image_info_from_locator(const log::log& g,
                                                                        const resource::loader::loader& l,
                                                                        const resource::locator::locator& loc,
                                                                        const zelvar_image_magic& magic,
                                                                        images cache) {
  auto [canon, error] = canonical_location(l, loc);
  return load_image_info(g, l, loc, canon, error, magic, std::move(cache));
}

// Returns the existing id when the same pixels were added before at the same size.
std::pair<image_id, images> add_rgba_bitmap(int width, int height, const bytes::bytes& rgba, images cache) {
  const local_bitmap_key key{width, height, bulkio::crypt::md5::md5(rgba.view())};
  auto& list = cache.local_cache[key];
  // The hash only narrows the search. Bitmaps with equal size and MD5 share a list, and the full
  // bytes are compared before an id is reused, so a collision can't swap one picture for another.
  for (const auto& id : list) {
    const auto* internal = std::get_if<image_source_internal>(&id.image_source);
    if (!internal) abort::abort("expected rgba image data");
    const auto* bytes_source = std::get_if<rgba_bytes>(&internal->internal);
    if (!bytes_source) break;
    if (bytes_source->data == rgba) return {id, std::move(cache)};
  }
  image::image_info info;
  info.image_width = width;
  info.image_height = height;
  info.image_has_alpha = image::rgba_has_alpha(width, height, rgba);
  image_id id{image_num{cache.next_bitmap_image_num++}, info, image_source_internal{rgba_bytes{rgba}}};
  // list refers into the cache, so the new id must be stored before the cache is moved into the
  // result.
  list.push_front(id);
  return {std::move(id), std::move(cache)};
}

// Looks only at images loaded from a location; unloadable entries and bitmaps from add_rgba_bitmap
// are not considered.
bool has_16_bit_image(const images& cache) {
  for (const auto& [canon, item] : cache.remote_cache)
    if (const auto* b = std::get_if<cache_bitmap_image>(&item))
      if (b->info.image_depth == image::image_depth::depth_16bit) return true;
  return false;
}

// Width and height swap only when the style asks for from_image and the image's recorded
// orientation transposes it: a 400 x 300 image then measures 300 x 400. Flips without a transpose
// leave the size alone.
std::pair<int, int> oriented_size(css::box::image_orientation o, const image::image_info& info) {
  if (o == css::box::image_orientation::from_image && info.image_orientation && info.image_orientation->transpose)
    return {info.image_height, info.image_width};
  return {info.image_width, info.image_height};
}

}  // namespace zelvar::images
