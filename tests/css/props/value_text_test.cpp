// The CSS text of computed colours, backgrounds, shadows, generated content,
// counters, transforms and filters.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "css/props/value_text.h"
#include "support/css_value.h"

namespace zelvar::css::tostring {
namespace {

namespace cc = color::computed;
using testing::parse;

// Channels are fractions from 0 to 1, not bytes; the text scales them by 255.
color::color rgb(double r, double g, double b) { return color::color{cc::rgb{r, g, b}}; }
color::color black() { return rgb(0, 0, 0); }
resource::locator::locator loc(std::string_view s) { return resource::locator::parse_absolute(std::string(s)); }

// rgb channels print as whole bytes, while alpha, cmyk parts and tints print as fractions with six
// decimals. An overprint colour prints the colour it wraps first and then its mode, so the colour
// writer has to call itself.
TEST(ColorText, Table) {
  struct row {
    color::color c;
    std::string text;
  };
  const row rows[] = {
      {color::color{cc::transparent{}}, "transparent"},
      {rgb(1, 1, 1), "rgb(255, 255, 255)"},
      {rgb(0.5, 0.5, 0.5), "rgb(127, 127, 127)"},  // truncated, not rounded
      {color::color{cc::rgba{1, 0, 0, 0.5}}, "rgba(255, 0, 0, 0.500000)"},
      {color::color{cc::cmyk{1, 0, 0, 0}}, "cmyk(1.000000, 0.000000, 0.000000, 0.000000)"},
      {color::color{cc::cmyka{0, 0, 0, 1, 0.25}}, "cmyka(0.000000, 0.000000, 0.000000, 1.000000, 0.250000)"},
      {color::color{cc::named_color{{"spot"}, 1}}, "zelvar-color(\"spot\", 1.000000)"},
      {color::color{cc::named_color{{"a\"b\\"}, 0.5}}, "zelvar-color(\"a\\\"b\\\\\", 0.500000)"},
      {color::color{cc::zelvar_overprint{color::color{cc::cmyk{0, 0, 0, 1}}, color::overprint_mode::overprint_mode_nonzero}},
       "zelvar-overprint(cmyk(0.000000, 0.000000, 0.000000, 1.000000), overprint-mode-nonzero)"},
      // A channel outside 0..1 or NaN stays a byte rather than overflowing.
      {rgb(2, -1, std::nan("")), "rgb(255, 0, 0)"},
  };
  for (const auto& r : rows) EXPECT_EQ(color_text(r.c), r.text);
}

// Dividing by 255 and multiplying back can land a hair below k, and bare truncation would then
// print k - 1. Running through all 256 bytes guards against that, while the table above still
// wants 0.5, which scales to 127.5, to print as 127.
TEST(ColorText, EightBitChannelsComeBackExactly) {
  for (int k = 0; k <= 255; ++k)
    EXPECT_EQ(color_text(rgb(k / 255.0, 0, 0)), "rgb(" + std::to_string(k) + ", 0, 0)") << k;
}

TEST(PaintText, Alternatives) {
  EXPECT_EQ(paint_text(svgstyle::paint{svgstyle::paint_none{}}), "none");
  EXPECT_EQ(paint_text(svgstyle::paint{svgstyle::paint_color{black()}}), "rgb(0, 0, 0)");
  // The colour after the address is the optional fallback. When it is absent, as in the next case,
  // neither the colour nor the space before it is written.
  EXPECT_EQ(paint_text(svgstyle::paint{svgstyle::paint_url{loc("http://x/a.svg#g"), black()}}),
            "url(\"http://x/a.svg#g\") rgb(0, 0, 0)");
  EXPECT_EQ(paint_text(svgstyle::paint{svgstyle::paint_url{loc("http://x/a.svg#g"), std::nullopt}}),
            "url(\"http://x/a.svg#g\")");
}

TEST(BackgroundText, LayerTable) {
  using R = box::repeat_style_component;
  // Each layer is a horizontal and vertical pair. Repeat with no-repeat shortens to repeat-x, the
  // reverse to repeat-y, and two equal words to one; other pairs such as space and round keep both
  // words. Layers are joined by a comma and a space.
  EXPECT_EQ(background_repeat_text({{R::repeat, R::no_repeat}, {R::no_repeat, R::repeat}, {R::space, R::round},
                                    {R::round, R::round}}),
            "repeat-x, repeat-y, space round, round");
  EXPECT_EQ(background_attachment_text({box::background_attachment0::scroll, box::background_attachment0::fixed_bleed}),
            "scroll, fixed bleed");
  EXPECT_EQ(background_box_text({box::box_sizing::padding_box, box::box_sizing::content_box}),
            "padding-box, content-box");
  // No layers give empty text here, unlike the shadow, counter and filter lists, which print
  // "none" when empty.
  EXPECT_EQ(background_attachment_text({}), "");

  // The horizontal part comes first. An offset from the near edge is written after its keyword, as
  // "left 10.0pt", and the middle is just "center".
  box::background_position0 left10{box::bg_position_min<box::bg_length>{box::bg_length_length{10}},
                                    box::bg_position_mid{}};
  // A percentage plus a length names no edge and becomes calc(), with the sign of -2 moved into
  // the operator: "50.0% - 2.0pt". A far edge built without an offset prints its keyword alone.
  box::background_position0 mixed{box::bg_position_length_percent<box::bg_length>{box::bg_length_percent_plus_length{50, -2}},
                                   box::bg_position_max<box::bg_length>{}};
  EXPECT_EQ(background_position_text({left10, mixed}), "left 10.0pt center, calc(50.0% - 2.0pt) bottom");

  using pair = box::background_size_pair<box::bg_length>;
  // A missing size means auto. It must be written when the width is missing but the height is set,
  // giving "auto 50.0%", because a lone value would be read as the width. A missing height is
  // dropped, so {3, nothing} prints "3.0pt", and two missing sizes print one "auto".
  EXPECT_EQ(background_size_text({pair{std::nullopt, box::bg_length_percent{50}}, pair{}, box::background_size_cover{},
                                  pair{box::bg_length_length{3}, std::nullopt},
                                  pair{box::bg_length_length{3}, box::bg_length_percent{4}}}),
            "auto 50.0%, auto, cover, 3.0pt, 3.0pt 4.0%");
}

TEST(BackgroundText, Images) {
  using stop = box::color_stop;
  // Each stop holds an optional position and then a colour, but the text puts the colour first. A
  // stop without a position prints only its colour.
  box::gradient_of<box::css_gradient_type, stop> linear{
      box::gradient_linear<box::gradient_angle>{box::gradient_to_bottom{}}, {stop{std::nullopt, rgb(1, 0, 0)}, stop{std::nullopt, rgb(0, 0, 1)}}};
  // The size keyword is written before the shape, and the position follows "at" with both of its
  // parts, even when both are center.
  box::gradient_of<box::css_gradient_type, stop> radial{
      box::gradient_radial<box::gradient_size, box::background_position0>{
          box::gradient_shape::ellipse, box::gradient_farthest_corner{},
          box::background_position0{box::bg_position_mid{}, box::bg_position_mid{}}},
      {stop{std::nullopt, rgb(1, 1, 1)}, stop{box::bg_length_percent{100}, black()}}};
  // The trailing true marks the gradient as repeating, which adds the "repeating-" prefix to the
  // function name. Its single stop sits at length 0, and that is still printed as "0.0pt" because
  // a position is present.
  box::gradient_of<box::css_gradient_type, stop> repeating{
      box::gradient_linear<box::gradient_angle>{box::gradient_degrees{45}}, {stop{box::bg_length_length{0}, black()}}, true};
  EXPECT_EQ(background_image_text({linear}), "linear-gradient(to bottom, rgb(255, 0, 0), rgb(0, 0, 255))");
  EXPECT_EQ(background_image_text({radial}),
            "radial-gradient(farthest-corner ellipse at center center, rgb(255, 255, 255), rgb(0, 0, 0) 100.0%)");
  EXPECT_EQ(background_image_text({repeating, box::image_none{}, box::image_url{loc("http://x/i.png")}}),
            "repeating-linear-gradient(45.0deg, rgb(0, 0, 0) 0.0pt), none, url(\"http://x/i.png\")");
}

TEST(ShadowText, Lists) {
  using bf = float_util::boxed_float;
  EXPECT_EQ(box_shadow_text({}), "none");
  EXPECT_EQ(text_shadow_text({}), "none");
  // The four lengths are the two offsets, the blur and the spread, followed by the colour and the
  // inset flag. A zero spread is written out rather than dropped, and "inset" comes last. Text
  // shadows have neither a spread nor an inset flag, so they print three lengths.
  EXPECT_EQ(box_shadow_text({box::box_shadow0{bf{2}, bf{3}, bf{4}, bf{0}, black(), true},
                             box::box_shadow0{bf{1}, bf{1}, bf{0}, bf{-1}, rgb(1, 1, 1), false}}),
            "2.0pt 3.0pt 4.0pt 0.0pt rgb(0, 0, 0) inset, 1.0pt 1.0pt 0.0pt -1.0pt rgb(255, 255, 255)");
  EXPECT_EQ(text_shadow_text({box::text_shadow0{bf{1}, bf{2}, bf{3}, black()}}), "1.0pt 2.0pt 3.0pt rgb(0, 0, 0)");
}

// ---- Generated content and function-like values ----

namespace tc = content::tc;
using counter_styles::counter_style;
counter_style decimal() { return counter_styles::decimal_style(); }

// Strings are quoted and escaped, while counter and string names are written as identifiers. The
// two need different escapes: a closing parenthesis is harmless inside quotes but would end the
// function if a bare name held it.
TEST(ContentText, TextContentTable) {
  using P = content::page_policy;
  using A = list_styles::list_style_algorithmic;
  struct row {
    content::text_content t;
    std::string text;
  };
  // In the target_counter rows the last field is an optional separator, and its presence alone
  // picks the function: without it the text is target-counter(), with "-" it is target-counters()
  // and the separator goes before the style. Script arguments are printed by the same rules as
  // top-level pieces and joined by commas.
  const row rows[] = {
      {tc::text{"say \"hi\""}, R"("say \"hi\"")"},
      // A trailing backslash or a line feed would leave the string open.
      {tc::text{"a\\"}, R"("a\\")"},
      {tc::text{"a\nb"}, R"("a\a b")"},
      {tc::string{"title", P::page_policy_first}, "string(title, first)"},
      {tc::content{content::content_filter::content_filter_first_letter}, "content(first-letter)"},
      {tc::content{}, "content()"},
      {tc::counter{"chapter", decimal(), P::page_policy_last}, "counter(chapter, decimal, last)"},
      {tc::counters{"item", ".", counter_style::algorithmic{A::upper_roman}, P::page_policy_first_except},
       R"(counters(item, ".", upper-roman, first-except))"},
      {tc::target_counter{loc("http://x/d#n"), "page", decimal(), std::nullopt},
       R"(target-counter(url("http://x/d#n"), page, decimal))"},
      {tc::target_counter{loc("http://x/d#n"), "page", decimal(), "-"},
       R"(target-counters(url("http://x/d#n"), page, "-", decimal))"},
      {tc::target_content{loc("http://x/d#n")}, R"(target-content(url("http://x/d#n")))"},
      {tc::glyph{list_styles::list_style_glyph::diamond}, "diamond"},
      {tc::zelvar_base_url{}, "zelvar-base-url()"},
      {tc::script_func{"f", {}}, R"(zelvar-script("f"))"},
      {tc::script_func{"f", {tc::text{"a"}, tc::counter{"c", decimal(), P::page_policy_first}}},
       R"(zelvar-script("f", "a", counter(c, decimal, first)))"},
      // Names go through the identifier rule, so none can close the function.
      {tc::counter{"a)b", decimal(), P::page_policy_first}, R"(counter(a\)b, decimal, first))"},
      {tc::string{"1x", P::page_policy_first}, R"(string(\31 x, first))"},
  };
  for (const auto& r : rows) EXPECT_EQ(text_content_text(r.t), r.text);
}

TEST(ContentText, ItemsAndContent) {
  using P = content::page_policy;
  namespace c0 = content::c0;
  // Items are joined by one space outside the quotes, so the blanks inside "Chapter " and ": "
  // must survive unchanged; they are content, while the joining spaces are only syntax.
  std::vector<content::content0> items = {
      c0::text_content{tc::text{"Chapter "}},
      c0::text_content{tc::counter{"chapter", decimal(), P::page_policy_first}},
      c0::text_content{tc::text{": "}},
  };
  EXPECT_EQ(content_text(content::content{content::ct::contents{items}}),
            R"("Chapter " counter(chapter, decimal, first) ": ")");
  EXPECT_EQ(content_item_text(c0::leader{".", std::nullopt}), R"(leader("."))");
  // The leader's width is optional and printed as a pt length; without it the comma goes too.
  EXPECT_EQ(content_item_text(c0::leader{"-", 12}), R"(leader("-", 12.0pt))");
  EXPECT_EQ(content_item_text(c0::glyph_index{7}), "zelvar-glyph-index(7)");
  // A comma splits the visible text from its expansion, and the expansion's own pieces are joined
  // by spaces, so "b" "c" reads as one argument.
  EXPECT_EQ(content_item_text(c0::expansion_text{tc::text{"a"}, {tc::text{"b"}, tc::text{"c"}}}),
            R"(zelvar-expansion-text("a", "b" "c"))");
  EXPECT_EQ(content_text(content::content{content::ct::normal{}}), "normal");
  EXPECT_EQ(content_text(content::content{content::ct::flow{"side", P::page_policy_start}}), "flow(side, start)");
  // The fallback holds a whole content value, so content_text must handle nesting; here the inner
  // value is none.
  EXPECT_EQ(content_text(content::content{content::ct::fallback{loc("http://x/a.svg"), content::content{content::ct::none{}}}}),
            R"(zelvar-fallback(url("http://x/a.svg"), none))");
}

TEST(ContentText, ListsOfPieces) {
  EXPECT_EQ(counters_text({}), "none");
  // The smallest 64-bit integer has no positive counterpart, so a writer that negated the number
  // before printing its digits would overflow on it.
  EXPECT_EQ(counters_text({{"a", 0}, {"b", 3}, {"c", INT64_MIN}}), "a 0 b 3 c -9223372036854775808");
  EXPECT_EQ(string_set_text({}), "none");
  // A name with no pieces keeps the space that follows it, which gives "title , t2". Entries are
  // joined by commas and the pieces within an entry by spaces.
  EXPECT_EQ(string_set_text({{"title", {}}, {"t2", {tc::text{"x"}, content::text_content{tc::content{}}}}}),
            R"(title , t2 "x" content())");
  EXPECT_EQ(bookmark_label_text(bookmark_props::bookmark_label{bookmark_props::blab::none{}}), "none");
  EXPECT_EQ(bookmark_label_text(bookmark_props::bookmark_label{bookmark_props::blab::contents{{tc::text{"x"}, tc::content{}}}}),
            R"("x" content())");
  EXPECT_EQ(tooltip_text(tooltip_props::zelvar_tooltip{tooltip_props::tooltip_transparent{}}), "transparent");
  EXPECT_EQ(tooltip_text(tooltip_props::zelvar_tooltip{tooltip_props::tooltip_none{}}), "none");
  EXPECT_EQ(tooltip_text(tooltip_props::zelvar_tooltip{tooltip_props::tooltip_contents{{tc::text{"tip"}}}}), R"("tip")");
}

TEST(CounterStyleText, Table) {
  using A = list_styles::list_style_algorithmic;
  using B = list_styles::list_style_alphabetic;
  using N = list_styles::list_style_numeric;
  struct row {
    counter_style s;
    std::string text;
  };
  // Built-in styles print as keywords with hyphens in place of underscores. Styles made from
  // strings print as functions whose arguments are quoted and escaped, so a lone backslash symbol
  // comes out doubled.
  const row rows[] = {
      {counter_style::algorithmic{A::trad_chinese_formal}, "trad-chinese-formal"},
      {counter_style::alphabetic{B::lower_alpha}, "lower-alpha"},  // not its other spelling lower-latin
      {counter_style::alphabetic{B::upper_serbian}, "upper-serbian"},
      {counter_style::numeric{N::persian}, "persian"},
      {counter_style::numeric{N::upper_hexadecimal}, "upper-hexadecimal"},
      {counter_style::glyph{list_styles::list_style_glyph::hyphen}, "hyphen"},
      {counter_style::repeat{{"a", "b"}}, R"(repeat("a", "b"))"},
      {counter_style::repeat{{"*"}}, R"(repeat("*"))"},
      {counter_style::symbols{{"\\"}}, R"(symbols("\\"))"},
      {counter_style::none{}, "none"},
  };
  for (const auto& r : rows) EXPECT_EQ(counter_style_text(r.s), r.text);
  EXPECT_EQ(list_style_type_text(list_props::list_style_type{list_props::list_none{}}), "none");
  // A marker whose counter style is none prints the same as having no marker type at all, so the
  // text cannot tell these two values apart.
  EXPECT_EQ(list_style_type_text(list_props::list_style_type{list_props::list_marker{counter_style::none{}}}), "none");
  EXPECT_EQ(list_style_type_text(list_props::list_style_type{list_props::list_marker{decimal()}}), "decimal");
}

TEST(TransformText, Functions) {
  EXPECT_EQ(transform_text(box::transform_none{}), "none");
  // A rotation by 45 degrees, whose sine and cosine are both about 0.707107. Matrix entries use
  // six fixed decimals, while translation lengths use the shorter number form, as in "10.0pt".
  matrix::matrix rot{std::cos(M_PI / 4), std::sin(M_PI / 4), -std::sin(M_PI / 4), std::cos(M_PI / 4), 0, 0};
  // Functions print in list order, separated by spaces. The order matters because transforms do
  // not commute. The last entry checks that a percentage plus a length becomes calc() and that
  // negative zero keeps its sign.
  box::function_list<box::transform_function> list{
      {box::transform_translate{box::translation_length{10}, box::translation_percent{50}}, box::transform_matrix{rot},
       box::transform_translate{box::translation_percent_plus_length{10, 5}, box::translation_length{-0.0}}}};
  EXPECT_EQ(transform_text(list),
            "translate(10.0pt, 50.0%) matrix(0.707107, 0.707107, -0.707107, 0.707107, 0.000000, 0.000000) "
            "translate(calc(10.0% + 5.0pt), -0.0pt)");
}

// Each function has its own unit: blur and shadow lengths are in px, unlike the pt used by box
// shadows, the hue angle is in radians, and the amounts are bare numbers. An amount of zero is
// still written, as in "sepia(0.0)".
TEST(FilterText, Functions) {
  namespace fp = filter_props;
  EXPECT_EQ(filter_text({}), "none");
  EXPECT_EQ(filter_text({fp::filter_func{fp::blur{2}}}), "blur(2.0px)");
  EXPECT_EQ(filter_text({fp::filter_func{fp::hue_rotate{1.5}}}), "hue-rotate(1.5rad)");
  EXPECT_EQ(filter_text({fp::filter_url{loc("http://x/f.svg#f")}, fp::filter_func{fp::grayscale{1}}}),
            R"(url("http://x/f.svg#f") grayscale(1.0))");
  EXPECT_EQ(filter_text({fp::filter_func{fp::brightness{0.5}}, fp::filter_func{fp::contrast{2}}, fp::filter_func{fp::invert{1}},
                         fp::filter_func{fp::opacity{0.25}}, fp::filter_func{fp::sepia{0}}, fp::filter_func{fp::saturate{3}}}),
            "brightness(0.5) contrast(2.0) invert(1.0) opacity(0.25) sepia(0.0) saturate(3.0)");
  // The shadow colour follows the colour rule used elsewhere: full alpha prints as rgb(), and an
  // alpha of 0.5 prints as rgba() with six decimals.
  EXPECT_EQ(filter_function_text(fp::drop_shadow{1, 2, 3, fp::shadow_color{1, 0, 0, 1}, true}),
            "drop-shadow(1.0px 2.0px 3.0px rgb(255, 0, 0))");
  EXPECT_EQ(filter_function_text(fp::drop_shadow{0, 0, 0, fp::shadow_color{0, 0, 0, 0.5}, false}),
            "drop-shadow(0.0px 0.0px 0.0px rgba(0, 0, 0, 0.500000))");
}

// Printing a parsed value and parsing the text again gives the same value,
// for the families whose parsers already give the computed form.
TEST(ValueTextRoundTrip, ParsePrintParse) {
  // The comparison is between values, not texts, since a printed form may be shorter than its
  // source. Both results are asserted before they are dereferenced, and the printed text is shown
  // if it does not parse.
  for (std::string_view text : {"repeat-x", "space round, no-repeat", "round repeat"}) {
    auto first = box::parse_background_repeat(parse(text));
    ASSERT_TRUE(first) << text;
    auto again = box::parse_background_repeat(parse(background_repeat_text(*first)));
    ASSERT_TRUE(again) << background_repeat_text(*first);
    EXPECT_EQ(*first, *again) << text;
  }
  for (std::string_view text : {"fixed", "scroll, fixed"}) {
    auto first = box::parse_background_attachment(parse(text));
    ASSERT_TRUE(first) << text;
    // Both sides are optionals and the first is known to hold a value, so printed text that fails
    // to parse shows up as a mismatch.
    EXPECT_EQ(box::parse_background_attachment(parse(background_attachment_text(*first))), first) << text;
  }
  for (std::string_view text : {"padding-box, content-box", "border-box"}) {
    auto first = box::parse_background_origin(parse(text));
    ASSERT_TRUE(first) << text;
    EXPECT_EQ(box::parse_background_origin(parse(background_box_text(*first))), first) << text;
  }
  // "lower-latin" prints as "lower-alpha", so this passes only if the parser maps both spellings
  // to one style. The symbols() case holds a single backslash as its second symbol and checks that
  // the escaping survives the trip.
  for (std::string_view text : {"lower-latin", "upper-roman", "urdu", "asterisks", "symbols(\"a\", \"\\\\\")",
                                "repeat(\"x\")", "none", "cjk-decimal"}) {
    auto first = counter_styles::parse_counter_style(parse(text));
    ASSERT_TRUE(first) << text;
    auto again = counter_styles::parse_counter_style(parse(counter_style_text(*first)));
    ASSERT_TRUE(again) << counter_style_text(*first);
    EXPECT_EQ(*first, *again) << text;
  }
  // Counter lists of plain integers: print the pairs the parser read.
  using spec = counter_props::spec_counter_reset_or_increment;
  // The y has no number, so the parser supplies the default, which is 0 for counter-reset in CSS.
  // The printed text then states it outright and must still parse to an equal value.
  for (std::string_view text : {"a 0 b 3", "none", "x -7 y"}) {
    auto first = counter_props::parse_counter_reset(parse(text));
    ASSERT_TRUE(first) << text;
    counter_props::counter_reset_or_increment pairs;
    // The parser may return finished pairs or entries still waiting to be computed, and
    // counters_text takes only pairs, so both forms are brought to that shape first.
    if (const auto* done = std::get_if<spec::computed>(&first->v)) {
      pairs = done->value;
    } else {
      // std::get throws if an entry is not already a plain integer, so texts added to this loop
      // must not use numbers that need computing, such as calc().
      for (const auto& [name, n] : std::get<spec::to_compute>(first->v).value)
        pairs.emplace_back(name, std::get<counter_props::spec_counter_reset_or_increment_value::computed>(n.v).value);
    }
    auto again = counter_props::parse_counter_reset(parse(counters_text(pairs)));
    ASSERT_TRUE(again) << counters_text(pairs);
    EXPECT_EQ(*first, *again) << text << " printed as " << counters_text(pairs);
  }
}

}  // namespace
}  // namespace zelvar::css::tostring
