#pragma once
// The computed style of an element, pseudo-element or anonymous box: every
// property after cascade, inheritance and computation, lengths in points
// (the SVG lengths and filter lengths in CSS pixels), colours resolved.
//
// A style is immutable and so are its groups. Groups are held by shared
// reference: a style that sets nothing in a group holds its parent's record
// (inherited groups) or the initial style's (uninherited ones), and a change
// builds new records only along the path to the changed field. Finished
// styles and their groups go through the calling thread's canonical table,
// so equal values are usually one record and comparisons end at the
// identity test. Fields compare in declaration order; that order is the
// order of styles.
//
// Small enumeration fields of the miscellaneous groups are bit fields of the
// widths the record promises; reading one is a load, a shift and a mask.
#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <variant>

#include "base/float_util.h"
#include "css/props/annot_props.h"
#include "css/props/bookmark_props.h"
#include "css/props/box.h"
#include "css/props/content.h"
#include "css/props/counter_props.h"
#include "css/props/custom_props.h"
#include "css/props/filter_values.h"
#include "css/props/fonts.h"
#include "css/props/form_props.h"
#include "css/props/image_props.h"
#include "css/props/lang_props.h"
#include "css/props/link_props.h"
#include "css/props/list_props.h"
#include "css/props/pdf_props.h"
#include "css/props/spec_style.h"
#include "css/props/structure_tree_props.h"
#include "css/props/svgstyle.h"
#include "css/props/text.h"
#include "css/props/tooltip_props.h"
#include "css/syntax/color.h"

namespace zelvar::css::style {

// A shared, immutable group record. Equality and order look at identity
// first, then at the records' own fields.
template <class T>
class group {
 public:
  group() = default;
  group(std::shared_ptr<const T> p) : p_(std::move(p)) {}
  group(std::shared_ptr<T> p) : p_(std::move(p)) {}
  const T& operator*() const { return *p_; }
  const T* operator->() const { return p_.get(); }
  const std::shared_ptr<const T>& ptr() const { return p_; }
  bool same(const group& o) const { return p_ == o.p_; }
  friend bool operator==(const group& a, const group& b) { return a.p_ == b.p_ || *a.p_ == *b.p_; }
  friend std::weak_ordering operator<=>(const group& a, const group& b) {
    if (a.p_ == b.p_) return std::weak_ordering::equivalent;
    auto c = *a.p_ <=> *b.p_;
    if (c < 0) return std::weak_ordering::less;
    if (c > 0) return std::weak_ordering::greater;
    return std::weak_ordering::equivalent;
  }

 private:
  std::shared_ptr<const T> p_;
};

using float_util::boxed_float;

// The values records start with are the initial values of their properties.
inline color::color black() { return color::color{color::computed::rgb{0, 0, 0}}; }
inline box::object_position fifty_fifty_position() {
  return box::object_position_pair{box::object_position_length_percent{box::object_position_percent{50}},
                                   box::object_position_length_percent{box::object_position_percent{50}}};
}

#define ZELVAR_SMALL(type, field, read, bits, ...) type field : bits = __VA_ARGS__;
#define ZELVAR_FIELD(type, field, read, ...) type field = __VA_ARGS__;

struct multicol_uninh_props {
#include "css/style/multicol.def"
  friend bool operator==(const multicol_uninh_props&, const multicol_uninh_props&) = default;
  friend auto operator<=>(const multicol_uninh_props&, const multicol_uninh_props&) = default;
};

struct annot_uninh_props {
#include "css/style/annot.def"
  friend bool operator==(const annot_uninh_props&, const annot_uninh_props&) = default;
  friend auto operator<=>(const annot_uninh_props&, const annot_uninh_props&) = default;
};

struct misc_inh_props {
#include "css/style/misc_inh.def"
  friend bool operator==(const misc_inh_props&, const misc_inh_props&) = default;
  friend auto operator<=>(const misc_inh_props&, const misc_inh_props&) = default;
};

struct misc_uninh_props {
  group<multicol_uninh_props> mu_multicol_uninh_props;
  group<annot_uninh_props> mu_annot_uninh_props;
#include "css/style/misc_uninh.def"
  friend bool operator==(const misc_uninh_props&, const misc_uninh_props&) = default;
  friend auto operator<=>(const misc_uninh_props&, const misc_uninh_props&) = default;
};

#undef ZELVAR_SMALL
#undef ZELVAR_FIELD

struct style {
  group<svgstyle::svgstyle> svgstyle;
  group<box::background> background;
  group<box::borders> borders;
  group<fonts::font_props> font_props;
  group<text::text_props> text;
  custom_props::custom_props custom_props;
  group<css::style::misc_inh_props> misc_inh_props;
  group<css::style::misc_uninh_props> misc_uninh_props;
  box::display display;
  box::float_placement float_placement = box::float_placement_none{};
  box::flowy flow = box::flow_normal{};
  box::position position = box::position_static{};
  boxed_float font_size{12};
  box::margin margin_bottom = box::margin_length{0};
  box::margin margin_left = box::margin_length{0};
  box::margin margin_right = box::margin_length{0};
  box::margin margin_top = box::margin_length{0};
  box::padding padding_bottom = box::padding_length{0};
  box::padding padding_left = box::padding_length{0};
  box::padding padding_right = box::padding_length{0};
  box::padding padding_top = box::padding_length{0};
  box::width width = box::width_auto{};
  box::width height = box::width_auto{};
  box::vertical_align vertical_align{};
  color::color column_rule_color = black();
  color::color text_decoration_color = black();
  color::color text_underline_color = black();
  color::color text_line_through_color = black();
  color::color text_overline_color = black();
  box::align_items align_self : 3 = box::align_items::stretch;
  boxed_float baseline_grid_spacing{0};
  box::zelvar_footnote_policy para_footnote_policy : 2 = box::zelvar_footnote_policy::auto_;
  std::optional<language_tag::language_tag> zelvar_lang_value;

