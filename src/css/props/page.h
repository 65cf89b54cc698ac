#pragma once
// The declarations of @page rules and of the command line's page options:
// page properties (paper size, bleed, trim, printer marks, body rotation...)
// typed from their CSS values, the page size syntax with its named paper
// sizes, and the other properties of a page box, kept as typed properties.
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "css/props/box.h"
#include "css/props/content.h"
#include "css/syntax/calc.h"
#include "css/syntax/css.h"
#include "css/syntax/one_of.h"
#include "css/props/pdecls.h"
#include "css/props/property.h"
#include "css/syntax/units.h"
#include "base/result.h"

namespace zelvar::css::page {

// The page margin and paper of a page without declarations (US Letter).
inline constexpr double default_page_margin = 54;
inline constexpr double default_paper_width = 612;
inline constexpr double default_paper_height = 792;

// A length of a page property: a length that may need font or page context,
// or a calc() of pure length type.
struct spec_page_length : one_of<box::spec_length, box::calc_alt> {
  using length = box::spec_length;
  using calc_expr = box::calc_alt;
  using one_of::one_of;
};

// Four page lengths, top, right, bottom, left.
using spec_page_edges = box::edges<spec_page_length>;

using spec_bleed_auto = keyword_alt<struct spec_bleed_auto_tag>;
using spec_bleed = std::variant<spec_bleed_auto, spec_page_edges>;

using spec_trim_auto = keyword_alt<struct spec_trim_auto_tag>;
using spec_trim = std::variant<spec_trim_auto, spec_page_edges>;

using spec_mark_offset_auto = keyword_alt<struct spec_mark_offset_auto_tag>;
using spec_mark_offset = std::variant<spec_mark_offset_auto, spec_page_edges>;

// Points.
using spec_mark_length_computed = box::float_alt<struct spec_mark_length_computed_tag>;
struct spec_mark_length_length {
  spec_page_length value;
  friend bool operator==(const spec_mark_length_length&, const spec_mark_length_length&) = default;
  friend auto operator<=>(const spec_mark_length_length&, const spec_mark_length_length&) = default;
};
using spec_mark_length = std::variant<spec_mark_length_computed, spec_mark_length_length>;

enum class marks : std::uint8_t { crop, cross, both, none };
enum class page_fill : std::uint8_t { prefer_fill, prefer_balance };
enum class shrink_to_fit : std::uint8_t { auto_, none };
enum class zelvar_pdf_page_colorspace : std::uint8_t {
  page_colorspace_auto,
  page_colorspace_none,
  page_colorspace_rgb,
  page_colorspace_cmyk,
  page_colorspace_gray,
};
enum class zelvar_rotate_body : std::uint8_t { rotate_body_0, rotate_body_90, rotate_body_180, rotate_body_270 };

// Portrait and landscape depend on the page's shape, so they stay keywords.
using rotate_body_portrait = keyword_alt<struct rotate_body_portrait_tag>;
using rotate_body_landscape = keyword_alt<struct rotate_body_landscape_tag>;
struct rotate_body_angle {
  zelvar_rotate_body angle = zelvar_rotate_body::rotate_body_0;
  friend bool operator==(rotate_body_angle, rotate_body_angle) = default;
  friend auto operator<=>(rotate_body_angle, rotate_body_angle) = default;
};
using spec_zelvar_rotate_body = std::variant<rotate_body_portrait, rotate_body_landscape, rotate_body_angle>;

// The page label: automatic, or text made of content items.
using spec_auto_page_label = keyword_alt<struct spec_auto_page_label_tag>;
struct spec_page_label {
  std::vector<content::spec_text_content> items;
  friend bool operator==(const spec_page_label&, const spec_page_label&) = default;
  friend auto operator<=>(const spec_page_label&, const spec_page_label&) = default;
};
using spec_zelvar_pdf_page_label = std::variant<spec_auto_page_label, spec_page_label>;
using auto_page_label = keyword_alt<struct auto_page_label_tag>;
struct page_label {
  std::vector<content::text_content> items;
  friend bool operator==(const page_label&, const page_label&) = default;
  friend auto operator<=>(const page_label&, const page_label&) = default;
};
using zelvar_pdf_page_label = std::variant<auto_page_label, page_label>;

// The paper in points.
struct paper {
  double paper_width = default_paper_width;
  double paper_height = default_paper_height;
  friend bool operator==(const paper& a, const paper& b) { return (a <=> b) == 0; }
  friend std::weak_ordering operator<=>(const paper& a, const paper& b) {
    if (auto c = float_util::compare(a.paper_width, b.paper_width); c != 0) return c;
    return float_util::compare(a.paper_height, b.paper_height);
  }
};

// The paper of a page without a size declaration.
inline constexpr paper default_paper{};

// One typed declaration of an @page rule, one alternative per page property
// (each holding the specified state of its value) and `style_prop` for any
// other property, typed for the page box. The alternatives share names with
// the value types, so they live in a namespace of their own.
namespace alt {
template <class Tag, class T>
using page_prop = property::typed_decl<Tag, T>;
using bleed = page_prop<struct bleed_tag, spec_bleed>;
using marks = page_prop<struct marks_tag, page::marks>;
using mark_length = page_prop<struct mark_length_tag, spec_mark_length>;
using mark_width = page_prop<struct mark_width_tag, spec_mark_length>;
using mark_offset = page_prop<struct mark_offset_tag, spec_mark_offset>;
using page_fill = page_prop<struct page_fill_tag, page::page_fill>;
using zelvar_pdf_page_colorspace = page_prop<struct colorspace_tag, page::zelvar_pdf_page_colorspace>;
using zelvar_pdf_page_label = page_prop<struct page_label_tag, spec_zelvar_pdf_page_label>;
using zelvar_rotate_body = page_prop<struct rotate_body_tag, spec_zelvar_rotate_body>;
using size = page_prop<struct size_tag, paper>;
struct style_prop {
  property::property prop;
  friend bool operator==(const style_prop&, const style_prop&) = default;
  friend auto operator<=>(const style_prop&, const style_prop&) = default;
};
using zelvar_shrink_margin_boxes = page_prop<struct shrink_margin_boxes_tag, bool>;
using zelvar_shrink_to_fit = page_prop<struct shrink_to_fit_tag, page::shrink_to_fit>;
using trim = page_prop<struct trim_tag, spec_trim>;
}  // namespace alt

// In declaration order.
using page_property =
    std::variant<alt::bleed, alt::marks, alt::mark_length, alt::mark_width, alt::mark_offset, alt::page_fill,
                 alt::zelvar_pdf_page_colorspace, alt::zelvar_pdf_page_label, alt::zelvar_rotate_body, alt::size,
                 alt::style_prop,
                 alt::zelvar_shrink_margin_boxes, alt::zelvar_shrink_to_fit, alt::trim>;

// The weighted page declarations of a rule or of the command line, in
// ascending weight.
struct page_declarations {
  pdecls::pdeclarations<page_property> list;
  friend bool operator==(const page_declarations&, const page_declarations&) = default;
  friend auto operator<=>(const page_declarations&, const page_declarations&) = default;
};

// Types one declaration of an @page rule by its property name. An error for
// a value the property refuses.
result<page_property> parse_page_declaration(const propnames::prop_name& name, const value& v);

// "auto", "portrait", "landscape", a named size with an optional
// orientation (either order), one length (a square) or two lengths with an
// optional orientation. Lengths must be absolute (px goes through the CSS
// pixel resolution); names and keywords match in any ASCII case.
std::optional<paper> parse_size(const value& v);

// The paper of a named size; the name must be in lower case.
std::optional<paper> named_page_size(std::string_view name);

}  // namespace zelvar::css::page
