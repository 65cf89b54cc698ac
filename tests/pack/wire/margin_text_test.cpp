// Margin boxes of plain text packed with every built stage in place: the
// text packed on one page is found again on the next, but only for a box
// of the same place.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "fonts/font_context.h"
#include "fonts/job_fonts.h"
#include "pack/furniture/static.h"
#include "prepack/para.h"
#include "support/kept_log.h"
#include "wired_fixture.h"

namespace zelvar::pack {
namespace {

using PackedMarginText = test::wired;
using css::page::region;

// The job's fonts, kept to the end of the program as a job keeps them to
// its end: text layout's own memos on the thread still hold faces then.
struct job_fonts {
  zelvar::test::kept_log log;
  std::shared_ptr<const resource::loader::loader> loader =
      std::make_shared<const resource::loader::loader>(zelvar::test::make_loader(log.handle));
  std::shared_ptr<const zelvar::fonts::fonts> faces = [&] {
    auto made = zelvar::fonts::setup_job_fonts(log.handle, *loader, true);
    if (!made) throw std::runtime_error(made.message());
    return std::make_shared<const zelvar::fonts::fonts>(std::move(*made));
  }();
};
const job_fonts& the_fonts() {
  static const job_fonts f;
  return f;
}

// A wide page whose services measure with the job's fonts.
test::wide_page page_with_job_fonts() {
  test::wide_page p;
  const job_fonts& job = the_fonts();
  general g = *p.pi.general;
  g.loader = held<resource::loader::loader>(job.loader);
  g.fonts = held<zelvar::fonts::fonts>(job.faces);
  p.pi.general = std::move(g);
  return p;
}

TEST_F(PackedMarginText, OneTextInOtherAreasIsPackedForEach) {
  const test::wide_page p = page_with_job_fonts();
  const static_::packed_texts_scope scope;

  prepack::para para;
  para.para_spans = prepack::spans({prepack::span(prepack::span_alt::text{textbuf::from_string("Head")})});
  const shared<prepack::block> content(
      prepack::block{prepack::bcontent_alt::para{shared<prepack::para>(std::move(para))}, css::style::initial_style()});
  const style_ref box(css::style::initial_style());
  // The same text in the same handle, again and again: each width is its
  // own packing, and a width met before packs as it did then.
  for (const double width : {100.0, 200.0, 100.0, 200.0}) {
    const static_::staticbox b{box, {}, areas::area{800, 750, 0, width}, region::top_center, content};
    const auto [packed, next] = static_::pack_staticbox(p.pi, b);
    ASSERT_TRUE(packed && packed->content) << width;
    EXPECT_DOUBLE_EQ(packed->size.w, width) << width;
    EXPECT_DOUBLE_EQ(packed->content->box.box_w, width) << width;
  }
}

// The identity of what packing a box made: a packing found again hands back
// the same line list, one done anew makes its own.
const void* lines_of(const static_::packed_staticbox& p) {
  const auto* para = std::get_if<box_content_alt::para>(&p.content->box.box_content);
  return para ? static_cast<const void*>(&*para->items) : nullptr;
}

TEST_F(PackedMarginText, ARunningTextOutlivesPageNumbersThatComeOnce) {
  const test::wide_page p = page_with_job_fonts();
  const static_::packed_texts_scope scope;

  const auto text_block = [](const char* text) {
    prepack::para para;
    para.para_spans = prepack::spans({prepack::span(prepack::span_alt::text{textbuf::from_string(text)})});
    return shared<prepack::block>(prepack::block{prepack::bcontent_alt::para{shared<prepack::para>(std::move(para))},
                                                 css::style::initial_style()});
  };
  const style_ref box(css::style::initial_style());
  const auto pack = [&](region r, const shared<prepack::block>& content) {
    const static_::staticbox b{box, {}, areas::area{800, 750, 0, 200}, r, content};
    auto packed = static_::pack_staticbox(p.pi, b).first;
    EXPECT_TRUE(packed && packed->content);
    return packed;
  };
  // A header on every page and a new number below it, for more pages than
  // the memo has room: the header, found on every page, stays found.
  const shared<prepack::block> header = text_block("Chapter");
  // The thread's first packing may load fonts and log that, which keeps no
  // entry: the header is packed once before.
  pack(region::top_center, header);
  const auto first = pack(region::top_center, header);
  ASSERT_TRUE(first && lines_of(*first));
  for (const char* number : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}) {
    const auto again = pack(region::top_center, header);
    ASSERT_TRUE(again);
    EXPECT_EQ(lines_of(*again), lines_of(*first)) << "before page " << number;
    pack(region::bottom_center, text_block(number));
  }
  // Packed anew (in another area), the header's lines are its own: the
  // identity above tells a hit from a packing.
  const static_::staticbox wider{box, {}, areas::area{800, 750, 0, 300}, region::top_center, header};
  const auto anew = static_::pack_staticbox(p.pi, wider).first;
  ASSERT_TRUE(anew && anew->content);
  EXPECT_NE(lines_of(*anew), lines_of(*first));
}

shared<prepack::block> text_block(const std::string& text) {
  prepack::para para;
  para.para_spans = prepack::spans({prepack::span(prepack::span_alt::text{textbuf::from_string(text)})});
  return shared<prepack::block>(
      prepack::block{prepack::bcontent_alt::para{shared<prepack::para>(std::move(para))}, css::style::initial_style()});
}

// A page number is new on every page, so its box soon stops looking for
// and keeping its text; each number must still be packed as its own, and a
// text that then stays in that box, made anew on every page as generated
// text can be, must show as itself whichever way it is packed.
TEST_F(PackedMarginText, ANumberNewOnEveryPageAndATextThatStaysShowAsTheirOwn) {
  const test::wide_page p = page_with_job_fonts();
  const static_::packed_texts_scope scope;
  const style_ref box(css::style::initial_style());
  const auto pack = [&](const style_ref& style, const shared<prepack::block>& content) {
    const static_::staticbox b{style, {}, areas::area{800, 750, 0, 200}, region::bottom_center, content};
    auto packed = static_::pack_staticbox(p.pi, b).first;
    EXPECT_TRUE(packed && packed->content);
    return packed;
  };
  pack(box, text_block("0"));  // the thread's first packing may load fonts and log that
  for (int n = 1; n <= 40; ++n) {
    const shared<prepack::block> number = text_block(std::to_string(n));
    const auto got = pack(box, number);
    // The same number in a box of a style of its own goes the memo's way.
    const style_ref own(std::make_shared<const css::style::style>(*css::style::initial_style()));
    const auto expected = pack(own, number);
    ASSERT_TRUE(got && got->content && expected && expected->content);
    EXPECT_TRUE(got->content->box == expected->content->box) << "page " << n;
  }
  // Through the packings skipped, the ones that look again and the ones
  // found, the text shows as it does when first packed.
  const auto first = pack(box, text_block("End"));
  ASSERT_TRUE(first && first->content);
  for (int page = 0; page < 40; ++page) {
    const auto got = pack(box, text_block("End"));
    ASSERT_TRUE(got && got->content);
    EXPECT_TRUE(got->content->box == first->content->box) << "page " << page;
  }
}

}  // namespace
}  // namespace zelvar::pack
