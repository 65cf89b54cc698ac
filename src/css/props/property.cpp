/*
 * Turns a property name and an untyped value into typed property records, through a table of
 * handlers indexed by the name's ordinal. Most longhands share one rule that settles inherit,
 * initial and var() before the value parser runs; shorthands share another that gives a compound
 * of longhands. Lists expanded from the .def files link names to the alternatives of the property
 * type, and a compile-time check keeps the two numberings in step. Comparison and construction go
 * through ops_of, which picks the operations for an alternative, so the alternative and its
 * payload must belong together.
 */
#include "css/props/property.h"

#include <array>
#include <string>
#include <utility>

#include "base/abort.h"
#include "css/props/longhands.h"
#include "css/props/property_table.h"
#include "css/props/propnames.h"
#include "css/props/tostring.h"

namespace zelvar::css::property {
namespace {

using propnames::prop_id;
using propnames::prop_kind;
using propnames::prop_name;

// Both macros expand to the same kind of entry, so a longhand listed as pending still takes its
// slot. Position i here belongs to the alternative alt_custom_property + 1 + i, which makes the
// order of the list significant.
constexpr std::array<prop_id, longhand_count> longhand_names = {
#define ZELVAR_LONGHAND(id, type) propnames::prop_##id,
#define ZELVAR_LONGHAND_PENDING(id, what) propnames::prop_##id,
#include "css/props/longhands.def"
#undef ZELVAR_LONGHAND
#undef ZELVAR_LONGHAND_PENDING
};

// Indexed by property ordinal. An alias expands to nothing because it is a second spelling of a
// name that has its own entry; giving it a slot would shift the kinds of the names after it.
constexpr std::array<prop_kind, propnames::named_prop_count> kinds = {
#define ZELVAR_PROP(id, text, kind, spellings) prop_kind::kind,
#define ZELVAR_PROP_ALIAS(spelling, id)
#include "css/syntax/propnames.def"
#undef ZELVAR_PROP
#undef ZELVAR_PROP_ALIAS
};

// The two lists must agree: every longhand name, in order, and nothing else.
constexpr bool longhand_lists_agree() {
  // Walks the names by ordinal while `next` walks the longhand list. With the kinds longhand,
  // shorthand, longhand the list must be {0, 2}: 0 matches, 1 is skipped, 2 matches and `next`
  // ends at 2, the size. The list {2, 0} fails at the first name.
  std::size_t next = 0;
  for (int i = 0; i < propnames::named_prop_count; ++i) {
    if (kinds[static_cast<std::size_t>(i)] != prop_kind::longhand) continue;
    // The size test has to come first, since `next` may already stand one past the last entry when
    // propnames.def holds more longhands than longhands.def.
    if (next == longhand_names.size() || longhand_names[next] != i) return false;
    ++next;
  }
  // Entries left over mean that longhands.def lists something the loop did not meet as a longhand.
  return next == longhand_names.size();
}
// The tables below turn names into alternatives and back by position alone, so a mismatch would
// pair a name with another property's type. Here it stops the build instead.
static_assert(longhand_lists_agree(), "longhands.def must list the longhands of propnames.def in their order");

// The inverse of longhand_names, from a name's ordinal to its alternative.
constexpr auto alternative_of_name = [] {
  std::array<std::int16_t, propnames::named_prop_count> out{};
  // Names without an alternative of their own, such as shorthands and descriptors, keep -1. The
  // zeros of the initialised array would not do, because longhand_alternative takes any value from
  // 0 up as an alternative.
  for (auto& a : out) a = -1;
  // The first longhand gets alt_custom_property + 1, the third alt_custom_property + 3;
  // longhand_name undoes exactly this sum.
  for (std::size_t i = 0; i < longhand_names.size(); ++i)
    out[longhand_names[i]] = static_cast<std::int16_t>(alt_custom_property + 1 + i);
  return out;
}();

}  // namespace

// The alternatives must be compared first: the operation is fetched for a's alternative and then
// applied to both payloads, so it may run only when b holds the same one. Two properties that
// point to one payload are equal without a look inside.
bool operator==(const property& a, const property& b) {
  if (a.alt_ != b.alt_) return false;
  return a.p_ == b.p_ || ops_of(a.alt_).equal(a.p_.get(), b.p_.get());
}

// Orders by position of the alternative and then by payload, so properties of one kind stand
// together when sorted. As in the equality above, the payloads are compared only once the
// alternatives are known to match.
std::weak_ordering operator<=>(const property& a, const property& b) {
  if (auto c = a.alt_ <=> b.alt_; c != 0) return c;
  if (a.p_ == b.p_) return std::weak_ordering::equivalent;
  return ops_of(a.alt_).compare(a.p_.get(), b.p_.get());
}

// Gives nothing for a shorthand, a descriptor, a custom property or an ordinal out of range. The
// range test guards the table, which has entries for the named properties only.
std::optional<alternative> longhand_alternative(prop_id p) {
  if (p >= propnames::named_prop_count) return std::nullopt;
  const int a = alternative_of_name[p];
  if (a < 0) return std::nullopt;
  return static_cast<alternative>(a);
}

// Accepts just the alternatives after alt_custom_property, since those before it and the custom
// property itself have no fixed longhand name. Other input is a caller's error and aborts. For
// alt_custom_property + 3 the index is 2, the third longhand.
prop_id longhand_name(alternative a) {
  if (a <= alt_custom_property || a >= alternative_count) abort::abort("longhand_name: not a longhand alternative");
  return longhand_names[a - alt_custom_property - 1];
}

// Builds a longhand from a keyword when its type is known only at run time, as for the lists of
// longhands behind a shorthand. The alternative is passed on as well as used for the lookup, so
// that the entry knows which property to make.
property keyword_longhand(alternative a, keyword_spec k) {
  if (a >= alternative_count) abort::abort("keyword_longhand: no such alternative");
  return ops_of(a).with_keyword(a, k);
}

// True when the whole value is one identifier with exactly this spelling. A keyword that is one
// item of a longer value does not count, nor does a quoted string, so those go on to the value
// parser.
bool is_lone_keyword(const value& v, std::string_view keyword) {
  const auto* id = v.get_if<values::ident>();
  return id && id->name == keyword;
}

// ---- The dispatcher ----

namespace {

std::string quoted_name(const prop_name& p) { return "'" + std::string(propnames::prop_name_to_string(p)) + "'"; }
error rejected(const prop_name& p) { return make_error("invalid value for " + quoted_name(p)); }
// Worded differently from `rejected` so that a message tells a property whose parser is absent
// from a value that a parser refused.
error parser_not_built(const prop_name& p) {
  return make_error("the value parser of property " + quoted_name(p) + " is not built yet");
}

using handler = result<property> (*)(const prop_name&, const value&);

// Refuses whatever the value is. support_of recognises descriptors by the address of this
// function, so a slot meant to read as a descriptor must hold this very function and not a wrapper
// around it.
result<property> refuse_descriptor(const prop_name& p, const value&) {
  return make_error(quoted_name(p) + " is not an element property");
}
// The starting entry of the names that are not descriptors. Like refuse_descriptor it doubles as a
// marker: support_of reports not_built as long as a slot still holds it.
result<property> refuse_not_built(const prop_name& p, const value&) { return parser_not_built(p); }

// Has no failing path, because a custom property has no type to check against: what is neither a
// lone keyword nor holds var() is kept as the untyped value. The var() case is stored apart so
// that later stages can tell that substitution is still due.
result<property> custom(const prop_name& p, const value& v) {
  using S = spec<css::value>;
  // Read from the name itself, since custom properties share one ordinal and one slot. The string
  // is moved into the record by whichever single return is taken.
  propnames::custom_prop_name name{p.custom_name()};
  if (is_lone_keyword(v, "inherit")) return property(custom_property{std::move(name), S(S::inherit{})});
  if (is_lone_keyword(v, "initial")) return property(custom_property{std::move(name), S(S::initial{})});
  if (value_has_var(v)) return property(custom_property{std::move(name), S(S::value_with_vars{v})});
  return property(custom_property{std::move(name), S(S::value{v})});
}

// The rule of parse_longhand_spec (property.h), with the property built by
// the table of alternatives: one instantiation per value type rather than per
// longhand, and no longhand's specified state made in this file but for two:
// custom() above, whose record is no longhand's, and
// text_decoration_color_rule below, which builds its four colours directly.
// The two rules must give the same property for every value
// (tests/css/props/property_test.cpp compares them).
// The table's entry for `a` casts what it is given to its own value type, so
// T must be the value type of alternative `a`: call this only through
// longhand_rule, which takes both from the same alternative.
template <class T>
result<property> typed_rule(alternative a, std::optional<T> (*parse)(const value&), const prop_name& p,
                            const value& v) {
  // The keywords and var() are settled before the parser is called, so a value parser need not
  // know them. A value with var() cannot be typed until the variables are substituted and is
  // stored as it stands, which also means that an error in it does not show here.
  if (is_lone_keyword(v, "inherit")) return keyword_longhand(a, keyword_spec::inherit);
  if (is_lone_keyword(v, "initial")) return keyword_longhand(a, keyword_spec::initial);
  if (value_has_var(v)) return ops_of(a).with_vars(a, v);
  std::optional<T> typed = parse(v);
  if (!typed) return rejected(p);
  // The entry receives the address of a local, so it has to take the value over before it returns;
  // a pointer kept beyond the call would dangle.
  return ops_of(a).with_value(a, &*typed);
}
// The parser is a template argument, so each instantiation is a plain function with the handler
// signature and can sit in the constexpr table without any captured state.
template <class Alt, auto Parse>
result<property> longhand_rule(const prop_name& p, const value& v) {
  return typed_rule<typename Alt::value_type>(Alt::position, Parse, p, v);
}

// The decoration colour carries the three per-line colours with it, so that
// a later per-line declaration of higher precedence overrides only its own
// line. The lone keywords and var() reach all four alike.
result<property> text_decoration_color_rule(const prop_name& p, const value& v) {
  // The value is parsed once and the result, keyword and var() cases included, is copied into four
  // records.
  auto s = parse_longhand_spec<css::color::spec_color>(css::color::parse_spec_color, v);
  if (!s) return rejected(p);
  // The general colour comes first and the per-line ones after it. Pushed onto [x] by
  // push_property this gives [line-through, overline, underline, decoration, x], so a later
  // text-underline-color lands in front of the underline colour set here. This is a longhand whose
  // result is a compound, so callers cannot count on one property per longhand name.
  return property(compound{properties{property(text_decoration_color{*s}), property(text_underline_color{*s}),
                                      property(text_overline_color{*s}), property(text_line_through_color{*s})}});
}

// Only one identifier, spelt exactly as one of the text-align keywords.
std::optional<text::text_align> parse_text_align_last(const value& v) {
  // A list of identifiers or a string gives nothing here, which typed_rule turns into the invalid
  // value error.
  const auto* id = v.get_if<values::ident>();
  if (!id) return std::nullopt;
  return tostring::text_align_from_keyword(id->name);
}

// The box parsers that take arguments, fixed to each property's.
std::optional<box::spec_flex_factor> parse_flex_grow(const value& v) { return box::parse_flex_factor(v, 0); }
// longhand_rule takes a parser of the value alone, so an extra argument needs a named wrapper such
// as these. The two flex wrappers return the same type, and the compiler would not notice if they
// were exchanged in the table.
std::optional<box::spec_flex_factor> parse_flex_shrink(const value& v) { return box::parse_flex_factor(v, 1); }
std::optional<box::spec_int> parse_tab_size(const value& v) { return box::parse_spec_int(0, 8, v); }
// Serves both hyphenate-after and hyphenate-before, so a change to its numbers reaches the two
// together.
std::optional<box::spec_int> parse_hyphenate_limit(const value& v) { return box::parse_spec_int(2, 2, v); }
std::optional<box::spec_cellspan> parse_table_column_span(const value& v) { return box::parse_cellspan(1, v); }
// Differs from the column version only in the number passed. The pair must stay matched with their
// properties by hand, as both return spec_cellspan.
std::optional<box::spec_cellspan> parse_table_row_span(const value& v) { return box::parse_cellspan(0, v); }

// The constant expansions of the lone keywords and the pending_subst
// longhands that precede a deferred shorthand, built once per shorthand.
struct keyword_expansions {
  // The two compounds start empty and stay so for a name that is not a shorthand.
  property inherit = compound{};
  property initial = compound{};
  // One pending_subst longhand for each longhand of the shorthand, in the shorthand's own order.
  // It is a plain list rather than a compound because shorthand_rule still has to append the
  // deferred shorthand to a copy.
  properties pending;
};

// The first call builds the table for every shorthand at once, and the language makes that
// initialisation run once even with several threads. The builder must not parse a shorthand
// itself, since that would enter the same initialisation again. The argument has to be a named
// property, as the table has no slot for custom ones. The reference stays valid for the rest of
// the program.
const keyword_expansions& expansions_of(prop_id shorthand) {
  static const auto table = [] {
    std::array<keyword_expansions, propnames::named_prop_count> out;
    for (int i = 0; i < propnames::named_prop_count; ++i) {
      // Gives nothing for a longhand or a descriptor, whose slot then keeps its defaults.
      auto longhands = propnames::shorthand_longhands(static_cast<prop_id>(i));
      if (!longhands) continue;
      properties inherit, initial;
      for (prop_id l : *longhands) {
        // Dereferenced without a test: the names a shorthand lists must all be longhands that have
        // an alternative. A shorthand listed inside another would break this.
        const alternative a = *longhand_alternative(l);
        inherit.push_back(keyword_longhand(a, keyword_spec::inherit));
        initial.push_back(keyword_longhand(a, keyword_spec::initial));
        out[static_cast<std::size_t>(i)].pending.push_back(keyword_longhand(a, keyword_spec::pending_subst));
      }
      // Wrapped only after the loop, when the lists are complete, so they can be moved into the
      // compounds instead of copied.
      out[static_cast<std::size_t>(i)].inherit = compound{std::move(inherit)};
      out[static_cast<std::size_t>(i)].initial = compound{std::move(initial)};
    }
    return out;
  }();
  return table[shorthand];
}

// Handles each shorthand wired below. It follows the same order as typed_rule, keywords, then
// var(), then the parser, but every outcome is a compound. The ordinal must be that of a named
// property, which holds because the handler is reached through such a slot.
result<property> shorthand_rule(const prop_name& p, const value& v) {
  const keyword_expansions& k = expansions_of(p.id());
  if (is_lone_keyword(v, "inherit")) return k.inherit;
  if (is_lone_keyword(v, "initial")) return k.initial;
  if (value_has_var(v)) {
    // A copy, because the table is shared by later declarations of the same shorthand.
    properties list = k.pending;
    // The deferred shorthand goes last so that push_property, which leaves the last element in
    // front, puts it ahead of its pending longhands. A shorthand of four longhands gives five
    // elements here.
    list.push_back(shorthand_with_vars{p, v});
    return property(compound{std::move(list)});
  }
  auto longhands = parse_shorthand(p, v);
  // The error goes on unchanged; parse_shorthand has already named the property in it.
  if (!longhands) return longhands.err();
  return property(compound{std::move(*longhands)});
}

// One entry per name, indexed by ordinal; the custom properties last. Every
// name starts refused (a descriptor) or not built, and the properties whose
// parsers exist are wired below.
constexpr std::array<handler, propnames::named_prop_count + 1> handlers = [] {
  using namespace propnames;
  // Evaluated at compile time, so the table is ready before any code runs and does not depend on
  // the order in which files are initialised.
  std::array<handler, named_prop_count + 1> t{};
  // Fills a slot for each named property, and the one slot left over is set for custom properties
  // next. No slot stays null, which is why parse_property can call an entry without testing it.
  for (std::size_t i = 0; i < kinds.size(); ++i)
    t[i] = kinds[i] == prop_kind::descriptor ? refuse_descriptor : refuse_not_built;
  // The wiring included after this is made of statements of this same function. Should a name be
  // assigned there and again further down, the later assignment would win.
  t[prop_custom] = custom;
#include "css/props/text_family_handlers.inc"

  // In these entries the slot, the alternative and the parser must be matched by hand. The
  // compiler checks that the parser's result is the alternative's value type, but not that the
  // alternative belongs to the slot: margin_left in the slot of margin-top would compile.
  t[prop_margin_top] = longhand_rule<margin_top, box::parse_margin_component>;
  t[prop_margin_right] = longhand_rule<margin_right, box::parse_margin_component>;
  t[prop_margin_bottom] = longhand_rule<margin_bottom, box::parse_margin_component>;
  t[prop_margin_left] = longhand_rule<margin_left, box::parse_margin_component>;
  t[prop_margin_inside] = longhand_rule<margin_inside, box::parse_margin_component>;
  t[prop_margin_outside] = longhand_rule<margin_outside, box::parse_margin_component>;
  t[prop_margin_alt] = longhand_rule<margin_alt, box::parse_margin_alt>;
  t[prop_padding_top] = longhand_rule<padding_top, box::parse_padding_component>;
  t[prop_padding_right] = longhand_rule<padding_right, box::parse_padding_component>;
  t[prop_padding_bottom] = longhand_rule<padding_bottom, box::parse_padding_component>;
  t[prop_padding_left] = longhand_rule<padding_left, box::parse_padding_component>;
  t[prop_border_top_left_radius] = longhand_rule<border_top_left_radius, box::parse_corner_radius>;
  t[prop_border_top_right_radius] = longhand_rule<border_top_right_radius, box::parse_corner_radius>;
  t[prop_border_bottom_right_radius] = longhand_rule<border_bottom_right_radius, box::parse_corner_radius>;
  t[prop_border_bottom_left_radius] = longhand_rule<border_bottom_left_radius, box::parse_corner_radius>;
  t[prop_width] = longhand_rule<width, box::parse_width>;
  // Height shares the parser of width, and the minimum and maximum pairs below do the same, so a
  // change to one of these parsers affects both dimensions.
  t[prop_height] = longhand_rule<height, box::parse_width>;
  t[prop_min_width] = longhand_rule<min_width, box::parse_min_width>;
  t[prop_min_height] = longhand_rule<min_height, box::parse_min_width>;
  t[prop_max_width] = longhand_rule<max_width, box::parse_max_width>;
  t[prop_max_height] = longhand_rule<max_height, box::parse_max_width>;
  // The four offsets and the two inset properties take the same values through one parser.
  t[prop_top] = longhand_rule<top, box::parse_position_offset>;
  t[prop_right] = longhand_rule<right, box::parse_position_offset>;
  t[prop_bottom] = longhand_rule<bottom, box::parse_position_offset>;
  t[prop_left] = longhand_rule<left, box::parse_position_offset>;
  t[prop_inset_inside] = longhand_rule<inset_inside, box::parse_position_offset>;
  t[prop_inset_outside] = longhand_rule<inset_outside, box::parse_position_offset>;
  t[prop_clip] = longhand_rule<clip, box::parse_clip>;
  t[prop_box_sizing] = longhand_rule<box_sizing, box::parse_box_sizing>;
  t[prop_resize_insert] = longhand_rule<resize_insert, box::parse_resize_insert>;
  // Uses the parser defined above in this file, which takes a single keyword.
  t[prop_text_align_last] = longhand_rule<text_align_last, parse_text_align_last>;
  // An attr() without a fallback of its own leaves the background clear
  // rather than painting it black.
  t[prop_background_color] = longhand_rule<background_color, css::color::parse_spec_color_or_transparent>;
  t[prop_color] = longhand_rule<color, css::color::parse_spec_color>;
  t[prop_border_top_color] = longhand_rule<border_top_color, css::color::parse_spec_color>;
  t[prop_border_right_color] = longhand_rule<border_right_color, css::color::parse_spec_color>;
  t[prop_border_bottom_color] = longhand_rule<border_bottom_color, css::color::parse_spec_color>;
  t[prop_border_left_color] = longhand_rule<border_left_color, css::color::parse_spec_color>;
  t[prop_column_rule_color] = longhand_rule<column_rule_color, css::color::parse_spec_color>;
  t[prop_flood_color] = longhand_rule<flood_color, css::color::parse_spec_color>;
  t[prop_lighting_color] = longhand_rule<lighting_color, css::color::parse_spec_color>;
  t[prop_stop_color] = longhand_rule<stop_color, css::color::parse_spec_color>;
  // Does not go through longhand_rule, because it has to return four colours. The per-line colours
  // below are ordinary longhands that set one line each.
  t[prop_text_decoration_color] = text_decoration_color_rule;
  t[prop_text_line_through_color] = longhand_rule<text_line_through_color, css::color::parse_spec_color>;
  t[prop_text_overline_color] = longhand_rule<text_overline_color, css::color::parse_spec_color>;
  t[prop_text_underline_color] = longhand_rule<text_underline_color, css::color::parse_spec_color>;
  t[prop_opacity] = longhand_rule<opacity, css::color::parse_spec_opacity>;
  t[prop_fill_opacity] = longhand_rule<fill_opacity, css::color::parse_spec_opacity>;
  t[prop_flood_opacity] = longhand_rule<flood_opacity, css::color::parse_spec_opacity>;
  t[prop_stop_opacity] = longhand_rule<stop_opacity, css::color::parse_spec_opacity>;
  t[prop_stroke_opacity] = longhand_rule<stroke_opacity, css::color::parse_spec_opacity>;
  t[prop_content] = longhand_rule<content, css::content::parse_content>;
  t[prop_string_set] = longhand_rule<string_set, css::content::parse_string_set>;
  t[prop_counter_reset] = longhand_rule<counter_reset, counter_props::parse_counter_reset>;
  t[prop_counter_increment] = longhand_rule<counter_increment, counter_props::parse_counter_increment>;
  t[prop_bookmark_label] = longhand_rule<bookmark_label, bookmark_props::parse_bookmark_label>;
  t[prop_bookmark_level] = longhand_rule<bookmark_level, bookmark_props::parse_bookmark_level>;
  t[prop_bookmark_state] = longhand_rule<bookmark_state, bookmark_props::parse_bookmark_state>;
  t[prop_bookmark_target] = longhand_rule<bookmark_target, bookmark_props::parse_bookmark_target>;
  t[prop_zelvar_pdf_annotation_type] = longhand_rule<zelvar_pdf_annotation_type, annot_props::parse_annotation_type>;
  t[prop_zelvar_pdf_annotation_icon] = longhand_rule<zelvar_pdf_annotation_icon, annot_props::parse_annotation_icon>;
  t[prop_zelvar_pdf_annotation_color] =
      longhand_rule<zelvar_pdf_annotation_color, annot_props::parse_annotation_color>;
  t[prop_zelvar_pdf_annotation_position] =
      longhand_rule<zelvar_pdf_annotation_position, annot_props::parse_annotation_position>;
  t[prop_zelvar_pdf_annotation_contents] =
      longhand_rule<zelvar_pdf_annotation_contents, annot_props::parse_annotation_contents>;
  t[prop_zelvar_pdf_annotation_author] =
      longhand_rule<zelvar_pdf_annotation_author, annot_props::parse_annotation_string>;
  t[prop_zelvar_pdf_annotation_title] = longhand_rule<zelvar_pdf_annotation_title, annot_props::parse_annotation_string>;
  // The two dates go through the parser used for the author and the title, so they are accepted on
  // the same terms as those strings.
  t[prop_zelvar_pdf_annotation_createdate] =
      longhand_rule<zelvar_pdf_annotation_createdate, annot_props::parse_annotation_string>;
  t[prop_zelvar_pdf_annotation_modifydate] =
      longhand_rule<zelvar_pdf_annotation_modifydate, annot_props::parse_annotation_string>;
  t[prop_font_family] = longhand_rule<font_family, fonts::parse_font_family>;
  t[prop_font_size] = longhand_rule<font_size, fonts::parse_font_size>;
  t[prop_font_weight] = longhand_rule<font_weight, fonts::parse_font_weight>;
  t[prop_font_style] = longhand_rule<font_style, fonts::parse_font_style>;
  t[prop_font_stretch] = longhand_rule<font_stretch, fonts::parse_font_stretch>;
  t[prop_font_variant_caps] = longhand_rule<font_variant_caps, fonts::parse_font_variant_caps>;
  t[prop_font_variant_ligatures] = longhand_rule<font_variant_ligatures, fonts::parse_font_variant_ligatures>;
  t[prop_font_variant_numeric] = longhand_rule<font_variant_numeric, fonts::parse_font_variant_numeric>;
  t[prop_font_variant_opentype] = longhand_rule<font_variant_opentype, fonts::parse_font_variant_opentype>;
  t[prop_font_kerning] = longhand_rule<font_kerning, fonts::parse_font_kerning>;
  t[prop_line_height] = longhand_rule<line_height, fonts::parse_line_height>;
  t[prop_filter] = longhand_rule<filter, filter_props::parse_filter>;
  t[prop_color_interpolation_filters] =
      longhand_rule<color_interpolation_filters, filter_props::parse_color_interpolation_filters>;
  t[prop_zelvar_filter_resolution] = longhand_rule<zelvar_filter_resolution, filter_props::parse_filter_resolution>;
  t[prop_zelvar_pdf_color_conversion] =
      longhand_rule<zelvar_pdf_color_conversion, color_props::parse_pdf_color_conversion>;
  t[prop_zelvar_pdf_destination] = longhand_rule<zelvar_pdf_destination, dest_props::parse_pdf_destination>;

  t[prop_border_top_style] = longhand_rule<border_top_style, box::parse_line_style>;
  t[prop_border_right_style] = longhand_rule<border_right_style, box::parse_line_style>;
  t[prop_border_bottom_style] = longhand_rule<border_bottom_style, box::parse_line_style>;
  t[prop_border_left_style] = longhand_rule<border_left_style, box::parse_line_style>;
  // The column rule uses the line style and width parsers of the borders. The shorthands rely on
  // this kinship: parse_shorthand splits a column-rule value with the border parser.
  t[prop_column_rule_style] = longhand_rule<column_rule_style, box::parse_line_style>;
  t[prop_border_top_width] = longhand_rule<border_top_width, box::parse_border_width>;
  t[prop_border_right_width] = longhand_rule<border_right_width, box::parse_border_width>;
  t[prop_border_bottom_width] = longhand_rule<border_bottom_width, box::parse_border_width>;
  t[prop_border_left_width] = longhand_rule<border_left_width, box::parse_border_width>;
  t[prop_column_rule_width] = longhand_rule<column_rule_width, box::parse_border_width>;
  t[prop_border_clip] = longhand_rule<border_clip, box::parse_border_clip>;
  t[prop_border_collapse] = longhand_rule<border_collapse, box::parse_border_collapse>;
  t[prop_border_spacing] = longhand_rule<border_spacing, box::parse_border_spacing>;
  t[prop_box_decoration_break] = longhand_rule<box_decoration_break, box::parse_box_decoration_break>;
  t[prop_box_shadow] = longhand_rule<box_shadow, box::parse_box_shadow>;
  t[prop_text_shadow] = longhand_rule<text_shadow, box::parse_text_shadow>;
  t[prop_object_position] = longhand_rule<object_position, box::parse_object_position>;
  t[prop_image_resolution] = longhand_rule<image_resolution, box::parse_image_resolution>;
  t[prop_background_image_resolution] = longhand_rule<background_image_resolution, box::parse_image_resolution>;
  t[prop_background_attachment] = longhand_rule<background_attachment, box::parse_background_attachment>;
  t[prop_background_clip] = longhand_rule<background_clip, box::parse_background_clip>;
  t[prop_background_origin] = longhand_rule<background_origin, box::parse_background_origin>;
  t[prop_background_image] = longhand_rule<background_image, box::parse_background_image>;
  t[prop_background_position] = longhand_rule<background_position, box::parse_background_position>;
  t[prop_background_repeat] = longhand_rule<background_repeat, box::parse_background_repeat>;
  t[prop_background_size] = longhand_rule<background_size, box::parse_background_size>;
  t[prop_align_content] = longhand_rule<align_content, box::parse_align_content>;
  t[prop_align_items] = longhand_rule<align_items, box::parse_align_items>;
  t[prop_align_self] = longhand_rule<align_self, box::parse_align_self>;
  t[prop_baseline_grid] = longhand_rule<baseline_grid, box::parse_baseline_grid>;
  t[prop_caption_page] = longhand_rule<caption_page, box::parse_caption_page>;
  t[prop_caption_side] = longhand_rule<caption_side, box::parse_caption_side>;
  t[prop_clear] = longhand_rule<clear, box::parse_clear>;
  t[prop_column_break_after] = longhand_rule<column_break_after, box::parse_column_break>;
  t[prop_column_break_before] = longhand_rule<column_break_before, box::parse_column_break>;
  t[prop_column_count] = longhand_rule<column_count, box::parse_column_count>;
  t[prop_column_fill] = longhand_rule<column_fill, box::parse_column_fill>;
  t[prop_column_gap] = longhand_rule<column_gap, box::parse_column_gap>;
  t[prop_column_span] = longhand_rule<column_span, box::parse_column_span>;
  t[prop_column_width] = longhand_rule<column_width, box::parse_column_width>;
  t[prop_direction] = longhand_rule<direction, box::parse_direction>;
  t[prop_display] = longhand_rule<display, box::parse_display>;
  t[prop_empty_cells] = longhand_rule<empty_cells, box::parse_empty_cells>;
  t[prop_flex_basis] = longhand_rule<flex_basis, box::parse_flex_basis>;
  t[prop_flex_direction] = longhand_rule<flex_direction, box::parse_flex_direction>;
  t[prop_flex_wrap] = longhand_rule<flex_wrap, box::parse_flex_wrap>;
  t[prop_float_defer_column] = longhand_rule<float_defer_column, box::parse_float_defer_column>;
  t[prop_float_defer_page] = longhand_rule<float_defer_page, box::parse_float_defer_page>;
  t[prop_float_modifier] = longhand_rule<float_modifier, box::parse_float_modifier>;
  t[prop_float_placement] = longhand_rule<float_placement, box::parse_float_placement>;
  t[prop_float_policy] = longhand_rule<float_policy, box::parse_float_policy>;
  t[prop_float_reference] = longhand_rule<float_reference, box::parse_float_reference>;
  t[prop_float_tail] = longhand_rule<float_tail, box::parse_float_tail>;
  t[prop_flow] = longhand_rule<flow, box::parse_flow>;
  t[prop_footnote_display] = longhand_rule<footnote_display, box::parse_footnote_display>;
  t[prop_zelvar_footnote_policy] = longhand_rule<zelvar_footnote_policy, box::parse_footnote_policy>;
  t[prop_image_orientation] = longhand_rule<image_orientation, box::parse_image_orientation>;
  t[prop_justify_content] = longhand_rule<justify_content, box::parse_justify_content>;
  t[prop_letter_spacing] = longhand_rule<letter_spacing, box::parse_letter_spacing>;
  t[prop_line_stacking_strategy] = longhand_rule<line_stacking_strategy, box::parse_line_stacking_strategy>;
  t[prop_object_fit] = longhand_rule<object_fit, box::parse_object_fit>;
  t[prop_order] = longhand_rule<order, box::parse_order_value>;
  t[prop_orphans] = longhand_rule<orphans, box::parse_orphans>;
  t[prop_overflow] = longhand_rule<overflow, box::parse_overflow>;
  t[prop_page] = longhand_rule<page, box::parse_page_name>;
  t[prop_page_break_after] = longhand_rule<page_break_after, box::parse_page_break>;
  t[prop_page_break_before] = longhand_rule<page_break_before, box::parse_page_break>;
  t[prop_page_break_inside] = longhand_rule<page_break_inside, box::parse_page_break>;
  t[prop_page_group] = longhand_rule<page_group, box::parse_page_group>;
  t[prop_position] = longhand_rule<position, box::parse_position>;
  t[prop_table_baseline] = longhand_rule<table_baseline, box::parse_table_baseline>;
  t[prop_table_layout] = longhand_rule<table_layout, box::parse_table_layout>;
  t[prop_text_overflow] = longhand_rule<text_overflow, box::parse_text_overflow>;
  t[prop_transform] = longhand_rule<transform, box::parse_transform>;
  t[prop_transform_origin] = longhand_rule<transform_origin, box::parse_transform_origin>;
  t[prop_unicode_bidi] = longhand_rule<unicode_bidi, box::parse_unicode_bidi>;
  t[prop_vertical_align] = longhand_rule<vertical_align, box::parse_vertical_align>;
  t[prop_visibility] = longhand_rule<visibility, box::parse_visibility>;
  t[prop_widows] = longhand_rule<widows, box::parse_widows>;
  t[prop_word_spacing] = longhand_rule<word_spacing, box::parse_word_spacing>;
  t[prop_writing_mode] = longhand_rule<writing_mode, box::parse_writing_mode>;
  t[prop_z_index] = longhand_rule<z_index, box::parse_z_index>;
  // From here to the row span the parsers are the local wrappers that supply the extra numbers.
  t[prop_flex_grow] = longhand_rule<flex_grow, parse_flex_grow>;
  t[prop_flex_shrink] = longhand_rule<flex_shrink, parse_flex_shrink>;
  t[prop_tab_size] = longhand_rule<tab_size, parse_tab_size>;
  t[prop_hyphenate_after] = longhand_rule<hyphenate_after, parse_hyphenate_limit>;
  t[prop_hyphenate_before] = longhand_rule<hyphenate_before, parse_hyphenate_limit>;
  t[prop_table_column_span] = longhand_rule<table_column_span, parse_table_column_span>;
  t[prop_table_row_span] = longhand_rule<table_row_span, parse_table_row_span>;

  // Wiring a shorthand takes three things that must agree: this slot, its list in
  // shorthand_longhands, and code for it in parse_shorthand. Without the list, inherit and initial
  // would expand to an empty compound. Without the code, support_of would answer typed while plain
  // values got the not built error.
  t[prop_margin] = shorthand_rule;
  t[prop_font] = shorthand_rule;
  t[prop_font_variant] = shorthand_rule;
  t[prop_padding] = shorthand_rule;
  t[prop_border_radius] = shorthand_rule;
  for (auto p : {prop_border, prop_border_top, prop_border_right, prop_border_bottom, prop_border_left,
                 prop_border_width, prop_border_style, prop_border_color, prop_column_rule, prop_background,
                 prop_break_after, prop_break_before, prop_break_inside, prop_columns, prop_flex, prop_flex_flow,
                 prop_float})
    t[p] = shorthand_rule;
  return t;
}();

// Longhand Alt holding `typed`, converted to its value type.
template <class Alt, class T>
property with_value(T&& typed) {
  // The conversion must happen before the address is taken, because the table entry reads the
  // pointer as the alternative's exact value type. The source may be of another type that converts
  // to it. An argument given with std::move is moved from; others are copied.
  typename Alt::value_type v = std::forward<T>(typed);
  return ops_of(Alt::position).with_value(Alt::position, &v);
}

// A four-sided record over the sides' longhands.
template <class Top, class Right, class Bottom, class Left, class T>
properties sides(const box::edges<T>& e) {
  // The result is in the order top, right, bottom, left, and the template arguments must be given
  // in that order too. The four longhands take the same type of value, so exchanged sides would
  // compile.
  return properties{with_value<Top>(e.top), with_value<Right>(e.right), with_value<Bottom>(e.bottom),
                    with_value<Left>(e.left)};
}
template <class Alt>
property with_initial() {
  // For longhands that a shorthand resets without its value being able to set them.
  return keyword_longhand(Alt::position, keyword_spec::initial);
}

}  // namespace

// Answers from the handler in the slot rather than from the name's kind, so wiring a parser
// changes the answer with no edit here. Custom properties count as typed. An ordinal past the
// table is reported as a descriptor, in line with the refusal parse_property gives it.
support support_of(const prop_name& p) {
  if (p.id() > propnames::prop_custom) return support::descriptor;
  const handler h = handlers[p.id()];
  if (h == refuse_descriptor) return support::descriptor;
  if (h == refuse_not_built) return support::not_built;
  return support::typed;
}

// The entry point for element declarations, and the parser that pdecls hands to its generic code.
// Success may bring one property or a compound, so a caller that wants single properties has to
// unpack it, as push_property does.
result<property> parse_property(const prop_name& name, const value& v) {
  // Only a cast can make an ordinal past the table; it names nothing.
  if (name.id() > propnames::prop_custom) return refuse_descriptor(name, v);
  return handlers[name.id()](name, v);
}

// Splits a plain shorthand value into its longhands in a fixed order. It does not look for a lone
// inherit or initial, nor for var(): shorthand_rule settles those first, and a direct caller must
// do likewise. A refused value gives an error and no partial list, so the declaration applies as a
// whole or not at all.
result<properties> parse_shorthand(const prop_name& name, const value& v) {
  switch (name.id()) {
    case propnames::prop_margin: {
      // The sides; the inside and outside margins are always reset.
      auto e = box::parse_margin_shorthand(v);
      if (!e) return rejected(name);
      // Six longhands come out, four from the value and two initial ones. Once pushed, the initial
      // inside and outside margins stand in front of those from lighter declarations.
      return properties{with_value<margin_top>(e->top),       with_value<margin_right>(e->right),
                        with_value<margin_bottom>(e->bottom), with_value<margin_left>(e->left),
                        with_initial<margin_inside>(),        with_initial<margin_outside>()};
    }
    case propnames::prop_padding: {
      auto e = box::parse_padding_shorthand(v);
      if (!e) return rejected(name);
      return properties{with_value<padding_top>(e->top), with_value<padding_right>(e->right),
                        with_value<padding_bottom>(e->bottom), with_value<padding_left>(e->left)};
    }
    case propnames::prop_border_radius: {
      auto r = box::parse_border_radius_shorthand(v);
      if (!r) return rejected(name);
      // The corners run clockwise from the top left: index 0 top left, 1 top right, 2 bottom
      // right, 3 bottom left. The parser's array and this list must keep the same order.
      return properties{with_value<border_top_left_radius>((*r)[0]), with_value<border_top_right_radius>((*r)[1]),
                        with_value<border_bottom_right_radius>((*r)[2]),
                        with_value<border_bottom_left_radius>((*r)[3])};
    }
    case propnames::prop_font: {
      // Kerning and the variants other than caps are always reset.
      auto f = fonts::parse_font_shorthand_props(v);
      if (!f) return rejected(name);
      // A reference into `f`, which therefore has to live until the list is built.
      const fonts::spec_font_props& p = f->props;
      // Eleven longhands: the size and the line height come from the shorthand's own result, the
      // other nine from its font properties. A longhand missing here would keep the value of an
      // earlier declaration.
      return properties{with_value<font_family>(p.family),
                        with_value<font_kerning>(p.kerning),
                        with_value<font_size>(f->size),
                        with_value<font_stretch>(p.stretch),
                        with_value<font_style>(p.style),
                        with_value<font_variant_caps>(p.variant_caps),
                        with_value<font_variant_ligatures>(p.variant_ligatures),
                        with_value<font_variant_numeric>(p.variant_numeric),
                        with_value<font_variant_opentype>(p.variant_opentype),
                        with_value<font_weight>(p.weight),
                        with_value<line_height>(f->line_height)};
    }
    case propnames::prop_font_variant: {
      auto f = fonts::parse_font_variant_shorthand(v);
      if (!f) return rejected(name);
      // Sets the four variants and leaves kerning alone, unlike the font shorthand above, which
      // resets it too.
      return properties{with_value<font_variant_caps>(f->caps), with_value<font_variant_ligatures>(f->ligatures),
                        with_value<font_variant_numeric>(f->numeric),
                        with_value<font_variant_opentype>(f->opentype)};
    }
    case propnames::prop_border:
    case propnames::prop_border_top:
    case propnames::prop_border_right:
    case propnames::prop_border_bottom:
    case propnames::prop_border_left:
    case propnames::prop_column_rule: {
      // One parser reads colour, style and thickness for these six names; the name then decides
      // which longhands receive them.
      auto b = box::parse_border_shorthand(v);
      if (!b) return rejected(name);
      // Each test below returns, so what is left after the last of them is the border shorthand
      // itself. A name added to the case labels needs a test of its own, or it would set all four
      // sides.
      const auto id = name.id();
      if (id == propnames::prop_column_rule)
        return properties{with_value<column_rule_color>(b->spec_color), with_value<column_rule_style>(b->spec_style),
                          with_value<column_rule_width>(b->spec_thick)};
      if (id == propnames::prop_border_top)
        return properties{with_value<border_top_color>(b->spec_color), with_value<border_top_style>(b->spec_style),
                          with_value<border_top_width>(b->spec_thick)};
      if (id == propnames::prop_border_right)
        return properties{with_value<border_right_color>(b->spec_color),
                          with_value<border_right_style>(b->spec_style), with_value<border_right_width>(b->spec_thick)};
      if (id == propnames::prop_border_bottom)
        return properties{with_value<border_bottom_color>(b->spec_color),
                          with_value<border_bottom_style>(b->spec_style),
                          with_value<border_bottom_width>(b->spec_thick)};
      if (id == propnames::prop_border_left)
        return properties{with_value<border_left_color>(b->spec_color), with_value<border_left_style>(b->spec_style),
                          with_value<border_left_width>(b->spec_thick)};
      // "border": the four colours, then the four styles, then the widths.
      properties out = sides<border_top_color, border_right_color, border_bottom_color, border_left_color>(
          box::edges<css::color::spec_color>{b->spec_color, b->spec_color, b->spec_color, b->spec_color});
      // The list returned by `sides` is a temporary that lives until the loop ends, so its
      // elements can be moved out. It holds copies of the values, so it does not depend on the
      // edges record built for the call.
      for (auto& p : sides<border_top_style, border_right_style, border_bottom_style, border_left_style>(
               box::edges<box::line_style>{b->spec_style, b->spec_style, b->spec_style, b->spec_style}))
        out.push_back(std::move(p));
      // With the widths the list reaches twelve entries, three groups of four.
      for (auto& p : sides<border_top_width, border_right_width, border_bottom_width, border_left_width>(
               box::edges<box::spec_border_width>{b->spec_thick, b->spec_thick, b->spec_thick, b->spec_thick}))
        out.push_back(std::move(p));
      return out;
    }
    case propnames::prop_border_width: {
      auto e = box::parse_border_width_shorthand(v);
      if (!e) return rejected(name);
      // Here the sides may differ, whereas the border shorthand above repeats one value for all
      // four.
      return sides<border_top_width, border_right_width, border_bottom_width, border_left_width>(*e);
    }
    case propnames::prop_border_style: {
      auto e = box::parse_border_style_shorthand(v);
      if (!e) return rejected(name);
      return sides<border_top_style, border_right_style, border_bottom_style, border_left_style>(*e);
    }
    case propnames::prop_border_color: {
      auto e = box::parse_border_color_shorthand(v);
      if (!e) return rejected(name);
      return sides<border_top_color, border_right_color, border_bottom_color, border_left_color>(*e);
    }
    case propnames::prop_break_after:
    case propnames::prop_break_before: {
      // One break value gives a pair: the first part is for the page break, the second for the
      // column break. Both longhands are set each time, so a value that concerns only one of them
      // still replaces an earlier setting of the other.
      auto b = box::parse_break_before_after(v);
      if (!b) return rejected(name);
      if (name.id() == propnames::prop_break_after)
        return properties{with_value<page_break_after>(b->first), with_value<column_break_after>(b->second)};
      return properties{with_value<page_break_before>(b->first), with_value<column_break_before>(b->second)};
    }
    case propnames::prop_break_inside: {
      auto b = box::parse_break_inside(v);
      if (!b) return rejected(name);
      // A single longhand, still returned as a list, since shorthand_rule wraps every result in a
      // compound.
      return properties{with_value<page_break_inside>(*b)};
    }
    case propnames::prop_columns: {
      auto c = box::parse_columns_shorthand(v);
      if (!c) return rejected(name);
      // The parsed record is local and not used again, so its parts can be moved out, here as in
      // the cases below.
      return properties{with_value<column_count>(std::move(c->count)), with_value<column_width>(std::move(c->width))};
    }
    case propnames::prop_flex: {
      auto f = box::parse_flex_shorthand(v);
      if (!f) return rejected(name);
      return properties{with_value<flex_grow>(std::move(f->flex_grow)), with_value<flex_shrink>(std::move(f->flex_shrink)),
                        with_value<flex_basis>(std::move(f->flex_basis))};
    }
    case propnames::prop_flex_flow: {
      auto f = box::parse_flex_flow_shorthand(v);
      if (!f) return rejected(name);
      return properties{with_value<flex_direction>(f->flex_flow_direction), with_value<flex_wrap>(f->flex_flow_wrap)};
    }
    case propnames::prop_float: {
      auto f = box::parse_float_shorthand(v);
      if (!f) return rejected(name);
      // Sets these three longhands only. The separate longhands for deferring, policy and tail
      // keep whatever they had.
      return properties{with_value<float_reference>(std::move(f->reference)),
                        with_value<float_placement>(std::move(f->placement)),
                        with_value<float_modifier>(f->modifier)};
    }
    case propnames::prop_background: {
      auto b = box::parse_background_shorthand(v);
      if (!b) return rejected(name);
      // Eight longhands, each replaced on every background declaration. The background image
      // resolution is not among them and survives the shorthand.
      return properties{with_value<background_attachment>(std::move(b->spec_background_attachment)),
                        with_value<background_clip>(std::move(b->spec_background_clip)),
                        with_value<background_color>(std::move(b->spec_background_color)),
                        with_value<background_image>(std::move(b->spec_background_image)),
                        with_value<background_origin>(std::move(b->spec_background_origin)),
                        with_value<background_position>(std::move(b->spec_background_position)),
                        with_value<background_repeat>(std::move(b->spec_background_repeat)),
                        with_value<background_size>(std::move(b->spec_background_size))};
    }
    default:
      // Leaves the switch instead of refusing, so that the code included below it gets its turn
      // with the name first.
      break;
  }
#include "css/props/text_family_shorthands.inc"
  // Reached when nothing above returned. A known shorthand is then reported as not built, and
  // other names, which a direct caller may pass, as no shorthand at all.
  if (propnames::is_shorthand(name.id())) return parser_not_built(name);
  return make_error(quoted_name(name) + " is not a shorthand");
}

}  // namespace zelvar::css::property
