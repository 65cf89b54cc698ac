#pragma once
// Evaluating an inline block: the block is laid out by block layout in the
// container of its line, as wide as its used style makes it and as deep as
// it needs, each time a breaker reaches it. The positioned blocks met
// inside travel with the packed box (the line hands them to the page when
// it is finished), so the page state that comes back keeps its own.
#include <memory>
#include <string>

#include "log/context.h"
#include "pack/knuth/eval.h"

namespace zelvar::log {
struct log;
}

namespace zelvar::pack::knuth {

// The item laid out; "eval_knuth: pack inline_block failed." when block
// layout packs nothing, even as in the page's largest area.
eval_out eval_inline_block(const eval_in& in, const page_info& pi, const box_alt::inline_block& ib,
                           const items& after);

// The same, and whether the block is of a kind whose packing reads of the
// page state only what page_key_of keeps (see eval_inline.cpp), and moved
// none of it, and if so whether it may read the page side, the one part
// of the key an image or an empty block without inside or outside margins
// leaves unread; and whether the packing logged no message (but those of
// a face's first load or use or a font request's first resolution, see
// fonts::first_use_messages) and took no column identity, so that packing
// it again elsewhere names no page.
eval_out eval_inline_block_keyed(const eval_in& in, const page_info& pi, const box_alt::inline_block& ib,
                                 const items& after, bool& keyed, bool& sided, bool& repeatable);

// Whether the block, in the flow of a line, is a picture sized in lengths
// or holds only text no line of it cuts (and such pictures as blocks), of
// kinds whose packing leaves no mark outside its result but the memo's
// content, which changes only the time (see eval_inline.cpp): a walk may
// pass it packed, or stop before it, and nothing after can tell.
bool packs_without_marks(const page_info& pi, const prepack::block& b);

// Logs a warning whose text and context follow from the page state and
// the content a packing is made from, and nothing else: a packing of an
// inline block that said only such warnings is kept all the same, and
// taken again it says them again (see eval_inline.cpp).
void warn_repeatably(const std::shared_ptr<const log::log>& g, const log::log_context& context,
                     const std::string& message);

// Whether a first letter's declarations all style its glyphs alone: no
// float, no box geometry, nothing a paragraph sets. Such a letter is text in
// a style made from its paragraph's, the same at every packing, and a float
// holding it is packed again or taken from a memo alike, as one whose
// paragraphs have first-line styles (see eval_inline.cpp).
bool letter_in_line(const prepack::span_alt::first_letter& l);

// Whether a packing may be taken from a memo of packings made from the same
// inputs (see eval_inline.cpp): no trace is on, which shows every walk and
// every word asked, and the inline blocks' memo, if one is alive, is looked
// in for quiet floats alone, so that which of its packings are kept changes
// nothing but the time.
bool packings_repeatable();

// While one is alive on the thread, an inline block packed again from the
// same inputs takes its earlier result (see eval_inline.cpp). Made by the
// packing of `para` under `pi`.
class inline_block_scope {
 public:
  inline_block_scope(const page_info& pi, const prepack::para& para);
  ~inline_block_scope();
  inline_block_scope(const inline_block_scope&) = delete;
  inline_block_scope& operator=(const inline_block_scope&) = delete;
};

}  // namespace zelvar::pack::knuth
