// Style sheets: the start rules, imports, namespaces, the rule list with its
// at-rule dispatch, rule sets, and the style attribute entry point.
#include "css/sheets/sheet.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/keyword.h"
#include "css/select/parse_selector.h"
#include "css/sheets/conditional.h"
#include "xml/xmlname.h"

namespace zelvar::css::parser {

using css_lexer::kind;
using css_lexer::token;
namespace msg = warnings::msg;
namespace ctx = warnings::ctx;

env new_env(media::media_params media) {
  env e;
  e.media = std::move(media);
  return e;
}

// Callers pass `pos.ln`, the position reached after the last token read, so a warning belongs
// right after the read that revealed the problem.
void add_warning_at_line(const info& in, css_lexer::lex_line line, warnings::warning_message message, env& e) {
  e.warnings.push_back(make_warning(in, line, std::move(message)));
}

// Accepts both spellings: "zelvar-pdf" and "-zelvar-pdf" give "pdf", while "page" gives nullopt.
// The result is a view into the caller's text and must not outlive it.
std::optional<std::string_view> strip_vendor_prefix(std::string_view name) {
  if (name.starts_with("zelvar-")) return name.substr(7);
  if (name.starts_with("-zelvar-")) return name.substr(8);
  return std::nullopt;
}

// The comparison is case-sensitive. Besides the fixed names it reserves "CS" followed by digits
// alone, such as "CS0" or "CS12".
bool is_reserved_color_name(std::string_view name) {
  static constexpr std::array<std::string_view, 7> reserved = {
      "DefaultCMYK", "DefaultGray", "DefaultRGB", "DeviceCMYK", "DeviceGray", "DeviceRGB", "Pattern"};
  if (std::find(reserved.begin(), reserved.end(), name) != reserved.end()) return true;
  // The length test keeps plain "CS" out: all_of over no characters would be true.
  return name.size() > 2 && name.starts_with("CS") &&
         std::all_of(name.begin() + 2, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// ---- Recovery ----

css_lexer::token skip_rule_set(const info& in, const stop_at& stop, position& pos, token t) {
  // Runs to the end of the next `{...}` block and returns the token behind it. A `;` does not end
  // a rule set, so it is passed over. A closing bracket ends the skip if it is the one the context
  // waits for, and is then returned unconsumed; any other stray one is passed over.
  for (;;) {
    switch (t.kind) {
      case kind::eof:
        return t;
      case kind::open_brace:
        skip_to_close(in, pos, kind::close_brace);
        return next_nonspace_token(in, pos);
      case kind::close_square:
        if (std::holds_alternative<stop_at_close_sqbracket>(stop)) return t;
        break;
      case kind::close_brace:
        if (std::holds_alternative<stop_at_close_brace>(stop)) return t;
        break;
      case kind::close_paren:
        if (std::holds_alternative<stop_at_close_paren>(stop)) return t;
        break;
      default:
        // A bracketed group is skipped whole, so a `{` or a closing bracket inside it is not taken
        // for one at this level.
        skip_block_if_open(in, pos, t);
        break;
    }
    t = read_token(in, pos);
  }
}

css_lexer::token bad_function_argument(const info& in, const stop_at& stop, env& e, position& pos, bool colon,
                                       std::string_view name, token t) {
  // A `)` here means that the argument is missing and the function is already closed. Looking for
  // another `)` would run on into the rest of the sheet.
  if (t.kind == kind::close_paren) {
    add_warning_at_line(in, pos.ln, msg::missing_argument{colon, std::string(name)}, e);
  } else {
    add_warning_at_line(in, pos.ln, msg::bad_argument{colon, std::string(name), warnings::at_token{t}}, e);
    // If the wrong token opens a group, that group goes first; otherwise its own `)` would be
    // taken for the end of the function.
    skip_block_if_open(in, pos, t);
    skip_to_close(in, pos, kind::close_paren);
  }
  return skip_at_rule(in, pos, stop, next_nonspace_token(in, pos));
}

css_lexer::token at_rule_parse_error(const info& in, const stop_at& stop, env& e, position& pos,
                                     std::string_view name, token t) {
  add_warning_at_line(in, pos.ln, msg::parse_error{ctx::at_rule{std::string(name)}, warnings::at_token{t}}, e);
  return skip_at_rule(in, pos, stop, std::move(t));
}

namespace {

// True when the token is the closing bracket that the enclosing construct waits for. With
// stop_at_eof no bracket qualifies.
bool closes_context(const token& t, const stop_at& stop) {
  return (t.kind == kind::close_square && std::holds_alternative<stop_at_close_sqbracket>(stop)) ||
         (t.kind == kind::close_brace && std::holds_alternative<stop_at_close_brace>(stop)) ||
         (t.kind == kind::close_paren && std::holds_alternative<stop_at_close_paren>(stop));
}

// The flag says whether the name needs the program's prefix. `@zelvar-pdf` finds its entry and
// `@pdf` does not; for "page" it is the other way round, and `@zelvar-page` counts as unknown.
constexpr std::array<at_rule_entry, 7> at_rules = {{
    {"page", false, parse_page_rule},
    {"media", false, media::query::parse_media_rule},
    {"supports", false, condition::supports::parse_supports_rule},
    {"font-face", false, parse_font_face_rule},
    {"color", true, parse_color_rule},
    {"pdf", true, parse_pdf_rule},
    {"quirks", true, parse_quirks_rule},
}};

// ---- Rule sets ----

void add_rules(const selector::selectors& sels, const declarations& decls, env& e) {
  // Sorted once and shared by all selectors of the list.
  const declarations sorted = sort_declarations(decls);
  for (const auto& s : sels) selector::add_rule(s, sorted, e.rules);
}

css_lexer::token parse_rule_set(const info& in, const stop_at& stop, env& e, position& pos, token t) {
  // Starts as an empty, warning-free result holding `t`. The selector parser is not called when
  // there is nothing for it to read, and the checks below then treat both cases alike.
  selector_list_result sl{sw::no_selector_warning{}, {}, t};
  if (!(t.kind == kind::eof || t.kind == kind::open_brace || closes_context(t, stop)))
    sl = parse_selector_list(in, stop, std::move(t), pos);
  if (auto w = std::get_if<sw::selector_warning>(&sl.warning)) {
    e.warnings.push_back(w->warning);
    return skip_rule_set(in, stop, pos, std::move(sl.next));
  }
  // A suppressed warning still drops the whole rule set; it is just not reported.
  if (std::holds_alternative<sw::selector_warning_suppressed>(sl.warning))
    return skip_rule_set(in, stop, pos, std::move(sl.next));
  if (sl.next.kind == kind::open_brace) {
    // A block without selectors, as in `{ color: red }`, is skipped to its matching brace so that
    // parsing resumes with the next rule.
    if (sl.list.empty()) {
      add_warning_at_line(in, pos.ln, msg::missing_selectors{}, e);
      skip_to_close(in, pos, kind::close_brace);
      return next_nonspace_token(in, pos);
    }
    declarations decls;
    // The block ends at its own `}` whatever the outer stop is. The index in the environment is
    // passed on directly, so numbering runs on from one rule set to the next.
    token next = parse_declaration_block(in, stop_at_close_brace{in_block_type::in_decl_block}, e.index, decls,
                                         e.warnings, pos, next_nonspace_token(in, pos));
    // A rule set whose block yields no declarations, such as `a {}`, adds no rule.
    if (!decls.empty()) add_rules(sl.list, decls, e);
    return next;
  }
  add_warning_at_line(in, pos.ln, msg::missing_declarations{}, e);
  return skip_rule_set(in, stop, pos, std::move(sl.next));
}

// ---- Start rules and namespaces ----

css_lexer::token parse_charset_rule(const info& in, env& e, position& pos) {
  // The rule is checked for its form and the string is then dropped, as the text is already
  // decoded here. The stop is the end of input because parse_sheet calls this at the top level
  // alone.
  const stop_at stop = stop_at_eof{};
  token t = next_nonspace_token(in, pos);
  if (t.kind != kind::string) return at_rule_parse_error(in, stop, e, pos, "charset", std::move(t));
  t = next_nonspace_token(in, pos);
  if (t.kind != kind::semicolon) return at_rule_parse_error(in, stop, e, pos, "charset", std::move(t));
  return next_nonspace_token(in, pos);
}

// The URI of url("...") in an @import or @namespace prelude; the token
// after the rule when the argument is wrong.
std::variant<std::string, token> url_function_argument(const info& in, const stop_at& stop, env& e,
                                                       position& pos) {
  token t = next_nonspace_token(in, pos);
  if (t.kind != kind::string) return bad_function_argument(in, stop, e, pos, false, "url", std::move(t));
  std::string text = std::move(t.text);
  t = next_nonspace_token(in, pos);
  if (t.kind != kind::close_paren) return bad_function_argument(in, stop, e, pos, false, "url", std::move(t));
  return text;
}

// Records the target and loads nothing: parse_sheet loads the list after the leading rules are
// read. A target is recorded if both its supports condition and its media queries hold, and is
// resolved against the base of this sheet.
css_lexer::token parse_import_rule(const info& in, env& e, position& pos,
                                   std::vector<resource::locator::locator>& imports) {
  const stop_at stop = stop_at_eof{};
  token t = next_nonspace_token(in, pos);
  std::string target;
  if (t.kind == kind::string || t.kind == kind::url) {
    target = std::move(t.text);
  } else if (t.kind == kind::function && t.text == "url") {
    auto arg = url_function_argument(in, stop, e, pos);
    // A token in place of a string means that the error has been reported and the rule skipped, so
    // it is returned as it is.
    if (auto next = std::get_if<token>(&arg)) return std::move(*next);
    target = std::move(std::get<std::string>(arg));
  } else if (t.kind == kind::bad_url) {
    add_warning_at_line(in, pos.ln, msg::bad_url_token{ctx::at_rule{"import"}}, e);
    return skip_at_rule(in, pos, stop, std::move(t));
  } else {
    return at_rule_parse_error(in, stop, e, pos, "import", std::move(t));
  }
  auto c = condition::supports::parse_import_conditions(in, stop, e, pos, next_nonspace_token(in, pos));
  if (c.next.kind != kind::semicolon && c.next.kind != kind::eof)
    return at_rule_parse_error(in, stop, e, pos, "import", std::move(c.next));
  // Both are evaluated, so both report their warnings.
  const bool supported = supports::evaluate_condition(c.condition, e.warnings) == supports::is_supported::is_supported;
  const bool media_matches = media::evaluate_media_queries(in.source_file, e.media, c.queries, e.warnings);
  if (supported && media_matches) imports.push_back(resource::locator::resolve(in.base, target));
  // The end of input may stand in for the `;`. That token goes back as it is, without reading past
  // the end.
  if (c.next.kind == kind::eof) return c.next;
  return next_nonspace_token(in, pos);
}

// An empty `binding` means that the rule failed and has been skipped. A binding with an empty
// prefix declares the default namespace.
struct namespace_result {
  token next;
  std::optional<std::pair<std::optional<std::string>, std::string>> binding;  // prefix, URI
};

namespace_result parse_namespace_rule(const info& in, env& e, position& pos) {
  const stop_at stop = stop_at_eof{};
  token t = next_nonspace_token(in, pos);
  std::optional<std::string> prefix;
  if (t.kind == kind::ident) {
    // Prefixes are kept in lower case, so `@namespace SVG ...` is filed under "svg".
    prefix = keyword::ascii_lower(t.text);
    t = next_nonspace_token(in, pos);
  }
  std::string uri;
  if (t.kind == kind::string || t.kind == kind::url) {
    uri = std::move(t.text);
  } else if (t.kind == kind::function && t.text == "url") {
    auto arg = url_function_argument(in, stop, e, pos);
    if (auto next = std::get_if<token>(&arg)) return {std::move(*next), std::nullopt};
    uri = std::move(std::get<std::string>(arg));
  } else {
    return {at_rule_parse_error(in, stop, e, pos, "namespace", std::move(t)), std::nullopt};
  }
  t = next_nonspace_token(in, pos);
  if (t.kind != kind::semicolon) return {at_rule_parse_error(in, stop, e, pos, "namespace", std::move(t)), std::nullopt};
  return {next_nonspace_token(in, pos), std::pair{std::move(prefix), std::move(uri)}};
}

bool is_at(const token& t, std::string_view name) { return t.kind == kind::at && t.text == name; }

// CSS text cannot hold U+0000, and the tokeniser ends its input at a NUL
// byte; a decoded sheet reads each one as U+FFFD instead of ending there.
std::string without_nul(std::string_view text) {
  std::string out;
  // A replacement takes three bytes for one, so each NUL adds two; the 8 spare bytes cover four of
  // them before the string has to grow.
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\0') out += "\xEF\xBF\xBD";
    else out += c;
  }
  return out;
}

}  // namespace

// The span refers to a constant table with static lifetime, so callers may keep it.
std::span<const at_rule_entry> at_rule_table() { return at_rules; }

// Tries the table in order and passes the handler the name as written, prefix included. @charset,
// @import and @namespace are not in it: parse_sheet takes them at the start of a sheet, and one
// that comes later is skipped here as an unknown rule.
css_lexer::token parse_at_rule(const info& in, const stop_at& stop, env& e, position& pos, std::string_view name) {
  const auto rest = strip_vendor_prefix(name);
  for (const at_rule_entry& entry : at_rules) {
    if (entry.program_prefix ? (rest && *rest == entry.name) : name == entry.name)
      return entry.handler(in, stop, e, pos, name);
  }
  // An unknown name with the program's own prefix is always reported, even if the list of silent
  // names would cover it.
  if (rest || !warnings::is_silent_at_rule(name))
    add_warning_at_line(in, pos.ln, msg::unknown_at_rule{std::string(name)}, e);
  return skip_at_rule(in, pos, stop, next_nonspace_token(in, pos));
}

css_lexer::token parse_statement(const info& in, top_level_flag flag, const stop_at& stop, env& e, position& pos,
                                 token t) {
  // The comment marks `<!--` and `-->` are ignored between top-level statements; in a nested list
  // they reach the rule set parser.
  if (flag == top_level_flag::is_top_level && (t.kind == kind::cdo || t.kind == kind::cdc))
    return next_nonspace_token(in, pos);
  if (t.kind == kind::at) {
    const std::string name = std::move(t.text);
    return parse_at_rule(in, stop, e, pos, name);
  }
  return parse_rule_set(in, stop, e, pos, std::move(t));
}

css_lexer::token parse_rule_list(const info& in, top_level_flag flag, const stop_at& stop, env& e, position& pos,
                                 token t) {
  const bool brace = std::holds_alternative<stop_at_close_brace>(stop);
  // Each statement returns the first token after itself, which starts the next one. The closing
  // `}` is left for the caller, and in a list that does not stop at a brace it goes to the
  // statement parser like any other token.
  while (!(t.kind == kind::eof || (t.kind == kind::close_brace && brace)))
    t = parse_statement(in, flag, stop, e, pos, std::move(t));
  return t;
}

// Reads the leading rules, loads the imports, reads the namespaces and then the rules. Imported
// sheets write to the same environment before this sheet's own rules, so theirs come earlier in
// source order. `t` holds this sheet's next token throughout; an imported sheet has its own
// position and does not disturb it.
void parse_sheet(const sheet_loader& sl, css::origin origin, const import_chain& chain,
                 const resource::locator::locator& base, const log::source_file& source_file,
                 std::string_view raw_text, env& e) {
  // Holds the replaced text when there is a NUL. `text` may point into it, so it has to live until
  // the last token is read.
  std::string owned;
  if (std::memchr(raw_text.data(), 0, raw_text.size())) owned = without_nul(raw_text);
  const std::string_view text = owned.empty() ? raw_text : std::string_view(owned);
  info in = make_info(origin, base, source_file, text);
  position pos = start_position(1, sheet_buffer_hint);
  token t = next_nonspace_token(in, pos);

  std::vector<resource::locator::locator> imports;
  while (is_at(t, "charset") || is_at(t, "import"))
    t = t.text == "charset" ? parse_charset_rule(in, e, pos) : parse_import_rule(in, e, pos, imports);

  for (const auto& loc : imports) {
    const auto& url = resource::locator::url(loc);
    // The chain holds the sheets that led here, so a sheet that imports itself, directly or
    // through others, is passed over without a warning. Two sibling imports of one sheet are not a
    // cycle, and both are loaded.
    if (std::find(chain.begin(), chain.end(), url) != chain.end()) continue;
    // Depth alone does not bound the work: if each sheet imports two others, three levels already
    // make 2 + 4 + 8 = 14 loads. The second limit therefore counts across the whole environment.
    if (chain.size() >= max_import_depth || e.imported_sheets >= max_imported_sheets) {
      e.warnings.push_back(warnings::warning{
          log::file{source_file},
          msg::resource_error{"not loading style sheet `" + resource::locator::display_string(loc) +
                              "`: too many nested or repeated imports"}});
      continue;
    }
    // Counted before the load, so the nested sheet already sees the new total.
    ++e.imported_sheets;
    // A copy for each import, so that siblings do not appear as ancestors of one another.
    import_chain inner = chain;
    inner.push_back(url);
    parse_sheet_with_imports(sl, origin, inner, loc, e);
  }

  // Namespaces start afresh in each sheet and do not pass to or from imported ones. If a prefix is
  // declared twice, the later declaration wins.
  parser::namespaces ns = default_namespaces();
  while (is_at(t, "namespace")) {
    auto r = parse_namespace_rule(in, e, pos);
    t = std::move(r.next);
    if (!r.binding) continue;
    const selector::namespace_ value = selector::ns::xmlns{xmlname::uri_to_xmlns(r.binding->second)};
    if (r.binding->first) ns.ns_prefix_map[*r.binding->first] = value;
    else ns.ns_default = value;
  }
  // Must come before the rule list, whose selectors are parsed with the prefixes held in `in`.
  in.namespaces = std::move(ns);
  parse_rule_list(in, top_level_flag::is_top_level, stop_at_eof{}, e, pos, std::move(t));
}

// Parses bare declarations without a surrounding block, so the text ends at the end of input and
// not at a `}`. Numbering starts at 0 for each attribute. The list is returned as parsed: the
// sorting that add_rules does for rule sets does not happen here.
declarations parse_style_attribute(css::origin origin, const resource::locator::locator& base,
                                   std::string_view text, warnings::warnings& warns) {
  const info in = make_info(origin, base,
                            log::filename_tag{resource::locator::url_display_string(resource::locator::url(base)),
                                              "[style]"},
                            text);
  position pos = start_position(1, string_buffer_hint);
  css::index index = 0;
  declarations decls;
  parse_declaration_block(in, stop_at_eof{}, index, decls, warns, pos, next_nonspace_token(in, pos));
  return decls;
}

}  // namespace zelvar::css::parser
