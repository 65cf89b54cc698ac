/*
 * Turns the text of a property name into a prop_name and back, and answers what kind a name is,
 * which longhands a shorthand covers and what scripts call it. The tables texts, kinds and
 * spelling_kinds expand from one .def and share the prop_id as index, so a fact about a name is
 * one array read. Lookups go through the generated trie, whose ordinal by_ordinal casts to a
 * prop_id; string_to_prop_name adds custom names and an ASCII case fold around that. The script
 * names alone are built at run time, on first use, and then kept.
 */
#include "css/props/propnames.h"

#include <array>
#include <string>
#include <vector>

namespace zelvar::css::propnames {
namespace generated {
// The character trie generated from propnames.def when the program is built.
int spelling_ordinal(std::string_view n) noexcept;
}  // namespace generated

namespace {

// The alias macro expands to nothing, so an alias takes no place here and position i stays the
// text of prop_id i. Too many entries would fail to compile, but too few would leave empty texts
// at the end without an error.
constexpr std::array<std::string_view, named_prop_count> texts = {
#define ZELVAR_PROP(id, text, kind, spellings) text,
#define ZELVAR_PROP_ALIAS(spelling, id)
#include "css/syntax/propnames.def"
#undef ZELVAR_PROP
#undef ZELVAR_PROP_ALIAS
};

// The third macro argument is pasted after prop_kind::, so the .def must spell it exactly as an
// enumerator.
constexpr std::array<prop_kind, named_prop_count> kinds = {
#define ZELVAR_PROP(id, text, kind, spellings) prop_kind::kind,
#define ZELVAR_PROP_ALIAS(spelling, id)
#include "css/syntax/propnames.def"
#undef ZELVAR_PROP
#undef ZELVAR_PROP_ALIAS
};

// prop_script_names tests for unprefixed alone; plain and prefixed give the same result there.
enum class spellings : std::uint8_t { plain, prefixed, unprefixed };
// The macro parameter ends in an underscore because one called spellings would also replace the
// enum's name in the expansion.
constexpr std::array<spellings, named_prop_count> spelling_kinds = {
#define ZELVAR_PROP(id, text, kind, spellings_) spellings::spellings_,
#define ZELVAR_PROP_ALIAS(spelling, id)
#include "css/syntax/propnames.def"
#undef ZELVAR_PROP
#undef ZELVAR_PROP_ALIAS
};

// No spelling is longer: a longer name needs no case-folded retry.
constexpr std::size_t longest_spelling = [] {
  std::size_t n = 0;
  for (auto t : texts) n = std::max(n, t.size() + 1);  // the "-zelvar-" form
  return n;
}();

// A negative ordinal is the trie's answer for no match. Other ordinals are cast unchecked, so the
// trie must number its names as prop_id does.
std::optional<prop_name> by_ordinal(int ordinal) {
  if (ordinal < 0) return std::nullopt;
  return prop_name(static_cast<prop_id>(ordinal));
}

// Each list in ascending order of its longhands.
constexpr prop_id background_longhands[] = {
    prop_background_attachment, prop_background_clip,     prop_background_color,  prop_background_image,
    prop_background_origin,     prop_background_position, prop_background_repeat, prop_background_size};
// Four sides times color, style and width make twelve. The corner radii are not among them; they
// belong to border_radius_longhands.
constexpr prop_id border_longhands[] = {prop_border_bottom_color, prop_border_bottom_style, prop_border_bottom_width,
                                        prop_border_left_color,   prop_border_left_style,   prop_border_left_width,
                                        prop_border_right_color,  prop_border_right_style,  prop_border_right_width,
                                        prop_border_top_color,    prop_border_top_style,    prop_border_top_width};
// The per-side and per-aspect border lists overlap: prop_border_bottom_color is in this one, in
// the color list and in the full border list. A new border longhand has to be entered in each list
// it belongs to.
constexpr prop_id border_bottom_longhands[] = {prop_border_bottom_color, prop_border_bottom_style,
                                               prop_border_bottom_width};
constexpr prop_id border_color_longhands[] = {prop_border_bottom_color, prop_border_left_color, prop_border_right_color,
                                              prop_border_top_color};
constexpr prop_id border_left_longhands[] = {prop_border_left_color, prop_border_left_style, prop_border_left_width};
constexpr prop_id border_radius_longhands[] = {prop_border_bottom_left_radius, prop_border_bottom_right_radius,
                                               prop_border_top_left_radius, prop_border_top_right_radius};
constexpr prop_id border_right_longhands[] = {prop_border_right_color, prop_border_right_style,
                                              prop_border_right_width};
constexpr prop_id border_style_longhands[] = {prop_border_bottom_style, prop_border_left_style, prop_border_right_style,
                                              prop_border_top_style};
constexpr prop_id border_top_longhands[] = {prop_border_top_color, prop_border_top_style, prop_border_top_width};
constexpr prop_id border_width_longhands[] = {prop_border_bottom_width, prop_border_left_width, prop_border_right_width,
                                              prop_border_top_width};
constexpr prop_id break_after_longhands[] = {prop_column_break_after, prop_page_break_after};
constexpr prop_id break_before_longhands[] = {prop_column_break_before, prop_page_break_before};
// A shorthand with a single longhand still gets a list, so callers can expand it like the others.
constexpr prop_id break_inside_longhands[] = {prop_page_break_inside};
constexpr prop_id column_rule_longhands[] = {prop_column_rule_color, prop_column_rule_style, prop_column_rule_width};
constexpr prop_id columns_longhands[] = {prop_column_count, prop_column_width};
constexpr prop_id flex_longhands[] = {prop_flex_basis, prop_flex_grow, prop_flex_shrink};
constexpr prop_id flex_flow_longhands[] = {prop_flex_direction, prop_flex_wrap};
constexpr prop_id float_longhands[] = {prop_float_modifier, prop_float_placement, prop_float_reference};
// The four font-variant longhands are repeated in font_variant_longhands, and the two lists have
// to be kept in step.
constexpr prop_id font_longhands[] = {prop_font_family,
                                      prop_font_kerning,
                                      prop_font_size,
                                      prop_font_stretch,
                                      prop_font_style,
                                      prop_font_variant_caps,
                                      prop_font_variant_ligatures,
                                      prop_font_variant_numeric,
                                      prop_font_variant_opentype,
                                      prop_font_weight,
                                      prop_line_height};
constexpr prop_id font_variant_longhands[] = {prop_font_variant_caps, prop_font_variant_ligatures,
                                              prop_font_variant_numeric, prop_font_variant_opentype};
constexpr prop_id list_style_longhands[] = {prop_list_style_image, prop_list_style_position, prop_list_style_type};
constexpr prop_id margin_longhands[] = {prop_margin_bottom,  prop_margin_inside, prop_margin_left,
                                        prop_margin_outside, prop_margin_right,  prop_margin_top};
constexpr prop_id marker_longhands[] = {prop_marker_end, prop_marker_mid, prop_marker_start};
constexpr prop_id padding_longhands[] = {prop_padding_bottom, prop_padding_left, prop_padding_right, prop_padding_top};
constexpr prop_id text_align_longhands[] = {prop_text_align_all, prop_text_align_last};
// Nine entries: the three general ones, then a color and a style for each of line-through,
// overline and underline. Those six are repeated in the three short lists below.
constexpr prop_id text_decoration_longhands[] = {
    prop_text_decoration_color,   prop_text_decoration_line,    prop_text_decoration_style,
    prop_text_line_through_color, prop_text_line_through_style, prop_text_overline_color,
    prop_text_overline_style,     prop_text_underline_color,    prop_text_underline_style};
constexpr prop_id text_line_through_longhands[] = {prop_text_line_through_color, prop_text_line_through_style};
constexpr prop_id text_overline_longhands[] = {prop_text_overline_color, prop_text_overline_style};
constexpr prop_id text_underline_longhands[] = {prop_text_underline_color, prop_text_underline_style};

}  // namespace

std::optional<prop_name> lookup_prop_name(std::string_view name) {
  return by_ordinal(generated::spelling_ordinal(name));
}

// The order of the attempts matters. The exact lookup comes first, so a name in its usual spelling
// costs one trie walk. The "--" test precedes the folding, so "--Main" keeps its capital and stays
// distinct from "--main".
std::optional<prop_name> string_to_prop_name(std::string_view name) {
  if (auto p = lookup_prop_name(name)) return p;
  if (name.starts_with("--")) return prop_name(custom_prop_name{std::string(name)});
  if (name.size() > longest_spelling) return std::nullopt;
  // The length check above keeps the loop inside this fixed buffer, which is why the fold needs no
  // allocation.
  std::array<char, longest_spelling> folded;
  bool changed = false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    // Only A to Z are lowered, whatever the locale; bytes outside ASCII pass through unchanged.
    const bool upper = c >= 'A' && c <= 'Z';
    changed |= upper;
    folded[i] = upper ? static_cast<char>(c - 'A' + 'a') : c;
  }
  // Without a capital the folded text equals the name that has already failed, so a second lookup
  // could not succeed.
  if (!changed) return std::nullopt;
  // The view is cut to name.size() because the rest of the buffer was never written. "Color" fails
  // the exact lookup, is folded to "color" and is looked up again here.
  return lookup_prop_name(std::string_view(folded.data(), name.size()));
}

