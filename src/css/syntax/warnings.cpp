#include "css/syntax/warnings.h"

#include <type_traits>

namespace zelvar::css::warnings {
namespace {

std::string_view combinator_word(selector::combinator c) {
  switch (c) {
    case selector::combinator::combinator_descendant: return "descendant";
    case selector::combinator::combinator_child: return "child";
    case selector::combinator::combinator_next_direct_sibling: return "next-sibling";
    case selector::combinator::combinator_next_indirect_sibling: return "following-sibling";
  }
  return "descendant";
}

std::string context_word(const warning_context& context) {
  if (std::holds_alternative<ctx::selector>(context)) return "selector";
  if (std::holds_alternative<ctx::attribute_selector>(context)) return "attribute selector";
  return "pseudo class";
}

std::string escaped(std::string_view name) {
  std::string out;
  css_lexer::escape_name(out, name);
  return out;
}

bool is_closing(const css_lexer::token& t) {
  return t.kind == css_lexer::kind::close_square || t.kind == css_lexer::kind::close_brace ||
         t.kind == css_lexer::kind::close_paren;
}

}  // namespace

std::string location_to_string(const warning_location& location) {
  return std::visit(
      [](const auto& l) -> std::string {
        using T = std::decay_t<decltype(l)>;
        if constexpr (std::is_same_v<T, at_token>) {
          return " at " + css_lexer::token_to_string(l.token);
        } else if constexpr (std::is_same_v<T, after_token>) {
          return " after " + css_lexer::token_to_string(l.token);
        } else if constexpr (std::is_same_v<T, after_string>) {
          return " after '" + l.text + "'";
        } else if constexpr (std::is_same_v<T, after_combinator>) {
          return " after " + std::string(combinator_word(l.combinator)) + " combinator";
        } else {
          return "";
        }
      },
      location);
}

std::string context_to_string(const warning_context& context, const warning_location& location) {
  return context_word(context) + location_to_string(location);
}

std::string message_text(const warning_message& message) {
  return std::visit(
      [](const auto& m) -> std::string {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, msg::undeclared_namespace>) {
          return "namespace prefix '" + m.prefix + "' has not been declared";
        } else if constexpr (std::is_same_v<T, msg::parse_error>) {
          if (auto at = std::get_if<at_token>(&m.location); at && is_closing(at->token))
            return "unmatched " + css_lexer::token_to_string(at->token) + " in " +
                   context_to_string(m.context, no_location{});
          return "parse error in " + context_to_string(m.context, m.location);
        } else if constexpr (std::is_same_v<T, msg::bad_argument>) {
          return "bad argument to '" + std::string(m.colon ? ":" : "") + escaped(m.name) + "()'" +
                 location_to_string(m.location);
        } else if constexpr (std::is_same_v<T, msg::pseudo_element_in_sub_selector>) {
          return "argument to ':" + m.name + "()' contains pseudo-element";
        } else if constexpr (std::is_same_v<T, msg::irregular_use_of_scope>) {
          return "irregular use of ':scope' pseudo-class";
        } else if constexpr (std::is_same_v<T, msg::missing_attribute>) {
          return "missing attribute in attribute selector";
        } else if constexpr (std::is_same_v<T, msg::missing_argument>) {
          return "missing argument to '" + std::string(m.colon ? ":" : "") + m.name + "()'";
        } else if constexpr (std::is_same_v<T, msg::pseudo_element_not_last>) {
          return "pseudo-element '::" + escaped(m.name) + "' not at end of selector";
        } else if constexpr (std::is_same_v<T, msg::pseudo_element_missing_colon>) {
          return "missing ':' for pseudo-element '::" + escaped(m.name) + "'";
        } else if constexpr (std::is_same_v<T, msg::pseudo_class_extra_colon>) {
          return "extra ':' for pseudo-class ':" + escaped(m.name) + "'";
        } else if constexpr (std::is_same_v<T, msg::unknown_pseudo_class>) {
          return "unknown pseudo-class ':" + escaped(m.name) + "'";
        } else if constexpr (std::is_same_v<T, msg::unknown_pseudo_class_func>) {
          return "unknown pseudo-class ':" + escaped(m.name) + "()'";
        } else if constexpr (std::is_same_v<T, msg::unknown_pseudo_element>) {
          return "unknown pseudo-element '::" + escaped(m.name) + "'";
        } else {
          return "unsupported attribute flags '" + escaped(m.flags) + "'";
        }
      },
      message);
}

}  // namespace zelvar::css::warnings
