#pragma once
// Inline content as layout receives it: a paragraph is a list of spans with
// the paragraph's packing state. Box preparation makes every paragraph with
// line number 1, state `initial` and no items passed in; line breaking makes
// continuations that carry the items or lines it has already computed.
#include <compare>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "base/textbuf.h"
#include "prepack/bg.h"
#include "prepack/origin.h"
#include "prepack/shared.h"
#include "prepack/span_text.h"
#include "prepack/text_thing.h"

namespace zelvar::pack::knuth {
struct knuth;       // a paragraph item
struct knuth_line;  // a line chosen by total fit
template <class T>
class plist;  // a list with shared tails
}  // namespace zelvar::pack::knuth
namespace zelvar::pack::para_main {
class line_run;  // lines chosen by total fit, from one on
}  // namespace zelvar::pack::para_main

namespace zelvar::prepack {

struct block;
struct span;
using spans = list_of<span>;

// Paragraph items and lines, made and ordered by line breaking.
using knuth_list = std::vector<pack::knuth::knuth>;
// The lines still to pack share the array of the break that chose them,
// with where the rest starts: each page of a paragraph hands on a handle,
// not a copy of every line left.
using knuth_line_run = pack::para_main::line_run;
// The paragraph's own items travel as the shared list line breaking holds:
// a continuation per page shares the rest instead of copying it.
using knuth_items = pack::knuth::plist<pack::knuth::knuth>;

enum class hyphen_type : std::uint8_t { soft, hard };

namespace para_content_alt {
// The rest of a paragraph as items, with the opening items of the inline
// elements still open at the split.
struct knuths {
  opaque<knuth_list> unclosed_open_tags1{};
  opaque<knuth_items> knuth_para1{};
  // The line width at which total fit gave up on the paragraph (more
  // breaks live at once than it weighs): the rest is set line by line at
  // that width without walking it again, page after page. None for most.
  std::optional<geom::real> given_up_at{};
  // The kind of the hyphen of the text the rest starts right after (the
  // page before ended at it): the rest's first word is cut as it would be
  // after it in the middle of a line, and the cut reads no more of it than
  // its kind. None for most.
  std::optional<hyphen_type> hyphen_before1{};
  ZELVAR_PREPACK_ORDER(knuths)
};
// The rest of a paragraph whose remaining lines were chosen for line_width.
struct knuth_lines {
  geom::real line_width{};
  opaque<knuth_list> unclosed_open_tags2{};
  opaque<knuth_items> knuth_para2{};
  opaque<knuth_line_run> remain_lines{};
  ZELVAR_PREPACK_ORDER(knuth_lines)
};
struct initial {
  friend auto operator<=>(const initial&, const initial&) = default;
};
}  // namespace para_content_alt
using para_content = std::variant<para_content_alt::knuths, para_content_alt::knuth_lines, para_content_alt::initial>;

struct para {
  spans para_spans{};
  // Present when ::first-line rules apply to the paragraph.
  std::optional<element_decls> first_line_style{};
  std::int64_t current_line_number = 1;
  prepack::para_content para_content = para_content_alt::initial{};
  std::optional<std::pair<opaque<knuth_list>, opaque<knuth_list>>> pass_in{};
  ZELVAR_PREPACK_ORDER(para)
};

// A span is as large as its largest alternative, and a paragraph's words
// and spaces are spans too, so every word of a prepared document pays for
// this record's size: its type is compact and its level takes a byte.
struct nested_span {
  spans span_content{};
  style_ref span_style{};
  std::optional<std::int8_t> span_direction{};  // the bidi embedding level, once text is analysed (at most 126)
  element_origin span_element_origin{};
  compact_element_type span_type{};
  list_of<bg> span_bg{};
  ZELVAR_PREPACK_ORDER(nested_span)
};

namespace space_width_alt {
struct zero {
  friend auto operator<=>(const zero&, const zero&) = default;
};
struct ems {
  geom::real value{};
  ZELVAR_PREPACK_ORDER(ems)
};
struct equal_to {
  char32_t ch = 0;
  ZELVAR_PREPACK_ORDER(equal_to)
};
struct equal_to_half {
  char32_t ch = 0;
  ZELVAR_PREPACK_ORDER(equal_to_half)
};
}  // namespace space_width_alt
using space_width = std::variant<space_width_alt::zero, space_width_alt::ems, space_width_alt::equal_to,
                                 space_width_alt::equal_to_half>;

namespace separator_alt {
#define ZELVAR_PREPACK_EMPTY(T)                             \
  struct T {                                                \
    friend auto operator<=>(const T&, const T&) = default; \
    friend bool operator==(const T&, const T&) = default;  \
  };
ZELVAR_PREPACK_EMPTY(newline)           // a forced line break
ZELVAR_PREPACK_EMPTY(wrap_space)        // collapsible, a line may break here
ZELVAR_PREPACK_EMPTY(nowrap_space)      // no break allowed
ZELVAR_PREPACK_EMPTY(pre_space)         // preserved
ZELVAR_PREPACK_EMPTY(zwsp)              // zero-width space
ZELVAR_PREPACK_EMPTY(wrap_opportunity)  // a break without width
ZELVAR_PREPACK_EMPTY(cjk_zw_space)      // a zero-width break between East Asian characters
#undef ZELVAR_PREPACK_EMPTY
// A space character of fixed width.
struct charlike_space {
  char32_t ch = 0;
  prepack::space_width width{};
  ZELVAR_PREPACK_ORDER(charlike_space)
};
}  // namespace separator_alt
using separator = std::variant<separator_alt::newline, separator_alt::wrap_space, separator_alt::nowrap_space,
                               separator_alt::pre_space, separator_alt::zwsp, separator_alt::wrap_opportunity,
                               separator_alt::cjk_zw_space, separator_alt::charlike_space>;

namespace footnote_body_alt {
struct block_footnote {
  shared<prepack::block> block{};
  ZELVAR_PREPACK_ORDER(block_footnote)
};
struct inline_footnote {
  shared<prepack::span> span{};
  ZELVAR_PREPACK_ORDER(inline_footnote)
};
}  // namespace footnote_body_alt
using footnote_body = std::variant<footnote_body_alt::block_footnote, footnote_body_alt::inline_footnote>;

namespace span_alt {
struct expansion_text_span {
  text_things expansion_text{};
  spans expansion_text_content{};
  ZELVAR_PREPACK_ORDER(expansion_text_span)
};
struct footnote {
  element_key footnote_element{};  // an empty handle: no element
  std::optional<shared<prepack::span>> call{};  // the footnote call left in the text
  prepack::footnote_body footnote_body{};
  style_ref footnote_style{};
  ZELVAR_PREPACK_ORDER(footnote)
};
struct inline_block {
  shared<prepack::block> block{};
  ZELVAR_PREPACK_ORDER(inline_block)
};
// Taken out of the flow: a float, running element, static flow, positioned
// box or side note, placed by paragraph packing.
struct outflow_block {
  shared<prepack::block> block{};
  ZELVAR_PREPACK_ORDER(outflow_block)
};
struct text {
  span_text value{};
  ZELVAR_PREPACK_ORDER(text)
};
// A word piece that ends at a hyphenation point.
struct text_with_hyphen {
  span_text text{};
  hyphen_type type = hyphen_type::soft;
  ZELVAR_PREPACK_ORDER(text_with_hyphen)
};
struct glyph_index {
  std::int64_t index = 0;
  ZELVAR_PREPACK_ORDER(glyph_index)
};
struct sep {
  separator value{};
  ZELVAR_PREPACK_ORDER(sep)
};
// The text repeated to fill, and an optional length.
struct leader {
  textbuf::textbuf text{};
  std::optional<geom::real> length{};
  ZELVAR_PREPACK_ORDER(leader)
};
// Generated text and script functions evaluated at layout time, the same
// records as in text things.
using text_thing_alt::gen_content;
using text_thing_alt::script_func;
// A ::first-letter piece with the declarations that style it.
struct first_letter {
  element_decls decls{};
  textbuf::textbuf text{};
  ZELVAR_PREPACK_ORDER(first_letter)
};
}  // namespace span_alt

// The first alternative is a styled inline element or anonymous inline box.
struct span : std::variant<nested_span, span_alt::expansion_text_span, span_alt::footnote, span_alt::inline_block,
                           span_alt::outflow_block, span_alt::text, span_alt::text_with_hyphen,
                           span_alt::glyph_index, span_alt::sep, span_alt::leader, span_alt::gen_content,
                           span_alt::script_func, span_alt::first_letter> {
  using variant::variant;
};

namespace span_extra_decls_alt {
struct no_extra_decls {
  friend auto operator<=>(const no_extra_decls&, const no_extra_decls&) = default;
};
struct first_letter_decls {
  element_key element{};
  pdecls_value decls{};
  ZELVAR_PREPACK_ORDER(first_letter_decls)
};
}  // namespace span_extra_decls_alt
using span_extra_decls = std::variant<span_extra_decls_alt::no_extra_decls, span_extra_decls_alt::first_letter_decls>;

// The pieces of a word.
using word_segment = textbuf::textbuf;
using word_segments = std::vector<word_segment>;

}  // namespace zelvar::prepack
