/*
 * Turns parsed CSS values into the typed forms used for overflow, text direction, replaced
 * content, inline spacing and line stacking, and answers a few yes-or-no questions about the
 * results. Keyword-only properties look the value up in a table local to their parser. The spacing
 * and alignment parsers try keywords, percentages, lengths and calc() in turn and leave whatever
 * remains to attr_value. An object position is read as a list, where the keywords tell which axis
 * an item belongs to. An empty optional stands for a refused value, and nothing is remembered
 * between calls.
 */
#include "css/props/box_overflow.h"

#include <utility>

namespace zelvar::css::box {

std::optional<overflow> parse_overflow(const value& v) {
  // The underscore in auto_ is there because auto is a C++ keyword; the CSS text being matched has
  // none.
  static constexpr std::pair<std::string_view, overflow> keywords[] = {{"visible", overflow::visible},
                                                                       {"hidden", overflow::hidden},
                                                                       {"clip", overflow::clip},
                                                                       {"scroll", overflow::scroll},
                                                                       {"auto", overflow::auto_}};
  return keyword_of(v, keywords);
}

std::optional<visibility> parse_visibility(const value& v) {
  static constexpr std::pair<std::string_view, visibility> keywords[] = {{"visible", visibility::visible},
                                                                         {"hidden", visibility::hidden}};
  return keyword_of(v, keywords);
}

std::optional<text_overflow> parse_text_overflow(const value& v) {
  static constexpr std::pair<std::string_view, text_overflow> keywords[] = {{"clip", text_overflow::clip},
                                                                            {"ellipsis", text_overflow::ellipsis}};
  return keyword_of(v, keywords);
}

std::optional<writing_mode> parse_writing_mode(const value& v) {
  // Two keywords share one result, so a caller holding writing_mode::vertical can no longer tell
  // vertical-rl from vertical-lr.
  static constexpr std::pair<std::string_view, writing_mode> keywords[] = {{"horizontal-tb", writing_mode::horizontal},
                                                                           {"vertical-rl", writing_mode::vertical},
                                                                           {"vertical-lr", writing_mode::vertical}};
  return keyword_of(v, keywords);
}

std::optional<direction> parse_direction(const value& v) {
  static constexpr std::pair<std::string_view, direction> keywords[] = {{"ltr", direction::ltr},
                                                                        {"rtl", direction::rtl}};
  return keyword_of(v, keywords);
}

std::optional<unicode_bidi> parse_unicode_bidi(const value& v) {
  static constexpr std::pair<std::string_view, unicode_bidi> keywords[] = {
      {"normal", unicode_bidi::normal}, {"embed", unicode_bidi::embed}, {"bidi-override", unicode_bidi::bidi_override}};
  return keyword_of(v, keywords);
}

std::optional<object_fit> parse_object_fit(const value& v) {
  static constexpr std::pair<std::string_view, object_fit> keywords[] = {{"fill", object_fit::fill},
                                                                         {"contain", object_fit::contain},
                                                                         {"cover", object_fit::cover},
                                                                         {"none", object_fit::none},
                                                                         {"scale-down", object_fit::scale_down}};
  return keyword_of(v, keywords);
}

std::optional<image_orientation> parse_image_orientation(const value& v) {
  static constexpr std::pair<std::string_view, image_orientation> keywords[] = {
      {"none", image_orientation::none}, {"from-image", image_orientation::from_image}};
  return keyword_of(v, keywords);
}

std::optional<line_stacking_strategy> parse_line_stacking_strategy(const value& v) {
  static constexpr std::pair<std::string_view, line_stacking_strategy> keywords[] = {
      {"inline-line-height", line_stacking_strategy::inline_line_height},
      {"block-line-height", line_stacking_strategy::block_line_height},
      {"max-height", line_stacking_strategy::max_height},
      {"grid-height", line_stacking_strategy::grid_height}};
  return keyword_of(v, keywords);
}

std::optional<baseline_grid> parse_baseline_grid(const value& v) {
  static constexpr std::pair<std::string_view, baseline_grid> keywords[] = {
      {"auto", baseline_grid::auto_}, {"none", baseline_grid::none}, {"new", baseline_grid::new_}};
  return keyword_of(v, keywords);
}

// A percentage goes straight into the computed form, since word_spacing has an alternative for it.
// A length stays a spec_length, and calc() keeps its expression. For example, "50%" becomes
// computed word_spacing_percent 50.
std::optional<spec_word_spacing> parse_word_spacing(const value& v) {
  using S = spec_word_spacing;
  if (is_keyword(v, "normal")) return S(S::computed{word_spacing_normal{}});
  if (auto p = percent_of(v)) return S(S::computed{word_spacing_percent{*p}});
  if (auto l = units::parse_length(v)) return S(spec_length{*l});
  if (auto c = length_percentage_calc(v)) return S(S::calc_expr{std::move(*c)});
  // Reached when no form above matched. The parser passes itself along, so its signature has to
  // stay one that attr_value can call.
  return attr_value<S>(v, expr::accepted_types::length_percent, S::computed{word_spacing_normal{}}, parse_word_spacing);
}

// Follows parse_word_spacing without the percentage: there is no percent_of step, calc() goes
// through length_calc, and the attr() type is plain length. These three have to change together if
// percentages are ever admitted.
std::optional<spec_letter_spacing> parse_letter_spacing(const value& v) {
  using S = spec_letter_spacing;
  if (is_keyword(v, "normal")) return S(S::computed{letter_spacing_normal{}});
  if (auto l = units::parse_length(v)) return S(spec_length{*l});
  if (auto c = length_calc(v)) return S(S::calc_expr{std::move(*c)});
  return attr_value<S>(v, expr::accepted_types::length, S::computed{letter_spacing_normal{}}, parse_letter_spacing);
}

// The computed type knows only keywords and lengths, so a percentage is stored as S::percent, not
// as a computed value the way word spacing does it.
std::optional<spec_vertical_align> parse_vertical_align(const value& v) {
  using S = spec_vertical_align;
  using k = vertical_align_keyword;
  static constexpr std::pair<std::string_view, k> keywords[] = {
      {"baseline", k::baseline}, {"sub", k::sub},       {"super", k::super}, {"text-top", k::text_top},
      {"text-bottom", k::text_bottom}, {"middle", k::middle}, {"top", k::top}, {"center", k::center},
      {"bottom", k::bottom}};
  if (auto kw = keyword_of(v, keywords)) return S(S::computed{*kw});
  if (auto p = percent_of(v)) return S(S::percent{*p});
  if (auto l = units::parse_length(v)) return S(spec_length{*l});
  if (auto c = length_percentage_calc(v)) return S(S::calc_expr{std::move(*c)});
  return attr_value<S>(v, expr::accepted_types::length_percent, S::computed{k::baseline}, parse_vertical_align);
}

// Reads one offset of an object position. It knows no keywords, because "left" or "center" only
// mean something once the axis is known; keyword_or_offset adds them.
std::optional<spec_object_position_length_percent> parse_object_position_length(const value& v) {
  using S = spec_object_position_length_percent;
  if (auto l = units::parse_length(v)) return S(spec_length{*l});
  if (auto p = percent_of(v)) return S(S::percent{*p});
  if (auto c = length_percentage_calc(v)) return S(S::calc_expr{std::move(*c)});
  // The 50 percent passed here is the same place as "center", the property's initial position.
  return attr_value<S>(v, expr::accepted_types::length_percent, S(S::percent{50}), parse_object_position_length);
}

namespace {

using component = spec_object_position_component;
using kw_table = std::pair<std::string_view, component>[3];

// Both tables map onto the same min, mid and max, so the axis is carried by the choice of table
// and not by the result. "center" is in both. The kw_table type fixes the length at three entries.
const kw_table horizontal_keywords = {
    {"left", object_position_min{}}, {"right", object_position_max{}}, {"center", object_position_mid{}}};
const kw_table vertical_keywords = {
    {"top", object_position_min{}}, {"bottom", object_position_max{}}, {"center", object_position_mid{}}};

std::optional<component> keyword_component(const value& v, const kw_table& table) { return keyword_of(v, table); }

// The keyword is tried first, and only then an offset. With the vertical table "top" gives min and
// "20px" gives a length, while "left" matches neither and is refused.
std::optional<component> keyword_or_offset(const value& v, const kw_table& table) {
  if (auto k = keyword_component(v, table)) return k;
  if (auto o = parse_object_position_length(v)) return component(std::move(*o));
  return std::nullopt;
}

// One axis of the four-item form, such as "right 10px", which is held as edge_max with an offset
// of 10px.
struct edge_offset {
  object_position_edge edge;
  spec_object_position_length_percent offset;
};

// The two keywords name the axis: pass "left" and "right" for horizontal, "top" and "bottom" for
// vertical. "center" is refused because it is not an edge to measure from.
std::optional<edge_offset> parse_edge_offset(std::string_view min_keyword, std::string_view max_keyword,
                                             const value& edge, const value& offset) {
  // Left unset on purpose of the branches below: each one either assigns it or returns.
  object_position_edge e;
  if (is_keyword(edge, min_keyword))
    e = object_position_edge::edge_min;
  else if (is_keyword(edge, max_keyword))
    e = object_position_edge::edge_max;
  else
    return std::nullopt;
  auto o = parse_object_position_length(offset);
  if (!o) return std::nullopt;
  return edge_offset{e, std::move(*o)};
}

}  // namespace

// Tries three readings in turn, and a reading that does not fit falls through to the next. One,
// two or four items can succeed; an empty list or three items reach the size test and are refused.
// The checks on n also guard the indexing.
std::optional<spec_object_position> parse_object_position_list(const value_list& items) {
  const std::size_t n = items.size();
  // Keywords alone, in either order.
  if ((n == 1 || n == 2) && items[0].is<values::ident>()) {
    // h is the horizontal component and w the vertical one. used counts the items actually matched
    // as keywords, apart from any axis filled in by default.
    std::optional<component> h, w;
    std::size_t used = 0;
    if ((h = keyword_component(items[0], horizontal_keywords))) {
      used = 1;
      if (n == 2 && (w = keyword_component(items[1], vertical_keywords))) used = 2;
      // The missing axis is centred, but used stays 1. For "left 20px" the test of used against n
      // below therefore fails, and the next reading gives min and 20px instead of dropping the
      // length.
      if (!w) w = object_position_mid{};
    } else if (is_keyword(items[0], "top") || is_keyword(items[0], "bottom")) {
      // Only "top" and "bottom" lead here, since "center" was already taken as horizontal. "top
      // left" sets w to min, then h to min.
      w = keyword_component(items[0], vertical_keywords);
      used = 1;
      if (n == 2 && (h = keyword_component(items[1], horizontal_keywords))) used = 2;
      if (!h) h = object_position_mid{};
    }
    if (used == n && h && w) return spec_object_position(spec_object_position_pair{*h, *w});
  }
  // Horizontal then vertical, each a keyword or an offset.
  if (n == 1 || n == 2) {
    auto h = keyword_or_offset(items[0], horizontal_keywords);
    if (h) {
      // A lone item leaves the vertical axis centred, so "20px" means 20px across and mid down.
      // With two items this default is overwritten, possibly by nothing, which then refuses the
      // reading.
      std::optional<component> w = object_position_mid{};
      if (n == 2) w = keyword_or_offset(items[1], vertical_keywords);
      if (w) return spec_object_position(spec_object_position_pair{*h, *w});
    }
  }
  // Edge offsets: a horizontal pair and a vertical pair, in either order.
  if (n != 4) return std::nullopt;
  auto h = parse_edge_offset("left", "right", items[0], items[1]);
  auto w = parse_edge_offset("top", "bottom", items[2], items[3]);
  // Both axes are read again even if only one failed, so halves of the two orders are never mixed.
  // "bottom 5px right 10px" fails above and here gives w as bottom 5px and h as right 10px.
  if (!h || !w) {
    w = parse_edge_offset("top", "bottom", items[0], items[1]);
    h = parse_edge_offset("left", "right", items[2], items[3]);
  }
  if (!h || !w) return std::nullopt;
  return spec_object_position(
      rel_to_edge<spec_object_position_length_percent>{h->edge, std::move(h->offset), w->edge, std::move(w->offset)});
}

// A value that is no list is wrapped as a list of one, so "center" and "left top" share the same
// code.
std::optional<spec_object_position> parse_object_position(const value& v) {
  if (auto items = list_items(v)) return parse_object_position_list(*items);
  return parse_object_position_list(value_list{v});
}

namespace {
// Takes a dimension whose unit is exactly "dpi"; other resolution units give nothing.
std::optional<double> dpi_of(const value& v) {
  auto d = v.get_if<values::dimension>();
  if (!d || d->unit != "dpi") return std::nullopt;
  double n = number::to_float(d->n);
  // Written as a negated comparison so that NaN is refused along with zero and negative numbers.
  if (!(n > 0)) return std::nullopt;
  return n;
}
}  // namespace

// Single values are handled first, then the list "auto, X". "300dpi" gives image_resolution_dpi
// 300, while "auto, 300dpi" gives image_resolution_auto_or_dpi 300.
std::optional<image_resolution> parse_image_resolution(const value& v) {
  if (is_keyword(v, "normal")) return image_resolution(image_resolution_normal{});
  if (is_keyword(v, "auto")) return image_resolution(image_resolution_auto_or_normal{});
  if (auto d = dpi_of(v)) return image_resolution(image_resolution_dpi{*d});
  auto items = list_items(v);
  // The comma is an item of its own, hence a size of 3 for two parts. The size is tested before
  // any indexing.
  if (!items || items->size() != 3 || !is_keyword((*items)[0], "auto") || !(*items)[1].is<values::comma>())
    return std::nullopt;
  // The same result as for "auto" alone, so the two spellings compare equal.
  if (is_keyword((*items)[2], "normal")) return image_resolution(image_resolution_auto_or_normal{});
  if (auto d = dpi_of((*items)[2])) return image_resolution(image_resolution_auto_or_dpi{*d});
  return std::nullopt;
}

// clip is left out: it cuts content off without making a scroll container.
bool overflow_is_scroll_container(overflow o) {
  return o == overflow::hidden || o == overflow::scroll || o == overflow::auto_;
}
bool overflow_is_scrollable(overflow o) { return overflow_is_scroll_container(o); }
// auto_ answers false here although it makes a scroll container.
bool overflow_clips_svg(overflow o) { return o == overflow::hidden || o == overflow::clip || o == overflow::scroll; }
bool overflow_clips(overflow o) { return o == overflow::hidden || o == overflow::clip; }

// get_if returns null when the variant holds a length, so a baseline shift answers false.
bool vertical_align_is_line_relative(const vertical_align& v) {
  auto k = std::get_if<vertical_align_keyword>(&v);
  return k && (*k == vertical_align_keyword::top || *k == vertical_align_keyword::center ||
               *k == vertical_align_keyword::bottom);
}

}  // namespace zelvar::css::box
