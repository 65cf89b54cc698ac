#pragma once
// CSS warnings: where in the input a problem was noticed, what it was, and
// the log context it is reported under. Warnings are plain values; parsers
// return them and never log. The message kinds here are those the selector
// parser raises; the sheet parser adds its own kinds to the same variant.
#include <compare>
#include <string>
#include <variant>

#include "css/syntax/css_lexer.h"
#include "css/syntax/selector.h"
#include "log/context.h"

namespace zelvar::css::warnings {

struct at_token {
  css_lexer::token token;
  friend bool operator==(const at_token&, const at_token&) = default;
  friend auto operator<=>(const at_token&, const at_token&) = default;
};
struct after_token {
  css_lexer::token token;
  friend bool operator==(const after_token&, const after_token&) = default;
  friend auto operator<=>(const after_token&, const after_token&) = default;
};
struct after_string {
  std::string text;
  friend bool operator==(const after_string&, const after_string&) = default;
  friend auto operator<=>(const after_string&, const after_string&) = default;
};
struct after_combinator {
  selector::combinator combinator = selector::combinator::combinator_descendant;
  friend bool operator==(const after_combinator&, const after_combinator&) = default;
  friend auto operator<=>(const after_combinator&, const after_combinator&) = default;
};
struct no_location {
  friend bool operator==(const no_location&, const no_location&) = default;
  friend auto operator<=>(const no_location&, const no_location&) = default;
};
using warning_location = std::variant<at_token, after_token, after_string, after_combinator, no_location>;

// What a parse error was parsing.
namespace ctx {
struct selector {
  friend auto operator<=>(const selector&, const selector&) = default;
};
struct attribute_selector {
  friend auto operator<=>(const attribute_selector&, const attribute_selector&) = default;
};
struct pseudo_class {
  friend auto operator<=>(const pseudo_class&, const pseudo_class&) = default;
};
}  // namespace ctx
using warning_context = std::variant<ctx::selector, ctx::attribute_selector, ctx::pseudo_class>;

namespace msg {
struct undeclared_namespace {
  std::string prefix;
  friend auto operator<=>(const undeclared_namespace&, const undeclared_namespace&) = default;
};
struct parse_error {
  warning_context context;
  warning_location location;
  friend auto operator<=>(const parse_error&, const parse_error&) = default;
};
// `colon`: a pseudo-class function, written with its leading ":".
struct bad_argument {
  bool colon = true;
  std::string name;
  warning_location location;
  friend auto operator<=>(const bad_argument&, const bad_argument&) = default;
};
struct pseudo_element_in_sub_selector {
  std::string name;
  friend auto operator<=>(const pseudo_element_in_sub_selector&, const pseudo_element_in_sub_selector&) = default;
};
struct irregular_use_of_scope {
  friend auto operator<=>(const irregular_use_of_scope&, const irregular_use_of_scope&) = default;
};
struct missing_attribute {
  friend auto operator<=>(const missing_attribute&, const missing_attribute&) = default;
};
struct missing_argument {
  bool colon = true;
  std::string name;
  friend auto operator<=>(const missing_argument&, const missing_argument&) = default;
};
struct pseudo_element_not_last {
  std::string name;
  friend auto operator<=>(const pseudo_element_not_last&, const pseudo_element_not_last&) = default;
};
struct pseudo_element_missing_colon {
  std::string name;
  friend auto operator<=>(const pseudo_element_missing_colon&, const pseudo_element_missing_colon&) = default;
};
struct pseudo_class_extra_colon {
  std::string name;
  friend auto operator<=>(const pseudo_class_extra_colon&, const pseudo_class_extra_colon&) = default;
};
struct unknown_pseudo_class {
  std::string name;
  friend auto operator<=>(const unknown_pseudo_class&, const unknown_pseudo_class&) = default;
};
struct unknown_pseudo_class_func {
  std::string name;
  friend auto operator<=>(const unknown_pseudo_class_func&, const unknown_pseudo_class_func&) = default;
};
struct unknown_pseudo_element {
  std::string name;
  friend auto operator<=>(const unknown_pseudo_element&, const unknown_pseudo_element&) = default;
};
struct unsupported_attribute_flags {
  std::string flags;
  friend auto operator<=>(const unsupported_attribute_flags&, const unsupported_attribute_flags&) = default;
};
}  // namespace msg
using warning_message =
    std::variant<msg::undeclared_namespace, msg::parse_error, msg::bad_argument, msg::pseudo_element_in_sub_selector,
                 msg::irregular_use_of_scope, msg::missing_attribute, msg::missing_argument,
                 msg::pseudo_element_not_last, msg::pseudo_element_missing_colon, msg::pseudo_class_extra_colon,
                 msg::unknown_pseudo_class, msg::unknown_pseudo_class_func, msg::unknown_pseudo_element,
                 msg::unsupported_attribute_flags>;

struct warning {
  log::log_context warning_source;
  warning_message message;
  friend auto operator<=>(const warning&, const warning&) = default;
};

// " at 'x'", " after ','", ...; empty for no_location.
std::string location_to_string(const warning_location& location);
// The context's text followed by the location's.
std::string context_to_string(const warning_context& context, const warning_location& location);
// The text the log shows for the message.
std::string message_text(const warning_message& message);

}  // namespace zelvar::css::warnings
