#pragma once
// A paragraph's spans as line breaking's items. Break opportunities are
// placed here: around inline elements (a space at an element's edge stays
// inside it, unbreakable, and the break moves outside), around inline
// blocks, at separators and hyphenation points; each carries the break
// cost of the inline elements around it. Text items come out unmeasured and
// are measured for the line they land on.
//
// Every paragraph ends in exactly one forced break, so that a breaker
// always ends its last line and leaves nothing behind.
//
// A paragraph with ::first-line styles gives its items a second style for
// the first line: the paragraph's style with the first-line declarations of
// each element that has them (outermost first) cascaded over it, and inside
// each inline element that element's own declarations cascaded again over
// that. Which one an item uses is settled when it is measured, once it is
// known on which line it lands.
//
// A first letter becomes inline elements around the letter, or an inline
// block of its own when it floats.
//
// Named strings and expansion texts known only on the page are evaluated
// with the page's values when the items are made; counters stay items of
// their own, evaluated on the line they land on. Script functions, which
// need the script host, and hyphenation dots raise a program error naming
// what is not built.
#include <cstdint>
#include <optional>
#include <vector>

#include "pack/knuth/knuth.h"
#include "prepack/para.h"
#include "prepack/text_thing.h"

namespace zelvar::pack::para_main {

using knuth::items;
using knuth::real;
// Where a paragraph's items are made, in order.
using item_builder = knuth::plist_appender<knuth::knuth>;

// The enclosing element's setting for the spans converted in it.
struct span_context {
  knuth::req_ref font_req;
  style_ref style;
  knuth::maybe_first_line first_line;
  css::box::direction direction = css::box::direction::ltr;
  prepack::script_func_context context = prepack::script_func_context::script_func_context_not_footnote_call;
  real width = 0;  // what percentages of inline edges resolve against
  real cost = 0;   // added to every break opportunity
  // The record of the first three that the context's words and spaces
  // share, made at the first that needs it (knuth::kept_text_styles).
  mutable knuth::styles_ref styles;
};

// The paragraph's items in order, ending in a forced break.
items para_items(const page_info& pi, const style_ref& style, css::box::direction dir, const prepack::para& p,
                 real container_width);
// The same with the style's font request (font_req_of) and the
// paragraph's first-line style already computed (none when the paragraph
// has no ::first-line declarations), so that a caller that needs them too
// finds them once.
items para_items(const page_info& pi, const style_ref& style, const knuth::req_ref& font_req,
                 const std::optional<style_ref>& first_line, css::box::direction dir, const prepack::para& p,
                 real container_width);

// One span's items appended to `out`, in order.
void span_items(const page_info& pi, const span_context& c, const prepack::span& s, item_builder& out);
// The same over spans in order.
void spans_items(const page_info& pi, const span_context& c, const prepack::spans& ss,
                 item_builder& out);

// The paragraph's style on its first line: for each element with
// ::first-line declarations, outermost first, those of them that may apply
// to a first line cascaded over the style so far, in that element's context.
style_ref first_line_style(const style_ref& style, const prepack::element_decls& pairs);

// The span a first letter stands for: the letter, in the case the last
// style transforms it to, inside one inline element per element with
// ::first-letter declarations (outermost outside), each styled by all its
// declarations cascaded over the style outside it.
prepack::span first_letter_span(const style_ref& style, const prepack::element_decls& pairs,
                                const textbuf::textbuf& text);

// A text under hyphens: zelvar-expand-all shows its hyphenation points:
// middling points as middle dots inside the word, good and poor ones as
// larger and smaller dots of their own (see hyphen_dot_style); a word the
// dictionary cannot hyphenate stays whole.
void dotted_word_items(const page_info& pi, const span_context& c, const textbuf::textbuf& text,
                       item_builder& out);

// The style of a hyphenation dot of size factor f in a text's style: the
// font f times as large, raised by 0.375 of what it lost, with no line
// height of its own; and its font request.
struct hyphen_dot {
  style_ref style;
  knuth::req_ref font_req;
};
hyphen_dot hyphen_dot_style(const page_info& pi, const style_ref& style, double factor);

// The break cost an element's zelvar-wrap-inside adds inside it.
real wrap_inside_cost(const css::style::style& s);

// The font request of a style in the page's font context; an empty request
// where the page has no font context (tests over a fixed-advance font).
knuth::req_ref font_req_of(const page_info& pi, const css::style::style& s);

}  // namespace zelvar::pack::para_main
