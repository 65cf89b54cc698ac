/*
 * Turns parsed CSS values into lengths, angles, numbers and percentages, and later turns lengths
 * into points. A dimension passes through the unit lookup and make_length, which folds absolute
 * units into points and leaves the others symbolic; length_to_points finishes the work once page
 * and font sizes are known. The shared state that can change is the pixel resolution, read under a
 * mutex at the moment a pixel length is converted, so it has to be set before the conversions
 * meant to use it. The comparison, arithmetic and text functions work on the symbolic form and
 * need no context.
 */
#include "css/syntax/units.h"

#include <array>
#include <cmath>
#include <mutex>
#include <utility>

#include "base/abort.h"
#include "css/syntax/css.h"
#include "base/float_util.h"

namespace zelvar::css::units {
namespace {

// A length flattened for comparison: the side as an integer, or 0 for an alternative without one.
// The vw side is 0 too, so rel means something only between lengths already known to hold the same
// alternative.
struct rel_and_value {
  int rel;
  double value;
};

rel_and_value parts(const length& l) {
  return std::visit(
      [](const auto& x) -> rel_and_value {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, page> || std::is_same_v<T, viewport>) {
          return {static_cast<int>(x.unit), x.value};
        } else {
          return {0, x.value};
        }
      },
      l);
}

int rel_of(const length_unit& u) {
  if (auto p = std::get_if<unit::page>(&u)) return static_cast<int>(p->unit);
  if (auto v = std::get_if<unit::viewport>(&u)) return static_cast<int>(v->unit);
  return 0;
}

}  // namespace

bool unify_length(const length& a, const length& b) {
  // The alternatives must be compared before the parts: 1pvw and 1vw both flatten to {0, 1} and
  // would otherwise count as equal.
  if (a.index() != b.index()) return false;
  auto pa = parts(a), pb = parts(b);
  return pa.rel == pb.rel && float_util::equal(pa.value, pb.value);
}

std::weak_ordering compare_length(const length& a, const length& b) {
  // The declaration order of the variant and of the side enum decides the result, not the physical
  // size: 5 points sort before 1 root_em, and 100vw before 1vh. Reordering either declaration
  // changes this order.
  if (auto c = a.index() <=> b.index(); c != 0) return c;
  auto pa = parts(a), pb = parts(b);
  if (auto c = pa.rel <=> pb.rel; c != 0) return c;
  return float_util::compare(pa.value, pb.value);
}

bool unify_length_unit(const length_unit& a, const length_unit& b) {
  return a.index() == b.index() && rel_of(a) == rel_of(b);
}

std::weak_ordering compare_length_unit(const length_unit& a, const length_unit& b) {
  if (auto c = a.index() <=> b.index(); c != 0) return c;
  return rel_of(a) <=> rel_of(b);
}

// ---- Parsing ----

