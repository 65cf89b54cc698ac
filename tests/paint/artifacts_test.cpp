#include <gtest/gtest.h>

#include "paint/artifacts.h"
#include "support.h"

namespace zelvar::paint_test {
namespace {

using namespace writepdf::page_content;
namespace ci = pdf::content_item;

const gir::graphics_object text = gir::fill_nonzero_subpath(gir::rect{{0, 0}, 1, 1});
const std::string body = "0.0000 0.0000 1.0000 1.0000 re\nf\n";
const marking tagged{true, true};

ci::content_item referenced(std::string tag) {
  auto i = ci::new_content_item(true);
  ci::reference_content_item(i, 5, pdf::marked_content_tag_from_parent{std::move(tag)});
  return i;
}

TEST(Artifacts, TextRuns) {
  // Right to left: reversed characters, not the paragraph's tag.
  EXPECT_EQ(write_form(mark_text_run(tagged, referenced("P"), true, run_kind::normal, 0, text, gir::empty())),
            "/ReversedChars BMC\n" + body + "EMC\n");
  // A referenced automatic hyphen carries U+00AD as its text; unreferenced
  // it is a layout artifact, like a leader.
  const std::string hyphen =
      write_form(mark_text_run(tagged, referenced("Span"), false, run_kind::hyphenate_chars, U'-', text, gir::empty()));
  EXPECT_EQ(hyphen, "/Span <</ActualText <FEFF00AD>>> BDC\n" + body + "EMC\n");
  for (run_kind k : {run_kind::hyphenate_chars, run_kind::leader})
    EXPECT_EQ(write_form(mark_text_run(tagged, ci::null_content_item(), false, k, 0, text, gir::empty())),
              "/Artifact <</Type /Layout>> BDC\n" + body + "EMC\n");
  EXPECT_EQ(write_form(mark_text_run(tagged, ci::null_content_item(), false, run_kind::normal, 0, text, gir::empty())),
            "/Artifact BMC\n" + body + "EMC\n");
  // The secondary drawing follows as a layout artifact either way.
  const std::string with_line =
      write_form(mark_text_run(tagged, referenced("P"), false, run_kind::normal, 0, text, text));
  EXPECT_EQ(with_line, "/P BMC\n" + body + "EMC\n/Artifact <</Type /Layout>> BDC\n" + body + "EMC\n");
  // Inside margin boxes both flags are off: no wrapper at all.
  EXPECT_EQ(write_form(mark_text_run(marking{}, referenced("P"), false, run_kind::normal, 0, text, gir::empty())), body);
  // Painted twice: a program error.
  auto item = referenced("P");
  stream().page(mark_text_run(tagged, item, false, run_kind::normal, 0, text, gir::empty()));
  EXPECT_THROW(mark_text_run(tagged, item, false, run_kind::normal, 0, text, gir::empty()), std::exception);
}

TEST(Artifacts, TypesAndEmptyDrawings) {
  EXPECT_TRUE(maybe_mark_artifact(tagged, artifact_type::background, gir::empty()).same_node(gir::empty()));
  EXPECT_EQ(write_form(maybe_mark_artifact(tagged, margin_region_artifact(css::page::region::bottom_center), text)),
            "/Artifact <</Type /Pagination\n/Subtype /Footer>> BDC\n" + body + "EMC\n");
  EXPECT_EQ(margin_region_artifact(css::page::region::top_left_corner), artifact_type::pagination_header);
  EXPECT_EQ(margin_region_artifact(css::page::region::left_middle), artifact_type::pagination);
  EXPECT_EQ(write_form(maybe_mark_image_content_item(tagged, referenced("Figure"), text)), "/Figure BMC\n" + body + "EMC\n");
  EXPECT_EQ(write_form(maybe_mark_image_content_item(tagged, ci::null_content_item(), text)), "/Artifact BMC\n" + body + "EMC\n");
  EXPECT_EQ(write_form(maybe_mark_image_content_item(marking{false, true}, referenced("Figure"), text)), body);
}

// A drawing given up is marked as a copy of one kept is: the same drawing
// either way, and one left unmarked is the very node handed in.
TEST(Artifacts, GivenUpDrawingMarkedAsAKeptOne) {
  const gir::graphics_object empty_list = gir::compound{};
  for (const marking& m : {tagged, marking{}, marking{false, true}, marking{true, false}})
    for (const gir::graphics_object& g : {text, gir::empty(), empty_list})
      for (artifact_type t : {artifact_type::layout, artifact_type::pagination_header}) {
        const gir::graphics_object kept = maybe_mark_artifact(m, t, g);
        gir::graphics_object copy = g;
        const gir::graphics_object given = maybe_mark_artifact(m, t, std::move(copy));
        EXPECT_EQ(given, kept) << m.mark_artifacts;
        if (kept.same_node(g)) {
          EXPECT_TRUE(given.same_node(g));
        }
      }
}

}  // namespace
}  // namespace zelvar::paint_test
