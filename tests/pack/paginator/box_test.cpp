#include "pack/paginator/box.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <set>

#include "base/abort.h"

namespace zelvar::pack {
namespace {

box plain_box(double x) {
  box b;
  b.box_x = x;
  b.box_y = 100;
  b.box_w = 50;
  b.box_h = 20;
  return b;
}

charsbox run(charsbox_type type, charsbox_lrspace space = charsbox_lrspace_alt::no_lrspace{}) {
  charsbox c;
  c.charsbox_x = 10;
  c.charsbox_type = std::move(type);
  c.charsbox_lrspace = std::move(space);
  return c;
}

TEST(PackedBoxOrder, RotateContentDecidesWhenAllElseIsEqual) {
  box plain = plain_box(1);
  box turned = plain;
  turned.rotate_content = true;
  EXPECT_FALSE(unify_box(plain, turned));
  EXPECT_TRUE(compare_box(plain, turned) < 0);
}

TEST(PackedBoxOrder, ContentAlternativeComesBeforeItsPayload) {
  box big_table = plain_box(1);
  big_table.box_content = box_content_alt::table{tablebox{rowboxes{{rowbox{plain_box(9), 3}}}, {}, {}, {}}};
  const box_content list = box_content_alt::list{listbox{}};
  EXPECT_TRUE(compare_box_content(big_table.box_content, list) < 0);
  EXPECT_TRUE(compare_box_content(list, big_table.box_content) > 0);
}

TEST(PackedBoxOrder, NestedBoxesCompareByValueAcrossSeparateRecords) {
  auto tree = [](double child_x) {
    box b = plain_box(0);
    b.box_content = box_content_alt::with_abs{box_content{box_content_alt::para{paraboxes{{linebox{}, plain_box(child_x)}}}},
                                             boxes{{plain_box(child_x)}}};
    return b;
  };
  EXPECT_TRUE(unify_box(tree(3), tree(3)));
  EXPECT_TRUE(compare_box(tree(3), tree(4)) < 0);
  std::set<box> seen{tree(3), tree(3), tree(4)};
  EXPECT_EQ(seen.size(), 2u);
}

TEST(PackedBoxOrder, FloatsKeepOneTotalOrder) {
  // Boxes key sets: a NaN coordinate must neither break the order nor make
  // a box unequal to itself.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  box odd = plain_box(nan);
  EXPECT_TRUE(unify_box(odd, odd));
  EXPECT_TRUE(unify_box(odd, plain_box(nan)));
  EXPECT_TRUE(compare_box(plain_box(1e300), odd) < 0);
  EXPECT_TRUE(unify_box(plain_box(-0.0), plain_box(0.0)));
}

TEST(LineItemOrder, RunKindsAndSpaces) {
  const fonts::grapheme space{};
  struct ordered_pair {
    const char* what;
    charsbox less, more;
  };
  const ordered_pair cases[] = {
      {"lspace before rspace", run(charsbox_type_alt::normal{}, charsbox_lrspace_alt::lspace{{{space}}}),
       run(charsbox_type_alt::normal{}, charsbox_lrspace_alt::rspace{{{space}}})},
      {"glue by stretchability first", run(charsbox_type_alt::glue{1, 9}), run(charsbox_type_alt::glue{2, 0})},
      {"glue then by shrinkability", run(charsbox_type_alt::glue{1, 1}), run(charsbox_type_alt::glue{1, 2})},
      {"leaders by their number", run(charsbox_type_alt::leader{2}), run(charsbox_type_alt::leader{3})},
      {"kind before payload", run(charsbox_type_alt::leader{100}), run(charsbox_type_alt::glue{0, 0})},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(unify_charsbox(c.less, c.more)) << c.what;
    EXPECT_TRUE(compare_charsbox(c.less, c.more) < 0) << c.what;
    EXPECT_TRUE(compare_charsbox(c.more, c.less) > 0) << c.what;
  }
}

TEST(LineItemOrder, GraphemeArraysOrderByLengthFirstListsByElements) {
  auto glyph = [](double kern) {
    fonts::grapheme g;
    g.kerning = kern;
    return g;
  };
  const grapheme_array short_array{{glyph(9)}}, long_array{{glyph(1), glyph(1)}};
  EXPECT_LT(short_array, long_array);
  const grapheme_list short_list{{glyph(9)}}, long_list{{glyph(1), glyph(1)}};
  EXPECT_GT(short_list, long_list);
  EXPECT_LT((grapheme_list{{glyph(1)}}), long_list);  // a proper prefix first
}

// A grapheme with kerning k and the given marks, each placed by an anchor
// at height y.
fonts::grapheme marked(double k, std::vector<std::pair<fonts::grapheme, double>> marks = {}) {
  fonts::grapheme g;
  g.kerning = k;
  fonts::mark_list::items_type items;
  for (auto& [m, y] : marks) items.emplace_back(std::move(m), fonts::adjust_anchor{{0, y}, {}});
  g.marks = fonts::mark_list(std::move(items));
  return g;
}

// Marks order mark by mark, each mark with the marks it carries before its
// own placement, and the count last.
TEST(LineItemOrder, GraphemeMarksOrderDepthFirst) {
  using fonts::grapheme;
  struct case_ {
    const char* what;
    grapheme a, b;
    std::weak_ordering want;
  };
  const grapheme m = marked(1);
  const case_ cases[] = {
      {"no marks first", marked(0), marked(0, {{m, 0}}), std::weak_ordering::less},
      {"a carried mark before the placement", marked(0, {{marked(1, {{marked(1), 0}}), 9}}),
       marked(0, {{marked(1, {{marked(2), 0}}), 0}}), std::weak_ordering::less},
      {"the placement once carried marks agree", marked(0, {{marked(1, {{m, 0}}), 2}}),
       marked(0, {{marked(1, {{m, 0}}), 1}}), std::weak_ordering::greater},
      {"a mark before the count", marked(0, {{marked(2), 0}}), marked(0, {{m, 0}, {m, 0}}), std::weak_ordering::greater},
      {"the count last", marked(0, {{m, 0}}), marked(0, {{m, 0}, {m, 0}}), std::weak_ordering::less},
      {"equal", marked(0, {{marked(1, {{m, 3}}), 2}, {m, 1}}), marked(0, {{marked(1, {{m, 3}}), 2}, {m, 1}}),
       std::weak_ordering::equivalent},
  };
  for (const case_& c : cases) {
    EXPECT_EQ(compare_grapheme(c.a, c.b), c.want) << c.what;
    EXPECT_EQ(compare_grapheme(c.b, c.a), 0 <=> c.want) << c.what;
  }

  // A stack as tall as text can make compares without a call per level.
  auto stack = [](std::size_t height, double top) {
    fonts::grapheme g = marked(top);
    for (std::size_t i = 0; i < height; ++i) {
      fonts::mark_list::items_type on;
      on.emplace_back(std::move(g), fonts::adjust_anchor{{0, 1}, {}});
      g = marked(0);
      g.marks = fonts::mark_list(std::move(on));
    }
    return g;
  };
  const grapheme tall = stack(300000, 0);
  EXPECT_EQ(compare_grapheme(tall, stack(300000, 0)), std::weak_ordering::equivalent);
  EXPECT_EQ(compare_grapheme(tall, stack(300000, 1)), std::weak_ordering::less);
  EXPECT_EQ(compare_grapheme(stack(299999, 0), tall), std::weak_ordering::less);
}

TEST(GraphemeViews, JoinedPiecesShareTheirArrayOrCopyItOnce) {
  auto glyphs = [](std::initializer_list<double> kerns) {
    std::vector<fonts::grapheme> out;
    for (double k : kerns) out.push_back(fonts::grapheme{nullptr, fonts::adjust_none{}, k, {}});
    return out;
  };
  auto kerns = [](const grapheme_view& v) {
    std::vector<double> out;
    for (const auto& g : v) out.push_back(g.kerning);
    return out;
  };
  auto shaped = std::make_shared<const std::vector<fonts::grapheme>>(glyphs({1, 2, 3, 4}));
  const grapheme_view word(shaped, 0, 4);
  // Pieces that follow each other in one shaped array stay a view of it.
  grapheme_joiner same;
  same.add(word.slice(0, 2));
  same.add(word.slice(2, 4));
  const grapheme_view whole = same.take();
  EXPECT_EQ(whole.begin(), &(*shaped)[0]);
  EXPECT_EQ(whole.size(), 4u);
  // Pieces of different arrays are copied into one array of their own,
  // which holds its graphemes after every source is gone.
  grapheme_view joined;
  {
    grapheme_joiner other;
    other.add(word.slice(1, 3));
    other.add(grapheme_view(glyphs({7, 8})));
    other.add(word.slice(3, 4));
    joined = other.take();
    shaped.reset();
  }
  EXPECT_EQ(kerns(joined), (std::vector<double>{2, 3, 7, 8, 4}));
  const grapheme_view tail = joined.slice(3, 5);
  EXPECT_EQ(tail.begin(), joined.begin() + 3);
  EXPECT_TRUE(tail.continues(joined.slice(0, 3)));
  EXPECT_FALSE(tail.continues(whole.slice(0, 3)));
  EXPECT_EQ(kerns(whole), (std::vector<double>{1, 2, 3, 4}));  // the first view keeps its array alive
  // Bounds past the array are cut to it; an empty array gives an empty view.
  EXPECT_EQ(whole.slice(2, 99).size(), 2u);
  const grapheme_view none(std::make_shared<const std::vector<fonts::grapheme>>(), 0, 3);
  EXPECT_TRUE(none.empty());
  EXPECT_FALSE(none.continues(none));
  EXPECT_EQ(none, grapheme_view{});
}

// A run of pieces from several arrays borrows their graphemes: it keeps
// each array it read alive for as long as it lives, whoever else lets go,
// with no handle taken per glyph, and lets every array go with it; on
// either side of the record pool's largest block, its handles included.
// A grapheme copied out of it is one of its own. Pieces other than the
// first pass counted stop the job with nothing left behind.
TEST(GraphemeViews, RunsBorrowTheGraphemesOfArraysTheyKeep) {
  // Each array's graphemes have a glyph of their own, so that its count
  // tells whether the array still lives: the test's handle, and one per
  // grapheme of the array.
  struct shaped {
    std::shared_ptr<const fonts::shaped_glyph> glyph = std::make_shared<const fonts::shaped_glyph>();
    std::shared_ptr<const std::vector<fonts::grapheme>> arr;
  };
  auto array_of = [](std::size_t n, double kern0) {  // kerned kern0, kern0 + 1...
    shaped s;
    std::vector<fonts::grapheme> gs;
    for (std::size_t i = 0; i < n; ++i) gs.push_back(fonts::grapheme{s.glyph, fonts::adjust_none{}, kern0 + double(i), {}});
    s.arr = std::make_shared<const std::vector<fonts::grapheme>>(std::move(gs));
    return s;
  };
  auto kerns = [](const grapheme_view& v) {
    std::vector<double> out;
    for (const auto& g : v) out.push_back(g.kerning);
    return out;
  };
  for (std::size_t n : {1u, 6u, 11u, 40u}) {
    SCOPED_TRACE(n);
    shaped word = array_of(n, 0), other = array_of(2, 50);
    // The space's grapheme is placed and marked, which lie out of line.
    shaped space;
    space.arr = std::make_shared<const std::vector<fonts::grapheme>>(std::vector<fonts::grapheme>{
        fonts::grapheme{space.glyph, fonts::adjust_distance{1, 2}, 100,
                        fonts::mark_list({{fonts::grapheme{space.glyph, {}, 0, {}}, {}}})}});
    const grapheme_view sp(space.arr, 0, 1);
    // Words between spaces of one array, as a line has them.
    grapheme_view run = grapheme_view::run_of([&](auto add) {
      add(grapheme_view(word.arr, 0, n / 2));
      add(sp);
      add(grapheme_view{});
      add(grapheme_view(other.arr, 0, 2));
      add(sp);
      add(grapheme_view(word.arr, n / 2, n));
    });
    EXPECT_EQ(space.arr.use_count(), 3);  // the test's, its view's, and the run's one for both pieces
    word.arr.reset();
    other.arr.reset();
    space.arr.reset();
    EXPECT_EQ(word.glyph.use_count(), long(n) + 1);
    EXPECT_EQ(other.glyph.use_count(), 3);
    EXPECT_EQ(space.glyph.use_count(), 3);
    std::vector<double> want;
    for (std::size_t i = 0; i < n / 2; ++i) want.push_back(double(i));
    want.insert(want.end(), {100, 50, 51, 100});
    for (std::size_t i = n / 2; i < n; ++i) want.push_back(double(i));
    EXPECT_EQ(kerns(run), want);
    EXPECT_EQ(run[n / 2], sp.front());  // its placement and marks read through
    EXPECT_EQ(&run[n / 2].marks[0], &sp.front().marks[0]);
    const fonts::grapheme copy = run[n / 2 + 1];
    EXPECT_EQ(other.glyph.use_count(), 4);
    run = {};
    EXPECT_EQ(word.glyph.use_count(), 1);
    EXPECT_EQ(other.glyph.use_count(), 2);  // the copy's own
    EXPECT_EQ(copy.kerning, 50);
    EXPECT_EQ(space.glyph.use_count(), 3);  // sp still holds its array
  }
  // Pieces that follow each other in one array stay a view of it, and a
  // single piece is itself.
  const shaped word = array_of(4, 0);
  const grapheme_view whole = grapheme_view::run_of([&](auto add) {
    add(grapheme_view(word.arr, 0, 1));
    add(grapheme_view{});
    add(grapheme_view(word.arr, 1, 3));
    add(grapheme_view(word.arr, 3, 4));
  });
  EXPECT_EQ(whole.begin(), word.arr->data());
  EXPECT_EQ(whole.size(), 4u);
  const grapheme_view middle(word.arr, 1, 3);
  const grapheme_view one = grapheme_view::run_of([&](auto add) { add(middle); });
  EXPECT_EQ(one.begin(), middle.begin());
  EXPECT_EQ(one.size(), 2u);
  EXPECT_TRUE(grapheme_view::run_of([](auto add) { add(grapheme_view{}); }).empty());
  // The second pass gives fewer graphemes, more, or as many from more arrays.
  const shaped other = array_of(2, 50), third = array_of(1, 70);
  const std::vector<std::vector<grapheme_view>> seconds = {
      {grapheme_view(word.arr, 0, 1), grapheme_view(other.arr, 0, 2)},
      {grapheme_view(word.arr, 0, 3), grapheme_view(other.arr, 0, 2)},
      {grapheme_view(word.arr, 0, 1), grapheme_view(third.arr, 0, 1), grapheme_view(other.arr, 0, 2)},
  };
  const std::vector<grapheme_view> first = {grapheme_view(word.arr, 0, 2), grapheme_view(other.arr, 0, 2)};
  const long words = word.arr.use_count(), others = other.arr.use_count(), thirds = third.arr.use_count();
  for (std::size_t c = 0; c < seconds.size(); ++c) {
    SCOPED_TRACE(c);
    int pass = 0;
    EXPECT_THROW(grapheme_view::run_of([&](auto add) {
                   for (const grapheme_view& p : pass++ == 0 ? first : seconds[c]) add(p);
                 }),
                 abort::program_error);
    // The handles taken before it stopped are let go.
    EXPECT_EQ(word.arr.use_count(), words);
    EXPECT_EQ(other.arr.use_count(), others);
    EXPECT_EQ(third.arr.use_count(), thirds);
  }
}

// A run's block, freed, waits for the next run of its size: runs of many
// sizes, on both sides of the sizes kept so, made and let go in turns, each
// keep their own graphemes however the blocks of those gone are handed on.
TEST(GraphemeViews, RunsKeepTheirGraphemesAsFreedBlocksAreTakenAgain) {
  auto array_of = [](std::size_t n, double kern0) {
    std::vector<fonts::grapheme> gs(n);
    for (std::size_t i = 0; i < n; ++i) gs[i].kerning = kern0 + double(i);
    return std::make_shared<const std::vector<fonts::grapheme>>(std::move(gs));
  };
  // A word of n graphemes kerned from k, then a one-grapheme space: two
  // arrays, so that the run is a block of its own.
  struct made {
    grapheme_view run;
    std::size_t n;
    double k;
  };
  const auto space = array_of(1, -1);
  auto make = [&](std::size_t n, double k) {
    const auto word = array_of(n, k);
    return made{grapheme_view::run_of([&](auto add) {
                  add(grapheme_view(word, 0, n));
                  add(grapheme_view(space, 0, 1));
                }),
                n, k};
  };
  auto intact = [](const made& m) {
    if (m.run.size() != m.n + 1 || m.run[m.n].kerning != -1) return false;
    for (std::size_t i = 0; i < m.n; ++i)
      if (m.run[i].kerning != m.k + double(i)) return false;
    return true;
  };
  std::vector<made> live;
  double k = 0;
  const std::vector<std::size_t> sizes = {3, 12, 13, 40, 70, 71, 200, 407, 408, 409, 2000};
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    for (std::size_t n : sizes) {
      live.push_back(make(n + static_cast<std::size_t>(round), k));
      live.push_back(make(n, k + 1000));
      k += 10000;
    }
    for (const made& m : live) EXPECT_TRUE(intact(m)) << m.n;
    // Every other run goes, its block free for the next round's runs.
    std::vector<made> kept;
    for (std::size_t i = 0; i < live.size(); ++i)
      if (i % 2 == static_cast<std::size_t>(round % 2)) kept.push_back(live[i]);
    live = std::move(kept);
  }
  for (const made& m : live) EXPECT_TRUE(intact(m)) << m.n;
  EXPECT_EQ(space.use_count(), static_cast<long>(live.size()) + 1);
  live.clear();
  EXPECT_EQ(space.use_count(), 1);
}

// A whole shared array has a constructor of its own beside the general
// one: both must give the same view of it, no array included.
TEST(GraphemeViews, WholeArrayMatchesTheGeneralConstructor) {
  using array = std::shared_ptr<const std::vector<fonts::grapheme>>;
  auto of = [](std::size_t n) {
    std::vector<fonts::grapheme> gs(n);
    for (std::size_t i = 0; i < n; ++i) gs[i].kerning = static_cast<double>(i);
    return std::make_shared<const std::vector<fonts::grapheme>>(std::move(gs));
  };
  for (const array& arr : {array(), of(0), of(1), of(2), of(5)}) {
    const std::size_t n = arr ? arr->size() : 0;
    SCOPED_TRACE(arr ? static_cast<int>(n) : -1);
    const grapheme_view general(arr, 0, n);
    array handle = arr;
    const grapheme_view whole = grapheme_view::whole(std::move(handle));
    EXPECT_EQ(whole.size(), general.size());
    EXPECT_EQ(whole.begin(), general.begin());
    EXPECT_EQ(whole.end(), general.end());
    EXPECT_EQ(whole, general);
    EXPECT_EQ(whole.continues(general.slice(0, 0)), general.continues(general.slice(0, 0)));
    if (n > 1) EXPECT_TRUE(whole.slice(1, n).continues(general.slice(0, 1)));
  }
  // The view keeps its array alive on its own.
  array last = of(3);
  const grapheme_view kept = grapheme_view::whole(std::move(last));
  EXPECT_FALSE(last);
  EXPECT_EQ(kept.back().kerning, 2);
}

TEST(LineItemOrder, SpanSubInfoKeptOutOfLineCopiesAndComparesByValue) {
  using spanbox_sub_info_alt::spanbox_sub_info;
  auto glyph = [](double kern) { return fonts::grapheme{nullptr, fonts::adjust_none{}, kern, {}}; };
  const spanbox_sub_info none, explicit_none{grapheme_list{}, std::nullopt};
  const spanbox_sub_info dots{grapheme_list{{glyph(1)}}, std::nullopt};
  const spanbox_sub_info text{grapheme_list{}, std::optional<std::string>("more")};
  EXPECT_EQ(none, explicit_none);  // an empty value reads as the default
  spanbox_sub_info copy = dots;
  EXPECT_EQ(copy, dots);
  EXPECT_EQ(copy.spanbox_ellipsis->items.size(), 1u);
  copy = text;
  EXPECT_EQ(copy, text);
  EXPECT_EQ(*copy.spanbox_expansion_text.get(), std::optional<std::string>("more"));
  EXPECT_EQ(dots.spanbox_ellipsis->items.size(), 1u);  // the source keeps its own
  // Field by field, each by its value's order: the ellipsis decides first.
  EXPECT_LT(none, dots);
  EXPECT_LT(text, dots);
  EXPECT_LT(none, text);
}

TEST(TreeLists, PreorderConcatenation) {
  struct node {
    std::vector<int> own;
    std::vector<node> kids;
  };
  const node tree{{1}, {node{{2, 3}, {node{{4}, {}}}}, node{{5}, {}}}};
  auto all = tree_lists_preorder(
      tree, [](const node& n) -> const std::vector<int>& { return n.own; },
      [](const node& n) -> const std::vector<node>& { return n.kids; });
  EXPECT_EQ(all, (std::vector<int>{1, 2, 3, 4, 5}));
}

}  // namespace
}  // namespace zelvar::pack
