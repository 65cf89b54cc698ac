#pragma once
// Value computation: turning a property's specified value (the typed form the
// property parsers leave, with relative lengths, calc() trees and attr()
// references still open) into the value the computed style stores. This
// header holds what every family shares: the element's computation context,
// lengths to points, the readings of attribute text, and calc() evaluation.
//
// Every function here is pure: it logs nothing, reports nothing and never
// fails as a whole. A reading that does not succeed gives nothing, and the
// caller takes the attr() fallback or its property's failure value. No value
// that is not finite leaves this module: a calc() or a converted length that
// overflows counts as a failed evaluation, since the canonical style tables
// order their records by these floats.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "css/syntax/calc.h"
#include "css/syntax/css.h"
#include "css/syntax/units.h"
#include "resource/locator.h"
#include "unicode/language_tag.h"
#include "xml/xmlname.h"

namespace zelvar::css::style::compute_style {

// What the computation of one element's values may need beyond the values:
// built once per element by the style computation.
struct compute_style_context {
  // Page units resolve against the trim box, viewport units against the page body.
  page_size_info context_page_size_info;
  // The root element's computed font size (points), for rem.
  double context_root_font_size = 12;
  // The base of url() and idref resolution and of parsing attribute text; the
  // typed attr() readings other than integer and number need it.
  std::optional<resource::locator::locator> context_base;
  // Searched front to back; the first attribute of a name wins.
  std::vector<std::pair<xmlname::xmlname, std::string>> context_attrs;
  // Set by every reading of `context_attrs`: a computation that never read
  // them gives the same style to any element it would be run for with other
  // attributes, which lets the cascade walk share it.
  mutable bool context_attrs_read = false;
  std::optional<language_tag::language_tag> context_lang;
};

}  // namespace zelvar::css::style::compute_style

namespace zelvar::css::style::compute_vals {

using context = compute_style::compute_style_context;

// ---- The result of evaluating calc() ----

namespace dims {
struct points {
  double value = 0;
};
struct degrees {
  double value = 0;
};
}  // namespace dims
using dimension = std::variant<dims::points, dims::degrees>;

bool same_kind(const dimension& a, const dimension& b);
std::weak_ordering compare_dimension(const dimension& a, const dimension& b);

namespace results {
struct number {
  double value = 0;
};
struct dimension {
  compute_vals::dimension dim;
};
// The number before the percent sign.
struct percent {
  double value = 0;
};
struct percent_plus_dimension {
  double percent = 0;
  compute_vals::dimension dim;
};
}  // namespace results

struct computed_calc_expr {
  std::variant<results::number, results::dimension, results::percent, results::percent_plus_dimension> v;
  friend bool operator==(const computed_calc_expr& a, const computed_calc_expr& b) { return (a <=> b) == 0; }
  friend std::weak_ordering operator<=>(const computed_calc_expr& a, const computed_calc_expr& b);
};

// ---- Lengths ----

// Points for a length (the conversion of the units module, under the name the
// families call). Throws program_error for pixels while the resolution is 0.
double length_to_points(const page_size_info& page, const units::length& len, double root_font_size,
                        double font_size);
// The same with the context's page and root font size; nothing when the
// result is not finite.
std::optional<double> to_points(const context& ctx, const units::length& len, double font_size);

// Points to CSS pixels (SVG user units, filter lengths) at the current
// resolution.
double points_to_px(double points);

// ---- Attribute readings ----

// The text of the element's first attribute of that name.
std::optional<std::string_view> lookup_attr(const context& ctx, xmlname::xmlname name);

// The readings of attribute text, without the lookup.
// Trimmed, an optional sign and base-10 digits within the 64-bit range.
std::optional<std::int64_t> read_integer(std::string_view text);
// The integer reading, else one finite floating-point number, trimmed.
std::optional<double> read_number(std::string_view text);

// Integer only for the type `integer`; no base needed.
std::optional<std::int64_t> attr_integer(const context& ctx, xmlname::xmlname name, const attr_type& type);
// The attr() types that take the number reading.
bool is_number_attr_type(const attr_type& type);
// The number reading (of an integer or a number attribute); no base needed.
std::optional<double> attr_number(const context& ctx, xmlname::xmlname name);
// With a unit, a plain number in that unit; without, a length with its own
// unit or a unitless 0.
std::optional<units::length> attr_length(const context& ctx, xmlname::xmlname name,
                                         const std::optional<units::length_unit>& unit);
// The number of a percentage.
std::optional<double> attr_percent(const context& ctx, xmlname::xmlname name);
// With a unit, a plain number in that unit; without, an angle with its own
// unit or a unitless 0.
std::optional<double> attr_angle_degrees(const context& ctx, xmlname::xmlname name,
                                         const std::optional<units::angle_unit>& unit);
std::optional<double> attr_angle_radians(const context& ctx, xmlname::xmlname name,
                                         const std::optional<units::angle_unit>& unit);
// The text exactly as stored (needs the base like every typed reading).
std::optional<std::string> attr_string(const context& ctx, xmlname::xmlname name);
// The text resolved against the base; "#" and the text for idref. Nothing for
// other types.
std::optional<resource::locator::locator> attr_locator(const context& ctx, xmlname::xmlname name,
                                                       const attr_type& type);
// The text as one CSS value: a string for `string`, a url for `url` and
// `idref`, the parsed text for every other type.
std::optional<value> attr_value(const context& ctx, xmlname::xmlname name, const attr_type& type);
// The attribute's text parsed as one CSS value, with the base.
std::optional<value> attr_parsed(const context& ctx, xmlname::xmlname name);

// ---- calc() ----

// Nothing when operands do not combine, a divisor is not a non-zero number,
// an attr() and its fallbacks all fail, or a result is not finite.
std::optional<computed_calc_expr> eval_calc(const context& ctx, const calc::spec_calc_expr& e, double font_size);

// Rounding half up, floor(n + 0.5), clamped to the 64-bit range first so that
// calc(1e30) is a defined integer; a NaN gives 0.
std::int64_t round_to_integer(double n);
// A calc() number rounded half up; nothing for any other result.
std::optional<std::int64_t> calc_integer(const context& ctx, const calc::spec_calc_expr& e, double font_size);
// The same with 0 for a failed or non-number result.
std::int64_t calc_to_integer(const context& ctx, const calc::spec_calc_expr& e);
// A calc() number; nothing for any other result.
std::optional<double> calc_number(const context& ctx, const calc::spec_calc_expr& e, double font_size);

// ---- Lengths from MathML attributes ----

// A percentage p is p/100 em, a bare number is taken as points, anything else
// must be a length; nothing otherwise or when the result is not finite.
std::optional<double> length_value_to_points(const value& v, const page_size_info& page, double root_font_size,
                                             double font_size);
std::optional<double> length_string_to_points(const resource::locator::locator& base, std::string_view text,
                                              const page_size_info& page, double root_font_size, double font_size);
std::optional<double> attr_length_to_points(const context& ctx, xmlname::xmlname name, double font_size);

}  // namespace zelvar::css::style::compute_vals
