#include "css/props/pdecls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "css/props/longhands.h"
#include "support/css_value.h"

namespace zelvar::css::pdecls {
namespace {

using namespace propnames;
using S = property::spec<box::spec_margin>;

using testing::parse;

declaration decl(prop_id p, const char* text, int index, origin o = origin::author, bool imp = false) {
  return declaration{p, parse(text), o, imp, index};
}

property::property top_pt(double pt) {
  return property::margin_top{S::value{box::spec_margin(box::spec_length{units::points{pt}})}};
}

// The property the cascade would keep for margin-top: the first one met.
std::optional<property::property> winner(const style::spec_style& s) {
  for (const auto& p : s.spec_style_props)
    if (p.is<property::margin_top>()) return p;
  return std::nullopt;
}

std::optional<property::property> cascade(const declarations& decls, const specific& s = {}) {
  return winner(add_to_spec_style(select_and_sort(s, decls), {}));
}

TEST(ParsedDeclarations, NothingParsesNothingIsKept) {
  EXPECT_TRUE(select_and_sort({}, {}).empty());
  EXPECT_TRUE(
      select_and_sort({}, {decl(prop_margin_top, "red", 0), decl(prop_bleed, "1pt", 1), decl(prop_color, "1px", 2)})
          .empty());
}

TEST(ParsedDeclarations, OriginImportanceAndOrderDecide) {
  struct row {
    origin lo;
    bool lo_imp;
    origin hi;
    bool hi_imp;
  };
  // Each row: the second declaration wins although it comes first.
  const row rows[] = {
      {origin::style_attribute, false, origin::author, true},
      {origin::author, true, origin::user, true},
      {origin::user, true, origin::program, true},
      {origin::program, false, origin::user, false},
  };
  for (const auto& r : rows) {
    auto w =
        cascade({decl(prop_margin_top, "2pt", 0, r.hi, r.hi_imp), decl(prop_margin_top, "1pt", 1, r.lo, r.lo_imp)});
    EXPECT_EQ(w, top_pt(2));
  }
  // Same weight but for the index: the later one wins.
  EXPECT_EQ(cascade({decl(prop_margin_top, "1pt", 0), decl(prop_margin_top, "2pt", 1)}), top_pt(2));
}

TEST(ParsedDeclarations, ClampedPartsTieAndKeepTheirOrder) {
  // 300 id selectors weigh as 255: the source index decides.
  auto a = select_and_sort({300, 0, 0}, {decl(prop_margin_top, "1pt", 5)});
  auto b = select_and_sort({255, 0, 0}, {decl(prop_margin_top, "1pt", 5)});
  EXPECT_EQ(a[0].weight, b[0].weight);
  // Indexes past 65535 still order; the index clamps only at 2^26, and the
  // stable sort keeps the order of clamped ones as given.
  EXPECT_EQ(cascade({decl(prop_margin_top, "2pt", 70000), decl(prop_margin_top, "1pt", 65535)}), top_pt(2));
  EXPECT_EQ(cascade({decl(prop_margin_top, "1pt", 1 << 27), decl(prop_margin_top, "2pt", (1 << 26) - 1)}), top_pt(2));
  auto sorted = select_and_sort({}, {decl(prop_margin_top, "3pt", 9), decl(prop_margin_top, "1pt", 1 << 27),
                                     decl(prop_margin_top, "2pt", 1 << 28)});
  ASSERT_EQ(sorted.size(), 3u);
  EXPECT_EQ(sorted[0].decl, top_pt(3));
  EXPECT_EQ(sorted[1].decl, top_pt(1));
  EXPECT_EQ(sorted[2].decl, top_pt(2));
}

TEST(ParsedDeclarations, CompoundsUnpackInReverseInFrontOfEarlierProperties) {
  style::spec_style s;
  s.spec_style_props.push_back(top_pt(9));
  const property::property a = top_pt(1), b = top_pt(2), c = top_pt(3);
  s = add_to_spec_style({{property::compound{{a, b, c}}, 0}}, std::move(s));
  ASSERT_EQ(s.spec_style_props.size(), 4u);
  EXPECT_EQ(s.spec_style_props[0], c);
  EXPECT_EQ(s.spec_style_props[1], b);
  EXPECT_EQ(s.spec_style_props[2], a);
  EXPECT_EQ(s.spec_style_props[3], top_pt(9));

  // A deferred shorthand lands in front of its pending longhands.
  style::property_list list;
  push_pdeclaration(*make_pdeclaration({}, decl(prop_margin, "var(--m)", 0)), list);
  ASSERT_EQ(list.size(), 7u);
  EXPECT_TRUE(list.front().is<property::shorthand_with_vars>());
}

}  // namespace
}  // namespace zelvar::css::pdecls