  friend bool operator==(const style&, const style&) = default;
  friend auto operator<=>(const style&, const style&) = default;
};

using style_ptr = std::shared_ptr<const style>;

// Identity first, then the 33 fields in order.
bool style_equal(const style_ptr& a, const style_ptr& b);
std::weak_ordering compare_style(const style_ptr& a, const style_ptr& b);

// The input of a style computation orders by parent (a root's quirks before
// any parent style), then by its declarations.
std::weak_ordering compare_maybe_parent(const maybe_parent& a, const maybe_parent& b);
bool equal_maybe_parent(const maybe_parent& a, const maybe_parent& b);
std::weak_ordering compare_spec_style(const spec_style& a, const spec_style& b);
bool equal_spec_style(const spec_style& a, const spec_style& b);

// ---- Reading grouped properties ----

#define ZELVAR_SMALL(type, field, read, bits, ...) \
  inline type read(const style& s) { return s.ZELVAR_GROUP_PATH field; }
#define ZELVAR_FIELD(type, field, read, ...) \
  inline const type& read(const style& s) { return s.ZELVAR_GROUP_PATH field; }
#define ZELVAR_GROUP_PATH misc_inh_props->
#include "css/style/misc_inh.def"
#undef ZELVAR_GROUP_PATH
#define ZELVAR_GROUP_PATH misc_uninh_props->
#include "css/style/misc_uninh.def"
#undef ZELVAR_GROUP_PATH
#define ZELVAR_GROUP_PATH misc_uninh_props->mu_multicol_uninh_props->
#include "css/style/multicol.def"
#undef ZELVAR_GROUP_PATH
#define ZELVAR_GROUP_PATH misc_uninh_props->mu_annot_uninh_props->
#include "css/style/annot.def"
#undef ZELVAR_GROUP_PATH
#undef ZELVAR_SMALL
#undef ZELVAR_FIELD

inline const multicol_uninh_props& multicol_props(const style& s) { return *s.misc_uninh_props->mu_multicol_uninh_props; }
inline const annot_uninh_props& annot_props(const style& s) { return *s.misc_uninh_props->mu_annot_uninh_props; }

#define ZELVAR_READ(read, grp, field) \
  inline const auto& read(const style& s) { return s.grp->field; }
ZELVAR_READ(background_attachment, background, background_attachment)
ZELVAR_READ(background_color, background, background_color)
ZELVAR_READ(background_image, background, background_image)
ZELVAR_READ(background_position, background, background_position)
ZELVAR_READ(background_repeat, background, background_repeat)
ZELVAR_READ(background_size, background, background_size)
ZELVAR_READ(background_origin, background, background_origin)
ZELVAR_READ(background_clip, background, background_clip)
ZELVAR_READ(border_bottom_left_radius, borders, borders_border_bottom_left_radius)
ZELVAR_READ(border_bottom_right_radius, borders, borders_border_bottom_right_radius)
ZELVAR_READ(border_top_left_radius, borders, borders_border_top_left_radius)
ZELVAR_READ(border_top_right_radius, borders, borders_border_top_right_radius)
ZELVAR_READ(border_bottom_color, borders, borders_border_bottom_color)
ZELVAR_READ(border_bottom_style, borders, borders_border_bottom_style)
ZELVAR_READ(border_left_color, borders, borders_border_left_color)
ZELVAR_READ(border_left_style, borders, borders_border_left_style)
ZELVAR_READ(border_right_color, borders, borders_border_right_color)
ZELVAR_READ(border_right_style, borders, borders_border_right_style)
ZELVAR_READ(border_top_color, borders, borders_border_top_color)
ZELVAR_READ(border_top_style, borders, borders_border_top_style)
ZELVAR_READ(font_family, font_props, family)
ZELVAR_READ(font_stretch, font_props, stretch)
ZELVAR_READ(font_style, font_props, style)
ZELVAR_READ(font_kerning, font_props, kerning)
ZELVAR_READ(font_variant_caps, font_props, variant_caps)
ZELVAR_READ(font_variant_ligatures, font_props, variant_ligatures)
ZELVAR_READ(font_variant_numeric, font_props, variant_numeric)
ZELVAR_READ(font_variant_opentype, font_props, variant_opentype)
ZELVAR_READ(font_weight, font_props, weight)
ZELVAR_READ(tab_size, text, tab_size)
ZELVAR_READ(text_align_all, text, text_align_all)
ZELVAR_READ(text_align_last, text, text_align_last)
ZELVAR_READ(text_indent, text, text_indent)
ZELVAR_READ(text_justify, text, text_justify)
ZELVAR_READ(text_transform, text, text_transform)
ZELVAR_READ(zelvar_forced_breaks, text, zelvar_forced_breaks)
#undef ZELVAR_READ
// Border widths in points.
inline double border_bottom_width(const style& s) { return s.borders->borders_border_bottom_width.value; }
inline double border_left_width(const style& s) { return s.borders->borders_border_left_width.value; }
inline double border_right_width(const style& s) { return s.borders->borders_border_right_width.value; }
inline double border_top_width(const style& s) { return s.borders->borders_border_top_width.value; }

// ---- Copies with one property changed ----
// None canonicalises its result; every group off the changed path is shared.

style_ptr set_top(const style_ptr& s, box::position_offset v);
style_ptr set_right(const style_ptr& s, box::position_offset v);
style_ptr set_bottom(const style_ptr& s, box::position_offset v);
style_ptr set_left(const style_ptr& s, box::position_offset v);
style_ptr set_min_width(const style_ptr& s, box::min_width v);
style_ptr set_min_height(const style_ptr& s, box::min_width v);
style_ptr set_max_width(const style_ptr& s, box::max_width v);
style_ptr set_max_height(const style_ptr& s, box::max_width v);
style_ptr set_resize_insert(const style_ptr& s, box::resize_insert v);
style_ptr set_table_row_span(const style_ptr& s, std::int64_t v);
style_ptr set_float_defer_page(const style_ptr& s, box::float_defer_page v);
style_ptr set_page_break_before(const style_ptr& s, box::page_break v);
style_ptr set_content(const style_ptr& s, content::content v);
style_ptr set_flex_wrap(const style_ptr& s, box::flex_wrap v);
style_ptr set_text_overflow(const style_ptr& s, box::text_overflow v);
style_ptr set_column_span(const style_ptr& s, box::column_span v);
style_ptr set_column_count(const style_ptr& s, box::column_count v);
style_ptr set_column_width(const style_ptr& s, box::column_width v);
style_ptr set_column_fill(const style_ptr& s, box::column_fill v);
style_ptr set_quirks(const style_ptr& s, quirk_set v);
style_ptr set_line_height(const style_ptr& s, fonts::line_height v);
style_ptr set_writing_mode(const style_ptr& s, box::writing_mode v);
style_ptr set_direction(const style_ptr& s, box::direction v);
// The same style when it has no destination, else a copy without one.
style_ptr clear_pdf_destination(const style_ptr& s);

// Whether a first-line rule may set this declared property.
bool applies_to_first_line(const property::property& p);

// ---- Styles not computed from declarations ----

// The initial value of every property; one record for the whole process.
const style_ptr& initial_style();
// The style of an anonymous box inside a parent: inherited groups shared,
// uninherited ones initial, no border but the parent's colour in its border
// and decoration colours.
style_ptr anonymous_box_style(const style_ptr& parent);
style_ptr make_anonymous_box_style(const style_ptr& parent);
// The same, keeping the parent's ellipsis text-overflow.
style_ptr anonymous_box_style_keep_text_overflow(const style_ptr& parent);
struct table_split {
  style_ptr wrapper, table, anonymous;
};
// A table element's style split into the wrapper box's (placement among its
// surroundings) and the table box's (drawing and sizing the table).
table_split split_table_style(const style_ptr& table_element);

spec_style root_spec_style(quirk_set q);
spec_style spec_style_without_props(maybe_parent p);
// The property in front of the list; a compound is expanded member by
// member, so its members end up in reverse order.
spec_style add_spec_property(const property::property& p, spec_style s);

}  // namespace zelvar::css::style
