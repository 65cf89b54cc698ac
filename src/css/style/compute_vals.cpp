/*
 * Turns open values, meaning lengths with relative units, attribute text and calc() trees, into
 * plain finite numbers for one element's context. Attribute readers go through lookup_attr, which
 * also records in the context that attributes were consulted, and then parse the text either as a
 * bare number or as a CSS value. calc() evaluation recurses between eval_calc and eval_node, with
 * eval_attr feeding attribute readings into the same tree. Failure travels as an empty optional at
 * each level, so a caller can move on to a fallback without any error being raised.
 */
#include "css/style/compute_vals.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "base/float_util.h"
#include "css/syntax/parse_values.h"
#include "unicode/codepoint.h"

namespace zelvar::css::style::compute_vals {
namespace {

// The result is a view into the caller's text, so it lives only as long as that text. Text made up
// wholly of white space comes back empty, which the number readers treat as a failed reading.
std::string_view trim(std::string_view s) {
  while (!s.empty() && codepoint::is_white_space(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && codepoint::is_white_space(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// The number parsers take a minus sign only; a plus sign is allowed in its
// place, never before it. A refused text comes back empty.
std::string_view without_plus(std::string_view s) {
  if (s.empty() || s.front() != '+') return s;
  s.remove_prefix(1);
  // Without this test "+-5" would lose its plus and then parse as -5. With it, "+5" gives "5",
  // "-5" passes through unchanged, and "+-5" and "++5" give an empty view.
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) return {};
  return s;
}

// Conversions and parsed numbers pass through here, so an infinity or NaN becomes a failed reading
// instead of a stored value.
std::optional<double> finite(double x) {
  if (!std::isfinite(x)) return std::nullopt;
  return x;
}

// ---- calc() arithmetic ----

dimension scale_dim(const dimension& d, double k) {
  // Rebuilding with decltype(x) keeps the alternative, so points stay points and degrees stay
  // degrees after scaling.
  return std::visit([k](auto x) -> dimension { return decltype(x){x.value * k}; }, d);
}
double dim_value(const dimension& d) {
  return std::visit([](auto x) { return x.value; }, d);
}
// The result takes its kind from a, and b contributes only its bare number. The caller must have
// checked same_kind first, or 10pt plus 5deg would come out as 15pt.
dimension add_dims(const dimension& a, const dimension& b) {
  return std::visit([&](auto x) -> dimension { return decltype(x){x.value + dim_value(b)}; }, a);
}

computed_calc_expr scale(const computed_calc_expr& e, double k) {
  return std::visit(
      [k](const auto& x) -> computed_calc_expr {
        using T = std::decay_t<decltype(x)>;
        // A number or percentage scales its single value, but a mixed sum must scale both halves:
        // (10% + 4pt) * 2 is 20% + 8pt.
        if constexpr (std::is_same_v<T, results::number>) return {results::number{x.value * k}};
        else if constexpr (std::is_same_v<T, results::percent>) return {results::percent{x.value * k}};
        else if constexpr (std::is_same_v<T, results::dimension>) return {results::dimension{scale_dim(x.dim, k)}};
        else return {results::percent_plus_dimension{x.percent * k, scale_dim(x.dim, k)}};
      },
      e.v);
}

// A percentage and an optional dimension seen as one sum, so that the rows of
// addition that mix them collapse into one rule.
struct sum_parts {
  std::optional<double> percent;
  std::optional<dimension> dim;
};
// A plain number has no place in such a sum and gives nothing. Any other result fills at least one
// of the two members, and add relies on that.
std::optional<sum_parts> parts_of(const computed_calc_expr& e) {
  if (auto p = std::get_if<results::percent>(&e.v)) return sum_parts{p->value, std::nullopt};
  if (auto d = std::get_if<results::dimension>(&e.v)) return sum_parts{std::nullopt, d->dim};
  if (auto pd = std::get_if<results::percent_plus_dimension>(&e.v)) return sum_parts{pd->percent, pd->dim};
  return std::nullopt;
}

// Numbers add only to numbers, and the other kinds add part by part. For example (10% + 2pt) + 3pt
// has percent 10 on one side only and points on both, which gives 10% + 5pt.
std::optional<computed_calc_expr> add(const computed_calc_expr& a, const computed_calc_expr& b) {
  auto na = std::get_if<results::number>(&a.v);
  auto nb = std::get_if<results::number>(&b.v);
  if (na && nb) return computed_calc_expr{results::number{na->value + nb->value}};
  // Exactly one side is a number here, and that is refused even for zero, so 0 + 5pt has no
  // result.
  if (na || nb) return std::nullopt;
  auto pa = parts_of(a), pb = parts_of(b);
  if (!pa || !pb) return std::nullopt;
  std::optional<double> percent;
  if (pa->percent || pb->percent) percent = pa->percent.value_or(0) + pb->percent.value_or(0);
  std::optional<dimension> dim = pa->dim ? pa->dim : pb->dim;
  if (pa->dim && pb->dim) {
    // Points and degrees have no common unit, so a sum holding both fails as a whole instead of
    // dropping one part.
    if (!same_kind(*pa->dim, *pb->dim)) return std::nullopt;
    dim = add_dims(*pa->dim, *pb->dim);
  }
  if (percent && dim) return computed_calc_expr{results::percent_plus_dimension{*percent, *dim}};
  if (percent) return computed_calc_expr{results::percent{*percent}};
  // Reaching this line means neither side had a percentage, so both had a dimension and dim is
  // filled.
  return computed_calc_expr{results::dimension{*dim}};
}

std::optional<computed_calc_expr> combine(calc_op op, const computed_calc_expr& a, const computed_calc_expr& b) {
  auto na = std::get_if<results::number>(&a.v);
  auto nb = std::get_if<results::number>(&b.v);
  switch (op) {
    case calc_op::calc_add: return add(a, b);
    // Subtraction is addition of the negated right side, so it follows the same mixing rules: 10%
    // - 2pt becomes 10% + -2pt.
    case calc_op::calc_sub: return add(a, scale(b, -1));
    case calc_op::calc_mul:
      // At least one factor must be a number, and it scales the other. Two numbers also end here,
      // since scaling a number gives a number: 2 * 3 is 6.
      if (na) return scale(b, na->value);
      if (nb) return scale(a, nb->value);
      return std::nullopt;
    case calc_op::calc_div:
      // The comparison with 0 also catches negative zero. A dimension or percentage as divisor is
      // refused, so 10pt / 2pt does not yield 5.
      if (!nb || nb->value == 0) return std::nullopt;
      return scale(a, 1 / nb->value);
  }
  return std::nullopt;
}

// Both halves of a mixed sum must be finite, since either one can overflow alone.
bool all_finite(const computed_calc_expr& e) {
  return std::visit(
      [](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, results::number> || std::is_same_v<T, results::percent>)
          return std::isfinite(x.value);
        else if constexpr (std::is_same_v<T, results::dimension>) return std::isfinite(dim_value(x.dim));
        else return std::isfinite(x.percent) && std::isfinite(dim_value(x.dim));
      },
      e.v);
}

std::optional<computed_calc_expr> eval_attr(const context& ctx, const calc::nodes::attr& a, double font_size) {
  const auto& ref = a.ref;
  // Each branch returns only when its reading succeeds. A missing attribute, unparsable text or a
  // type not listed falls through to the fallback at the end, so the node must carry one.
  return std::visit(
      [&](const auto& t) -> std::optional<computed_calc_expr> {
        using T = std::decay_t<decltype(t)>;
        // Both types use the number reading, so an integer attribute holding "1.5" enters the
        // calculation as 1.5 and is not refused.
        if constexpr (std::is_same_v<T, attr_types::integer> || std::is_same_v<T, attr_types::number>) {
          if (auto n = attr_number(ctx, ref.attr_name)) return computed_calc_expr{results::number{*n}};
        } else if constexpr (std::is_same_v<T, attr_types::length>) {
          if (auto l = attr_length(ctx, ref.attr_name, t.unit))
            if (auto p = to_points(ctx, *l, font_size)) return computed_calc_expr{results::dimension{dims::points{*p}}};
        } else if constexpr (std::is_same_v<T, attr_types::angle>) {
          if (auto d = attr_angle_degrees(ctx, ref.attr_name, t.unit))
            return computed_calc_expr{results::dimension{dims::degrees{*d}}};
        } else if constexpr (std::is_same_v<T, attr_types::percent>) {
          if (auto p = attr_percent(ctx, ref.attr_name)) return computed_calc_expr{results::percent{*p}};
        }
        // The fallback is itself a calc() tree and may hold another attr(), so a chain of
        // fallbacks is tried in order until one evaluates.
        return eval_calc(ctx, *ref.attr_fallback, font_size);
      },
      ref.attr_type);
}

std::optional<computed_calc_expr> eval_node(const context& ctx, const calc::spec_calc_expr& e, double font_size) {
  return std::visit(
      [&](const auto& n) -> std::optional<computed_calc_expr> {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, calc::nodes::number>) return computed_calc_expr{results::number{n.value}};
        else if constexpr (std::is_same_v<T, calc::nodes::percent>)
          return computed_calc_expr{results::percent{n.value}};
        else if constexpr (std::is_same_v<T, calc::nodes::dimension>) {
          // Angles are already in degrees and need no context. Lengths are converted to points at
          // once, so later operators never meet relative units.
          if (auto d = std::get_if<calc::dims::degrees>(&n.dim))
            return computed_calc_expr{results::dimension{dims::degrees{d->value}}};
          auto p = to_points(ctx, std::get<calc::dims::length>(n.dim).len, font_size);
          if (!p) return std::nullopt;
          return computed_calc_expr{results::dimension{dims::points{*p}}};
        } else if constexpr (std::is_same_v<T, calc::nodes::attr>) return eval_attr(ctx, n, font_size);
        else {
          // Operands go through eval_calc rather than eval_node, so each intermediate result is
          // checked for finiteness. In calc(1e308 * 10 / 10) the product overflows and the whole
          // expression fails, although the division would follow.
          auto l = eval_calc(ctx, *n.left, font_size);
          if (!l) return std::nullopt;
          auto r = eval_calc(ctx, *n.right, font_size);
          if (!r) return std::nullopt;
          return combine(n.op, *l, *r);
        }
      },
      e.node);
}

}  // namespace

bool same_kind(const dimension& a, const dimension& b) { return a.index() == b.index(); }

std::weak_ordering compare_dimension(const dimension& a, const dimension& b) {
  // Values of different kinds are ordered by alternative, so any points value sorts before any
  // degrees value and no numbers are compared across units.
  if (a.index() != b.index()) return a.index() <=> b.index();
  return float_util::compare(dim_value(a), dim_value(b));
}

std::weak_ordering operator<=>(const computed_calc_expr& a, const computed_calc_expr& b) {
  // The alternative index decides first, which also makes the std::get for y valid: past this line
  // both sides hold the same type.
  if (a.v.index() != b.v.index()) return a.v.index() <=> b.v.index();
  return std::visit(
      [&](const auto& x) -> std::weak_ordering {
        using T = std::decay_t<decltype(x)>;
        const auto& y = std::get<T>(b.v);
        if constexpr (std::is_same_v<T, results::number> || std::is_same_v<T, results::percent>)
          return float_util::compare(x.value, y.value);
        else if constexpr (std::is_same_v<T, results::dimension>) return compare_dimension(x.dim, y.dim);
        else {
          // The percentage decides, and the dimension is compared only when the percentages tie.
          if (auto c = float_util::compare(x.percent, y.percent); c != 0) return c;
          return compare_dimension(x.dim, y.dim);
        }
      },
      a.v);
}

// ---- Lengths ----

double length_to_points(const page_size_info& page, const units::length& len, double root_font_size,
                        double font_size) {
  return units::length_to_points(page, root_font_size, font_size, len);
}

std::optional<double> to_points(const context& ctx, const units::length& len, double font_size) {
  return finite(length_to_points(ctx.context_page_size_info, len, ctx.context_root_font_size, font_size));
}

double points_to_px(double points) { return units::pt_to_px(points); }

// ---- Attribute readings ----

std::optional<std::string_view> lookup_attr(const context& ctx, xmlname::xmlname name) {
  // The flag is set before the search, so a missing attribute counts as a reading too. An absent
  // attribute shapes the result just as a present one does, and a style computed from its absence
  // must not be shared as if attributes played no part.
  ctx.context_attrs_read = true;
  for (const auto& [n, text] : ctx.context_attrs)
    if (n == name) return std::string_view(text);
  return std::nullopt;
}

std::optional<std::int64_t> read_integer(std::string_view text) {
  text = without_plus(trim(text));
  if (text.empty()) return std::nullopt;
  std::int64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n, 10);
  // The parser stops at the first character it cannot use, so the end check is what refuses "12px"
  // and "1.5". Digits beyond the 64-bit range are refused through the error code.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

std::optional<double> read_number(std::string_view text) {
  // Trying the integer first leaves only fractions, exponents and very large digit strings to the
  // second parse. "9223372036854775808" fails as an integer but still reads as a double.
  if (auto i = read_integer(text)) return static_cast<double>(*i);
  text = without_plus(trim(text));
  if (text.empty()) return std::nullopt;
  double x = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), x, std::chars_format::general);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // The floating-point parser accepts words such as "inf" and "nan", and this is where they are
  // turned away.
  return finite(x);
}