namespace {

constexpr double pi = 3.141592653589793;

using vr = viewport_rel_unit;

struct unit_entry {
  std::string_view name;
  length_unit unit;
};

// Serves both directions: parse_length_unit searches it by name, length_unit_to_string by unit. A
// new unit needs a row here and a branch in make_length, whose last else takes whatever is left as
// a viewport unit. Being a function-local static, the table is built on first use.
const std::array<unit_entry, 18>& unit_table() {
  static const std::array<unit_entry, 18> table{{
      {"cm", unit::cm{}},
      {"in", unit::in{}},
      {"mm", unit::mm{}},
      {"q", unit::q{}},
      {"pc", unit::pc{}},
      {"pt", unit::pt{}},
      {"rem", unit::rem{}},
      {"em", unit::em{}},
      {"ex", unit::ex{}},
      {"px", unit::px{}},
      {"pvw", unit::page{vr::vw}},
      {"pvh", unit::page{vr::vh}},
      {"pvmin", unit::page{vr::vmin}},
      {"pvmax", unit::page{vr::vmax}},
      {"vw", unit::viewport{vr::vw}},
      {"vh", unit::viewport{vr::vh}},
      {"vmin", unit::viewport{vr::vmin}},
      {"vmax", unit::viewport{vr::vmax}},
  }};
  return table;
}

const char* side_suffix(vr side) {
  switch (side) {
    case vr::vw: return "vw";
    case vr::vh: return "vh";
    case vr::vmin: return "vmin";
    case vr::vmax: return "vmax";
  }
  return "vw";
}

// Accepts only a plain number, so 0% does not qualify, while -0 does because it compares equal to
// 0. Lengths and angles share this test.
bool is_unitless_zero(const value& v) {
  const auto* n = v.get_if<values::number>();
  return n && number::to_float(n->n) == 0;
}

// The pixel resolution lives behind a mutex of its own; std::mutex is
// constant-initialised, so no start-up ordering can race on it.
std::mutex resolution_mutex;
// Read and written only by get_px_resolution and set_px_resolution, which hold the lock; the
// conversions go through the getter.
double resolution = 96.0;

// Takes the resolution as an argument so that the zero check and the division see the same number.
// At 96 dpi, 96 px give 96 * 72 / 96 = 72 points.
double pixels_to_points(double px, double dpi) {
  if (dpi == 0) abort::abort("px_to_pt: division by zero, the CSS pixel resolution is 0");
  return px * 72 / dpi;
}

// A side of a rectangle: the smaller or larger one ties to the width.
double side_of(vr side, double width, double height) {
  switch (side) {
    case vr::vw: return width;
    case vr::vh: return height;
    case vr::vmin: return width <= height ? width : height;
    case vr::vmax: return height <= width ? width : height;
  }
  return width;
}

// The same length with another number.
length with_magnitude(const length& len, double n) {
  return std::visit(
      [n](auto x) -> length {
        // x is a copy, so the original length is untouched; the alternative and, for page and
        // viewport, the side carry over.
        x.value = n;
        return x;
      },
      len);
}

}  // namespace

std::optional<length_unit> parse_length_unit(std::string_view text) {
  for (const auto& e : unit_table())
    if (e.name == text) return e.unit;
  return std::nullopt;
}

length make_length(const number::number& num, const length_unit& u) {
  const double n = number::to_float(num);
  // One inch is 72 points, and equals 2.54 cm, 25.4 mm or 101.6 q, so 2.54cm, 25.4mm and 1in all
  // end up as 72 points. After this step the unit the author wrote is gone for absolute lengths.
  return std::visit(
      [n](const auto& x) -> length {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, unit::cm>) return points{n / 2.54 * 72};
        else if constexpr (std::is_same_v<T, unit::in>) return points{n * 72};
        else if constexpr (std::is_same_v<T, unit::mm>) return points{n / 25.4 * 72};
        else if constexpr (std::is_same_v<T, unit::q>) return points{n / 101.6 * 72};
        else if constexpr (std::is_same_v<T, unit::pc>) return points{n * 12};
        else if constexpr (std::is_same_v<T, unit::pt>) return points{n};
        else if constexpr (std::is_same_v<T, unit::rem>) return root_em{n};
        else if constexpr (std::is_same_v<T, unit::em>) return font_em{n};
        else if constexpr (std::is_same_v<T, unit::ex>) return font_ex{n};
        else if constexpr (std::is_same_v<T, unit::px>) return pixels{n};
        else if constexpr (std::is_same_v<T, unit::page>) return page{x.unit, n};
        else return viewport{x.unit, n};
      },
      u);
}

std::optional<length> parse_length(const value& v) {
  if (const auto* d = v.get_if<values::dimension>()) {
    // A dimension whose unit is unknown is refused even when its number is 0: 0deg is no length,
    // although a bare 0 is.
    if (auto u = parse_length_unit(d->unit)) return make_length(d->n, *u);
    return std::nullopt;
  }
  if (is_unitless_zero(v)) return points{0.0};
  return std::nullopt;
}

std::optional<length> parse_nonneg_length(const value& v) {
  auto len = parse_length(v);
  if (len && !is_nonneg_length(*len)) return std::nullopt;
  return len;
}