std::string_view prop_name_to_string(const prop_name& p) {
  // Custom names are answered before the ordinal is used, since the table of texts covers named
  // properties alone.
  if (p.is_custom()) return p.custom_name();
  const int i = p.ordinal();
  // The first text doubles as the text of anything out of range.
  if (i < 1 || i >= named_prop_count) return texts[0];
  return texts[static_cast<std::size_t>(i)];
}

// at() checks the range, so an id outside the table throws std::out_of_range instead of reading
// past the end. The is_ helpers in the header test for prop_custom before they call this.
prop_kind kind_of(prop_id p) { return kinds.at(p); }

// The spans view constant arrays of static storage, so a caller may keep them. No list is empty,
// so a caller tells a name without longhands by the missing optional, not by an empty span.
std::optional<std::span<const prop_id>> shorthand_longhands(const prop_name& p) {
  switch (p.id()) {
    case prop_background:
      return background_longhands;
    case prop_border:
      return border_longhands;
    case prop_border_bottom:
      return border_bottom_longhands;
    case prop_border_color:
      return border_color_longhands;
    case prop_border_left:
      return border_left_longhands;
    case prop_border_radius:
      return border_radius_longhands;
    case prop_border_right:
      return border_right_longhands;
    case prop_border_style:
      return border_style_longhands;
    case prop_border_top:
      return border_top_longhands;
    case prop_border_width:
      return border_width_longhands;
    case prop_break_after:
      return break_after_longhands;
    case prop_break_before:
      return break_before_longhands;
    case prop_break_inside:
      return break_inside_longhands;
    case prop_column_rule:
      return column_rule_longhands;
    case prop_columns:
      return columns_longhands;
    case prop_flex:
      return flex_longhands;
    case prop_flex_flow:
      return flex_flow_longhands;
    case prop_float:
      return float_longhands;
    case prop_font:
      return font_longhands;
    case prop_font_variant:
      return font_variant_longhands;
    case prop_list_style:
      return list_style_longhands;
    case prop_margin:
      return margin_longhands;
    case prop_marker:
      return marker_longhands;
    case prop_padding:
      return padding_longhands;
    case prop_text_align:
      return text_align_longhands;
    case prop_text_decoration:
      return text_decoration_longhands;
    case prop_text_line_through:
      return text_line_through_longhands;
    case prop_text_overline:
      return text_overline_longhands;
    case prop_text_underline:
      return text_underline_longhands;
    default:
      return std::nullopt;
  }
}

