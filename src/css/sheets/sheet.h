#pragma once
// The statement level of the CSS parser: a style sheet's text filed into
// the parser environment of one document (rule sets by selector, @page
// rules, the program's colour, PDF and quirks rules, and every warning met
// on the way), the declaration blocks inside them, and the entry points for
// a style attribute.
//
// No input fails: a fault becomes a warning, the damaged declaration, rule
// or statement is dropped and parsing resumes at the next one. The
// environment is filled in place; nothing is ever removed from it. One
// forward pass with one token of lookahead, in the frame of parser.h.
//
// At-rules are handed to the bodies of a fixed dispatch table; the table is
// where the handlers of further at-rules plug in.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "css/media/media.h"
#include "css/select/selector.h"
#include "css/sheets/page_rules.h"
#include "css/sheets/quirks.h"
#include "css/syntax/color.h"
#include "css/syntax/css.h"
#include "css/syntax/parser.h"
#include "css/syntax/warnings.h"
#include "log/log.h"
#include "resource/loader.h"

namespace zelvar::css::parser {

enum class special_rule_name { zelvar_pdf };

// Imports nest at most this deep, and one environment loads at most this
// many imported sheets: a sheet importing one URL twice on every level
// would otherwise fan out exponentially.
inline constexpr std::size_t max_import_depth = 16;
inline constexpr int max_imported_sheets = 256;
// @media and @supports blocks nest at most this deep.
inline constexpr int max_block_depth = 128;

// The parser environment of one document.
struct env {
  // The medium the sheets are read for, fixed at creation.
  media::media_params media;
  // The source-order number of the next accepted declaration, across every
  // sheet parsed into the environment.
  css::index index = 0;
  selector::rules rules;
  page::page_rules pages;
  color::colors colors;
  // At most one entry: every @zelvar-pdf declaration in source order.
  std::vector<std::pair<special_rule_name, declarations>> special_rules;
  quirks::quirks quirks;
  warnings::warnings warnings;  // in the order they arose
  int imported_sheets = 0;
  // The conditional blocks being read at the moment.
  int open_blocks = 0;
};

env new_env(media::media_params media);

// What loading imported sheets needs; the sheet parser passes it through.
struct sheet_loader {
  const log::log& log;
  const resource::loader::loader& loader;
};

using import_chain = std::vector<resource::locator::locator_url>;

void add_warning_at_line(const info& in, css_lexer::lex_line line, warnings::warning_message message, env& e);

// ---- Declaration blocks ----

// Reads declarations until the block ends (eof, or `}` under a closing-brace
// stop), then the token after that end, white space skipped, which is
// returned. Accepted declarations are appended in source order, each taking
// the next index.
css_lexer::token parse_declaration_block(const info& in, const stop_at& stop, css::index& index,
                                         declarations& decls, warnings::warnings& warns, position& pos,
                                         css_lexer::token first);
// The rest of a declaration whose name has just been read; returns the
// stop token that ends it, unconsumed.
css_lexer::token parse_named_declaration(const info& in, const stop_at& stop, css::index& index,
                                         declarations& decls, warnings::warnings& warns, position& pos,
                                         const std::string& name);
// The value part, entered right after the colon.
css_lexer::token parse_declaration(const info& in, const stop_at& stop, css::index& index, declarations& decls,
                                   warnings::warnings& warns, position& pos, const std::string& name);

// ---- Sheets and rule lists ----

enum class top_level_flag { is_top_level, not_top_level };

// Parses one sheet's text into the environment; its imports are loaded
// first. `chain` holds the URLs of the sheets that led to this one.
void parse_sheet(const sheet_loader& sl, css::origin origin, const import_chain& chain,
                 const resource::locator::locator& base, const log::source_file& source_file,
                 std::string_view text, env& e);

// One statement of a rule list from the current token (not the end of the
// list): an at-rule, a rule set, or a skipped CDO or CDC at the top level.
css_lexer::token parse_statement(const info& in, top_level_flag flag, const stop_at& stop, env& e, position& pos,
                                 css_lexer::token current);

// Rules until the end of input, or until a `}` under a closing-brace stop,
// which is returned unconsumed.
css_lexer::token parse_rule_list(const info& in, top_level_flag flag, const stop_at& stop, env& e, position& pos,
                                 css_lexer::token current);

// The declarations of a style attribute in source order, numbered from 0;
// warnings are appended to `warns`.
declarations parse_style_attribute(css::origin origin, const resource::locator::locator& base,
                                   std::string_view text, warnings::warnings& warns);

// A media query list from a string (a media attribute); its parse warnings
// go into the env, and whatever follows the list is ignored. Deciding it is
// the caller's affair (media::evaluate_media_queries).
media::media_queries parse_media_list(const resource::locator::locator& base, const log::source_file& source_file,
                                      std::string_view text, env& e);

// ---- The at-rule dispatch ----

// A body is entered with the position right after the at-keyword (white
// space not skipped) and returns the first non-space token after the rule,
// or the token at which its recovery stopped. `name` is the at-keyword's
// name as written (lower-cased by the tokeniser).
using at_rule_handler = css_lexer::token (*)(const info& in, const stop_at& stop, env& e, position& pos,
                                             std::string_view name);
struct at_rule_entry {
  std::string_view name;
  // The name follows "zelvar-" or "-zelvar-".
  bool program_prefix = false;
  at_rule_handler handler = nullptr;
};
// Tried in order.
std::span<const at_rule_entry> at_rule_table();

css_lexer::token parse_at_rule(const info& in, const stop_at& stop, env& e, position& pos, std::string_view name);

// ---- Recovery and small operations ----

// The rest of a rule set whose prelude failed, through its block.
css_lexer::token skip_rule_set(const info& in, const stop_at& stop, position& pos, css_lexer::token t);
// A function in an at-rule prelude whose argument is wrong at `t`.
css_lexer::token bad_function_argument(const info& in, const stop_at& stop, env& e, position& pos, bool colon,
                                       std::string_view name, css_lexer::token t);
// The at-rule's prelude failed at `t`: a parse error, then the rest skipped.
css_lexer::token at_rule_parse_error(const info& in, const stop_at& stop, env& e, position& pos,
                                     std::string_view name, css_lexer::token t);

// "zelvar-" or "-zelvar-" removed; nothing without either prefix.
std::optional<std::string_view> strip_vendor_prefix(std::string_view name);
// PDF colour-space names that a custom colour may not take.
bool is_reserved_color_name(std::string_view name);

// ---- The program's at-rules and page rules ----

css_lexer::token parse_page_rule(const info& in, const stop_at& stop, env& e, position& pos, std::string_view name);
css_lexer::token parse_font_face_rule(const info& in, const stop_at& stop, env& e, position& pos,
                                      std::string_view name);
css_lexer::token parse_color_rule(const info& in, const stop_at& stop, env& e, position& pos,
                                  std::string_view name);
css_lexer::token parse_pdf_rule(const info& in, const stop_at& stop, env& e, position& pos, std::string_view name);
css_lexer::token parse_quirks_rule(const info& in, const stop_at& stop, env& e, position& pos,
                                   std::string_view name);

std::optional<page::region> margin_box_region(std::string_view name);
std::optional<page::page_class> lookup_page_class(std::string_view lower_name);

// Files a colour rule from its declarations (line after its "{").
void add_color_rule(const info& in, css_lexer::lex_line line, const std::string& name, const declarations& decls,
                    env& e);

// ---- Loading ----

// Loads and parses the sheet unless its URL is on the chain.
void parse_sheet_once(const sheet_loader& sl, css::origin origin, const import_chain& chain,
                      const resource::locator::locator& loc, env& e);
// Loads and parses the sheet; the chain already holds its URL.
void parse_sheet_with_imports(const sheet_loader& sl, css::origin origin, const import_chain& chain,
                              const resource::locator::locator& loc, env& e);
// Settles the encoding of the bytes (byte-order mark, declared charset, a
// leading @charset rule, UTF-8), decodes them and parses the sheet.
void decode_and_parse_sheet(const sheet_loader& sl, css::origin origin, const import_chain& chain,
                            const resource::locator::locator& base, const std::string& source_name,
                            const std::optional<resource::resource_type>& type, std::string_view bytes, env& e);

// The charset an @charset rule names at the very start of the bytes (the
// exact byte pattern), looked up; nothing without one.
std::optional<resource::resource_encoding> charset_rule_encoding(std::string_view bytes);

}  // namespace zelvar::css::parser
