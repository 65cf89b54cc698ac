#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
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

// The scan's loop packs words and spaces itself and hands the other items
// to pack_or_break: both ways must leave the same sums, to the bit (a sum
// of -0 stays apart from +0), and make the same point at the same items.
// Spaces come after every kind of item, at the line's start and of no
// width, with items after that drop a real space or none.
TEST(LineScan, TheLoopsOwnPackingAgreesWithTheGeneralOne) {
  bench b;
  std::mt19937 rng(11);
  const std::vector<knuth> pool = {word("ab"), word("c", 0), glue(), glue(0, 1, 0), glue(-0.0, 0, 0), zwsp(),
                                   hard(), forced(), open(2), close(3), soft(), kn::make_box(kn::box_alt::indent{})};
  const std::vector<kn::items> afters = {{}, list({glue(), word("d")}), list({word("d")}),
                                         list({zwsp(), glue(0, 1, 0)})};
  const auto bits = [](double d) { return std::bit_cast<std::uint64_t>(d); };
  const auto same_sums = [&](const scan_sums& x, const scan_sums& y) {
    return bits(x.xpos) == bits(y.xpos) && bits(x.width) == bits(y.width) && bits(x.stretch) == bits(y.stretch) &&
           bits(x.shrink) == bits(y.shrink) && x.count == y.count && bits(x.finished_sum.width) ==
           bits(y.finished_sum.width) && bits(x.finished_sum.stretch) == bits(y.finished_sum.stretch) &&
           bits(x.finished_sum.shrink) == bits(y.finished_sum.shrink) && x.lead_end == y.lead_end &&
           x.seams == y.seams && bits(x.text_weight) == bits(y.text_weight) &&
           bits(x.text_size_sum) == bits(y.text_size_sum) && x.kept == y.kept;
  };
  int spaces_breaking = 0;
  for (int round = 0; round < 400; ++round) {
    scan_state fast = start_state(page_info{}), general = start_state(page_info{});
    const int len = 1 + static_cast<int>(rng() % 10);
    for (int i = 0; i < len; ++i) {
      const knuth c = pool[rng() % pool.size()];
      const kn::items& after = afters[rng() % afters.size()];
      kn::plist_builder<knuth> fc, gc;
      fc.push_back(c);
      gc.push_back(c);
      break_point fp, gp;
      const bool fb = pack_and_break(b.sv, 2, fast, std::move(fc), nullptr, after, fp);
      const bool gb = pack_or_break(b.sv, 2, general, std::move(gc), nullptr, after, gp, false);
      const std::string what = "round " + std::to_string(round) + ", item " + std::to_string(i);
      ASSERT_EQ(fb, gb) << what;
      ASSERT_TRUE(same_sums(fast, general)) << what;
      ASSERT_EQ(kn::to_vector(fast.packed), kn::to_vector(general.packed)) << what;
      if (!fb) continue;
      if (std::holds_alternative<kn::knuth_alt::glue>(c)) ++spaces_breaking;
      EXPECT_EQ(fp.type, gp.type) << what;
      EXPECT_EQ(fp.measure, gp.measure) << what;
      EXPECT_EQ(bits(fp.measure.width), bits(gp.measure.width)) << what;
      EXPECT_EQ(fp.empty, gp.empty) << what;
      EXPECT_EQ(fp.sizes.weight, gp.sizes.weight) << what;
      EXPECT_EQ(fp.sizes.size_sum, gp.sizes.size_sum) << what;
      EXPECT_EQ(kn::to_vector(line_of(fp)), kn::to_vector(line_of(gp))) << what;
      EXPECT_EQ(kn::to_vector(fp.remain), kn::to_vector(gp.remain)) << what;
    }
  }
  EXPECT_GT(spaces_breaking, 100);
}

// The breakers' places for records made only where a line needs them
// (an out-of-flow stop, the scan's points, a lower try's page state): each
// record made there is destroyed exactly once, whether it is made again,
// let go of or left to the place's end, and an empty place destroys none.
TEST(LineScan, APlaceMadeLaterDestroysWhatItMadeOnce) {
  struct counted {
    std::vector<int>* log;
    int id;
    counted(std::vector<int>* l, int i) : log(l), id(i) {}
    counted(const counted&) = delete;
    ~counted() { log->push_back(id); }
  };
  std::vector<int> gone;
  {
    made_later<counted> p;
    EXPECT_FALSE(p);
  }
  EXPECT_TRUE(gone.empty());
  {
    made_later<counted> p;
    EXPECT_EQ(p.emplace(&gone, 1).id, 1);
    EXPECT_TRUE(p);
    p.emplace(&gone, 2);  // the first goes before the second is made
    EXPECT_EQ(gone, std::vector<int>({1}));
    EXPECT_EQ(p->id, 2);
    p.reset();
    EXPECT_FALSE(p);
    p.reset();
    EXPECT_EQ(gone, std::vector<int>({1, 2}));
    p.emplace(&gone, 3);
  }
  EXPECT_EQ(gone, std::vector<int>({1, 2, 3}));
}

}  // namespace
}  // namespace zelvar::pack::line_scan
