#include "css/style/style_hash.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/canon.h"

namespace zelvar::css::style {

namespace hash_detail {
// Records deriving from one_of compare by their variant; only named in
// unevaluated operands.
template <class... A>
std::true_type derives_one_of(const one_of<A...>*);
std::false_type derives_one_of(const void*);
}  // namespace hash_detail

namespace {

template <class T>
struct is_variant : std::false_type {};
template <class... A>
struct is_variant<std::variant<A...>> : std::true_type {};
template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};
template <class T>
struct is_pair : std::false_type {};
template <class A, class B>
struct is_pair<std::pair<A, B>> : std::true_type {};
template <class T>
struct is_percent_plus_length : std::false_type {};
template <class Tag>
struct is_percent_plus_length<box::percent_plus_length_alt<Tag>> : std::true_type {};
template <class T>
struct is_function_list : std::false_type {};
template <class F>
struct is_function_list<box::function_list<F>> : std::true_type {};
template <class T>
struct is_reference_url : std::false_type {};
template <class Tag>
struct is_reference_url<svgstyle::reference_url<Tag>> : std::true_type {};
template <class T>
struct is_group : std::false_type {};
template <class T>
struct is_group<group<T>> : std::true_type {};
// The value wrappers whose equality is their one field's.
template <class T>
struct is_float_alt : std::false_type {};
template <class Tag>
struct is_float_alt<box::float_alt<Tag>> : std::true_type {};
template <class T>
struct is_field_alt : std::false_type {};
template <class Tag>
struct is_field_alt<box::int_alt<Tag>> : std::true_type {};
template <class Tag, class E>
struct is_field_alt<box::enum_alt<Tag, E>> : std::true_type {};
template <class T>
struct is_field_alt<box::computed_alt<T>> : std::true_type {};
template <class T>
constexpr bool is_one_of = decltype(hash_detail::derives_one_of(static_cast<const T*>(nullptr)))::value;

// Numbers equal as numbers hash alike: both zeros one way, every NaN one
// way (the boxed floats and colour components hold NaN equal to NaN).
std::size_t number_bits(double d) {
  if (d == 0) return 0;
  if (std::isnan(d)) return 1;
  return std::bit_cast<std::uint64_t>(d);
}

struct hashing {
  std::size_t h = 0;

  void word(std::size_t v) { h = canon::detail::mix(h, v); }

