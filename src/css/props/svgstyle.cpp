/*
 * Orders and compares the SVG style record and parses the values of the SVG properties. Equality
 * of the record is derived from its ordering, and the named compare_ and unify_ functions forward
 * to the operators. The parsers return nothing for a value they do not accept. Where a value may
 * depend on the element, as a length does, they return a specified form: bare numbers and
 * percentages are already computed, while lengths with units are kept to be resolved later.
 */
#include "css/props/svgstyle.h"

#include <algorithm>

#include "base/float_util.h"
#include "css/syntax/units.h"

namespace zelvar::css::svgstyle {

bool operator==(const float_list& a, const float_list& b) { return float_util::equal(a.items, b.items); }
std::weak_ordering operator<=>(const float_list& a, const float_list& b) {
  return float_util::compare(a.items, b.items);
}

// ---- The record: field by field, stopping at the first difference ----

std::weak_ordering operator<=>(const svgstyle& a, const svgstyle& b) {
  // Comparing a record with itself is answered without looking at its fields.
  if (&a == &b) return std::weak_ordering::equivalent;
  // The built-in <=> on doubles yields a partial_ordering, which does not convert to the
  // weak_ordering returned here, so the double fields go through float_util.
  auto f = [](double x, double y) { return float_util::compare(x, y); };
  if (auto c = a.clip_rule <=> b.clip_rule; c != 0) return c;
  if (auto c = a.fill <=> b.fill; c != 0) return c;
  if (auto c = f(a.fill_opacity, b.fill_opacity); c != 0) return c;
  if (auto c = a.fill_rule <=> b.fill_rule; c != 0) return c;
  if (auto c = a.stroke <=> b.stroke; c != 0) return c;
  if (auto c = f(a.stroke_opacity, b.stroke_opacity); c != 0) return c;
  if (auto c = a.stroke_width <=> b.stroke_width; c != 0) return c;
  if (auto c = a.stroke_linecap <=> b.stroke_linecap; c != 0) return c;
  if (auto c = a.stroke_linejoin <=> b.stroke_linejoin; c != 0) return c;
  if (auto c = f(a.stroke_miterlimit, b.stroke_miterlimit); c != 0) return c;
  if (auto c = a.stroke_dasharray <=> b.stroke_dasharray; c != 0) return c;
  if (auto c = f(a.stroke_dashoffset, b.stroke_dashoffset); c != 0) return c;
  if (auto c = a.text_anchor <=> b.text_anchor; c != 0) return c;
  if (auto c = a.dominant_baseline <=> b.dominant_baseline; c != 0) return c;
  if (auto c = a.baseline_shift <=> b.baseline_shift; c != 0) return c;
  if (auto c = a.marker_start <=> b.marker_start; c != 0) return c;
  if (auto c = a.marker_end <=> b.marker_end; c != 0) return c;
  if (auto c = a.marker_mid <=> b.marker_mid; c != 0) return c;
  if (auto c = a.color_interpolation <=> b.color_interpolation; c != 0) return c;
  if (auto c = a.color_interpolation_filters <=> b.color_interpolation_filters; c != 0) return c;
  if (auto c = a.flood_color <=> b.flood_color; c != 0) return c;
  if (auto c = f(a.flood_opacity, b.flood_opacity); c != 0) return c;
  return a.lighting_color <=> b.lighting_color;
}
// Derived from the ordering so that the two cannot disagree. The price is that a field missing
// from the comparison above would be ignored by equality as well, so a new field of the record
// needs its line there.
bool operator==(const svgstyle& a, const svgstyle& b) { return (a <=> b) == 0; }

std::weak_ordering compare_svgstyle(const svgstyle& a, const svgstyle& b) { return a <=> b; }
// The unify_ functions are plain equality tests: they bind nothing and change neither argument.
bool unify_svgstyle(const svgstyle& a, const svgstyle& b) { return a == b; }
std::weak_ordering compare_svg_length(const svg_length& a, const svg_length& b) { return a <=> b; }
bool unify_svg_length(const svg_length& a, const svg_length& b) { return a == b; }
std::weak_ordering compare_baseline_shift(const baseline_shift& a, const baseline_shift& b) { return a <=> b; }
bool unify_baseline_shift(const baseline_shift& a, const baseline_shift& b) { return a == b; }
std::weak_ordering compare_marker_value(const marker_value& a, const marker_value& b) { return a <=> b; }
bool unify_marker_value(const marker_value& a, const marker_value& b) { return a == b; }
std::weak_ordering compare_clip_path(const clip_path& a, const clip_path& b) { return a <=> b; }
bool unify_clip_path(const clip_path& a, const clip_path& b) { return a == b; }
std::weak_ordering compare_mask(const mask& a, const mask& b) { return a <=> b; }
bool unify_mask(const mask& a, const mask& b) { return a == b; }

// ---- Parsers ----

std::optional<fillrule> parse_fillrule(const value& v) {
  // The keyword parsers from here to parse_dominant_baseline differ only in their table:
  // box::keyword_of does the matching, and a new keyword needs one more pair.
  static constexpr std::pair<std::string_view, fillrule> k[] = {{"nonzero", fillrule::nonzero},
                                                                {"evenodd", fillrule::evenodd}};
  return box::keyword_of(v, k);
}

std::optional<linecap> parse_linecap(const value& v) {
  static constexpr std::pair<std::string_view, linecap> k[] = {
      {"butt", linecap::butt}, {"round", linecap::round}, {"square", linecap::square}};
  return box::keyword_of(v, k);
}

std::optional<linejoin> parse_linejoin(const value& v) {
  static constexpr std::pair<std::string_view, linejoin> k[] = {
      {"miter", linejoin::miter}, {"round", linejoin::round}, {"bevel", linejoin::bevel}};
  return box::keyword_of(v, k);
}

std::optional<text_anchor> parse_text_anchor(const value& v) {
  static constexpr std::pair<std::string_view, text_anchor> k[] = {{"start", text_anchor::text_anchor_start},
                                                                   {"middle", text_anchor::text_anchor_middle},
                                                                   {"end", text_anchor::text_anchor_end}};
  return box::keyword_of(v, k);
}

std::optional<color_interpolation> parse_color_interpolation(const value& v) {
  static constexpr std::pair<std::string_view, color_interpolation> k[] = {
      {"auto", color_interpolation::auto_},
      {"sRGB", color_interpolation::sRGB},
      {"linearRGB", color_interpolation::linearRGB}};
  return box::keyword_of(v, k);
}

std::optional<dominant_baseline> parse_dominant_baseline(const value& v) {
  using d = dominant_baseline;
  static constexpr std::pair<std::string_view, d> k[] = {
      {"auto", d::auto_},           {"use-script", d::use_script},           {"no-change", d::no_change},
      {"reset-size", d::reset_size}, {"ideographic", d::ideographic},        {"alphabetic", d::alphabetic},
      {"hanging", d::hanging},       {"mathematical", d::mathematical},      {"central", d::central},
      {"middle", d::middle},         {"text-after-edge", d::text_after_edge}, {"text-before-edge", d::text_before_edge}};
  return box::keyword_of(v, k);
}

// The single forms are tried first: "none", a color, then a lone url. What remains must be a list
// of exactly two items with the url in front, so "url(#g) red" is accepted and "red url(#g)" is
// not.
std::optional<spec_paint> parse_paint(const value& v) {
  if (box::is_keyword(v, "none")) return spec_paint(spec_paint::computed{paint_none{}});
  if (auto c = color::parse_spec_color(v)) return spec_paint(spec_paint_color{std::move(*c)});
  if (auto u = v.get_if<values::url>()) return spec_paint(spec_paint_url{u->loc, std::nullopt});
  auto l = box::list_items(v);
  if (!l || l->size() != 2) return std::nullopt;
  auto u = (*l)[0].get_if<values::url>();
  if (!u) return std::nullopt;
  // A written "none" gives the same result as a url alone: no fallback color is stored.
  if (box::is_keyword((*l)[1], "none")) return spec_paint(spec_paint_url{u->loc, std::nullopt});
  // A second item that is neither "none" nor a color refuses the whole value; the url is not kept
  // without its fallback.
  auto fallback = color::parse_spec_color((*l)[1]);
  if (!fallback) return std::nullopt;
  return spec_paint(spec_paint_url{u->loc, std::move(*fallback)});
}

namespace {

// Shared by the signed and the non-negative parser. A bare number is tested first and never falls
// through to the length parser, so a plain 0 becomes svg_units, not a length. With nonneg set,
// zero still passes and only values below it are refused.
std::optional<spec_svg_length> svg_length_of(const value& v, bool nonneg) {
  using S = spec_svg_length;
  if (v.is<values::number>()) {
    auto n = box::number_of(v);
    if (!n || (nonneg && *n < 0)) return std::nullopt;
    return S(S::computed{svg_length(svg_units{*n})});
  }
  if (auto p = box::percent_of(v)) {
    if (nonneg && *p < 0) return std::nullopt;
    return S(S::computed{svg_length(svg_percent{*p})});
  }
  auto l = units::parse_length(v);
  // The sign is taken from the magnitude alone, so -1em can be refused before the font size is
  // known.
  if (!l || (nonneg && units::length_magnitude(*l) < 0)) return std::nullopt;
  return S(S::length{*l});
}

}  // namespace

std::optional<spec_svg_length> parse_svg_length(const value& v) { return svg_length_of(v, false); }
std::optional<spec_svg_length> parse_nonneg_svg_length(const value& v) { return svg_length_of(v, true); }

// The three keywords are tried before the length, which may be negative here because the signed
// parser is used.
std::optional<spec_baseline_shift> parse_baseline_shift(const value& v) {
  if (box::is_keyword(v, "baseline")) return spec_baseline_shift(shift_baseline{});
  if (box::is_keyword(v, "sub")) return spec_baseline_shift(shift_sub{});
  if (box::is_keyword(v, "super")) return spec_baseline_shift(shift_super{});
  auto l = parse_svg_length(v);
  if (!l) return std::nullopt;
  return spec_baseline_shift(spec_baseline_shift::length{std::move(*l)});
}

// No sign test is made, so negative offsets are accepted. A bare number is already computed, while
// a length keeps its unit.
std::optional<spec_dashoffset> parse_dashoffset(const value& v) {
  if (v.is<values::number>()) {
    auto n = box::number_of(v);
    if (!n) return std::nullopt;
    return spec_dashoffset(spec_dashoffset::computed{*n});
  }
  auto l = units::parse_length(v);
  if (!l) return std::nullopt;
  return spec_dashoffset(box::spec_length{*l});
}

// An empty span gives an empty list, not a failure; one bad item refuses the whole list.
std::optional<std::vector<spec_svg_length>> parse_dash_list(std::span<const value> items) {
  std::vector<spec_svg_length> out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto l = parse_nonneg_svg_length(items[i]);
    if (!l) return std::nullopt;
    // For "5 , 3" the items are 5, comma, 3: after the 5 the check 0 + 2 < 3 holds and the comma
    // is skipped. For "5 ," the check 0 + 2 < 2 fails, so the comma is parsed as a length and the
    // list is refused. In "5 , , 3" only the first comma is skipped, and the second one refuses
    // the list.
    out.push_back(std::move(*l));
    // One comma between two lengths is a separator; any other comma reaches
    // the length parser and refuses the list.
    if (i + 2 < items.size() && items[i + 1].is<values::comma>()) ++i;
  }
  return out;
}

