#pragma once
// The values of the font properties: the specified values the property
// table stores, the computed font description a font request is keyed by,
// the records of the "font" and "font-variant" shorthands, the grammars the
// font properties and @font-face share, and the reader that turns the
// declarations of one @font-face rule into a face or the warnings that say
// why it is unusable.
//
// Every parser takes the declaration's whole value and gives a typed value
// or nothing; none reports anything and none keeps a partly parsed list.
// Keywords match byte for byte. "oblique" is read as italic everywhere; the
// `oblique` member exists for the order of the type only. Every type has
// structural equality and a total order (alternative, then fields in order,
// floats in the order of float_util).
#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"
#include "css/props/box_model.h"
#include "css/syntax/css.h"
#include "css/syntax/warnings.h"
#include "log/log.h"
#include "unicode/language_tag.h"
#include "unicode/unicode_range.h"

namespace zelvar::css::fonts {

// ---- Enumerations ----

enum class font_style : std::uint8_t { normal, italic, oblique };
enum class font_stretch : std::uint8_t {
  ultra_condensed,
  extra_condensed,
  condensed,
  semi_condensed,
  normal,
  semi_expanded,
  expanded,
  extra_expanded,
  ultra_expanded
};
enum class font_variant_caps : std::uint8_t { font_variant_caps_normal, small_caps, all_small_caps };
enum class font_kerning : std::uint8_t { font_kerning_auto, font_kerning_normal, font_kerning_none };
enum class numeric_figure : std::uint8_t {
  numeric_figure_normal,
  numeric_figure_lining_nums,
  numeric_figure_oldstyle_nums
};
enum class numeric_spacing : std::uint8_t {
  numeric_spacing_normal,
  numeric_spacing_proportional_nums,
  numeric_spacing_tabular_nums
};
enum class numeric_fractions : std::uint8_t {
  numeric_fractions_normal,
  numeric_fractions_diagonal,
  numeric_fractions_stacked
};

// ---- Keyword sets ----

struct ligatures_set {
  bool common_ligatures = true;
  bool discretionary_ligatures = false;
  bool historical_ligatures = false;
  bool contextual_ligatures = true;
  friend bool operator==(const ligatures_set&, const ligatures_set&) = default;
  friend auto operator<=>(const ligatures_set&, const ligatures_set&) = default;
};
// Which switches a ligature list has named already; parse state only.
struct ligature_flags {
  bool seen_common = false, seen_discretionary = false, seen_historical = false, seen_contextual = false;
  friend bool operator==(const ligature_flags&, const ligature_flags&) = default;
};

using font_variant_ligatures_normal = keyword_alt<struct font_variant_ligatures_normal_tag>;
using ligatures_none = keyword_alt<struct ligatures_none_tag>;
struct font_variant_ligatures : one_of<font_variant_ligatures_normal, ligatures_none, ligatures_set> {
  using one_of::one_of;
};

struct numeric_set {
  numeric_figure figure = numeric_figure::numeric_figure_normal;
  numeric_spacing spacing = numeric_spacing::numeric_spacing_normal;
  numeric_fractions fractions = numeric_fractions::numeric_fractions_normal;
  bool ordinal = false;
  bool slashed_zero = false;
  friend bool operator==(const numeric_set&, const numeric_set&) = default;
  friend auto operator<=>(const numeric_set&, const numeric_set&) = default;
};
struct numeric_flags {
  bool seen_figure = false, seen_spacing = false, seen_fractions = false, seen_ordinal = false, seen_zero = false;
  friend bool operator==(const numeric_flags&, const numeric_flags&) = default;
};

using font_variant_numeric_normal = keyword_alt<struct font_variant_numeric_normal_tag>;
struct font_variant_numeric : one_of<font_variant_numeric_normal, numeric_set> {
  using one_of::one_of;
};

// The sets that "normal" stands for.
ligatures_set default_ligatures_set();
numeric_set default_numeric_set();

// A feature tag with an optional value: (liga, none), (ss02, 1).
using feature = std::pair<std::string, std::optional<std::int64_t>>;
using feature_list = std::vector<feature>;

using font_variant_opentype_normal = keyword_alt<struct font_variant_opentype_normal_tag>;
struct zelvar_opentype {
  feature_list gsub_features;
  bool kerning = true;  // kerning stays on
  friend bool operator==(const zelvar_opentype&, const zelvar_opentype&) = default;
  friend auto operator<=>(const zelvar_opentype&, const zelvar_opentype&) = default;
};
struct font_variant_opentype : one_of<font_variant_opentype_normal, zelvar_opentype> {
  using one_of::one_of;
};

// ---- Computed values ----

struct font_weight {
  std::int64_t value = 400;  // 1 to 1000
  friend bool operator==(const font_weight&, const font_weight&) = default;
  friend auto operator<=>(const font_weight&, const font_weight&) = default;
};
using font_size = double;  // points
using font_family = std::vector<std::string>;

namespace lh {
using normal = keyword_alt<struct line_height_normal_tag>;
using none = keyword_alt<struct line_height_none_tag>;
using length = box::float_alt<struct line_height_length_tag>;  // points
using number = box::float_alt<struct line_height_number_tag>;  // a factor
}  // namespace lh
struct line_height : one_of<lh::normal, lh::none, lh::length, lh::number> {
  using one_of::one_of;
};

// The computed font description of an element, the key of a font request.
struct font_props {
  font_family family;
  font_stretch stretch = font_stretch::normal;
  font_style style = font_style::normal;
  font_kerning kerning = font_kerning::font_kerning_auto;
  font_variant_caps variant_caps = font_variant_caps::font_variant_caps_normal;
  font_variant_ligatures variant_ligatures = font_variant_ligatures_normal{};
  font_variant_numeric variant_numeric = font_variant_numeric_normal{};
  font_variant_opentype variant_opentype = font_variant_opentype_normal{};
  font_weight weight;
  friend bool operator==(const font_props&, const font_props&) = default;
  friend auto operator<=>(const font_props&, const font_props&) = default;
};

// ---- Specified values ----

struct spec_font_family : one_of<box::computed_alt<font_family>, box::expr_alt<spec_font_family>> {
  using computed = box::computed_alt<font_family>;
  using expr = box::expr_alt<spec_font_family>;
  using one_of::one_of;
};

enum class font_size_keyword : std::uint8_t { xx_small, x_small, small, medium, large, x_large, xx_large, larger, smaller };
struct spec_font_size : one_of<box::computed_alt<double>, box::spec_length, box::float_alt<struct font_size_percent_tag>,
                               box::calc_alt, box::enum_alt<struct font_size_keyword_tag, font_size_keyword>> {
  using computed = box::computed_alt<double>;
  using length = box::spec_length;
  using percent = box::float_alt<struct font_size_percent_tag>;
  using calc_expr = box::calc_alt;
  using keyword = box::enum_alt<struct font_size_keyword_tag, font_size_keyword>;
  using one_of::one_of;
};

struct spec_font_stretch : one_of<box::computed_alt<font_stretch>, keyword_alt<struct stretch_wider_tag>,
                                  keyword_alt<struct stretch_narrower_tag>> {
  using computed = box::computed_alt<font_stretch>;
  using wider = keyword_alt<struct stretch_wider_tag>;
  using narrower = keyword_alt<struct stretch_narrower_tag>;
  using one_of::one_of;
};

struct spec_font_weight : one_of<box::computed_alt<font_weight>, keyword_alt<struct weight_bolder_tag>,
                                 keyword_alt<struct weight_lighter_tag>, box::calc_alt> {
  using computed = box::computed_alt<font_weight>;
  using bolder = keyword_alt<struct weight_bolder_tag>;
  using lighter = keyword_alt<struct weight_lighter_tag>;
  using calc_expr = box::calc_alt;
  using one_of::one_of;
};

struct spec_line_height : one_of<box::computed_alt<line_height>, box::float_alt<struct line_height_percent_tag>,
                                 box::spec_length, box::calc_alt> {
  using computed = box::computed_alt<line_height>;
  using percent = box::float_alt<struct line_height_percent_tag>;
  using length = box::spec_length;
  using calc_expr = box::calc_alt;
  using one_of::one_of;
};

// ---- Longhand parsers ----

std::optional<spec_font_family> parse_font_family(const value& v);
std::optional<font_family> parse_font_family_list(std::span<const value> items);
std::optional<spec_font_size> parse_font_size(const value& v);
std::optional<spec_font_weight> parse_font_weight(const value& v);
std::optional<font_style> parse_font_style(const value& v);
std::optional<spec_font_stretch> parse_font_stretch(const value& v);
std::optional<font_variant_caps> parse_font_variant_caps(const value& v);
std::optional<font_variant_ligatures> parse_font_variant_ligatures(const value& v);
std::optional<font_variant_numeric> parse_font_variant_numeric(const value& v);
std::optional<font_variant_opentype> parse_font_variant_opentype(const value& v);
std::optional<font_kerning> parse_font_kerning(const value& v);
std::optional<spec_line_height> parse_line_height(const value& v);

// One keyword step of a ligature or numeric list: the set with the keyword
// applied, or nothing for a value that is no keyword of the table or names
// a switch or group again.
bool add_ligature_keyword(const value& v, ligatures_set& set, ligature_flags& flags);
bool add_numeric_keyword(const value& v, numeric_set& set, numeric_flags& flags);

// The arguments of zelvar-opentype(): one feature per argument.
std::optional<feature_list> parse_opentype_features(std::span<const value> args);

// ---- The grammars the font properties and @font-face share ----

// A family list continued: `name` is the unquoted name read so far, `rest`
// the values after its first word.
std::optional<font_family> parse_family_name_words(std::string name, std::span<const value> rest);
// The families after a comma; at least one must follow.
std::optional<font_family> parse_next_family(std::span<const value> items);

// The running state of the "font-variant" shorthand's keyword fold.
struct font_variant_state {
  font_variant_caps caps = font_variant_caps::font_variant_caps_normal;
  bool caps_seen = false;
  ligatures_set ligatures = default_ligatures_set();
  ligature_flags ligature_seen;
  numeric_set numeric = default_numeric_set();
  numeric_flags numeric_seen;
};
bool parse_font_variant_item(const value& v, font_variant_state& state);

// "unicode-range": one range value, or range values separated by commas (a
// trailing one allowed), united: sorted, ranges sharing a code point merged.
std::optional<unicode_range::unicode_range> parse_unicode_ranges(const value& v);
// Each item a non-empty identifier, lower-cased into a tag.
std::optional<std::vector<language_tag::language_tag>> parse_font_lang_list(std::span<const value> items);

namespace src {
struct url {
  resource::locator::locator loc;
  friend bool operator==(const url&, const url&) = default;
  friend auto operator<=>(const url&, const url&) = default;
};
struct local {
  std::string name;
  friend bool operator==(const local&, const local&) = default;
  friend auto operator<=>(const local&, const local&) = default;
};
struct zelvar_lookup {
  std::string name;
  friend bool operator==(const zelvar_lookup&, const zelvar_lookup&) = default;
  friend auto operator<=>(const zelvar_lookup&, const zelvar_lookup&) = default;
};
}  // namespace src
struct font_src : one_of<src::url, src::local, src::zelvar_lookup> {
  using one_of::one_of;
};
// One comma-separated entry of "src", with an optional format() check.
std::optional<font_src> parse_font_src(const value& v);

// The features of zelvar-opentype() after the first.
std::optional<feature_list> parse_feature_list(std::span<const value> items);

// ---- Shorthands ----

template <class T>
using triple = box::with_value<T>;

struct spec_font_props_with_value {
  triple<spec_font_family> family;
  triple<spec_font_stretch> stretch;
  triple<font_style> style;
  triple<font_variant_caps> variant_caps;
  triple<font_variant_ligatures> variant_ligatures;
  triple<font_variant_numeric> variant_numeric;
  triple<font_variant_opentype> variant_opentype;
  triple<spec_font_weight> weight;
  friend bool operator==(const spec_font_props_with_value&, const spec_font_props_with_value&) = default;
  friend auto operator<=>(const spec_font_props_with_value&, const spec_font_props_with_value&) = default;
};
struct font_shorthand {
  spec_font_props_with_value props;
  triple<spec_font_size> size;
  triple<spec_line_height> line_height;
  friend bool operator==(const font_shorthand&, const font_shorthand&) = default;
  friend auto operator<=>(const font_shorthand&, const font_shorthand&) = default;
};

struct spec_font_props {
  spec_font_family family;
  spec_font_stretch stretch;
  font_style style;
  font_kerning kerning;
  font_variant_caps variant_caps;
  font_variant_ligatures variant_ligatures;
  font_variant_numeric variant_numeric;
  font_variant_opentype variant_opentype;
  spec_font_weight weight;
  friend bool operator==(const spec_font_props&, const spec_font_props&) = default;
  friend auto operator<=>(const spec_font_props&, const spec_font_props&) = default;
};
struct font_shorthand_props {
  spec_font_props props;
  spec_font_size size;
  spec_line_height line_height;
  friend bool operator==(const font_shorthand_props&, const font_shorthand_props&) = default;
  friend auto operator<=>(const font_shorthand_props&, const font_shorthand_props&) = default;
};

struct spec_font_variant {
  font_variant_caps caps = font_variant_caps::font_variant_caps_normal;
  font_variant_ligatures ligatures = font_variant_ligatures_normal{};
  font_variant_numeric numeric = font_variant_numeric_normal{};
  font_variant_opentype opentype = font_variant_opentype_normal{};
  friend bool operator==(const spec_font_variant&, const spec_font_variant&) = default;
  friend auto operator<=>(const spec_font_variant&, const spec_font_variant&) = default;
};

std::optional<font_shorthand> parse_font_shorthand(std::span<const value> items);
// The canvas form: the items of a list, or the one value.
std::optional<font_shorthand> parse_canvas_font(const value& v);
// What the "font" shorthand sets; kerning is always reset to auto.
std::optional<font_shorthand_props> parse_font_shorthand_props(const value& v);
std::optional<spec_font_variant> parse_font_variant_shorthand(const value& v);

// ---- @font-face ----

using font_lang_auto = keyword_alt<struct font_lang_auto_tag>;
struct font_lang_set {
  std::vector<language_tag::language_tag> tags;
  friend bool operator==(const font_lang_set&, const font_lang_set&) = default;
  friend auto operator<=>(const font_lang_set&, const font_lang_set&) = default;
};
struct font_lang : one_of<font_lang_auto, font_lang_set> {
  using one_of::one_of;
};

struct font_face {
  std::string family;
  font_style style = font_style::normal;
  font_weight weight;
  font_stretch width = font_stretch::normal;
  font_variant_caps variant_caps = font_variant_caps::font_variant_caps_normal;
  std::optional<unicode_range::unicode_range> unicode_range;  // nothing: every character
  font_lang lang = font_lang_auto{};
  std::vector<font_src> src;
  friend bool operator==(const font_face&, const font_face&) = default;
  friend auto operator<=>(const font_face&, const font_face&) = default;
};

// The face of one @font-face rule, or the warnings (the missing family
// first, then the missing src) that make it unusable, each in `context`.
using font_face_or_warnings = std::variant<font_face, warnings::warnings>;
font_face_or_warnings parse_font_face(const log::log_context& context, const declarations& decls);

}  // namespace zelvar::css::fonts
