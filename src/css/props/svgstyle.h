#pragma once
// The SVG painting properties: fill and stroke paint, rules, widths, dashes,
// markers, clipping, masking, text anchoring, baselines, interpolation
// spaces and the flood and lighting colours, with the computed record that
// heads every computed style.
//
// SVG lengths are in user units (CSS pixels at the px-per-inch setting);
// percentages stay unresolved, for the drawing code to take of whatever it
// measures. Values are immutable; every type has structural equality and a
// total order (floats in the total order of float_util). The record compares
// as equal to itself at once, since styles are compared whole and often.
#include <compare>
#include <cstdint>
#include <optional>
#include <vector>

#include "css/props/box_model.h"
#include "css/props/filter_values.h"
#include "css/syntax/color.h"
#include "resource/locator.h"

namespace zelvar::css::svgstyle {

enum class fillrule : std::uint8_t { nonzero, evenodd };
enum class linecap : std::uint8_t { butt, round, square };
enum class linejoin : std::uint8_t { miter, round, bevel };
enum class text_anchor : std::uint8_t { text_anchor_start, text_anchor_middle, text_anchor_end };
enum class color_interpolation : std::uint8_t { auto_, sRGB, linearRGB };
enum class dominant_baseline : std::uint8_t {
  auto_,
  use_script,
  no_change,
  reset_size,
  ideographic,
  alphabetic,
  hanging,
  mathematical,
  central,
  middle,
  text_after_edge,
  text_before_edge,
};
using spec_color_interpolation = color_interpolation;
using spec_dominant_baseline = dominant_baseline;

// ---- Lengths ----

using svg_units = box::float_alt<struct svg_units_tag>;      // user units
using svg_percent = box::float_alt<struct svg_percent_tag>;  // as written: 50% is 50
struct svg_length : one_of<svg_units, svg_percent> {
  using one_of::one_of;
};
struct spec_svg_length : one_of<box::computed_alt<svg_length>, box::spec_length, box::expr_alt<spec_svg_length>> {
  using computed = box::computed_alt<svg_length>;
  using length = box::spec_length;
  using expr = box::expr_alt<spec_svg_length>;
  using one_of::one_of;
};

// ---- Baseline shift ----

using shift_baseline = keyword_alt<struct shift_baseline_tag>;
using shift_sub = keyword_alt<struct shift_sub_tag>;
using shift_super = keyword_alt<struct shift_super_tag>;
template <class L>
struct shift_length {
  L length;
  friend bool operator==(const shift_length&, const shift_length&) = default;
  friend auto operator<=>(const shift_length&, const shift_length&) = default;
};
struct baseline_shift : one_of<shift_baseline, shift_sub, shift_super, shift_length<svg_length>> {
  using length = shift_length<svg_length>;
  using one_of::one_of;
};
struct spec_baseline_shift : one_of<shift_baseline, shift_sub, shift_super, shift_length<spec_svg_length>> {
  using length = shift_length<spec_svg_length>;
  using one_of::one_of;
};

// ---- Paint ----

using paint_none = keyword_alt<struct paint_none_tag>;
struct paint_color {
  color::color value;
  friend bool operator==(const paint_color&, const paint_color&) = default;
  friend auto operator<=>(const paint_color&, const paint_color&) = default;
};
// A paint server and the colour to paint with when it cannot be used.
template <class C>
struct paint_server {
  resource::locator::locator loc;
  std::optional<C> fallback;
  friend bool operator==(const paint_server&, const paint_server&) = default;
  friend auto operator<=>(const paint_server&, const paint_server&) = default;
};
using paint_url = paint_server<color::color>;
struct paint : one_of<paint_none, paint_color, paint_url> {
  using one_of::one_of;
};

struct spec_paint_color {
  color::spec_color value;
  friend bool operator==(const spec_paint_color&, const spec_paint_color&) = default;
  friend auto operator<=>(const spec_paint_color&, const spec_paint_color&) = default;
};
using spec_paint_url = paint_server<color::spec_color>;
struct spec_paint : one_of<box::computed_alt<paint>, spec_paint_color, spec_paint_url> {
  using computed = box::computed_alt<paint>;
  using one_of::one_of;
};

// ---- Dashes ----

// Floats in the total order of float_util, item by item.
struct float_list {
  std::vector<double> items;
  friend bool operator==(const float_list& a, const float_list& b);
  friend std::weak_ordering operator<=>(const float_list& a, const float_list& b);
};
using dasharray = float_list;  // user units; empty: a solid stroke
struct spec_dash_list {
  std::vector<spec_svg_length> lengths;
  friend bool operator==(const spec_dash_list&, const spec_dash_list&) = default;
  friend auto operator<=>(const spec_dash_list&, const spec_dash_list&) = default;
};
struct spec_dasharray : one_of<box::computed_alt<dasharray>, spec_dash_list> {
  using computed = box::computed_alt<dasharray>;
  using one_of::one_of;
};

using dashoffset = double;  // user units
struct spec_dashoffset : one_of<box::computed_alt<double>, box::spec_length> {
  using computed = box::computed_alt<double>;
  using one_of::one_of;
};

// ---- References ----

using marker_none = keyword_alt<struct marker_none_tag>;
struct marker_url {
  resource::locator::locator loc;
  friend bool operator==(const marker_url&, const marker_url&) = default;
  friend auto operator<=>(const marker_url&, const marker_url&) = default;
};
struct marker_value : one_of<marker_none, marker_url> {
  using one_of::one_of;
};

template <class Tag>
struct reference_url {
  resource::locator::locator loc;
  friend bool operator==(const reference_url&, const reference_url&) = default;
  friend auto operator<=>(const reference_url&, const reference_url&) = default;
};
using clip_path_none = keyword_alt<struct clip_path_none_tag>;
using mask_none = keyword_alt<struct mask_none_tag>;
// The url comes first in both orders.
struct clip_path : one_of<reference_url<struct clip_path_tag>, clip_path_none> {
  using url = reference_url<struct clip_path_tag>;
  using none = clip_path_none;
  using one_of::one_of;
};
struct mask : one_of<reference_url<struct mask_tag>, mask_none> {
  using url = reference_url<struct mask_tag>;
  using none = mask_none;
  using one_of::one_of;
};

// ---- The computed record ----

struct svgstyle {
  fillrule clip_rule = fillrule::nonzero;
  css::svgstyle::paint fill = paint_color{color::color{color::computed::rgb{0, 0, 0}}};
  double fill_opacity = 1;
  fillrule fill_rule = fillrule::nonzero;
  css::svgstyle::paint stroke = paint_none{};
  double stroke_opacity = 1;
  svg_length stroke_width = svg_units{1};
  linecap stroke_linecap = linecap::butt;
  linejoin stroke_linejoin = linejoin::miter;
  double stroke_miterlimit = 4;
  dasharray stroke_dasharray;
  double stroke_dashoffset = 0;
  css::svgstyle::text_anchor text_anchor = text_anchor::text_anchor_start;
  css::svgstyle::dominant_baseline dominant_baseline = dominant_baseline::auto_;
  css::svgstyle::baseline_shift baseline_shift = shift_baseline{};
  marker_value marker_start = marker_none{};
  marker_value marker_end = marker_none{};
  marker_value marker_mid = marker_none{};
  css::svgstyle::color_interpolation color_interpolation = color_interpolation::sRGB;
  filter_props::color_interpolation_filters color_interpolation_filters =
      filter_props::color_interpolation_filters::linearRGB;
  color::color flood_color = color::color{color::computed::rgb{0, 0, 0}};
  double flood_opacity = 1;
  color::color lighting_color = color::color{color::computed::rgb{1, 1, 1}};
  friend bool operator==(const svgstyle& a, const svgstyle& b);
  friend std::weak_ordering operator<=>(const svgstyle& a, const svgstyle& b);
};

std::weak_ordering compare_svgstyle(const svgstyle& a, const svgstyle& b);
bool unify_svgstyle(const svgstyle& a, const svgstyle& b);
std::weak_ordering compare_svg_length(const svg_length& a, const svg_length& b);
bool unify_svg_length(const svg_length& a, const svg_length& b);
std::weak_ordering compare_baseline_shift(const baseline_shift& a, const baseline_shift& b);
bool unify_baseline_shift(const baseline_shift& a, const baseline_shift& b);
std::weak_ordering compare_marker_value(const marker_value& a, const marker_value& b);
bool unify_marker_value(const marker_value& a, const marker_value& b);
std::weak_ordering compare_clip_path(const clip_path& a, const clip_path& b);
bool unify_clip_path(const clip_path& a, const clip_path& b);
std::weak_ordering compare_mask(const mask& a, const mask& b);
bool unify_mask(const mask& a, const mask& b);

// ---- Parsers: the specified value, or nothing ----

std::optional<spec_paint> parse_paint(const value& v);
std::optional<fillrule> parse_fillrule(const value& v);
// A number (user units), a percentage or a length; negative values too.
std::optional<spec_svg_length> parse_svg_length(const value& v);
// The same, refusing anything below zero.
std::optional<spec_svg_length> parse_nonneg_svg_length(const value& v);
std::optional<spec_dasharray> parse_dasharray(const value& v);
std::optional<std::vector<spec_svg_length>> parse_dash_list(std::span<const value> items);
std::optional<spec_dashoffset> parse_dashoffset(const value& v);
std::optional<linecap> parse_linecap(const value& v);
std::optional<linejoin> parse_linejoin(const value& v);
// Values below 1 become 1.
std::optional<double> parse_miterlimit(const value& v);
// The same as the property table holds it: a float in the total order.
using spec_miterlimit = box::float_alt<struct miterlimit_tag>;
std::optional<spec_miterlimit> parse_spec_miterlimit(const value& v);
std::optional<text_anchor> parse_text_anchor(const value& v);
std::optional<dominant_baseline> parse_dominant_baseline(const value& v);
std::optional<spec_baseline_shift> parse_baseline_shift(const value& v);
std::optional<marker_value> parse_marker(const value& v);
std::optional<color_interpolation> parse_color_interpolation(const value& v);
std::optional<clip_path> parse_clip_path(const value& v);
std::optional<mask> parse_mask(const value& v);

}  // namespace zelvar::css::svgstyle