std::span<const script_name> prop_script_names() {
  // Built once from the texts: "background-color" is "backgroundColor".
  struct table {
    // Owns the characters that names only views. The strings must not move once the views are
    // taken, so a table must not be copied and storage must not grow afterwards.
    std::vector<std::string> storage;
    std::vector<script_name> names;
    table() {
      // Drops each hyphen and raises the letter after it, if it is a to z; other characters are
      // copied as they are.
      auto camel = [](std::string_view text) {
        std::string out;
        bool up = false;
        for (char c : text) {
          if (c == '-') {
            up = true;
            continue;
          }
          out += up && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
          up = false;
        }
        return out;
      };
      std::vector<std::pair<prop_id, std::string>> pairs;
      for (int i = 0; i < named_prop_count; ++i) {
        const auto p = static_cast<prop_id>(i);
        if (kinds[static_cast<std::size_t>(i)] == prop_kind::descriptor) continue;
        // An entry marked unprefixed must have a text that starts with the seven characters
        // "zelvar-": substr(7) below cuts them off without looking, and throws if the text is
        // shorter than that.
        const std::string_view text = texts[static_cast<std::size_t>(i)];
        // Scripts see this one as cssFloat, the name the DOM gives it, and the continue keeps
        // "float" itself out of the list.
        if (p == prop_float) {
          pairs.emplace_back(p, "cssFloat");
          continue;
        }
        // The names that may be written without "zelvar-" are also seen
        // without it; "clear" is also seen with it.
        if (spelling_kinds[static_cast<std::size_t>(i)] == spellings::unprefixed)
          pairs.emplace_back(p, camel(text.substr(7)));
        // For an unprefixed entry this is the second name under the same id: "zelvar-a-b" has
        // already given "aB" and now gives "zelvarAB". Both are pushed in the same round of the
        // loop, which keeps the list in ascending property order.
        pairs.emplace_back(p, camel(text));
        if (p == prop_clear) pairs.emplace_back(p, "zelvarClear");
      }
      storage.reserve(pairs.size());
      for (auto& [p, n] : pairs) storage.push_back(std::move(n));
      // The views are taken in a second pass, when storage is full. A short string may keep its
      // characters inside the string object, so a view taken before a reallocation could be left
      // dangling.
      for (std::size_t i = 0; i < pairs.size(); ++i) names.push_back({pairs[i].first, storage[i]});
    }
  };
  // The language runs this initialisation once, even if several threads make the first call
  // together.
  static const table t;
  return t.names;
}

}  // namespace zelvar::css::propnames
