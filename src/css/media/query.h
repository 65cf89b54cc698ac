#pragma once
// The media query parser: the tokens of a media query list (level 4: media
// types with "only" and "not", and/or/not conditions, features in the plain,
// boolean, min-/max- and range forms) become the values of media.h.
//
// Nothing is rejected whole. A malformed query becomes `not_all_query` and
// its warning goes to the caller's list at once; a malformed piece inside a
// condition stays in the tree as an invalid condition or value holding its
// warning, which evaluation reports. Every step returns the token that ends
// what it read unconsumed, so the caller decides about it.
//
// Parentheses nest at most `parser::max_nesting_depth` deep (counted in the
// position, like value nesting): a deeper "(" is a parse error and its
// contents are skipped without recursion. Query lists and and/or chains are
// read in loops, so their length costs no stack.
#include "css/media/media.h"
#include "css/syntax/css_lexer.h"
#include "css/syntax/parser.h"

namespace zelvar::css::media::query {

// Whether the token ends a query list or condition in the context: eof
// always; ";", "," and "{" at the top level and in braces; "}" in braces;
// "]" in brackets; ")" in parentheses.
bool is_terminator(const css_lexer::token& t, const parser::stop_at& stop);

struct query_list_result {
  media_queries queries;  // in source order
  css_lexer::token next;  // the terminator that ended the list, unconsumed
};

// From the current token; query-level warnings are appended to `warns`.
query_list_result parse_media_query_list(const parser::info& in, const parser::stop_at& stop,
                                         warnings::warnings& warns, parser::position& pos,
                                         css_lexer::token current);

}  // namespace zelvar::css::media::query
