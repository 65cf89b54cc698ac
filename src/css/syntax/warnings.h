#pragma once
// CSS warnings: where in the input a problem was noticed, what it was, and
// the log context it is reported under. Warnings are plain values; parsers
// return them and never log. A list of warnings is kept in the order the
// warnings arose: a new warning is appended (a group that its producer lists
// newest first is appended in reverse), so that filing a warning costs the
// same however many came before it.
//
// The report writes one log line per warning, except that the names of
// features recognised but not supported (properties, a few media features,
// functions, attribute flags) are gathered into one summary line per file
// and kind. Three log verbosity options silence unknown names, the
// summaries, and every other kind.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "css/syntax/css_lexer.h"
#include "css/syntax/prop_name.h"
#include "css/syntax/selector.h"
#include "log/context.h"

namespace zelvar::log {
struct log;
}

namespace zelvar::css::warnings {

#define ZELVAR_WARNING_CMP(T)                          \
  friend bool operator==(const T&, const T&) = default; \
  friend auto operator<=>(const T&, const T&) = default;

struct at_token {
  css_lexer::token token;
  ZELVAR_WARNING_CMP(at_token)
};
struct after_token {
  css_lexer::token token;
  ZELVAR_WARNING_CMP(after_token)
};
struct after_string {
  std::string text;
  ZELVAR_WARNING_CMP(after_string)
};
struct after_combinator {
  selector::combinator combinator = selector::combinator::combinator_descendant;
  ZELVAR_WARNING_CMP(after_combinator)
};
struct no_location {
  ZELVAR_WARNING_CMP(no_location)
};
using warning_location = std::variant<at_token, after_token, after_string, after_combinator, no_location>;

// What a parse error was parsing.
namespace ctx {
struct at_rule {
  std::string name;
  ZELVAR_WARNING_CMP(at_rule)
};
struct selector {
  ZELVAR_WARNING_CMP(selector)
};
struct attribute_selector {
  ZELVAR_WARNING_CMP(attribute_selector)
};
struct pseudo_class {
  ZELVAR_WARNING_CMP(pseudo_class)
};
struct declaration {
  ZELVAR_WARNING_CMP(declaration)
};
struct property {
  std::string name;
  ZELVAR_WARNING_CMP(property)
};
struct property_value {
  std::string name;
  ZELVAR_WARNING_CMP(property_value)
};
struct condition {
  ZELVAR_WARNING_CMP(condition)
};
struct media_query {
  ZELVAR_WARNING_CMP(media_query)
};
struct media_feature {
  std::string name;
  ZELVAR_WARNING_CMP(media_feature)
};
struct page_selector {
  ZELVAR_WARNING_CMP(page_selector)
};
struct page_region {
  std::string name;
  ZELVAR_WARNING_CMP(page_region)
};
struct page_declaration {
  ZELVAR_WARNING_CMP(page_declaration)
};
}  // namespace ctx
using warning_context =
    std::variant<ctx::at_rule, ctx::selector, ctx::attribute_selector, ctx::pseudo_class, ctx::declaration,
                 ctx::property, ctx::property_value, ctx::condition, ctx::media_query, ctx::media_feature,
                 ctx::page_selector, ctx::page_region, ctx::page_declaration>;

// The kinds of warning, in their order of comparison. `colon` marks a
// pseudo-class or page-class function, written with its leading ":".
namespace msg {
struct unexpected_mime_type {
  std::string mime_type;
  ZELVAR_WARNING_CMP(unexpected_mime_type)
};
struct unexpected_charset {
  std::string charset;
  ZELVAR_WARNING_CMP(unexpected_charset)
};
struct undeclared_namespace {
  std::string prefix;
  ZELVAR_WARNING_CMP(undeclared_namespace)
};
struct parse_error {
  warning_context context;
  warning_location location;
  ZELVAR_WARNING_CMP(parse_error)
};
struct bad_argument {
  bool colon = true;
  std::string name;
  warning_location location;
  ZELVAR_WARNING_CMP(bad_argument)
};
struct pseudo_element_in_sub_selector {
  std::string name;
  ZELVAR_WARNING_CMP(pseudo_element_in_sub_selector)
};
struct irregular_use_of_scope {
  ZELVAR_WARNING_CMP(irregular_use_of_scope)
};
struct missing_selectors {
  ZELVAR_WARNING_CMP(missing_selectors)
};
struct missing_declarations {
  ZELVAR_WARNING_CMP(missing_declarations)
};
struct missing_conditional_block {
  std::string at_rule;
  ZELVAR_WARNING_CMP(missing_conditional_block)
};
struct missing_page_declarations {
  ZELVAR_WARNING_CMP(missing_page_declarations)
};
struct missing_region_declarations {
  std::string region;
  ZELVAR_WARNING_CMP(missing_region_declarations)
};
struct missing_at_rule_declarations {
  std::string at_rule;
  ZELVAR_WARNING_CMP(missing_at_rule_declarations)
};
struct missing_color_name {
  ZELVAR_WARNING_CMP(missing_color_name)
};
struct bad_color_name {
  std::string name;
  ZELVAR_WARNING_CMP(bad_color_name)
};
struct missing_property {
  std::string at_rule;
  propnames::prop_name prop = propnames::prop_custom;
  ZELVAR_WARNING_CMP(missing_property)
};
struct missing_attribute {
  ZELVAR_WARNING_CMP(missing_attribute)
};
struct missing_colon {
  std::string property;
  ZELVAR_WARNING_CMP(missing_colon)
};
struct missing_value {
  std::string property;
  ZELVAR_WARNING_CMP(missing_value)
};
struct missing_argument {
  bool colon = true;
  std::string name;
  ZELVAR_WARNING_CMP(missing_argument)
};
struct missing_supports_condition {
  ZELVAR_WARNING_CMP(missing_supports_condition)
};
struct missing_media_condition {
  ZELVAR_WARNING_CMP(missing_media_condition)
};
struct missing_media_value {
  std::string feature;
  ZELVAR_WARNING_CMP(missing_media_value)
};
struct invalid_media_type {
  std::string media_type;
  ZELVAR_WARNING_CMP(invalid_media_type)
};
struct conflicting_media_bounds {
  std::string feature;
  ZELVAR_WARNING_CMP(conflicting_media_bounds)
};
struct discrete_feature_in_range_context {
  std::string feature;
  ZELVAR_WARNING_CMP(discrete_feature_in_range_context)
};
struct bad_media_feature_prefix {
  std::string feature;
  ZELVAR_WARNING_CMP(bad_media_feature_prefix)
};
struct bad_media_feature_value {
  std::string feature;
  ZELVAR_WARNING_CMP(bad_media_feature_value)
};
struct version_number_range {
  std::int64_t version = 0;
  ZELVAR_WARNING_CMP(version_number_range)
};
struct version_number_non_date {
  std::int64_t version = 0;
  ZELVAR_WARNING_CMP(version_number_non_date)
};
struct invalid_ratio {
  ZELVAR_WARNING_CMP(invalid_ratio)
};
struct bad_color_hash {
  std::string hash;
  ZELVAR_WARNING_CMP(bad_color_hash)
};
struct bad_color_value {
  ZELVAR_WARNING_CMP(bad_color_value)
};
struct bad_url_token {
  warning_context context;
  ZELVAR_WARNING_CMP(bad_url_token)
};
struct double_negation {
  ZELVAR_WARNING_CMP(double_negation)
};
struct pseudo_element_not_last {
  std::string name;
  ZELVAR_WARNING_CMP(pseudo_element_not_last)
};
struct pseudo_element_missing_colon {
  std::string name;
  ZELVAR_WARNING_CMP(pseudo_element_missing_colon)
};
struct pseudo_class_extra_colon {
  std::string name;
  ZELVAR_WARNING_CMP(pseudo_class_extra_colon)
};
struct unknown_at_rule {
  std::string name;
  ZELVAR_WARNING_CMP(unknown_at_rule)
};
struct unknown_media_feature {
  std::string name;
  ZELVAR_WARNING_CMP(unknown_media_feature)
};
struct unknown_page_class {
  std::string name;
  ZELVAR_WARNING_CMP(unknown_page_class)
};
struct unknown_page_class_func {
  std::string name;
  ZELVAR_WARNING_CMP(unknown_page_class_func)
};
struct unknown_page_region {
  std::string name;
  ZELVAR_WARNING_CMP(unknown_page_region)
};
struct unknown_pseudo_class {
  std::string name;
  ZELVAR_WARNING_CMP(unknown_pseudo_class)
};
struct unknown_pseudo_class_func {
  std::string name;
  ZELVAR_WARNING_CMP(unknown_pseudo_class_func)
};
struct unknown_pseudo_element {
  std::string name;
  ZELVAR_WARNING_CMP(unknown_pseudo_element)
};
struct unknown_property {
  std::string name;
  ZELVAR_WARNING_CMP(unknown_property)
};
struct unknown_quirks {
  std::vector<std::string> names;
  ZELVAR_WARNING_CMP(unknown_quirks)
};
struct unsupported_attribute_flags {
  std::string flags;
  ZELVAR_WARNING_CMP(unsupported_attribute_flags)
};
struct unsupported_function {
  std::string name;
  ZELVAR_WARNING_CMP(unsupported_function)
};
struct resource_error {
  std::string text;
  ZELVAR_WARNING_CMP(resource_error)
};
}  // namespace msg
using warning_message = std::variant<msg::unexpected_mime_type, msg::unexpected_charset, msg::undeclared_namespace, msg::parse_error, msg::bad_argument, msg::pseudo_element_in_sub_selector, msg::irregular_use_of_scope, msg::missing_selectors, msg::missing_declarations, msg::missing_conditional_block, msg::missing_page_declarations, msg::missing_region_declarations, msg::missing_at_rule_declarations, msg::missing_color_name, msg::bad_color_name, msg::missing_property, msg::missing_attribute, msg::missing_colon, msg::missing_value, msg::missing_argument, msg::missing_supports_condition, msg::missing_media_condition, msg::missing_media_value, msg::invalid_media_type, msg::conflicting_media_bounds, msg::discrete_feature_in_range_context, msg::bad_media_feature_prefix, msg::bad_media_feature_value, msg::version_number_range, msg::version_number_non_date, msg::invalid_ratio, msg::bad_color_hash, msg::bad_color_value, msg::bad_url_token, msg::double_negation, msg::pseudo_element_not_last, msg::pseudo_element_missing_colon, msg::pseudo_class_extra_colon, msg::unknown_at_rule, msg::unknown_media_feature, msg::unknown_page_class, msg::unknown_page_class_func, msg::unknown_page_region, msg::unknown_pseudo_class, msg::unknown_pseudo_class_func, msg::unknown_pseudo_element, msg::unknown_property, msg::unknown_quirks, msg::unsupported_attribute_flags, msg::unsupported_function, msg::resource_error>;

struct warning {
  log::log_context warning_source;
  warning_message message;
  ZELVAR_WARNING_CMP(warning)
};
#undef ZELVAR_WARNING_CMP

// In the order they arose.
using warnings = std::vector<warning>;

// " at 'x'", " after ','", ...; empty for no_location.
std::string location_to_string(const warning_location& location);
// The context's text followed by the location's.
std::string context_to_string(const warning_context& context, const warning_location& location);
// The text the log shows for the message.
std::string message_text(const warning_message& message);

// Writes every warning of the list at level warning, in the order they
// arose, then the summaries of unsupported features per file.
void report_warnings(const log::log& g, const warnings& list);
// One summary line: "unsupported <kind>: " and the sorted, distinct names
// each followed by the suffix, under the file's name.
void report_unsupported(const log::log& g, std::string_view kind, std::string_view suffix,
                        const std::string& file, std::vector<std::string> names);

// An unknown at-rule skipped without a warning: vendor rules and keyframes.
bool is_silent_at_rule(std::string_view name);
// A declaration skipped without a warning before its name is looked up:
// hacks, vendor names, ignored properties and office-suite names.
bool is_silent_unknown_name(std::string_view name);

}  // namespace zelvar::css::warnings
