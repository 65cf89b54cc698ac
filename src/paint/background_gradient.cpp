/*
 * Turns a CSS gradient into something a PDF fill can use: a named shading pattern with an optional
 * soft mask, or a plain colour. gradient_shading leads: it works out the geometry, a line for a
 * linear gradient or a circle about one centre for a radial one, and has gradient_stops place the
 * colours along it. The stops are then clipped and handed with the geometry to the pattern table,
 * which gives back the name. Positions are in the rectangle's own frame, y running up from its
 * bottom edge. The state shared between calls is the pattern table, passed in by reference.
 */
#include <algorithm>
#include <cmath>

#include "css/syntax/units.h"
#include "paint/background.h"
#include "paint/paint_color.h"

namespace zelvar::writepdf::background {

namespace {

namespace bx = css::box;
namespace grad = pattern::gradient;

// Rounds to four decimals, halves upwards: 1.23456 gives 1.2346 and 0.00004 gives 0.
double round4(double v) { return std::floor(v * 10000 + 0.5) / 10000; }

// Lengths of gradient sizes resolve like background positions.
double resolve(const bx::bg_length& l, double extent) {
  if (const auto* v = std::get_if<bx::bg_length_length>(&l)) return v->value;
  if (const auto* p = std::get_if<bx::bg_length_percent>(&l)) return extent * p->value / 100;
  const auto& pl = std::get<bx::bg_length_percent_plus_length>(l);
  return extent * pl.percent / 100 + pl.length;
}

// A stop position as a fraction of the gradient length b; none for a length
// when there is no length to measure it against.
std::optional<double> stop_offset(const bx::bg_length& l, double b) {
  // Percentages are answered before b is tested, so they work on a gradient without length: 25% is
  // 0.25 whatever b is, whereas a length of 30 needs b and gives 0.25 when b is 120.
  if (const auto* p = std::get_if<bx::bg_length_percent>(&l)) return p->value / 100;
  if (!(b > 0)) return std::nullopt;
  if (const auto* v = std::get_if<bx::bg_length_length>(&l)) return v->value / b;
  const auto& pl = std::get<bx::bg_length_percent_plus_length>(l);
  return pl.percent / 100 + pl.length / b;
}

// Gives a unit vector, y upwards, along which the colours advance. For the corner keywords the
// sides are swapped, h going to x and w to y, which makes the vector perpendicular to the diagonal
// between the two other corners, so both of those get the halfway colour. For 300 by 400, d is 500
// and the vector towards the top right is (0.8, 0.6), at right angles to (0.6, -0.8).
std::pair<double, double> linear_direction(const bx::gradient_angle& a, double w, double h) {
  const double d = std::sqrt(w * w + h * h);
  // A rectangle without size has no diagonal to divide by, so the corner keywords fall back to 45
  // degrees.
  const double u = d == 0 ? 0.7071067811865476 : h / d, v = d == 0 ? 0.7071067811865476 : w / d;
  return std::visit(
      [&](const auto& x) -> std::pair<double, double> {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, bx::gradient_degrees>)
          return {css::units::sin_degrees(x.value), css::units::cos_degrees(x.value)};
        else if constexpr (std::is_same_v<T, bx::gradient_to_top>) return {0, 1};
        else if constexpr (std::is_same_v<T, bx::gradient_to_right>) return {1, 0};
        else if constexpr (std::is_same_v<T, bx::gradient_to_bottom>) return {0, -1};
        else if constexpr (std::is_same_v<T, bx::gradient_to_left>) return {-1, 0};
        else if constexpr (std::is_same_v<T, bx::gradient_to_top_right>) return {u, v};
        else if constexpr (std::is_same_v<T, bx::gradient_to_bottom_left>) return {-u, -v};
        else if constexpr (std::is_same_v<T, bx::gradient_to_bottom_right>) return {u, -v};
        else return {-u, v};
      },
      a);
}

// The ellipse through the corner with the proportions of the sides (sx, sy).
std::pair<double, double> ellipse_through(double cx, double cy, double sx, double sy, point corner) {
  // A centre on an edge makes a side 0; using 1 keeps k from being 0 or a division by zero.
  if (sx == 0) sx = 1;
  if (sy == 0) sy = 1;
  const double k = sx / sy;
  // Stretching y by k turns the ellipse into a circle, whose radius is then a plain distance. With
  // the corner 50 and 20 away from the centre and sides of 50 and 20, k is 2.5, rx is hypot(50,
  // 50), about 70.7, and ry about 28.3.
  const double rx = std::hypot(corner.x - cx, k * (corner.y - cy));
  return {rx, rx / k};
}

// The fallback for gradients without extent or with too few stops: the last stop's colour. Without
// stops, or when that colour does not convert, the fill is black at opacity 0 and so invisible.
gradient_fill plain(metadata::color_options opts, const bx::color_stops& stops) {
  if (!stops.empty())
    if (auto pc = paint_color::css_to_pdf_color(opts, stops.back().color)) return {pc->color, pc->opacity, gir::none{}};
  return {pdf::color::rgb{0, 0, 0}, 0, gir::none{}};
}

}  // namespace

