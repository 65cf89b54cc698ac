// The text, SVG painting and list parsers, by the property names of the WPT cases (our
// unprefixed spellings where the property is the formatter's own).
#include "css/props/list_props.h"
#include "css/props/svgstyle.h"
#include "css/props/text.h"
#include "wpt_table.h"

namespace zelvar::test::wpt {

// Fills the caller's table, replacing an entry that already has the same name. The wrapped parsers
// answer with acceptance alone, so a case checked through this table says nothing about the value
// a parser produced.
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
  // Both names get the same parser, since word-wrap is the legacy alias of overflow-wrap. The two
  // entries are independent copies of the wrapper.
  for (const char* n : {"overflow-wrap", "word-wrap"}) t[n] = wrap(tx::parse_overflow_wrap);
  t["text-justify"] = wrap(tx::parse_text_justify);
  t["text-decoration"] = wrap(tx::parse_text_decoration);
  t["text-decoration-line"] = wrap(tx::parse_text_decoration_line);
  t["text-decoration-style"] = wrap(tx::parse_text_decoration_style);
  t["text-underline-position"] = wrap(tx::parse_text_underline_position);
  namespace svg = css::svgstyle;
  t["baseline-shift"] = wrap(svg::parse_baseline_shift);
  t["clip-path"] = wrap(svg::parse_clip_path);
  // clip-rule goes through the fill-rule parser because both properties take the same keywords,
  // nonzero and evenodd.
  t["clip-rule"] = wrap(svg::parse_fillrule);
  t["dominant-baseline"] = wrap(svg::parse_dominant_baseline);
  t["mask"] = wrap(svg::parse_mask);
  namespace lp = css::list_props;
  t["list-style"] = wrap(lp::parse_list_style);
  t["list-style-image"] = wrap(lp::parse_list_style_image);
  t["list-style-position"] = wrap(lp::parse_list_style_position);
  t["list-style-type"] = wrap(lp::parse_list_style_type);
}

}  // namespace zelvar::test::wpt