std::optional<std::int64_t> attr_integer(const context& ctx, xmlname::xmlname name, const attr_type& type) {
  // The type is tested before the lookup, so asking with another type does not mark the attributes
  // as read.
  if (!std::holds_alternative<attr_types::integer>(type)) return std::nullopt;
  auto text = lookup_attr(ctx, name);
  if (!text) return std::nullopt;
  return read_integer(*text);
}

bool is_number_attr_type(const attr_type& type) {
  return std::holds_alternative<attr_types::integer>(type) || std::holds_alternative<attr_types::number>(type);
}

std::optional<double> attr_number(const context& ctx, xmlname::xmlname name) {
  auto text = lookup_attr(ctx, name);
  if (!text) return std::nullopt;
  return read_number(*text);
}

std::optional<value> attr_parsed(const context& ctx, xmlname::xmlname name) {
  if (!ctx.context_base) return std::nullopt;
  auto text = lookup_attr(ctx, name);
  if (!text) return std::nullopt;
  return parser::parse_value_string(*ctx.context_base, *text);
}

std::optional<units::length> attr_length(const context& ctx, xmlname::xmlname name,
                                         const std::optional<units::length_unit>& unit) {
  auto v = attr_parsed(ctx, name);
  if (!v) return std::nullopt;
  if (!unit) return units::parse_length(*v);
  // With a unit given, the text must be a bare number. "12" takes the unit, while "12px" is a
  // length and not a number, so the reading fails instead of the unit being replaced.
  auto n = v->get_if<values::number>();
  if (!n) return std::nullopt;
  return units::make_length(n->n, *unit);
}