  // Every field type comes here; a type it does not know adds nothing.
  template <class T>
  void add(const T& v) {
    if constexpr (std::is_same_v<T, bool> || std::is_integral_v<T> || std::is_enum_v<T>) {
      word(static_cast<std::size_t>(v));
    } else if constexpr (std::is_floating_point_v<T>) {
      word(number_bits(v));
    } else if constexpr (std::is_same_v<T, geom::real>) {
      word(number_bits(v.v));
    } else if constexpr (std::is_same_v<T, float_util::boxed_float>) {
      word(number_bits(v.value));
    } else if constexpr (std::is_same_v<T, color::color>) {
      word(v.v.index());
      std::visit(
          [&](const auto& c) {
            if constexpr (requires { c.floats(); })
              for (double f : c.floats()) word(number_bits(f));
          },
          v.v);
    } else if constexpr (is_float_alt<T>::value) {
      word(number_bits(v.value));
    } else if constexpr (is_field_alt<T>::value) {
      add(v.value);
    } else if constexpr (is_one_of<T>) {
      add(v.v);
    } else if constexpr (is_variant<T>::value) {
      word(v.index());
      std::visit([&](const auto& a) { add(a); }, v);
    } else if constexpr (is_optional<T>::value) {
      word(v.has_value());
      if (v) add(*v);
    } else if constexpr (is_vector<T>::value) {
      word(v.size());
      for (const auto& e : v) add(e);
    } else if constexpr (is_pair<T>::value) {
      // Named lists (counter resets, string sets) differ mostly by their
      // names: leaving those out sends thousands of them to one bucket.
      add(v.first);
      add(v.second);
    } else if constexpr (std::is_same_v<T, std::string>) {
      word(std::hash<std::string>()(v));
    } else if constexpr (std::is_same_v<T, resource::locator::locator>) {
      add(v.locator_fragment);
      word(v.locator_url.index());
      std::visit(
          [&](const auto& u) {
            if constexpr (requires { u.url; }) add(u.url);
            if constexpr (requires { u.path.text; }) add(u.path.text);
            if constexpr (requires { u.text; }) add(u.text);
            if constexpr (requires { u.name; }) add(u.name);
            if constexpr (requires { u.reference; }) add(u.reference);
            if constexpr (requires { u.index; }) add(u.index);
          },
          v.locator_url);
    } else if constexpr (std::is_same_v<T, link_props::link_url>) {
      // Linking elements' groups often differ by their link alone (a table
      // of contents, an index): leaving it out sends every one of them to
      // one bucket, and the table's cost grows with the square of the links.
      add(v.loc);
    } else if constexpr (std::is_same_v<T, css::content::ct::contents> ||
                         std::is_same_v<T, bookmark_props::blab::contents>) {
      // Generated content differs from element to element by its text and
      // its link targets alone as often (a link's address after it, a
      // title, a heading's label, the page of a link's target): each record
      // down to those values adds its fields.
      add(v.items);
    } else if constexpr (std::is_same_v<T, css::content::c0::text_content>) {
      add(v.item);
    } else if constexpr (std::is_same_v<T, css::content::c0::expansion_text>) {
      add(v.text);
      add(v.expansion);
    } else if constexpr (std::is_same_v<T, css::content::c0::url> || std::is_same_v<T, bookmark_props::bt::url> ||
                         std::is_same_v<T, list_props::list_image_url>) {
      add(v.loc);
    } else if constexpr (std::is_same_v<T, box::image_url>) {
      // Images and shadows set one element at a time (a style attribute
      // each) as well.
      add(v.url);
    } else if constexpr (std::is_same_v<T, box::box_shadow0>) {
      add(v.box_shadow_horiz_offset);
      add(v.box_shadow_vert_offset);
      add(v.box_shadow_blur_radius);
      add(v.box_shadow_spread_dist);
      add(v.box_shadow_color);
      add(v.box_shadow_inset);
    } else if constexpr (is_percent_plus_length<T>::value) {
      word(number_bits(v.percent));
      word(number_bits(v.length));
    } else if constexpr (is_function_list<T>::value) {
      // Transforms, references to masks, clips and filters, and languages
      // are set one element at a time too: a style attribute each, a lang
      // attribute each.
      add(v.functions);
    } else if constexpr (std::is_same_v<T, box::transform_matrix>) {
      add(v.value.a);
      add(v.value.b);
      add(v.value.c);
      add(v.value.d);
      add(v.value.tx);
      add(v.value.ty);
    } else if constexpr (std::is_same_v<T, box::transform_translate>) {
      add(v.horizontal);
      add(v.vertical);
    } else if constexpr (is_reference_url<T>::value || std::is_same_v<T, filter_props::filter_url>) {
      add(v.loc);
    } else if constexpr (std::is_same_v<T, filter_props::blur>) {
      add(v.radius);
    } else if constexpr (std::is_same_v<T, filter_props::brightness> || std::is_same_v<T, filter_props::contrast> ||
                         std::is_same_v<T, filter_props::grayscale> || std::is_same_v<T, filter_props::invert> ||
                         std::is_same_v<T, filter_props::opacity> || std::is_same_v<T, filter_props::sepia> ||
                         std::is_same_v<T, filter_props::saturate>) {
      add(v.amount);
    } else if constexpr (std::is_same_v<T, filter_props::hue_rotate>) {
      add(v.angle);
    } else if constexpr (std::is_same_v<T, filter_props::drop_shadow>) {
      add(v.dx);
      add(v.dy);
      add(v.blur_radius);
      add(v.color.r);
      add(v.color.g);
      add(v.color.b);
      add(v.color.alpha);
      add(v.layers);
    } else if constexpr (std::is_same_v<T, lang_props::zelvar_lang_override>) {
      add(v.tag.text());
    } else if constexpr (std::is_same_v<T, css::content::tc::text>) {
      add(v.value);
    } else if constexpr (std::is_same_v<T, css::content::tc::target_counter>) {
      add(v.target);
      add(v.counter_name);
    } else if constexpr (std::is_same_v<T, css::content::tc::target_content>) {
      add(v.target);
    } else if constexpr (std::is_same_v<T, tooltip_props::tooltip_contents>) {
      // So do the texts an element's attributes give its tooltip, its
      // destination, its tags' alternate and expansion texts and its
      // annotation's strings.
      add(v.pieces);
    } else if constexpr (std::is_same_v<T, dest_props::dest::string>) {
      add(v.name);
    } else if constexpr (std::is_same_v<T, structure_tree_props::alt_text> ||
                         std::is_same_v<T, structure_tree_props::expansion_text> ||
                         std::is_same_v<T, annot_props::as::string>) {
      add(v.text);
    } else if constexpr (is_group<T>::value) {
      if constexpr (requires { canon_hash(*v); }) word(canon_hash(*v));
    }
  }
};

}  // namespace

