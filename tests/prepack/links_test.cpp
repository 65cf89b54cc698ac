// Link and tooltip records carry where they come from: two links alike in
// every other field but made by different boxes stay two links in maps and
// sets, and the origin orders after the geometry.
#include "prepack/links.h"

#include <gtest/gtest.h>

#include <set>

namespace zelvar::links {
namespace {

link at(double x, prepack::element_origin origin) {
  link l;
  l.id = link_id{7};
  l.target = internal{2, 100};
  l.link_pos = {x, 50};
  l.link_size = {10, 10};
  l.link_origin = std::move(origin);
  return l;
}

TEST(LinkRecords, OriginTakesPartInEqualityAndOrder) {
  const link anonymous = at(5, prepack::element_origin_alt::para_anonymous{});
  const link column = at(5, prepack::element_origin_alt::column_anonymous{});
  EXPECT_NE(anonymous, column);
  EXPECT_EQ(std::set<link>({anonymous, column, anonymous}).size(), 2u);
  // Geometry decides before the origin does.
  EXPECT_LT(at(4, prepack::element_origin_alt::column_anonymous{}), anonymous);

  tooltip_info a{tooltip_id{1}, link_anchor_location::link_anchor_page_body, {}, "tip", {}};
  tooltip_info b = a;
  b.tooltip_origin = prepack::element_info_alt::pseudo_element{};
  EXPECT_NE(a, b);
  EXPECT_EQ(a, tooltip_info(a));
}

TEST(LinkTargets, InternalBeforeExternalThenPageThenHeight) {
  const link_target web = external{resource::locator::parse_absolute("http://example.org/a")};
  struct row {
    link_target lower, higher;
    const char* why;
  };
  const row rows[] = {
      {internal{900, 0}, web, "any page sorts before any external target"},
      {internal{2, 700}, internal{3, 10}, "page first"},
      {internal{3, 10}, internal{3, 20.5}, "then the height on the page"},
  };
  for (const row& r : rows) {
    EXPECT_LT(r.lower, r.higher) << r.why;
    EXPECT_GT(r.higher, r.lower) << r.why;
  }
}

TEST(LinkRecords, SeparateIdentitiesMakeSeparateLinks) {
  identities ids;
  link a = at(5, prepack::element_origin_alt::para_anonymous{});
  link b = a;
  a.id = ids.new_link_id();
  b.id = ids.new_link_id();
  EXPECT_NE(a, b);
  EXPECT_EQ(std::set<link>({a, b}).size(), 2u);
  // Tooltips draw from the same counter: no identity is handed out twice.
  EXPECT_NE(ids.new_tooltip_id().value, b.id.value);
}

}  // namespace
}  // namespace zelvar::links
