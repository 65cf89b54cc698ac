/*
 * Decides media queries against a media_params description of the output medium. A table of
 * feature names serves name lookup, the names shown in warnings and the check on which features
 * take ranges. Evaluation descends from a query list to each query, its condition tree and its
 * feature tests, which read the medium through a small view. Results climb back as four-valued
 * truths that one function folds, with invalid overriding the rest and carrying its warnings up to
 * the query, where they are appended to the caller's list. A malformed query thus leaves the
 * result of the others as it was.
 */
#include "css/media/media.h"

#include "css/media/params.h"

#include <array>
#include <cmath>

#include "css/page/page.h"
#include "css/syntax/units.h"

namespace zelvar::css::media {

namespace msg = warnings::msg;
using truth = mq_truth::kind;

// Compares the kind of node first and then its contents, so it walks both trees. Operand order
// counts, and so does the line stored in a feature node: the same test read from two different
// lines compares unequal.
bool operator==(const media_condition& a, const media_condition& b) { return a.v == b.v; }

// An empty and-list needs no special case: evaluation starts an and-list at true and an or-list at
// false, and with no operands that start is the result.
media_condition true_condition() { return media_condition{mc::mc_list{media_connective::media_and, {}}}; }
media_condition false_condition() { return media_condition{mc::mc_list{media_connective::media_or, {}}}; }
media_query all_query() { return media_query{false, std::string(all_media_type), true_condition()}; }
// Type and condition both hold here, so the combined truth is true while a negated query wants
// false. It therefore matches no medium and adds no warnings of its own.
media_query not_all_query() { return media_query{true, std::string(all_media_type), true_condition()}; }

namespace {

struct feature_entry {
  std::string_view name;
  feature_name feature;
  bool range;  // takes min-/max-
};

// Entries must stay in the order of the feature_name enumerators, because feature_css_name indexes
// the table by enumerator value. An entry out of place would put the wrong name into warnings. The
// range flag governs both the min-/max- names and whether evaluation accepts bounds.
constexpr std::array<feature_entry, 22> features = {{
    {"width", feature_name::feature_width, true},
    {"height", feature_name::feature_height, true},
    {"aspect-ratio", feature_name::feature_aspect_ratio, true},
    {"orientation", feature_name::feature_orientation, false},
    {"resolution", feature_name::feature_resolution, true},
    {"scan", feature_name::feature_scan, false},
    {"grid", feature_name::feature_grid, false},
    {"update", feature_name::feature_update, false},
    {"overflow-block", feature_name::feature_overflow_block, false},
    {"overflow-inline", feature_name::feature_overflow_inline, false},
    {"color", feature_name::feature_color, true},
    {"color-index", feature_name::feature_color_index, true},
    {"monochrome", feature_name::feature_monochrome, true},
    {"color-gamut", feature_name::feature_color_gamut, false},
    {"pointer", feature_name::feature_pointer, false},
    {"any-pointer", feature_name::feature_any_pointer, false},
    {"hover", feature_name::feature_hover, false},
    {"any-hover", feature_name::feature_any_hover, false},
    {"scripting", feature_name::feature_scripting, false},
    {"device-width", feature_name::feature_device_width, true},
    {"device-height", feature_name::feature_device_height, true},
    {"device-aspect-ratio", feature_name::feature_device_aspect_ratio, true},
}};

// The pointer refers into the constant table and so stays valid for the whole run; null means the
// name is unknown. Names are compared byte for byte, so the caller must lower-case them first.
const feature_entry* find_feature(std::string_view name) {
  for (const auto& f : features)
    if (f.name == name) return &f;
  return nullptr;
}

// The font size of the initial style, which font-relative lengths in
// queries resolve against.
constexpr double initial_font_size = 12;
constexpr std::int64_t component_bits = 13;
// Plain tests forgive rounding in unit conversion; ranges compare exactly.
constexpr double plain_tolerance = 1e-5;

mq_truth of(bool b) { return mq_truth{b ? truth::mq_true : truth::mq_false, {}}; }
mq_truth invalid(warnings::warning w) { return mq_truth{truth::mq_invalid, {std::move(w)}}; }

warnings::warning at_line(const log::source_file& source, std::int64_t line, warnings::warning_message m) {
  return warnings::warning{log::file_line{source, static_cast<int>(line)}, std::move(m)};
}

// and/or over two values; invalid wins and gathers both warning lists.
mq_truth combine(media_connective c, mq_truth x, const mq_truth& y) {
  // Must come before the absorbing test: `false and invalid` would otherwise give plain false and
  // the warnings would be lost.
  if (x.k == truth::mq_invalid || y.k == truth::mq_invalid) {
    mq_truth out{truth::mq_invalid, {}};
    if (x.k == truth::mq_invalid) out.invalid_warnings = std::move(x.invalid_warnings);
    // Appending y after x keeps warnings in source order, since the folds pass the running result
    // as x.
    if (y.k == truth::mq_invalid)
      out.invalid_warnings.insert(out.invalid_warnings.end(), y.invalid_warnings.begin(), y.invalid_warnings.end());
    return out;
  }
  // The value that settles the connective whatever the other side is: false for and, true for or.
  // Hence `unknown and false` is false, while `unknown and true` stays unknown.
  const truth absorbing = c == media_connective::media_and ? truth::mq_false : truth::mq_true;
  if (x.k == absorbing || y.k == absorbing) return mq_truth{absorbing, {}};
  if (x.k == truth::mq_unknown || y.k == truth::mq_unknown) return mq_truth{truth::mq_unknown, {}};
  // Neither side is invalid, absorbing or unknown by now, so both hold the neutral value and
  // either could be returned.
  return x;
}

// Unknown and invalid pass through unchanged, so putting `not` before something unrecognised
// cannot turn it into a match.
mq_truth negate(mq_truth x) {
  if (x.k == truth::mq_true) x.k = truth::mq_false;
  else if (x.k == truth::mq_false) x.k = truth::mq_true;
  return x;
}

// The medium's value m against the bound b.
template <class T>
bool compare(T m, media_op op, T b) {
  switch (op) {
    case media_op::media_op_lt:
      return m < b;
    case media_op::media_op_leq:
      return m <= b;
    case media_op::media_op_gt:
      return m > b;
    case media_op::media_op_geq:
      return m >= b;
  }
  // Reached only for a value outside the enumeration, as each operator returns from its own case.
  return false;
}

// What one feature is evaluated against.
struct medium {
  // A reference, not a copy: a medium must not outlive the parameters it was built from.
  const media_params& p;
  double width() const { return p.media_page_size_info.body_width; }
  double height() const { return p.media_page_size_info.body_height; }
  double trim_width() const { return p.media_page_size_info.trimbox_width; }
  double trim_height() const { return p.media_page_size_info.trimbox_height; }
  // At most one of bits() and mono() is non-zero. With colour and 13 bits per component they give
  // 13 and 0, and without colour 0 and 13.
  std::int64_t bits() const { return p.media_has_color ? p.media_component_bits : 0; }
  std::int64_t mono() const { return p.media_has_color ? 0 : p.media_component_bits; }
  std::string_view scripting() const { return p.media_use_javascript ? "initial-only" : "none"; }
  bool screen() const { return p.media_type == "screen"; }