std::optional<double> parse_length_points(const value& v) {
  auto len = parse_length(v);
  if (!len) return std::nullopt;
  if (const auto* p = std::get_if<points>(&*len)) return p->value;
  // The resolution is applied here and now, so a later set_px_resolution does not alter the number
  // returned. A resolution of 0 throws instead of giving nothing.
  if (const auto* p = std::get_if<pixels>(&*len)) return px_to_pt(p->value);
  return std::nullopt;
}

std::optional<angle_unit> string_to_angle_unit(std::string_view text) {
  if (text == "deg") return angle_unit::deg;
  if (text == "grad") return angle_unit::grad;
  if (text == "rad") return angle_unit::rad;
  if (text == "turn") return angle_unit::turn;
  return std::nullopt;
}

std::optional<angle_unit> parse_angle_unit(std::string_view text) { return string_to_angle_unit(text); }

double angle_to_degrees(const number::number& num, angle_unit u) {
  const double n = number::to_float(num);
  switch (u) {
    case angle_unit::deg: return n;
    // 100grad is 100 * 9 / 10 = 90 degrees.
    case angle_unit::grad: return n * 9 / 10;
    case angle_unit::rad: return n * 180 / pi;
    case angle_unit::turn: return n * 360;
  }
  return n;
}

double angle_to_radians(const number::number& num, angle_unit u) {
  const double n = number::to_float(num);
  switch (u) {
    case angle_unit::deg: return n * pi / 180;
    case angle_unit::grad: return n * pi / 200;
    case angle_unit::rad: return n;
    case angle_unit::turn: return n * 6.283185307179586;
  }
  return n;
}

namespace {

// The shared body of the two angle parsers, which differ only in the converter they pass. A
// unitless zero skips the converter, since 0 is the same angle in every unit.
std::optional<double> parse_angle(const value& v, double (*convert)(const number::number&, angle_unit)) {
  if (const auto* d = v.get_if<values::dimension>()) {
    if (auto u = string_to_angle_unit(d->unit)) return convert(d->n, *u);
    return std::nullopt;
  }
  if (is_unitless_zero(v)) return 0.0;
  return std::nullopt;
}

}  // namespace

std::optional<double> parse_angle_degrees(const value& v) { return parse_angle(v, angle_to_degrees); }
std::optional<double> parse_angle_radians(const value& v) { return parse_angle(v, angle_to_radians); }

std::optional<double> parse_number(const value& v) {
  if (const auto* n = v.get_if<values::number>()) return number::to_float(n->n);
  return std::nullopt;
}

std::optional<double> parse_percent(const value& v) {
  if (const auto* p = v.get_if<values::percent>()) return number::to_float(p->n);
  return std::nullopt;
}

std::optional<double> parse_nonneg_percent(const value& v) {
  auto p = parse_percent(v);
  if (p && *p < 0) return std::nullopt;
  return p;
}

// ---- The pixel resolution ----

double get_px_resolution() {
  std::lock_guard lock(resolution_mutex);
  return resolution;
}

void set_px_resolution(double dpi) {
  std::lock_guard lock(resolution_mutex);
  resolution = dpi;
}

// Reads the resolution once and passes the copy on. Reading it again for the division would let
// another thread set it to 0 after the check.
double px_to_pt(double px) { return pixels_to_points(px, get_px_resolution()); }

double pt_to_px(double pt) { return pt * get_px_resolution() / 72; }

// ---- Resolving ----

double length_to_points(const page_size_info& pg, double root_font_size, double font_size, const length& len) {
  // Exactly one context value matters for each relative length. With a 10 point font, 2ex is 10 *
  // 2 * 0.5 = 10 points, an ex being taken as half the font size; 50pvw on a trim box 600 wide is
  // 50 * 600 / 100 = 300. Viewport units measure the body box instead.
  return std::visit(
      [&](const auto& x) -> double {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, points>) return x.value;
        else if constexpr (std::is_same_v<T, root_em>) return root_font_size * x.value;
        else if constexpr (std::is_same_v<T, font_em>) return font_size * x.value;
        else if constexpr (std::is_same_v<T, font_ex>) return font_size * x.value * 0.5;
        else if constexpr (std::is_same_v<T, pixels>) return px_to_pt(x.value);
        else if constexpr (std::is_same_v<T, page>)
          return x.value * side_of(x.unit, pg.trimbox_width, pg.trimbox_height) / 100;
        else return x.value * side_of(x.unit, pg.body_width, pg.body_height) / 100;
      },
      len);
}

