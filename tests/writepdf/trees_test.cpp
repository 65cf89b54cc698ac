/*
 * Checks the structures that lead a reader around a PDF: name and number trees, page destinations,
 * named destinations and the outline. The tree tests compare written objects byte for byte, at the
 * sizes where another node or level is needed. The others build a small page lookup, turn page
 * numbers and positions into destinations through it, and look at the result as PDF text or as
 * outline items. Object numbers in the expected strings follow the order in which references are
 * handed out, so a change in that order shows up here.
 */
#include <gtest/gtest.h>

#include "base/abort.h"
#include "fixture.h"
#include "pdf/outlines.h"
#include "writepdf/dests.h"
#include "writepdf/name_number_tree.h"
#include "writepdf/outline_items.h"
#include "writepdf/page_lookup.h"

namespace zelvar::test {
namespace {

namespace nt = writepdf::name_number_tree;

// Keys and values alternate in one flat array, so its length is twice the number of pairs. A value
// is its key plus 1000, which keeps the two apart in the output.
pdf::array number_items(int pairs) {
  pdf::array a;
  for (int i = 0; i < pairs; ++i) a.push_back(pdf::int_obj(i)), a.push_back(pdf::int_obj(1000 + i));
  return a;
}

pdf::array name_items(int pairs) {
  pdf::array a;
  for (int i = 0; i < pairs; ++i) {
    char key[8];
    // Zero padding makes byte order equal to numeric order up to k9999, and a name tree needs its
    // keys sorted. Unpadded, k10 would come before k2.
    std::snprintf(key, sizeof key, "k%04d", i);
    a.push_back(pdf::text_string(key)), a.push_back(pdf::int_obj(i));
  }
  return a;
}

TEST(NameNumberTree, ShapesAndBytes) {
  {  // 64 pairs fit one root without Limits
    memory_pdf m;
    // The root's reference is taken first, so the root is object 1 and the nodes written below it
    // start at 2.
    nt::write_number_tree(m.w(), pdf::new_ref(m.w()), number_items(64));
    const std::string root = m.object(1);
    EXPECT_EQ(root.rfind("<</Nums [0 1000 1 1001 ", 0), 0u) << root;
    EXPECT_EQ(root.find("Limits"), std::string::npos);
    EXPECT_TRUE(root.ends_with(" 62 1062 63 1063]>>")) << root;
  }
  {  // 65 pairs: leaves of 64 and 1 pair with Limits, a root with two kids
    memory_pdf m;
    nt::write_number_tree(m.w(), pdf::new_ref(m.w()), number_items(65));
    EXPECT_NE(m.object(2).find("/Limits [0 63]"), std::string::npos) << m.object(2);
    // A leaf with a single pair still gets Limits, with the same key twice.
    EXPECT_EQ(m.object(3), "<</Nums [64 1064]\n/Limits [64 64]>>");
    EXPECT_EQ(m.object(1), "<</Kids [2 0 R 3 0 R]>>");
  }
  {  // 64 x 9 pairs: nine leaves, intermediate nodes of 8 and 1 kids, root of 2
    memory_pdf m;
    // 576 pairs make leaves 2 to 10, one more than the eight kids a node takes, so a level is
    // added. Object 11 covers eight leaves, up to key 8 x 64 - 1 = 511, and object 12 has the
    // ninth, 512 to 575.
    nt::write_name_tree(m.w(), pdf::new_ref(m.w()), name_items(64 * 9));
    EXPECT_EQ(m.object(11), "<</Kids [2 0 R 3 0 R 4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R]\n/Limits [(k0000) (k0511)]>>");
    EXPECT_EQ(m.object(12), "<</Kids [10 0 R]\n/Limits [(k0512) (k0575)]>>");
    EXPECT_EQ(m.object(1), "<</Kids [11 0 R 12 0 R]>>");
  }
  {  // 64 x 8 pairs: eight leaves straight under the root
    memory_pdf m;
    nt::write_name_tree(m.w(), pdf::new_ref(m.w()), name_items(64 * 8));
    EXPECT_EQ(m.object(1), "<</Kids [2 0 R 3 0 R 4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R]>>");
  }
  {
    memory_pdf m;
    // An empty list still writes the root object, so a reference to it elsewhere in the file stays
    // valid.
    nt::write_name_tree(m.w(), pdf::new_ref(m.w()), {});
    EXPECT_EQ(m.object(1), "<</Names []>>");
  }
}

TEST(NameNumberTree, BrokenListsRaise) {
  memory_pdf m;
  pdf::array one{pdf::int_obj(1)};
  // One element is a key without its value.
  EXPECT_THROW(nt::write_leaf_node(nt::tree_type::number_tree, one.begin(), one.end(), m.w()), abort::program_error);
  // Without kids there is no first and last key from which to derive Limits.
  EXPECT_THROW(nt::write_intermediate_node({}, m.w()), abort::program_error);
}

struct pages_fixture {
  std::vector<writepdf::page_with_annots> pages;
  writepdf::page_lookup::pages_lookup lookup;
  explicit pages_fixture(int n) {
    for (int i = 0; i < n; ++i) pages.emplace_back(pack::plain_page(595, 842), pack::packed_page_annots{});
    // The lookup points into `pages`, so this loop starts once that vector is complete; growing it
    // later could move the elements and leave the pointers dangling. Page 1 has reference 10, page
    // 2 has 11.
    for (int i = 0; i < n; ++i) lookup.push_back({pdf::ref{10 + i}, &pages[static_cast<std::size_t>(i)]});
  }
};

std::string dest_text(const pdf::dest::dest& d) {
  pdf::buffer_t b(nullptr, 64);
  pdf::implementation_limits lim = pdf::implementation_limits::unchecked;
  pdf::write_direct_object(b, pdf::dest::dest_to_object(d), lim);
  return std::string(b.view());
}

// Page numbers count from 1. A top position is rounded to the nearest whole number with halves
// going up: 700.5 gives 701, 700.49 gives 700.
TEST(PageLookup, RoundsTheTopAndUsesTheTrimBoxOfTurnedPages) {
  pages_fixture p(2);
  EXPECT_EQ(dest_text(writepdf::page_lookup::page_dest(p.lookup, 1, 700.5)), "[10 0 R /XYZ 0 701 0]");
  EXPECT_EQ(dest_text(writepdf::page_lookup::page_dest(p.lookup, 2, 700.49)), "[11 0 R /XYZ 0 700 0]");
  // The lookup sees this change through its pointer. On the turned page the position 12 is ignored
  // and the top of the trim box, 830, is used.
  p.pages[1].first.rotate_body = pack::zelvar_rotate_body::rotate_body_90;
  p.pages[1].first.paper_areas.pa_real_trim_box.top = 830;
  EXPECT_EQ(dest_text(writepdf::page_lookup::page_dest(p.lookup, 2, 12)), "[11 0 R /XYZ 0 830 0]");
  for (std::int64_t missing : {0, 3, -1}) {
    try {
      writepdf::page_lookup::page_dest(p.lookup, missing, 0);
      ADD_FAILURE() << missing;
    } catch (const abort::program_error& e) {
      EXPECT_EQ(std::string(e.what()), "no page ref for page number " + std::to_string(missing));
    }
  }
}

TEST(NamedDests, SortedByNameBytesWithTheirOwnObjects) {
  pages_fixture p(2);
  memory_pdf m;
  // Deliberately out of order. Sorted by bytes, \"a\" comes before its extension \"ab\", and the
  // object numbers 1 to 3 are given out in that sorted order.
  pack::destinations ds{{"b", {2, 100}}, {"a", {1, 50.5}}, {"ab", {1, 0}}};
  auto named = writepdf::dests::write_named_dests(p.lookup, ds, m.w());
  pdf::buffer_t b(nullptr, 64);
  pdf::write_direct_object_plain(b, named.names);
  EXPECT_EQ(std::string(b.view()), "[(a) 1 0 R (ab) 2 0 R (b) 3 0 R]");
  ASSERT_EQ(named.objects.size(), 3u);
  pdf::buffer_t d(nullptr, 64);
  // The objects are in name order too: the first belongs to \"a\", page 1 at 50.5, which rounds to
  // 51.
  pdf::write_direct_object_plain(d, named.objects[0].first);
  EXPECT_EQ(std::string(d.view()), "[10 0 R /XYZ 0 51 0]");
}

links::bookmark bookmark(std::string label, links::link_target target, std::vector<links::bookmark> children = {}) {
  return {std::move(label), links::pdf_bookmark_state::open, std::move(target), {}, std::move(children)};
}

TEST(OutlineItems, ExternalActionsUnderProfiles) {
  pages_fixture p(1);
  const auto url = resource::locator::parse_absolute("https://example.com/a");
  links::bookmarks marks{bookmark("web", links::external{url}, {bookmark("inner", links::internal{1, 10})})};
  using pdf::profile::make;
  using pdf::profile::profile_kind;
  auto none = writepdf::outline_items::outline_items(std::nullopt, p.lookup, marks);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<pdf::action::action>(none[0].action));
  // PDF/X-4 takes the link away but not the entry: the title stays, and so does the child, whose
  // internal destination is still allowed.
  auto x4 = writepdf::outline_items::outline_items(make(profile_kind::pdfx_4), p.lookup, marks);
  EXPECT_TRUE(std::holds_alternative<pdf::outlines::no_action>(x4[0].action));
  EXPECT_EQ(x4[0].title, "web");
  ASSERT_EQ(x4[0].children.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<pdf::dest::dest>(x4[0].children[0].action));
  auto a1b = writepdf::outline_items::outline_items(make(profile_kind::pdfa_1b), p.lookup, marks);
  EXPECT_TRUE(std::holds_alternative<pdf::action::action>(a1b[0].action));
}

TEST(OutlineItems, DeepNestingWithoutRecursion) {
  pages_fixture p(1);
  links::bookmark root = bookmark("0", links::internal{1, 0});
  links::bookmark* at = &root;
  for (int i = 1; i < 100000; ++i) {
    at->bookmark_children.push_back(bookmark(std::to_string(i), links::internal{1, 0}));
    // The pointer stays valid because a bookmark gets exactly one child here, so no vector grows
    // after an address into it was taken.
    at = &at->bookmark_children.back();
  }
  links::bookmarks marks{std::move(root)};
  auto items = writepdf::outline_items::outline_items(std::nullopt, p.lookup, marks);
  const pdf::outlines::outline* o = &items[0];
  // Starts at 1 to count the outermost item. The labels run from 0, so the innermost of 100000 is
  // \"99999\".
  int depth = 1;
  while (!o->children.empty()) o = &o->children[0], ++depth;
  EXPECT_EQ(depth, 100000);
  EXPECT_EQ(o->title, "99999");
  // Both trees are freed without recursion too; the bookmarks are taken apart by hand.
  std::vector<links::bookmark> pending = std::move(marks);
  while (!pending.empty()) {
    // The bookmark is moved out before its slot is popped, and its children go to the pending list
    // before it is destroyed. Its destructor then finds no nested levels; otherwise it would call
    // itself once per level, 100000 deep, and could exhaust the stack.
    links::bookmark b = std::move(pending.back());
    pending.pop_back();
    for (auto& c : b.bookmark_children) pending.push_back(std::move(c));
    b.bookmark_children.clear();
  }
}

}  // namespace
}  // namespace zelvar::test
