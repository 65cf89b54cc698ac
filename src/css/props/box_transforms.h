#pragma once
// Value types and parsers of "transform" and "transform-origin". A specified
// transform keeps its functions as written; the computed one holds only
// fixed matrices and translations, since a percentage can only be resolved
// against the box during layout.
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "css/props/box_model.h"
#include "geom/matrix.h"

namespace zelvar::css::box {

// ---- Computed forms ----

using translation_percent = float_alt<struct translation_percent_tag>;
using translation_length = float_alt<struct translation_length_tag>;
using translation_percent_plus_length = percent_plus_length_alt<struct translation_pl_tag>;
// Note the order: percent first.
using translation_value = std::variant<translation_percent, translation_length, translation_percent_plus_length>;

struct transform_matrix {
  matrix::matrix value;
  friend bool operator==(const transform_matrix&, const transform_matrix&) = default;
  friend auto operator<=>(const transform_matrix&, const transform_matrix&) = default;
};
struct transform_translate {
  translation_value horizontal = translation_length{};
  translation_value vertical = translation_length{};
  friend bool operator==(const transform_translate&, const transform_translate&) = default;
  friend auto operator<=>(const transform_translate&, const transform_translate&) = default;
};
// A matrix is less than any translation.
using transform_function = std::variant<transform_matrix, transform_translate>;

using transform_none = keyword_alt<struct transform_none_tag>;
// The functions in the order written; an empty list is not none.
template <class F>
struct function_list {
  std::vector<F> functions;
  friend bool operator==(const function_list&, const function_list&) = default;
  friend auto operator<=>(const function_list&, const function_list&) = default;
};
using transform = std::variant<transform_none, function_list<transform_function>>;

struct transform_origin {
  translation_value horizontal = translation_percent{50};
  translation_value vertical = translation_percent{50};
  friend bool operator==(const transform_origin&, const transform_origin&) = default;
  friend auto operator<=>(const transform_origin&, const transform_origin&) = default;
};

// ---- Specified forms ----

using transform_number = float_alt<struct transform_number_tag>;
struct spec_transform_number : one_of<transform_number, expr_alt<spec_transform_number>, calc_alt> {
  using number = transform_number;
  using expr = expr_alt<spec_transform_number>;
  using calc_expr = calc_alt;
  using one_of::one_of;
};

// An angle in radians, whatever unit was written.
using transform_radians = float_alt<struct transform_radians_tag>;
struct spec_transform_angle : one_of<transform_radians, expr_alt<spec_transform_angle>, calc_alt> {
  using radians = transform_radians;
  using expr = expr_alt<spec_transform_angle>;
  using calc_expr = calc_alt;
  using one_of::one_of;
};

struct spec_translation_value
    : one_of<computed_alt<translation_value>, spec_length, expr_alt<spec_translation_value>, calc_alt> {
  using computed = computed_alt<translation_value>;
  using length = spec_length;
  using expr = expr_alt<spec_translation_value>;
  using calc_expr = calc_alt;
  using one_of::one_of;
};

struct spec_translate {
  spec_translation_value horizontal, vertical;
  friend bool operator==(const spec_translate&, const spec_translate&) = default;
  friend auto operator<=>(const spec_translate&, const spec_translate&) = default;
};
struct spec_matrix {
  spec_transform_number a, b, c, d, e, f;
  friend bool operator==(const spec_matrix&, const spec_matrix&) = default;
  friend auto operator<=>(const spec_matrix&, const spec_matrix&) = default;
};
struct spec_scale {
  spec_transform_number horizontal, vertical;
  friend bool operator==(const spec_scale&, const spec_scale&) = default;
  friend auto operator<=>(const spec_scale&, const spec_scale&) = default;
};
template <class Tag>
struct angle_function {
  spec_transform_angle angle;
  friend bool operator==(const angle_function&, const angle_function&) = default;
  friend auto operator<=>(const angle_function&, const angle_function&) = default;
};
using spec_skewx = angle_function<struct skewx_tag>;
using spec_skewy = angle_function<struct skewy_tag>;
using spec_rotate = angle_function<struct rotate_tag>;
using spec_transform_function = std::variant<computed_alt<transform_function>, spec_translate, spec_matrix, spec_scale,
                                             spec_skewx, spec_skewy, spec_rotate>;

using spec_transform = std::variant<computed_alt<transform>, function_list<spec_transform_function>>;

struct spec_origin {
  spec_translation_value horizontal, vertical;
  friend bool operator==(const spec_origin&, const spec_origin&) = default;
  friend auto operator<=>(const spec_origin&, const spec_origin&) = default;
};
using spec_transform_origin = std::variant<computed_alt<transform_origin>, spec_origin>;

// The class of a transform-origin keyword while it is read.
enum class origin_position : std::uint8_t { horizontal, vertical, center };

// ---- Parsers ----

std::optional<spec_translation_value> parse_translation_value(const value& v);
std::optional<spec_transform_number> parse_transform_number(const value& v);
std::optional<spec_transform_angle> parse_transform_angle(const value& v);
// A function or a list of them, in order; one bad function fails them all.
std::optional<std::vector<spec_transform_function>> parse_transform_functions(const value& v);
std::optional<spec_transform> parse_transform(const value& v);
std::optional<spec_transform_origin> parse_transform_origin(const value& v);

}  // namespace zelvar::css::box
