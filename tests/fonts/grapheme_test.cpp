#include "fonts/grapheme.h"

#include <gtest/gtest.h>

namespace zelvar::fonts {
namespace {

grapheme glyph_of(uint32_t index) {
  shaped_glyph g;
  g.glyph.index = index;
  return grapheme{std::make_shared<const shaped_glyph>(g), adjust_none{}, 0, {}};
}

// The placement and the marks lie out of line: a copy must still be a
// value of its own, equal to the original and not sharing its parts.
TEST(Grapheme, CopiesAreDeepAndEqual) {
  grapheme mark = glyph_of(2);
  mark.marks = mark_list::items_type{{glyph_of(3), adjust_anchor{{0.1, 0.2}, {0.3, 0.4}}}};
  grapheme g = glyph_of(1);
  g.place = adjust_anchor{{0.5, 0}, {0.25, 0}};
  g.kerning = -0.01;
  g.marks = mark_list::items_type{{mark, adjust_none{}}, {glyph_of(4), adjust_anchor{}}};

  grapheme copy = g;
  EXPECT_EQ(copy, g);
  EXPECT_NE(&copy.place.value(), &g.place.value());
  EXPECT_NE(&copy.marks.items(), &g.marks.items());
  EXPECT_NE(&copy.marks[0].first.marks.items(), &g.marks[0].first.marks.items());
  ASSERT_EQ(copy.marks.size(), 2u);
  EXPECT_EQ(copy.marks[0].first.marks[0].first.base_glyph->glyph.index, 3u);

  copy.place = adjust_distance{0.1, 0};
  copy.marks = mark_list{};
  EXPECT_EQ(g.place, place_adjust(adjust_anchor{{0.5, 0}, {0.25, 0}}));
  EXPECT_EQ(g.marks.size(), 2u);
  EXPECT_NE(copy, g);

  const grapheme& same = g;
  g = same;
  g.place = same.place;
  g.marks = same.marks;
  EXPECT_EQ(g.marks.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<adjust_anchor>(g.place.value()));

  grapheme moved = std::move(copy);
  EXPECT_EQ(moved.place, place_adjust(adjust_distance{0.1, 0}));
  EXPECT_TRUE(moved.marks.empty());
}

// Each kind of placement is its own value: no placement is not a zero
// distance, and a zero distance is not a zero anchor.
TEST(Grapheme, PlacementsCompareByKindAndValue) {
  const std::vector<place_adjust> places = {
      adjust_none{},          adjust_distance{0, 0},  adjust_distance{0.1, 0}, adjust_distance{0, 0.1},
      adjust_anchor{},        adjust_anchor{{0.1, 0}, {}}, adjust_anchor{{}, {0, 0.1}},
  };
  for (size_t i = 0; i < places.size(); ++i)
    for (size_t j = 0; j < places.size(); ++j) {
      place_adjust copy = places[j];
      EXPECT_EQ(places[i] == copy, i == j) << i << " " << j;
    }
  EXPECT_EQ(place_adjust{}, place_adjust(adjust_none{}));
  EXPECT_TRUE(std::holds_alternative<adjust_none>(place_adjust{}.value()));
}

// No marks is one thing, however it was made.
TEST(Grapheme, EmptyMarksAreNoMarks) {
  grapheme a = glyph_of(1), b = a;
  b.marks = mark_list::items_type{};
  EXPECT_TRUE(b.marks.empty());
  EXPECT_EQ(b.marks.size(), 0u);
  EXPECT_EQ(a, b);
  EXPECT_TRUE(b.marks.items().empty());
  EXPECT_EQ(b.marks.begin(), b.marks.end());

  const grapheme m = glyph_of(2);
  b.marks = mark_list::items_type{{m, adjust_none{}}};
  EXPECT_NE(a, b);
  a.marks = mark_list::items_type{{m, adjust_anchor{}}};
  EXPECT_NE(a, b);  // the same mark, placed otherwise
  a.marks = b.marks;
  EXPECT_EQ(a, b);
}

// A stack of combining marks, each carrying the next: as deep as it is
// tall. The glyphs are shared, so the levels cost little memory.
grapheme stack_of(std::size_t height, const grapheme& top) {
  const grapheme level = glyph_of(7);
  grapheme g = top;
  for (std::size_t i = 0; i < height; ++i) {
    mark_list::items_type on;
    on.emplace_back(std::move(g), adjust_anchor{{0, 1}, {0, 0}});
    g = level;
    g.marks = mark_list(std::move(on));
  }
  return g;
}

// Copying, comparing and destroying a stack take no call per level: a
// tall one would run out of stack.
TEST(Grapheme, TallStackOfMarksCopiesComparesAndDies) {
  const std::size_t height = 300000;
  const grapheme top = glyph_of(1);
  grapheme other_top = glyph_of(1);
  other_top.kerning = 0.5;
  {
    const grapheme a = stack_of(height, top);
    const grapheme copy = a;
    EXPECT_EQ(copy, a);
    EXPECT_NE(&copy.marks.items(), &a.marks.items());
    EXPECT_NE(a, stack_of(height, other_top));  // only the topmost mark differs
    EXPECT_NE(a, stack_of(height - 1, top));

    // Assigning over a stack frees the old one the same way.
    grapheme b = copy;
    b = glyph_of(2);
    EXPECT_TRUE(b.marks.empty());
    b = a;
    EXPECT_EQ(b, a);
    std::size_t levels = 0, sevens = 0;
    walk_in_order(b, [&](const grapheme& m) {
      ++levels;
      sevens += m.base_glyph->glyph.index == 7;
      return false;
    });
    EXPECT_EQ(levels, height + 1);
    EXPECT_EQ(sevens, height);
  }
}

// The walk is the glyph, then each mark followed by the marks it carries,
// and stops where the visit asks.
TEST(Grapheme, WalkIsDepthFirstInMarkOrder) {
  grapheme m1 = glyph_of(2);
  m1.marks = mark_list::items_type{{glyph_of(3), adjust_none{}}, {glyph_of(4), adjust_none{}}};
  grapheme g = glyph_of(1);
  g.marks = mark_list::items_type{{m1, adjust_none{}}, {glyph_of(5), adjust_none{}}};
  std::vector<uint32_t> seen;
  EXPECT_FALSE(walk_in_order(g, [&](const grapheme& m) {
    seen.push_back(m.base_glyph->glyph.index);
    return false;
  }));
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  seen.clear();
  EXPECT_TRUE(walk_in_order(g, [&](const grapheme& m) {
    seen.push_back(m.base_glyph->glyph.index);
    return m.base_glyph->glyph.index == 3;
  }));
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 3}));
}

}  // namespace
}  // namespace zelvar::fonts
