#pragma once
// Which HTML elements are form controls and of which kind, and the options
// of a select element: the little of the form model that box preparation
// needs before the PDF form fields are made.
//
// Only elements in the HTML namespace count. An input's type keyword is
// its `type` attribute with ASCII letters lower-cased and nothing trimmed,
// "text" when absent; unknown keywords are generic text inputs.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "prepack/shared.h"
#include "xml/dom.h"

namespace zelvar::forms {

enum class button_action : std::uint8_t { no_action, submit_form, reset_form };
enum class text_input_subtype : std::uint8_t {
  single_line_generic,
  single_line_nospellcheck,
  single_line_file,
  single_line_password,
  textarea,
};
enum class num_selectable : std::uint8_t { single_selection, multiple_selection };
enum class option_selected : std::uint8_t { option_is_selected, option_is_not_selected };

namespace html_input_type_alt {
struct html_input_button {
  button_action action = button_action::no_action;
  ZELVAR_PREPACK_ORDER(html_input_button)
};
#define ZELVAR_FORMS_EMPTY(T) \
  struct T {                  \
    ZELVAR_PREPACK_ORDER(T)   \
  };
ZELVAR_FORMS_EMPTY(html_input_image)
ZELVAR_FORMS_EMPTY(html_input_checkbox)
ZELVAR_FORMS_EMPTY(html_input_radio)
struct html_input_text {
  text_input_subtype subtype = text_input_subtype::single_line_generic;
  ZELVAR_PREPACK_ORDER(html_input_text)
};
ZELVAR_FORMS_EMPTY(html_input_hidden)
}  // namespace html_input_type_alt
using html_input_type =
    std::variant<html_input_type_alt::html_input_button, html_input_type_alt::html_input_image,
                 html_input_type_alt::html_input_checkbox, html_input_type_alt::html_input_radio,
                 html_input_type_alt::html_input_text, html_input_type_alt::html_input_hidden>;

namespace form_control_element_type_alt {
struct html_input_element {
  html_input_type type{};
  ZELVAR_PREPACK_ORDER(html_input_element)
};
ZELVAR_FORMS_EMPTY(html_button_element)
ZELVAR_FORMS_EMPTY(html_select_element)
ZELVAR_FORMS_EMPTY(html_textarea_element)
#undef ZELVAR_FORMS_EMPTY
}  // namespace form_control_element_type_alt
struct form_control_element_type
    : std::variant<form_control_element_type_alt::html_input_element,
                   form_control_element_type_alt::html_button_element,
                   form_control_element_type_alt::html_select_element,
                   form_control_element_type_alt::html_textarea_element> {
  using variant::variant;
};

struct select_option {
  std::string select_option_export_value{};
  std::optional<std::string> select_option_display_name{};  // only when it differs from the export value
  option_selected select_option_selected = option_selected::option_is_not_selected;
  ZELVAR_PREPACK_ORDER(select_option)
};

html_input_type html_input_type_from_keyword(std::string_view keyword);
// None for an element that is no form control.
std::optional<form_control_element_type> element_form_control_type(const dom::element_ref& e);
// An HTML input whose type is "hidden" in any ASCII case; a hidden input
// stays in the layout input even under display: none, to become a field.
bool is_hidden_input(const dom::element_ref& e);
// The enabled options of a select in document order, found at any depth
// except inside a disabled optgroup.
std::vector<select_option> select_options(const dom::element_ref& select);

}  // namespace zelvar::forms