std::optional<double> attr_percent(const context& ctx, xmlname::xmlname name) {
  auto v = attr_parsed(ctx, name);
  if (!v) return std::nullopt;
  return units::parse_percent(*v);
}

namespace {
// One body serves both public angle readings, and the flag picks the result's unit. Text "90" with
// a degree unit gives 90, or about 1.5708 when radians are asked for.
std::optional<double> attr_angle(const context& ctx, xmlname::xmlname name,
                                 const std::optional<units::angle_unit>& unit, bool radians) {
  auto v = attr_parsed(ctx, name);
  if (!v) return std::nullopt;
  if (!unit) return radians ? units::parse_angle_radians(*v) : units::parse_angle_degrees(*v);
  auto n = v->get_if<values::number>();
  if (!n) return std::nullopt;
  return radians ? units::angle_to_radians(n->n, *unit) : units::angle_to_degrees(n->n, *unit);
}
}  // namespace

std::optional<double> attr_angle_degrees(const context& ctx, xmlname::xmlname name,
                                         const std::optional<units::angle_unit>& unit) {
  return attr_angle(ctx, name, unit, false);
}

std::optional<double> attr_angle_radians(const context& ctx, xmlname::xmlname name,
                                         const std::optional<units::angle_unit>& unit) {
  return attr_angle(ctx, name, unit, true);
}

