/*
 * Checks how break requests merge where boxes meet: first as page values, then as pairs of a page
 * value and a column flag, and last as the single verdict between two table rows. Small builders
 * make the inputs, so that a case states just the values that matter to it. The row group test
 * ties the layers together: it spreads a group's style over its rows and reads the outcome back
 * through row_junction.
 */
#include "pack/paginator/break.h"

#include <gtest/gtest.h>

#include "css/style/style.h"

namespace zelvar::pack::break_ {
namespace {

using css::box::column_break;
using css::box::page_break;
using prepack::row_breaks;

// Leaving out the flag gives a column value of auto, so a case that names just a page value makes
// no column request.
page_col_break pb(page_break p, bool column = false) {
  return page_col_break::make(p, column ? column_break::always : column_break::auto_);
}

TEST(BreakValues, OuterAndInnerCombine) {
  struct combine_case {
    const char* what;
    page_break outer, inner, result;
  };
  const combine_case cases[] = {
      {"an inner side wins over a forced outer", page_break::always, page_break::left, page_break::left},
      {"a forced outer wins over an inner avoid", page_break::always, page_break::avoid, page_break::always},
      {"an inner avoid passes an auto outer", page_break::auto_, page_break::avoid, page_break::avoid},
      {"an outer avoid stays over an inner auto", page_break::avoid, page_break::auto_, page_break::avoid},
      {"an outer side loses to an inner side", page_break::recto, page_break::verso, page_break::verso},
  };
  for (const auto& c : cases) {
    // Each pair goes through the combiner of bare page values and through the one of
    // page-and-column pairs. Both must give the same page value, so a change to one rule has to be
    // made in the other too.
    EXPECT_EQ(prepack::break_::combine_page_breaks(c.outer, c.inner), c.result) << c.what;
    EXPECT_EQ(combine(pb(c.outer), pb(c.inner)).page(), c.result) << c.what;
  }
  // A column request on one side survives, though both page values are auto.
  EXPECT_TRUE(combine(pb(page_break::auto_, true), pb(page_break::auto_)).column());
}

TEST(BreakValues, ColumnBitsAtJunctions) {
  // Outside columns a column break alone is no page break.
  EXPECT_EQ(effective_break(false, pb(page_break::auto_, true)), page_break::auto_);
  // Within columns the same request counts as a forced break, while a plain avoid passes through
  // unchanged.
  EXPECT_EQ(effective_break(true, pb(page_break::auto_, true)), page_break::always);
  EXPECT_EQ(effective_break(true, pb(page_break::avoid)), page_break::avoid);
  // The flag silences a column request of the second operand only: true drops it, false keeps it,
  // and a request of the first operand is kept even under true.
  EXPECT_FALSE(join_breaks(true, pb(page_break::auto_), pb(page_break::auto_, true)).column());
  EXPECT_TRUE(join_breaks(false, pb(page_break::auto_), pb(page_break::auto_, true)).column());
  EXPECT_TRUE(join_breaks(true, pb(page_break::auto_, true), pb(page_break::auto_)).column());
}

TEST(BreakValues, OrderIsPageThenColumn) {
  // The page value is compared first, so auto with a column break still sorts below always without
  // one. The column flag decides only between equal page values.
  EXPECT_LT(pb(page_break::auto_, true), pb(page_break::always));
  EXPECT_LT(pb(page_break::always), pb(page_break::always, true));
  EXPECT_EQ(no_break, pb(page_break::auto_));
}

TEST(BreakValues, RowJunction) {
  const row_breaks plain{};
  EXPECT_EQ(row_junction(plain, no_break, no_break), row_break::auto_);
  EXPECT_EQ(row_junction(plain, pb(page_break::avoid), no_break), row_break::avoid);
  // A forced break on one side beats an avoid on the other, and the side it names is reduced to
  // always, since a row junction has no left or right.
  EXPECT_EQ(row_junction(plain, pb(page_break::avoid), pb(page_break::right)), row_break::always);
  EXPECT_EQ(row_junction(plain, no_break, pb(page_break::auto_, true)), row_break::always);
  // The last flag is the row's own column break after it. It forces the junction although both
  // neighbouring values are no_break.
  const row_breaks column_after = row_breaks::make(page_break::auto_, page_break::auto_, page_break::auto_, false, true);
  EXPECT_EQ(row_junction(column_after, no_break, no_break), row_break::always);
}

// The style and its property group are both copied before the change, so the shared initial style
// that other tests start from keeps its values.
css::style::style_ptr group_style(page_break inside) {
  auto s = std::make_shared<css::style::style>(*css::style::initial_style());
  auto m = std::make_shared<css::style::misc_uninh_props>(*s->misc_uninh_props);
  m->mu_page_break_inside = inside;
  s->misc_uninh_props = css::style::group<css::style::misc_uninh_props>(std::move(m));
  return s;
}

TEST(BreakValues, RowGroupAvoidInside) {
  const auto avoid = group_style(page_break::avoid);
  const row_breaks plain{};
  // A single row has no junction inside the group, so avoid must not leak to its outer edges; it
  // only keeps the row itself from being split.
  const auto one = spread_rowgroup_breaks(*avoid, {plain});
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].page_before(), page_break::auto_);
  EXPECT_EQ(one[0].page_after(), page_break::auto_);
  EXPECT_EQ(one[0].page_inside(), page_break::avoid);

  const row_breaks forced = row_breaks::make(page_break::auto_, page_break::always, page_break::auto_, false, false);
  const auto two = spread_rowgroup_breaks(*avoid, {plain, plain});
  // The junction is judged from the first row's breaks and the second row's page_before together,
  // so the check holds whichever of the two carries the avoid.
  EXPECT_EQ(row_junction(two[0], no_break, pb(two[1].page_before())), row_break::avoid);
  const auto kept = spread_rowgroup_breaks(*avoid, {forced, plain});
  // The first row's own forced break after it wins over the group's avoid.
  EXPECT_EQ(row_junction(kept[0], no_break, pb(kept[1].page_before())), row_break::always);
  // Outside avoid the rows keep their own junctions.
  const auto free = spread_rowgroup_breaks(*group_style(page_break::auto_), {plain, plain});
  EXPECT_EQ(free[0], plain);
}

}  // namespace
}  // namespace zelvar::pack::break_
