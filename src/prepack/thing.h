#pragma once
// Things: what the element walk makes of each node before it knows how the
// node's neighbours group. A thing says which kind of box a node becomes
// (inline content that is already a span, raw text, an atomic inline, a
// block, a table part, a replaced item its holder may absorb); grouping
// then turns lists of things into blocks, anonymous paragraphs and tables.
//
// Things are plain immutable values, like the blocks they hold: copies
// share their trees, and a tree of any depth frees without nesting.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/textbuf.h"
#include "image/images.h"
#include "prepack/counter_scopes.h"
#include "prepack/para.h"
#include "prepack/prepack.h"
#include "prepack/shared.h"
#include "prepack/table.h"
#include "prepack/text_thing.h"
#include "css/styledom/styledom.h"
#include "prepack/doc_env.h"

namespace zelvar::fonts {
struct fonts;  // the job's font context
}
namespace zelvar::metadata {
struct pdf_options;
}
namespace zelvar::mathml::op_table {
struct op_table;  // the MathML operator dictionary
}
namespace zelvar::mathml::special_glyphs {
struct mglyphs;  // the stretchy-glyph table
}

namespace zelvar::prepack::thing {

class embedding;  // the embedded-content hooks and one document's warnings
struct thing;
using things = std::vector<thing>;

namespace thing_alt {
// Inline content that is already a span: an inline element, a footnote, a
// pseudo-element's inline box.
struct span_thing {
  prepack::span value{};
  ZELVAR_PREPACK_ORDER(span_thing)
};
// The text of a text node, split into spans only when its paragraph is made.
// The walk decodes a document's text nodes into shared blocks, which the
// words cut from them later point into.
struct text_thing {
  span_text value{};
  ZELVAR_PREPACK_ORDER(text_thing)
};
// A glyph given by its index in the font, from generated content.
struct glyph_index_thing {
  std::int64_t index = 0;
  ZELVAR_PREPACK_ORDER(glyph_index_thing)
};
// An atomic inline box: inline-block, inline-table, inline-flex, an inline
// form control.
struct inline_block_thing {
  shared<prepack::block> block{};
  ZELVAR_PREPACK_ORDER(inline_block_thing)
};
// A replaced item (image, inline SVG, formula, canvas drawing, embedded
// document) in an anonymous wrapper; the element holding it alone may take
// the wrapper's place.
struct inline_block_strippable_thing {
  shared<prepack::block> block{};
  ZELVAR_PREPACK_ORDER(inline_block_strippable_thing)
};
struct block_thing {
  shared<prepack::block> block{};
  ZELVAR_PREPACK_ORDER(block_thing)
};
struct rowgroup_thing {
  shared<prepack::rowgroup> value{};
  ZELVAR_PREPACK_ORDER(rowgroup_thing)
};
struct header_thing {
  shared<prepack::rowgroup> value{};
  ZELVAR_PREPACK_ORDER(header_thing)
};
struct footer_thing {
  shared<prepack::rowgroup> value{};
  ZELVAR_PREPACK_ORDER(footer_thing)
};
struct caption_thing {
  shared<prepack::block> block{};
  ZELVAR_PREPACK_ORDER(caption_thing)
};
struct col_thing {
  prepack::col value{};
  ZELVAR_PREPACK_ORDER(col_thing)
};
struct colgroup_thing {
  prepack::colgroup value{};
  ZELVAR_PREPACK_ORDER(colgroup_thing)
};
struct row_thing {
  shared<prepack::row> value{};
  ZELVAR_PREPACK_ORDER(row_thing)
};
struct cell_thing {
  prepack::cell value{};
  ZELVAR_PREPACK_ORDER(cell_thing)
};
// Content carrying an expansion text for the structure tree, with the
// things the text applies to.
struct expansion_text_thing {
  text_things expansion_text{};
  list_of<thing> content{};
  ZELVAR_PREPACK_ORDER(expansion_text_thing)
};
}  // namespace thing_alt

struct thing
    : std::variant<thing_alt::span_thing, thing_alt::text_thing, thing_alt::glyph_index_thing,
                   thing_alt::inline_block_thing, thing_alt::inline_block_strippable_thing, thing_alt::block_thing,
                   thing_alt::rowgroup_thing, thing_alt::header_thing, thing_alt::footer_thing,
                   thing_alt::caption_thing, thing_alt::col_thing, thing_alt::colgroup_thing, thing_alt::row_thing,
                   thing_alt::cell_thing, thing_alt::expansion_text_thing> {
  using variant::variant;
};

// One run of an inline element's content: inline content or blocks.
namespace spans_blocks_alt {
struct spans {
  std::vector<prepack::span> value{};
  ZELVAR_PREPACK_ORDER(spans)
};
struct blocks {
  std::vector<prepack::block> value{};
  ZELVAR_PREPACK_ORDER(blocks)
};
}  // namespace spans_blocks_alt
using spans_blocks = std::variant<spans_blocks_alt::spans, spans_blocks_alt::blocks>;

namespace maybe_footnote_value_alt {
struct no_footnote_value {
  friend auto operator<=>(const no_footnote_value&, const no_footnote_value&) = default;
};
struct footnote_value {
  std::int64_t value = 0;
  ZELVAR_PREPACK_ORDER(footnote_value)
};
}  // namespace maybe_footnote_value_alt
using maybe_footnote_value =
    std::variant<maybe_footnote_value_alt::no_footnote_value, maybe_footnote_value_alt::footnote_value>;

// Named static flows, newest first: each name with its blocks and whether
// a block starts the flow's content afresh.
using static_flow = std::pair<std::string, std::vector<std::pair<bool, prepack::block>>>;
using static_flows = std::vector<static_flow>;

// The values the walk threads from node to node in document order.
struct walk_values {
  prepack::thing::things things{};                // made so far
  prepack::counter_scopes counter_scopes{};  // innermost first
  prepack::set_strings text_values{};      // named strings, most recently set first
  opaque<mathml::op_table::op_table> op_table{};      // empty until a formula needs it
  opaque<mathml::special_glyphs::mglyphs> mglyphs{};  // likewise
  prepack::thing::static_flows static_flows{};
  images::images image_cache{};
};

// What the walk reads and never changes. The font context, PDF options and
// script host are handed on to the stages that use them.
struct walk_env {
  const log::log& g;
  const resource::loader::loader& loader;
  const fonts::fonts& fonts;
  const doc_env::doc_env& docs;
  bool iframes = false;  // whether embedded documents are loaded
  const metadata::pdf_options* pdf_options = nullptr;
  hostjs::opt_host_js host = hostjs::host_js_disabled{};
  embedding* embedded = nullptr;  // none: embedded content gets its placeholders
};

// Elements nested deeper than this (blocks and inline elements counted
// together) give up their boxes: their content is lifted, in order, into
// their ancestor at this depth, so that nothing later in layout meets a
// deeper tree.
inline constexpr int max_nesting = 512;
inline constexpr std::string_view nesting_warning = "nesting deeper than 512 levels flattened";

// The walk of one node, or of a node and all its following siblings, in
// document order: its things are appended to `values.things` and the other
// values move on past it. `deferred` is true inside named static flows and
// running elements. The walk keeps its own stack: document depth costs heap,
// never the thread's stack. It warns once per call when it flattens.
walk_values simple_to_thing(const walk_env& env, bool deferred, const dom::child_node& node, walk_values values);
walk_values children_to_things(const walk_env& env, bool deferred, const dom::sibling_node& first,
                               walk_values values);

// The element's box from the things of its content, by its display: the
// static flows, the things (none, one or several) and the image cache.
struct by_display {
  prepack::thing::static_flows static_flows;
  prepack::thing::things things;
  images::images image_cache;
};
by_display things_by_display(const walk_env& env, bool deferred, const shared<element_stuff>& stuff,
                             const list_of<bg>& bgs, prepack::thing::static_flows flows, things content,
                             images::images cache);
// The flows with `block` as the only content of the flow `name`, put first.
static_flows set_static_flow(static_flows flows, const std::string& name, const prepack::block& block);

// ---- Grouping ----

// Blocks from a list that mixes blocks, inline content and table parts:
// each run of inline content becomes an anonymous paragraph unless all it
// holds takes no room, each run of table parts an anonymous table. `first`
// says the list is its container's whole content, so that the first
// anonymous paragraph keeps the container's text-indent.
std::vector<prepack::block> things_to_blocks(const log::log& g, const resource::loader::loader& l, bool first,
                                             const css::style::style_ptr& style, const things& list);
// A block container: its paragraph directly when it holds only inline
// content, else its blocks.
prepack::block container_block(const log::log& g, const resource::loader::loader& l,
                               const css::style::style_ptr& style, const element_origin& origin,
                               const element_type& type, const list_of<bg>& bgs, things list);
// The content container_block gives such a container: it depends on the
// style and the things only.
bcontent container_content(const log::log& g, const resource::loader::loader& l,
                           const css::style::style_ptr& style, things list);
// container_block around content already made by container_content.
prepack::block container_block_of(bcontent content, const css::style::style_ptr& style,
                                  const element_origin& origin, const element_type& type, const list_of<bg>& bgs);
// The content of an inline element cut into alternating runs of inline
// content (with positioned boxes travelling as out-of-flow spans) and
// blocks.
std::pair<spans_blocks, std::vector<spans_blocks>> inline_runs(const log::log& g, const resource::loader::loader& l,
                                                              const css::style::style_ptr& style, things list);
// The spans of a list whose things all stand for spans (thing_to_span
// gives one for each), taken out of it in order: the one run inline_runs
// gives such a list, empty for an empty list. Nothing, and the list
// untouched, when any thing does not stand for a span.
std::optional<std::vector<prepack::span>> take_all_spans(things& list);
// The paragraph of the inline run the list starts with, if that run takes
// room, and the things after the run.
std::pair<std::optional<prepack::para>, things> leading_paragraph(const log::log& g,
                                                                  const resource::loader::loader& l,
                                                                  const css::style::style_ptr& style,
                                                                  const things& list);
// The style of an anonymous paragraph in a container of style `container`.
css::style::style_ptr anonymous_para_style(const css::style::style_ptr& container);

// An html input whose type is "hidden" in any ASCII case.
bool is_hidden_input(const dom::element_ref& e);

// The list with every run of adjacent text things joined into one.
things merge_text_things(things list);

// The span a thing stands for: spans, text, glyphs, atomic inlines, and an
// expansion text whose things all stand for spans; nothing for blocks and
// table parts.
std::optional<prepack::span> thing_to_span(const thing& t);

}  // namespace zelvar::prepack::thing
