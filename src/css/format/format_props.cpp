/*
 * Turns one computed style value into the CSS text a script would read. A custom property is
 * resolved by substituting a reference to it; any other name becomes a longhand alternative, and a
 * switch generated from the resolution table reads the matching field out of its style group. The
 * field's C++ type then selects a field_text overload, and the alternative is passed along for the
 * types that several properties share. Most overloads build on two helpers, word for enums and
 * measure for variants, whose lists must follow the declaration order of the type they describe.
 * Types with no overload of their own end in an exception, not in empty text.
 */
#include "css/format/format_props.h"

#include <array>
#include <initializer_list>
#include <string_view>
#include <type_traits>
#include <variant>

#include "base/abort.h"
#include "css/props/longhands.h"
#include "css/props/propnames.h"
#include "css/props/tostring.h"
#include "css/props/value_text.h"

namespace zelvar::css::format_props {

namespace {

using namespace std::string_view_literals;
using property::alternative;
using tostring::int_text;
using tostring::length_text;
using tostring::number_text;
using tostring::percent_text;
using tostring::quoted_text;

// Values whose text is not written yet stop with a message naming the
// property; an empty answer would read as "no such property" to scripts.
[[noreturn]] void not_built(alternative a) {
  // Being noreturn, this can end a function that returns a string without a return statement after
  // it, which the catch-all field_text at the end of the overloads relies on.
  throw abort::program_error("computed_value_text: the text of '" +
                             std::string(propnames::prop_name_to_string(property::longhand_name(a))) +
                             "' is not built yet");
}

// The keyword at the value's position in its type's value order.
template <class E, std::size_t N>
std::string word(E e, const std::array<std::string_view, N>& words) {
  // A negative enumerator turns into a huge unsigned number here, so the single upper bound test
  // below catches it as well.
  const auto i = static_cast<std::size_t>(e);
  // Catches an enum that has grown past its list, but not one whose members were reordered: the
  // list must be kept in step with the enum by hand, or a wrong keyword comes out without an
  // error.
  if (i >= N) throw abort::program_error("computed_value_text: keyword value out of range");
  return std::string(words[i]);
}

// One computed value of a length-like family: each alternative, by its
// position, is a keyword or a form ("=l" length, "=p" percentage, "=n"
// number, "=i" integer, "=m" percentage plus length).
template <class V>
std::string measure(const V& v, std::initializer_list<std::string_view> forms) {
  // The list is indexed with no bounds check, so it needs one entry for each alternative of the
  // variant, in the variant's own order. With {"auto", "=l"}, index 0 writes "auto" and index 1
  // writes a length.
  const std::string_view f = forms.begin()[v.index()];
  return std::visit(
      [&](const auto& a) -> std::string {
        using A = std::decay_t<decltype(a)>;
        // The kind of alternative is decided at compile time from its members, not from the form
        // string. A percentage plus length is recognised by its two fields, so its "=m" entry is
        // there to hold the position and is never compared.
        if constexpr (requires { a.percent; a.length; })
          return tostring::mixed_text(a.percent, a.length);
        else if constexpr (requires { a.value; }) {
          // The form is only known at run time, so these branches are all compiled for each
          // alternative with a value member. That is why the value is cast explicitly: its type
          // must convert to both double and long long, whichever form is finally used.
          if (f == "=p") return percent_text(static_cast<double>(a.value));
          if (f == "=n") return number_text(static_cast<double>(a.value));
          if (f == "=i") return int_text(static_cast<long long>(a.value));
          // Length is the fallback and "=l" is not tested for. A value alternative that lines up
          // with a keyword by mistake would therefore print as a length.
          return length_text(static_cast<double>(a.value));
        } else {
          // Stops the build when an alternative carries data under member names not handled above;
          // without it the data would be dropped and the bare form string printed.
          static_assert(std::is_empty_v<A>, "a keyword alternative carries no data");
          return std::string(f);
        }
      },
      v);
}

// At namespace scope the array behind an initializer_list lives as long as the list object, so
// these two can be handed to measure by value at any time. They are shared by the types whose
// alternatives come in exactly this order.
const std::initializer_list<std::string_view> offset_forms = {"auto", "=l", "=p", "=m"};
const std::initializer_list<std::string_view> length_percent_forms = {"=l", "=p", "=m"};

// Defines one field_text overload per enum, with the keywords listed in enumerator order. The sv
// suffix matters: plain literals would deduce an array of const char*, which word does not accept.
// The alternative is left unnamed because the enum type alone settles the text.
#define ZELVAR_KEYWORDS(type, ...)                                          \
  std::string field_text(alternative, type v) {                            \
    static constexpr std::array words = {__VA_ARGS__};                     \
    return word(v, words);                                                 \
  }

// Positions count from 0, so an align_content whose underlying value is 3 is written
// "space-between". Adding an enumerator in the middle of one of these enums means inserting its
// keyword at the same place here.
ZELVAR_KEYWORDS(box::align_content, "flex-start"sv, "flex-end"sv, "center"sv, "space-between"sv, "space-around"sv,
                "stretch"sv)
ZELVAR_KEYWORDS(box::align_items, "flex-start"sv, "flex-end"sv, "center"sv, "baseline"sv, "stretch"sv)
ZELVAR_KEYWORDS(box::justify_content, "flex-start"sv, "flex-end"sv, "center"sv, "space-between"sv, "space-around"sv)
ZELVAR_KEYWORDS(box::flex_direction, "row"sv, "row-reverse"sv, "column"sv, "column-reverse"sv)
ZELVAR_KEYWORDS(box::flex_wrap, "nowrap"sv, "wrap"sv, "wrap-reverse"sv)
ZELVAR_KEYWORDS(box::line_style, "none"sv, "hidden"sv, "dashed"sv, "dotted"sv, "solid"sv, "inset"sv, "outset"sv,
                "groove"sv, "ridge"sv, "double"sv)
ZELVAR_KEYWORDS(box::border_collapse, "collapse"sv, "separate"sv)
ZELVAR_KEYWORDS(box::box_decoration_break, "clone"sv, "slice"sv)
ZELVAR_KEYWORDS(box::box_sizing, "content-box"sv, "padding-box"sv, "border-box"sv)
ZELVAR_KEYWORDS(box::caption_side, "top"sv, "bottom"sv)
ZELVAR_KEYWORDS(box::caption_page, "first"sv, "following"sv, "all"sv)
ZELVAR_KEYWORDS(box::clear, "none"sv, "left"sv, "right"sv, "inside"sv, "outside"sv, "both"sv, "page"sv, "column"sv,
                "end"sv)
ZELVAR_KEYWORDS(box::column_break, "auto"sv, "always"sv)
ZELVAR_KEYWORDS(box::column_fill, "auto"sv, "balance"sv)
ZELVAR_KEYWORDS(box::direction, "ltr"sv, "rtl"sv)
ZELVAR_KEYWORDS(box::empty_cells, "show"sv, "hide"sv)
ZELVAR_KEYWORDS(box::image_orientation, "none"sv, "from-image"sv)
ZELVAR_KEYWORDS(box::line_stacking_strategy, "inline-line-height"sv, "block-line-height"sv, "max-height"sv,
                "grid-height"sv)
ZELVAR_KEYWORDS(box::object_fit, "fill"sv, "contain"sv, "cover"sv, "none"sv, "scale-down"sv)
ZELVAR_KEYWORDS(box::overflow, "visible"sv, "hidden"sv, "clip"sv, "scroll"sv, "auto"sv)
ZELVAR_KEYWORDS(box::page_break, "auto"sv, "always"sv, "avoid"sv, "left"sv, "right"sv, "recto"sv, "verso"sv)
ZELVAR_KEYWORDS(box::page_group, "start"sv, "auto"sv)
ZELVAR_KEYWORDS(box::baseline_grid, "auto"sv, "none"sv, "new"sv)
ZELVAR_KEYWORDS(box::table_layout, "fixed"sv, "auto"sv)
ZELVAR_KEYWORDS(box::text_overflow, "clip"sv, "ellipsis"sv)
ZELVAR_KEYWORDS(box::unicode_bidi, "normal"sv, "embed"sv, "bidi-override"sv)
ZELVAR_KEYWORDS(box::visibility, "visible"sv, "hidden"sv)
ZELVAR_KEYWORDS(box::writing_mode, "horizontal-tb"sv, "vertical-rl"sv)
ZELVAR_KEYWORDS(box::req_footnote_display, "block"sv, "inline"sv)
ZELVAR_KEYWORDS(box::zelvar_footnote_policy, "auto"sv, "keep-with-line"sv, "keep-with-block"sv)
ZELVAR_KEYWORDS(box::float_modifier, "normal"sv, "unless-fit"sv, "next"sv)
ZELVAR_KEYWORDS(box::float_policy, "normal"sv, "in-order"sv)
ZELVAR_KEYWORDS(box::float_tail, "keep"sv, "fill-page"sv)
ZELVAR_KEYWORDS(bookmark_props::bookmark_state, "open"sv, "closed"sv)
ZELVAR_KEYWORDS(list_props::list_style_position, "inside"sv, "outside"sv)
ZELVAR_KEYWORDS(text::white_space, "normal"sv, "pre"sv, "nowrap"sv, "pre-wrap"sv, "pre-line"sv)
ZELVAR_KEYWORDS(text::word_break, "normal"sv, "keep-all"sv, "break-all"sv)
ZELVAR_KEYWORDS(text::overflow_wrap, "normal"sv, "break-word"sv)
ZELVAR_KEYWORDS(text::text_transform, "none"sv, "lowercase"sv, "uppercase"sv, "capitalize"sv)
ZELVAR_KEYWORDS(text::text_align, "auto"sv, "start"sv, "end"sv, "left"sv, "right"sv, "inside"sv, "outside"sv,
                "center"sv, "justify"sv)
ZELVAR_KEYWORDS(text::text_decoration_style, "solid"sv, "double"sv, "dotted"sv, "dashed"sv, "wavy"sv)
// The deferring and the overriding "none" read alike.
ZELVAR_KEYWORDS(text::text_line_style, "none"sv, "none"sv, "dashed"sv, "dotted"sv, "dot-dash"sv, "dot-dot-dash"sv,
                "double"sv, "solid"sv, "wave"sv)
ZELVAR_KEYWORDS(text::text_justify, "auto"sv, "zelvar-cjk"sv)
ZELVAR_KEYWORDS(text::hyphens, "none"sv, "manual"sv, "auto"sv, "zelvar-expand-all"sv)
ZELVAR_KEYWORDS(text::line_break_choices, "body-greedy"sv, "body-lookahead"sv, "heading-lookahead"sv,
                "heading-greedy"sv, "title-page-lookahead"sv, "title-page-greedy"sv, "pie-crust"sv, "fast"sv)
ZELVAR_KEYWORDS(text::zelvar_linebreak_magic, "none"sv, "auto"sv)
ZELVAR_KEYWORDS(text::zelvar_forced_breaks, "short"sv, "full"sv)
ZELVAR_KEYWORDS(text::zelvar_wrap_inside, "auto"sv, "phrase"sv, "avoid"sv)
ZELVAR_KEYWORDS(fonts::font_style, "normal"sv, "italic"sv, "oblique"sv)
ZELVAR_KEYWORDS(fonts::font_kerning, "auto"sv, "normal"sv, "none"sv)
ZELVAR_KEYWORDS(fonts::font_variant_caps, "normal"sv, "small-caps"sv, "all-small-caps"sv)
ZELVAR_KEYWORDS(fonts::font_stretch, "ultra-condensed"sv, "extra-condensed"sv, "condensed"sv, "semi-condensed"sv,
                "normal"sv, "semi-expanded"sv, "expanded"sv, "extra-expanded"sv, "ultra-expanded"sv)
ZELVAR_KEYWORDS(svgstyle::fillrule, "nonzero"sv, "evenodd"sv)
ZELVAR_KEYWORDS(svgstyle::linecap, "butt"sv, "round"sv, "square"sv)
ZELVAR_KEYWORDS(svgstyle::linejoin, "miter"sv, "round"sv, "bevel"sv)
ZELVAR_KEYWORDS(svgstyle::text_anchor, "start"sv, "middle"sv, "end"sv)
ZELVAR_KEYWORDS(svgstyle::dominant_baseline, "auto"sv, "use-script"sv, "no-change"sv, "reset-size"sv,
                "ideographic"sv, "alphabetic"sv, "hanging"sv, "mathematical"sv, "central"sv, "middle"sv,
                "text-after-edge"sv, "text-before-edge"sv)
ZELVAR_KEYWORDS(svgstyle::color_interpolation, "auto"sv, "sRGB"sv, "linearRGB"sv)
ZELVAR_KEYWORDS(filter_props::color_interpolation_filters, "auto"sv, "sRGB"sv, "linearRGB"sv)
ZELVAR_KEYWORDS(color_props::zelvar_pdf_color_conversion, "auto"sv, "none"sv)
ZELVAR_KEYWORDS(form_props::zelvar_pdf_form, "auto"sv, "enable"sv, "disable"sv)
ZELVAR_KEYWORDS(annot_props::zelvar_pdf_annotation_type, "none"sv, "text"sv, "highlight"sv, "underline"sv, "wavy"sv,
                "line-through"sv)
ZELVAR_KEYWORDS(annot_props::zelvar_pdf_annotation_icon, "note"sv, "comment"sv, "key"sv, "help"sv,
                "new-paragraph"sv, "paragraph"sv, "insert"sv)
#undef ZELVAR_KEYWORDS

std::string field_text(alternative, structure_tree_props::zelvar_pdf_tag_type v) {
  // The tag names are kept next to the type itself, so there is no second list here to hold in
  // step with it.
  return std::string(structure_tree_props::tag_type_name(v));
}

std::string field_text(alternative, const color::color& c) { return tostring::color_text(c); }
std::string field_text(alternative, const svgstyle::paint& p) { return tostring::paint_text(p); }

// Border and rule widths and the font size are lengths; the rest are plain
// numbers.
std::string field_text(alternative a, const float_util::boxed_float& f) {
  // Several properties store the same boxed_float type, so the type cannot tell a length from a
  // plain number and the property has to. A new length property of this type must be added to
  // these cases, or its text loses the unit.
  switch (a) {
    case property::alt_border_bottom_width:
    case property::alt_border_left_width:
    case property::alt_border_right_width:
    case property::alt_border_top_width:
    case property::alt_column_rule_width:
    case property::alt_font_size:
      return length_text(f.value);
    default:
      return number_text(f.value);
  }
}
std::string field_text(alternative a, double d) {
  // The dash offset is stored as a bare double but written as a length: a value of 3 is written as
  // its number followed by "px".
  if (a == property::alt_stroke_dashoffset) return number_text(d) + "px";
  return number_text(d);
}
std::string field_text(alternative, std::int64_t i) { return int_text(i); }
std::string field_text(alternative a, const std::optional<std::int64_t>& i) {
  // The wording "no-limit" for an absent count belongs to hyphenate_lines alone. Another property
  // stored as an optional integer stops here until its own word for the absent case is added.
  if (a != property::alt_hyphenate_lines) not_built(a);
  return i ? int_text(*i) : "no-limit";
}
std::string field_text(alternative, const std::optional<std::string>& s) { return s ? quoted_text(*s) : "auto"; }

std::string field_text(alternative a, const std::vector<std::string>& list) {
  // Two list syntaxes share this type: font families are separated by commas, other string lists
  // by spaces.
  const bool family = a == property::alt_font_family;
  // An empty list reads "none" except for the font family, which skips this return and yields an
  // empty string from the loop below.
  if (list.empty() && !family) return "none";
  std::string out;
  for (const auto& s : list) {
    // Testing the output instead of an index puts the separator between entries only, with none in
    // front of the first.
    if (!out.empty()) out += family ? ", " : " ";
    out += quoted_text(s);
  }
  return out;
}

std::string field_text(alternative, const box::margin& v) { return measure(v, offset_forms); }
std::string field_text(alternative, const box::padding& v) { return measure(v, length_percent_forms); }
std::string field_text(alternative, const box::position_offset& v) { return measure(v, offset_forms); }
std::string field_text(alternative, const box::width& v) {
  // The order is that of the width variant: three keywords, then length, percentage and the mix.
  // The maximum width further down has the same shape but opens with "none" where this one has
  // "auto".
  return measure(v, {"auto", "min-content", "max-content", "=l", "=p", "=m"});
}
std::string field_text(alternative, const box::min_width& v) {
  return measure(v, {"auto", "min-content", "max-content", "=l", "=p", "=m"});
}
std::string field_text(alternative, const box::max_width& v) {
  return measure(v, {"none", "min-content", "max-content", "=l", "=p", "=m"});
}
// This variant has two keywords in front, and "content" comes before "auto"; swapping them would
// exchange the two texts without a build error.
std::string field_text(alternative, const box::flex_basis& v) {
  return measure(v, {"content", "auto", "=l", "=p", "=m"});
}
std::string field_text(alternative, const box::word_spacing& v) { return measure(v, {"normal", "=l", "=p", "=m"}); }
std::string field_text(alternative, const box::letter_spacing& v) { return measure(v, {"normal", "=l"}); }
std::string field_text(alternative, const box::column_gap& v) { return measure(v, {"normal", "=l"}); }
std::string field_text(alternative, const box::column_width& v) { return measure(v, {"auto", "=l"}); }
std::string field_text(alternative, const box::border_clip& v) { return measure(v, {"normal", "=l"}); }
std::string field_text(alternative, const box::z_index& v) { return measure(v, {"auto", "=i"}); }
// Here the integer comes first and the keyword second, the reverse of z_index above. The lists
// mirror each variant's declaration, so one cannot be copied to another type without checking.
std::string field_text(alternative, const box::column_count& v) { return measure(v, {"=i", "auto"}); }
std::string field_text(alternative, const box::column_span& v) { return measure(v, {"=i", "all"}); }
std::string field_text(alternative, const box::radius& r) {
  // Both radii are written even when they are equal, horizontal first, so a reader can count on
  // two components separated by a space.
  return measure(r.horizontal_r, length_percent_forms) + " " + measure(r.vertical_r, length_percent_forms);
}
std::string field_text(alternative, const box::cellspacing& c) {
  // As with the radius, equal spacings are not collapsed into one length.
  return length_text(c.horizontal) + " " + length_text(c.vertical);
}
std::string field_text(alternative, const box::widows& v) {
  // A count and a share of lines are told apart by the stored type of their value, not by the
  // alternative's name.
  return std::visit(
      [](const auto& a) -> std::string {
        // decltype of a plain member access gives the type the member was declared with, so the
        // const reference to the alternative does not spoil the comparison. Anything not stored as
        // int64 is taken as a fraction: 0.5 is scaled to 50 and written as a percentage.
        if constexpr (std::is_same_v<decltype(a.value), std::int64_t>) return int_text(a.value);
        else return number_text(a.value * 100) + "%";
      },
      v);
}
std::string field_text(alternative, const box::margin_alt& v) {
  // The "none" alternative holds no margins, so failing to find the pair is the normal way to that
  // keyword.
  const auto* m = std::get_if<box::margin_alt_margins>(&v);
  if (!m) return "none";
  std::string out = length_text(m->first);
  // The second margin is added only when it differs from the first under the float comparison
  // helper, so two margins of 12 give one length while 12 and 6 give two.
  if (!float_util::equal(m->first, m->second)) out += " " + length_text(m->second);
  return out;
}
std::string field_text(alternative, const box::page_name& v) {
  const auto* n = std::get_if<box::page_named>(&v);
  // Names are written as identifiers, so that odd characters read back.
  return n ? tostring::ident_text(n->name) : "auto";
}

// From here to the filter overload, values go whole to writers in tostring. These thin overloads
// still matter: without one, the type would compile against the catch-all template and throw when
// the property is asked for.
std::string field_text(alternative, const box::background_attachment& v) {
  return tostring::background_attachment_text(v);
}
std::string field_text(alternative, const std::vector<box::box_sizing>& v) { return tostring::background_box_text(v); }
std::string field_text(alternative, const box::background_image& v) { return tostring::background_image_text(v); }
std::string field_text(alternative, const box::background_position& v) {
  return tostring::background_position_text(v);
}
std::string field_text(alternative, const box::background_repeat& v) { return tostring::background_repeat_text(v); }
std::string field_text(alternative, const box::background_size& v) { return tostring::background_size_text(v); }
std::string field_text(alternative, const box::box_shadow& v) { return tostring::box_shadow_text(v); }
std::string field_text(alternative, const box::text_shadow& v) { return tostring::text_shadow_text(v); }
std::string field_text(alternative, const content::content& v) { return tostring::content_text(v); }
std::string field_text(alternative, const content::string_set& v) { return tostring::string_set_text(v); }
std::string field_text(alternative, const counter_props::counter_reset_or_increment& v) {
  return tostring::counters_text(v);
}
std::string field_text(alternative, const list_props::list_style_type& v) {
  return tostring::list_style_type_text(v);
}
std::string field_text(alternative, const bookmark_props::bookmark_label& v) {
  return tostring::bookmark_label_text(v);
}
std::string field_text(alternative, const tooltip_props::zelvar_tooltip& v) { return tostring::tooltip_text(v); }
std::string field_text(alternative, const box::transform& v) { return tostring::transform_text(v); }
std::string field_text(alternative, const filter_props::filter& v) { return tostring::filter_text(v); }

// The two weights that have keywords are written as words and the rest as integers: 400 gives
// "normal", 700 gives "bold", 600 gives its digits.
std::string field_text(alternative, const fonts::font_weight& w) {
  if (w.value == 400) return "normal";
  if (w.value == 700) return "bold";
  return int_text(w.value);
}
// The two numeric entries differ in unit: a length in third place is written with its unit, while
// a factor in fourth place stays a bare number.
std::string field_text(alternative, const fonts::line_height& v) { return measure(v.v, {"normal", "none", "=l", "=n"}); }
// Words of a set, each written when its part is on, joined by spaces.
struct word_set {
  // Words gathered so far, with single spaces between them and none at either end.
  std::string out;
  void add(bool on, std::string_view w) {
    // An empty word is skipped before the separator is added, so callers may pass one
    // unconditionally for "nothing to say" without leaving a double space.
    if (!on || w.empty()) return;
    if (!out.empty()) out += " ";
    out += w;
  }
  // Supplies the keyword for the case where no part was on. It returns a copy, so the set itself
  // is left as it was.
  std::string or_else(std::string_view none) const { return out.empty() ? std::string(none) : out; }
};
std::string field_text(alternative, const text::text_decoration_line& l) {
  // The order of these calls fixes the order of the text, whatever order the style sheet used:
  // underline with blink gives "underline blink".
  word_set w;
  w.add(l.underline, "underline");
  w.add(l.overline, "overline");
  w.add(l.line_through, "line-through");
  w.add(l.blink, "blink");
  return w.or_else("none");
}
std::string field_text(alternative, const fonts::font_variant_ligatures& v) {
  // Three cases are separated before the flags are looked at: "none", an explicit set, and
  // whatever remains, which is "normal".
  if (std::holds_alternative<fonts::ligatures_none>(v.v)) return "none";
  const auto* l = std::get_if<fonts::ligatures_set>(&v.v);
  if (!l) return "normal";
  word_set w;
  // Common and contextual ligatures are mentioned when they are off, discretionary and historical
  // ones when they are on. A set with only the first pair on therefore writes no words and falls
  // back to "normal"; common off with historical on gives "no-common-ligatures
  // historical-ligatures".
  w.add(!l->common_ligatures, "no-common-ligatures");
  w.add(l->discretionary_ligatures, "discretionary-ligatures");
  w.add(l->historical_ligatures, "historical-ligatures");
  w.add(!l->contextual_ligatures, "no-contextual-ligatures");
  return w.or_else("normal");
}
std::string field_text(alternative, const fonts::font_variant_numeric& v) {
  const auto* n = std::get_if<fonts::numeric_set>(&v.v);
  if (!n) return "normal";
  // The first entry of each array is empty because that enumerator means no choice was made; the
  // word set then leaves it out.
  static constexpr std::array figures = {""sv, "lining-nums"sv, "oldstyle-nums"sv};
  static constexpr std::array spacings = {""sv, "proportional-nums"sv, "tabular-nums"sv};
  static constexpr std::array fractions = {""sv, "diagonal-fractions"sv, "stacked-fractions"sv};
  word_set w;
  // word returns a temporary string that add sees through a view. It lasts until the end of the
  // call, by which time its text has been copied. The first non-empty figure together with ordinal
  // gives "lining-nums ordinal".
  w.add(true, word(n->figure, figures));
  w.add(true, word(n->spacing, spacings));
  w.add(true, word(n->fractions, fractions));
  w.add(n->ordinal, "ordinal");
  w.add(n->slashed_zero, "slashed-zero");
  return w.or_else("normal");
}
std::string field_text(alternative, const fonts::font_variant_opentype& v) {
  const auto* o = std::get_if<fonts::zelvar_opentype>(&v.v);
  if (!o) return "normal";
  // With no features to list and kerning off, the kerning word stands alone, so no empty pair of
  // parentheses is written in front of it.
  if (o->gsub_features.empty() && !o->kerning) return "zelvar-no-kerning";
  std::string out = "zelvar-opentype(";
  for (std::size_t i = 0; i < o->gsub_features.size(); ++i) {
    const auto& [tag, value] = o->gsub_features[i];
    if (i) out += ", ";
    out += tag;
    // The value follows its tag with no space between them, so a tag salt with the value 2 is
    // written "salt2". A feature without a value is just its tag.
    if (value) out += int_text(*value);
  }
  out += ")";
  // Kerning is not one of the listed features, so its word goes after the closing parenthesis.
  if (!o->kerning) out += " zelvar-no-kerning";
  return out;
}
std::string field_text(alternative, const text::text_underline_position& p) {
  // Two independent axes make up the text: "under" from one, a side from the other. Both together
  // give "under left", one alone gives just its word, and neither gives "auto".
  const bool under = p.horizontal == text::text_underline_position_horizontal::under;
  std::string side = p.vertical == text::text_underline_position_vertical::left    ? "left"
                     : p.vertical == text::text_underline_position_vertical::right ? "right"
                                                                                  : "";
  if (under) return side.empty() ? "under" : "under " + side;
  return side.empty() ? "auto" : side;
}
std::string field_text(alternative, box::resize_insert r) {
  using enum box::resize_insert;
  // Written as a switch and not as a keyword list because only some of the enumerators have CSS
  // text; the rest must fail instead of shifting positions in a list.
  switch (r) {
    case insert_margin_equal: return "margin";
    case insert_margin_prefer_start: return "margin-start";
    case insert_margin_prefer_end: return "margin-end";
    case insert_padding_equal: return "padding";
    case insert_padding_prefer_start: return "padding-start";
    case insert_padding_prefer_end: return "padding-end";
    default:
      // No style sheet can set the others; meeting one is a broken invariant.
      throw abort::program_error("internal resize-insert value, cannot convert to CSS string");
  }
}
std::string field_text(alternative, const annot_props::zelvar_pdf_annotation_string& v) {
  const auto* s = std::get_if<annot_props::as::string>(&v.v);
  return s ? quoted_text(s->text) : "none";
}
std::string field_text(alternative, const box::vertical_align& v) {
  if (const auto* k = std::get_if<box::vertical_align_keyword>(&v)) {
    // Only the keyword alternative is an enum, so this list is indexed by the enumerator, not by
    // the position in the variant.
    static constexpr std::array words = {"baseline"sv, "sub"sv,    "super"sv,  "text-top"sv, "text-bottom"sv,
                                         "middle"sv,   "top"sv,    "center"sv, "bottom"sv};
    return word(*k, words);
  }
  // What is not a keyword must be a length; std::get throws bad_variant_access if a further
  // alternative is ever added without being handled here.
  return length_text(std::get<box::vertical_align_length>(v).value);
}
std::string field_text(alternative, const box::position& v) {
  // The running form carries a name and has to be dealt with before the position lookup below,
  // whose array has no entry for it.
  if (const auto* r = std::get_if<box::position_running>(&v)) return "running(" + tostring::ident_text(r->name) + ")";
  static constexpr std::array words = {"static"sv, "relative"sv, "absolute"sv, "fixed"sv};
  // Indexed directly, with no range check: the four plain alternatives must occupy positions 0 to
  // 3 of the variant, in this order.
  return std::string(words[v.index()]);
}
std::string field_text(alternative, const box::flowy& v) {
  const auto* f = std::get_if<box::flow_static>(&v);
  if (!f) return "normal";
  // Any moment other than start is written as "current", so a flow named chapter reads
  // "static(chapter, start)" or "static(chapter, current)".
  return "static(" + tostring::ident_text(f->name) + (f->when == box::flow_when::start ? ", start)" : ", current)");
}

// SVG lengths are in user units, written in CSS pixels.
std::string svg_length_text(const svgstyle::svg_length& l) {
  // The shared length writer adds no unit choice here; the number is followed by "px" directly.
  // This is a separate function so that baseline_shift can reuse it for its length alternative.
  if (const auto* u = std::get_if<svgstyle::svg_units>(&l.v)) return number_text(u->value) + "px";
  return percent_text(std::get<svgstyle::svg_percent>(l.v).value);
}
std::string field_text(alternative, const svgstyle::svg_length& l) { return svg_length_text(l); }
std::string field_text(alternative, const svgstyle::baseline_shift& b) {
  if (const auto* l = std::get_if<svgstyle::baseline_shift::length>(&b.v)) return svg_length_text(l->length);
  static constexpr std::array words = {"baseline"sv, "sub"sv, "super"sv};
  // The length has already returned, so only the three keyword alternatives arrive here; they must
  // hold positions 0 to 2, since the index is not checked.
  return std::string(words[b.v.index()]);
}
std::string field_text(alternative, const svgstyle::float_list& d) {
  // No dashes means a solid stroke, which has the keyword "none" rather than empty text.
  if (d.items.empty()) return "none";
  std::string out;
  for (double x : d.items) {
    if (!out.empty()) out += " ";
    // Each entry carries its own unit, so the items 5 and 3 come out as two "px" lengths with a
    // space between.
    out += number_text(x) + "px";
  }
  return out;
}
// The url alternatives, whichever place they take, against "none".
template <class V>
std::string url_or_none(const V& v) {
  // Works for any type that keeps its variant in a member v. An alternative counts as a url when
  // it has a loc member, checked at compile time, and all others become "none"; a type with a
  // different fallback word, such as the bookmark target, needs its own overload.
  return std::visit(
      [](const auto& a) -> std::string {
        if constexpr (requires { a.loc; }) return tostring::url_text(a.loc);
        else return "none";
      },
      v.v);
}
std::string field_text(alternative, const svgstyle::marker_value& v) { return url_or_none(v); }
std::string field_text(alternative, const svgstyle::clip_path& v) { return url_or_none(v); }
std::string field_text(alternative, const svgstyle::mask& v) { return url_or_none(v); }

std::string field_text(alternative, const bookmark_props::bookmark_level& v) { return measure(v.v, {"none", "=i"}); }
template <class V>
std::string auto_none_or_quoted(const V& v) {
  // An alternative with a text member is quoted, which keeps a string that happens to be auto or
  // none distinct from the bare keywords. Of the remaining ones, only text_auto is singled out.
  return std::visit(
      [](const auto& a) -> std::string {
        using A = std::decay_t<decltype(a)>;
        if constexpr (requires { a.text; }) return quoted_text(a.text);
        else if constexpr (std::is_same_v<A, structure_tree_props::text_auto>) return "auto";
        else return "none";
      },
      v.v);
}
std::string field_text(alternative, const structure_tree_props::zelvar_alt_text& v) { return auto_none_or_quoted(v); }
std::string field_text(alternative, const structure_tree_props::zelvar_expansion_text& v) {
  return auto_none_or_quoted(v);
}

std::string field_text(alternative, const list_props::list_style_image& v) { return url_or_none(v); }
std::string field_text(alternative, const text::hyphenate_patterns& v) { return url_or_none(v); }
std::string field_text(alternative, const link_props::link_type& v) { return url_or_none(v); }
std::string field_text(alternative, const bookmark_props::bookmark_target& v) {
  // The fallback here is "self" and not "none", which is why this url property does not go through
  // url_or_none.
  const auto* u = std::get_if<bookmark_props::bt::url>(&v.v);
  return u ? tostring::url_text(u->loc) : "self";
}
std::string field_text(alternative, const dest_props::zelvar_pdf_destination& v) {
  const auto* s = std::get_if<dest_props::dest::string>(&v.v);
  return s ? quoted_text(s->name) : "none";
}
std::string field_text(alternative, const annot_props::zelvar_pdf_annotation_color& v) {
  const auto* c = std::get_if<annot_props::ac::color>(&v.v);
  return c ? tostring::color_text(c->value) : "auto";
}
std::string field_text(alternative, const filter_props::zelvar_filter_resolution& v) {
  const auto* r = std::get_if<filter_props::resolution_dpi>(&v);
  return r ? number_text(static_cast<double>(r->dpi)) + "dpi" : "auto";
}
std::string field_text(alternative, const text::n_lines& v) {
  // A relative count must be taken out before measure sees it, since measure would print a signed
  // integer and lose the wording.
  if (const auto* r = std::get_if<text::n_lines_relative>(&v.v)) {
    const auto n = static_cast<long long>(r->value);
    // The sign becomes a word and the number is written without it: -2 gives "2 shorter", 2 gives
    // "2 longer", and 0 counts as "longer".
    return int_text(n < 0 ? -n : n) + (n < 0 ? " shorter" : " longer");
  }
  return measure(v.v, {"auto", "=i", "change", "=i"});
}
std::string field_text(alternative, const text::text_indent& v) {
  return std::visit(
      [](const auto& f) -> std::string {
        // Percentage comes before length in this measure, unlike in length_percent_forms, so that
        // shared list would swap the two units here. The same holds for transform_origin below.
        std::string out = measure(f.measure.v, {"=p", "=l", "=m"});
        // Both kinds of indent hold the same measure; only the alternative's type tells a hanging
        // one apart, so the test is made at compile time inside the visitor.
        if constexpr (std::is_same_v<std::decay_t<decltype(f)>, text::hanging>) out += " hanging";
        return out;
      },
      v.v);
}
std::string field_text(alternative, const box::transform_origin& v) {
  return measure(v.horizontal, {"=p", "=l", "=m"}) + " " + measure(v.vertical, {"=p", "=l", "=m"});
}
std::string field_text(alternative, const box::clip& v) {
  const auto* r = std::get_if<box::clip_rect>(&v);
  if (!r) return "auto";
  // Each edge may be "auto" on its own, independently of the other three.
  const auto edge = [](const box::offset& o) { return measure(o, {"auto", "=l"}); };
  // The edges are written in CSS order, top, right, bottom, left, with commas and no spaces.
  return "rect(" + edge(r->rect_top) + "," + edge(r->rect_right) + "," + edge(r->rect_bottom) + "," +
         edge(r->rect_left) + ")";
}
std::string field_text(alternative, const text::text_replace& pairs) {
  if (pairs.empty()) return "none";
  std::string out;
  for (const auto& [from, to] : pairs) {
    // The list is flat: two pairs give four quoted strings separated by single spaces, read back
    // two at a time.
    if (!out.empty()) out += " ";
    out += quoted_text(from) + " " + quoted_text(to);
  }
  return out;
}
// Kind and target each fall back to "auto"; when both are set the kind
// comes first, the order the property is written in.
std::string field_text(alternative, const link_props::zelvar_pdf_link_type& v) {
  static constexpr std::array kinds = {"auto"sv, "web"sv, "file"sv};
  static constexpr std::array targets = {"auto"sv, "same-window"sv, "new-window"sv};
  const bool kind = v.link_type != link_props::zelvar_pdf_link_type0::auto_;
  const bool target = v.link_target != link_props::zelvar_pdf_link_target::auto_;
  // A web kind with a new-window target gives "web new-window". The "auto" half is never written
  // beside a word that was set.
  if (kind && target) return word(v.link_type, kinds) + " " + word(v.link_target, targets);
  if (target) return word(v.link_target, targets);
  // Reached with the target on auto, whether or not a kind was set; if neither was, this writes a
  // single "auto".
  return word(v.link_type, kinds);
}

std::string field_text(alternative, const box::float_reference& v) {
  if (const auto* p = std::get_if<box::float_reference_on_page>(&v)) {
    static constexpr std::array words = {"page"sv,       "wide"sv,        "wide-left"sv,
                                         "wide-right"sv, "wide-inside"sv, "wide-outside"sv};
    // The enum inside the alternative is looked up, not the variant position, so the page and side
    // lists each follow their own enum.
    return word(p->value, words);
  }
  if (const auto* r = std::get_if<box::float_reference_side>(&v)) {
    static constexpr std::array words = {"leftnote"sv, "rightnote"sv, "insidenote"sv, "outsidenote"sv,
                                         "sidenote"sv};
    return word(r->value, words);
  }
  // The column reference has no data to look up and is what is left once page and side are ruled
  // out.
  return "column";
}
std::string field_text(alternative, const box::float_placement& v) {
  // The three alternatives that need more than one fixed word, page, footnote and region, return
  // before the plain keywords are looked up by variant position.
  if (const auto* p = std::get_if<box::float_placement_page>(&v)) {
    static constexpr std::array words = {"top"sv,  "bottom"sv,    "top-bottom"sv,
                                         "snap"sv, "align-top"sv, "align-bottom"sv};
    return word(p->value, words);
  }
  if (const auto* f = std::get_if<box::float_placement_footnote>(&v))
    return f->force_inline ? "inline-footnote" : "footnote";
  if (const auto* r = std::get_if<box::float_placement_region>(&v)) {
    static constexpr std::array words = {
        "left-top"sv,         "left-middle"sv,     "left-bottom"sv,   "right-top"sv,
        "right-middle"sv,     "right-bottom"sv,    "top-left-corner"sv, "top-left"sv,
        "top-center"sv,       "top-right"sv,       "top-right-corner"sv, "bottom-left-corner"sv,
        "bottom-left"sv,      "bottom-center"sv,   "bottom-right"sv,  "bottom-right-corner"sv,
        "page-float-top"sv,   "page-float-bottom"sv, "footnotes"sv,   "leftnotes"sv,
        "rightnotes"sv,       "zelvar-overlay"sv};
    return word(r->value, words);
  }
  static constexpr std::array words = {"none"sv, "left"sv, "right"sv, "inside"sv, "outside"sv};
  // The five plain keywords must sit at variant positions 0 to 4, ahead of the alternatives
  // handled above, because the index goes in unchecked.
  return std::string(words[v.index()]);
}
std::string field_text(alternative, const box::display& d) {
  // A footnote is not a plain keyword: its text also depends on where the note is placed, so it is
  // decided before the table of words.
  if (d.kind == box::display_kind::footnote)
    return std::holds_alternative<box::float_reference_column>(d.footnote_reference) ? "zelvar-column-footnote"
                                                                                      : "zelvar-footnote";
  static constexpr std::array words = {
      "inline"sv,          "block"sv,           "none"sv,         "inline-block"sv, "inline-table"sv,
      "table"sv,           "table-caption"sv,   "table-header-group"sv, "table-footer-group"sv,
      "table-row-group"sv, "table-row"sv,       "table-cell"sv,   "table-column"sv, "table-column-group"sv,
      "list-item"sv,       "run-in"sv,          "flex"sv,         "inline-flex"sv};
  // Eighteen words cover enumerator values 0 to 17. The footnote kind has no entry, so it must not
  // be numbered among them, or the words after it would shift by one.
  return word(d.kind, words);
}
// A count of 0 defers nothing.
std::string field_text(alternative, const box::float_defer_column& v) {
  // Has to come before measure, which would write a stored 0 as an integer. Other counts and the
  // three keywords go through unchanged.
  if (const auto* n = std::get_if<box::defer_column>(&v); n && n->value == 0) return "none";
  return measure(v, {"=i", "last", "inside", "outside"});
}
std::string field_text(alternative, const box::float_defer_page& v) {
  static constexpr std::array sides = {"none"sv, "left"sv, "right"sv};
  // With nothing to defer, the side alone is the text, and the side list supplies "none" when no
  // side is asked for either.
  if (v.count == 0) return word(v.side, sides);
  std::string out = int_text(v.count);
  // A side of either adds nothing to a count: 2 with left gives "2 left", while 2 with either
  // gives just "2".
  if (v.side != box::float_defer_side::either) out += " " + word(v.side, sides);
  return out;
}
std::string field_text(alternative, const lang_props::zelvar_lang& v) {
  const auto* o = std::get_if<lang_props::zelvar_lang_override>(&v.v);
  return o ? o->tag.text() : "auto";
}
std::string field_text(alternative, const box::image_resolution& v) {
  if (const auto* d = std::get_if<box::image_resolution_dpi>(&v)) return number_text(d->value) + "dpi";
  // This form goes through fixed_text and the plain resolution above through number_text, so the
  // two are formatted by different helpers and should not be merged.
  if (const auto* d = std::get_if<box::image_resolution_auto_or_dpi>(&v))
    return "auto, " + tostring::fixed_text(d->value) + "dpi";
  return std::holds_alternative<box::image_resolution_normal>(v) ? "normal" : "auto";
}
std::string field_text(alternative, const box::object_position& v) {
  if (const auto* p = std::get_if<box::object_position_pair>(&v)) {
    // The same component type serves both axes; the caller passes the words for its two ends, so a
    // minimum reads "left" horizontally and "top" vertically.
    const auto component = [](const box::object_position_component& c, const char* min, const char* max) {
      if (const auto* o = std::get_if<box::object_position_length_percent>(&c))
        return measure(*o, {"=l", "=p", "=m"});
      // The literals are wrapped in std::string because the lambda's return type is deduced: each
      // return must have the same type as the one from measure.
      if (std::holds_alternative<box::object_position_min>(c)) return std::string(min);
      if (std::holds_alternative<box::object_position_max>(c)) return std::string(max);
      return std::string("center");
    };
    // Horizontal always comes first. A minimum across and a maximum down give "left bottom"; a
    // component that is neither an end nor an offset gives "center".
    return component(p->horizontal, "left", "right") + " " + component(p->vertical, "top", "bottom");
  }
  // The remaining form measures from named edges, and std::get throws if the variant holds
  // anything else.
  const auto& r = std::get<box::rel_to_edge<box::object_position_length_percent>>(v);
  const bool right = r.horizontal_edge == box::object_position_edge::edge_max;
  const bool bottom = r.vertical_edge == box::object_position_edge::edge_max;
  // Edge and offset are both written for each axis, giving four parts such as "right", its offset,
  // "bottom", its offset. The spaces belong to the edge words, so none are added around the
  // offsets.
  return std::string(right ? "right " : "left ") + measure(r.horizontal_offset, {"=l", "=p", "=m"}) +
         (bottom ? " bottom " : " top ") + measure(r.vertical_offset, {"=l", "=p", "=m"});
}

std::string field_text(alternative, const annot_props::zelvar_pdf_annotation_position& v) {
  static constexpr std::array xs = {"left"sv, "right"sv, "page-left"sv, "page-right"sv};
  static constexpr std::array ys = {"top"sv, "bottom"sv, "page-top"sv, "page-bottom"sv};
  // An absent offset writes nothing, so "" stands in the none position.
  const auto offset = [](const annot_props::annotation_position_offset& o) {
    // The empty first form passes through measure as a keyword and is then dropped by the word
    // set, so an absent offset leaves no stray space.
    return measure(o.v, {"", "=l", "=p", "=m"});
  };
  word_set w;
  // Each offset must directly follow its own edge, or it would read as belonging to the other
  // axis. Page-left without an offset and top with one give "page-left top" and then the length.
  w.add(true, word(v.edge_x, xs));
  w.add(true, offset(v.offset_x));
  w.add(true, word(v.edge_y, ys));
  w.add(true, offset(v.offset_y));
  // No fallback keyword is needed: both edges write a non-empty word or throw, so the text is
  // never empty.
  return w.out;
}
std::string field_text(alternative, const image_props::zelvar_image_magic& v) {
  word_set w;
  w.add(v.snap_to_integer_coords, "snap-to-integer-coords");
  w.add(v.ignore_icc_profile, "ignore-icc-profile");
  // JPEG sources and other sources have separate settings, and each is written only when it asks
  // for something. A recompress quality of 80 gives "recompress-jpeg(80%)".
  if (const auto* r = std::get_if<image_props::recompress_jpeg>(&v.source_jpeg.v))
    w.add(true, "recompress-jpeg(" + int_text(r->quality) + "%)");
  w.add(std::holds_alternative<image_props::jpeg_verbatim>(v.source_jpeg.v), "jpeg-verbatim");
  // The quality is optional here, unlike for recompression: without one the bare word is written,
  // with no parentheses.
  if (const auto* c = std::get_if<image_props::convert_to_jpeg>(&v.source_nonjpeg.v))
    w.add(true, c->quality ? "convert-to-jpeg(" + int_text(*c->quality) + "%)" : "convert-to-jpeg");
  return w.or_else("none");
}

// Everything else: its writer is not built yet.
template <class T>
std::string field_text(alternative a, const T&) {
  // A non-template overload for the exact type is preferred over this one, but the template beats
  // any overload that would need a conversion. An int field, for instance, lands here and not in
  // the int64 overload, so a new field type needs an exact match.
  not_built(a);
}

// Maps the group name in a table row to the part of the style that holds the field. The annotation
// and multi-column groups are reached through misc_uninh_props, and record means the style itself.
// The pointers are followed without a test, so a style must have its groups in place before it is
// passed in.
#define ZELVAR_GROUP_annot(s) (*(s).misc_uninh_props->mu_annot_uninh_props)
#define ZELVAR_GROUP_background(s) (*(s).background)
#define ZELVAR_GROUP_borders(s) (*(s).borders)
#define ZELVAR_GROUP_font(s) (*(s).font_props)
#define ZELVAR_GROUP_misc_inh(s) (*(s).misc_inh_props)
#define ZELVAR_GROUP_misc_uninh(s) (*(s).misc_uninh_props)
#define ZELVAR_GROUP_multicol(s) (*(s).misc_uninh_props->mu_multicol_uninh_props)
#define ZELVAR_GROUP_svg(s) (*(s).svgstyle)
#define ZELVAR_GROUP_text(s) (*(s).text)
#define ZELVAR_GROUP_record(s) (s)

// The computed value of one longhand, read out of its group, to text; the
// longhands the style record does not keep give nothing.
std::optional<std::string> longhand_text(const style::style& s, alternative a) {
  // The cases come from the resolution table, so a property listed there is covered here without
  // further edits. A row listed twice for one alternative fails to compile as a duplicate case.
  switch (a) {
// A row with group font and field x becomes a return of field_text(a, (*(s).font_props).x), and
// the field's type picks the overload. The slot and any trailing columns are accepted but not
// used.
#define ZELVAR_ROW(slot, alt, grp, field, ...) \
  case property::alt_##alt:                   \
    return field_text(a, ZELVAR_GROUP_##grp(s).field);
// The table has a second kind of row; for reading a value out it makes no difference, so it is
// forwarded to the ordinary one.
#define ZELVAR_EARLY(slot, alt, grp, field, ...) ZELVAR_ROW(slot, alt, grp, field)
#include "css/style/resolution.def"
#undef ZELVAR_ROW
#undef ZELVAR_EARLY
    // No value rather than an exception: this longhand has no row in the table, which is different
    // from a row whose text is not built.
    default:
      return std::nullopt;
  }
}

}  // namespace

// Callers must expect three outcomes: text, nullopt when there is nothing to report, or a
// program_error thrown by the writers for an unbuilt text or an out-of-range keyword.
std::optional<std::string> computed_value_text(const style::style& s, const propnames::prop_name& p) {
  if (p.is_custom()) {
    // The property is read by building a var() reference to it and substituting that, so it takes
    // the same path as a reference in a style sheet, and a substitution that fails gives nullopt.
    const value ref{values::var{var_name{p.custom_name()}, std::nullopt}};
    auto v = custom_props::subst_value_vars(s.custom_props, ref);
    if (!v) return std::nullopt;
    return tostring::value_text(*v);
  }
  const auto a = property::longhand_alternative(p.id());
  // A name that does not stand for a single longhand has no field of its own to read.
  if (!a) return std::nullopt;
  return longhand_text(s, *a);
}

}  // namespace zelvar::css::format_props
