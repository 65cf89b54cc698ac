/*
 * Turns a decoded image into finished surface pixels and turns such pixels back into an image.
 * Drawing checks the buffer formats first, then picks a route by colour components, bit depth and
 * profile: samples copied pixel by pixel, or whole rows sent through a Little CMS transform. Both
 * routes write unpremultiplied colour, and one premultiply pass runs last, because a profile has
 * to see the true colours. Pixel memory is reached through a raw view taken from the surface, so
 * that view is good only while the surface lives. Unusable image data comes back as an error
 * result, while a surface smaller than the image aborts.
 */
#include "image/image_surface.h"

#include <cairo.h>

#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>

#include "base/abort.h"
#include "base/foreign_lock.h"
#include "image/expand_gray.h"
#include "image/lcms.h"

namespace zelvar::image_surface {

namespace {

using image::image_buffer;
using lcms::mem_order;

// Takes over the one reference it is given and drops it in the destructor, so whoever constructs
// it must not destroy that surface as well. Creating, marking and destroying happen under the
// foreign-call lock; the size, stride and data getters in pixels() run without it.
class cairo_surface final : public surface {
 public:
  explicit cairo_surface(cairo_surface_t* s) : s_(s) {}
  ~cairo_surface() override {
    std::lock_guard hold(foreign_lock::foreign_calls());
    cairo_surface_destroy(s_);
  }
  pixel_access pixels() override {
    // cairo reports the stride in bytes, while pixel_access counts 4-byte pixels, hence the
    // division: 400 bytes become a stride of 100. Rows may be padded, so step between them by
    // stride and not by width.
    return {cairo_image_surface_get_width(s_), cairo_image_surface_get_height(s_),
            cairo_image_surface_get_stride(s_) / 4, reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s_))};
  }
  void mark_dirty() override {
    std::lock_guard hold(foreign_lock::foreign_calls());
    cairo_surface_mark_dirty(s_);
  }
  // Lends the pointer without adding a reference; cairo_surface_of adds one before handing it out.
  cairo_surface_t* get() const { return s_; }

 private:
  cairo_surface_t* s_;
};

// Keeps the pixels in ordinary memory owned by the object. No cairo call is involved, so it takes
// no lock and has nothing to do when pixels change.
class memory_surface final : public surface {
 public:
  explicit memory_surface(argb_surface::argb_surface s) : s_(std::move(s)) {}
  pixel_access pixels() override { return {s_.width, s_.height, s_.stride, s_.pixels.data()}; }
  void mark_dirty() override {}
  argb_surface::argb_surface& get() { return s_; }

 private:
  argb_surface::argb_surface s_;
};

// One 8-bit value of sample i of a buffer (1-bit rows need the row layout).
uint8_t sample8(const image_buffer& b, size_t i) {
  // An 8-bit buffer gives the byte itself. A 16-bit buffer is big-endian, so byte i * 2 is the
  // high half: the pair 0x12 0x34 yields 0x12. Other buffer kinds yield 0, which is why JPEG data
  // is turned away before drawing and 1-bit data goes through alpha_at.
  if (const auto* b8 = std::get_if<image::image_buffer_8_bit>(&b)) return b8->data.data()[i];
  if (const auto* b16 = std::get_if<image::image_buffer_16_bit_be>(&b)) return b16->data.data()[i * 2];
  return 0;
}