  // Nothing for a zero (or otherwise unusable) height: the ratio is then
  // undefined and every test of it is false.
  std::optional<double> ratio(feature_name f) const {
    const bool device = f == feature_name::feature_device_aspect_ratio;
    const double r = device ? trim_width() / trim_height() : width() / height();
    // Division by zero gives an infinity, or NaN for 0/0, and both are caught here. A 504 x 684
    // body gives about 0.7368.
    if (!std::isfinite(r)) return std::nullopt;
    return r;
  }
  double length(feature_name f) const {
    switch (f) {
      case feature_name::feature_width:
        return width();
      case feature_name::feature_height:
        return height();
      case feature_name::feature_device_width:
        return trim_width();
      // Stands for device-height. Callers pass only the four length features, so another feature
      // arriving here would silently get the trim height.
      default:
        return trim_height();
    }
  }

  // Points for a value accepted as a length: a unitless zero, or a
  // non-negative length in a length unit.
  std::optional<double> length_value(const media_value& v) const {
    if (auto n = std::get_if<mv::media_number>(&v)) {
      // Zero is the one number that needs no unit; a bare 5 is refused and ends up as a bad value.
      if (number::to_float(n->n) == 0) return 0.0;
      return std::nullopt;
    }
    auto d = std::get_if<mv::media_dimension>(&v);
    if (!d) return std::nullopt;
    auto unit = units::parse_length_unit(d->unit);
    if (!unit) return std::nullopt;
    const double x = units::length_to_points(p.media_page_size_info, p.media_font_size, p.media_font_size,
                                             units::make_length(d->n, *unit));
    // Written as a negated comparison because NaN fails every ordering test; `x < 0` would let it
    // through.
    if (!(x >= 0)) return std::nullopt;  // negative or NaN
    return x;
  }
};

const std::string* ident_of(const media_value& v) {
  auto i = std::get_if<mv::media_ident>(&v);
  return i ? &i->name : nullptr;
}

// An integer >= 0 written without a fraction.
std::optional<std::int64_t> count_of(const media_value& v) {
  auto n = std::get_if<mv::media_number>(&v);
  if (!n) return std::nullopt;
  // The number must be held as an integer; one held in any other form is refused even if its value
  // is whole.
  auto i = std::get_if<std::int64_t>(&n->n);
  if (!i || *i < 0) return std::nullopt;
  return *i;
}

// Looks at the unit alone. Against an infinite resolution the answer is the same for any finite
// number, so the callers do not need it.
bool is_resolution_dimension(const media_value& v) {
  auto d = std::get_if<mv::media_dimension>(&v);
  return d && (d->unit == "dpi" || d->unit == "dpcm" || d->unit == "dppx");
}

// A keyword feature: T for `yes`, F for the words in `no`, else a bad value.
struct keywords {
  // An initializer_list does not own its elements, so a keywords value is built inside the call
  // that reads it and must not be stored.
  std::initializer_list<std::string_view> yes;
  std::initializer_list<std::string_view> no;
};
// Three outcomes: true, false, or nothing for a value that is no identifier or is in neither list.
// Nothing becomes a warning, so a valid keyword that simply does not match has to be listed in
// `no`.
std::optional<bool> keyword_truth(const media_value& v, const keywords& k) {
  const std::string* id = ident_of(v);
  if (!id) return std::nullopt;
  for (auto w : k.yes)
    if (*id == w) return true;
  for (auto w : k.no)
    if (*id == w) return false;
  return std::nullopt;
}

// Answers `(feature: value)`. Nothing means the feature does not take such a value, which the
// caller turns into invalid; false means a valid value that does not match.
std::optional<bool> plain_truth(const medium& m, feature_name f, const media_value& v) {
  using fn = feature_name;
  switch (f) {
    case fn::feature_width:
    case fn::feature_height:
    case fn::feature_device_width:
    case fn::feature_device_height: {
      auto x = m.length_value(v);
      if (!x) return std::nullopt;
      // The tolerance is absolute, in points: a body 504 points wide matches 504.000001 but not
      // 504.001.
      return std::fabs(m.length(f) - *x) < plain_tolerance;
    }
    case fn::feature_aspect_ratio:
    case fn::feature_device_aspect_ratio: {
      auto r = std::get_if<mv::media_ratio>(&v);
      if (!r) return std::nullopt;
      auto have = m.ratio(f);
      // A missing ratio gives false, not nothing: the value was well formed, so no warning is due.
      return have && std::fabs(*have - r->ratio) < plain_tolerance;
    }
    case fn::feature_orientation: {
      // A square body counts as portrait, because landscape needs the width to be strictly
      // greater.
      const bool landscape = m.width() > m.height();
      return keyword_truth(v, landscape ? keywords{{"landscape"}, {"portrait"}} : keywords{{"portrait"}, {"landscape"}});
    }
    case fn::feature_resolution:
      if (is_resolution_dimension(v)) return false;
      return keyword_truth(v, {{"infinite"}, {}});
    case fn::feature_scan:
      // Outside the screen type both words are valid but false, which agrees with the boolean form
      // being false there.
      return keyword_truth(v, m.screen() ? keywords{{"progressive"}, {"interlace"}}
                                         : keywords{{}, {"progressive", "interlace"}});
    case fn::feature_grid: {
      auto n = count_of(v);
      // Only 0 and 1 are values of grid: 0 matches, 1 does not, and 2 is a bad value.
      if (!n || *n > 1) return std::nullopt;
      return *n == 0;
    }
    case fn::feature_update:
      return keyword_truth(v, {{"none"}, {"slow", "fast"}});
    case fn::feature_overflow_block:
      return keyword_truth(v, {{"paged"}, {"none", "scroll", "optional-paged"}});
    case fn::feature_overflow_inline:
      return keyword_truth(v, {{"none"}, {"scroll"}});
    case fn::feature_color:
    case fn::feature_color_index:
    case fn::feature_monochrome: {
      auto n = count_of(v);
      if (!n) return std::nullopt;
      // The colour index is 0 on every medium. With the default parameters `(color: 13)`,
      // `(color-index: 0)` and `(monochrome: 0)` all hold.
      const std::int64_t have = f == fn::feature_color ? m.bits() : f == fn::feature_monochrome ? m.mono() : 0;
      return *n == have;
    }
    case fn::feature_color_gamut:
      return keyword_truth(v, {{"srgb", "p3", "rec2020"}, {}});
    case fn::feature_pointer:
    case fn::feature_any_pointer:
      return keyword_truth(v, {{"none"}, {"coarse", "fine"}});
    case fn::feature_hover:
    case fn::feature_any_hover:
      return keyword_truth(v, {{"none"}, {"on-demand", "hover"}});
    case fn::feature_scripting:
      return keyword_truth(v, m.p.media_use_javascript ? keywords{{"initial-only"}, {"none", "enabled"}}
                                                       : keywords{{"none"}, {"initial-only", "enabled"}});
  }
  return std::nullopt;
}

// Answers a feature named without a value. Features not listed fall to the default and hold, so a
// new feature that should be false here needs its own case.
bool boolean_truth(const medium& m, feature_name f) {
  using fn = feature_name;
  switch (f) {
    case fn::feature_scan:
      return m.screen();
    case fn::feature_color:
      return m.p.media_has_color;
    case fn::feature_monochrome:
      return !m.p.media_has_color;
    case fn::feature_scripting:
      return m.p.media_use_javascript;
    case fn::feature_grid:
    case fn::feature_update:
    case fn::feature_overflow_inline:
    case fn::feature_color_index:
    case fn::feature_pointer:
    case fn::feature_any_pointer:
    case fn::feature_hover:
    case fn::feature_any_hover:
      return false;
    default:
      return true;
  }
}

// One bound of a range; nothing for a value the feature does not take.
std::optional<bool> bound_truth(const medium& m, feature_name f, media_op op, const media_value& v) {
  using fn = feature_name;
  switch (f) {
    case fn::feature_width:
    case fn::feature_height:
    case fn::feature_device_width:
    case fn::feature_device_height: {
      auto x = m.length_value(v);
      if (!x) return std::nullopt;
      return compare(m.length(f), op, *x);
    }
    case fn::feature_aspect_ratio:
    case fn::feature_device_aspect_ratio: {
      auto r = std::get_if<mv::media_ratio>(&v);
      if (!r) return std::nullopt;
      auto have = m.ratio(f);
      return have && compare(*have, op, r->ratio);
    }
    case fn::feature_color:
    case fn::feature_color_index:
    case fn::feature_monochrome: {
      auto n = count_of(v);
      if (!n) return std::nullopt;
      const std::int64_t have = f == fn::feature_color ? m.bits() : f == fn::feature_monochrome ? m.mono() : 0;
      // With 13 bits per component `(min-color: 8)` asks 13 >= 8 and holds; `(max-color: 8)` asks
      // 13 <= 8 and does not.
      return compare(have, op, *n);
    }
    default: {  // resolution: the medium's is infinite
      // Infinity exceeds every finite resolution, so a bound such as 300dpi holds for > and >= and
      // fails for < and <=. A new range feature without a case above would wrongly be answered by
      // this branch.
      const bool above = op == media_op::media_op_gt || op == media_op::media_op_geq;
      if (is_resolution_dimension(v)) return above;
      // Infinity against itself: the two operators that admit equality hold and the strict ones
      // fail.
      if (const std::string* id = ident_of(v); id && *id == "infinite")
        return op == media_op::media_op_leq || op == media_op::media_op_geq;
      return std::nullopt;
    }
  }
}

bool is_range_feature(feature_name f) {
  for (const auto& e : features)
    if (e.feature == f) return e.range;
  return false;
}

mq_truth evaluate_feature(const log::source_file& source, const medium& m, const mc::mc_feature& feat) {
  const feature_name f = feat.feature;
  if (auto plain = std::get_if<ft::feature_test_plain>(&feat.test)) {
    auto t = plain_truth(m, f, plain->value);
    // The test is whether an answer exists, not what it is; an answer of false still goes through
    // of().
    return t ? of(*t) : bad_feature_value(source, feat.line, f, plain->value);
  }
  if (std::holds_alternative<ft::feature_test_boolean>(feat.test)) return of(boolean_truth(m, f));
  const auto& bounds = std::get<ft::feature_test_range>(feat.test).bounds;
  // Range features are exactly those with min-/max- forms.
  if (!is_range_feature(f))
    return invalid(at_line(source, feat.line, msg::discrete_feature_in_range_context{std::string(feature_css_name(f))}));
  // Starts from true, the neutral value of and. For a 504 point body, the bounds > 400pt and <
  // 500pt give true and then false, so the range is false.
  mq_truth out = of(true);
  for (const auto& [op, v] : bounds) {
    // Evaluated even once the result is false, so that a later bad bound still makes the whole
    // test invalid and reports its warning.
    auto t = bound_truth(m, f, op, v);
    out = combine(media_connective::media_and, std::move(out), t ? of(*t) : bad_feature_value(source, feat.line, f, v));
  }
  return out;
}

}  // namespace

std::string_view feature_css_name(feature_name f) { return features[static_cast<std::size_t>(f)].name; }

std::optional<std::pair<feature_prefix, feature_name>> lookup_feature_name(std::string_view name) {
  for (auto [prefix, p] : {std::pair{std::string_view("min-"), feature_prefix::feature_min},
                           std::pair{std::string_view("max-"), feature_prefix::feature_max}}) {
    if (!name.starts_with(prefix)) continue;
    const feature_entry* e = find_feature(name.substr(prefix.size()));
    // Returns instead of trying the full name: `min-width` gives the min prefix with width, while
    // `min-grid` gives nothing because grid takes no range.
    if (!e || !e->range) return std::nullopt;
    return std::pair{p, e->feature};
  }
  const feature_entry* e = find_feature(name);
  if (!e) return std::nullopt;
  return std::pair{feature_prefix::feature_plain, e->feature};
}

// True for `<` with `<=`, or `>` with `>=`; false for a pair such as `<` and `>=`.
bool same_direction(media_op a, media_op b) {
  auto below = [](media_op op) { return op == media_op::media_op_lt || op == media_op::media_op_leq; };
  return below(a) == below(b);
}

// Gives the operator for swapped sides, not the opposite test: `400pt < width` becomes `width >
// 400pt`, with strictness kept. Applying it twice gives back the original operator.
media_op flip_media_op(media_op op) {
  switch (op) {
    case media_op::media_op_lt:
      return media_op::media_op_gt;
    case media_op::media_op_leq:
      return media_op::media_op_geq;
    case media_op::media_op_gt:
      return media_op::media_op_lt;
    case media_op::media_op_geq:
      return media_op::media_op_leq;
  }
  return op;
}

result<media_params> make_media_params(std::string_view media_type,
                                       const pdecls::pdeclarations<page::page_property>& page_declarations,
                                       bool use_javascript) {
  if (page_declarations.empty()) return default_media_params(media_type, use_javascript);
  // The first page as the job's page declarations make it, before any sheet
  // is read: queries on width and height see its body.
  const auto& initial = style::initial_style();
  const page::page_style ps = page::compute_page_style(initial, default_page_size_info(), page_declarations, {});
  media_params p = default_media_params(media_type, use_javascript);
  p.media_page_size_info = page_size_info_of(ps);
  // Without page declarations the constant initial_font_size is used instead. The two must agree,
  // or font-relative lengths would change meaning once a page declaration is present.
  p.media_font_size = initial->font_size.value;
  return p;
}

media_params default_media_params(std::string_view media_type, bool use_javascript) {
  // Filled by position, so the values must follow the field order of media_params: type, page
  // size, font size, colour, component bits, scripting.
  return media_params{std::string(media_type), default_page_size_info(), initial_font_size, true, component_bits,
                      use_javascript};
}

mq_truth bad_feature_value(const log::source_file& source, std::int64_t line, feature_name f,
                           const media_value& value) {
  // No feature test accepts an unreadable value, so it arrives here as refused. Its own warning is
  // passed on with the position it already has, and the line argument goes unused.
  if (auto bad = std::get_if<mv::media_value_bad>(&value)) return invalid(bad->warning);
  return invalid(at_line(source, line, msg::bad_media_feature_value{std::string(feature_css_name(f))}));
}

mq_truth evaluate_media_feature(const log::source_file& source, const media_params& params,
                                const media_condition& condition) {
  // The parser bounds the nesting of conditions, so recursion stays shallow;
  // long chains are lists, folded in a loop.
  return std::visit(
      [&](const auto& c) -> mq_truth {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, mc::mc_list>) {
          mq_truth out = of(c.connective == media_connective::media_and);
          // No early exit once the result is settled, since a later operand may still be invalid
          // and must then override it.
          for (const auto& operand : c.operands)
            out = combine(c.connective, std::move(out), evaluate_media_feature(source, params, operand));
          return out;
        } else if constexpr (std::is_same_v<T, mc::mc_not>) {
          return negate(evaluate_media_feature(source, params, *c.operand));
        } else if constexpr (std::is_same_v<T, mc::mc_feature>) {
          return evaluate_feature(source, medium{params}, c);
        } else if constexpr (std::is_same_v<T, mc::mc_general_enclosed>) {
          return mq_truth{truth::mq_unknown, {}};
        } else {
          // The one alternative left is mc_invalid. A new kind of node without a warning member
          // would fail to compile here instead of being taken for an invalid one.
          return invalid(c.warning);
        }
      },
      condition.v);
}

