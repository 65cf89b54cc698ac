/*
 * Works out the intrinsic width, height and aspect ratio of an SVG root from its attributes.
 * root_size gathers the font sizes, page and base locator, then sends each side through
 * root_length_attribute, which parses the text and converts it with value_to_user_length. The
 * viewBox is parsed on its own and supplies the ratio only when a side is missing. The parsing
 * helpers return their messages as data, and root_size alone logs them.
 */
#include "svg/svg.h"

#include <cstdio>

#include "base/float_util.h"
#include "css/style/style.h"
#include "css/syntax/parse_values.h"
#include "css/syntax/units.h"
#include "log/log.h"
#include "resource/locator.h"

namespace zelvar::svg {

namespace {

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
// Commas and white space count alike and runs of them collapse, so "0,0,,10 10" still yields four
// tokens.
bool is_separator(char c) { return c == ',' || is_white(c); }

// The whole token is one number, as the C library reads one, with nothing
// after it.
std::optional<double> token_number(const std::string& token) {
  double d = 0;
  char rest = 0;
  // A result of 1 means a number was read and the %c found nothing behind it. "10px" gives 2 and
  // "abc" gives 0, so both are refused.
  if (std::sscanf(token.c_str(), "%lf%c", &d, &rest) != 1) return std::nullopt;
  return d;
}

// Falls back to the initial style both for a missing element and for an element without a style,
// so the font sizes always have a value.
const css::style::style& style_or_initial(const dom::maybe_element& e) {
  const dom::style_ref s = e ? dom::element_style(e) : nullptr;
  return s ? *s : *css::style::initial_style();
}

}  // namespace

viewbox_result parse_viewbox(const dom::element_ref& e) {
  const std::string* text = dom::find_attribute_value(e, xmlname::xmlname_viewBox);
  // An absent attribute gives neither a box nor an error, so nothing is logged for it.
  if (text == nullptr) return {};
  std::vector<std::string> tokens;
  std::size_t i = 0;
  while (i < text->size()) {
    while (i < text->size() && is_separator((*text)[i])) ++i;
    std::size_t start = i;
    while (i < text->size() && !is_separator((*text)[i])) ++i;
    if (i > start) tokens.push_back(text->substr(start, i - start));
  }
  std::vector<double> n;
  for (const auto& t : tokens)
    if (auto d = token_number(t)) n.push_back(*d);
  // Both counts are needed: "0 0 10 10 x" has four numbers but five tokens and must fail.
  if (tokens.size() != 4 || n.size() != 4) return {std::nullopt, {"svg: invalid value for viewBox attribute"}};
  viewbox_result out;
  // Written so that a NaN fails too.
  if (!(n[2] >= 0)) out.errors.emplace_back("svg: viewBox width negative.");
  if (!(n[3] >= 0)) out.errors.emplace_back("svg: viewBox height negative.");
  // A width or height of 0 is accepted. Both sign checks run first, so one attribute can report
  // two messages.
  if (out.errors.empty()) out.box = viewbox{n[0], n[1], n[2], n[3]};
  return out;
}

std::optional<css::svgstyle::svg_length> value_to_user_length(double root_font_size, double font_size,
                                                              const css::page_size_info& page,
                                                              const css::value& v) {
  // The order matters only for the result type: numbers and percentages pass through unscaled, and
  // just the dimensions go on to the unit conversion.
  if (auto n = css::units::parse_number(v)) return css::svgstyle::svg_units{*n};
  if (auto p = css::units::parse_percent(v)) return css::svgstyle::svg_percent{*p};
  if (!v.is<css::values::dimension>()) return std::nullopt;
  auto len = css::units::parse_length(v);
  if (!len) return std::nullopt;
  const double pt = css::units::length_to_points(page, root_font_size, font_size, *len);
  // There are 72 points to the inch, so at a resolution of 96 pixels per inch a length of 36pt
  // becomes 36 * 96 / 72 = 48 user units.
  return css::svgstyle::svg_units{pt * css::units::get_px_resolution() / 72.0};
}

root_length root_length_attribute(double root_font_size, double font_size, const resource::locator::locator& base,
                                  const css::page_size_info& page, const dom::element_ref& e, xmlname::xmlname name,
                                  const std::string& name_text) {
  const std::string* text = dom::find_attribute_value(e, name);
  // An absent attribute, unparsable text and a value that is no length all return an empty result
  // without a message; only a negative value sets the error.
  if (text == nullptr) return {};
  auto v = css::parser::parse_value_string(base, *text);
  if (!v) return {};
  auto len = value_to_user_length(root_font_size, font_size, page, *v);
  if (!len) return {};
  if (const auto* u = std::get_if<css::svgstyle::svg_units>(&len->v)) {
    if (u->value < 0) return {std::nullopt, "svg[@" + name_text + "]: positive length value required."};
    return {css::box::width{css::box::width_length{u->value}}, std::nullopt};
  }
  // value_to_user_length produces only units or a percentage, so std::get cannot fail once the
  // units case has returned.
  const double p = std::get<css::svgstyle::svg_percent>(len->v).value;
  if (p < 0) return {std::nullopt, "svg[@" + name_text + "]: positive length value required."};
  return {css::box::width{css::box::width_percent{p}}, std::nullopt};
}

svg_intrinsic_sizing root_size(const log::log& g, const dom::element_ref& root) {
  const dom::document_ref doc = dom::document_of_element(root);
  const dom::page_size_ref page_ref = dom::page_size_info(doc);
  const css::page_size_info page = page_ref ? *page_ref : css::default_page_size_info();
  // Root-relative units need the font size of the document element, which is a different element
  // when the svg root is nested in another document.
  const double rfs = style_or_initial(dom::maybe_document_element(doc)).font_size.value;
  const double fs = style_or_initial(root).font_size.value;
  const dom::locator_ref base_ref = dom::element_base_locator(root);
  // The base serves both for parsing the attribute values and for naming the document in warnings,
  // so a root without one gets a placeholder.
  const resource::locator::locator base =
      base_ref ? *base_ref : resource::locator::parse_absolute("about:blank");
  const std::string where = resource::locator::url_display_string(base.locator_url);

  const auto side = [&](xmlname::xmlname name, const char* text) -> std::optional<double> {
    const root_length r = root_length_attribute(rfs, fs, base, page, root, name, text);
    if (r.error) {
      log::warning_in_file(g, where, *r.error);
      // A negative side becomes a known 0 and not an absent one, so it still takes part in the
      // ratio below.
      return 0.0;
    }
    if (r.value)
      if (const auto* l = std::get_if<css::box::width_length>(&*r.value)) return l->value;
    // A percentage ends up here too: it has no intrinsic size, and "100%" therefore leaves the
    // side unset.
    return std::nullopt;
  };
  svg_intrinsic_sizing out;
  out.width = side(xmlname::xmlname_width, "width");
  out.height = side(xmlname::xmlname_height, "height");
  const viewbox_result vb = parse_viewbox(root);
  for (const auto& m : vb.errors) log::warning_in_file(g, where, m);
  // Two known sides take precedence over the viewBox: 200 by 100 gives 2 whatever the box says.
  // With width="200" alone and viewBox="0 0 300 100" the ratio is 3 and the height stays unset.
  if (out.width && out.height)
    out.aspect_ratio = float_util::divide_or_zero(*out.width, *out.height);
  else if (vb.box)
    out.aspect_ratio = float_util::divide_or_zero(vb.box->width, vb.box->height);
  return out;
}

// A ratio of 0 counts as having one; only an unset ratio does not.
bool sizing_has_aspect_ratio(const svg_intrinsic_sizing& s) { return s.aspect_ratio.has_value(); }

}  // namespace zelvar::svg
