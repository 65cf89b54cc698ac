#pragma once
// The list-item marker properties: the counter style of the marker,
// whether it sits inside or outside the item, and an image in its place;
// and the "list-style" shorthand, which fills the three left to right
// without backtracking. None of them needs computing.
#include <compare>
#include <cstdint>
#include <optional>
#include <utility>

#include "css/props/counter_styles.h"
#include "resource/locator.h"

namespace zelvar::css::list_props {

using list_none = keyword_alt<struct list_none_tag>;
struct list_marker {
  counter_styles::counter_style style;
  friend bool operator==(const list_marker&, const list_marker&) = default;
  friend auto operator<=>(const list_marker&, const list_marker&) = default;
};
// "none" is its own alternative, not a marker in the counter style none.
struct list_style_type : one_of<list_none, list_marker> {
  using one_of::one_of;
};

enum class list_style_position : std::uint8_t { inside, outside };

struct list_image_url {
  resource::locator::locator loc;
  friend bool operator==(const list_image_url&, const list_image_url&) = default;
  friend auto operator<=>(const list_image_url&, const list_image_url&) = default;
};
struct list_style_image : one_of<list_none, list_image_url> {
  using one_of::one_of;
};

using spec_list_style_type = list_style_type;
using spec_list_style_position = list_style_position;
using spec_list_style_image = list_style_image;

// The shorthand: a slot the value did not fill is absent.
struct spec_list_style {
  std::optional<list_style_image> list_image;
  std::optional<list_style_position> list_position;
  std::optional<list_style_type> list_type;
  friend bool operator==(const spec_list_style&, const spec_list_style&) = default;
  friend auto operator<=>(const spec_list_style&, const spec_list_style&) = default;
};
// The same with the value each slot was filled from, for scripts.
struct spec_list_style_with_value {
  std::optional<std::pair<value, list_style_image>> value_list_image;
  std::optional<std::pair<value, list_style_position>> value_list_position;
  std::optional<std::pair<value, list_style_type>> value_list_type;
  friend bool operator==(const spec_list_style_with_value&, const spec_list_style_with_value&) = default;
  friend auto operator<=>(const spec_list_style_with_value&, const spec_list_style_with_value&) = default;
};

std::optional<list_style_type> parse_list_style_type(const value& v);
// Also "footnote-style-position".
std::optional<list_style_position> parse_list_style_position(const value& v);
std::optional<list_style_image> parse_list_style_image(const value& v);
std::optional<spec_list_style_with_value> parse_list_style_items(std::span<const value> items);
std::optional<spec_list_style_with_value> parse_list_style_with_values(const value& v);
std::optional<spec_list_style> parse_list_style(const value& v);

std::weak_ordering compare_list_style_type(const list_style_type& a, const list_style_type& b);
bool equal_list_style_type(const list_style_type& a, const list_style_type& b);
std::weak_ordering compare_list_style_image(const list_style_image& a, const list_style_image& b);
bool equal_list_style_image(const list_style_image& a, const list_style_image& b);

}  // namespace zelvar::css::list_props
