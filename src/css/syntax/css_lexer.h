#pragma once
// The CSS tokeniser: one token per call, with all scanner state (input,
// offset, line, text buffer) carried by the caller so that a parser can look
// ahead and back up by keeping an earlier position.
#include <compare>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "base/number.h"
#include "base/result.h"
#include "base/stringbuf.h"
#include "unicode/codepoint.h"
#include "unicode/unicode_range.h"

namespace zelvar::css_lexer {

// The 45 kinds, in their order of comparison.
enum class kind : std::uint8_t {
  eof,
  tilde_eq,      // ~=
  pipe_eq,       // |=
  caret_eq,      // ^=
  dollar_eq,     // $=
  star_eq,       // *=
  less_eq,       // <=
  greater_eq,    // >=
  greater2,      // >>
  less,          // <
  greater,       // >
  equals,        // =
  plus,          // +
  minus,         // -
  star,          // *
  slash,         // /
  percent,       // %
  tilde,         // ~
  pipe,          // |
  colon,         // :
  semicolon,     // ;
  comma,         // ,
  dot,           // .
  bang,          // !
  open_square,   // [
  close_square,  // ]
  open_brace,    // {
  close_brace,   // }
  open_paren,    // (
  close_paren,   // )
  cdo,           // <!--
  cdc,           // -->
  string,        // text
  ident,         // text
  function,      // text: the name, ASCII lower-cased
  number,        // num, text: the characters the number consumed
  hash,          // text
  hash_id,       // text
  at,            // text: the name, ASCII lower-cased
  url,           // text
  unicode_range, // ranges: one pair or none
  space,
  bad_url,
  bad_string,
  delim,  // ch
};

struct token {
  css_lexer::kind kind = kind::eof;
  std::string text;
  zelvar::number::number num{std::int64_t{0}};
  codepoint::unicode ch = 0;
  unicode_range::unicode_range ranges;

  // Structural: the kind first, then the fields that kind carries.
  friend bool operator==(const token& a, const token& b);
  friend std::weak_ordering operator<=>(const token& a, const token& b);
};
using tokens = std::vector<token>;

token make(css_lexer::kind k);
token make_text(css_lexer::kind k, std::string text);
token make_number(zelvar::number::number n, std::string text);
token make_delim(codepoint::unicode c);
token make_unicode_range(unicode_range::unicode_range ranges);

bool unify_token(const token& a, const token& b);
std::weak_ordering compare_token(const token& a, const token& b);

// The input ends at its first NUL byte.
using lex_input = std::string_view;
using lex_offset = std::int64_t;
using lex_line = std::int64_t;

struct next_result {
  token tok;
  lex_offset offset = 0;
  lex_line line = 0;
};

// Never fails; at the end of the input gives eof with the position unchanged.
// The buffer is empty between calls and may grow.
next_result next_token(lex_input input, lex_offset offset, lex_line line, stringbuf::stringbuf& buf);

tokens tokenise_string(std::string_view input);
// Reads the stream whole, repairs ill-formed UTF-8 and tokenises the text;
// a read failure gives the error and no tokens.
result<tokens> tokenise_file(std::istream& in);

std::string token_to_string(const token& t);
void escape_name(std::string& out, std::string_view name);
void escape_text(std::string& out, std::string_view text, bool is_url);
std::string quote_name(std::string_view prefix, std::string_view name, std::string_view suffix);
std::string quote_names(std::string_view prefix, const std::vector<std::string>& names, std::string_view suffix);
void append_quoted_names(std::string& out, const std::vector<std::string>& names, bool continue_list);

}  // namespace zelvar::css_lexer
