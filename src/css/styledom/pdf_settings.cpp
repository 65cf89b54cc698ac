/*
 * Turns the declarations of the @zelvar-pdf rules into PDF options. The declarations are pooled
 * and sorted once; then a table pairing a property with a scanner is walked, and each scanner is
 * offered its property's declarations in sorted order until it accepts one. A scanner writes to
 * the options only when it returns true, so a refused value leaves no trace and the next
 * declaration gets its chance. The scanners share a few small readers of identifiers, urls and
 * keywords, and the options object is the only state they change.
 */
#include "css/styledom/pdf_settings.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/keyword.h"
#include "css/styledom/pdfjs.h"
#include "image/color_conversion.h"

namespace zelvar::styledom {

namespace {

namespace cv = css::values;
namespace pn = css::propnames;
using metadata::pdf_options;

// An identifier in ASCII lower case; nothing for any other value.
std::optional<std::string> lower_ident(const css::value& v) {
  if (const auto* id = v.get_if<cv::ident>()) return keyword::ascii_lower(id->name);
  return std::nullopt;
}

// Unlike the keyword tables, this does not fold case: `NONE` is not `none` here, and a scanner
// that tests with it goes on to its other forms.
bool is_exact_ident(const css::value& v, std::string_view name) {
  const auto* id = v.get_if<cv::ident>();
  return id != nullptr && id->name == name;
}

// The pointer leads into `v` and is good only as long as that value lives, so the scanners copy
// the locator.
const resource::locator::locator* url_of(const css::value& v) {
  const auto* u = v.get_if<cv::url>();
  return u != nullptr ? &u->loc : nullptr;
}

// A url counts as an acceptable script and is kept as an alternative of its own. A strong
// declaration holding a url therefore still wins over a weaker one holding a string.
std::optional<metadata::pdf_script> script_of(const css::value& v) {
  if (const auto* s = v.get_if<cv::string>()) return metadata::script_string{s->text};
  if (const auto* u = url_of(v)) return metadata::script_url_from_css_unsupported{*u};
  return std::nullopt;
}

// A keyword option: the value's lower-cased identifier looked up in `table`.
template <class T, std::size_t N>
std::optional<T> keyword_of(const css::value& v, const std::array<std::pair<std::string_view, T>, N>& table) {
  // The name is already folded, so the texts in a table must be in lower case: `Two-Page` is
  // looked up as `two-page`, while a table entry with a capital could never match.
  const auto name = lower_ident(v);
  if (!name) return std::nullopt;
  for (const auto& [text, value] : table)
    if (text == *name) return value;
  return std::nullopt;
}

// Sets the option from a value found; whether there was one.
template <class T, class F>
bool set_from(std::optional<T> found, F& option) {
  // Emptiness here means that the value was refused. Where T is itself an optional, a found but
  // empty T is an accepted value and is assigned like any other.
  if (!found) return false;
  option = std::move(*found);
  return true;
}

// Each scanner sets its option from an acceptable value and says whether it
// did.
using scanner = bool (*)(const css::value& v, pdf_options& o);

bool scan_fallback_cmyk_profile(const css::value& v, pdf_options& o) {
  const auto* u = url_of(v);
  if (u == nullptr) return false;
  o.fallback_cmyk_profile = *u;
  return true;
}

// Takes a dimension whose unit is exactly `dpi`: `300dpi` sets 300.0. With `0dpi` or a negative
// number nothing is set, and a weaker declaration is tried.
bool scan_filter_resolution(const css::value& v, pdf_options& o) {
  const auto* d = v.get_if<cv::dimension>();
  if (d == nullptr || d->unit != "dpi") return false;
  // The number is a variant, so each alternative it can hold is converted to double before the
  // range test.
  const double dpi = std::visit([](auto x) { return static_cast<double>(x); }, d->n);
  // Not greater than zero refuses NaN as well.
  if (!(dpi > 0)) return false;
  o.filter_dpi = dpi;
  return true;
}

// The identifier is passed on as written, without the lower-casing that the keyword tables use, so
// its case is left to parse_color_options.
bool scan_color_options(const css::value& v, pdf_options& o) {
  const auto* id = v.get_if<cv::ident>();
  if (id == nullptr) return false;
  return set_from(metadata::parse_color_options(id->name), o.color_options);
}

bool scan_color_conversion(const css::value& v, pdf_options& o) {
  return set_from(color_conversion::parse_color_conversion(v), o.color_conversion);
}

bool scan_open_action(const css::value& v, pdf_options& o) {
  return set_from(pdfjs::parse_open_action(v), o.pdf_open_action);
}

bool scan_output_intent(const css::value& v, pdf_options& o) {
  // `auto` clears an intent already in the options and reports success. That stops the search, so
  // a weaker declaration with a url cannot put an intent back.
  if (is_exact_ident(v, "auto")) {
    o.pdf_output_intent.reset();
    return true;
  }
  const auto* u = url_of(v);
  if (u == nullptr) return false;
  o.pdf_output_intent = *u;
  return true;
}

bool scan_display_doc_title(const css::value& v, pdf_options& o) {
  static constexpr std::array<std::pair<std::string_view, bool>, 2> table{{{"true", true}, {"false", false}}};
  return set_from(keyword_of(v, table), o.pdf_display_doc_title);
}

bool scan_duplex(const css::value& v, pdf_options& o) {
  using d = metadata::pdf_duplex_value;
  // `auto` maps to an empty optional, which is a match and not a miss: keyword_of returns a filled
  // outer optional, set_from clears the duplex option and the search ends. An unknown word gives
  // an empty outer optional and leaves the option alone.
  static constexpr std::array<std::pair<std::string_view, std::optional<d>>, 4> table{{
      {"auto", std::nullopt},
      {"simplex", d::duplex_simplex},
      {"duplex-flip-short-edge", d::duplex_flip_short_edge},
      {"duplex-flip-long-edge", d::duplex_flip_long_edge},
  }};
  return set_from(keyword_of(v, table), o.pdf_duplex);
}

bool scan_page_layout(const css::value& v, pdf_options& o) {
  using l = metadata::pdf_page_layout;
  // The last two entries are short forms of the left variants: `two-page` gives the same layout as
  // `two-page-left`.
  static constexpr std::array<std::pair<std::string_view, l>, 9> table{{
      {"auto", l::default_page_layout},
      {"single-page", l::single_page},
      {"one-column", l::one_column},
      {"two-column-left", l::two_column_left},
      {"two-column-right", l::two_column_right},
      {"two-page-left", l::two_page_left},
      {"two-page-right", l::two_page_right},
      {"two-column", l::two_column_left},
      {"two-page", l::two_page_left},
  }};
  return set_from(keyword_of(v, table), o.pdf_page_layout);
}

bool scan_page_mode(const css::value& v, pdf_options& o) {
  using m = metadata::pdf_page_mode;
  static constexpr std::array<std::pair<std::string_view, m>, 4> table{{
      {"auto", m::auto_},
      {"show-bookmarks", m::show_bookmarks},
      {"fullscreen", m::fullscreen},
      {"show-attachments", m::show_attachments},
  }};
  return set_from(keyword_of(v, table), o.pdf_page_mode);
}

bool scan_paper_tray(const css::value& v, pdf_options& o) {
  using t = metadata::pdf_paper_tray;
  static constexpr std::array<std::pair<std::string_view, t>, 2> table{
      {{"auto", t::auto_}, {"pick-tray-by-pdf-size", t::pick_tray_by_pdf_size}}};
  return set_from(keyword_of(v, table), o.pdf_paper_tray);
}

bool scan_print_scaling(const css::value& v, pdf_options& o) {
  using s = metadata::pdf_print_scaling;
  static constexpr std::array<std::pair<std::string_view, s>, 2> table{{{"auto", s::auto_}, {"none", s::none}}};
  return set_from(keyword_of(v, table), o.pdf_print_scaling);
}

bool scan_profile(const css::value& v, pdf_options& o) {
  // The identifier `none` removes a profile that the options already hold, while a profile name
  // must be a string. An unquoted name is refused.
  if (is_exact_ident(v, "none")) {
    o.pdf_profile.reset();
    return true;
  }
  const auto* s = v.get_if<cv::string>();
  if (s == nullptr) return false;
  auto p = metadata::parse_pdf_profile(s->text);
  // A string that names no known profile is refused like a value of the wrong type, so a weaker
  // declaration can still choose the profile.
  if (!p) return false;
  o.pdf_profile = std::move(*p);
  return true;
}

bool scan_script(const css::value& v, pdf_options& o) {
  return set_from(script_of(v), o.pdf_script);
}

bool scan_event_scripts(const css::value& v, pdf_options& o) {
  // `none` is an accepted value that empties the list, including scripts that came in with the
  // options.
  if (is_exact_ident(v, "none")) {
    o.pdf_event_scripts.clear();
    return true;
  }
  // The parsed list replaces the one in the options as a whole. Groups from several declarations
  // are not joined: the strongest acceptable declaration supplies them all.
  return set_from(parse_event_scripts(v), o.pdf_event_scripts);
}

bool scan_xmp(const css::value& v, pdf_options& o) {
  const auto* u = url_of(v);
  if (u == nullptr) return false;
  o.pdf_xmp = metadata::pdf_xmp_url{*u};
  return true;
}

// In the order they run.
constexpr std::array<std::pair<pn::prop_id, scanner>, 16> scanners{{
    {pn::prop_zelvar_fallback_cmyk_profile, scan_fallback_cmyk_profile},
    {pn::prop_zelvar_filter_resolution, scan_filter_resolution},
    {pn::prop_zelvar_pdf_color_options, scan_color_options},
    {pn::prop_zelvar_pdf_color_conversion, scan_color_conversion},
    {pn::prop_zelvar_pdf_open_action, scan_open_action},
    {pn::prop_zelvar_pdf_output_intent, scan_output_intent},
    {pn::prop_zelvar_pdf_display_doc_title, scan_display_doc_title},
    {pn::prop_zelvar_pdf_duplex, scan_duplex},
    {pn::prop_zelvar_pdf_page_layout, scan_page_layout},
    {pn::prop_zelvar_pdf_page_mode, scan_page_mode},
    {pn::prop_zelvar_pdf_paper_tray, scan_paper_tray},
    {pn::prop_zelvar_pdf_print_scaling, scan_print_scaling},
    {pn::prop_zelvar_pdf_profile, scan_profile},
    {pn::prop_zelvar_pdf_script, scan_script},
    {pn::prop_zelvar_pdf_event_scripts, scan_event_scripts},
    {pn::prop_zelvar_pdf_xmp, scan_xmp},
}};

}  // namespace

// Reads groups of name and script with `i` at the start of a group. For `will-print "a", did-print
// "b"` there are five items: `i` goes from 0 to 2, steps over the comma to 3, then reaches 5, the
// end, and the result holds did-print before will-print.
std::optional<metadata::pdf_event_scripts> parse_event_scripts(const css::value& v) {
  const auto* list = v.get_if<cv::values>();
  // One group already takes two items, so a value that is not a list can never be complete.
  if (list == nullptr) return std::nullopt;
  metadata::pdf_event_scripts out;
  const auto& items = list->items;
  std::size_t i = 0;
  for (;;) {
    // A group needs two items. This refuses an empty list, a name without a script and a trailing
    // comma: after `will-close "a",` `i` is 3 with three items, and 4 >= 3. Adding to `i` instead
    // of subtracting from the size keeps the unsigned arithmetic from wrapping on an empty list.
    if (i + 1 >= items.size()) return std::nullopt;
    const auto* name = items[i].get_if<cv::ident>();
    if (name == nullptr) return std::nullopt;
    const auto event = metadata::parse_pdf_event(name->name);
    auto script = script_of(items[i + 1]);
    if (!event || !script) return std::nullopt;
    // No check is made for a repeated event; each group is kept as an entry of its own.
    out.emplace_back(*event, std::move(*script));
    i += 2;
    if (i == items.size()) {
      std::reverse(out.begin(), out.end());
      return out;
    }
    // Groups separated only by a space are refused, and with them the groups already read.
    if (!items[i].is<cv::comma>()) return std::nullopt;
    ++i;
  }
}

// Works on its own copy of the options and returns it, so the caller's object changes only if the
// result is assigned back.
metadata::pdf_options read_document_settings(const css::parser::env& env, metadata::pdf_options options) {
  css::declarations decls;
  for (const auto& [name, list] : env.special_rules)
    if (name == css::parser::special_rule_name::zelvar_pdf) decls.insert(decls.end(), list.begin(), list.end());
  // Without any such rule the incoming options go back untouched.
  if (decls.empty()) return options;
  // The loop below takes the first value that is accepted, so it relies on the strongest
  // declaration coming first.
  decls = css::sort_by_precedence(std::move(decls));
  for (const auto& [prop, scan] : scanners) {
    // The whole list is passed over once for each table row, and declarations of other properties
    // fall through. Given a stronger `0dpi` and a weaker `300dpi` for the filter resolution, the
    // first is refused, the second sets 300 and the break keeps still weaker ones out.
    for (const css::declaration& d : decls)
      if (d.prop_name.id() == prop && scan(d.value, options)) break;
  }
  return options;
}

}  // namespace zelvar::styledom
