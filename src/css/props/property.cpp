#include "css/props/property.h"

#include <array>
#include <string>
#include <utility>

#include "base/abort.h"
#include "css/props/longhands.h"
#include "css/props/propnames.h"
#include "css/props/tostring.h"

namespace zelvar::css::property {
namespace {

using propnames::prop_id;
using propnames::prop_kind;
using propnames::prop_name;

// ---- The union's alternatives ----

struct alternative_ops {
  bool (*equal)(const void*, const void*);
  std::weak_ordering (*compare)(const void*, const void*);
  property (*with_keyword)(alternative, keyword_spec);
};

// Instantiated once per record type, not once per alternative: the many
// longhands of one value type share them.
template <class R>
bool equal_as(const void* a, const void* b) {
  return *static_cast<const R*>(a) == *static_cast<const R*>(b);
}
template <class R>
std::weak_ordering compare_as(const void* a, const void* b) {
  return *static_cast<const R*>(a) <=> *static_cast<const R*>(b);
}
property no_keyword(alternative, keyword_spec) { abort::abort("keyword_longhand: not a longhand alternative"); }

}  // namespace

struct property_access {
  template <class S>
  static property with_keyword(alternative a, keyword_spec k) {
    switch (k) {
      case keyword_spec::inherit:
        return property(a, std::make_shared<const S>(typename S::inherit{}));
      case keyword_spec::initial:
        return property(a, std::make_shared<const S>(typename S::initial{}));
      case keyword_spec::pending_subst:
        break;
    }
    return property(a, std::make_shared<const S>(typename S::pending_subst{}));
  }
};

namespace {

constexpr std::array<alternative_ops, alternative_count> ops = {{
    {equal_as<compound>, compare_as<compound>, no_keyword},
    {equal_as<shorthand_with_vars>, compare_as<shorthand_with_vars>, no_keyword},
    {equal_as<custom_property>, compare_as<custom_property>, no_keyword},
#define ZELVAR_LONGHAND(id, type) \
  {equal_as<id::record>, compare_as<id::record>, property_access::with_keyword<id::record>},
#define ZELVAR_LONGHAND_PENDING(id, what) ZELVAR_LONGHAND(id, what)
#include "css/props/longhands.def"
#undef ZELVAR_LONGHAND
#undef ZELVAR_LONGHAND_PENDING
}};

constexpr std::array<prop_id, longhand_count> longhand_names = {
#define ZELVAR_LONGHAND(id, type) propnames::prop_##id,
#define ZELVAR_LONGHAND_PENDING(id, what) propnames::prop_##id,
#include "css/props/longhands.def"
#undef ZELVAR_LONGHAND
#undef ZELVAR_LONGHAND_PENDING
};

constexpr std::array<prop_kind, propnames::named_prop_count> kinds = {
#define ZELVAR_PROP(id, text, kind, spellings) prop_kind::kind,
#define ZELVAR_PROP_ALIAS(spelling, id)
#include "css/syntax/propnames.def"
#undef ZELVAR_PROP
#undef ZELVAR_PROP_ALIAS
};

// The two lists must agree: every longhand name, in order, and nothing else.
constexpr bool longhand_lists_agree() {
  std::size_t next = 0;
  for (int i = 0; i < propnames::named_prop_count; ++i) {
    if (kinds[static_cast<std::size_t>(i)] != prop_kind::longhand) continue;
    if (next == longhand_names.size() || longhand_names[next] != i) return false;
    ++next;
  }
  return next == longhand_names.size();
}
static_assert(longhand_lists_agree(), "longhands.def must list the longhands of propnames.def in their order");

constexpr auto alternative_of_name = [] {
  std::array<std::int16_t, propnames::named_prop_count> out{};
  for (auto& a : out) a = -1;
  for (std::size_t i = 0; i < longhand_names.size(); ++i)
    out[longhand_names[i]] = static_cast<std::int16_t>(alt_custom_property + 1 + i);
  return out;
}();

}  // namespace

bool operator==(const property& a, const property& b) {
  if (a.alt_ != b.alt_) return false;
  return a.p_ == b.p_ || ops[a.alt_].equal(a.p_.get(), b.p_.get());
}

std::weak_ordering operator<=>(const property& a, const property& b) {
  if (auto c = a.alt_ <=> b.alt_; c != 0) return c;
  if (a.p_ == b.p_) return std::weak_ordering::equivalent;
  return ops[a.alt_].compare(a.p_.get(), b.p_.get());
}

std::optional<alternative> longhand_alternative(prop_id p) {
  if (p >= propnames::named_prop_count) return std::nullopt;
  const int a = alternative_of_name[p];
  if (a < 0) return std::nullopt;
  return static_cast<alternative>(a);
}

prop_id longhand_name(alternative a) {
  if (a <= alt_custom_property || a >= alternative_count) abort::abort("longhand_name: not a longhand alternative");
  return longhand_names[a - alt_custom_property - 1];
}

property keyword_longhand(alternative a, keyword_spec k) {
  if (a >= alternative_count) abort::abort("keyword_longhand: no such alternative");
  return ops[a].with_keyword(a, k);
}

bool is_lone_keyword(const value& v, std::string_view keyword) {
  const auto* id = v.get_if<values::ident>();
  return id && id->name == keyword;
}

// ---- The dispatcher ----

namespace {

std::string quoted_name(const prop_name& p) { return "'" + std::string(propnames::prop_name_to_string(p)) + "'"; }
error rejected(const prop_name& p) { return make_error("invalid value for " + quoted_name(p)); }
error parser_not_built(const prop_name& p) {
  return make_error("the value parser of property " + quoted_name(p) + " is not built yet");
}

using handler = result<property> (*)(const prop_name&, const value&);

result<property> refuse_descriptor(const prop_name& p, const value&) {
  return make_error(quoted_name(p) + " is not an element property");
}
result<property> refuse_not_built(const prop_name& p, const value&) { return parser_not_built(p); }

result<property> custom(const prop_name& p, const value& v) {
  using S = spec<css::value>;
  propnames::custom_prop_name name{p.custom_name()};
  if (is_lone_keyword(v, "inherit")) return property(custom_property{std::move(name), S(S::inherit{})});
  if (is_lone_keyword(v, "initial")) return property(custom_property{std::move(name), S(S::initial{})});
  if (value_has_var(v)) return property(custom_property{std::move(name), S(S::value_with_vars{v})});
  return property(custom_property{std::move(name), S(S::value{v})});
}

template <class Alt, auto Parse>
result<property> longhand_rule(const prop_name& p, const value& v) {
  auto s = parse_longhand_spec<typename Alt::value_type>(Parse, v);
  if (!s) return rejected(p);
  return property(Alt{std::move(*s)});
}

// Only one identifier, spelt exactly as one of the text-align keywords.
std::optional<text::text_align> parse_text_align_last(const value& v) {
  const auto* id = v.get_if<values::ident>();
  if (!id) return std::nullopt;
  return tostring::text_align_from_keyword(id->name);
}

// The constant expansions of the lone keywords and the pending_subst
// longhands that precede a deferred shorthand, built once per shorthand.
struct keyword_expansions {
  property inherit = compound{};
  property initial = compound{};
  properties pending;
};

const keyword_expansions& expansions_of(prop_id shorthand) {
  static const auto table = [] {
    std::array<keyword_expansions, propnames::named_prop_count> out;
    for (int i = 0; i < propnames::named_prop_count; ++i) {
      auto longhands = propnames::shorthand_longhands(static_cast<prop_id>(i));
      if (!longhands) continue;
      properties inherit, initial;
      for (prop_id l : *longhands) {
        const alternative a = *longhand_alternative(l);
        inherit.push_back(keyword_longhand(a, keyword_spec::inherit));
        initial.push_back(keyword_longhand(a, keyword_spec::initial));
        out[static_cast<std::size_t>(i)].pending.push_back(keyword_longhand(a, keyword_spec::pending_subst));
      }
      out[static_cast<std::size_t>(i)].inherit = compound{std::move(inherit)};
      out[static_cast<std::size_t>(i)].initial = compound{std::move(initial)};
    }
    return out;
  }();
  return table[shorthand];
}

result<property> shorthand_rule(const prop_name& p, const value& v) {
  const keyword_expansions& k = expansions_of(p.id());
  if (is_lone_keyword(v, "inherit")) return k.inherit;
  if (is_lone_keyword(v, "initial")) return k.initial;
  if (value_has_var(v)) {
    properties list = k.pending;
    list.push_back(shorthand_with_vars{p, v});
    return property(compound{std::move(list)});
  }
  auto longhands = parse_shorthand(p, v);
  if (!longhands) return longhands.err();
  return property(compound{std::move(*longhands)});
}

// One entry per name, indexed by ordinal; the custom properties last. Every
// name starts refused (a descriptor) or not built, and the properties whose
// parsers exist are wired below.
constexpr std::array<handler, propnames::named_prop_count + 1> handlers = [] {
  using namespace propnames;
  std::array<handler, named_prop_count + 1> t{};
  for (std::size_t i = 0; i < kinds.size(); ++i)
    t[i] = kinds[i] == prop_kind::descriptor ? refuse_descriptor : refuse_not_built;
  t[prop_custom] = custom;
#include "css/props/text_family_handlers.inc"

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
  t[prop_text_decoration_color] = longhand_rule<text_decoration_color, css::color::parse_spec_color>;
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

  t[prop_margin] = shorthand_rule;
  t[prop_font] = shorthand_rule;
  t[prop_font_variant] = shorthand_rule;
  t[prop_padding] = shorthand_rule;
  t[prop_border_radius] = shorthand_rule;
  return t;
}();

template <class Alt, class T>
property with_value(T typed) {
  using S = decltype(Alt::spec);
  return Alt{S(typename S::value{std::move(typed)})};
}
template <class Alt>
property with_initial() {
  using S = decltype(Alt::spec);
  return Alt{S(typename S::initial{})};
}

}  // namespace

support support_of(const prop_name& p) {
  if (p.id() > propnames::prop_custom) return support::descriptor;
  const handler h = handlers[p.id()];
  if (h == refuse_descriptor) return support::descriptor;
  if (h == refuse_not_built) return support::not_built;
  return support::typed;
}

result<property> parse_property(const prop_name& name, const value& v) {
  // Only a cast can make an ordinal past the table; it names nothing.
  if (name.id() > propnames::prop_custom) return refuse_descriptor(name, v);
  return handlers[name.id()](name, v);
}

result<properties> parse_shorthand(const prop_name& name, const value& v) {
  switch (name.id()) {
    case propnames::prop_margin: {
      // The sides; the inside and outside margins are always reset.
      auto e = box::parse_margin_shorthand(v);
      if (!e) return rejected(name);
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
      return properties{with_value<border_top_left_radius>((*r)[0]), with_value<border_top_right_radius>((*r)[1]),
                        with_value<border_bottom_right_radius>((*r)[2]),
                        with_value<border_bottom_left_radius>((*r)[3])};
    }
    case propnames::prop_font: {
      // Kerning and the variants other than caps are always reset.
      auto f = fonts::parse_font_shorthand_props(v);
      if (!f) return rejected(name);
      const fonts::spec_font_props& p = f->props;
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
      return properties{with_value<font_variant_caps>(f->caps), with_value<font_variant_ligatures>(f->ligatures),
                        with_value<font_variant_numeric>(f->numeric),
                        with_value<font_variant_opentype>(f->opentype)};
    }
    default:
      break;
  }
#include "css/props/text_family_shorthands.inc"
  if (propnames::is_shorthand(name.id())) return parser_not_built(name);
  return make_error(quoted_name(name) + " is not a shorthand");
}

}  // namespace zelvar::css::property
