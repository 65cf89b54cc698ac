// The program's own at-rules (@zelvar-color, @zelvar-pdf, @zelvar-quirks)
// and @font-face.
#include <algorithm>

#include "base/keyword.h"
#include "css/select/parse_selector.h"
#include "css/sheets/sheet.h"
#include "css/syntax/compute_vals.h"

namespace zelvar::css::parser {

using css_lexer::kind;
using css_lexer::token;
namespace msg = warnings::msg;
namespace ctx = warnings::ctx;

namespace {

// The warning for a rule without its block, then the rest skipped.
token report_missing_block(const info& in, const stop_at& stop, std::string_view name, env& e, position& pos,
                           token t) {
  // A "}" ends this rule just when the enclosing list itself stops at "}". Inside @media,
  // "@font-face }" is therefore a missing block, while at the top level the same brace is an
  // unexpected token and gets the parse error.
  const bool closes = t.kind == kind::close_brace && std::holds_alternative<stop_at_close_brace>(stop);
  if (t.kind == kind::semicolon || closes)
    add_warning_at_line(in, pos.ln, msg::missing_at_rule_declarations{std::string(name)}, e);
  else
    add_warning_at_line(in, pos.ln, msg::parse_error{ctx::at_rule{std::string(name)}, warnings::at_token{t}}, e);
  return skip_at_rule(in, pos, stop, std::move(t));
}

// The block after its "{": declarations in source order and the token
// after its "}".
token read_block(const info& in, env& e, position& pos, declarations& decls) {
  // Passing e.index by reference lets these declarations take numbers from the same counter as the
  // rest of the sheet, so source order stays comparable across blocks.
  return parse_declaration_block(in, stop_at_close_brace{in_block_type::in_decl_block}, e.index, decls, e.warnings,
                                 pos, next_nonspace_token(in, pos));
}

// A usable alternate colour: an rgb or cmyk colour, specified or computed.
bool is_alternate_kind(const color::spec_color& c) {
  // A computed colour wraps a second variant, so its kind has to be looked up one level further
  // in.
  if (auto comp = std::get_if<color::spec::computed>(&c.v))
    return std::holds_alternative<color::computed::rgb>(comp->value.v) ||
           std::holds_alternative<color::computed::cmyk>(comp->value.v);
  return std::holds_alternative<color::spec::rgb>(c.v) || std::holds_alternative<color::spec::cmyk>(c.v);
}

// Expects the ";" to have been consumed already, and reads the token after it for the caller's
// rule list.
token finish_quirks(const info& in, env& e, position& pos, quirks::quirks set) {
  e.quirks = std::move(set);
  return next_nonspace_token(in, pos);
}

// Collects into a local set and assigns e.quirks at the very end, so a syntax error anywhere in
// the list leaves the earlier quirks in force. With "foo, bar;" where neither name is known, the
// set installed is empty and the warning lists bar, then foo. A trailing comma, as in "foo,;", is
// a syntax error because an identifier must follow.
token parse_quirk_list(const info& in, const stop_at& stop, env& e, position& pos, std::string name) {
  quirks::quirks known;
  std::vector<std::string> unknown;  // newest first
  for (;;) {
    // The else branch moves name away; the comma branch below assigns it afresh before the loop
    // comes back here.
    if (auto q = quirks::quirk_from_name(name)) known.insert(*q);
    else unknown.insert(unknown.begin(), std::move(name));
    token t = next_nonspace_token(in, pos);
    if (t.kind == kind::comma) {
      token n = next_nonspace_token(in, pos);
      if (n.kind != kind::ident) return at_rule_parse_error(in, stop, e, pos, "zelvar-quirks", std::move(n));
      name = keyword::ascii_lower(n.text);
    } else if (t.kind == kind::eof || t.kind == kind::semicolon) {
      // Unknown names cost a warning but do not void the rule: the known ones beside them still
      // take effect.
      if (!unknown.empty()) add_warning_at_line(in, pos.ln, msg::unknown_quirks{std::move(unknown)}, e);
      if (t.kind == kind::eof) {
        e.quirks = std::move(known);
        return t;
      }
      return finish_quirks(in, e, pos, std::move(known));
    } else {
      return at_rule_parse_error(in, stop, e, pos, "zelvar-quirks", std::move(t));
    }
  }
}

}  // namespace

// The block is read through to its end before the descriptors are judged, so the token after "}"
// is returned whether the face is accepted or turned into warnings. The declarations stay in a
// local list and reach the environment just as a finished font face.
token parse_font_face_rule(const info& in, const stop_at& stop, env& e, position& pos, std::string_view name) {
  token t = next_nonspace_token(in, pos);
  if (t.kind != kind::open_brace) return report_missing_block(in, stop, name, e, pos, std::move(t));
  // Taken before the block is read, because pos.ln moves on with each token; the face is then
  // located where its block opens, not where it ends.
  const auto line = pos.ln;
  declarations decls;
  token next = read_block(in, e, pos, decls);
  auto face = fonts::parse_font_face(log::file_line{in.source_file, static_cast<int>(line)}, decls);
  if (auto* f = std::get_if<fonts::font_face>(&face)) {
    e.fonts.push_back(std::move(*f));
  } else {
    for (auto& w : std::get<warnings::warnings>(face)) e.warnings.push_back(std::move(w));
  }
  return next;
}

// The last usable alternate colour in the block wins. A bad value is reported just when no usable
// one was found: a good rgb value followed by a bad one keeps the rgb and says nothing. Properties
// other than the alternate colour are passed over without a warning.
void add_color_rule(const info& in, css_lexer::lex_line line, const std::string& name, const declarations& decls,
                    env& e) {
  if (is_reserved_color_name(name)) {
    add_warning_at_line(in, line, msg::bad_color_name{name}, e);
    return;
  }
  std::optional<color::color> found;
  bool bad = false;
  for (const declaration& d : decls) {
    if (d.prop_name.id() != propnames::prop_alternate_color) continue;
    auto c = color::parse_color(d.value);
    std::optional<color::color> computed;
    // Two things can leave computed empty, a colour of another kind and a computation that yields
    // nothing; both count as a bad value.
    if (c && is_alternate_kind(*c)) computed = style::compute_vals::compute_color(*c);
    if (computed) found = std::move(computed);
    else bad = true;
  }
  if (found) {
    color_name::color_name key{name};
    // A later rule for the same name replaces the earlier colour.
    e.colors.insert_or_assign(key, color::color_rule{key, std::move(*found)});
  } else if (bad) {
    add_warning_at_line(in, line, msg::bad_color_value{}, e);
  } else {
    add_warning_at_line(in, line, msg::missing_property{"zelvar-color", propnames::prop_alternate_color}, e);
  }
}

// Reads the name, then the block. Whatever is wrong, the token returned must be the next one the
// enclosing rule list has not handled: after a "{" or ";" without a name that is the following
// token, but an enclosing block's "}" is handed back itself.
token parse_color_rule(const info& in, const stop_at& stop, env& e, position& pos, std::string_view) {
  token t = next_nonspace_token(in, pos);
  std::string name;
  if (t.kind == kind::ident || t.kind == kind::string) {
    name = std::move(t.text);
  } else if (t.kind == kind::open_brace) {
    add_warning_at_line(in, pos.ln, msg::missing_color_name{}, e);
    // The nameless block is skipped unread, so declarations inside it neither warn nor advance the
    // index.
    skip_to_close(in, pos, kind::close_brace);
    return next_nonspace_token(in, pos);
  } else if (t.kind == kind::semicolon) {
    add_warning_at_line(in, pos.ln, msg::missing_color_name{}, e);
    return next_nonspace_token(in, pos);
  } else if (t.kind == kind::close_brace && std::holds_alternative<stop_at_close_brace>(stop)) {
    // Consuming this brace would make the enclosing block run on into the rules after it.
    add_warning_at_line(in, pos.ln, msg::missing_color_name{}, e);
    return t;
  } else {
    return at_rule_parse_error(in, stop, e, pos, "zelvar-color", std::move(t));
  }
  token c = next_nonspace_token(in, pos);
  if (c.kind != kind::open_brace) return report_missing_block(in, stop, "zelvar-color", e, pos, std::move(c));
  // Kept from before the block, since the warnings of add_color_rule are issued after pos has
  // moved past it.
  const auto line = pos.ln;
  declarations decls;
  token next = read_block(in, e, pos, decls);
  add_color_rule(in, line, name, decls, e);
  return next;
}

token parse_pdf_rule(const info& in, const stop_at& stop, env& e, position& pos, std::string_view name) {
  token t = next_nonspace_token(in, pos);
  if (t.kind != kind::open_brace) return report_missing_block(in, stop, name, e, pos, std::move(t));
  declarations decls;
  token next = read_block(in, e, pos, decls);
  // An empty block adds no entry and does not move an existing one to the front.
  if (decls.empty()) return next;
  // One entry for the whole parse, grown at its end: appending in place
  // keeps many rules linear.
  auto it = std::find_if(e.special_rules.begin(), e.special_rules.end(),
                         [](const auto& r) { return r.first == special_rule_name::zelvar_pdf; });
  if (it == e.special_rules.end()) {
    e.special_rules.insert(e.special_rules.begin(), {special_rule_name::zelvar_pdf, std::move(decls)});
  } else {
    auto& list = it->second;
    // Appending grows the entry's own list, not special_rules, so the iterator is still valid for
    // the rotation below.
    list.insert(list.end(), std::make_move_iterator(decls.begin()), std::make_move_iterator(decls.end()));
    // Brings the entry to the front, where a new one would have been inserted, and keeps the
    // others in order: with the entry second of three, [x, pdf, y] becomes [pdf, x, y].
    std::rotate(e.special_rules.begin(), it, it + 1);
  }
  return next;
}

// Accepts the word normal alone, a comma-separated list of names, or an integer version. In all
// three forms e.quirks changes after the end of the rule has been seen, so trailing junk leaves
// the previous set standing.
token parse_quirks_rule(const info& in, const stop_at& stop, env& e, position& pos, std::string_view) {
  token t = next_nonspace_token(in, pos);
  if (t.kind == kind::ident) {
    std::string lower = keyword::ascii_lower(t.text);
    // The word is special just in first place; further down a list it is looked up like other
    // names. "normal, foo;" fails below at the comma.
    if (lower != "normal") return parse_quirk_list(in, stop, e, pos, std::move(lower));
    token t2 = next_nonspace_token(in, pos);
    if (t2.kind == kind::eof) {
      e.quirks.clear();
      return t2;
    }
    if (t2.kind == kind::semicolon) return finish_quirks(in, e, pos, {});
    return at_rule_parse_error(in, stop, e, pos, "zelvar-quirks", std::move(t2));
  }
  // The lexer's number is a variant, and one not held as an integer falls through to the parse
  // error.
  if (t.kind == kind::number && std::holds_alternative<std::int64_t>(t.num)) {
    const std::int64_t n = std::get<std::int64_t>(t.num);
    token t2 = next_nonspace_token(in, pos);
    if (t2.kind != kind::eof && t2.kind != kind::semicolon)
      return at_rule_parse_error(in, stop, e, pos, "zelvar-quirks", std::move(t2));
    // A version without a quirk set yields a warning message instead, and the current quirks are
    // kept.
    auto r = quirks::quirks_for_version(n);
    if (auto set = std::get_if<quirks::quirks>(&r)) e.quirks = std::move(*set);
    else add_warning_at_line(in, pos.ln, std::get<warnings::warning_message>(std::move(r)), e);
    // End of input is returned as it is; after a ";" the caller needs the token that follows.
    return t2.kind == kind::eof ? t2 : next_nonspace_token(in, pos);
  }
  return at_rule_parse_error(in, stop, e, pos, "zelvar-quirks", std::move(t));
}

}  // namespace zelvar::css::parser
