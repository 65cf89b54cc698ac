// The list-item marker properties and the tooltip.
#include <gtest/gtest.h>

#include <initializer_list>

#include "css/props/list_props.h"
#include "css/props/longhands.h"
#include "css/props/propnames.h"
#include "css/props/tooltip_props.h"
#include "support/css_value.h"

namespace zelvar::css {
namespace {

using testing::parse;
using namespace list_props;

// Compares only whether each text parses with the flag beside it, so a wrong parsed value would go
// unnoticed here. The text is streamed so that a failure names its row.
template <class Parse>
void accepts(Parse parse_fn, std::initializer_list<std::pair<const char*, bool>> rows) {
  for (const auto& [text, ok] : rows) EXPECT_EQ(parse_fn(parse(text)).has_value(), ok) << text;
}

// Dereferences the parse result unchecked, so the argument must be a valid counter style.
list_style_type marker(const char* style) {
  return list_style_type(list_marker{*counter_styles::parse_counter_style(parse(style))});
}

TEST(ListProps, Longhands) {
  EXPECT_EQ(parse_list_style_type(parse("none")), list_style_type(list_none{}));
  EXPECT_EQ(parse_list_style_type(parse("disc")), marker("disc"));
  // Keywords are matched by exact case, and a position keyword such as "inside" is no type.
  accepts(parse_list_style_type, {{"NONE", false}, {"Disc", false}, {"inside", false}, {"symbols(\"*\")", true}});
  EXPECT_EQ(parse_list_style_position(parse("outside")), list_style_position::outside);
  accepts(parse_list_style_position, {{"none", false}});
  EXPECT_EQ(parse_list_style_image(parse("none")), list_style_image(list_none{}));
  accepts(parse_list_style_image, {{"\"b.png\"", false}, {"linear-gradient(red, blue)", false}});
}

TEST(ListProps, ShorthandFillsSlotsLeftToRight) {
  auto ls = [](const char* text) { return parse_list_style(parse(text)); };
  const list_style_image no_image = list_none{};
  // A lone "none" goes to the type slot, and slots nobody named stay nullopt. A second "none" goes
  // to the image, as does the one in "disc none", where the type is already taken.
  EXPECT_EQ(ls("none"), (spec_list_style{std::nullopt, std::nullopt, list_style_type(list_none{})}));
  EXPECT_EQ(ls("none none"), (spec_list_style{no_image, std::nullopt, list_style_type(list_none{})}));
  EXPECT_EQ(ls("disc none"), (spec_list_style{no_image, std::nullopt, marker("disc")}));
  auto all = ls("square inside url(b.png)");
  ASSERT_TRUE(all);
  EXPECT_TRUE(all->list_image && all->list_position && all->list_type);
  EXPECT_EQ(all, ls("url(b.png) inside square"));
  // "none disc" fails although "disc none" parses: the leading "none" has filled the type, so
  // "disc" finds no free slot. Three "none"s fail the same way, having only two slots to fill.
  accepts(parse_list_style, {{"none disc", false}, {"inside outside", false}, {"url(a.png) url(b.png)", false},
                             {"upper-roman 3", false}, {"none none none", false}});
  auto w = parse_list_style_with_values(parse("inside lower-greek"));
  ASSERT_TRUE(w && w->value_list_type);
  EXPECT_EQ(w->value_list_type->first, parse("lower-greek"));
}

TEST(ListProps, ShorthandResetsWhatItLeavesOut) {
  namespace p = property;
  auto initial = [](propnames::prop_id id) {
    return p::keyword_longhand(*p::longhand_alternative(id), p::keyword_spec::initial);
  };
  auto e = p::parse_shorthand(propnames::prop_list_style, parse("square"));
  ASSERT_TRUE(e);
  // The longhands come out in the order image, position, type. With "square" only the type is set,
  // and the other two must carry the initial keyword.
  ASSERT_EQ(e->size(), 3u);
  EXPECT_EQ((*e)[0], initial(propnames::prop_list_style_image));
  EXPECT_EQ((*e)[1], initial(propnames::prop_list_style_position));
  EXPECT_NE((*e)[2], initial(propnames::prop_list_style_type));
}

TEST(TooltipProps, KeywordsAndPieces) {
  using namespace tooltip_props;
  using S = spec_zelvar_tooltip;
  EXPECT_EQ(*parse_spec_zelvar_tooltip(parse("none")), S(S::computed{zelvar_tooltip(tooltip_none{})}));
  EXPECT_EQ(*parse_spec_zelvar_tooltip(parse("transparent")), S(S::computed{zelvar_tooltip(tooltip_transparent{})}));
  auto two = parse_spec_zelvar_tooltip(parse("\"Help: \" attr(title)"));
  ASSERT_TRUE(two);
  EXPECT_EQ(std::get<S::contents>(two->v).pieces.size(), 2u);
  auto one = parse_spec_zelvar_tooltip(parse("counter(page)"));
  ASSERT_TRUE(one);
  EXPECT_EQ(std::get<S::contents>(one->v).pieces.size(), 1u);
  // An empty string counts as content. Pieces are separated by spaces, so a comma between them is
  // refused.
  accepts(parse_spec_zelvar_tooltip,
          {{"\"\"", true}, {"\"a\", \"b\"", false}, {"\"a\" 3", false}, {"auto", false}, {"NONE", false}});
}

}  // namespace
}  // namespace zelvar::css
