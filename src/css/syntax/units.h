#pragma once
// Specified lengths and the units they are written in. Absolute units become
// points when parsed; font-, pixel-, page- and viewport-relative lengths stay
// symbolic until the context that resolves them is known.
#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/number.h"

namespace zelvar::css {
struct value;
struct page_size_info;
}  // namespace zelvar::css

namespace zelvar::css::units {

// Width, height, the smaller and the larger side.
enum class viewport_rel_unit { vw, vh, vmin, vmax };

struct points {
  double value = 0;
};
struct root_em {
  double value = 0;
};
struct font_em {
  double value = 0;
};
struct font_ex {
  double value = 0;
};
struct pixels {
  double value = 0;
};
// Percentage of a side of the page's trim box.
struct page {
  viewport_rel_unit unit = viewport_rel_unit::vw;
  double value = 0;
};
// Percentage of a side of the page body (inside the page margins).
struct viewport {
  viewport_rel_unit unit = viewport_rel_unit::vw;
  double value = 0;
};

using length = std::variant<points, root_em, font_em, font_ex, pixels, page, viewport>;

// A length unit as written, before conversion.
namespace unit {
struct cm {};
struct in {};
struct mm {};
struct q {};
struct pc {};
struct pt {};
struct rem {};
struct em {};
struct ex {};
struct px {};
struct page {
  viewport_rel_unit unit = viewport_rel_unit::vw;
};
struct viewport {
  viewport_rel_unit unit = viewport_rel_unit::vw;
};
}  // namespace unit
using length_unit = std::variant<unit::cm, unit::in, unit::mm, unit::q, unit::pc, unit::pt, unit::rem, unit::em,
                                 unit::ex, unit::px, unit::page, unit::viewport>;

enum class angle_unit { deg, rad, turn, grad };

// Structural equality and order: alternative first, then the relative unit,
// then the number (a NaN ties in the order, equality is float equality).
bool unify_length(const length& a, const length& b);
std::weak_ordering compare_length(const length& a, const length& b);
bool unify_length_unit(const length_unit& a, const length_unit& b);
std::weak_ordering compare_length_unit(const length_unit& a, const length_unit& b);

// ---- Parsing: each gives a value, or nothing for input it does not accept ----

// Exact, case-sensitive match of the 18 length unit names ("cm" ... "pvmax").
std::optional<length_unit> parse_length_unit(std::string_view text);
// Absolute units become points; the others stay symbolic.
length make_length(const number::number& n, const length_unit& u);
// A dimension in a length unit, or a unitless zero (as points 0). Negative
// lengths are accepted.
std::optional<length> parse_length(const value& v);
// As parse_length, refusing a negative number (-0.0 passes).
std::optional<length> parse_nonneg_length(const value& v);
// As parse_length, for places without font or page context: points, and
// pixels through the current resolution; relative lengths give nothing.
std::optional<double> parse_length_points(const value& v);

// Exact, case-sensitive match of "deg", "grad", "rad", "turn".
std::optional<angle_unit> string_to_angle_unit(std::string_view text);
// The same lookup under the name the value parsers use.
std::optional<angle_unit> parse_angle_unit(std::string_view text);
double angle_to_degrees(const number::number& n, angle_unit u);
double angle_to_radians(const number::number& n, angle_unit u);
// A dimension in an angle unit, or a unitless zero.
std::optional<double> parse_angle_degrees(const value& v);
std::optional<double> parse_angle_radians(const value& v);

// A plain number only.
std::optional<double> parse_number(const value& v);
// A percentage, the number as written (50% gives 50).
std::optional<double> parse_percent(const value& v);
std::optional<double> parse_nonneg_percent(const value& v);

// ---- The process-wide CSS pixel resolution (pixels per inch, 96 at start) ----

double get_px_resolution();
void set_px_resolution(double dpi);
// Throws program_error when the resolution is 0: a pixel length cannot be
// resolved then, and the job ends with an internal error.
double px_to_pt(double px);
// 0 for a zero resolution.
double pt_to_px(double pt);

// ---- Resolving ----

// Points for a length on the given page with the given font sizes (points).
// Throws program_error for a pixel length while the resolution is 0.
double length_to_points(const page_size_info& page, double root_font_size, double font_size, const length& len);

// ---- Small operations ----

// The number held, whatever the unit.
double length_magnitude(const length& len);
bool is_positive_length(const length& len);
bool is_nonneg_length(const length& len);
length multiply_length(const length& len, double x);
// Nothing for a zero divisor.
std::optional<length> divide_length(const length& len, double x);
length negate_length(const length& len);
// Only lengths of one alternative (and one side) add up; no conversion.
std::optional<length> add_lengths(const length& a, const length& b);

// ---- Text forms ----

// The unit of a parsed length: absolute lengths come back as "pt".
std::string length_unit_text(const length& len);
// The same text under the name the calc() and value writers use.
std::string length_unit_name(const length& len);
std::string length_unit_to_string(const length_unit& u);
std::string angle_unit_to_string(angle_unit u);

// ---- Trigonometry in degrees, exact at multiples of 90 and at 30 and 60 ----

double sin_degrees(double x);
double cos_degrees(double x);

}  // namespace zelvar::css::units
