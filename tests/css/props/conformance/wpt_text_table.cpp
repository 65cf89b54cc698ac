// The text family's parsers, by the property names of the WPT cases (our
// unprefixed spellings where the property is the formatter's own).
#include "css/props/text.h"
#include "wpt_table.h"

namespace zelvar::test::wpt {

void add_text_parsers(parser_table& t) {
  namespace tx = css::text;
  t["white-space"] = wrap(tx::parse_white_space);
  t["text-align"] = wrap(tx::parse_text_align);
  t["text-align-all"] = wrap(tx::parse_text_align_all);
  t["text-indent"] = wrap(tx::parse_text_indent);
  t["text-transform"] = wrap(tx::parse_text_transform);
  t["tab-size"] = wrap(tx::parse_tab_size);
  t["hyphens"] = wrap(tx::parse_hyphens);
  t["word-break"] = wrap(tx::parse_word_break);
  for (const char* n : {"overflow-wrap", "word-wrap"}) t[n] = wrap(tx::parse_overflow_wrap);
  t["text-justify"] = wrap(tx::parse_text_justify);
  t["text-decoration"] = wrap(tx::parse_text_decoration);
  t["text-decoration-line"] = wrap(tx::parse_text_decoration_line);
  t["text-decoration-style"] = wrap(tx::parse_text_decoration_style);
  t["text-underline-position"] = wrap(tx::parse_text_underline_position);
}

}  // namespace zelvar::test::wpt