std::optional<std::string> attr_string(const context& ctx, xmlname::xmlname name) {
  if (!ctx.context_base) return std::nullopt;
  auto text = lookup_attr(ctx, name);
  if (!text) return std::nullopt;
  return std::string(*text);
}

std::optional<resource::locator::locator> attr_locator(const context& ctx, xmlname::xmlname name,
                                                       const attr_type& type) {
  const bool idref = std::holds_alternative<attr_types::idref>(type);
  if (!idref && !std::holds_alternative<attr_types::url>(type)) return std::nullopt;
  auto text = attr_string(ctx, name);
  if (!text) return std::nullopt;
  // Dereferencing the base relies on attr_string having returned nothing when there is none. The
  // text is not trimmed, so an idref of "sec1" resolves as "#sec1" exactly.
  return resource::locator::resolve(*ctx.context_base, idref ? "#" + *text : *text);
}

std::optional<value> attr_value(const context& ctx, xmlname::xmlname name, const attr_type& type) {
  if (std::holds_alternative<attr_types::string>(type)) {
    auto text = attr_string(ctx, name);
    if (!text) return std::nullopt;
    return value{values::string{std::move(*text)}};
  }
  if (auto loc = attr_locator(ctx, name, type)) return value{values::url{std::move(*loc)}};
  // attr_locator gives nothing both for other types and for a failed reading. This test separates
  // the two, so a url or idref that failed is not parsed as a general CSS value.
  if (std::holds_alternative<attr_types::url>(type) || std::holds_alternative<attr_types::idref>(type))
    return std::nullopt;
  return attr_parsed(ctx, name);
}