// The alpha of pixel (x, y) from an alpha buffer of any depth.
uint8_t alpha_at(const image_buffer& b, int width, int x, int y) {
  // Each 1-bit row starts on a fresh byte, and the leftmost pixel is the highest bit. With width
  // 10 a row takes (10 + 7) / 8 = 2 bytes, so pixel (9, 1) sits in byte 1 * 2 + 1 = 3, shifted
  // right by 7 - 1 = 6. A set bit becomes 255 and a clear one 0. draw_plain reads 1-bit gray
  // samples this way too.
  if (const auto* b1 = std::get_if<image::image_buffer_1_bit>(&b)) {
    const size_t row = (size_t(width) + 7) / 8;
    return (b1->data.data()[size_t(y) * row + size_t(x) / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
  }
  return sample8(b, size_t(y) * size_t(width) + size_t(x));
}

bool is_jpeg(const image_buffer& b) { return std::holds_alternative<image::image_buffer_jpeg>(b); }
bool is_1bit(const image_buffer& b) { return std::holds_alternative<image::image_buffer_1_bit>(b); }
bool is_16bit(const image_buffer& b) { return std::holds_alternative<image::image_buffer_16_bit_be>(b); }
// Returns a reference into b, so b must outlive it. The lambda spells out its reference return
// type because a deduced one would copy the bytes and leave the caller with a dangling reference.
const bytes::bytes& buffer_bytes(const image_buffer& b) {
  return std::visit([](const auto& v) -> const bytes::bytes& { return v.data; }, b);
}

// An empty optional means that the colours need no conversion of their own: there is no profile,
// or it is already sRGB. A profile that can't be built or opened is an error, which stops the
// drawing instead of falling back to unconverted colours.
result<std::optional<lcms::profile>> image_lcms_profile(const std::optional<image::image_icc_profile>& p) {
  if (!p || std::holds_alternative<image::icc_profile_srgb>(*p)) return std::optional<lcms::profile>();
  if (const auto* c = std::get_if<image::png_chrm>(&*p)) {
    auto made = lcms::create_rgb_profile(c->white_x, c->white_y, c->red_x, c->red_y, c->green_x, c->green_y,
                                         c->blue_x, c->blue_y, c->gamma);
    if (!made) return make_error("could not create ICC profile from PNG cHRM chunk");
    return std::optional<lcms::profile>(*made);
  }
  auto opened = lcms::open_profile_from_memory(std::get<image::icc_profile_data>(*p).image_icc_profile_bytes);
  if (!opened) return make_error("could not load ICC profile");
  return std::optional<lcms::profile>(*opened);
}

// Each byte is widened to 32 bits unsigned before shifting; a plain uint8_t would promote to
// signed int, where 255 << 24 does not fit. Example: (255, 1, 2, 3) gives 0xFF010203.
uint32_t word(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
  return uint32_t{a} << 24 | uint32_t{r} << 16 | uint32_t{g} << 8 | b;
}

// Bundles the arguments that pass unchanged between the drawing helpers. It holds references, so
// it must not outlive the call that built it. The width and height are those of the surface, which
// may exceed those of the image.
struct drawing {
  const surface_kind& kind;
  const log::log& g;
  const resource::loader::loader& l;
  const icc_cache::icc_cache& c;
  int width, height;
};

// Builds every pixel from its samples, for indexed, gray and RGB images. The profile is applied
// only to RGB that is not indexed; for the others it is ignored and the values are taken as sRGB.
// The result is not yet premultiplied.
result<std::unique_ptr<surface>> draw_plain(const drawing& d, const image::image& im,
                                            const std::optional<lcms::profile>& rgb_profile) {
  const auto& info = im.image_info;
  const int w = info.image_width, h = info.image_height;
  auto s = d.kind.create(d.width, d.height);
  pixel_access px = s->pixels();
  // On a taller surface the image fills the bottom rows: height 12 with an image of 10 starts at
  // row 2. The rows above it and the columns to its right are not written by the sample loop.
  const int top = px.height - h;
  const auto* indexed = std::get_if<image::image_data_indexed>(&im.image_data);
  const auto* normal = std::get_if<image::image_data_normal>(&im.image_data);
  const bool inverted = normal && normal->image_data_polarity == image::image_polarity::image_polarity_inverted;
  const bool gray = info.image_color_components == image::image_color_components::image_color_components_gray;
  for (int y = 0; y < h; ++y) {
    uint32_t* row = px.data + size_t(y + top) * size_t(px.stride);
    for (int x = 0; x < w; ++x) {
      const size_t i = size_t(y) * size_t(w) + size_t(x);
      uint8_t r = 0, gr = 0, b = 0, a = 255;
      if (indexed) {
        const int index = sample8(indexed->indices, i);
        // Both the declared colour count and the real palette length are checked, so a bad index
        // can't read past the palette. Index 5 needs bytes 15 to 17, hence a length of at least
        // 18. An index that fails either check leaves the pixel black.
        if (index < indexed->indexed.image_indexed_colors &&
            size_t(index) * 3 + 2 < size_t(indexed->indexed.image_indexed_palette.length())) {
          const uint8_t* p = indexed->indexed.image_indexed_palette.data() + size_t(index) * 3;
          r = p[0], gr = p[1], b = p[2];
        }
        // The mask is compared even when the palette lookup failed, so a masked index is
        // transparent whatever its colour.
        if (indexed->indexed.image_indexed_mask && index == *indexed->indexed.image_indexed_mask) a = 0;
      } else {
        const image_buffer& colour = normal->image_data_buffer;
        if (gray) {
          uint8_t v = is_1bit(colour) ? alpha_at(colour, w, x, y) : sample8(colour, i);
          // Only gray samples are inverted here; the polarity of an RGB image has no effect in
          // this function.
          if (inverted) v = static_cast<uint8_t>(255 - v);
          r = gr = b = v;
        } else {
          r = sample8(colour, i * 3), gr = sample8(colour, i * 3 + 1), b = sample8(colour, i * 3 + 2);
        }
        if (normal->image_data_alpha) a = alpha_at(*normal->image_data_alpha, w, x, y);
      }
      row[x] = word(a, r, gr, b);
    }
  }
  // cairo has to be told after its pixel memory is written directly. The colour conversion below
  // writes again, so it marks the surface a second time.
  s->mark_dirty();
  if (rgb_profile && !gray && !indexed) {
    auto srgb = icc_cache::srgb_profile(d.c);
    if (!srgb) return srgb.err();
    auto t = lcms::create_transform(*rgb_profile, mem_order::word_order_argb_8, *srgb, mem_order::word_order_argb_8,
                                    lcms::rendering_intent::intent_relative_colorimetric, lcms::flags_bpc_no_cache);
    if (!t) return make_error("could not create color transform");
    // Converts in place, a row at a time because the stride may be wider than the row. Input and
    // output share one word layout, which is what makes the same pointer valid for both. This runs
    // over the whole surface, not just the image area.
    for (int y = 0; y < px.height; ++y) {
      uint32_t* row = px.data + size_t(y) * size_t(px.stride);
      lcms::do_transform(*t, row, row, static_cast<uint32_t>(px.width));
    }
    s->mark_dirty();
  }
  return s;
}

// Gray or CMYK rows through a profile into the surface, top row first.
result<std::unique_ptr<surface>> draw_through_profile(const drawing& d, const image::image& im,
                                                      const lcms::profile& profile, bool cmyk) {
  // The sRGB target is fetched before a surface is created, so a failure here costs no drawing
  // work.
  auto srgb = icc_cache::srgb_profile(d.c);
  if (!srgb) return srgb.err();
  const auto& info = im.image_info;
  const auto& normal = std::get<image::image_data_normal>(im.image_data);
  const int w = info.image_width, h = info.image_height;
  auto s = d.kind.create(d.width, d.height);
  pixel_access px = s->pixels();
  // Gray and CMYK input has no alpha channel, so alpha is written first and the transform then
  // fills in the colours. Without an alpha buffer the whole surface starts as opaque black,
  // including any part beyond the image. With one, pixels outside the image are skipped and keep
  // their 0.
  for (int y = 0; y < px.height; ++y)
    for (int x = 0; x < px.width; ++x) {
      uint8_t a = 255;
      if (normal.image_data_alpha) {
        if (y >= h || x >= w) continue;
        a = alpha_at(*normal.image_data_alpha, w, x, y);
      }
      px.data[size_t(y) * size_t(px.stride) + size_t(x)] = uint32_t{a} << 24;
    }
  const bool wide = is_16bit(normal.image_data_buffer);
  const bool inverted = normal.image_data_polarity == image::image_polarity::image_polarity_inverted;
  const mem_order in = cmyk ? (wide ? mem_order::mem_order_cmyk_16be : mem_order::mem_order_cmyk_8)
                            : (wide ? mem_order::mem_order_gray_16be : mem_order::mem_order_gray_8);
  // The sample bytes are passed on untouched and the polarity goes to the transform, unlike in
  // draw_plain, which flips gray values itself.
  auto t = lcms::create_transform(profile, in, inverted, *srgb, mem_order::word_order_argb_8,
                                           lcms::rendering_intent::intent_relative_colorimetric,
                                           lcms::flags_bpc_no_cache);
  if (!t) return make_error("could not create CMYK to RGB color transform");
  // Rows are taken as tightly packed, with no padding between them. The buffer must therefore hold
  // at least h times this many bytes.
  const size_t row_bytes = size_t(w) * size_t(lcms::mem_order_pixel_size(in));
  const uint8_t* rows = buffer_bytes(normal.image_data_buffer).data();
  for (int y = 0; y < h && y < px.height; ++y)
    lcms::do_transform(*t, rows + row_bytes * size_t(y), px.data + size_t(y) * size_t(px.stride), uint32_t(w));
  s->mark_dirty();
  return s;
}

// The image's own profile wins. Only without one is the shared CMYK profile loaded, and since
// there is no plain route for CMYK, failing to get it is an error.
result<std::unique_ptr<surface>> draw_cmyk(const drawing& d, const image::image& im,
                                           const std::optional<lcms::profile>& own) {
  if (own) return draw_through_profile(d, im, *own, true);
  auto cmyk = icc_cache::cmyk_profile(d.g, d.l, d.c);
  if (!cmyk) return make_error("could not load CMYK ICC profile: " + cmyk.message());
  return draw_through_profile(d, im, cmyk->profile, true);
}

// Used for gray without a profile of its own. A gray output intent is applied directly; for an RGB
// or CMYK one the samples are first expanded to that many channels and then converted. If there is
// no usable intent, or it has another colour space, the gray is drawn as it is and no error is
// raised.
result<std::unique_ptr<surface>> draw_gray_with_output_intent(const drawing& d, const image::image& im) {
  auto intent = icc_cache::output_intent_profile(d.g, d.l, d.c);
  if (!intent) return draw_plain(d, im, std::nullopt);
  auto space = lcms::profile_color_space(intent->profile);
  const auto* known = std::get_if<lcms::color_space>(&space);
  if (known && *known == lcms::color_space::color_space_gray) return draw_through_profile(d, im, intent->profile, false);
  const bool to_rgb = known && *known == lcms::color_space::color_space_rgb;
  const bool to_cmyk = known && *known == lcms::color_space::color_space_cmyk;
  if (!to_rgb && !to_cmyk) return draw_plain(d, im, std::nullopt);
  const auto& normal = std::get<image::image_data_normal>(im.image_data);
  const bool wide = is_16bit(normal.image_data_buffer);
  bytes::bytes gray = buffer_bytes(normal.image_data_buffer);
  // The inversion is done on the samples before expansion, and the widened image is then marked as
  // normal so that it isn't applied twice. Flipping byte by byte is right for 16-bit samples too:
  // 0x1234 becomes 0xEDCB, which is 0xFFFF - 0x1234.
  if (normal.image_data_polarity == image::image_polarity::image_polarity_inverted) {
    std::string flipped(gray.view());
    for (char& ch : flipped) ch = static_cast<char>(255 - static_cast<uint8_t>(ch));
    gray = bytes::from_string(flipped);
  }
  const int bits = wide ? 16 : 8;
  auto expanded = to_rgb ? expand_gray::gray_to_rgb(bits, im.image_info.image_width, im.image_info.image_height, gray)
                         : expand_gray::gray_to_cmyk(bits, im.image_info.image_width, im.image_info.image_height, gray);
  if (!expanded) return expanded.err();
  // Works on a copy, so the caller's image stays as it was, and the alpha buffer comes along
  // unchanged. Components, polarity and colour buffer must change together, because the drawing
  // functions choose how to read the samples from them.
  image::image wider = im;
  wider.image_info.image_color_components = to_rgb ? image::image_color_components::image_color_components_rgb
                                                   : image::image_color_components::image_color_components_cmyk;
  auto& data = std::get<image::image_data_normal>(wider.image_data);
  data.image_data_polarity = image::image_polarity::image_polarity_normal;
  if (wide)
    data.image_data_buffer = image::image_buffer_16_bit_be{*expanded};
  else
    data.image_data_buffer = image::image_buffer_8_bit{*expanded};
  if (to_rgb) return draw_plain(d, wider, intent->profile);
  return draw_through_profile(d, wider, intent->profile, true);
}

// For an indexed image the mask index is the only source of transparency; for a normal one it is
// the presence of an alpha buffer, whatever its values.
bool has_transparency(const image::image& im) {
  if (const auto* indexed = std::get_if<image::image_data_indexed>(&im.image_data))
    return indexed->indexed.image_indexed_mask.has_value();
  return std::get<image::image_data_normal>(im.image_data).image_data_alpha.has_value();
}

// Must run exactly once, after all colour conversion; a second run would darken the translucent
// pixels again. The division rounds down: channel 200 at alpha 128 gives 25600 / 255 = 100. Opaque
// pixels are skipped since they would not change.
void premultiply(surface& s) {
  pixel_access px = s.pixels();
  for (int y = 0; y < px.height; ++y)
    for (int x = 0; x < px.width; ++x) {
      uint32_t& p = px.data[size_t(y) * size_t(px.stride) + size_t(x)];
      const uint32_t a = p >> 24;
      if (a == 255) continue;
      auto scale = [a](uint32_t c) { return c * a / 255; };
      p = a << 24 | scale((p >> 16) & 0xFF) << 16 | scale((p >> 8) & 0xFF) << 8 | scale(p & 0xFF);
    }
  s.mark_dirty();
}

}  // namespace

// cairo returns an error surface rather than null when creation fails, so the status decides, and
// the failed surface still has to be destroyed. The inner scope releases the lock before the
// failure path takes it again.
std::unique_ptr<surface> cairo_kind::create(int width, int height) const {
  cairo_surface_t* s = nullptr;
  {
    std::lock_guard hold(foreign_lock::foreign_calls());
    s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  }
  const cairo_status_t status = cairo_surface_status(s);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::lock_guard hold(foreign_lock::foreign_calls());
    cairo_surface_destroy(s);
    throw std::runtime_error(std::string("cairo error: ") + cairo_status_to_string(status));
  }
  return std::make_unique<cairo_surface>(s);
}

