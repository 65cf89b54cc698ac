/*
 * Checks the bidirectional resolver on small trees of styled spans whose leaves are characters. A
 * test builds content from leaves and spans and hands it over with a root style and an ops object
 * that answers the resolver's questions about characters and styles. Whole trees are compared
 * where wrapping, mirroring and dropped characters matter, and bare levels where the weak and
 * neutral rules do. The last test nests spans far beyond the level limit to show that depth does
 * not use up the call stack.
 */
#include "unicode/bidi_rules.h"

#include <gtest/gtest.h>

#include <compare>
#include <string>

using namespace zelvar;
using bidi_rules::direction;
using bidi_rules::unicode_bidi;

namespace {

// The default comparison also provides ==, and covers id and split. A tree therefore matches only
// if each span carries the right style and the right split mark.
struct style {
  unicode_bidi ub = unicode_bidi::normal;
  direction dir = direction::ltr;
  int id = 0;
  bool split = false;  // given to the pieces of a span cut at a change of level
  friend auto operator<=>(const style&, const style&) = default;
};

// What the resolver needs to know about this style and character type. It holds no state, so a
// fresh ops{} for each call is enough.
struct ops {
  unicode::bidi::bidi_class bidi_unicode_class(char32_t c) const { return unicode::bidi::char_bidi_class(c); }
  char32_t bidi_unicode_maybe_mirror(char32_t c) const { return unicode::bidi::mirror_or_self(c); }
  unicode_bidi bidi_style_unicode_bidi(const style& s) const { return s.ub; }
  direction bidi_style_direction(const style& s) const { return s.dir; }
  // Returns a marked copy and leaves the original alone, so an expected tree can tell a piece made
  // by a cut from a span that stayed whole.
  style bidi_style_for_split_run(const style& s) const {
    style t = s;
    t.split = true;
    return t;
  }
};

using span = bidi_rules::bidi_span<style, char32_t>;
using spans = bidi_rules::bidi_spans<style, char32_t>;

spans leaves(std::u32string_view text) {
  spans out;
  for (char32_t c : text) out.push_back(span::leaf(c));
  return out;
}

spans concat(std::initializer_list<spans> parts) {
  spans out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const style ltr_root{};
const style rtl_root{unicode_bidi::normal, direction::rtl};
const style split_ltr_root{unicode_bidi::normal, direction::ltr, 0, true};

spans resolve(const style& root, const spans& content) { return bidi_rules::resolve_bidi(ops{}, root, content); }

// One level for each unit in text order, without rebuilding the tree.
std::vector<int> levels(const style& root, const spans& content) {
  std::vector<int> out;
  for (const auto& t : bidi_rules::resolve_units(ops{}, root, content).things) out.push_back(t.embed_level);
  return out;
}

}  // namespace

TEST(BidiRules, TreesOfMixedText) {
  const char32_t alef = 0x5D0, bet = 0x5D1, arabic_alef = 0x627, arabic_beh = 0x628;
  struct row {
    const char* what;
    style root;
    spans content, expected;
  };
  const style override_rtl{unicode_bidi::bidi_override, direction::rtl, 1};
  const style embed_rtl{unicode_bidi::embed, direction::rtl, 2};
  // The split mark tells two cases apart. Hebrew between Latin letters cuts the root's content, so
  // its wrapper has the split style; content that is all Hebrew is never cut, and its wrapper
  // keeps the plain root style.
  const row rows[] = {
      {"Latin stays flat", ltr_root, leaves(U"ab(c)"), leaves(U"ab(c)")},
      {"Hebrew inside Latin gets a level-1 piece", ltr_root, concat({leaves(U"ab"), {span::leaf(alef), span::leaf(bet)}, leaves(U"c")}),
       concat({leaves(U"ab"), {span::span(split_ltr_root, 1, {span::leaf(alef), span::leaf(bet)})}, leaves(U"c")})},
      {"Arabic in a right-to-left paragraph: no wrapper, brackets mirrored", rtl_root,
       {span::leaf('('), span::leaf(arabic_alef), span::leaf(arabic_beh), span::leaf(')')},
       {span::leaf(')'), span::leaf(arabic_alef), span::leaf(arabic_beh), span::leaf('(')}},
      {"all Hebrew in a left-to-right paragraph: one wrapper", ltr_root, {span::leaf(alef), span::leaf(bet)},
       {span::span(ltr_root, 1, {span::leaf(alef), span::leaf(bet)})}},
      {"override: Latin becomes R and mirrors; embedding characters inside it are R units", ltr_root,
       {span::span(override_rtl, {}, concat({leaves(U"a("), leaves(U"\u202Ab")}))},
       {span::span(override_rtl, 1, leaves(U"a)\u202Ab"))}},
      {"embedding characters outside an override are dropped", ltr_root, leaves(U"a\u202B\u202Cb"), leaves(U"ab")},
      {"an empty embedding is one R unit at the outer level", ltr_root,
       concat({leaves(U"ab "), {span::span(embed_rtl, {}, {})}, leaves(U" cd")}),
       concat({leaves(U"ab "), {span::span(split_ltr_root, 1, {span::span(embed_rtl, std::nullopt, {})})}, leaves(U" cd")})},
      {"content without units comes back unchanged", ltr_root, {}, {}},
  };
  for (const auto& r : rows) EXPECT_EQ(resolve(r.root, r.content), r.expected) << r.what;
}

TEST(BidiRules, WeakAndNeutralTypes) {
  struct row {
    const char* what;
    style root;
    std::u32string text;
    std::vector<int> expected;
  };
  const row rows[] = {
      {"AL then EN becomes AN", ltr_root, U"\u06271", {1, 2}},
      {"EN CS EN stays numeric", rtl_root, U"1,2", {2, 2, 2}},
      {"EN CS EN after L is left-to-right", ltr_root, U"a1,2", {0, 0, 0, 0}},
      {"ET before EN joins the number", rtl_root, U"$1", {2, 2}},
      {"a mark at the start takes sos", rtl_root, U"\u0301a", {1, 2}},
      {"neutrals between R and R take R", ltr_root, U"\u05D0 \u05D1", {1, 1, 1}},
      {"neutrals between L and R take the embedding direction", ltr_root, U"a \u05D1", {0, 0, 1}},
  };
  for (const auto& r : rows) EXPECT_EQ(levels(r.root, leaves(r.text)), r.expected) << r.what;

  // A mark right after a span boundary takes the start-of-run type of its run.
  const style embed_rtl{unicode_bidi::embed, direction::rtl, 3};
  // The mark opens a run at level 0 right after a run at level 1. The higher of the two levels is
  // odd, so the run starts as R; the mark takes that and ends at 1, while the Latin letter stays
  // at 0.
  spans content = {span::span(embed_rtl, {}, leaves(U"\u05D0")), span::leaf(0x301), span::leaf('a')};
  EXPECT_EQ(levels(ltr_root, content), (std::vector<int>{1, 1, 0}));
}

// Levels stop at 125; spans above have no effect. Neither resolving nor
// taking apart 100,000 nested spans may recurse per level.
TEST(BidiRules, DeepNestingOverflowsWithoutRecursion) {
  const int depth = 100000;
  span node = span::leaf('a');
  // Built from the inside out, so i = 1 becomes the outermost span. Odd spans are right-to-left
  // and even ones left-to-right, so each raises the level by exactly one until the limit.
  for (int i = depth; i > 0; --i) {
    style s{unicode_bidi::embed, i % 2 ? direction::rtl : direction::ltr, i};
    spans children;
    children.push_back(std::move(node));  // an initializer list would copy the subtree
    // Moved for the same reason: a copy here would walk the whole subtree in each of the 100,000
    // rounds.
    node = span::span(s, {}, std::move(children));
  }
  spans content;
  content.push_back(std::move(node));
  auto r = bidi_rules::resolve_units(ops{}, ltr_root, content);
  ASSERT_EQ(r.things.size(), 1u);
  EXPECT_EQ(r.things[0].embed_level, 126);  // explicit 125, raised once for L at an odd level
  spans out = resolve(ltr_root, content);
  ASSERT_EQ(out.size(), 1u);
  int seen = 0;
  const span* p = &out[0];
  // A loop instead of a recursive walk, as the test itself must not run out of stack either.
  while (!p->is_leaf()) {
    ++seen;
    ASSERT_EQ(p->as_span().children.size(), 1u);
    p = &p->as_span().children[0];
  }
  // Spans beyond the limit change no level but still have to appear in the rebuilt tree.
  EXPECT_EQ(seen, depth);
  EXPECT_EQ(p->as_leaf(), U'a');
}
