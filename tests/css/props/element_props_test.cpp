// The language, link, tagging, image and form properties.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "css/props/form_props.h"
#include "css/props/image_props.h"
#include "css/props/lang_props.h"
#include "css/props/link_props.h"
#include "css/props/structure_tree_props.h"
#include "support/css_value.h"

namespace zelvar::css {
namespace {

using testing::parse;

template <class Parse>
void accepts(Parse parse_fn, std::initializer_list<std::pair<const char*, bool>> rows) {
  // Only acceptance is compared, not the parsed value; the text is streamed so that a failure
  // names its row.
  for (const auto& [text, ok] : rows) EXPECT_EQ(parse_fn(parse(text)).has_value(), ok) << text;
}

TEST(LangProps, ParsesTagsLowerCased) {
  using namespace lang_props;
  EXPECT_EQ(*parse_zelvar_lang(parse("auto")), zelvar_lang(zelvar_lang_auto{}));
  // Gives "(none)" both for a refused value and for the auto alternative, so an expected tag also
  // proves that an override was stored.
  auto tag_of = [](const char* text) {
    auto l = parse_zelvar_lang(parse(text));
    auto o = l ? std::get_if<zelvar_lang_override>(&l->v) : nullptr;
    return o ? o->tag.text() : std::string("(none)");
  };
  EXPECT_EQ(tag_of("AUTO"), "auto");  // only the lower-case keyword means no override
  EXPECT_EQ(tag_of("en-US"), "en-us");
  EXPECT_EQ(tag_of("zh-Hant-TW"), "zh-hant-tw");
  // Tags that differ only in case are equal, because both are stored in lower case.
  EXPECT_TRUE(equal_zelvar_lang(*parse_zelvar_lang(parse("de-DE")), *parse_zelvar_lang(parse("DE-de"))));
  // As plain text "aa" would come before "auto"; auto sorts first because the alternatives are
  // compared before the tags.
  EXPECT_TRUE(compare_zelvar_lang(*parse_zelvar_lang(parse("auto")), *parse_zelvar_lang(parse("aa"))) < 0);
  // A language is a single identifier: strings, numbers and lists are refused.
  accepts(parse_zelvar_lang, {{"\"de\"", false}, {"12", false}, {"en fr", false}});
}

TEST(LinkProps, LinkTypeKeywordsAndPairs) {
  using namespace link_props;
  using kind = zelvar_pdf_link_type0;
  using target = zelvar_pdf_link_target;
  // A single keyword sets the part it belongs to and leaves the other at auto, so same-window
  // alone keeps the link type automatic. Writing the second auto changes nothing: "file auto"
  // equals "file".
  const std::pair<const char*, zelvar_pdf_link_type> good[] = {
      {"auto", {kind::auto_, target::auto_}},
      {"file", {kind::file, target::auto_}},
      {"same-window", {kind::auto_, target::same_window}},
      {"web new-window", {kind::web, target::new_window}},
      {"file auto", {kind::file, target::auto_}},
  };
  // The optional is compared directly with the wanted value, so a refusal shows up as a mismatch.
  for (const auto& [text, want] : good) EXPECT_EQ(parse_zelvar_pdf_link_type(parse(text)), want) << text;
  // With two keywords the link type must come first and the target second, so the reversed pair
  // and a repeated type are refused, as is a third keyword. A target may still stand alone.
  accepts(parse_zelvar_pdf_link_type, {{"new-window web", false},
                                       {"web web", false},
                                       {"web new-window auto", false},
                                       {"WEB", false},
                                       {"\"web\"", false},
                                       {"new-window", true}});
  // Both parts differ here, and the result follows the link type, which is compared before the
  // target.
  EXPECT_TRUE(compare_pdf_link_type({kind::auto_, target::new_window}, {kind::web, target::auto_}) < 0);
}

TEST(LinkProps, LinkValuesAndAttrChains) {
  using namespace link_props;
  auto url = parse_spec_link_type(parse("url(page.html)"));
  // The assertion ends the test on a refusal, since reading an empty optional below would be
  // undefined behaviour.
  ASSERT_TRUE(url);
  auto c = std::get_if<spec_link_type::computed>(&url->v);
  ASSERT_TRUE(c && std::holds_alternative<link_url>(c->value.v));
  // none is a successful parse holding link_none, which is not the same as a refused value.
  EXPECT_EQ(*parse_spec_link_type(parse("none")), spec_link_type(spec_link_type::computed{link_none{}}));

  // attr(href) defaults to type url with no link as its fallback.
  auto plain = parse_spec_link_type(parse("attr(href)"));
  ASSERT_TRUE(plain);
  auto e = std::get_if<spec_link_type::expr>(&plain->v);
  ASSERT_TRUE(e);
  EXPECT_TRUE(std::holds_alternative<attr_types::url>(e->value.attr_type));
  EXPECT_EQ(*e->value.attr_fallback, spec_link_type(spec_link_type::computed{link_none{}}));

  // A chain: href, then src, then none.
  auto chain = parse_spec_link_type(parse("attr(href url, attr(src url, none))"));
  ASSERT_TRUE(chain);
  auto outer = std::get_if<spec_link_type::expr>(&chain->v);
  ASSERT_TRUE(outer);
  // The fallback is itself an unresolved attr() expression, so a chain is stored as nested
  // fallbacks, one level for each attr().
  EXPECT_TRUE(std::holds_alternative<spec_link_type::expr>(outer->value.attr_fallback->v));

  // An attr() must have a type that can produce a link, so idref passes and string does not. The
  // fallback is held to the link grammar too, which is why 12 is refused, and a bare string is not
  // taken as a URL.
  accepts(parse_spec_link_type, {{"attr(id idref)", true},
                                 {"attr(title string)", false},
                                 {"attr(href url, 12)", false},
                                 {"\"page.html\"", false},
                                 {"auto", false}});
}

TEST(StructureTreeProps, TagTypeNamesAreExact) {
  using namespace structure_tree_props;
  // The numbers pin the underlying value of each tag type, so renumbering them fails here. TOC and
  // TOCI, like Form and Formula, share a beginning and show that the whole name is matched, not a
  // prefix.
  const std::pair<const char*, int> good[] = {{"DL-Div", 24}, {"TOCI", 11}, {"TOC", 10}, {"Formula", 33},
                                              {"Form", 34},   {"auto", 0},  {"P", 12},   {"BibEntry", 30}};
  for (const auto& [text, n] : good) {
    auto t = parse_zelvar_pdf_tag_type(parse(text));
    ASSERT_TRUE(t) << text;
    EXPECT_EQ(static_cast<int>(*t), n) << text;
    // The name must come back exactly as written, so parsing and naming have to agree on every
    // spelling in the table.
    EXPECT_EQ(tag_type_name(*t), text);
  }
  // A tag name in the wrong case is refused, and so are a quoted name and two names in a row.
  accepts(parse_zelvar_pdf_tag_type, {{"DL-div", false},
                                      {"Toc", false},
                                      {"formula", false},
                                      {"p", false},
                                      {"AUTO", false},
                                      {"\"P\"", false},
                                      {"P Span", false}});
}

TEST(StructureTreeProps, AltAndExpansionTexts) {
  using namespace structure_tree_props;
  using S = spec_zelvar_alt_text;
  EXPECT_EQ(*parse_spec_zelvar_alt_text(parse("\"\"")), S(S::computed{zelvar_alt_text(alt_text{""})}));
  // none has its own alternative, text_none, and is not stored as a text.
  EXPECT_EQ(*parse_spec_zelvar_alt_text(parse("none")), S(S::computed{zelvar_alt_text(text_none{})}));
  auto with_fallback = parse_spec_zelvar_alt_text(parse("attr(title string, \"Untitled\")"));
  ASSERT_TRUE(with_fallback);
  auto e = std::get_if<S::expr>(&with_fallback->v);
  ASSERT_TRUE(e);
  // The fallback passes through the same grammar as the property, so the string arrives as a
  // computed alt text.
  EXPECT_EQ(*e->value.attr_fallback, S(S::computed{zelvar_alt_text(alt_text{"Untitled"})}));
  // The type may be left out, as in attr(alt), and a fallback may be another attr(). A type that
  // gives no text, such as color, is refused.
  accepts(parse_spec_zelvar_alt_text,
          {{"auto", false}, {"attr(title color)", false}, {"attr(alt)", true},
           {"attr(title string, attr(aria-label))", true}, {"12", false}});
  accepts(parse_spec_zelvar_expansion_text, {{"\"World Wide Web\"", true}, {"auto", false}, {"none", true}});
}

TEST(ImageProps, ListsKeepTheFirstItemOfEachKind) {
  using namespace image_props;
  // Returns the optional itself, so comparing it with a value also checks that the text was
  // accepted.
  auto magic = [](const char* text) { return parse_zelvar_image_magic(parse(text)); };
  EXPECT_EQ(magic("none"), zelvar_image_magic{});
  // Unknown identifiers are skipped instead of refusing the list, which leaves every option at its
  // default.
  EXPECT_EQ(magic("foo bar"), zelvar_image_magic{});

  // Both JPEG items are valid and compete for one field: jpeg-verbatim comes first and wins. With
  // the order swapped below, the quality of 80 wins instead.
  auto m = magic("ignore-icc-profile jpeg-verbatim jpeg-quality(80%)");
  ASSERT_TRUE(m);
  EXPECT_TRUE(m->ignore_icc_profile);
  EXPECT_FALSE(m->snap_to_integer_coords);
  EXPECT_EQ(m->source_jpeg, source_jpeg_option(jpeg_verbatim{}));
  EXPECT_EQ(magic("ignore-icc-profile jpeg-quality(80%) jpeg-verbatim")->source_jpeg,
            source_jpeg_option(recompress_jpeg{80}));

  // An item with bad arguments is dropped without claiming the field, so jpeg-verbatim still takes
  // effect after recompress-jpeg(150%). The quality needs a percent sign and loses its fraction
  // before the range is checked: 99.9 becomes 99, -0.5 becomes 0 and 100.5 becomes 100, while -1
  // is out of range.
  const std::pair<const char*, source_jpeg_option> jpeg[] = {
      {"recompress-jpeg(150%)", jpeg_none{}},
      {"recompress-jpeg(150%) jpeg-verbatim", jpeg_verbatim{}},
      {"jpeg-quality(80)", jpeg_none{}},
      {"jpeg-quality(99.9%)", recompress_jpeg{99}},
      {"jpeg-quality(-0.5%)", recompress_jpeg{0}},
      {"jpeg-quality(100.5%)", recompress_jpeg{100}},
      // Far out of range: refused on the written number, never converted.
      {"jpeg-quality(1e300%)", jpeg_none{}},
      {"jpeg-quality(-1e300%)", jpeg_none{}},
      {"jpeg-quality(-1%)", jpeg_none{}},
      {"jpeg-quality(80%, 90%)", jpeg_none{}},
  };
  for (const auto& [text, want] : jpeg) EXPECT_EQ(magic(text)->source_jpeg, want) << text;

  // The bare keyword and the call with a quality are both valid, but empty parentheses are not the
  // same as the bare keyword and set nothing.
  const std::pair<const char*, source_nonjpeg_option> other[] = {
      {"convert-to-jpeg", convert_to_jpeg{}},
      {"convert-to-jpeg(100%)", convert_to_jpeg{100}},
      {"convert-to-jpeg()", nonjpeg_none{}},
      {"snap-to-integer-coords", nonjpeg_none{}},
  };
  for (const auto& [text, want] : other) EXPECT_EQ(magic(text)->source_nonjpeg, want) << text;
  // A none later in the list does not reset what an earlier item has set.
  EXPECT_TRUE(magic("snap-to-integer-coords none")->snap_to_integer_coords);
  // Strings, numbers and URLs refuse the whole value, unlike unknown identifiers, which are only
  // skipped.
  accepts(parse_zelvar_image_magic, {{"\"none\"", false}, {"12", false}, {"url(a.jpg)", false}});
}

TEST(FormProps, Keywords) {
  using namespace form_props;
  EXPECT_EQ(parse_zelvar_pdf_form(parse("enable")), zelvar_pdf_form::enable);
  EXPECT_EQ(parse_zelvar_pdf_form(parse("disable")), zelvar_pdf_form::disable);
  // Exactly one keyword in lower case is accepted; repeating it or quoting it is refused.
  accepts(parse_zelvar_pdf_form, {{"auto", true}, {"ENABLE", false}, {"\"enable\"", false}, {"auto auto", false}});
}

}  // namespace
}  // namespace zelvar::css