// The caller owns the added reference and must release it with cairo_surface_destroy. A surface of
// another kind makes the reference cast throw std::bad_cast.
cairo_surface_t* cairo_surface_of(surface& s) {
  cairo_surface_t* c = dynamic_cast<cairo_surface&>(s).get();
  std::lock_guard hold(foreign_lock::foreign_calls());
  return cairo_surface_reference(c);
}

std::unique_ptr<surface> argb_kind::create(int width, int height) const {
  return std::make_unique<memory_surface>(argb_surface::create(width, height));
}

// The result points into s and is valid only as long as s is. As above, the wrong kind of surface
// throws std::bad_cast.
argb_surface::argb_surface& argb_surface_of(surface& s) { return dynamic_cast<memory_surface&>(s).get(); }

result<std::unique_ptr<surface>> draw_image_surface(const surface_kind& kind, const log::log& g,
                                                    const resource::loader::loader& l, const icc_cache::icc_cache& c,
                                                    const image::image& im) {
  return draw_image_surface_sized(kind, g, l, c, im, im.image_info.image_width, im.image_info.image_height);
}

result<std::unique_ptr<surface>> draw_image_surface_sized(const surface_kind& kind, const log::log& g,
                                                          const resource::loader::loader& l,
                                                          const icc_cache::icc_cache& c, const image::image& im,
                                                          int width, int height) {
  if (width < im.image_info.image_width || height < im.image_info.image_height)
    abort::abort("surface too small for image");
  const drawing d{kind, g, l, c, width, height};
  using cc = image::image_color_components;
  const cc components = im.image_info.image_color_components;
  result<std::unique_ptr<surface>> drawn = make_error("unsupported image");
  if (const auto* indexed = std::get_if<image::image_data_indexed>(&im.image_data)) {
    // draw_plain reads indices through sample8, one byte each, and palette entries as three bytes,
    // so other layouts are refused.
    if (components != cc::image_color_components_rgb ||
        !std::holds_alternative<image::image_buffer_8_bit>(indexed->indices))
      return make_error("unsupported indexed color format");
    drawn = draw_plain(d, im, std::nullopt);
  } else {
    const auto& normal = std::get<image::image_data_normal>(im.image_data);
    // The drawing code reads raw samples, so buffers that are still JPEG-compressed are refused
    // before any surface is created.
    if (normal.image_data_alpha && is_jpeg(*normal.image_data_alpha)) return make_error("invalid alpha buffer (jpeg)");
    if (is_jpeg(normal.image_data_buffer)) return make_error("invalid color buffer (jpeg)");
    // The profile is opened before the route is chosen, so a broken one fails the image even where
    // it would not be applied, as for 1-bit gray.
    auto profile = image_lcms_profile(normal.image_data_icc_profile);
    if (!profile) return profile.err();
    const bool one_bit = is_1bit(normal.image_data_buffer);
    if (components == cc::image_color_components_rgb) {
      drawn = draw_plain(d, im, *profile);
    } else if (components == cc::image_color_components_gray) {
      // 1-bit gray is just black and white and skips conversion. Deeper gray uses its own profile
      // if it has one, and otherwise the output intent.
      if (one_bit) drawn = draw_plain(d, im, std::nullopt);
      else if (*profile) drawn = draw_through_profile(d, im, **profile, false);
      else drawn = draw_gray_with_output_intent(d, im);
    } else {
      if (one_bit) return make_error("unsupported color buffer (1-bit CMYK)");
      drawn = draw_cmyk(d, im, *profile);
    }
  }
  // Asks the original image, not a widened copy, and runs last because the steps before it need
  // unpremultiplied colours. Opaque images skip the pass.
  if (drawn && has_transparency(im)) premultiply(**drawn);
  return drawn;
}

