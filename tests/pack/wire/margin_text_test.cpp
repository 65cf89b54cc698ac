// Margin boxes of plain text packed with every built stage in place: the
// text packed on one page is found again on the next, but only for a box
// of the same place.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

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

TEST_F(PackedMarginText, OneTextInOtherAreasIsPackedForEach) {
  test::wide_page p;
  const job_fonts& job = the_fonts();
  general g = *p.pi.general;
  g.loader = held<resource::loader::loader>(job.loader);
  g.fonts = held<zelvar::fonts::fonts>(job.faces);
  p.pi.general = std::move(g);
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

}  // namespace
}  // namespace zelvar::pack
