/*
 * Checks how CSS values turn into content items, whole content values and string-set pairs, and
 * how a declared content is settled against its parent's. Text is first parsed to a CSS value and
 * then handed to parse_text_content, parse_content or parse_string_set. Row tables check
 * acceptance alone, while the value tests compare the resulting variants or look inside them. The
 * item and content helpers record a refusal as a test failure and return a harmless default, so
 * one bad input does not end the test. The tests share constants but no changing state and can run
 * in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "css/props/content.h"
#include "css/props/longhands.h"
#include "css/props/spec_style.h"
#include "support/css_value.h"

namespace zelvar::css::content {
namespace {

using css::testing::parse;
using S = spec_text_content;

// ADD_FAILURE does not stop the test, so an empty text is returned after a refusal to spare
// callers an empty optional.
S item(std::string_view text) {
  auto t = parse_text_content(parse(text));
  if (!t) ADD_FAILURE() << "refused: " << text;
  return t.value_or(S(S::computed{text_content(tc::text{})}));
}
// For items whose value is known at parse time. One that depends on the element, such as
// attr(title), is held as an expression and would fail here.
text_content computed_item(std::string_view text) {
  S s = item(text);
  const auto* c = std::get_if<S::computed>(&s.v);
  if (!c) ADD_FAILURE() << "not computed: " << text;
  return c ? c->value : text_content(tc::text{});
}
// Dereferences without a check, so it must be given style names that parse, such as lower-roman.
counter_styles::counter_style style(std::string_view text) { return *counter_styles::parse_counter_style(parse(text)); }

// Accepted and refused forms sit side by side to mark the limits. The page policy comes after the
// style, so counter(x, last, lower-roman) is refused, and a target may be url() or attr() but not
// a plain string.
TEST(TextItems, AcceptAndRefuse) {
  const struct {
    const char* text;
    bool ok;
  } rows[] = {
      {"'x'", true},                       {"disc", true},                    {"contents", true},
      {"content", false},                  {"content()", true},               {"contents()", true},
      {"content(text)", true},             {"content(first-letter)", true},   {"content(before)", false},
      {"contents(text)", false},           {"zelvar-base-url()", true},       {"zelvar-base-url(x)", false},
      {"string(x)", true},                 {"string(x, last)", true},         {"string(x, middle)", false},
      {"string(x, first, last)", false},   {"string()", false},               {"counter()", false},
      {"counter(x, nosuchstyle)", false},  {"counter(x, last, lower-roman)", false},
      {"counters(x)", false},              {"counters(x, '.', upper-alpha, last)", true},
      {"target-counter('#x', page)", false}, {"target-counter(attr(href), page)", true},
      {"target-counters(url(#a), section, '.')", true}, {"target-content(url(#a))", true},
      {"zelvar-script(f)", true},          {"zelvar-script('f', counter(page))", true},
      {"zelvar-script()", false},          {"zelvar-script(f, 3)", false},
      {"attr(title)", true},               {"attr(href url)", false},         {"attr(title string, 'x')", true},
      {"attr(title string, 3)", false},    {"3", false},                      {"url(x.png)", false},
      {"COUNTER(x)", true},  // function names arrive lower-cased
  };
  for (const auto& r : rows) EXPECT_EQ(parse_text_content(parse(r.text)).has_value(), r.ok) << r.text;
}

TEST(TextItems, Values) {
  const auto first_except = page_policy::page_policy_first_except;
  // The second argument may be a policy in place of a style, and the style is then decimal. With a
  // style but no policy, as in the counters() case below, the policy is the first one on the page.
  EXPECT_EQ(computed_item("counter(x, first-except)"),
            text_content(tc::counter{"x", counter_styles::decimal_style(), first_except}));
  EXPECT_EQ(computed_item("counter(x, lower-roman, last)"),
            text_content(tc::counter{"x", style("lower-roman"), page_policy::page_policy_last}));
  EXPECT_EQ(computed_item("counters(x, '.', upper-alpha)"),
            text_content(tc::counters{"x", ".", style("upper-alpha"), page_policy::page_policy_first}));
  EXPECT_EQ(computed_item("content(text)"), computed_item("contents"));
  EXPECT_EQ(computed_item("content()"), computed_item("contents"));
  EXPECT_EQ(computed_item("square"), text_content(tc::glyph{list_styles::list_style_glyph::square}));

  // attr() of a string: the empty text stands in without a fallback.
  const S title = item("attr(title)");
  // The pointer leads into title, which is why the item is kept in a named variable. The ASSERT
  // ends the test before a null pointer could be read.
  const auto* e = std::get_if<S::expr>(&title.v);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->value.attr_fallback.get(), S(S::computed{text_content(tc::text{""})}));

  // A target from attr() defaults to url with no target as its fallback.
  const S tc_item = item("target-counter(attr(href), page)");
  const auto* t = std::get_if<S::spec_target_counter>(&tc_item.v);
  ASSERT_NE(t, nullptr);
  const auto* te = std::get_if<spec_target::expr>(&t->target.v);
  ASSERT_NE(te, nullptr);
  EXPECT_TRUE(std::holds_alternative<css::attr_types::url>(te->value.attr_type));
  EXPECT_EQ(te->value.attr_fallback.get(), spec_target(spec_target::computed{target(target_nothing{})}));

  const S joined = item("target-counters(url(#a), section, '.')");
  // The plural form shares its type with target-counter(); the separator in join_counters is what
  // marks it.
  EXPECT_EQ(std::get<S::spec_target_counter>(joined.v).join_counters, std::optional<std::string>("."));
  // The script's own name is not counted among the arguments, so one remains.
  EXPECT_EQ(std::get<S::spec_script_func>(item("zelvar-script(f, counter(page))").v).args.size(), 1u);
}

// A refused text gives normal, which could equal an expected value, but the recorded failure still
// fails the test.
spec_content content_of(std::string_view text) {
  auto c = parse_content(parse(text));
  if (!c) ADD_FAILURE() << "refused: " << text;
  return c.value_or(spec_content(spec_content::computed{content(content::normal{})}));
}
const spec_content normal_value{spec_content::computed{content(content::normal{})}};
const spec_content none_value{spec_content::computed{content(content::none{})}};

// A comma is accepted after a fall-back and must be followed by something, so 'a', 'b' and a
// trailing comma are both refused. The glyph index has to be a whole number, yet calc(2 * 3)
// passes.
TEST(Content, AcceptAndRefuse) {
  const struct {
    const char* text;
    bool ok;
  } rows[] = {
      {"normal", true},                 {"none", true},                      {"normal 'x'", false},
      {"'a' counter(x) ' b'", true},    {"'a', 'b'", false},                 {"element(header)", true},
      {"element(header, last)", true},  {"element(header, middle)", false},  {"element('header')", false},
      {"leader(dotted)", true},         {"leader(space, 0)", true},          {"leader(solid, -1pt)", false},
      {"leader('-', 2em)", true},       {"leader(dashed)", false},           {"leader('-', 1pt, 2pt)", false},
      {"zelvar-glyph-index(42)", true}, {"zelvar-glyph-index(4.2)", false},  {"zelvar-glyph-index(42, 1)", false},
      {"zelvar-glyph-index(calc(2 * 3))", true},
      {"zelvar-expansion-text('WHO', 'World Health Organization')", true},
      {"zelvar-expansion-text('WHO')", false},
      {"attr(src url)", true},          {"attr(width integer)", false},      {"url(a.png) 'x'", true},
      {"zelvar-fallback(attr(href url))", true}, {"zelvar-fallback(url(#a)), 'none found'", true},
      {"zelvar-fallback(url(#a)), none", true},  {"zelvar-fallback('#a'), none", false},
      {"zelvar-fallback(url(#a)), zelvar-fallback(url(#b)), 'x' 'y'", true},
      {"zelvar-fallback(url(#a)),", false},     {"3", false},
  };
  for (const auto& r : rows) EXPECT_EQ(parse_content(parse(r.text)).has_value(), r.ok) << r.text;
}

TEST(Content, Values) {
  EXPECT_EQ(content_of("normal"), normal_value);
  // element() and flow() are two spellings of one value.
  EXPECT_EQ(content_of("element(header)"), content_of("flow(header)"));
  EXPECT_EQ(content_of("element(header, last)"),
            spec_content(spec_content::computed{content(content::flow{"header", page_policy::page_policy_last})}));
  EXPECT_EQ(std::get<spec_content::contents>(content_of("'a' counter(x) ' b'").v).items.size(), 3u);

  const auto leader_of = [](std::string_view text) {
    // std::get throws when the value holds another alternative, so a leader read as something else
    // fails the test and is not misread.
    return std::get<spec_content0::spec_leader>(std::get<spec_content::contents>(content_of(text).v).items[0].v);
  };
  EXPECT_EQ(leader_of("leader(dotted)").pattern, ". ");
  EXPECT_EQ(leader_of("leader(space, 0)").width, spec_content0_length(box::spec_length{units::points{0}}));
  // The em length stays relative after parsing, as no font size is known yet.
  EXPECT_EQ(leader_of("leader('-', 2em)").width, spec_content0_length(box::spec_length{units::length(units::font_em{2})}));

  // A fall-back alone falls back to normal; with a comma to what follows.
  const auto a = *parse_target(parse("url(#a)"));
  EXPECT_EQ(content_of("zelvar-fallback(url(#a))"), spec_content(spec_content::fallback{a, normal_value}));
  EXPECT_EQ(content_of("zelvar-fallback(url(#a)), none"), spec_content(spec_content::fallback{a, none_value}));
  const auto b = *parse_target(parse("url(#b)"));
  // The chain nests to the right: a falls back to b, and b falls back to none.
  EXPECT_EQ(content_of("zelvar-fallback(url(#a)), zelvar-fallback(url(#b)), none"),
            spec_content(spec_content::fallback{a, spec_content(spec_content::fallback{b, none_value})}));
}

// A chain of fall-backs is read in one loop and bounded; a flat list of a
// hundred thousand items parses in linear time.
TEST(Content, FallbackChainsAreBoundedAndListsLinear) {
  // Builds n fall-backs, each followed by a comma, and closes with a string, so the text is
  // complete for any n, zero included.
  auto chain = [](std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += "zelvar-fallback(url(#a)), ";
    return text + "'end'";
  };
  // The bound is inclusive: a chain of exactly max_fallback_chain is read and one more is refused.
  auto ok = parse_content(parse(chain(max_fallback_chain)));
  ASSERT_TRUE(ok);
  // Comparing the value with itself walks the longest allowed chain, which checks that equality
  // also copes with that depth.
  EXPECT_EQ(*ok, *ok);
  EXPECT_FALSE(parse_content(parse(chain(max_fallback_chain + 1))));

  std::string items;
  for (int i = 0; i < 100000; ++i) items += "counter(c" + std::to_string(i) + ") ";
  auto long_list = parse_content(parse(items));
  ASSERT_TRUE(long_list);
  // The full count shows that no item was dropped or merged on the way.
  EXPECT_EQ(std::get<spec_content::contents>(long_list->v).items.size(), 100000u);
}

// A name with no items is accepted when a comma closes it, as in a, b 'y', but a lone title is
// refused. Each pair must open with an identifier, so a string after a comma is an error.
TEST(StringSet, Pairs) {
  const struct {
    const char* text;
    bool ok;
  } rows[] = {
      {"none", true},     {"title content()", true}, {"a 'x', b 'y'", true}, {"a 'x' b 'y'", true},
      {"a, b 'y'", true}, {"title", false},          {"'a' 'x'", false},     {"a 'x',", false},
      {"a 'x', 'y'", false},
  };
  for (const auto& r : rows) EXPECT_EQ(parse_string_set(parse(r.text)).has_value(), r.ok) << r.text;
  using SS = spec_string_set;
  // none is already computed as an empty list of pairs, whereas real pairs are left to be computed
  // later.
  EXPECT_EQ(*parse_string_set(parse("none")), SS(SS::computed{{}}));
  // The comma between pairs is optional, because a new identifier after at least one item opens
  // the next pair.
  EXPECT_EQ(*parse_string_set(parse("a 'x', b 'y'")), *parse_string_set(parse("a 'x' b 'y'")));
  const auto pairs = std::get<SS::to_compute>(parse_string_set(parse("a, b 'y'"))->v).value;
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_TRUE(pairs[0].second.empty());
  EXPECT_EQ(pairs[1].second.size(), 1u);
  // An identifier that is itself an item stays in the open pair.
  EXPECT_EQ(std::get<SS::to_compute>(parse_string_set(parse("a disc contents"))->v).value.size(), 1u);
}

// The property nearest the front of the list wins, so each push_front below overrides what was
// added before it. With no content property the result is normal, inherit gives the parent's
// value, and an empty result means that the declared value still has to be computed.
TEST(DeclaredContent, NormalInheritOrCompute) {
  namespace pr = css::property;
  using P = pr::spec<spec_content>;
  const content parent = content(content::none{});
  style::spec_style s;
  EXPECT_EQ(declared_content(s, parent), content(content::normal{}));
  // An unrelated property ahead of content checks that the search passes over it.
  s.spec_style_props.push_back(pr::property(pr::color{pr::spec<css::color::spec_color>(pr::spec_initial{})}));
  s.spec_style_props.push_back(pr::property(pr::content{P(P::inherit{})}));
  EXPECT_EQ(declared_content(s, parent), parent);
  // Must go to the front: behind the inherit entry it would have no effect on the result.
  s.spec_style_props.push_front(pr::property(pr::content{P(P::value{*parse_content(parse("'x'"))})}));
  EXPECT_EQ(declared_content(s, parent), std::nullopt);
  s.spec_style_props.push_front(pr::property(pr::content{P(P::initial{})}));
  EXPECT_EQ(declared_content(s, parent), content(content::normal{}));
}

}  // namespace
}  // namespace zelvar::css::content
