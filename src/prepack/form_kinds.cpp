#include "prepack/form_kinds.h"

#include <utility>

#include "xml/html_ws.h"

namespace zelvar::forms {

namespace {

std::string ascii_lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool is(const dom::element_ref& e, xmlname::xmlname name) { return dom::element_name(e) == name; }

// The text of an option: its text nodes at any depth, script text left out.
std::string option_text(const dom::element_ref& option) {
  std::vector<std::string> pieces;
  std::vector<dom::child_node_list> todo{dom::element_children(option)};
  std::vector<std::size_t> at{0};
  while (!todo.empty()) {
    if (at.back() == todo.back().size()) {
      todo.pop_back();
      at.pop_back();
      continue;
    }
    const dom::child_node node = todo.back()[at.back()++];
    if (const auto* t = std::get_if<dom::text_ref>(&node)) {
      pieces.push_back(dom::text_data(*t));
    } else if (const auto* e = std::get_if<dom::element_ref>(&node)) {
      const auto name = dom::element_name(*e);
      if (name == xmlname::xmlname_html_script || name == xmlname::xmlname_svg_script) continue;
      todo.push_back(dom::element_children(*e));
      at.push_back(0);
    }
  }
  return html_ws::collapse_space(pieces);
}

select_option read_option(const dom::element_ref& option) {
  const std::string text = option_text(option);
  std::string value = dom::get_attribute(option, xmlname::xmlname_value).value_or(text);
  std::string label = dom::get_attribute(option, xmlname::make_name("label")).value_or("");
  if (label.empty()) label = text;
  select_option o;
  if (label != value) o.select_option_display_name = std::move(label);
  o.select_option_export_value = std::move(value);
  o.select_option_selected = dom::has_attribute(option, xmlname::xmlname_selected) ? option_selected::option_is_selected
                                                                                   : option_selected::option_is_not_selected;
  return o;
}

}  // namespace

html_input_type html_input_type_from_keyword(std::string_view k) {
  using namespace html_input_type_alt;
  if (k == "button") return html_input_button{button_action::no_action};
  if (k == "submit") return html_input_button{button_action::submit_form};
  if (k == "reset") return html_input_button{button_action::reset_form};
  if (k == "checkbox") return html_input_checkbox{};
  if (k == "radio") return html_input_radio{};
  if (k == "image") return html_input_image{};
  if (k == "hidden") return html_input_hidden{};
  for (std::string_view n : {"color", "date", "datetime-local", "month", "number", "range", "tel", "time", "week"})
    if (k == n) return html_input_text{text_input_subtype::single_line_nospellcheck};
  if (k == "file") return html_input_text{text_input_subtype::single_line_file};
  if (k == "password") return html_input_text{text_input_subtype::single_line_password};
  return html_input_text{text_input_subtype::single_line_generic};
}

std::optional<form_control_element_type> element_form_control_type(const dom::element_ref& e) {
  using namespace form_control_element_type_alt;
  if (is(e, xmlname::xmlname_html_button)) return html_button_element{};
  if (is(e, xmlname::xmlname_html_select)) return html_select_element{};
  if (is(e, xmlname::xmlname_html_textarea)) return html_textarea_element{};
  if (is(e, xmlname::xmlname_html_input))
    return html_input_element{
        html_input_type_from_keyword(ascii_lower(dom::get_attribute(e, xmlname::xmlname_type).value_or("text")))};
  return std::nullopt;
}

bool is_hidden_input(const dom::element_ref& e) {
  if (!is(e, xmlname::xmlname_html_input)) return false;
  const auto type = dom::get_attribute(e, xmlname::xmlname_type);
  return type && ascii_lower(*type) == "hidden";
}

std::vector<select_option> select_options(const dom::element_ref& select) {
  std::vector<select_option> out;
  const xmlname::xmlname disabled = xmlname::make_name("disabled");
  // Each entry is the next element to look at on one level of the walk.
  std::vector<dom::maybe_element> todo{dom::first_element_child(select)};
  while (!todo.empty()) {
    if (!todo.back()) {
      todo.pop_back();
      continue;
    }
    const dom::element_ref e = todo.back();
    todo.back() = dom::next_element_sibling(e);
    if (is(e, xmlname::xmlname_html_option)) {
      if (!dom::has_attribute(e, disabled)) out.push_back(read_option(e));
    } else if (!(is(e, xmlname::xmlname_html_optgroup) && dom::has_attribute(e, disabled))) {
      todo.push_back(dom::first_element_child(e));
    }
  }
  return out;
}

}  // namespace zelvar::forms
