/*
 * Checks how CSS values turn into a colour conversion setting, how a setting prints as text, and
 * which elements it applies to. Small builders wrap words, lists and a profile URL as css values,
 * and the parser's result is compared with a setting built by hand. A refused value shows up as a
 * result that tests false. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "image/color_conversion.h"

namespace zelvar::color_conversion {
namespace {

css::value id(std::string s) { return css::values::ident{std::move(s)}; }
css::value list(css::value_list items) { return css::values::values{std::move(items)}; }
css::value profile() { return css::values::url{resource::locator::parse_absolute("http://h/p.icc")}; }

TEST(ColorConversion, ParsesEachForm) {
  EXPECT_EQ(parse_color_conversion(id("full")), color_conversion(color_conversion_full{auto_intent{}}));
  EXPECT_EQ(parse_color_conversion(list({id("output-intent"), id("perceptual-bpc")})),
            color_conversion(color_conversion_output_intent{rendering_intent::perceptual_bpc}));
  EXPECT_EQ(parse_color_conversion(id("none")), color_conversion(color_conversion_none{}));
  const color_conversion target{color_conversion_target{resource::locator::parse_absolute("http://h/p.icc"),
                                                        rendering_intent::saturation,
                                                        maybe_embed_icc_profile::no_embed_icc_profile}};
  // After the URL, the intent and the embedding word may come in either order: both lists must
  // give the same target.
  EXPECT_EQ(parse_color_conversion(list({profile(), id("no-embed"), id("saturation")})), target);
  EXPECT_EQ(parse_color_conversion(list({profile(), id("saturation"), id("no-embed")})), target);
}

TEST(ColorConversion, RefusesLeftoversAndUnknownWords) {
  // Embedding words belong only with a profile URL, none takes no intent, an intent cannot stand
  // alone, letter case counts, no word may be given twice, and a quoted string is not an
  // identifier.
  const css::value refused[] = {
      list({id("full"), id("no-embed")}),
      list({id("none"), id("perceptual")}),
      id("perceptual"),
      id("Full"),
      list({id("full"), id("relative-colorimetric"), id("relative-colorimetric")}),
      list({id("output-intent"), id("bogus")}),
      list({profile(), id("no-embed"), id("no-embed")}),
      list({}),
      css::values::string{"full"},
  };
  for (const auto& v : refused) EXPECT_FALSE(parse_color_conversion(v));
}

TEST(ColorConversion, PrintsAndReadsBack) {
  // Prints the same text as plain none, which the parser reads as color_conversion_none, so text
  // alone cannot carry this setting; requires_conversion still tells the two apart.
  EXPECT_EQ(color_conversion_to_string(color_conversion_none_but_required_for_profile{}), "none");
  EXPECT_EQ(color_conversion_to_string(color_conversion_full{rendering_intent::perceptual}), "full perceptual");
  const color_conversion target{color_conversion_target{resource::locator::parse_absolute("http://h/p.icc"),
                                                        rendering_intent::saturation,
                                                        maybe_embed_icc_profile::no_embed_icc_profile}};
  EXPECT_EQ(color_conversion_to_string(target), "url(\"http://h/p.icc\") saturation no-embed");
  // An automatic intent and a default embedding choice add no words, leaving the bare URL.
  EXPECT_EQ(color_conversion_to_string(color_conversion_target{resource::locator::parse_absolute("http://h/p.icc"),
                                                               auto_intent{}, {}}),
            "url(\"http://h/p.icc\")");
  EXPECT_FALSE(requires_conversion(color_conversion_none{}));
  EXPECT_TRUE(requires_conversion(color_conversion_none_but_required_for_profile{}));
}

}  // namespace
}  // namespace zelvar::color_conversion

namespace zelvar::color_conversion {
namespace {

TEST(ColorConversion, AppliesByElement) {
  const resource::locator::locator profile{};
  struct row {
    color_conversion setting;
    bool for_auto, for_none;
  };
  // Columns are the setting, then the answer for an element left on auto and for one that opts
  // out. Only the setting required for a profile overrides the opt-out.
  const std::vector<row> rows = {
      {color_conversion_none{}, false, false},
      {color_conversion_none_but_required_for_profile{}, true, true},
      {color_conversion_full{auto_intent{}}, true, false},
      {color_conversion_output_intent{rendering_intent::perceptual}, true, false},
      {color_conversion_target{profile, auto_intent{}, maybe_embed_icc_profile::auto_embed_icc_profile}, true, false},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(conversion_applies(r.setting, element_conversion::auto_conversion), r.for_auto);
    EXPECT_EQ(conversion_applies(r.setting, element_conversion::no_conversion), r.for_none);
  }
}

}  // namespace
}  // namespace zelvar::color_conversion
