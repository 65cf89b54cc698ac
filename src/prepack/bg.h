#pragma once
// One background layer of a block, span, row group, row, table wrapper or
// cell: the style's background lists lined up with its images, with the
// images resolved into the job's image cache. The first layer of a list is
// the topmost.
#include <compare>
#include <cstddef>
#include <utility>
#include <variant>
#include <vector>

#include "css/props/box_backgrounds.h"
#include "css/props/box_bgimages.h"
#include "css/props/box_overflow.h"
#include "css/props/box_sizes.h"
#include "css/props/image_props.h"
#include "image/images.h"
#include "prepack/doc_env.h"
#include "prepack/shared.h"

namespace zelvar::fonts {
struct fonts;  // the job's font context
}
namespace zelvar::log {
struct log;
}

namespace zelvar::prepack {

namespace bg_image_alt {
struct image_bg {
  images::image_id image{};
  css::box::image_orientation orientation = css::box::image_orientation::none;
  ZELVAR_PREPACK_ORDER(image_bg)
};
struct svg_bg {
  opaque<images::svg_image_info> svg{};
  ZELVAR_PREPACK_ORDER(svg_bg)
};
// The gradient's type, its colour stops and whether it repeats.
struct gradient {
  css::box::gradient_of<css::box::css_gradient_type, css::box::color_stop> value{};
  ZELVAR_PREPACK_ORDER(gradient)
};
}  // namespace bg_image_alt
using bg_image = std::variant<bg_image_alt::image_bg, bg_image_alt::svg_bg, bg_image_alt::gradient>;

namespace bg_alt {
// A layer without image, clipped to the box.
struct no_bg_image {
  css::box::box_sizing clip = css::box::box_sizing::border_box;
  ZELVAR_PREPACK_ORDER(no_bg_image)
};
struct bg_image {
  prepack::bg_image image{};
  css::box::background_attachment0 bg_attachment = css::box::background_attachment0::scroll;
  css::box::background_repeat0 bg_repeat{};
  css::box::background_position0 bg_position{};
  css::box::background_size0 bg_size{};
  css::box::box_sizing bg_origin = css::box::box_sizing::padding_box;
  css::box::box_sizing bg_clip = css::box::box_sizing::border_box;
  ZELVAR_PREPACK_ORDER(bg_image)
};
}  // namespace bg_alt

struct bg : std::variant<bg_alt::no_bg_image, bg_alt::bg_image> {
  using variant::variant;
};
using bgs = std::vector<bg>;

// The list of n values a style's shorter or longer background list stands
// for: an empty list is n copies of the initial value, a shorter one repeats
// from its start, a longer one is cut.
template <class T>
std::vector<T> repeat_to_length(const std::vector<T>& list, std::size_t n, const T& initial) {
  std::vector<T> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back(list.empty() ? initial : list[i % list.size()]);
  return out;
}

// The image cache's reading of a style's zelvar-image-magic.
images::zelvar_image_magic cache_magic(const css::image_props::zelvar_image_magic& m);

// The layers of a computed style, one per entry of its background-image,
// topmost first; none for a style with display: none. Images load into the
// cache on the way (an image that cannot be loaded is a layer without
// image, the cache reporting why). The font context and the table of input
// documents serve the SVG images that background layers may show.
std::pair<bgs, images::images> make_bg_layers(const log::log& g, const resource::loader::loader& l,
                                              const fonts::fonts& font_context, const doc_env::doc_env& docs,
                                              const css::style::style& s, images::images cache);

// The layers as the records hold them. No layer needs no allocation, and
// the usual single layer without image, clipped to the border box, is one
// list every record shares.
list_of<bg> shared_layers(const bgs& layers);
inline const list_of<bg>& shared_layers(const list_of<bg>& layers) { return layers; }

// make_bg_layers, as the records hold them: a box with the usual plain
// layer allocates nothing and leaves the cache where it is.
list_of<bg> make_shared_bg_layers(const log::log& g, const resource::loader::loader& l,
                                  const fonts::fonts& font_context, const doc_env::doc_env& docs,
                                  const css::style::style& s, images::images& cache);

}  // namespace zelvar::prepack
