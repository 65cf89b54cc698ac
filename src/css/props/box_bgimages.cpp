/*
 * Reads background image layers: none, url(), attr() and gradients. For a gradient,
 * parse_bg_image_item picks the linear or radial reader by function name; that reader tries the
 * first argument as a direction or shape prelude and sets first_stop to 1 or 0, and
 * parse_color_stops takes the arguments from there on. A first argument that is no prelude is
 * therefore not an error yet: it gets a second chance as a colour stop, and the gradient fails if
 * that does not read either.
 */
#include "css/props/box_bgimages.h"

#include <string_view>
#include <utility>

namespace zelvar::css::box {
namespace {

using L = spec_bg_length;

// ---- Linear gradients ----

std::optional<gradient_angle> to_keyword(const value_list& items) {
  if (items.size() < 2 || items.size() > 3 || !is_keyword(items[0], "to")) return std::nullopt;
  auto id = [&](std::size_t i) -> std::string_view {
    auto p = items[i].get_if<values::ident>();
    return p ? std::string_view(p->name) : std::string_view();
  };
  if (items.size() == 2) {
    const auto side = id(1);
    if (side == "top") return gradient_to_top{};
    if (side == "right") return gradient_to_right{};
    if (side == "bottom") return gradient_to_bottom{};
    if (side == "left") return gradient_to_left{};
    return std::nullopt;
  }
  // Two sides, one of each axis, in either order.
  auto vertical = id(1), horizontal = id(2);
  // Puts the pair in vertical, horizontal order: "to left top" becomes top, left. In "to left
  // right" the swap leaves "right" as the vertical side, and the test below refuses it.
  if (vertical == "left" || vertical == "right") std::swap(vertical, horizontal);
  const bool top = vertical == "top", bottom = vertical == "bottom";
  const bool left = horizontal == "left", right = horizontal == "right";
  if (!(top || bottom) || !(left || right)) return std::nullopt;
  if (top) return left ? gradient_angle(gradient_to_top_left{}) : gradient_angle(gradient_to_top_right{});
  return left ? gradient_angle(gradient_to_bottom_left{}) : gradient_angle(gradient_to_bottom_right{});
}

std::optional<spec_gradient_angle> linear_direction(const value& v) {
  using A = spec_gradient_angle;
  // A list can only be the "to" form. Something like "red 10%" yields nothing here and is left to
  // be read as a stop.
  if (auto items = list_items(v)) {
    if (auto k = to_keyword(*items)) return A(A::computed{std::move(*k)});
    return std::nullopt;
  }
  if (auto c = angle_calc(v)) return A(A::calc_expr{std::move(*c)});
  if (auto d = units::parse_angle_degrees(v)) return A(A::computed{gradient_degrees{*d}});
  return std::nullopt;
}

std::optional<spec_css_gradient_type> parse_linear(const value_list& args, std::size_t& first_stop) {
  if (args.empty()) return std::nullopt;
  if (auto d = linear_direction(args[0])) {
    first_stop = 1;
    return spec_css_gradient_type(gradient_linear<spec_gradient_angle>{std::move(*d)});
  }
  // No direction was written, so the gradient runs to the bottom and the first argument is already
  // a stop.
  first_stop = 0;
  return spec_css_gradient_type(
      gradient_linear<spec_gradient_angle>{spec_gradient_angle::computed{gradient_to_bottom{}}});
}

// ---- Radial gradients ----

std::optional<L> radius(const value& v) {
  if (auto c = length_percentage_calc(v)) return L(L::calc_expr{std::move(*c)});
  if (auto p = percent_of(v)) {
    if (!(*p >= 0)) return std::nullopt;
    return L(L::percent{*p});
  }
  auto l = units::parse_length(v);
  if (!l || !(units::length_magnitude(*l) >= 0)) return std::nullopt;
  return L(spec_length{*l});
}

// A circle's radius is a length, or a calc() that is one length term.
bool circle_radius(const L& r) {
  if (std::holds_alternative<spec_length>(r.v)) return true;
  auto c = std::get_if<calc_alt>(&r.v);
  if (!c) return false;
  // Looks only at the top node of the expression, so a calc() whose top node is a sum or a
  // percentage is refused.
  auto d = std::get_if<calc::nodes::dimension>(&c->value.node);
  return d && std::holds_alternative<calc::dims::length>(d->dim);
}

bool circle_size(const spec_gradient_size& s) {
  if (std::holds_alternative<gradient_two<L>>(s)) return false;
  if (auto one = std::get_if<gradient_one<L>>(&s)) return circle_radius(one->radius);
  return true;
}

// The centre when no "at" is written: 50% 50%.
spec_background_position0 centre() {
  const bg_position_component half = bg_position_length_percent<bg_length>{bg_length_percent{50}};
  return computed_alt<background_position0>{background_position0{half, half}};
}

using radial = gradient_radial<spec_gradient_size, spec_background_position0>;

// The first argument's shape, size and centre, or nothing when it is no
// prelude (it is then the first colour stop).
std::optional<radial> radial_prelude(const value& first) {
  const value_list one{first};
  const value_list& items = list_items(first) ? *list_items(first) : one;
  std::optional<gradient_shape> shape;
  std::optional<spec_gradient_size> size;
  std::size_t at = 0;
  // Shape and size may come in either order, once each. A repeat such as "circle circle" breaks
  // out at the second word, which then fails the "at" test.
  while (at < items.size()) {
    if (!shape && is_keyword(items[at], "circle")) {
      shape = gradient_shape::circle;
      ++at;
    } else if (!shape && is_keyword(items[at], "ellipse")) {
      shape = gradient_shape::ellipse;
      ++at;
    } else if (auto s = !size ? parse_gradient_size(items, at) : std::nullopt) {
      size = std::move(s->first);
      at += s->second;
    } else {
      break;
    }
  }
  spec_background_position0 position = centre();
  if (at < items.size()) {
    if (!is_keyword(items[at], "at")) return std::nullopt;
    auto p = parse_bg_position(items, at + 1);
    // The position has to use up the argument: in "circle at left 10px 20px" it starts at index 2
    // and uses 2 items, which makes 4 of 5, so the prelude fails.
    if (!p || at + 1 + p->second != items.size()) return std::nullopt;
    position = std::move(p->first);
    at = items.size();
  }
  // Only an empty list gets here with nothing read; "at top" by itself has moved `at` to the end.
  if (at == 0) return std::nullopt;
  // A missing shape is inferred from the size, so the size default must come first: "10px" gives a
  // circle, while "10px 20px" or "at top" gives an ellipse.
  if (!size) size = gradient_farthest_corner{};
  if (!shape)
    shape = std::holds_alternative<gradient_one<L>>(*size) ? gradient_shape::circle : gradient_shape::ellipse;
  // Applies to an inferred circle too, so a lone "50%" is refused.
  if (*shape == gradient_shape::circle && !circle_size(*size)) return std::nullopt;
  return radial{*shape, std::move(*size), std::move(position)};
}

std::optional<spec_css_gradient_type> parse_radial(const value_list& args, std::size_t& first_stop) {
  if (args.empty()) return std::nullopt;
  if (auto r = radial_prelude(args[0])) {
    first_stop = 1;
    return spec_css_gradient_type(std::move(*r));
  }
  first_stop = 0;
  return spec_css_gradient_type(radial{gradient_shape::ellipse, gradient_farthest_corner{}, centre()});
}

}  // namespace

std::optional<std::pair<spec_gradient_size, std::size_t>> parse_gradient_size(const value_list& items,
                                                                               std::size_t start) {
  if (start >= items.size()) return std::nullopt;
  const value& first = items[start];
  if (is_keyword(first, "closest-side")) return std::make_pair(spec_gradient_size(gradient_closest_side{}), 1);
  if (is_keyword(first, "farthest-side")) return std::make_pair(spec_gradient_size(gradient_farthest_side{}), 1);
  if (is_keyword(first, "closest-corner")) return std::make_pair(spec_gradient_size(gradient_closest_corner{}), 1);
  if (is_keyword(first, "farthest-corner")) return std::make_pair(spec_gradient_size(gradient_farthest_corner{}), 1);
  auto h = radius(first);
  if (!h) return std::nullopt;
  // A second radius is taken whenever it reads. In "10px at top" the word "at" is no radius, so
  // one item is used and the caller goes on from "at".
  if (start + 1 < items.size())
    if (auto v = radius(items[start + 1]))
      return std::make_pair(spec_gradient_size(gradient_two<L>{std::move(*h), std::move(*v)}), 2);
  return std::make_pair(spec_gradient_size(gradient_one<L>{std::move(*h)}), 1);
}

std::optional<spec_color_stops> parse_color_stops(const value_list& args) {
  spec_color_stops out;
  out.reserve(args.size());
  for (const value& a : args) {
    // The whole argument is tried as a colour first; otherwise it must be a colour and one
    // position, in that order. "red 10% 20%" has three items and fails.
    if (auto c = color::parse_spec_color(a)) {
      out.push_back({std::nullopt, std::move(*c)});
      continue;
    }
    auto items = list_items(a);
    if (!items || items->size() != 2) return std::nullopt;
    auto c = color::parse_spec_color((*items)[0]);
    // The position is read only once c holds a colour, so testing p alone covers both.
    auto p = c ? parse_bg_offset((*items)[1]) : std::nullopt;
    if (!p) return std::nullopt;
    out.push_back({std::move(*p), std::move(*c)});
  }
  if (out.size() < 2) return std::nullopt;
  return out;
}

std::optional<spec_background_image0> parse_bg_image_item(const value& v) {
  using I = spec_background_image0;
  if (is_keyword(v, "none")) return I(I::computed{image_none{}});
  if (auto u = v.get_if<values::url>()) return I(I::computed{image_url{u->loc}});
  if (v.is<values::attr>())
    return attr_value<I>(v, expr::accepted_types::url_idref, I(I::computed{image_none{}}), parse_bg_image_item);
  auto f = v.get_if<values::function>();
  if (!f) return std::nullopt;
  const std::string_view name = f->name;
  const bool repeating = name.starts_with("repeating-");
  // Drops the 10 characters of "repeating-", so both variants share the readers below and differ
  // only in the flag stored at the end.
  const std::string_view kind = repeating ? name.substr(10) : name;
  std::size_t first_stop = 0;
  std::optional<spec_css_gradient_type> type;
  if (kind == "linear-gradient")
    type = parse_linear(f->args, first_stop);
  else if (kind == "radial-gradient")
    type = parse_radial(f->args, first_stop);
  // Empty for other function names and for a gradient without arguments, so past this point
  // first_stop cannot exceed the number of arguments.
  if (!type) return std::nullopt;
  auto stops = parse_color_stops(value_list(f->args.begin() + static_cast<std::ptrdiff_t>(first_stop), f->args.end()));
  if (!stops) return std::nullopt;
  return I(I::gradient{std::move(*type), std::move(*stops), repeating});
}

std::optional<spec_background_image> parse_background_image(const value& v) {
  return layer_list<spec_background_image0>(v, [](const value_list& g) -> std::optional<spec_background_image0> {
    // A gradient counts as one item here, since its own commas separate the function's arguments,
    // not layers.
    if (g.size() != 1) return std::nullopt;
    return parse_bg_image_item(g[0]);
  });
}

}  // namespace zelvar::css::box
