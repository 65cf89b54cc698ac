// The "pages" total a page's tooltips show after layout: that of the page's
// own group, the number its margin boxes show, not the last group's.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "pack/furniture/page_stuff.h"
#include "pack/pagination/pack_docs.h"
#include "pack/wire/wire.h"
#include "paginate_fixture.h"

namespace zelvar::pack {
namespace {

using prepack::testing::job;
using test::paragraphs;

TEST(TooltipTotals, EachPageShowsItsOwnGroupsTotal) {
  wire::install_stages();
  const std::string css =
      "head { display: none } html, body, p, section { display: block } p { margin: 0 0 6pt }"
      " section { break-before: page; counter-reset: pages } p { zelvar-tooltip: counter(pages) }"
      " @page { size: 300pt 200pt; margin: 40pt 30pt; @bottom-center { content: counter(pages) } }";
  const std::vector<std::string> body{"<section>" + paragraphs(12) + "</section><section>" + paragraphs(4) +
                                      "</section>"};
  // A second pass from the first one's totals, as the engine's last pass.
  const test::packed_docs first = test::paginate(body, css);
  const test::packed_docs docs = test::paginate(body, css, first.result.page_totals);
  const pack_docs_result& r = docs.result;
  ASSERT_EQ(r.page_totals.size(), 2u);
  ASSERT_NE(r.page_totals[0], r.page_totals[1]);
  ASSERT_EQ(r.tooltip_totals.size(), r.pages.size());

  const prepack::page_values no_values;
  for (std::size_t i = 0; i < r.pages.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    std::string margin_text;
    for (const auto& m : test::margin_prints(r.pages[i].page))
      if (m.region == "bottom-center") margin_text = m.text;
    const page_stuff::finish_env env{job().loader, docs.prepared.docs, no_values, r.target_page_nums,
                                     r.tooltip_totals[i], [](const std::string&) { return true; }};
    const packed_page_annots finished = page_stuff::finish_page_annots(env, r.pages[i].annots);
    ASSERT_FALSE(finished.tooltips.empty());
    for (const auto& t : finished.tooltips) EXPECT_EQ(t.tooltip_text, margin_text);
  }
}

}  // namespace
}  // namespace zelvar::pack
