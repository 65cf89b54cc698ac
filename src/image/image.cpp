/*
 * Holds the helpers that image readers share: fetching input bytes, ordering candidate formats,
 * normalising resolution and orientation, bounding sizes, and splitting RGBA pixels into the
 * separate colour and alpha buffers an image stores.
 */
#include "image/image.h"

#include <cmath>
#include <iterator>
#include <string>

namespace zelvar::image {

namespace {
constexpr int64_t max_buffer = 2147483647;
}

// A stream is read from its current position, so a caller that has already consumed part of it
// must rewind first.
result<bytes::bytes> input_bytes(const input& in) {
  if (const auto* data = std::get_if<bytes::bytes>(&in)) return *data;
  std::istream& s = *std::get<std::istream*>(in);
  std::string all((std::istreambuf_iterator<char>(s)), std::istreambuf_iterator<char>());
  if (s.bad()) return make_error("error reading file");
  return bytes::try_from_string(all);
}

std::vector<resource::image_format> all_image_formats() {
  using f = resource::image_format;
  return {f::png, f::gif, f::jpeg, f::webp, f::avif, f::tiff};
}

// The likely format moves to the front and the rest keep their order: jpeg gives jpeg, png, gif,
// webp, avif, tiff.
std::vector<resource::image_format> formats_with_first(resource::image_format first) {
  std::vector<resource::image_format> out{first};
  for (auto f : all_image_formats())
    if (f != first) out.push_back(f);
  return out;
}

// One unusable axis makes the whole resolution unknown.
dpi make_dpi(int x, int y) {
  if (x > 0 && y > 0) return dpi_value{x, y};
  return dpi_unknown{};
}

// Unknown becomes 0, 0, which make_dpi turns back into unknown.
std::pair<int, int> dpi_values(const dpi& d) {
  if (const auto* v = std::get_if<dpi_value>(&d)) return {v->x, v->y};
  return {0, 0};
}

dpi exif_dpi(const exif::exif_info& info) {
  const auto r = exif::exif_resolution(info);
  if (!r.x || !r.y || r.unit == exif::resolution_unit::reserved) return dpi_unknown{};
  const double scale = r.unit == exif::resolution_unit::centimetres ? 2.54 : 1.0;
  // Converts to dots per inch and rounds to nearest: 118.11 per centimetre is 299.9994 per inch,
  // stored as 300.
  const double x = std::floor(*r.x * scale + 0.5);
  const double y = std::floor(*r.y * scale + 0.5);
  // Huge rationals must not overflow the integer conversion.
  if (x < 1 || y < 1 || x > 2147483647.0 || y > 2147483647.0) return dpi_unknown{};
  return dpi_value{static_cast<int>(x), static_cast<int>(y)};
}

result<image_orientation_flags> orientation_flags_from_tag(int value) {
  if (value < 1 || value > 8) return make_error("invalid orientation: " + std::to_string(value));
  // Tags 1 to 8 become three bits. Tag 6 gives 5, binary 101: flip_horiz and transpose set,
  // rotate_180 clear.
  const int bits = value - 1;
  return image_orientation_flags{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
}

std::optional<image_orientation_flags> exif_orientation(const exif::exif_info& info) {
  auto o = exif::exif_orientation(info);
  if (!o) return std::nullopt;
  return orientation_flags_from_tag(*o).value();
}

result<void> check_image_size(int64_t width, int64_t height, const char* message) {
  // Each side is bounded before the multiplication, so the product is at most 2^56 and cannot
  // overflow.
  if (width <= 0 || height <= 0 || width > max_image_pixels || height > max_image_pixels ||
      width * height > max_image_pixels)
    return make_error(message);
  return {};
}

result<split_rgba> rgba_to_rgb(int width, int height, const bytes::bytes& rgba, bool with_alpha) {
  const int64_t pixels = int64_t{width} * height;
  // The signs are tested too, because two negative sides would give a positive pixel count.
  if (width < 0 || height < 0 || pixels > max_buffer || pixels * 3 > max_buffer) return make_error("image too large");
  // Checked before the copy loop, which reads four bytes per pixel; surplus input is ignored.
  if (int64_t{rgba.length()} < pixels * 4) return make_error("image data too short");
  bytes::bytes rgb = bytes::allocate(pixels * 3);
  std::optional<bytes::bytes> alpha;
  if (with_alpha) alpha = bytes::allocate(pixels);
  const uint8_t* in = rgba.data();
  uint8_t* out = rgb.fill_data();
  uint8_t* a = alpha ? alpha->fill_data() : nullptr;
  for (int64_t i = 0; i < pixels; ++i) {
    out[i * 3] = in[i * 4];
    out[i * 3 + 1] = in[i * 4 + 1];
    out[i * 3 + 2] = in[i * 4 + 2];
    if (a) a[i] = in[i * 4 + 3];
  }
  return split_rgba{std::move(rgb), std::move(alpha)};
}

bool rgba_has_alpha(int width, int height, const bytes::bytes& rgba) {
  // Limited to whole pixels actually present, so short data is not read past its end.
  const int64_t pixels = std::min<int64_t>(int64_t{width} * height, rgba.length() / 4);
  for (int64_t i = 0; i < pixels; ++i)
    if (rgba.data()[i * 4 + 3] != 255) return true;
  return false;
}

// The alpha channel is kept only if info.image_has_alpha says so; otherwise the fourth byte of
// each pixel is dropped.
result<image> image_from_rgba_bytes(const image_info& info, const bytes::bytes& rgba) {
  auto split = rgba_to_rgb(info.image_width, info.image_height, rgba, info.image_has_alpha);
  if (!split) return split.err();
  image_data_normal data;
  data.image_data_buffer = image_buffer_8_bit{std::move(split->rgb)};
  if (split->alpha) data.image_data_alpha = image_buffer_8_bit{std::move(*split->alpha)};
  data.image_data_icc_profile = icc_profile_srgb{};
  return image{info, data};
}

std::optional<image_icc_profile> embedded_profile(const log::log& g, const log::log_context& context,
                                                  const bytes::bytes& profile, lcms::color_space expected) {
  auto checked = lcms::check_icc_profile(profile, expected);
  if (!checked) {
    log::warning(g, context, checked.message());
    return std::nullopt;
  }
  // The successful check yields the profile's version number, stored beside its bytes.
  return icc_profile_data{profile, *checked};
}

log::log_context file_context(const resource::locator::locator& loc) {
  return log::file{log::filename{resource::locator::display_string(loc)}};
}

}  // namespace zelvar::image
