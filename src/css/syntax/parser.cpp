/*
 * Moves one forward-only position through the text and decides where a nested parser stops or how
 * it recovers. Tokens are read through read_token, which advances the shared position, so a token
 * that ends a skip cannot be read again and is handed back to the caller instead. The skipping
 * functions combine the stop test with a block skipper that keeps its own stack of awaited
 * closers.
 */
#include "css/syntax/parser.h"

#include <utility>
#include <vector>

namespace zelvar::css::parser {

using css_lexer::kind;
using css_lexer::token;

namespace {

// The token that closes a block opened by a token of this kind; functions
// close with `)` like parentheses.
std::optional<kind> closer_of(kind k) {
  switch (k) {
    case kind::function:
    case kind::open_paren:
      return kind::close_paren;
    case kind::open_square:
      return kind::close_square;
    case kind::open_brace:
      return kind::close_brace;
    default:
      return std::nullopt;
  }
}

}  // namespace

parser::namespaces default_namespaces() { return parser::namespaces{selector::ns::any{}, {}}; }

info make_info(css::origin origin, resource::locator::locator base, log::source_file source_file,
               std::string_view text) {
  // The initialisers are positional, so they must follow the order in which info declares its
  // fields.
  return info{origin, std::move(base), std::move(source_file), text, default_namespaces(), true};
}

info with_default_ns_on_subject(info in, bool flag) {
  in.default_ns_on_subject = flag;
  return in;
}

position start_position(css_lexer::lex_line line, std::int64_t buffer_hint) {
  return position{line, 0, stringbuf::new_stringbuf(buffer_hint), 0};
}

bool is_stop_token(const token& t, const stop_at& stop) {
  switch (t.kind) {
    case kind::eof:
      return true;
    case kind::semicolon:
      if (std::holds_alternative<stop_at_eof>(stop)) return true;
      // Inside a simple block a ";" is ordinary content, so only a declaration block ends a value
      // there.
      if (auto b = std::get_if<stop_at_close_brace>(&stop)) return b->block == in_block_type::in_decl_block;
      return false;
    case kind::close_brace:
      return std::holds_alternative<stop_at_close_brace>(stop);
    case kind::close_paren:
      return std::holds_alternative<stop_at_close_paren>(stop) || std::holds_alternative<stop_at_expr>(stop);
    case kind::close_square:
      return std::holds_alternative<stop_at_close_sqbracket>(stop);
    case kind::star:
    case kind::slash:
    case kind::space:
      return std::holds_alternative<stop_at_expr>(stop);
    default:
      return false;
  }
}

std::optional<token> closing_token(const token& t) {
  // closer_of would answer `)` for a function, so functions are turned away before it is asked.
  if (t.kind == kind::function) return std::nullopt;
  if (auto c = closer_of(t.kind)) return css_lexer::make(*c);
  return std::nullopt;
}

token read_token(const info& in, position& pos) {
  css_lexer::next_result r = css_lexer::next_token(in.lex_input, pos.ofs, pos.ln, pos.buf);
  pos.ofs = r.offset;
  pos.ln = r.line;
  // A member of a local is not moved implicitly on return; without the move the token would be
  // copied.
  return std::move(r.tok);
}

token next_nonspace_token(const info& in, position& pos) {
  for (;;) {
    token t = read_token(in, pos);
    if (t.kind != kind::space) return t;
  }
}

void skip_to_close(const info& in, position& pos, kind closing) {
  // One entry per open block; the innermost block's closer is at the back.
  std::vector<kind> open{closing};
  while (!open.empty()) {
    token t = read_token(in, pos);
    if (t.kind == kind::eof) return;
    // Only the innermost closer counts. After "(", the text "[)])" pushes `]`, ignores the first
    // `)`, pops at `]` and ends at the last `)`.
    if (t.kind == open.back()) {
      open.pop_back();
    } else if (auto c = closer_of(t.kind)) {
      open.push_back(*c);
    }
  }
}

void skip_block_if_open(const info& in, position& pos, const token& current) {
  if (auto c = closer_of(current.kind)) skip_to_close(in, pos, *c);
}

token skip_at_rule(const info& in, position& pos, const stop_at& stop, token current) {
  for (;;) {
    switch (current.kind) {
      case kind::eof:
        return current;
      case kind::semicolon:
        return next_nonspace_token(in, pos);
      case kind::open_brace:
        skip_to_close(in, pos, kind::close_brace);
        return next_nonspace_token(in, pos);
      case kind::close_brace:
        if (std::holds_alternative<stop_at_close_brace>(stop)) return current;
        // This leaves only the switch: under other stop conditions a stray `}` is passed over and
        // reading goes on.
        break;
      default:
        skip_block_if_open(in, pos, current);
        break;
    }
    current = read_token(in, pos);
  }
}

token skip_declaration(const info& in, position& pos, const stop_at& stop, const token& current) {
  // The token in hand must be tested here, because skip_to_stop_token starts by reading the next
  // one and would run past this stop.
  if (is_stop_token(current, stop)) return current;
  skip_block_if_open(in, pos, current);
  return skip_to_stop_token(in, pos, stop);
}

token skip_to_stop_token(const info& in, position& pos, const stop_at& stop) {
  for (;;) {
    token t = read_token(in, pos);
    if (is_stop_token(t, stop)) return t;
    // Skipping the whole block keeps a ";" or closer inside it from being taken for the stop
    // token.
    skip_block_if_open(in, pos, t);
  }
}

}  // namespace zelvar::css::parser
