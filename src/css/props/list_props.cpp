#include "css/props/list_props.h"

#include "css/props/box_model.h"

namespace zelvar::css::list_props {

std::optional<list_style_type> parse_list_style_type(const value& v) {
  if (box::is_keyword(v, "none")) return list_style_type(list_none{});
  auto style = counter_styles::parse_counter_style(v);
  if (!style) return std::nullopt;
  return list_style_type(list_marker{std::move(*style)});
}

std::optional<list_style_position> parse_list_style_position(const value& v) {
  static constexpr std::pair<std::string_view, list_style_position> k[] = {
      {"inside", list_style_position::inside}, {"outside", list_style_position::outside}};
  return box::keyword_of(v, k);
}

std::optional<list_style_image> parse_list_style_image(const value& v) {
  if (auto u = v.get_if<values::url>()) return list_style_image(list_image_url{u->loc});
  if (box::is_keyword(v, "none")) return list_style_image(list_none{});
  return std::nullopt;
}

std::optional<spec_list_style_with_value> parse_list_style_items(std::span<const value> items) {
  spec_list_style_with_value out;
  for (const value& item : items) {
    if (!out.value_list_type) {
      if (auto t = parse_list_style_type(item)) {
        out.value_list_type = std::pair{item, std::move(*t)};
        continue;
      }
    }
    if (box::is_keyword(item, "none")) {
      if (out.value_list_image) return std::nullopt;
      out.value_list_image = std::pair{item, list_style_image(list_none{})};
    } else if (auto p = parse_list_style_position(item)) {
      if (out.value_list_position) return std::nullopt;
      out.value_list_position = std::pair{item, *p};
    } else if (auto u = item.get_if<values::url>()) {
      if (out.value_list_image) return std::nullopt;
      out.value_list_image = std::pair{item, list_style_image(list_image_url{u->loc})};
    } else {
      return std::nullopt;
    }
  }
  return out;
}

std::optional<spec_list_style_with_value> parse_list_style_with_values(const value& v) {
  if (auto l = box::list_items(v)) return parse_list_style_items(*l);
  return parse_list_style_items(std::span<const value>(&v, 1));
}

std::optional<spec_list_style> parse_list_style(const value& v) {
  auto w = parse_list_style_with_values(v);
  if (!w) return std::nullopt;
  spec_list_style out;
  if (w->value_list_image) out.list_image = std::move(w->value_list_image->second);
  if (w->value_list_position) out.list_position = w->value_list_position->second;
  if (w->value_list_type) out.list_type = std::move(w->value_list_type->second);
  return out;
}

std::weak_ordering compare_list_style_type(const list_style_type& a, const list_style_type& b) { return a <=> b; }
bool equal_list_style_type(const list_style_type& a, const list_style_type& b) { return a == b; }
std::weak_ordering compare_list_style_image(const list_style_image& a, const list_style_image& b) { return a <=> b; }
bool equal_list_style_image(const list_style_image& a, const list_style_image& b) { return a == b; }

}  // namespace zelvar::css::list_props
