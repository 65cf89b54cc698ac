#pragma once
// The conditional rules of the sheet parser: @media and @supports blocks,
// and the supports() condition and media list of @import. Conditions are
// decided against the environment's medium as soon as they are read: a true
// block's rules are filed like rules outside it (their declarations numbered
// on with the sheet's), a false block is skipped unread and says nothing.
//
// Blocks nest at most `max_block_depth` deep; a deeper block is refused with
// a parse error and skipped without recursion, so hostile nesting cannot
// exhaust the stack.
#include <string_view>

#include "css/media/media.h"
#include "css/media/supports.h"
#include "css/sheets/sheet.h"

namespace zelvar::css::media::query {

// The @media rule, entered after its at-keyword (an at-rule handler).
css_lexer::token parse_media_rule(const parser::info& in, const parser::stop_at& stop, parser::env& e,
                                  parser::position& pos, std::string_view name);

}  // namespace zelvar::css::media::query

namespace zelvar::css::condition::supports {

// The @supports rule, entered after its at-keyword (an at-rule handler).
css_lexer::token parse_supports_rule(const parser::info& in, const parser::stop_at& stop, parser::env& e,
                                     parser::position& pos, std::string_view name);

struct import_conditions {
  css::supports::condition condition;  // cond_true without supports()
  media::media_queries queries;
  css_lexer::token next;  // the token that ended the media list, unconsumed
};

// What follows an @import's URL, from the current token: an optional
// supports(...), then a media query list. Parse warnings go to the env.
import_conditions parse_import_conditions(const parser::info& in, const parser::stop_at& stop, parser::env& e,
                                          parser::position& pos, css_lexer::token current);

}  // namespace zelvar::css::condition::supports