// ---- calc() ----

std::optional<computed_calc_expr> eval_calc(const context& ctx, const calc::spec_calc_expr& e, double font_size) {
  auto r = eval_node(ctx, e, font_size);
  if (!r || !all_finite(*r)) return std::nullopt;
  return r;
}

std::int64_t round_to_integer(double n) {
  if (std::isnan(n)) return 0;
  // Halves go towards positive infinity: 2.5 gives floor(3.0), which is 3, and -2.5 gives
  // floor(-2.0), which is -2.
  const double r = std::floor(n + 0.5);
  // 2^63 is the first double beyond the range; every smaller one converts.
  constexpr double limit = 9223372036854775808.0;
  // Converting a double outside the target range is undefined in C++, so both ends are clamped
  // before the cast. The lower test is strict because -2^63 itself is representable. Infinities
  // are clamped here as well.
  if (r >= limit) return std::numeric_limits<std::int64_t>::max();
  if (r < -limit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}

std::optional<double> calc_number(const context& ctx, const calc::spec_calc_expr& e, double font_size) {
  auto r = eval_calc(ctx, e, font_size);
  if (!r) return std::nullopt;
  if (auto n = std::get_if<results::number>(&r->v)) return n->value;
  return std::nullopt;
}

std::optional<std::int64_t> calc_integer(const context& ctx, const calc::spec_calc_expr& e, double font_size) {
  auto n = calc_number(ctx, e, font_size);
  if (!n) return std::nullopt;
  return round_to_integer(*n);
}

std::int64_t calc_to_integer(const context& ctx, const calc::spec_calc_expr& e) {
  // No operator turns a dimension into a number, so an expression built on a length ends as 0
  // whatever font size is passed.
  return calc_integer(ctx, e, 1).value_or(0);
}

// ---- Lengths from MathML attributes ----

std::optional<double> length_value_to_points(const value& v, const page_size_info& page, double root_font_size,
                                             double font_size) {
  // At a font size of 12, "150%" gives 18 points, while a bare "3" gives 3 points regardless of
  // the font size. The percentage is relative to the font size only, not to any container.
  if (auto p = units::parse_percent(v)) return finite(*p / 100 * font_size);
  if (auto n = units::parse_number(v)) return finite(*n);
  auto len = units::parse_length(v);
  if (!len) return std::nullopt;
  return finite(length_to_points(page, *len, root_font_size, font_size));
}

std::optional<double> length_string_to_points(const resource::locator::locator& base, std::string_view text,
                                              const page_size_info& page, double root_font_size, double font_size) {
  auto v = parser::parse_value_string(base, text);
  if (!v) return std::nullopt;
  return length_value_to_points(*v, page, root_font_size, font_size);
}

std::optional<double> attr_length_to_points(const context& ctx, xmlname::xmlname name, double font_size) {
  // Leaving before the lookup keeps the attributes unmarked, which is right because without a base
  // the result is the same whatever they hold.
  if (!ctx.context_base) return std::nullopt;
  auto text = lookup_attr(ctx, name);
  if (!text) return std::nullopt;
  return length_string_to_points(*ctx.context_base, *text, ctx.context_page_size_info, ctx.context_root_font_size,
                                 font_size);
}

}  // namespace zelvar::css::style::compute_vals
