/*
 * Checks the computing step for generated content, counters, tooltips, links and gradient
 * backgrounds. Most cases parse CSS text and compute it in a context made from test attributes,
 * with or without a base address; the gradient case builds its input by hand. The attributes, the
 * base and an enclosing link decide whether a value, its fallback or none comes out.
 */
#include <gtest/gtest.h>

#include "css/props/box.h"
#include "css/style/compute_content.h"
#include "style_test_util.h"

namespace zelvar::css::style::compute_vals {
namespace {

using namespace testing;
namespace ct = content;

ct::content content_of(const context& ctx, const char* text) {
  return compute_content(ctx, parsed(ct::parse_content, text), 12);
}
ct::content text_item(std::string text) {
  return ct::ct::contents{{ct::c0::text_content{ct::tc::text{std::move(text)}}}};
}

TEST(ComputeContent, AttributeTextAndTargets) {
  // Spaces in the attribute text are kept as they are, at both ends and in the middle.
  EXPECT_EQ(content_of(make_context({{"title", "  a  b "}}), "attr(title string)"), text_item("  a  b "));
  EXPECT_EQ(content_of(make_context(), "attr(title string, \"none\")"), text_item("none"));
  // The attribute is present, yet without a base attr() takes its fallback.
  EXPECT_EQ(content_of(make_context({{"title", "t"}}, false), "attr(title string, \"none\")"), text_item("none"));
  // No base: the target does not resolve and the counter is the empty text.
  EXPECT_EQ(content_of(make_context({{"href", "#x"}}, false), "target-counter(attr(href url), page)"), text_item(""));
  auto resolved = content_of(make_context({{"href", "#x"}}), "target-counter(attr(href url), page)");
  // Each get_if points into resolved, so that variable must outlive the chain, and each
  // ASSERT_TRUE ends the test before a null pointer is read.
  auto contents = std::get_if<ct::ct::contents>(&resolved.v);
  ASSERT_TRUE(contents);
  auto item = std::get_if<ct::c0::text_content>(&contents->items.at(0).v);
  ASSERT_TRUE(item);
  auto counter = std::get_if<ct::tc::target_counter>(&item->item.v);
  ASSERT_TRUE(counter);
  EXPECT_EQ(counter->target, resource::locator::resolve(test_base(), "#x"));
}

TEST(ComputeContent, CountersAndTooltips) {
  const auto ctx = make_context();
  auto increments = [&](const char* text) {
    return compute_counters(ctx, parsed(counter_props::parse_counter_increment, text));
  };
  // A fraction rounds to a whole step, 1.5 to 2. A result too large for 64 bits stops at the
  // largest value and does not wrap.
  EXPECT_EQ(increments("c calc(1.5)"), (counter_props::counter_reset_or_increment{{"c", 2}}));
  EXPECT_EQ(increments("c calc(1e30)"),
            (counter_props::counter_reset_or_increment{{"c", std::numeric_limits<std::int64_t>::max()}}));

  auto tooltip = [&](const char* text) {
    return compute_tooltip(ctx, parsed(tooltip_props::parse_spec_zelvar_tooltip, text));
  };
  EXPECT_EQ(tooltip("\"\" \"\""), tooltip_props::zelvar_tooltip{tooltip_props::tooltip_none{}});
  EXPECT_EQ(tooltip("\"\" \"x\""),
            (tooltip_props::zelvar_tooltip{tooltip_props::tooltip_contents{{ct::tc::text{""}, ct::tc::text{"x"}}}}));
}

TEST(ComputeContent, LinksDoNotNestAndWebLinksNeedNoBase) {
  const auto href = parsed(link_props::parse_spec_link_type, "attr(href url)");
  const link_props::link_type none{link_props::link_none{}};
  const link_props::zelvar_pdf_link_type web{link_props::zelvar_pdf_link_type0::web,
                                             link_props::zelvar_pdf_link_target::auto_};
  // Value-initialised, this is the automatic type that the last check relies on.
  const link_props::zelvar_pdf_link_type automatic{};
  auto outer = link_props::link_type{link_props::link_url{resource::locator::parse_absolute("http://a.example/")}};
  // The enclosing link is returned unchanged although the inner element has an href of its own,
  // which keeps links from nesting.
  EXPECT_EQ(compute_link(make_context({{"href", "http://b.example/"}}), href, outer, automatic), outer);

  auto no_base = make_context({{"href", "http://b.example/x"}}, false);
  // With the web type the href is read strictly as a full URL, with no base to resolve against, so
  // the missing base does not matter.
  EXPECT_EQ(compute_link(no_base, href, none, web),
            (link_props::link_type{link_props::link_url{resource::locator::parse_url_or_path(
                "http://b.example/x", resource::locator::path_or_url::url_strict, std::nullopt,
                resource::locator::locator_origin::document_origin)}}));
  // With the automatic link type the base is needed; the reference falls
  // back to none.
  EXPECT_EQ(compute_link(no_base, href, none, automatic), none);
}

TEST(ComputeContent, GradientAnglesAndStops) {
  const auto ctx = make_context();
  const color::color current{color::computed::rgb{0, 0, 1}};
  // The parser only lets angles into calc(); attr() can still make it a length.
  const calc::spec_calc_expr em{calc::nodes::dimension{calc::dims::length{units::font_em{1}}}};
  const box::spec_background_image0 spec =
      box::spec_background_image0::gradient{box::gradient_linear<box::spec_gradient_angle>{box::calc_alt{em}},
                                            {{std::nullopt, color::spec_color{color::spec::current{}}}},
                                            false};
  auto image = compute_background_image(ctx, spec, 12, current);
  auto g = std::get_if<box::gradient_of<box::css_gradient_type, box::color_stop>>(&image);
  ASSERT_TRUE(g);
  auto linear = std::get_if<box::gradient_linear<box::gradient_angle>>(&g->type);
  ASSERT_TRUE(linear);
  // 1em is a length and has no meaning as an angle, so the result falls back to 0 degrees.
  EXPECT_EQ(linear->angle, box::gradient_angle{box::gradient_degrees{0}});
  // The stop was given as currentcolor and has taken on the blue passed in.
  EXPECT_EQ(g->stops.at(0).color, current);
}

}  // namespace
}  // namespace zelvar::css::style::compute_vals
