#pragma once
// Footnote numbers put into content once it is known which footnote it
// belongs to: a footnote call or marker that shows counter(footnote) shows
// its footnote's number, not the counter as it stood when the content was
// prepared. Run-in footnotes also lose the footnotes called inside them
// (their calls stay in the text, showing the numbers those notes took):
// those are not set with the footnote that calls them.
//
// The walks rebuild what they pass through and keep everything else; the
// depth they follow is the content's, which box preparation bounds.
#include <cstdint>
#include <vector>

#include "pack/paginator/page_state.h"
#include "prepack/prepack.h"

namespace zelvar::pack {

// The span with every footnote counter in it replaced by n in that
// counter's style. Footnotes called inside it are left as they are.
prepack::span update_span_counters(std::int64_t n, const prepack::span& s);
// The same for one text thing (a script function's arguments are rewritten).
prepack::text_thing update_text_thing_counters(std::int64_t n, const prepack::text_thing& t);

}  // namespace zelvar::pack

namespace zelvar::pack::footnotes {

// A footnote's body numbered n, as a pending footnote: a block body with
// every footnote counter in it showing n, or an inline body as its numbered
// span with the footnote's style.
footnote_thing number_footnote(std::int64_t n, const prepack::footnote_body& body, const style_ref& style);

// The run-in footnotes renumbered from n, with the footnotes called inside
// them removed, each counting one number as its call did when it was
// queued; the number after them. Given the counter as it stood before the
// run was packed, each call kept shows its note's number. A leftover whose
// paragraph holds no items raises a program error.
std::pair<std::vector<inline_footnote>, std::int64_t> remove_nested_footnotes(const std::vector<inline_footnote>& list,
                                                                              std::int64_t n);

}  // namespace zelvar::pack::footnotes
