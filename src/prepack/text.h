#pragma once
// Text into spans: the raw span tree of one paragraph (text nodes as the
// document has them, nested spans for inline elements, inline blocks,
// footnotes, generated content) becomes the tree line breaking consumes.
// Runs whose direction differs from their surroundings sit in nested spans
// of origin bidi_span carrying their embedding level, characters at odd
// levels are mirrored; break opportunities the characters alone do not show
// (after slashes and dashes, between Thai words, CJK characters, and under
// word-break: break-all between letters) become separators; white space is
// turned into separators by the white-space property, collapsible space is
// collapsed across span boundaries, and words are cut at hyphens with
// text-transform and zelvar-text-replace applied.
//
// Every operation is pure (Thai word breaking may log at debug level) and
// returns new lists; input trees are shared, never changed. No walk here
// recurses per level of span nesting: deep trees cost heap, not stack.
// Embedding levels stop at 125: a span that would open a deeper level has
// no bidi effect, nor has anything inside it.
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>

#include "base/result.h"
#include "base/textbuf.h"
#include "css/style/style.h"
#include "prepack/para.h"
#include "prepack/prepack.h"
#include "prepack/text_chars.h"

namespace zelvar::log {
struct log;
}
namespace zelvar::resource::loader {
struct loader;
}

namespace zelvar::prepack::text {

// The direction unicode-bidi: bidi-override forces, if any.
using override = std::optional<css::box::direction>;

// What the end of a span list shows.
namespace ends_alt {
struct no_space {
  friend auto operator<=>(const no_space&, const no_space&) = default;
};
struct charlike_space {
  unicode ch = 0;
  friend auto operator<=>(const charlike_space&, const charlike_space&) = default;
};
// Only things to look past (out-of-flow blocks), or nothing at all.
struct skip {
  friend auto operator<=>(const skip&, const skip&) = default;
};
}  // namespace ends_alt
using maybe_ends_with_charlike_space = std::variant<ends_alt::no_space, ends_alt::charlike_space, ends_alt::skip>;

// The characters of a text span.
inline std::span<const unicode> chars_of(const span_alt::text& t) { return t.value.chars(); }

// The facts of a text, from one scan (the items counted as white-space:
// normal cuts it).
text_facts scan_text(std::span<const unicode> text);
// Writes the characters of UTF-8 text to `out`, which has room for
// data.size(), as utf8::decode_into writes them, and gives their scan_text
// facts, both from one pass over the ASCII that nearly all text is.
size_t decode_and_scan(std::string_view data, unicode* out, text_facts& facts);

// The whole processing of one paragraph; `style` is the style of the block
// holding it. The loader and log serve Thai word breaking.
spans text_to_spans(const resource::loader::loader& engine, const log::log& g, const css::style::style_ptr& style,
                    const spans& input);
// The same for spans the caller only lends.
spans text_to_spans(const resource::loader::loader& engine, const log::log& g, const css::style::style_ptr& style,
                    const std::vector<span>& input);
// The same for spans the caller gives up: the list keeps its length, but
// its spans may be left moved from.
spans text_to_spans_given(const resource::loader::loader& engine, const log::log& g,
                          const css::style::style_ptr& style, std::vector<span>& input);

// The style's text-transform applied to one word.
textbuf::textbuf apply_text_transform(const css::style::style& s, const textbuf::textbuf& word);

// The width of a space-like character and whether a line may break after
// it; an error for any other character.
result<std::pair<space_width, bool>> charlike_space_width(unicode c);

// The steps of text_to_spans, for callers that need one of them.
bool needs_bidi(const span& s);
spans resolve_bidi(const css::style::style_ptr& style, int base_level, override o, const spans& input);
linebreak_magic_level magic_level(const css::style::style& s);
// The word-break that applies: keep-all where white space does not wrap.
css::text::word_break word_break_mode(const css::style::style& s);
spans insert_break_opportunities(const resource::loader::loader& engine, const log::log& g,
                                 const css::style::style_ptr& style, css::text::word_break boundary_mode,
                                 std::optional<unicode> previous, const spans& input);
// The collapse flag after the spans, and the spans.
std::pair<bool, spans> process_white_space(const css::style::style& s, bool collapse, const spans& input);
maybe_ends_with_charlike_space ends_with_charlike_space(const spans& input);

}  // namespace zelvar::prepack::text
