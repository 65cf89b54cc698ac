// Turning styles and used styles a quarter, for blocks laid out across
// writing modes.
#include <array>
#include <memory>

#include "css/style/derived.h"
#include "pack/block/block.h"

namespace zelvar::pack::block {
namespace {

// Sides in clockwise order from the top; corners clockwise from top-left.
template <class T>
using four = std::array<T, 4>;

// A clockwise turn moves each entry to the next place clockwise; a
// counter-clockwise one to the previous.
template <class T>
four<T> turned(const four<T>& v, bool clockwise) {
  return clockwise ? four<T>{v[3], v[0], v[1], v[2]} : four<T>{v[1], v[2], v[3], v[0]};
}

struct border_side {
  css::color::color color;
  css::box::line_style style;
  float_util::boxed_float width;
};

css::box::borders turned_borders(const css::box::borders& b, bool cw) {
  const four<border_side> sides = turned(
      four<border_side>{border_side{b.borders_border_top_color, b.borders_border_top_style, b.borders_border_top_width},
                        {b.borders_border_right_color, b.borders_border_right_style, b.borders_border_right_width},
                        {b.borders_border_bottom_color, b.borders_border_bottom_style, b.borders_border_bottom_width},
                        {b.borders_border_left_color, b.borders_border_left_style, b.borders_border_left_width}},
      cw);
  const auto radii = turned(four<css::box::radius>{b.borders_border_top_left_radius, b.borders_border_top_right_radius,
                                                   b.borders_border_bottom_right_radius,
                                                   b.borders_border_bottom_left_radius},
                            cw);
  css::box::borders out = b;
  std::tie(out.borders_border_top_color, out.borders_border_top_style, out.borders_border_top_width) =
      std::tie(sides[0].color, sides[0].style, sides[0].width);
  std::tie(out.borders_border_right_color, out.borders_border_right_style, out.borders_border_right_width) =
      std::tie(sides[1].color, sides[1].style, sides[1].width);
  std::tie(out.borders_border_bottom_color, out.borders_border_bottom_style, out.borders_border_bottom_width) =
      std::tie(sides[2].color, sides[2].style, sides[2].width);
  std::tie(out.borders_border_left_color, out.borders_border_left_style, out.borders_border_left_width) =
      std::tie(sides[3].color, sides[3].style, sides[3].width);
  out.borders_border_top_left_radius = radii[0];
  out.borders_border_top_right_radius = radii[1];
  out.borders_border_bottom_right_radius = radii[2];
  out.borders_border_bottom_left_radius = radii[3];
  return out;
}

template <class T>
void turn_in_place(T& top, T& right, T& bottom, T& left, bool cw) {
  const four<T> v = turned(four<T>{top, right, bottom, left}, cw);
  top = v[0];
  right = v[1];
  bottom = v[2];
  left = v[3];
}

css::style::style_ptr turn(const css::style::style_ptr& s, const std::optional<css::box::borders>& borders,
                           bool cw) {
  auto t = std::make_shared<css::style::style>(*s);
  turn_in_place(t->margin_top, t->margin_right, t->margin_bottom, t->margin_left, cw);
  turn_in_place(t->padding_top, t->padding_right, t->padding_bottom, t->padding_left, cw);
  t->borders = std::make_shared<const css::box::borders>(borders ? *borders : turned_borders(*s->borders, cw));
  std::swap(t->width, t->height);
  auto u = std::make_shared<css::style::misc_uninh_props>(*s->misc_uninh_props);
  std::swap(u->mu_min_width, u->mu_min_height);
  std::swap(u->mu_max_width, u->mu_max_height);
  turn_in_place(u->mu_top, u->mu_right, u->mu_bottom, u->mu_left, cw);
  t->misc_uninh_props = std::move(u);
  return css::style::compute_vals::canonical_style(std::move(t));
}

}  // namespace

css::style::style_ptr turn_style_cw(const css::style::style_ptr& s, const std::optional<css::box::borders>& borders) {
  return turn(s, borders, true);
}

css::style::style_ptr turn_style_ccw(const css::style::style_ptr& s,
                                     const std::optional<css::box::borders>& borders) {
  return turn(s, borders, false);
}

css::style::style_ptr turn_style(css::box::writing_mode target, const css::style::style_ptr& s) {
  return target == css::box::writing_mode::vertical ? turn_style_ccw(s) : turn_style_cw(s);
}

used_style::used_style_ptr turn_used_style(const used_style::used_style_ptr& u) {
  auto t = std::make_shared<used_style::used_style>(*u);
  t->used_borders = turned_borders(u->used_borders, true);
  turn_in_place(t->used_padding_top, t->used_padding_right, t->used_padding_bottom, t->used_padding_left, true);
  return used_style::canonical_used_style(std::move(t));
}

}  // namespace zelvar::pack::block
