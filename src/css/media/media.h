#pragma once
// Media queries: their data model, the recogniser of media-feature names,
// and their evaluation against the properties of the output medium.
//
// The medium is always paged output, so most features have fixed answers
// (infinite resolution, no pointer, no hover, colour with 13 bits per
// component); only the page and body size, the media type and whether the
// document's scripts run vary. Queries are decided once, while a sheet is
// read, and a malformed piece never matches: it evaluates to `invalid` and
// hands its warnings to the caller. Every value here is immutable and every
// operation a pure function of its arguments (lengths in px read the CSS
// pixel resolution, which units.h guards).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/number.h"
#include "css/syntax/css.h"
#include "css/syntax/warnings.h"
#include "log/context.h"

namespace zelvar::css::media {

// What queries are decided against.
struct media_params {
  std::string media_type;  // compared exactly ("print", "screen", ...)
  page_size_info media_page_size_info;
  double media_font_size = 0;  // points, for font-relative units
  bool media_has_color = true;
  std::int64_t media_component_bits = 0;
  bool media_use_javascript = false;
};

enum class media_connective { media_and, media_or };

enum class feature_name {
  feature_width,
  feature_height,
  feature_aspect_ratio,
  feature_orientation,
  feature_resolution,
  feature_scan,
  feature_grid,
  feature_update,
  feature_overflow_block,
  feature_overflow_inline,
  feature_color,
  feature_color_index,
  feature_monochrome,
  feature_color_gamut,
  feature_pointer,
  feature_any_pointer,
  feature_hover,
  feature_any_hover,
  feature_scripting,
  feature_device_width,
  feature_device_height,
  feature_device_aspect_ratio,
};

enum class feature_prefix { feature_plain, feature_min, feature_max };

// The medium's value of the feature, op, the bound. There is no equality.
enum class media_op { media_op_lt, media_op_leq, media_op_gt, media_op_geq };

namespace mv {
struct media_number {
  number::number n;
  friend bool operator==(const media_number&, const media_number&) = default;
};
// A number directly followed by an identifier; the unit lower-cased.
struct media_dimension {
  number::number n;
  std::string unit;
  friend bool operator==(const media_dimension&, const media_dimension&) = default;
};
struct media_ident {
  std::string name;  // lower-cased
  friend bool operator==(const media_ident&, const media_ident&) = default;
};
// a / b of two integers >= 1, as the quotient.
struct media_ratio {
  double ratio = 0;
  friend bool operator==(const media_ratio&, const media_ratio&) = default;
};
// A value that could not be read; its warning is reported on evaluation.
struct media_value_bad {
  warnings::warning warning;
  friend bool operator==(const media_value_bad&, const media_value_bad&) = default;
};
}  // namespace mv
using media_value = std::variant<mv::media_number, mv::media_dimension, mv::media_ident, mv::media_ratio,
                                 mv::media_value_bad>;

// Every pair must hold.
using media_bounds = std::vector<std::pair<media_op, media_value>>;

namespace ft {
struct feature_test_plain {
  media_value value;
  friend bool operator==(const feature_test_plain&, const feature_test_plain&) = default;
};
struct feature_test_boolean {
  friend bool operator==(const feature_test_boolean&, const feature_test_boolean&) = default;
};
// Also the min-/max- forms: (min-f: v) is f >= v.
struct feature_test_range {
  media_bounds bounds;
  friend bool operator==(const feature_test_range&, const feature_test_range&) = default;
};
}  // namespace ft
using feature_test = std::variant<ft::feature_test_plain, ft::feature_test_boolean, ft::feature_test_range>;

struct media_condition;
namespace mc {
// Operands in source order. An empty and-list is true, an empty or-list false.
struct mc_list {
  media_connective connective = media_connective::media_and;
  std::vector<media_condition> operands;
  friend bool operator==(const mc_list&, const mc_list&) = default;
};
struct mc_not {
  boxed<media_condition> operand;
  friend bool operator==(const mc_not&, const mc_not&) = default;
};
struct mc_feature {
  std::int64_t line = 0;  // where evaluation warnings point
  feature_name feature = feature_name::feature_width;
  feature_test test;
  friend bool operator==(const mc_feature&, const mc_feature&) = default;
};
// A function where a condition is expected: always unknown.
struct mc_general_enclosed {
  friend bool operator==(const mc_general_enclosed&, const mc_general_enclosed&) = default;
};
struct mc_invalid {
  warnings::warning warning;
  friend bool operator==(const mc_invalid&, const mc_invalid&) = default;
};
}  // namespace mc

struct media_condition {
  std::variant<mc::mc_list, mc::mc_not, mc::mc_feature, mc::mc_general_enclosed, mc::mc_invalid> v;
  friend bool operator==(const media_condition& a, const media_condition& b);
};

struct media_query {
  bool mq_negated = false;
  std::string mq_type;  // lower-cased; "all" matches every medium
  media_condition mq_condition;
  friend bool operator==(const media_query&, const media_query&) = default;
};
using media_queries = std::vector<media_query>;

// Four-valued truth; the warnings of `invalid` in source order.
struct mq_truth {
  enum class kind { mq_true, mq_false, mq_unknown, mq_invalid };
  kind k = kind::mq_true;
  warnings::warnings invalid_warnings;
  friend bool operator==(const mq_truth&, const mq_truth&) = default;
};

inline constexpr std::string_view all_media_type = "all";
media_condition true_condition();
media_condition false_condition();
media_query all_query();
// Never matches; stands in for a malformed query.
media_query not_all_query();

// The CSS name, as warnings show it.
std::string_view feature_css_name(feature_name f);

// Exact lookup of a lower-cased name. A "min-" or "max-" name must name one
// of the ten range features after its prefix and is not retried plain.
std::optional<std::pair<feature_prefix, feature_name>> lookup_feature_name(std::string_view name);

bool same_direction(media_op a, media_op b);
media_op flip_media_op(media_op op);

// The medium of a page without page declarations (make_media_params in
// params.h for the general case): a 612 x 792 point trim box with a
// 504 x 684 body, font size 12, colour with 13 bits per component.
media_params default_media_params(std::string_view media_type, bool use_javascript);

// An empty list matches; otherwise any matching query does. Every query is
// evaluated and the warnings of each invalid one are appended, in order.
bool evaluate_media_queries(const log::source_file& source, const media_params& params, const media_queries& queries,
                            warnings::warnings& warns);
// One query folded into the running result.
bool evaluate_media_query(const log::source_file& source, const media_params& params, const media_query& query,
                          bool matched, warnings::warnings& warns);
// A condition tree; every operand is evaluated, so every warning is gathered.
mq_truth evaluate_media_feature(const log::source_file& source, const media_params& params,
                                const media_condition& condition);

// `invalid` with the value's own warning, or bad_media_feature_value.
mq_truth bad_feature_value(const log::source_file& source, std::int64_t line, feature_name f,
                           const media_value& value);

}  // namespace zelvar::css::media
