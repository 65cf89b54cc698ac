/*
 * Decides @media and @supports conditions while the sheet is being read, then parses the block's
 * rules into the shared environment or skips them. Both handlers reduce their condition to one
 * bool and pass it, with the token that ended the condition, to a common routine that checks for
 * the "{", tracks nesting in the environment and returns the token the enclosing list goes on
 * from. The remaining functions read a standalone media list and the conditions of an @import;
 * they evaluate nothing and return what they parsed.
 */
#include "css/sheets/conditional.h"

#include <string>
#include <utility>

#include "css/media/query.h"

namespace zelvar::css::parser {
namespace {

using css_lexer::kind;
using css_lexer::token;

// The block of a decided condition, or the recovery when there is none.
token conditional_block(const info& in, const stop_at& stop, env& e, position& pos, std::string_view name,
                        bool holds, token end) {
  if (end.kind != kind::open_brace) {
    add_warning_at_line(in, pos.ln, warnings::msg::missing_conditional_block{std::string(name)}, e);
    // An enclosing block's "}" is handed back, so that block still ends there.
    return skip_at_rule(in, pos, stop, std::move(end));
  }
  // Tested before the depth limit, so a false block that is also too deep is skipped without a
  // warning.
  if (!holds) {
    skip_to_close(in, pos, kind::close_brace);
    return next_nonspace_token(in, pos);
  }
  // The count covers blocks already open, so the block that would be number max_block_depth + 1 is
  // the first one refused.
  if (e.open_blocks >= max_block_depth) {
    add_warning_at_line(in, pos.ln,
                        warnings::msg::parse_error{warnings::ctx::at_rule{std::string(name)}, warnings::at_token{end}},
                        e);
    skip_to_close(in, pos, kind::close_brace);
    return next_nonspace_token(in, pos);
  }
  // The count lives in the environment because nested conditional rules come back here through
  // parse_rule_list; it must drop again afterwards, or sibling blocks would add up as if nested.
  ++e.open_blocks;
  parse_rule_list(in, top_level_flag::not_top_level, stop_at_close_brace{in_block_type::in_decl_block}, e, pos,
                  next_nonspace_token(in, pos));
  --e.open_blocks;
  return next_nonspace_token(in, pos);
}

}  // namespace

media::media_queries parse_media_list(const resource::locator::locator& base, const log::source_file& source_file,
                                      std::string_view text, env& e) {
  const info in = make_info(css::origin::program, base, source_file, text);
  position pos = start_position(1, string_buffer_hint);
  token t = next_nonspace_token(in, pos);
  return media::query::parse_media_query_list(in, stop_at_eof{}, e.warnings, pos, std::move(t)).queries;
}

}  // namespace zelvar::css::parser

namespace zelvar::css::media::query {

css_lexer::token parse_media_rule(const parser::info& in, const parser::stop_at& stop, parser::env& e,
                                  parser::position& pos, std::string_view name) {
  query_list_result r = parse_media_query_list(in, stop, e.warnings, pos, parser::next_nonspace_token(in, pos));
  // Evaluation comes before the check for a block, so its warnings precede one about a missing
  // "{".
  const bool matches = evaluate_media_queries(in.source_file, e.media, r.queries, e.warnings);
  return parser::conditional_block(in, stop, e, pos, name, matches, std::move(r.next));
}

}  // namespace zelvar::css::media::query

namespace zelvar::css::condition::supports {

css_lexer::token parse_supports_rule(const parser::info& in, const parser::stop_at& stop, parser::env& e,
                                     parser::position& pos, std::string_view name) {
  condition_result r = parse_condition(in, stop, pos, parser::next_nonspace_token(in, pos));
  // An outcome other than is_supported counts as false, and the block is skipped.
  const bool holds = css::supports::evaluate_condition(r.condition, e.warnings) ==
                     css::supports::is_supported::is_supported;
  return parser::conditional_block(in, stop, e, pos, name, holds, std::move(r.next));
}

import_conditions parse_import_conditions(const parser::info& in, const parser::stop_at& stop, parser::env& e,
                                          parser::position& pos, css_lexer::token current) {
  // Starting from a true condition means an import without supports() depends on its media list
  // alone.
  import_conditions out{css::supports::condition{css::supports::cond::cond_true{}}, {}, {}};
  if (current.kind == css_lexer::kind::function && current.text == "supports") {
    // The condition stops at the function's own ")", not at the end of the import, which leaves
    // the media list after it unread.
    condition_result r =
        parse_condition(in, parser::stop_at_close_paren{}, pos, parser::next_nonspace_token(in, pos));
    out.condition = std::move(r.condition);
    current = parser::next_nonspace_token(in, pos);
  }
  media::query::query_list_result r = media::query::parse_media_query_list(in, stop, e.warnings, pos, std::move(current));
  out.queries = std::move(r.queries);
  out.next = std::move(r.next);
  return out;
}

}  // namespace zelvar::css::condition::supports
