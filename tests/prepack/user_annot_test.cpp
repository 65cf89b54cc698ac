/*
 * Turns the annotation properties of a style into an optional annotation record and checks the
 * type, colour, texts and dates that come out. Each test copies the initial style, edits the
 * annotation properties in the copy and passes it to user_annot_spec together with a log. The
 * annotation type decides whether there is a record at all; the other properties only fill it. A
 * date that cannot be read is left out of the record and reported in the log, which the last test
 * reads back.
 */
#include "prepack/user_annot.h"

#include <gtest/gtest.h>

#include <functional>

#include "css/style/style.h"
#include "support/kept_log.h"

namespace zelvar::prepack::user_annot {
namespace {

namespace ap = css::annot_props;
namespace ua = zelvar::user_annot;

// The annotation properties sit two pointers below the style, and the initial style is shared.
// Each level on the way is therefore copied, the innermost one is edited, and the copies are
// linked from the inside out; the initial style stays as it was for the other tests.
css::style::style_ptr annot_style(const std::function<void(css::style::annot_uninh_props&)>& edit) {
  auto s = std::make_shared<css::style::style>(*css::style::initial_style());
  auto mu = std::make_shared<css::style::misc_uninh_props>(*s->misc_uninh_props);
  auto a = std::make_shared<css::style::annot_uninh_props>(*mu->mu_annot_uninh_props);
  edit(*a);
  mu->mu_annot_uninh_props = a;
  s->misc_uninh_props = mu;
  return s;
}

css::color::color rgb(double r, double g, double b) { return css::color::color{css::color::computed::rgb{r, g, b}}; }

TEST(UserAnnot, TypesAndDefaultColours) {
  struct row {
    ap::zelvar_pdf_annotation_type type;
    ua::user_annot_type expected;
    css::color::color colour;
  };
  // With no colour set, the colour follows from the type: yellow for text and highlight, green for
  // both kinds of underline, red for line-through. Wavy and line-through also change name, to
  // squiggly and strikeout.
  const row rows[] = {
      {ap::zelvar_pdf_annotation_type::text, ua::type_alt::user_annot_text{}, rgb(1, 1, 0)},
      {ap::zelvar_pdf_annotation_type::highlight, ua::type_alt::user_annot_text_markup{ua::text_markup::highlight},
       rgb(1, 1, 0)},
      {ap::zelvar_pdf_annotation_type::underline, ua::type_alt::user_annot_text_markup{ua::text_markup::underline},
       rgb(0, 1, 0)},
      {ap::zelvar_pdf_annotation_type::wavy, ua::type_alt::user_annot_text_markup{ua::text_markup::squiggly},
       rgb(0, 1, 0)},
      {ap::zelvar_pdf_annotation_type::line_through,
       ua::type_alt::user_annot_text_markup{ua::text_markup::strikeout}, rgb(1, 0, 0)},
  };
  test::kept_log log;
  for (const row& r : rows) {
    auto spec = user_annot_spec(log.handle, *annot_style([&](auto& a) { a.au_zelvar_pdf_annotation_type = r.type; }));
    // The assertion ends the test before an empty result is dereferenced in the lines after it.
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->user_annot_type, r.expected);
    EXPECT_EQ(spec->user_annot_color, r.colour);
  }
}

// The type keeps its initial value here, and author and contents alone must not bring an
// annotation into being.
TEST(UserAnnot, NoneGivesNothingWhateverElseIsSet) {
  test::kept_log log;
  auto s = annot_style([](auto& a) {
    a.au_zelvar_pdf_annotation_author = ap::as::string{"me"};
    a.au_zelvar_pdf_annotation_contents = {"text"};
  });
  EXPECT_FALSE(user_annot_spec(log.handle, *s));
}

TEST(UserAnnot, FieldsAndBadDates) {
  test::kept_log log;
  auto s = annot_style([](auto& a) {
    a.au_zelvar_pdf_annotation_type = ap::zelvar_pdf_annotation_type::underline;
    a.au_zelvar_pdf_annotation_color = ap::ac::color{rgb(0, 0, 1)};
    a.au_zelvar_pdf_annotation_author = ap::as::string{"Ann"};
    a.au_zelvar_pdf_annotation_title = ap::as::string{"Note"};
    a.au_zelvar_pdf_annotation_contents = {"one", "two"};
    // Month 13 and day 45 are out of range, while the modification date below is well formed, so
    // one call covers both outcomes.
    a.au_zelvar_pdf_annotation_createdate = ap::as::string{"2021-13-45"};
    a.au_zelvar_pdf_annotation_modifydate = ap::as::string{"2021-03-04T05:06:07Z"};
  });
  auto spec = user_annot_spec(log.handle, *s);
  ASSERT_TRUE(spec);
  EXPECT_EQ(spec->user_annot_color, rgb(0, 0, 1));
  EXPECT_EQ(spec->user_annot_author, "Ann");
  EXPECT_EQ(spec->user_annot_title, "Note");
  EXPECT_EQ(spec->user_annot_contents, (std::vector<std::string>{"one", "two"}));
  // A bad date costs only its own field: the record and its other fields survive. The warning
  // quotes the rejected text, and the good date logs nothing.
  EXPECT_FALSE(spec->user_annot_createdate);
  ASSERT_TRUE(spec->user_annot_modifydate);
  EXPECT_EQ(spec->user_annot_modifydate->month, 3);
  EXPECT_EQ(log.count("invalid annotation creation date: 2021-13-45"), 1);
  EXPECT_EQ(log.count("invalid annotation modification date"), 0);
}

}  // namespace
}  // namespace zelvar::prepack::user_annot