// Gives the stops offsets that never decrease, repeats the list if asked, then rescales fractions
// of b to fractions of c. Only a list copied out in full reaches the rescaling; one that is not
// repeated keeps fractions of b.
stop_list gradient_stops(const bx::color_stops& stops, bool repeating, double b, double c) {
  const std::size_t n = stops.size();
  if (n == 0) return {};
  std::vector<double> offsets(n);
  auto given = [&](std::size_t i) -> std::optional<double> {
    if (stops[i].position) return stop_offset(*stops[i].position, b);
    if (i == n - 1) return 1.0;  // a last stop without a position sits at 100%
    return std::nullopt;
  };
  auto positioned = [&](std::size_t i) { return stops[i].position.has_value() || i == n - 1; };
  // The position is tested here because given() would put a lone stop without one at 1, that stop
  // being also the last.
  offsets[0] = stops[0].position ? given(0).value_or(0) : 0;
  for (std::size_t i = 1; i < n; ++i) {
    const double f = offsets[i - 1];
    if (positioned(i)) {
      // An offset below its predecessor is raised to it: 60% followed by 40% gives 0.6 twice, a
      // hard edge. A length that cannot be measured lands on the predecessor too.
      offsets[i] = std::max(given(i).value_or(f), f);
      continue;
    }
    // Unpositioned stops share the way to the next positioned one evenly.
    std::size_t j = i + 1;
    while (!positioned(j)) ++j;
    // The search for j ends because the last stop counts as positioned. Four stops without
    // positions get 0, 1/3, 2/3 and 1: the second goes a third of the way to 1, the third half of
    // what is left.
    const double next = std::max(given(j).value_or(f), f);
    offsets[i] = f + (next - f) / static_cast<double>(j - i + 1);
  }
  stop_list out;
  for (std::size_t i = 0; i < n; ++i) out.stops.push_back({offsets[i], stops[i].color, 1.0});
  if (!repeating || n < 2) return out;
  const double first = offsets.front(), last = offsets.back(), s = last - first;
  // Stops sharing one offset give a period of 0, which no number of copies would carry to the
  // extent, so the list stays as it is.
  if (!(s > 0) || !std::isfinite(s)) return out;

  // Copies of the list go in front until it starts at or before 0 and
  // behind until it reaches the extent. A short period makes that many
  // copies: past the bound the list is one period that the shading repeats.
  const double front = first > 0 ? std::ceil(first / s) : 0;
  // The counts stay doubles, since a tiny period can push them past any integer type. With stops
  // at 0.1 and 0.3 and b equal to c, s is 0.2: one copy goes in front, ceil(0.5), and four behind,
  // ceil(3.5), for 12 stops in total.
  const double back = b > 0 && last * b < c ? std::ceil((c / b - last) / s) : 0;
  const double total = static_cast<double>(n) * (1 + front + back);
  if (!(total <= static_cast<double>(max_repeated_stops))) {
    // Two neighbouring copies are needed because the list need not start on a period boundary. For
    // stops at 0.1 and 0.3, m is -1 and the copies land on -0.5, 0.5 and 0.5, 1.5, together
    // covering 0..1. Offset 0 remains the gradient's start, which keeps the repeated spread in
    // phase.
    const double m = std::floor(-first / s);
    svg::stops period;
    for (double shift : {m * s, (m + 1) * s})
      for (const auto& st : out.stops) period.push_back({(st.stop_offset + shift) / s, st.stop_color, 1.0});
    return {period, s};
  }
  // Copies are taken from this untouched list, as out.stops grows in both loops.
  const svg::stops one = out.stops;
  for (int k = 1; out.stops.front().stop_offset > 0; ++k) {
    svg::stops copy = one;
    for (auto& st : copy) st.stop_offset -= k * s;
    out.stops.insert(out.stops.begin(), copy.begin(), copy.end());
  }
  // Without the test on b, a b of 0 would keep the product at 0 and the loop would not end.
  for (int k = 1; b > 0 && out.stops.back().stop_offset * b < c; ++k)
    for (const auto& st : one) out.stops.push_back({st.stop_offset + k * s, st.stop_color, 1.0});
  // An offset of 1 on a radius of 50 becomes 0.25 when the extent is 200.
  if (b != c && c != 0)
    for (auto& st : out.stops) st.stop_offset *= b / c;
  return out;
}

