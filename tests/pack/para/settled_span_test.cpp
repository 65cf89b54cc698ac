// How far a page rest's walk goes before it may end at its settled lines:
// a fixed count of items, or a count of lines (from the page before's) as
// dense as the lines before, whichever is more.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pack/knuth/line_store.h"
#include "pack/para/para_lines.h"

namespace zelvar::pack::para_main {
namespace {

// `count` lines from item `from` on, each `per_line` items long.
knuth::line_store::lines even_lines(std::int64_t from, std::int64_t per_line, std::int64_t count) {
  knuth::line_store::lines out(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    out[static_cast<std::size_t>(i)].start_index = from + i * per_line;
    out[static_cast<std::size_t>(i)].end_index = from + (i + 1) * per_line;
  }
  return out;
}

// Lines of plain prose keep the fixed span; a text with a break between
// every two letters, whose lines hold a hundred items and more, gets twice
// the page before's lines and 8 more (128 where the page before is not
// known), measured over the first few lines (the later ones do not count),
// from wherever the lines start.
TEST(SettledSpan, FollowsTheDensityOfTheLinesBefore) {
  struct row {
    std::int64_t from, per_line, count;
    std::size_t page_lines;
    std::int64_t span;
  };
  const std::vector<row> rows = {
      {0, 20, 300, 60, 4096},             // prose
      {0, 20, 300, 0, 4096},              // prose, the page before not known
      {0, 32, 10, 0, 4096},               // at the fixed span exactly
      {0, 110, 40, 44, 96 * 110},         // zero width spaces between letters
      {0, 110, 40, 0, 128 * 110},         // the same, the page before not known
      {0, 125, 40, 17, 42 * 125},         // short pages: 2 * 17 + 8 lines
      {0, 90, 40, 17, 4096},              // 42 lines that fall short of the fixed span
      {9000, 500, 3, 20, 48 * 500},       // lines that start far on
      {0, 1, 0, 44, 4096},                // no lines
  };
  for (const row& r : rows)
    EXPECT_EQ(settled_span(knuth::line_store(even_lines(r.from, r.per_line, r.count)), r.page_lines), r.span)
        << r.per_line << " items a line, " << r.page_lines << " lines a page";
  // Only the first 32 lines are measured: a denser 33rd changes nothing.
  knuth::line_store::lines l = even_lines(0, 100, 32);
  l.push_back({});
  l.back().start_index = 3200;
  l.back().end_index = 3200 + 100000;
  EXPECT_EQ(settled_span(knuth::line_store(std::move(l)), 0), 128 * 100);
}

// A store that ended early is measured over its settled lines alone: the
// walk to the end behind it is not made.
TEST(SettledSpan, ReadsAnEarlyStoreWithoutMakingItWhole) {
  bool made = false;
  const knuth::line_store part(even_lines(0, 150, 5), 3, [&made] {
    made = true;
    return knuth::line_store::whole{};
  });
  EXPECT_EQ(settled_span(part, 30), 68 * 150);
  EXPECT_FALSE(made);
}

}  // namespace
}  // namespace zelvar::pack::para_main
