/*
 * Lines up a style's background lists into one layer per background-image entry and packs the
 * layers into the list that records hold. The image cache travels by value through make_bg_layers:
 * it is moved in, replaced after each image load and returned beside the layers, so a caller must
 * carry on with the returned one. make_shared_bg_layers wraps that exchange behind a reference. It
 * first tries to recognise the single plain layer from the style alone, in which case neither the
 * cache nor a new list is touched.
 */
#include "prepack/bg.h"

#include <algorithm>

namespace zelvar::prepack {
namespace {
namespace box = css::box;

// Judges the style's value, not the outcome of a load: a url counts as an image here even if it
// later fails to load and ends as a layer without image.
bool has_image(const box::background_image0& layer) {
  return std::holds_alternative<box::image_url>(layer) ||
         std::holds_alternative<box::gradient_of<box::css_gradient_type, box::color_stop>>(layer);
}

const bg& plain_layer() {
  static const bg layer{std::in_place_type<bg_alt::no_bg_image>, box::box_sizing::border_box};
  return layer;
}
// Built once, on first use; shared_layers and make_shared_bg_layers both hand out this same list.
const list_of<bg>& plain_layers() {
  static const list_of<bg> list{bgs{plain_layer()}};
  return list;
}
}  // namespace

images::zelvar_image_magic cache_magic(const css::image_props::zelvar_image_magic& m) {
  namespace ip = css::image_props;
  // An option whose alternative matches none of the tests below keeps the default that the cache's
  // own type gives it.
  images::zelvar_image_magic out;
  out.ignore_icc_profile = m.ignore_icc_profile;
  if (const auto* r = std::get_if<ip::recompress_jpeg>(&m.source_jpeg.v)) {
    out.source_jpeg_option = images::recompress_jpeg{r->quality};
  } else if (std::holds_alternative<ip::jpeg_verbatim>(m.source_jpeg.v)) {
    out.source_jpeg_option = images::jpeg_verbatim{};
  }
  if (const auto* c = std::get_if<ip::convert_to_jpeg>(&m.source_nonjpeg.v))
    out.source_nonjpeg_option = images::convert_to_jpeg{c->quality};
  return out;
}

std::pair<bgs, images::images> make_bg_layers(const log::log& g, const resource::loader::loader& l,
                                              const fonts::fonts&, const doc_env::doc_env&,
                                              const css::style::style& s, images::images cache) {
  // Leaving before the loop also means that a box which is not displayed loads no images.
  if (s.display.kind == box::display_kind::none) return {{}, std::move(cache)};
  const auto& image_list = css::style::background_image(s);
  const std::size_t n = image_list.size();
  // Most boxes have no image in any layer: each layer is then its clip
  // alone, and the other lists need not be stretched to the layer count.
  if (std::none_of(image_list.begin(), image_list.end(), has_image)) {
    const auto& clips = css::style::background_clip(s);
    bgs layers;
    layers.reserve(n);
    // Clips repeat by index as in repeat_to_length: with two clips and three layers, layer 2 takes
    // clips[2 % 2], the first clip again. The empty test must come first, as it keeps the modulo
    // from dividing by zero.
    for (std::size_t i = 0; i < n; ++i)
      layers.emplace_back(std::in_place_type<bg_alt::no_bg_image>,
                          clips.empty() ? box::box_sizing::border_box : clips[i % clips.size()]);
    return {std::move(layers), std::move(cache)};
  }
  const box::background_position0 origin_corner{box::bg_position_length_percent<box::bg_length>{box::bg_length_percent{0}},
                                                box::bg_position_length_percent<box::bg_length>{box::bg_length_percent{0}}};
  // From here on each stretched list has exactly n entries, so the loop can use i in all of them
  // without a bounds check.
  const auto attachments =
      repeat_to_length(css::style::background_attachment(s), n, box::background_attachment0::scroll);
  const auto repeats = repeat_to_length(css::style::background_repeat(s), n, box::background_repeat0{});
  const auto positions = repeat_to_length(css::style::background_position(s), n, origin_corner);
  const auto sizes = repeat_to_length(css::style::background_size(s), n,
                                      box::background_size0{box::background_size_pair<box::bg_length>{}});
  const auto origins = repeat_to_length(css::style::background_origin(s), n, box::box_sizing::padding_box);
  const auto clips = repeat_to_length(css::style::background_clip(s), n, box::box_sizing::border_box);

  bgs layers;
  layers.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::optional<prepack::bg_image> image;
    if (const auto* url = std::get_if<box::image_url>(&image_list[i])) {
      auto [id, next] = images::load_image_info_from_locator(g, l, url->url,
                                                             cache_magic(css::style::zelvar_image_magic(s)),
                                                             std::move(cache));
      // The cache was moved into the call, so it has to be put back before the next layer loads or
      // the function returns.
      cache = std::move(next);
      // The cache holds bitmaps; a file it cannot show (SVG included, until
      // SVG images are prepared) has been reported by it and gets no image.
      if (id) image = bg_image_alt::image_bg{*id, css::style::image_orientation(s)};
    } else if (const auto* gradient =
                   std::get_if<box::gradient_of<box::css_gradient_type, box::color_stop>>(&image_list[i])) {
      image = bg_image_alt::gradient{*gradient};
    }
    // A failed load still yields a layer, which keeps layer i matched to entry i of
    // background-image and preserves its clip.
    if (!image) {
      layers.emplace_back(std::in_place_type<bg_alt::no_bg_image>, clips[i]);
      continue;
    }
    layers.emplace_back(std::in_place_type<bg_alt::bg_image>, std::move(*image), attachments[i], repeats[i],
                        positions[i], sizes[i], origins[i], clips[i]);
  }
  return {std::move(layers), std::move(cache)};
}

// Only a lone layer equal to the plain one is shared; two plain layers, or one with another clip,
// get a list of their own.
list_of<bg> shared_layers(const bgs& layers) {
  if (layers.empty()) return {};
  if (layers.size() == 1 && layers.front() == plain_layer()) return plain_layers();
  return list_of<bg>(layers);
}

list_of<bg> make_shared_bg_layers(const log::log& g, const resource::loader::loader& l,
                                  const fonts::fonts& font_context, const doc_env::doc_env& docs,
                                  const css::style::style& s, images::images& cache) {
  // The plain layer is recognised from the style, before any list is made.
  if (s.display.kind != box::display_kind::none) {
    // A style with display: none must skip this shortcut, since it has to end with no layers
    // rather than one plain layer. Looking at the first clip is enough: a single layer uses
    // clips[0] however long the clip list is.
    const auto& image_list = css::style::background_image(s);
    const auto& clips = css::style::background_clip(s);
    if (image_list.size() == 1 && !has_image(image_list.front()) &&
        (clips.empty() || clips.front() == box::box_sizing::border_box))
      return plain_layers();
  }
  auto [layers, next] = make_bg_layers(g, l, font_context, docs, s, std::move(cache));
  cache = std::move(next);
  return shared_layers(layers);
}

}  // namespace zelvar::prepack