bool evaluate_media_query(const log::source_file& source, const media_params& params, const media_query& query,
                          bool matched, warnings::warnings& warns) {
  const bool type_matches = query.mq_type == all_media_type || query.mq_type == params.media_type;
  // Evaluated before the type is considered and even if an earlier query matched, so a bad
  // condition in a query for another medium still reports its warnings.
  mq_truth c = evaluate_media_feature(source, params, query.mq_condition);
  if (c.k == truth::mq_invalid) {
    warns.insert(warns.end(), c.invalid_warnings.begin(), c.invalid_warnings.end());
    // An invalid query neither matches nor undoes an earlier match, and this holds for negated
    // queries too.
    return matched;
  }
  const mq_truth q = combine(media_connective::media_and, of(type_matches), c);
  // Negation covers type and condition together. For print, `not screen` has a false type and so
  // matches. An unknown result equals neither wanted value, so it fails with or without `not`.
  const truth wanted = query.mq_negated ? truth::mq_false : truth::mq_true;
  return matched || q.k == wanted;
}

bool evaluate_media_queries(const log::source_file& source, const media_params& params, const media_queries& queries,
                            warnings::warnings& warns) {
  if (queries.empty()) return true;
  bool matched = false;
  // Passing the running result through keeps a match once found: for print, the list `screen,
  // print` goes from false to true, and a malformed third query would leave it true while adding
  // its warnings.
  for (const auto& q : queries) matched = evaluate_media_query(source, params, q, matched, warns);
  return matched;
}

}  // namespace zelvar::css::media
