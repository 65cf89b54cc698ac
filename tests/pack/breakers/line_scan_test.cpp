#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "breakers_fixture.h"
#include "pack/knuth/line_ends.h"

namespace zelvar::pack::line_scan {
namespace {

using namespace zelvar::test::items;
using namespace zelvar::test::breakers;
namespace kn = zelvar::pack::knuth;
using kn::knuth;

// Where a later break of the same scan would hold a handle on the packed
// items: nowhere, or on the cell of one of the line's items.
enum class share { none, head, below_end, first };

// The index, in reading order, of the item whose cell `how` shares: the
// last item, the last one before the line's end of spaces and forced
// breaks, or the first.
std::size_t shared_index(const std::vector<knuth>& line, share how) {
  if (how == share::first) return 0;
  std::size_t i = line.size() - 1;
  if (how == share::below_end)
    while (i > 0 && (std::holds_alternative<kn::knuth_alt::glue>(line[i]) ||
                     std::holds_alternative<kn::knuth_alt::forced_break>(line[i])))
      --i;
  return i;
}

// The break at the last of `line`'s items, packed one by one, as the scan
// makes it; `keep` gets a handle on the packed items up to the item `how`
// names, as a later break of the same scan would hold one.
break_point break_after(const bench& b, const std::vector<knuth>& line, share how, kn::items& keep) {
  const std::size_t at = shared_index(line, how);
  scan_state st = start_state(page_info{});
  kn::items before;
  for (std::size_t i = 0; i < line.size(); ++i) {
    before = st.packed;
    pack_item_into(st, line[i], st.pi);
    if (how != share::none && i == at) keep = st.packed;
  }
  return make_break(b.sv, 2, st, before, line.back(), {}, kn::break_type::other_break_type_nonzero_width);
}

// The chosen line is turned round in its own cells where it can be; it
// must be the line finish_line makes, item for item, whether the cells are
// the point's alone or shared anywhere along the line, on every kind of
// line end and start, and a list sharing them must keep its items.
TEST(LineScan, TakenLinesAreTheFinishedLines) {
  bench b;
  const knuth nbsp = kn::make_box(
      kn::box_alt::charlike_space{4, kn::space_width_alt::ems{0.3}, 0xA0, {}, css::style::initial_style(), {}});
  const knuth indent = kn::make_box(kn::box_alt::indent{});
  const knuth short_break = forced(css::text::zelvar_forced_breaks::short_);
  // in_place: the line ends in spaces and forced breaks after a word, so
  // its own cells, unshared, are turned round rather than copied.
  const struct {
    const char* what;
    std::vector<knuth> line;
    bool in_place;
    bool pieces = false;
  } cases[] = {
      {"a space after a word", {word("aa"), glue(), word("bb"), glue()}, true},
      {"spaces after a word", {word("aa"), glue(), word("bb"), glue(), zwsp()}, true},
      {"a forced break after a word", {word("aa"), glue(), word("bb"), forced()}, true},
      {"a forced break after a space", {word("aa"), glue(), word("bb"), glue(), forced()}, true},
      {"two kinds of forced break at the end", {word("aa"), short_break, glue(), forced()}, true},
      {"a space at the start", {glue(), word("aa"), glue(), word("bb"), glue()}, true},
      {"a penalty and a space at the start", {hard(), glue(), word("aa"), glue()}, true},
      {"an indent at the start", {indent, word("aa"), glue()}, true},
      {"an indent before a space", {indent, glue(), word("aa"), glue()}, true},
      {"an open element before a space", {open(2), glue(), word("aa"), close(), glue()}, false},
      {"a close at the end", {word("aa"), glue(), word("bb"), close(), glue()}, false},
      {"a penalty at the end", {word("aa"), glue(), word("bb"), glue(), hard()}, false},
      {"a no-break space at the end", {word("aa"), glue(), word("bb"), nbsp, glue()}, false},
      {"word pieces", {word("aa"), soft(), word("bb"), glue()}, false, true},
      {"no word", {glue(), hard(), glue()}, false},
      {"a lone word", {word("aa")}, true},
  };
  for (const auto& c : cases) {
    for (share how : {share::none, share::head, share::below_end, share::first}) {
      const std::string what = std::string(c.what) + ", shared at " + std::to_string(static_cast<int>(how));
      kn::items other;
      break_point bp = break_after(b, c.line, how, other);
      const kn::items expected = kn::finish_line(2, b.measurer, line_of(bp));
      const bool empty = bp.empty;
      const std::vector<knuth> other_before = kn::to_vector(other);
      std::vector<const knuth*> cells;
      for (const knuth& k : line_of(bp)) cells.push_back(&k);
      const kn::items got = take_finished_line(b.sv, 2, bp);
      // Joined pieces are shaped anew: those lines compare by text and measures.
      if (!c.pieces) {
        EXPECT_EQ(got, expected) << what;
      }
      EXPECT_EQ(text_of(got), text_of(expected)) << what;
      EXPECT_EQ(kn::line_measures(got), kn::line_measures(expected)) << what;
      EXPECT_EQ(got.size(), expected.size()) << what;
      EXPECT_EQ(got.empty(), empty) << what;
      EXPECT_EQ(kn::to_vector(other), other_before) << what << ": the other handle's items stay";
      if (how == share::none && c.in_place) {
        bool reused = false;
        for (const knuth& k : got) reused = reused || std::find(cells.begin(), cells.end(), &k) != cells.end();
        EXPECT_TRUE(reused) << what << ": the line's own cells are turned round";
      }
    }
  }
}

}  // namespace
}  // namespace zelvar::pack::line_scan
