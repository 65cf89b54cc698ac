// Bookmarks: labels, targets and the pages whose counters a label sees, and
// the outline tree built from levels.
#include "prepack/bookmarks.h"

#include <gtest/gtest.h>

#include <string>

#include "resource/path_parser.h"

namespace zelvar::prepack::bookmarks {
namespace {

namespace loc = resource::locator;

// Names resolve against a page in /work/dir, the same directory the loader gets as its current one
// in the target test. The base is parsed once, on the first call.
loc::locator locator(std::string_view text) {
  static const loc::locator base = loc::parse_url_or_path(
      "/work/dir/index.html", loc::path_or_url::path_or_url, std::nullopt, loc::locator_origin::command_line_origin);
  return loc::resolve(base, text);
}

// The label is the level's own number, so a shape string shows both the nesting and which item
// went where.
flat_bookmark flat(std::int64_t level) {
  flat_bookmark f;
  f.flat_bookmark_level = level;
  f.flat_bookmark_content = std::to_string(level);
  return f;
}

// "1(2,2),1": each label with its children in brackets.
std::string shape(const std::vector<links::bookmark>& marks) {
  // Recurses once per level, so it suits shallow trees; the tests with 100000 levels walk down
  // with a loop instead.
  std::string out;
  for (const auto& b : marks) {
    if (!out.empty()) out += ',';
    out += b.bookmark_label;
    if (!b.bookmark_children.empty()) out += '(' + shape(b.bookmark_children) + ')';
  }
  return out;
}

TEST(Bookmarks, TreeFromLevels) {
  struct tree_case {
    std::vector<std::int64_t> levels;
    const char* shape;
  };
  // An item goes under the nearest earlier item of a lower level that is still open, and skipped
  // levels add no empty nodes. In 1, 3, 2 the 2 closes the 3 and becomes its sibling under 1. In
  // 2, 1 the first item has no parent and stays at the top.
  const tree_case cases[] = {
      {{1, 2, 2, 1}, "1(2,2),1"}, {{2, 1}, "2,1"},        {{1, 3, 2}, "1(3,2)"},
      {{4, 2}, "4,2"},            {{1, 3, 2, 0}, "1(3,2),0"}, {{}, ""},
      {{1, 2, 3, 2, 1}, "1(2(3),2),1"},
  };
  for (const auto& c : cases) {
    flat_bookmarks flats;
    for (auto l : c.levels) flats.push_back(flat(l));
    EXPECT_EQ(shape(bookmark_tree(flats)), c.shape);
  }
}

// The outline is kept until the document is written: its lists hold no
// spare room, however many siblings they gather.
TEST(Bookmarks, TreeListsAreMadeAtTheirSize) {
  flat_bookmarks flats;
  // Root k is followed by k items of alternating levels 2 and 3, so the child lists come out at
  // many different lengths.
  for (int k = 0; k < 37; ++k) {
    flats.push_back(flat(1));
    for (int j = 0; j < k; ++j) flats.push_back(flat(2 + j % 2));
  }
  const links::bookmarks tree = bookmark_tree(std::move(flats));
  ASSERT_EQ(tree.size(), 37u);
  EXPECT_EQ(tree.capacity(), tree.size());
  // Pointers into the tree stay valid because the tree is const and does not change during the
  // walk.
  std::vector<const links::bookmark_list*> lists;
  for (const auto& b : tree) lists.push_back(&b.bookmark_children);
  std::size_t nodes = tree.size();
  while (!lists.empty()) {
    const links::bookmark_list* l = lists.back();
    lists.pop_back();
    nodes += l->size();
    EXPECT_EQ(l->capacity(), l->size());
    for (const auto& b : *l) lists.push_back(&b.bookmark_children);
  }
  // No item may be lost or doubled: 37 roots plus 0 + 1 + ... + 36 = 666 descendants make 703.
  EXPECT_EQ(nodes, 37u + 36u * 37u / 2u);
  // Root 3 was followed by levels 2, 3, 2, and the 3 nests under the first 2.
  EXPECT_EQ(tree[3].bookmark_children.size(), 2u);
  EXPECT_EQ(shape({tree[3]}), "1(2(3),2)");
}

// Each level is one deeper than the last, so the tree is a single chain. One stack frame per level
// could exhaust the stack here.
TEST(Bookmarks, RisingLevelsNestWithoutRecursion) {
  flat_bookmarks flats;
  for (int i = 1; i <= 100000; ++i) flats.push_back(flat(i));
  links::bookmarks tree = bookmark_tree(std::move(flats));
  ASSERT_EQ(tree.size(), 1u);
  const links::bookmark* b = &tree[0];
  // Starts at 1 to count the root itself.
  int depth = 1;
  while (!b->bookmark_children.empty()) b = &b->bookmark_children[0], ++depth;
  EXPECT_EQ(depth, 100000);
  EXPECT_EQ(b->bookmark_label, "100000");
  // Dropping the tree frees it with a loop.
}

TEST(Bookmarks, DeepTreesCopyAndCompareWithoutRecursion) {
  flat_bookmarks flats;
  for (int i = 1; i <= 100000; ++i) flats.push_back(flat(i));
  const links::bookmarks tree = bookmark_tree(std::move(flats));
  links::bookmarks copy = tree;
  EXPECT_TRUE(copy == tree);
  // Change the deepest item: the copy is a copy, and the comparison sees it.
  links::bookmark* b = &copy[0];
  while (!b->bookmark_children.empty()) b = &b->bookmark_children[0];
  // The change sits at the very end of the chain, so a comparison that stopped early would still
  // call the trees equal.
  b->bookmark_state = links::pdf_bookmark_state::closed;
  EXPECT_FALSE(copy == tree);
  // Assigning over an existing tree also has to release the old chain of 100000 items.
  copy = tree;
  EXPECT_TRUE(copy == tree);
}

TEST(Bookmarks, TreesEqualOnlyInEveryItemAndShape) {
  struct equal_case {
    std::vector<std::int64_t> a, b;
    bool equal;
  };
  // Levels 1, 3 and 1, 2 give the same shape but different labels. Levels 1, 2, 1 and 1, 2, 2 hold
  // three items each, but the last one is a root in the first tree and a child in the second.
  const equal_case cases[] = {
      {{1, 2}, {1, 2}, true},          {{1, 2}, {1}, false},          {{1, 3}, {1, 2}, false},
      {{1, 2, 1}, {1, 2, 2}, false},   {{1, 2, 3, 1}, {1, 2, 3, 2}, false}, {{}, {}, true},
  };
  for (const auto& c : cases) {
    flat_bookmarks fa, fb;
    for (auto l : c.a) fa.push_back(flat(l));
    for (auto l : c.b) fb.push_back(flat(l));
    const links::bookmarks a = bookmark_tree(fa), b = bookmark_tree(fb);
    EXPECT_EQ(a == b, c.equal) << shape(a) << " vs " << shape(b);
  }
}

// Runs of white space become one space and the ends are trimmed. A zero width space counts as a
// character while that happens and is absent from the result, so spaces on both sides of it stay
// as two, and a space after a leading one survives.
TEST(Bookmarks, LabelWhiteSpace) {
  const std::pair<std::u32string, std::string> cases[] = {
      {U"  two \n\t words  ", "two words"},
      {U"\u200B  a", " a"},
      {U"a \u200B b", "a  b"},
      {U"a\u200B", "a"},
      {U" \t\r\n", ""},
      {U"caf\u00e9", "caf\u00e9"},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(normalise_label(textbuf::from_list({in.begin(), in.end()})), out) << out;
}

TEST(Bookmarks, TargetsAndLabelPages) {
  resource::loader::loader l{};
  l.loader_curdir = path_parser::parse_path(path_parser::path_format::unix_path_format, "/work/dir").value();
  targets::target_page_nums table = targets::empty_target_page_nums();
  const auto doc = targets::locator_docname(l, locator("other.html"));
  // The two numbers of the page must not be mixed up: the link below goes to page 7, while the
  // label shows the page counter, 3.
  table = targets::record_element_target(doc, targets::page_num{7, 3, {{"page", 3}}}, util::pos{0, 500}, std::nullopt,
                                         "intro", table);
  const targets::document_table docs;

  // Every bookmark made here sits on page 2 at height 640, which is what a link to itself must
  // point to.
  const auto pre = [](link_name name, std::string text) {
    pre_bookmark p;
    p.stuff.pre_bookmark_level = 1;
    p.stuff.pre_bookmark_content = {text_thing_alt::text{textbuf::from_string(text)}};
    p.stuff.bookmark_name = std::move(name);
    p.page = targets::page_num{2, 2, {{"page", 2}}};
    p.y = 640;
    return p;
  };
  // The label shows the page counter it is evaluated with.
  const label_evaluator evaluate = [](const text_things& label, const label_page& page) {
    std::string text = textbuf::to_string(std::get<text_thing_alt::text>(label.at(0)).value);
    for (const auto& [name, value] : page.page_counters) text += " p" + std::to_string(value);
    return textbuf::from_string(text);
  };
  const pre_bookmarks newest_first{pre(link_name_alt::link_locator{locator("missing.html#x")}, "gone"),
                                   pre(link_name_alt::link_locator{locator("other.html#intro")}, " there "),
                                   pre(link_name_alt::link_self{}, "self")};
  // The flat list keeps the order it is given, newest first; make_bookmarks is the one that turns
  // it round.
  const flat_bookmarks flats = resolve_pre_bookmarks(l, docs, 9, table, newest_first, evaluate);
  ASSERT_EQ(flats.size(), 3u);
  // Nothing was recorded for this target, so the link stays external and the label sees the
  // counters of the bookmark's own page.
  EXPECT_EQ(flats[0].flat_bookmark_target, links::link_target{links::external{locator("missing.html#x")}});
  EXPECT_EQ(flats[0].flat_bookmark_content, "gone p2");
  EXPECT_EQ(flats[1].flat_bookmark_target, (links::link_target{links::internal{7, 500}}));
  // The label is normalised after evaluation: " there " followed by " p3" has a double space in
  // the middle, which becomes one.
  EXPECT_EQ(flats[1].flat_bookmark_content, "there p3");
  EXPECT_EQ(flats[2].flat_bookmark_target, (links::link_target{links::internal{2, 640}}));

  // The outline runs in the order the paginator met the elements.
  const links::bookmarks tree = make_bookmarks(l, docs, 9, table, newest_first, evaluate);
  EXPECT_EQ(shape(tree), "self p2,there p3,gone p2");
}

}  // namespace
}  // namespace zelvar::prepack::bookmarks
