#pragma once
// The frame every CSS parser works in: the read-only context of one parse,
// the tokeniser position threaded from call to call, the stop conditions that
// tell a nested parser which token closes its context, and the recovery steps
// that skip a damaged statement, declaration or block.
//
// Parsing is one forward pass with one token of lookahead: an operation is
// given the current token (already read) with the position after it, and
// returns the token at which it stopped, the position standing after that.
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "css/syntax/css.h"
#include "css/syntax/css_lexer.h"
#include "css/syntax/selector.h"
#include "log/context.h"
#include "resource/locator.h"
#include "base/stringbuf.h"

namespace zelvar::css::parser {

// The @namespace declarations in force: the default namespace and the
// namespace of each declared prefix.
struct namespaces {
  selector::namespace_ ns_default;
  std::map<std::string, selector::namespace_> ns_prefix_map;
  friend bool operator==(const namespaces&, const namespaces&) = default;
  friend auto operator<=>(const namespaces&, const namespaces&) = default;
};

// No default namespace (any) and no prefixes.
parser::namespaces default_namespaces();

// The context of one parse. The text is not copied: it must outlive every
// info made for it (a parse owns both for its whole length).
struct info {
  css::origin origin = css::origin::author;
  resource::locator::locator base;
  log::source_file source_file;
  std::string_view lex_input;
  parser::namespaces namespaces;
  bool default_ns_on_subject = true;
  friend bool operator==(const info&, const info&) = default;
  friend auto operator<=>(const info&, const info&) = default;
};

info make_info(css::origin origin, resource::locator::locator base, log::source_file source_file,
               std::string_view text);
// The same info when the flag already has the wanted value.
info with_default_ns_on_subject(info in, bool flag);

// Where the tokeniser stands: the line, the byte offset into the info's
// text, the reusable text buffer, and how deeply the value being read nests
// blocks, functions and calc() groups (bounded, see parse_values.h).
struct position {
  css_lexer::lex_line ln = 0;
  css_lexer::lex_offset ofs = 0;
  stringbuf::stringbuf buf;
  int depth = 0;
};

// Buffer sizes: whole sheets start with a larger builder than short strings.
inline constexpr std::int64_t sheet_buffer_hint = 8;   // 40 bytes
inline constexpr std::int64_t string_buffer_hint = 4;  // 8 bytes

// Offset 0 at the given line, with a fresh buffer.
position start_position(css_lexer::lex_line line, std::int64_t buffer_hint);

// ---- Stop conditions ----

enum class in_block_type { in_decl_block, in_simple_block };

struct stop_at_eof {
  friend auto operator<=>(const stop_at_eof&, const stop_at_eof&) = default;
};
struct stop_at_expr {
  friend auto operator<=>(const stop_at_expr&, const stop_at_expr&) = default;
};
struct stop_at_close_brace {
  in_block_type block = in_block_type::in_decl_block;
  friend auto operator<=>(const stop_at_close_brace&, const stop_at_close_brace&) = default;
};
struct stop_at_close_paren {
  friend auto operator<=>(const stop_at_close_paren&, const stop_at_close_paren&) = default;
};
struct stop_at_close_sqbracket {
  friend auto operator<=>(const stop_at_close_sqbracket&, const stop_at_close_sqbracket&) = default;
};
using stop_at =
    std::variant<stop_at_eof, stop_at_expr, stop_at_close_brace, stop_at_close_paren, stop_at_close_sqbracket>;

// Whether the token closes the context of the stop condition. Only tokens
// without arguments ever stop; the end of input stops every condition.
bool is_stop_token(const css_lexer::token& t, const stop_at& stop);

// `[` -> `]`, `{` -> `}`, `(` -> `)`; nothing for any other token.
std::optional<css_lexer::token> closing_token(const css_lexer::token& t);

// ---- Reading ----

// The next token; the position moves past it.
css_lexer::token read_token(const info& in, position& pos);
// Reads until a token that is not white space.
css_lexer::token next_nonspace_token(const info& in, position& pos);

// ---- Recovery ----

// Reads up to and including the closing token (or the end of input). Blocks
// and functions opened on the way are skipped whole, so a closing token
// inside them does not count. Works without recursion, so any nesting depth
// is safe.
void skip_to_close(const info& in, position& pos, css_lexer::kind closing);
// The current token is skipped with the block it opens (a function or `(`
// up to `)`, `[` up to `]`, `{` up to `}`); any other token alone.
void skip_block_if_open(const info& in, position& pos, const css_lexer::token& current);
// The rest of an at-rule whose prelude failed: up to and including its `;`
// or its block (white space after them skipped), the end of input, or a `}`
// that closes the enclosing block under stop_at_close_brace (unconsumed).
css_lexer::token skip_at_rule(const info& in, position& pos, const stop_at& stop, css_lexer::token current);
// The rest of a declaration or value: up to the next stop token, which is
// returned unconsumed (the current token itself when it stops).
css_lexer::token skip_declaration(const info& in, position& pos, const stop_at& stop,
                                  const css_lexer::token& current);
// Reads on to the next stop token and returns it unconsumed; blocks on the
// way are skipped whole. Gives eof at the end of input.
css_lexer::token skip_to_stop_token(const info& in, position& pos, const stop_at& stop);

}  // namespace zelvar::css::parser