result<image::image> split_argb_surface(const argb_surface::argb_surface& s) {
  const int64_t pixels = int64_t{s.width} * s.height;
  // The counts are held in 64 bits, so the product of two ints can't overflow before the test. The
  // RGB buffer is the tighter limit: 30000 x 30000 is 900,000,000 pixels, which fits, but three
  // times that exceeds 2147483647 and is refused.
  if (s.width < 0 || s.height < 0 || pixels > 2147483647 || pixels * 3 > 2147483647) return make_error("image too large");
  std::string colour(size_t(pixels) * 3, '\0'), alpha(size_t(pixels), '\0');
  bool has_alpha = false;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      const uint32_t p = s.pixels[size_t(y) * size_t(s.stride) + size_t(x)];
      const uint32_t a = p >> 24;
      uint32_t rgb[3] = {(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF};
      // Undoes the premultiplication, rounding down: channel 64 at alpha 128 gives 16320 / 128 =
      // 127. Alpha 0 is left out to avoid dividing by zero, and alpha 255 needs no change. The cap
      // covers channels larger than their alpha, such as 200 at alpha 100, which would give 510.
      if (a > 0 && a < 255)
        for (auto& ch : rgb) ch = std::min<uint32_t>(255, ch * 255 / a);
      const size_t i = size_t(y) * size_t(s.width) + size_t(x);
      for (int k = 0; k < 3; ++k) colour[i * 3 + size_t(k)] = static_cast<char>(rgb[k]);
      alpha[i] = static_cast<char>(a);
      if (a != 255) has_alpha = true;
    }
  image::image_info info;
  info.image_width = s.width;
  info.image_height = s.height;
  info.image_has_alpha = has_alpha;
  image::image_data_normal data;
  data.image_data_buffer = image::image_buffer_8_bit{bytes::from_string(colour)};
  // The alpha buffer and the info flag are set from the same test, so they agree. A fully opaque
  // surface gets no alpha buffer.
  if (has_alpha) data.image_data_alpha = image::image_buffer_8_bit{bytes::from_string(alpha)};
  data.image_data_icc_profile = image::icc_profile_srgb{};
  return image::image{info, std::move(data)};
}

}  // namespace zelvar::image_surface
