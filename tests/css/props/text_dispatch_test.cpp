// How the property table expands the text family's shorthands.
#include <gtest/gtest.h>

#include "css/props/longhands.h"
#include "css/props/propnames.h"
#include "support/css_value.h"

namespace zelvar::css::property {
namespace {

using namespace propnames;
using testing::parse;

// Wraps a typed value as a property that states a value, as opposed to inherit or initial. The
// wrapper type is read from the alternative's spec member, so callers name only the alternative.
template <class Alt, class T>
property value_of(T typed) {
  using S = decltype(Alt::spec);
  return Alt{S(typename S::value{std::move(typed)})};
}

TEST(TextShorthands, TextDecorationKeepsBothLayersInStep) {
  auto d = parse_shorthand(prop_text_decoration, parse("underline red"));
  ASSERT_TRUE(d);
  const css::color::spec_color red = *css::color::parse_spec_color(parse("red"));
  // The per-line styles get none_defer even though an underline was asked for; the line itself is
  // recorded in text_decoration_line. The colour, in contrast, is copied to each per-line
  // property.
  const auto defer = text::text_line_style::none_defer;
  const properties want = {
      value_of<text_decoration_color>(red),
      value_of<text_decoration_line>(text::text_decoration_line{true, false, false, false}),
      value_of<text_decoration_style>(text::text_decoration_style::solid),
      value_of<text_line_through_color>(red),
      value_of<text_line_through_style>(defer),
      value_of<text_overline_color>(red),
      value_of<text_overline_style>(defer),
      value_of<text_underline_color>(red),
      value_of<text_underline_style>(defer),
  };
  EXPECT_EQ(*d, want);
  // The expansion covers exactly the shorthand's longhands.
  EXPECT_EQ(d->size(), shorthand_longhands(prop_text_decoration)->size());
}

TEST(TextShorthands, DecorationColourSetsThePerLineColoursToo) {
  using S = css::color::spec_color;
  // Builds the expected compound, in which one spec is repeated for the general colour and the
  // three per-line colours. Taking the whole spec rather than a colour lets the same helper check
  // inherit and initial, which must fan out like a value.
  const auto four = [](spec<S> s) {
    return property(compound{properties{property(text_decoration_color{s}), property(text_underline_color{s}),
                                        property(text_overline_color{s}), property(text_line_through_color{s})}});
  };
  auto red = parse_property(prop_text_decoration_color, parse("red"));
  ASSERT_TRUE(red);
  EXPECT_EQ(*red, four(spec<S>(spec<S>::value{*css::color::parse_spec_color(parse("red"))})));
  auto inh = parse_property(prop_text_decoration_color, parse("inherit"));
  ASSERT_TRUE(inh);
  EXPECT_EQ(*inh, four(spec<S>(spec<S>::inherit{})));
  auto ini = parse_property(prop_text_decoration_color, parse("initial"));
  ASSERT_TRUE(ini);
  EXPECT_EQ(*ini, four(spec<S>(spec<S>::initial{})));
  auto bad = parse_property(prop_text_decoration_color, parse("underline"));
  ASSERT_FALSE(bad);
  // The message names the property that was asked for, not one of the per-line colours it expands
  // to.
  EXPECT_EQ(bad.message(), "invalid value for 'text-decoration-color'");
}

TEST(TextShorthands, AlignAndPerLine) {
  auto a = parse_shorthand(prop_text_align, parse("justify center"));
  ASSERT_TRUE(a);
  using all = text::spec_text_align_all;
  // The second keyword goes to text-align-last only; text-align-all keeps justify.
  EXPECT_EQ(*a, (properties{value_of<text_align_all>(all(all::computed{text::text_align::justify})),
                            value_of<text_align_last>(text::text_align::center)}));
  auto u = parse_shorthand(prop_text_overline, parse("none"));
  ASSERT_TRUE(u);
  // An explicit none on one line becomes none_override, not the none_defer that text-decoration
  // writes. The colour was not given and falls back to the current colour.
  EXPECT_EQ(*u, (properties{value_of<text_overline_color>(css::color::spec_color{css::color::spec::current{}}),
                            value_of<text_overline_style>(text::text_line_style::none_override)}));
  // The colour splits the run of line keywords, so the whole value fails rather than keeping only
  // underline.
  auto bad = parse_property(prop_text_decoration, parse("underline red overline"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.message(), "invalid value for 'text-decoration'");
}

}  // namespace
}  // namespace zelvar::css::property
