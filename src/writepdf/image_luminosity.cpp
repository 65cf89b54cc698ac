/*
 * Tests images pixel by pixel for equal red, green and blue, and reports a mismatch at the first
 * one that is coloured or cannot be read. images_luminosity passes over images whose info is not
 * RGB, has decoded fetch the others from memory or through the loader, and gives the result to
 * image_is_gray, which picks a check by buffer kind. Doubt counts as coloured: short buffers, JPEG
 * data and failed loads all end in a mismatch.
 */
#include "writepdf/image_luminosity.h"

#include "image/images.h"

namespace zelvar::writepdf::image_luminosity {

namespace {

using im_components = image::image_color_components;

bool rgb8_gray(std::string_view px, std::int64_t pixels) {
  // The length test keeps the reads below in bounds; bytes past the last pixel are ignored.
  if (std::int64_t(px.size()) < pixels * 3) return false;
  for (std::int64_t i = 0; i < pixels; ++i) {
    const std::size_t at = std::size_t(i) * 3;
    if (px[at] != px[at + 1] || px[at] != px[at + 2]) return false;
  }
  return true;
}

bool rgb16_gray(std::string_view px, std::int64_t pixels) {
  if (std::int64_t(px.size()) < pixels * 6) return false;
  for (std::int64_t i = 0; i < pixels; ++i) {
    const std::string_view p = px.substr(std::size_t(i) * 6, 6);
    // Samples are compared as whole byte pairs, so 12 34 against 12 35 counts as coloured although
    // the high bytes agree.
    if (p.substr(0, 2) != p.substr(2, 2) || p.substr(0, 2) != p.substr(4, 2)) return false;
  }
  return true;
}

// Judges only palette entries that some pixel uses, so a coloured but unused entry does no harm.
// Indices that are not 8-bit count as not gray.
bool indexed_gray(const image::image_data_indexed& ix, std::int64_t pixels) {
  const auto* b8 = std::get_if<image::image_buffer_8_bit>(&ix.indices);
  if (!b8) return false;
  const std::string_view idx = b8->data.view();
  const std::string_view pal = ix.indexed.image_indexed_palette.view();
  if (std::int64_t(idx.size()) < pixels) return false;
  for (std::int64_t i = 0; i < pixels; ++i) {
    const int k = std::uint8_t(idx[std::size_t(i)]);
    // This comes before the range check, so a masked index passes even when it lies outside the
    // palette.
    if (ix.indexed.image_indexed_mask && k == *ix.indexed.image_indexed_mask) continue;
    // Index 2 reads palette bytes 6 to 8, so a palette of 8 bytes fails here.
    if (k >= ix.indexed.image_indexed_colors || std::size_t(k) * 3 + 2 >= pal.size()) return false;
    if (pal[k * 3] != pal[k * 3 + 1] || pal[k * 3] != pal[k * 3 + 2]) return false;
  }
  return true;
}

std::optional<image::image> decoded(const std::optional<loader_context>& c, const gir::image_xobject& x) {
  if (const auto* g = std::get_if<gir::from_generated_image>(&x)) {
    if (!g->pixels.pixels) return std::nullopt;
    if (const auto* rgba = std::get_if<images::rgba_bytes>(&*g->pixels.pixels)) {
      auto made = image::image_from_rgba_bytes(g->info, rgba->data);
      if (!made) return std::nullopt;
      return std::move(*made);
    }
    return std::get<image::image>(*g->pixels.pixels);
  }
  const auto& f = std::get<gir::from_image_id>(x);
  // The pixels at hand are those before the filter, so they cannot answer for the filtered image.
  if (f.direct_filter) return std::nullopt;
  if (const auto* internal = std::get_if<images::image_source_internal>(&f.image.image_source)) {
    if (const auto* rgba = std::get_if<images::rgba_bytes>(&internal->internal)) {
      auto made = image::image_from_rgba_bytes(f.image.image_info, rgba->data);
      if (!made) return std::nullopt;
      return std::move(*made);
    }
    return std::get<image::image>(internal->internal);
  }
  // Only external images need the loader; internal ones have returned above, with or without a
  // context.
  if (!c) return std::nullopt;
  const auto& ext = std::get<images::image_source_external>(f.image.image_source);
  auto loaded = image::load_image_data(c->g, c->l, ext.external, true, image::get_icc_profile::ignore_icc_profile);
  if (!resource::loader::is_ok(loaded)) return std::nullopt;
  return std::move(std::get<image::image>(loaded));
}

const image::image_info& info_of(const gir::image_xobject& x) {
  if (const auto* g = std::get_if<gir::from_generated_image>(&x)) return g->info;
  return std::get<gir::from_image_id>(x).image.image_info;
}

}  // namespace

// Normal 8-bit and 16-bit buffers are read as three samples a pixel without checking the
// components, so the caller must rule out other layouts first. An image with no pixels is gray.
bool image_is_gray(const image::image& img) {
  const std::int64_t pixels = std::int64_t(img.image_info.image_width) * img.image_info.image_height;
  if (pixels <= 0) return true;
  if (const auto* ix = std::get_if<image::image_data_indexed>(&img.image_data)) return indexed_gray(*ix, pixels);
  const auto& b = std::get<image::image_data_normal>(img.image_data).image_data_buffer;
  if (std::holds_alternative<image::image_buffer_jpeg>(b)) return false;
  if (std::holds_alternative<image::image_buffer_1_bit>(b)) return true;
  if (const auto* b8 = std::get_if<image::image_buffer_8_bit>(&b)) return rgb8_gray(b8->data.view(), pixels);
  return rgb16_gray(std::get<image::image_buffer_16_bit_be>(b).data.view(), pixels);
}

svg_pdf_luminosity images_luminosity(const std::optional<loader_context>& c,
                                     const std::vector<gir::image_xobject>& images) {
  for (const auto& x : images) {
    if (info_of(x).image_color_components != im_components::image_color_components_rgb) continue;
    auto img = decoded(c, x);
    if (!img || !image_is_gray(*img)) return svg_pdf_luminosity::svg_and_pdf_luminosity_do_not_match;
  }
  return svg_pdf_luminosity::svg_and_pdf_luminosity_match;
}

}  // namespace zelvar::writepdf::image_luminosity
