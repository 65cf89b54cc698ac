#pragma once
// Value types and parsers of the background layer properties that need no
// colour: attachment, origin, clip, size, repeat and position. Each takes a
// comma-separated list with one item per layer.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "css/props/box_model.h"
#include "css/props/box_sizes.h"

namespace zelvar::css::box {

enum class background_attachment0 : std::uint8_t { scroll, fixed, fixed_bleed };
using spec_background_attachment0 = background_attachment0;
using background_attachment = std::vector<background_attachment0>;
using spec_background_attachment = background_attachment;

using background_origin0 = box_sizing;
using background_clip0 = box_sizing;
using background_origin = std::vector<box_sizing>;
using background_clip = std::vector<box_sizing>;
using spec_background_origin = background_origin;
using spec_background_clip = background_clip;

// ---- Lengths and positions ----

using bg_length_length = float_alt<struct bg_length_length_tag>;
using bg_length_percent = float_alt<struct bg_length_percent_tag>;
using bg_length_percent_plus_length = percent_plus_length_alt<struct bg_length_pl_tag>;
using bg_length = std::variant<bg_length_length, bg_length_percent, bg_length_percent_plus_length>;
using spec_bg_length_percent = float_alt<struct spec_bg_length_percent_tag>;
struct spec_bg_length : one_of<spec_length, spec_bg_length_percent, calc_alt> {
  using length = spec_length;
  using percent = spec_bg_length_percent;
  using calc_expr = calc_alt;
  using one_of::one_of;
};

// One axis: from the near edge ("left", "top") or the far edge ("right",
// "bottom") with an optional offset, the centre, or an offset from the near
// edge.
template <class L>
struct bg_position_min {
  std::optional<L> offset;
  friend bool operator==(const bg_position_min&, const bg_position_min&) = default;
  friend auto operator<=>(const bg_position_min&, const bg_position_min&) = default;
};
template <class L>
struct bg_position_max {
  std::optional<L> offset;
  friend bool operator==(const bg_position_max&, const bg_position_max&) = default;
  friend auto operator<=>(const bg_position_max&, const bg_position_max&) = default;
};
using bg_position_mid = keyword_alt<struct bg_position_mid_tag>;
template <class L>
struct bg_position_length_percent {
  L offset;
  friend bool operator==(const bg_position_length_percent&, const bg_position_length_percent&) = default;
  friend auto operator<=>(const bg_position_length_percent&, const bg_position_length_percent&) = default;
};
template <class L>
using bg_position_component_of =
    std::variant<bg_position_min<L>, bg_position_max<L>, bg_position_mid, bg_position_length_percent<L>>;
using bg_position_component = bg_position_component_of<bg_length>;
using spec_bg_position_component = bg_position_component_of<spec_bg_length>;

template <class C>
struct bg_position {
  C horizontal, vertical;
  friend bool operator==(const bg_position&, const bg_position&) = default;
  friend auto operator<=>(const bg_position&, const bg_position&) = default;
};
using background_position0 = bg_position<bg_position_component>;
using background_position = std::vector<background_position0>;
using spec_background_position0 =
    std::variant<computed_alt<background_position0>, bg_position<spec_bg_position_component>>;
using spec_background_position = std::vector<spec_background_position0>;

// ---- Repeat and size ----

enum class repeat_style_component : std::uint8_t { repeat, space, round, no_repeat };
static_assert(fits_in_bits(repeat_style_component::no_repeat, 2));
struct background_repeat0 {
  repeat_style_component horizontal = repeat_style_component::repeat;
  repeat_style_component vertical = repeat_style_component::repeat;
  // Horizontal in bits 2-3, vertical in bits 0-1.
  std::uint8_t packed() const {
    return static_cast<std::uint8_t>(static_cast<unsigned>(horizontal) << 2 | static_cast<unsigned>(vertical));
  }
  friend bool operator==(const background_repeat0&, const background_repeat0&) = default;
  friend auto operator<=>(const background_repeat0&, const background_repeat0&) = default;
};
using spec_background_repeat0 = background_repeat0;
using background_repeat = std::vector<background_repeat0>;
using spec_background_repeat = background_repeat;

using background_size_cover = keyword_alt<struct background_size_cover_tag>;
using background_size_contain = keyword_alt<struct background_size_contain_tag>;
// Width and height; nothing stands for "auto".
template <class L>
struct background_size_pair {
  std::optional<L> width, height;
  friend bool operator==(const background_size_pair&, const background_size_pair&) = default;
  friend auto operator<=>(const background_size_pair&, const background_size_pair&) = default;
};
using background_size0 = std::variant<background_size_cover, background_size_contain, background_size_pair<bg_length>>;
using background_size = std::vector<background_size0>;
using spec_background_size0 = std::variant<computed_alt<background_size0>, background_size_pair<spec_bg_length>>;
using spec_background_size = std::vector<spec_background_size0>;

// ---- Parsers ----

// The layers of a list property: one group per comma, each read by `layer`
// (a value_list to an optional item); a single value is one group of one
// item, and an empty group (a stray comma) fails the whole value.
template <class T, class Layer>
std::optional<std::vector<T>> layer_list(const value& v, Layer layer) {
  std::vector<T> out;
  auto items = list_items(v);
  if (!items) {
    auto one = layer(value_list{v});
    if (!one) return std::nullopt;
    out.push_back(std::move(*one));
    return out;
  }
  auto groups = split_value_list_at_commas(false, *items);
  out.reserve(groups.size());
  for (const auto& g : groups) {
    auto one = layer(g);
    if (!one) return std::nullopt;
    out.push_back(std::move(*one));
  }
  return out;
}

std::optional<background_attachment> parse_background_attachment(const value& v);
std::optional<background_origin> parse_background_origin(const value& v);
std::optional<background_clip> parse_background_clip(const value& v);
std::optional<spec_background_size> parse_background_size(const value& v);
std::optional<background_repeat> parse_background_repeat(const value& v);
std::optional<spec_background_position> parse_background_position(const value& v);

// A position read from items[start...]: the first form that reads, and how
// many items it used. The longhand needs every item used; the shorthand
// goes on after them.
std::optional<std::pair<spec_background_position0, std::size_t>> parse_bg_position(const value_list& items,
                                                                                     std::size_t start);

// One layer's item of each list property, as the shorthand reads them.
std::optional<background_attachment0> parse_attachment_layer(const value_list& g);
std::optional<background_repeat0> parse_repeat_layer(const value_list& g);
std::optional<spec_background_size0> parse_size_layer(const value_list& g);
// A length, a percentage or a length-percentage calc() of any sign.
std::optional<spec_bg_length> parse_bg_offset(const value& v);

}  // namespace zelvar::css::box