// ---- Small operations ----

double length_magnitude(const length& len) {
  // Relies on each alternative having a member called value; with_magnitude does too.
  return std::visit([](const auto& x) { return x.value; }, len);
}

bool is_positive_length(const length& len) { return length_magnitude(len) > 0; }
bool is_nonneg_length(const length& len) { return length_magnitude(len) >= 0; }

length multiply_length(const length& len, double x) { return with_magnitude(len, length_magnitude(len) * x); }

std::optional<length> divide_length(const length& len, double x) {
  if (x == 0) return std::nullopt;
  return with_magnitude(len, length_magnitude(len) / x);
}

// Subtracting from 0 rather than using unary minus keeps a zero length at +0 instead of turning it
// into -0.
length negate_length(const length& len) { return with_magnitude(len, 0 - length_magnitude(len)); }

std::optional<length> add_lengths(const length& a, const length& b) {
  // 10vw and 5vw add up to 15vw, while 10vw and 5vh give nothing. Parsed 1in and 28pt do add, to
  // 100 points, because both already hold points.
  if (a.index() != b.index() || parts(a).rel != parts(b).rel) return std::nullopt;
  return with_magnitude(a, length_magnitude(a) + length_magnitude(b));
}

// ---- Text forms ----

std::string length_unit_text(const length& len) {
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, points>) return "pt";
        else if constexpr (std::is_same_v<T, root_em>) return "rem";
        else if constexpr (std::is_same_v<T, font_em>) return "em";
        else if constexpr (std::is_same_v<T, font_ex>) return "ex";
        else if constexpr (std::is_same_v<T, pixels>) return "px";
        else if constexpr (std::is_same_v<T, page>) return std::string("p") + side_suffix(x.unit);
        else return side_suffix(x.unit);
      },
      len);
}

std::string length_unit_name(const length& len) { return length_unit_text(len); }

std::string length_unit_to_string(const length_unit& u) {
  for (const auto& e : unit_table())
    if (unify_length_unit(e.unit, u)) return std::string(e.name);
  return {};
}

std::string angle_unit_to_string(angle_unit u) {
  switch (u) {
    case angle_unit::deg: return "deg";
    case angle_unit::rad: return "rad";
    case angle_unit::turn: return "turn";
    case angle_unit::grad: return "grad";
  }
  return "deg";
}

// ---- Trigonometry ----

double sin_degrees(double x) {
  // Sine is odd, so negative angles are mirrored and the steps below see only x >= 0. They then
  // reduce the angle until the library call gets at most 45 degrees: 270 becomes -sin(90), then
  // -cos(0), which is exactly -1.
  if (x < 0) return -sin_degrees(-x);
  if (x >= 360) x = std::fmod(x, 360);
  if (x > 90) return -sin_degrees(x - 180);
  // The bound must stay strict. cos_degrees sends exactly 45 back here, and if this line passed 45
  // on as well, the two functions would call each other without end.
  if (x > 45) return cos_degrees(x - 90);
  // Pi is rounded, so the library sine of 30 degrees can miss 0.5 by a last digit. cos_degrees(60)
  // gets its exact 0.5 through this line as well.
  if (x == 30) return 0.5;
  return std::sin(x * pi / 180);
}

double cos_degrees(double x) {
  x = std::fabs(x);
  if (x >= 360) x = std::fmod(x, 360);
  // Half a turn flips the sign: 180 gives -cos(0) = -1. For 270 the argument is 90, which reaches
  // sin(0) and so gives a zero.
  if (x > 90) return -cos_degrees(x - 180);
  if (x < 45) return std::cos(x * pi / 180);
  return sin_degrees(90 - x);
}

}  // namespace zelvar::css::units