std::optional<spec_dasharray> parse_dasharray(const value& v) {
  std::span<const value> items;
  if (auto l = box::list_items(v))
    items = *l;
  else if (!box::is_keyword(v, "none"))
    items = std::span<const value>(&v, 1);
  // Stays empty for "none", which is how a solid line is represented: a dash list without entries.
  std::vector<spec_svg_length> lengths;
  if (!items.empty()) {
    auto parsed = parse_dash_list(items);
    if (!parsed) return std::nullopt;
    lengths = std::move(*parsed);
  }
  // An odd pattern repeats once to make the dash and gap counts even.
  if (lengths.size() % 2 == 1) {
    // The count is taken before the loop because the vector grows inside it. "5 3 2" becomes "5 3
    // 2 5 3 2", and a single "4" becomes "4 4".
    const std::size_t n = lengths.size();
    for (std::size_t i = 0; i < n; ++i) lengths.push_back(lengths[i]);
  }
  return spec_dasharray(spec_dash_list{std::move(lengths)});
}

std::optional<double> parse_miterlimit(const value& v) {
  if (!v.is<values::number>()) return std::nullopt;
  auto n = box::number_of(v);
  if (!n) return std::nullopt;
  // Values below 1 are raised to 1, not refused: 0.5 and -3 both give 1, while 4 stays 4.
  return std::max(1.0, *n);
}

// Wraps the number parsed above, so the specified value has been clamped already.
std::optional<spec_miterlimit> parse_spec_miterlimit(const value& v) {
  auto m = parse_miterlimit(v);
  if (!m) return std::nullopt;
  return spec_miterlimit{*m};
}

// Accepts a url or "none" and nothing else. The clip path and mask parsers below follow the same
// pattern, each with its own result type.
std::optional<marker_value> parse_marker(const value& v) {
  if (auto u = v.get_if<values::url>()) return marker_value(marker_url{u->loc});
  if (box::is_keyword(v, "none")) return marker_value(marker_none{});
  return std::nullopt;
}

std::optional<clip_path> parse_clip_path(const value& v) {
  if (auto u = v.get_if<values::url>()) return clip_path(clip_path::url{u->loc});
  if (box::is_keyword(v, "none")) return clip_path(clip_path::none{});
  return std::nullopt;
}

std::optional<mask> parse_mask(const value& v) {
  if (auto u = v.get_if<values::url>()) return mask(mask::url{u->loc});
  if (box::is_keyword(v, "none")) return mask(mask::none{});
  return std::nullopt;
}

}  // namespace zelvar::css::svgstyle
