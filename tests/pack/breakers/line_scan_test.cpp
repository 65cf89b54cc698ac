#include <gtest/gtest.h>

#include "breakers_fixture.h"
#include "pack/knuth/line_ends.h"

namespace zelvar::pack::line_scan {
namespace {

using namespace zelvar::test::items;
using namespace zelvar::test::breakers;
namespace kn = zelvar::pack::knuth;
using kn::knuth;

// The break at the last of `line`'s items, packed one by one, as the scan
// makes it; `keep` gets a handle on the packed items when given, as a
// later break of the same scan would hold one.
break_point break_after(const bench& b, const std::vector<knuth>& line, kn::items* keep = nullptr) {
  scan_state st = start_state(page_info{});
  kn::items before;
  for (const knuth& k : line) {
    before = st.packed;
    pack_item_into(st, k, st.pi);
  }
  if (keep) *keep = st.packed;
  return make_break(b.sv, 2, st, before, line.back(), {}, kn::break_type::other_break_type_nonzero_width);
}

// The chosen line is turned round in its own cells where it can be; it
// must be the line finish_line makes, item for item, whether the cells are
// the point's alone or shared, on every kind of line end and start.
TEST(LineScan, TakenLinesAreTheFinishedLines) {
  bench b;
  const knuth nbsp = kn::make_box(
      kn::box_alt::charlike_space{4, kn::space_width_alt::ems{0.3}, 0xA0, {}, css::style::initial_style(), {}});
  const knuth indent = kn::make_box(kn::box_alt::indent{});
  const struct {
    const char* what;
    std::vector<knuth> line;
    bool pieces = false;
  } cases[] = {
      {"a space after a word", {word("aa"), glue(), word("bb"), glue()}},
      {"spaces after a word", {word("aa"), glue(), word("bb"), glue(), zwsp()}},
      {"a forced break after a word", {word("aa"), glue(), word("bb"), forced()}},
      {"a forced break after a space", {word("aa"), glue(), word("bb"), glue(), forced()}},
      {"a space at the start", {glue(), word("aa"), glue(), word("bb"), glue()}},
      {"a penalty and a space at the start", {hard(), glue(), word("aa"), glue()}},
      {"an indent at the start", {indent, word("aa"), glue()}},
      {"an indent before a space", {indent, glue(), word("aa"), glue()}},
      {"an open element before a space", {open(2), glue(), word("aa"), close(), glue()}},
      {"a close at the end", {word("aa"), glue(), word("bb"), close(), glue()}},
      {"a penalty at the end", {word("aa"), glue(), word("bb"), glue(), hard()}},
      {"a no-break space at the end", {word("aa"), glue(), word("bb"), nbsp, glue()}},
      {"word pieces", {word("aa"), soft(), word("bb"), glue()}, true},
      {"no word", {glue(), hard(), glue()}},
      {"a lone word", {word("aa")}},
  };
  for (const auto& c : cases) {
    for (bool shared : {false, true}) {
      kn::items other;
      break_point bp = break_after(b, c.line, shared ? &other : nullptr);
      const kn::items expected = kn::finish_line(2, b.measurer, bp.line_reversed);
      const bool empty = bp.empty;
      const kn::items got = take_finished_line(b.sv, 2, bp);
      // Joined pieces are shaped anew: those lines compare by text and measures.
      if (!c.pieces) EXPECT_EQ(got, expected) << c.what << (shared ? ", shared" : "");
      EXPECT_EQ(text_of(got), text_of(expected)) << c.what;
      EXPECT_EQ(kn::line_measures(got), kn::line_measures(expected)) << c.what;
      EXPECT_EQ(got.size(), expected.size()) << c.what;
      EXPECT_EQ(got.empty(), empty) << c.what;
      if (shared) EXPECT_EQ(other.size(), c.line.size()) << c.what << ": the other handle's items stay";
    }
  }
}

}  // namespace
}  // namespace zelvar::pack::line_scan
