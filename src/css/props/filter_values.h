/*
 * Keeps a filter in two stages: spec_filter is what the parsers return, and filter is the list of
 * finished functions and urls. Between them, each spec_filter0 holds one function with arguments
 * that may still be calc() trees or lengths with units. The structs derive from one_of and inherit
 * its constructors, which makes each a type of its own with named alternatives. Non-negative
 * ranges are kept by the parsers and not by the types, so code that builds these values directly
 * must keep them itself.
 */
#pragma once
// The specified values of "filter", "color-interpolation-filters" and
// "zelvar-filter-resolution", and their parsers. A filter list is kept as
// written (lengths that may need font context, calc() trees, percentages
// already divided into factors) until the element's style is computed; the
// computed filter functions are those of filter_props.h.
#include <cstdint>
#include <optional>
#include <vector>

#include "css/props/box_model.h"
#include "css/props/filter_props.h"
#include "css/syntax/color.h"
#include "resource/locator.h"

namespace zelvar::css::filter_props {

// The underscore in auto_ is needed because auto is a C++ keyword.
enum class color_interpolation_filters : std::uint8_t { auto_, sRGB, linearRGB };

struct filter_url {
  resource::locator::locator loc;
  friend bool operator==(const filter_url&, const filter_url&) = default;
  friend auto operator<=>(const filter_url&, const filter_url&) = default;
};
// One entry of a computed list: either a function with its numbers or a reference by url.
struct filter0 : one_of<filter_func, filter_url> {
  using one_of::one_of;
};
using filter = std::vector<filter0>;

// The tag makes this number a different type from the radians of spec_filter0_angle, so the two
// cannot be mixed up.
struct spec_filter0_multiplier : one_of<box::float_alt<struct multiplier_tag>, box::calc_alt> {
  using multiplier = box::float_alt<struct multiplier_tag>;  // a factor: 50% is 0.5
  using calc_expr = box::calc_alt;
  using one_of::one_of;
};
// Serves both offsets and blur radii, so the type does not tell whether a negative length was
// ruled out.
struct spec_filter0_length : one_of<box::spec_length, box::calc_alt> {
  using length = box::spec_length;
  using calc_expr = box::calc_alt;
  using one_of::one_of;
};
struct spec_filter0_angle : one_of<box::float_alt<struct radians_tag>, box::calc_alt> {
  using radians = box::float_alt<struct radians_tag>;
  using calc_expr = box::calc_alt;
  using one_of::one_of;
};

namespace sf {
// Tag is not used in the body. It keeps aliases with the same T distinct, so that brightness and
// contrast can be separate alternatives of one variant.
template <class Tag, class T>
struct one {
  T arg;
  friend bool operator==(const one&, const one&) = default;
  friend auto operator<=>(const one&, const one&) = default;
};
using computed = box::computed_alt<filter0>;
using blur = one<struct blur_tag, spec_filter0_length>;
using brightness = one<struct brightness_tag, spec_filter0_multiplier>;
using contrast = one<struct contrast_tag, spec_filter0_multiplier>;
// x and y may be negative. blur is always set, to a default length when none was written, while
// color is empty in that case, so an omitted colour can still be told from a written one.
struct drop_shadow {
  spec_filter0_length x, y, blur;
  std::optional<css::color::spec_color> color;
  friend bool operator==(const drop_shadow&, const drop_shadow&) = default;
  friend auto operator<=>(const drop_shadow&, const drop_shadow&) = default;
};
using grayscale = one<struct grayscale_tag, spec_filter0_multiplier>;
using hue_rotate = one<struct hue_rotate_tag, spec_filter0_angle>;
using invert = one<struct invert_tag, spec_filter0_multiplier>;
using opacity = one<struct opacity_tag, spec_filter0_multiplier>;
using sepia = one<struct sepia_tag, spec_filter0_multiplier>;
using saturate = one<struct saturate_tag, spec_filter0_multiplier>;
}  // namespace sf

// The computed alternative carries entries that need no further work; the parser uses it for urls.
struct spec_filter0 : one_of<sf::computed, sf::blur, sf::brightness, sf::contrast, sf::drop_shadow, sf::grayscale,
                             sf::hue_rotate, sf::invert, sf::opacity, sf::sepia, sf::saturate> {
  using one_of::one_of;
};
// Both alternatives use the computed_alt wrapper, but the contents differ: computed holds finished
// filters, which the parser uses for "none", and items holds entries still in specified form, in
// the order written.
struct spec_filter : one_of<box::computed_alt<filter>, box::computed_alt<std::vector<spec_filter0>>> {
  using computed = box::computed_alt<filter>;
  using items = box::computed_alt<std::vector<spec_filter0>>;
  using one_of::one_of;
};

std::optional<spec_filter> parse_filter(const value& v);
// Takes a single item, not a list, and does not accept "none".
std::optional<spec_filter0> parse_filter_function(const value& item);
std::optional<spec_filter0_multiplier> parse_filter_multiplier(const value& arg);
std::optional<spec_filter0_length> parse_filter_length(const value& arg);
std::optional<spec_filter0_length> parse_filter_nonneg_length(const value& arg);
std::optional<color_interpolation_filters> parse_color_interpolation_filters(const value& v);
std::optional<zelvar_filter_resolution> parse_filter_resolution(const value& v);

bool filter_resolution_equal(const zelvar_filter_resolution& a, const zelvar_filter_resolution& b);
// Orders auto first, then dpi values by number.
std::weak_ordering compare_filter_resolution(const zelvar_filter_resolution& a, const zelvar_filter_resolution& b);

}  // namespace zelvar::css::filter_props