#define ZELVAR_SMALL(type, field, read, bits, ...) x.add(static_cast<type>(g.field));
#define ZELVAR_FIELD(type, field, read, ...) x.add(g.field);

std::size_t canon_hash(const multicol_uninh_props& g) {
  hashing x;
#include "css/style/multicol.def"
  return x.h;
}

std::size_t canon_hash(const annot_uninh_props& g) {
  hashing x;
#include "css/style/annot.def"
  return x.h;
}

std::size_t canon_hash(const misc_inh_props& g) {
  hashing x;
#include "css/style/misc_inh.def"
  return x.h;
}

std::size_t canon_hash(const misc_uninh_props& g) {
  hashing x;
  x.add(g.mu_multicol_uninh_props);
  x.add(g.mu_annot_uninh_props);
#include "css/style/misc_uninh.def"
  return x.h;
}

#undef ZELVAR_SMALL
#undef ZELVAR_FIELD

namespace {
template <class... F>
std::size_t hash_fields(const F&... fields) {
  hashing x;
  (x.add(fields), ...);
  return x.h;
}
}  // namespace

}  // namespace zelvar::css::style

namespace zelvar::css::box {

std::size_t canon_hash(const borders& g) {
  return style::hash_fields(g.borders_border_bottom_color, g.borders_border_bottom_style,
                            g.borders_border_bottom_width, g.borders_border_left_color, g.borders_border_left_style,
                            g.borders_border_left_width, g.borders_border_right_color,
                            g.borders_border_right_style, g.borders_border_right_width, g.borders_border_top_color,
                            g.borders_border_top_style, g.borders_border_top_width);
}

std::size_t canon_hash(const background& g) {
  return style::hash_fields(g.background_attachment, g.background_color, g.background_image,
                            g.background_position, g.background_repeat, g.background_size, g.background_origin,
                            g.background_clip, g.used_background_is_initial);
}

}  // namespace zelvar::css::box

namespace zelvar::css::fonts {

std::size_t canon_hash(const font_props& g) {
  return style::hash_fields(g.family, g.stretch, g.style, g.kerning, g.variant_caps, g.variant_ligatures,
                            g.variant_numeric, g.variant_opentype, g.weight);
}

}  // namespace zelvar::css::fonts

namespace zelvar::css::text {

std::size_t canon_hash(const text_props& g) {
  return style::hash_fields(g.overflow_wrap, g.tab_size, g.text_align_all, g.text_align_last, g.text_indent,
                            g.text_justify, g.zelvar_text_replace, g.text_transform, g.zelvar_forced_breaks,
                            g.word_break);
}

}  // namespace zelvar::css::text
