#include "prepack/forms.h"

#include <charconv>

#include "css/style/style.h"
#include "prepack/bg.h"
#include "xml/html_ws.h"

namespace zelvar::prepack::forms {

namespace fb = form_control_block_info_alt;

std::optional<std::int64_t> number_attribute(const dom::element_ref& e, xmlname::xmlname name) {
  const auto text = dom::get_attribute(e, name);
  if (!text) return std::nullopt;
  std::size_t first = 0, last = text->size();
  while (first < last && html_ws::is_html_space(static_cast<unsigned char>((*text)[first]))) ++first;
  while (last > first && html_ws::is_html_space(static_cast<unsigned char>((*text)[last - 1]))) --last;
  std::int64_t n = 0;
  const char* begin = text->data() + first;
  const char* end = text->data() + last;
  const auto [ptr, ec] = std::from_chars(begin, end, n);
  if (ec != std::errc{} || ptr != end || begin == end || n < 1) return std::nullopt;
  return n;
}

namespace {

const char* default_label(button_action a) {
  switch (a) {
    case button_action::submit_form: return "Submit";
    case button_action::reset_form: return "Reset";
    case button_action::no_action: break;
  }
  return "";
}

std::pair<form_control_block_info, images::images> image_input(const log::log& g, const resource::loader::loader& l,
                                                               const dom::element_ref& e, images::images cache) {
  const auto src = dom::get_attribute(e, xmlname::xmlname_src);
  if (src && !src->empty()) {
    const auto base = dom::element_base_locator(e);
    const resource::locator::locator loc = base ? resource::locator::resolve(*base, *src)
                                                : resource::locator::parse_absolute(*src);
    const auto [canon, error] = images::canonical_location(l, loc);
    const auto style = dom::element_style(e);
    const auto magic = cache_magic(css::style::zelvar_image_magic(style ? *style : *css::style::initial_style()));
    auto [id, next] = images::load_image_info(g, l, loc, canon, error, magic, std::move(cache));
    cache = std::move(next);
    if (id) return {fb::image_button{{canon, image_info0_alt::bitmap_image{*id}}}, std::move(cache)};
  }
  const std::string label = dom::get_attribute(e, xmlname::xmlname_alt).value_or("Submit");
  return {fb::text_button{{label, button_action::submit_form}}, std::move(cache)};
}

form_control_block_info select_info(const dom::element_ref& e) {
  const bool multiple = dom::has_attribute(e, xmlname::make_name("multiple"));
  const std::int64_t rows = number_attribute(e, xmlname::xmlname_size).value_or(multiple ? 4 : 1);
  std::vector<select_option> options = zelvar::forms::select_options(e);
  if (!multiple && rows == 1) return fb::select{select_block_info_alt::dropdown_block_info{std::move(options)}};
  return fb::select{select_block_info_alt::listbox_block_info{
      std::move(options), multiple ? num_selectable::multiple_selection : num_selectable::single_selection, rows}};
}

std::string ascii_lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

std::pair<form_control_block_info, images::images> make_form_control_block_info(
    const log::log& g, const resource::loader::loader& l, const dom::element_ref& e,
    const form_control_element_type& type, images::images cache) {
  namespace ft = zelvar::forms::form_control_element_type_alt;
  namespace it = zelvar::forms::html_input_type_alt;
  if (const auto* input = std::get_if<ft::html_input_element>(&type)) {
    if (const auto* b = std::get_if<it::html_input_button>(&input->type)) {
      std::string label = dom::get_attribute(e, xmlname::xmlname_value).value_or(default_label(b->action));
      return {fb::text_button{{std::move(label), b->action}}, std::move(cache)};
    }
    if (const auto* t = std::get_if<it::html_input_text>(&input->type))
      return {fb::text_input{{t->subtype, number_attribute(e, xmlname::xmlname_size).value_or(20)}}, std::move(cache)};
    if (std::holds_alternative<it::html_input_checkbox>(input->type)) return {fb::checkbox{}, std::move(cache)};
    if (std::holds_alternative<it::html_input_radio>(input->type)) return {fb::radio{}, std::move(cache)};
    if (std::holds_alternative<it::html_input_hidden>(input->type)) return {fb::hidden_input{}, std::move(cache)};
    return image_input(g, l, e, std::move(cache));
  }
  if (std::holds_alternative<ft::html_select_element>(type)) return {select_info(e), std::move(cache)};
  if (std::holds_alternative<ft::html_textarea_element>(type))
    return {fb::textarea{{number_attribute(e, xmlname::xmlname_cols).value_or(20),
                          number_attribute(e, xmlname::xmlname_rows).value_or(2)}},
            std::move(cache)};
  const std::string kind = ascii_lower(dom::get_attribute(e, xmlname::xmlname_type).value_or(""));
  const button_action action = kind == "button"  ? button_action::no_action
                               : kind == "reset" ? button_action::reset_form
                                                 : button_action::submit_form;
  return {fb::text_button{{html_ws::collapse_space({dom::text_content(e)}), action}}, std::move(cache)};
}

bool generate_form_control(const std::optional<pdf::profile::pdf_profile>& profile,
                           const form_control_element_type& type, const css::style::style& s) {
  using pdf::profile::profile_kind;
  if (!profile || profile->kind == profile_kind::pdfua_1) return true;
  switch (profile->kind) {
    case profile_kind::pdfx_1a_2001:
    case profile_kind::pdfx_1a_2003:
    case profile_kind::pdfx_3_2002:
    case profile_kind::pdfx_3_2003:
    case profile_kind::pdfx_4:
      return false;
    default:
      break;
  }
  // PDF/A keeps no field that is never seen.
  const auto* input = std::get_if<zelvar::forms::form_control_element_type_alt::html_input_element>(&type);
  if (input && std::holds_alternative<zelvar::forms::html_input_type_alt::html_input_hidden>(input->type))
    return false;
  return css::style::visibility(s) == css::box::visibility::visible;
}

bool has_control_size(const form_control_block_info& info) {
  return !std::holds_alternative<fb::image_button>(info);
}

}  // namespace zelvar::prepack::forms