// Ties on distance are settled by x and then y, so the result is fixed: seen from the exact
// centre, (0, 0) is the closest and (w, h) the farthest.
std::pair<corner, corner> get_closest_and_farthest_corner(double cx, double cy, double w, double h) {
  std::array<corner, 4> all{};
  const std::array<point, 4> points{point{0, h}, point{w, h}, point{w, 0}, point{0, 0}};
  for (std::size_t i = 0; i < 4; ++i) all[i] = {std::hypot(points[i].x - cx, points[i].y - cy), points[i]};
  std::sort(all.begin(), all.end(), [](const corner& a, const corner& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    if (a.p.x != b.p.x) return a.p.x < b.p.x;
    return a.p.y < b.p.y;
  });
  return {all.front(), all.back()};
}

gradient_fill gradient_shading(metadata::color_options opts, gir::conversion conv, const bx::css_gradient_type& type,
                               const bx::color_stops& stops, bool repeating, const matrix::matrix& placement,
                               double w, double h, const matrix::matrix& transform,
                               const matrix::matrix& page_transform, pattern::pattern_map& patterns) {
  grad::gradient_type geometry;
  matrix::matrix gradient_transform = matrix::identity();
  stop_list list;
  if (const auto* lin = std::get_if<bx::gradient_linear<bx::gradient_angle>>(&type)) {
    const auto [dx, dy] = linear_direction(lin->angle, w, h);
    // From the corner the gradient runs away from.
    const double sx = dx * w < 0 ? round4(w) : 0, sy = dy * h < 0 ? round4(h) : 0;
    // The length reaches from the starting corner to the projection of the opposite corner, so the
    // whole rectangle falls within 0..1. For 300 by 400 towards the top right, 0.8 * 300 + 0.6 *
    // 400 is 480.
    const double L = std::abs(dx * w) + std::abs(dy * h);
    list = gradient_stops(stops, repeating, L, L);
    if (list.period) {
      // A period can be shorter than the rounding step: kept exact.
      const double len = L * *list.period;
      geometry = grad::linear{sx, sy, sx + dx * len, sy + dy * len};
    } else {
      geometry = grad::linear{sx, sy, round4(sx + dx * L), round4(sy + dy * L)};
    }
  } else {
    const auto& rad = std::get<bx::gradient_radial<bx::gradient_size, bx::background_position0>>(type);
    const double cx = bg_position_offset(rad.position.horizontal, w);
    // The position counts down from the top while y runs upwards here: 25% of a height of 100 puts
    // the centre at 75. The whole side is passed as free space, because a centre has no size of
    // its own.
    const double cy = h - bg_position_offset(rad.position.vertical, h);
    const auto [closest, farthest] = get_closest_and_farthest_corner(cx, cy, w, h);
    const double near_x = std::min(cx, w - cx), near_y = std::min(cy, h - cy);
    const double far_x = std::max(cx, w - cx), far_y = std::max(cy, h - cy);
    double rx = 0, ry = 0, extent = 0;
    if (rad.shape == bx::gradient_shape::circle) {
      rx = std::visit(
          [&](const auto& x) -> double {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, bx::gradient_two<bx::bg_length>>) return resolve(x.horizontal, w);
            else if constexpr (std::is_same_v<T, bx::gradient_one<bx::bg_length>>) return resolve(x.radius, w);
            else if constexpr (std::is_same_v<T, bx::gradient_closest_side>) return std::min(near_x, near_y);
            else if constexpr (std::is_same_v<T, bx::gradient_farthest_side>) return std::max(far_x, far_y);
            else if constexpr (std::is_same_v<T, bx::gradient_closest_corner>) return closest.distance;
            else return farthest.distance;
          },
          rad.size);
      ry = rx;
      // Repeated rings must reach the farthest corner to cover the rectangle; a single run ends at
      // rx and is padded beyond it.
      extent = repeating ? farthest.distance : rx;
    } else {
      std::tie(rx, ry) = std::visit(
          [&](const auto& x) -> std::pair<double, double> {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, bx::gradient_two<bx::bg_length>>)
              return {std::max(0.0, resolve(x.horizontal, w)), std::max(0.0, resolve(x.vertical, h))};
            else if constexpr (std::is_same_v<T, bx::gradient_one<bx::bg_length>>)
              return {resolve(x.radius, w), resolve(x.radius, w)};
            else if constexpr (std::is_same_v<T, bx::gradient_closest_side>) return {near_x, near_y};
            else if constexpr (std::is_same_v<T, bx::gradient_farthest_side>) return {far_x, far_y};
            else if constexpr (std::is_same_v<T, bx::gradient_closest_corner>)
              return ellipse_through(cx, cy, near_x, near_y, closest.p);
            else return ellipse_through(cx, cy, far_x, far_y, farthest.p);
          },
          rad.size);
      // The extent is an x-radius, since the shading is built as a circle and flattened in y
      // afterwards.
      extent = repeating ? ellipse_through(cx, cy, far_x, far_y, farthest.p).first : rx;
    }
    // The negated tests also catch NaN, and they must precede the divisions by rx.
    if (!(rx > 0) || !(ry > 0)) return plain(opts, stops);
    list = gradient_stops(stops, repeating, rx, extent);
    if (list.period) {
      extent = rx * *list.period;
    } else if (!list.stops.empty() && list.stops.back().stop_offset > 1) {
      // Stops beyond the radius are still visible in a radial gradient, so the circle grows to
      // hold them before the clipping below. A last stop at 150% of a radius of 50 becomes offset
      // 1 on an extent of 75.
      const double last = list.stops.back().stop_offset;
      for (auto& st : list.stops) st.stop_offset /= last;
      extent *= last;
    }
    geometry = grad::radial{cx, cy, 0, cx, cy, extent};
    // Scaling y by ry / rx flattens the circle: radii of 40 and 20 give 0.5. The centre is moved
    // to the origin first, or the scaling would shift it.
    if (rad.shape == bx::gradient_shape::ellipse)
      gradient_transform =
          matrix::multiply_list({matrix::translate(-cx, -cy), matrix::scale(1, ry / rx), matrix::translate(cx, cy)});
  }
  const svg::stops clipped = svg::clip_stops_to_unit(list.stops);
  if (stops.size() < 2 || clipped.size() < 2) return plain(opts, stops);
  grad::gradient_description description;
  description.type = geometry;
  for (const auto& st : clipped) description.stops.push_back({st.stop_offset, st.stop_color, st.stop_opacity});
  description.spread = list.period ? grad::spread_method::spreadmethod_repeat : grad::spread_method::spreadmethod_pad;
  description.transform = gradient_transform;
  const auto [name, mask] =
      pattern::get_gradient_pattern_id(description, grad::color_interpolation::premultiplied_color_interpolation, conv,
                                       placement, {transform}, page_transform, patterns);
  gradient_fill out{pdf::color::pattern{name}, 1.0, gir::none{}};
  // The caller has to set this mask around its fill, because alpha stays 1 here.
  if (mask) out.mask = *mask;
  return out;
}

}  // namespace zelvar::writepdf::background
