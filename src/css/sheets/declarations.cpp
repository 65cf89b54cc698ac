// Declaration blocks: property, colon, value items of rule sets, style
// attributes, the program's at-rules and margin boxes.
#include <utility>

#include "css/props/propnames.h"
#include "css/select/parse_selector.h"
#include "css/sheets/sheet.h"
#include "css/syntax/parse_values.h"

namespace zelvar::css::parser {

using css_lexer::kind;
using css_lexer::token;
namespace msg = warnings::msg;

namespace {

void add(const info& in, css_lexer::lex_line line, warnings::warning_message m, warnings::warnings& warns) {
  warns.push_back(make_warning(in, line, std::move(m)));
}

// The message a value reader's problem becomes for a known property.
warnings::warning value_warning(const values_warning& w, const std::string& name) {
  if (auto x = std::get_if<values_parse_error>(&w))
    return {x->context, msg::parse_error{warnings::ctx::property_value{name}, x->location}};
  if (auto x = std::get_if<values_unsupported_function>(&w)) return {x->context, msg::unsupported_function{x->name}};
  if (auto x = std::get_if<values_bad_argument>(&w))
    return {x->context, msg::bad_argument{false, x->function, x->location}};
  const auto& x = std::get<values_bad_color>(w);
  return {x.context, msg::bad_color_hash{x.hash}};
}

}  // namespace

// Expects t to be the first token of the block. The helpers called here return the token they
// stopped at instead of passing over it, so the loop itself sees the "}" or the end of input, and
// returns the token after it.
css_lexer::token parse_declaration_block(const info& in, const stop_at& stop, css::index& index,
                                         declarations& decls, warnings::warnings& warns, position& pos,
                                         token t) {
  const bool brace = std::holds_alternative<stop_at_close_brace>(stop);
  for (;;) {
    // Without a brace-delimited block, as in a style attribute, a "}" does not end the list; it
    // falls to the default case and is reported as a stray token.
    if (t.kind == kind::eof || (t.kind == kind::close_brace && brace)) return next_nonspace_token(in, pos);
    switch (t.kind) {
      case kind::ident: {
        std::string name = std::move(t.text);
        t = parse_named_declaration(in, stop, index, decls, warns, pos, name);
        break;
      }
      case kind::star:
        // The star hack of old sheets hides the declaration from every
        // reader but one: drop it without a word.
        t = skip_to_stop_token(in, pos, stop);
        break;
      case kind::semicolon:
        t = next_nonspace_token(in, pos);
        break;
      default:
        add(in, pos.ln, msg::parse_error{warnings::ctx::declaration{}, warnings::at_token{t}}, warns);
        t = skip_declaration(in, pos, stop, t);
        break;
    }
  }
}

// The silent names are tested before the colon, so such a declaration gives neither a
// missing-colon nor an unknown-property warning.
css_lexer::token parse_named_declaration(const info& in, const stop_at& stop, css::index& index,
                                         declarations& decls, warnings::warnings& warns, position& pos,
                                         const std::string& name) {
  token c = next_nonspace_token(in, pos);
  if (warnings::is_silent_unknown_name(name)) return skip_declaration(in, pos, stop, c);
  if (c.kind == kind::colon) return parse_declaration(in, stop, index, decls, warns, pos, name);
  add(in, pos.ln, msg::missing_colon{name}, warns);
  return skip_declaration(in, pos, stop, c);
}

// Stores the declaration or drops it with at most one warning of its own, and in both cases
// returns the token that ended the value. The order of the checks decides which warning is given.
css_lexer::token parse_declaration(const info& in, const stop_at& stop, css::index& index, declarations& decls,
                                   warnings::warnings& warns, position& pos, const std::string& name) {
  const auto line = pos.ln;
  // Read without skipping space, because for a custom property the space matters: "--x: ;" is a
  // valid empty value, while "--x:;" is a missing one.
  token first = read_token(in, pos);
  const bool spaced = first.kind == kind::space;
  if (spaced) first = next_nonspace_token(in, pos);
  values_result r = parse_value_list_from(in, stop, values_context::toplevel, pos, std::move(first));
  const bool custom = name.starts_with("--");
  if (std::holds_alternative<values_warning_suppressed>(r.warning)) return std::move(r.stop);
  auto prop = propnames::string_to_prop_name(name);
  if (!std::holds_alternative<no_values_warning>(r.warning)) {
    // An unknown name outranks a problem in its value, which would be pointless to report for a
    // property that is dropped anyway.
    if (!prop) add(in, line, msg::unknown_property{name}, warns);
    else warns.push_back(value_warning(r.warning, name));
    return std::move(r.stop);
  }
  if (r.items.empty() && !(custom && spaced)) {
    add(in, line, msg::missing_value{name}, warns);
    return std::move(r.stop);
  }
  if (!prop) {
    add(in, line, msg::unknown_property{name}, warns);
    return std::move(r.stop);
  }
  value v = values_to_value(r.items);
  // Custom properties take nearly free-form values, and one with var() has its final form after
  // substitution, so neither can be checked for stray tokens here.
  if (!custom && !value_has_var(v)) {
    if (auto stray = find_stray_token(name, v)) {
      add(in, line, msg::parse_error{warnings::ctx::property_value{name}, warnings::at_token{*stray}}, warns);
      return std::move(r.stop);
    }
  }
  // The index advances just for stored declarations. If the first of three is dropped at index 5,
  // the other two get 5 and 6, and the caller's counter is left at 7 for the next block.
  decls.push_back(declaration{std::move(*prop), std::move(v), in.origin, r.important, index});
  ++index;
  return std::move(r.stop);
}

}  // namespace zelvar::css::parser
