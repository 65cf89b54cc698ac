#pragma once
// Fitting pending footnotes into the footnote area at the bottom of the page
// (or of the current column) while the flow is packed: each footnote is
// packed into the room left at the bottom of the areas, that room is taken
// from the flow, and the box joins the page's packed stuff. A footnote that
// fits in part stays pending with its rest; fitting stops at the first one
// that does not fit at all, which waits for the next page or column.
//
// Run-in (inline) footnotes of one page or column share one paragraph:
// while the last footnote box is that paragraph, packed whole, each further
// run-in footnote takes it apart and packs it again with the newcomer, so
// the cost is quadratic in the run-in footnotes one page holds. A block
// footnote ends the sharing.
//
// Every operation returns new values; nothing is changed in place. A call
// reads only the footnotes it packs and the one it stops at: taking a
// footnote off the front of the pending list copies none of those behind
// it, except that the first taken from the ones called since the list was
// last set out sets those out once. Block footnotes are thus fitted in
// time linear in their number, besides one try per call of the footnote
// that does not fit.
#include <cstdint>
#include <tuple>
#include <vector>

#include "pack/block/areas.h"
#include "pack/paginator/shared.h"
#include "pack/paginator/page_state.h"

namespace zelvar::pack {

// The run-in footnotes packed together in the last footnote box of a page
// or column, what that box added to the footnote height, what it took from
// the bottom of the areas, and whether the page had its whole area before.
struct prev_inline_footnote {
  std::vector<inline_footnote> footnotes;
  real height = 0;
  real reduction = 0;
  bool max_page_area = true;
};

}  // namespace zelvar::pack

namespace zelvar::pack::footnotes {

// The page state and areas after fitting, and the number of footnotes
// packed in this call.
std::tuple<page_info, areas::areas, std::int64_t> fit_page_footnotes(const page_info& pi, const areas::areas& a);
std::tuple<page_info, areas::areas, std::int64_t> fit_column_footnotes(const page_info& pi, const areas::areas& a,
                                                                       std::int64_t column_key);

// A fit that packs nothing gives back the state it was given. When it also
// logged nothing, read no page total and took no column identity, fitting
// an equal state again can only do the same: the callers that fit, place
// the floats now due and fit again skip the second fit when the floats left
// the state as it was. Taken just before the first fit.
class fit_repeat {
 public:
  explicit fit_repeat(const page_info& before);
  // Whether fitting (pi, a) again can only repeat the first fit, which
  // fitted `count` and gave back (fitted, fitted_areas).
  bool futile(std::int64_t count, const page_info& fitted, const areas::areas& fitted_areas, const page_info& pi,
              const areas::areas& a) const;

 private:
  std::uint64_t messages_ = 0, reads_ = 0;
  std::int64_t ids_ = 0;
};

std::int64_t count_page_footnotes(const page_info& pi);
std::int64_t count_column_footnotes(const page_info& pi, std::int64_t column_key);

// The pending footnotes as blocks, no longer floats: one block per block
// footnote, one paragraph per run of run-in footnotes, a space between
// each two of them. A run that starts with the rest of an earlier page's
// paragraph continues it; a rest that cannot be continued raises a program
// error.
std::vector<prepack::block> footnote_blocks(const log::log& g, const resource::loader::loader& l,
                                            const std::vector<footnote_thing>& list);

// One paragraph of run-in footnotes (a block list for an empty run).
prepack::block inline_footnotes_block(const log::log& g, const resource::loader::loader& l,
                                      const std::vector<inline_footnote>& run);

// After the flow, floats and sidenotes of a page whose footnote region is
// positioned: every pending page footnote packed into one footnote-area box
// placed like a positioned block over the body. Footnotes called inside
// footnotes are packed in further stages below the first and joined into
// the same box; what does not fit stays pending, ahead of the rest.
std::pair<page_info, std::vector<pack::box>> pack_positioned_footnotes(const page_info& pi);

}  // namespace zelvar::pack::footnotes
