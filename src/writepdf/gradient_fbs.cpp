/*
 * Builds the geometry and the PostScript calculator program of a function-based shading for
 * gradients that repeat or reflect. The geometry step gives a matrix from a normalised space to
 * the gradient's own, the Domain that covers the painted extent there, and the normalised
 * gradient, which then goes to the program builder. The generated program takes x and y, turns
 * them into one coordinate t, folds t by the spread method and picks the colour through nested
 * offset tests. Its pieces are joined by stack effect alone, so each must leave exactly what the
 * next one expects.
 */
#include "writepdf/gradient_fbs.h"

#include <algorithm>
#include <cmath>

#include "base/abort.h"
#include "pdf/postscript_calculator.h"

namespace zelvar::writepdf::pattern::gradient_fbs {

namespace {

namespace ps = postscript_calculator;
using ps::op;

// Absolute tolerance, shared by tests on lengths, stop widths and colour slopes, so it presumes
// values of roughly unit size; the normalised radii are at most 1.
constexpr double eps = 0.00005;

ps::postscript_code o(op x) { return {x}; }
ps::postscript_code push(double x) { return {ps::push{x}}; }
ps::postscript_code seq(ps::code_list codes) { return {ps::seq{std::move(codes)}}; }
ps::postscript_code add(double x) { return {ps::add_x{x}}; }
ps::postscript_code sub(double x) { return {ps::sub_x{x}}; }
ps::postscript_code mul(double x) { return {ps::mul_x{x}}; }
ps::postscript_code div(double x) { return {ps::div_x{x}}; }

// Drops t before pushing the constants, so that it leaves the same stack as a branch that computes
// its colour from t.
ps::postscript_code pushes(const std::vector<double>& cs) {
  ps::code_list out{o(op::pop)};
  for (double c : cs) out.push_back(push(c));
  return seq(std::move(out));
}

// t of the point (x, y) for a radial gradient: the root of the circle
// equation taken with the sign that picks the larger circle.
ps::postscript_code radial_coordinate(const radial& r) {
  const double dx = r.radial_x1 - r.radial_x0, dy = r.radial_y1 - r.radial_y0, dr = r.radial_r1 - r.radial_r0;
  const double a = dx * dx + dy * dy - dr * dr;
  // Near 0 the quadratic degenerates; a small negative coefficient with the
  // minus root tends to the linear root c / 2b, which is the right limit.
  const double big_b = std::fabs(a) >= eps ? a : -0.0001;
  const ps::postscript_code root_sign = o(big_b > 0 ? op::add : op::sub);
  const double r0dr = r.radial_r0 * dr, r0sq = r.radial_r0 * r.radial_r0;
  // With b = x'dx + y'dy + r0dr and c = x'² + y'² - r0², where x' and y' are relative to the start
  // centre, the program computes (b ± sqrt(b² - big_b * c)) / big_b. The roll by two brings x' and
  // y' back above b and b², so b stays at the bottom for the final add or sub.
  if (std::fabs(dx) >= eps || std::fabs(dy) >= eps)
    return seq({sub(r.radial_y0), o(op::exch), sub(r.radial_x0), o(op::nl), ps::postscript_code{ps::copy{2}},
                mul(dx), o(op::exch), mul(dy), o(op::add), add(r0dr), o(op::dup), o(op::dup), o(op::mul),
                o(op::nl), ps::postscript_code{ps::roll{4, 2}}, o(op::dup), o(op::mul), o(op::exch), o(op::dup),
                o(op::mul), o(op::add), sub(r0sq), mul(-big_b), o(op::add),
                // Points no circle of the gradient passes through have a
                // negative discriminant: take 0 rather than fail the program.
                o(op::dup), push(0), o(op::lt), ps::make_ifthen(seq({o(op::pop), push(0)})), o(op::sqrt), root_sign,
                div(big_b), o(op::nl)});
  // Concentric circles: b no longer depends on the point, so the squared distance from the centre
  // is enough, and x and y need not be kept.
  const ps::postscript_code distance = seq({sub(r.radial_y0), o(op::dup), o(op::mul), o(op::exch), sub(r.radial_x0),
                                            o(op::dup), o(op::mul), o(op::add), o(op::nl)});
  if (std::fabs(r0dr) >= eps)
    return seq({distance, push(r0dr), push(r0dr * r0dr), ps::postscript_code{ps::roll{3, 2}}, sub(r0sq),
                mul(-big_b), o(op::add), o(op::sqrt), root_sign, div(big_b), o(op::nl)});
  // Here b counts as 0 and big_b is negative, which leaves sqrt(-big_b * c) / -big_b. With radii 0
  // and 1, a point at distance 0.5 gives sqrt(0.25) / 1 = 0.5.
  return seq({distance, sub(r0sq), mul(-big_b), o(op::sqrt), div(-big_b), o(op::nl)});
}

// Replaces the t on top of the stack with its folded value between 0 and 1.
ps::postscript_code spread_part(bool is_linear, gradient::spread_method spread) {
  using gradient::spread_method;
  switch (spread) {
    case spread_method::spreadmethod_repeat:
      // Truncation rounds towards zero, so a negative t leaves a negative fraction: -0.25 stays
      // -0.25 and needs the added 1 to become 0.75.
      if (is_linear)
        return seq({o(op::dup), o(op::truncate), o(op::sub), o(op::nl), o(op::dup), push(0), o(op::lt),
                    ps::make_ifthen(add(1))});
      return seq({o(op::dup), o(op::truncate), o(op::sub), o(op::nl)});
    case spread_method::spreadmethod_reflect:
      // The sign can go first because reflection is symmetric about 0. An odd whole part means a
      // mirrored period: -1.25 becomes 1.25, fraction 0.25, whole part 1, result 0.75.
      return seq({o(op::abs), o(op::dup), o(op::dup), o(op::truncate), o(op::sub), o(op::exch), o(op::nl),
                  o(op::cvi), push(2), o(op::mod), push(1), o(op::eq),
                  ps::make_ifthen(seq({push(1), o(op::exch), o(op::sub)}))});
    case spread_method::spreadmethod_pad: break;
  }
  throw abort::program_error("generate_repeat_or_reflect_shading_postscript_calc: pad");
}

ps::postscript_code interval_code(const program_stop& a, const program_stop& b) {
  const double w = b.offset - a.offset;
  // Stops at practically the same offset get slope 0 instead of a division by zero, which makes
  // the interval flat in the colour of a.
  const double m = std::fabs(w) < eps ? 0 : 1 / w;
  std::vector<std::pair<double, double>> mul_and_add;
  bool flat = true;
  for (std::size_t k = 0; k < a.components.size(); ++k) {
    // A component that b lacks keeps the value of a.
    const double towards = k < b.components.size() ? b.components[k] : a.components[k];
    mul_and_add.emplace_back((towards - a.components[k]) * m, a.components[k]);
    flat = flat && std::fabs(mul_and_add.back().first) < eps;
  }
  if (flat) return pushes(a.components);
  ps::code_list out{sub(a.offset)};
  for (std::size_t k = 0; k < mul_and_add.size(); ++k) {
    const auto [mu, ad] = mul_and_add[k];
    const bool varies = std::fabs(mu) >= eps;
    // Every component but the last works on a copy and swaps the offset back to the top for the
    // next one; the last consumes it, so only colour values remain.
    if (k + 1 < mul_and_add.size())
      out.push_back(varies ? seq({o(op::dup), mul(mu), add(ad), o(op::exch), o(op::nl)})
                           : seq({push(ad), o(op::exch), o(op::nl)}));
    else
      out.push_back(varies ? seq({mul(mu), add(ad)}) : seq({o(op::pop), push(ad)}));
  }
  return seq(std::move(out));
}

}  // namespace

geometry function_based_geometry(const gradient_type& type, const matrix::matrix& transform,
                                 std::pair<matrix::point, matrix::point> extent) {
  geometry g;
  matrix::matrix n;
  if (const auto* l = std::get_if<linear>(&type)) {
    const double dx = l->vector_end_x - l->vector_start_x, dy = l->vector_end_y - l->vector_start_y;
    const double len = std::hypot(dx, dy), theta = std::atan2(dy, dx);
    // Maps the unit x axis onto the gradient vector, so the normalised x is already t. For a
    // vector from (10, 0) to (30, 0), x = 20 becomes 0.5.
    n = {len * std::cos(theta), len * std::sin(theta), -len * std::sin(theta), len * std::cos(theta),
         l->vector_start_x, l->vector_start_y};
    // Left unscaled, as the program builder only looks at which kind a linear gradient is.
    g.normalised = *l;
  } else {
    const auto& r = std::get<radial>(type);
    const double m = std::max(r.radial_r0, r.radial_r1);
    // Scales the larger radius to 1 and moves the start centre to the origin: radii 10 and 40
    // become 0.25 and 1. Two zero radii give scale 0 rather than a division by zero.
    const double s = m == 0 ? 0 : 1 / m;
    n = {m, 0, 0, m, r.radial_x0, r.radial_y0};
    g.normalised = radial{0, 0, r.radial_r0 * s, (r.radial_x1 - r.radial_x0) * s, (r.radial_y1 - r.radial_y0) * s,
                          r.radial_r1 * s};
  }
  // Holds only the step out of normalised space; the gradient's transform is used for the Domain
  // below but is not part of this matrix.
  g.matrix = {n.a, n.b, n.c, n.d, n.tx, n.ty};
  // Stays a single point when the combined matrix has no inverse.
  g.domain = {0, 0, 0, 0};
  if (const auto inverse = matrix::maybe_invert(matrix::multiply(n, transform))) {
    const auto corners = matrix::transform_rect_corners(*inverse, extent.first, extent.second);
    double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    // A rotation or skew can tilt the extent, so the Domain is the bounding box of its transformed
    // corners.
    for (const auto& p : corners) {
      const double x = p.x, y = p.y;
      x0 = std::min(x0, x), x1 = std::max(x1, x);
      y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    g.domain = {x0, x1, y0, y1};
  }
  return g;
}

std::vector<pdf::function::bounds> domain_bounds(const pdf::pattern::function_based_shading_domain& d) {
  return {{pdf::number::of_float(d.fbs_x0), pdf::number::of_float(d.fbs_x1)},
          {pdf::number::of_float(d.fbs_y0), pdf::number::of_float(d.fbs_y1)}};
}

// Expects the stops in ascending offset order. A t at or before the first offset gets the first
// colour, and one past the last offset gets the last colour.
std::string shading_program(const gradient_type& normalised, gradient::spread_method spread,
                            const std::vector<program_stop>& stops) {
  if (stops.empty()) throw abort::program_error("generate_repeat_or_reflect_shading_postscript_calc: no stops");
  const bool is_linear = std::holds_alternative<linear>(normalised);
  // y is on top of the stack, so one pop leaves x, which is t for a linear gradient.
  const ps::postscript_code coordinate =
      is_linear ? seq({o(op::pop), o(op::nl)}) : radial_coordinate(std::get<radial>(normalised));
  const ps::postscript_code spreading = spread_part(is_linear, spread);
  // Built from the last stop back: each level tests the next offset.
  ps::postscript_code rest = pushes(stops.back().components);
  // Each test duplicates t, so the chosen branch still finds it. With stops at 0, 0.5, 0.5 and 1,
  // t = 0.5 ends the first interval and anything above it skips the empty one, which keeps a hard
  // colour change sharp. A single stop skips the loop.
  for (std::size_t i = stops.size() - 1; i-- > 0;)
    rest = seq({o(op::dup), push(stops[i + 1].offset), o(op::le),
                ps::make_ifthenelse(interval_code(stops[i], stops[i + 1]), std::move(rest))});
  const ps::postscript_code stop_part =
      seq({o(op::dup), push(stops[0].offset), o(op::le), ps::make_ifthenelse(pushes(stops[0].components), rest)});
  return ps::to_text(seq({coordinate, spreading, stop_part}));
}

}  // namespace zelvar::writepdf::pattern::gradient_fbs
