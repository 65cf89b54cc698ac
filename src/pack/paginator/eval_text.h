#pragma once
// Generated text that only the page can settle: page and "pages" counters,
// target counters, footnote numbers and script functions, evaluated while a
// page is packed. Evaluation threads the page state because it records which
// link targets the text read; the engine compares those records between
// passes to decide whether page numbers need another pass. Without a script
// host a script function contributes the empty string.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "pack/paginator/page_state.h"
#include "prepack/text_thing.h"

namespace zelvar::pack {

using footnote_number = std::optional<std::int64_t>;
using text_and_state = std::pair<std::string, page_info>;

// Every thing in order, the state threaded from one to the next.
text_and_state eval_text_things(const footnote_number& footnote, const prepack::text_things& things,
                                const page_info& pi);
text_and_state eval_text_thing(const footnote_number& footnote, const prepack::text_thing& thing, const page_info& pi);
text_and_state eval_gen_content(const footnote_number& footnote, const prepack::gen_content& content,
                                const page_info& pi);
text_and_state eval_script_function(const footnote_number& footnote, const prepack::script_func& func,
                                    const page_info& pi);
// A script function on its own: inside a footnote call it sees the page's
// footnote number.
text_and_state eval_script_span(prepack::script_func_context context, const prepack::script_func& func,
                                const page_info& pi);

// How many evaluations this thread has made so far that could have read the
// page totals: a "pages" counter, a target counter of "pages", and a named
// string, whose value may hold either. Generated text reaches the totals
// only through here, so layout over which the count stays the same showed
// no total and comes out the same with any totals.
std::uint64_t total_reads();
// Counts a read of the totals as made: by a walk that ended early, for the
// reads the walk to the end it stands in for would have made past it, so
// that what keeps a packing where the count stayed the same keeps no more
// than it did with that walk made.
void count_total_read();

// The thing with every footnote counter in it shown as n in that counter's
// style, a script function's arguments likewise; other things unchanged.
prepack::text_thing resolve_footnote_counter_thing(std::int64_t n, const prepack::text_thing& thing);
prepack::script_func resolve_footnote_counter_script(std::int64_t n, const prepack::script_func& func);

}  // namespace zelvar::pack
