// Whole documents through the pagination driver: styled, prepared, packed.
// The page-furniture operations that are not built yet (annotation walks,
// margin boxes) are doubles that find nothing, so these documents carry no
// links, ids or margin-box content.
#include "pack/pagination/pack_docs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/server_log.h"
#include "log/stream.h"
#include "pack/pagination/furniture_ops.h"
#include "pack/paginator/tree.h"
#include "pack/wire/wire.h"
#include "paginate_fixture.h"
#include "prepack/content_count.h"
#include "support/raised.h"

namespace zelvar::pack {
namespace {

using prepack::testing::job;
using test::paginate;

// Furniture doubles for one test, the previous table restored after it.
struct furniture_doubles {
  page_walk::furniture_ops previous;
  furniture_doubles() {
    wire::install_stages();
    page_walk::furniture_ops ops;
    ops.boxes_annots = [](const page_info&, const std::vector<box>&, links::link_anchor_location,
                          page_walk::walk_acc acc) { return page_walk::walk_result{std::move(acc), {}}; };
    ops.margin_boxes_annots = [](const page_info&, const std::vector<margin_box>&, page_walk::walk_acc acc) {
      return page_walk::walk_result{std::move(acc), {}};
    };
    ops.margin_boxes = [](const css::page::page_style&, const paper_areas&, const page_info& pi,
                          const prev_page_values& prev, const prepack::page_cvalues&, const prepack::page_tvalues&,
                          images::images cache) { return page_walk::margin_boxes_out{pi, prev, {}, std::move(cache), {}, {}}; };
    previous = page_walk::set_furniture(std::move(ops));
  }
  ~furniture_doubles() { page_walk::set_furniture(std::move(previous)); }
};

// The tops of the divs on each page, in points: the page's flow holds the
// root box, which holds the body's.
std::vector<std::vector<double>> flow_tops(const pack_docs_result& r) {
  std::vector<std::vector<double>> out;
  for (const auto& p : r.pages) {
    std::vector<double> tops;
    const auto& content = *p.page.body_box.body_content;
    if (!content.empty()) {
      const auto& flow = std::get<box_content_alt::with_abs>(content.front().box_content);
      for (const box& root : box_children(*flow.content))
        for (const box& body : box_children(root.box_content))
          for (const box& div : box_children(body.box_content)) tops.push_back(div.box_y);
    }
    out.push_back(std::move(tops));
  }
  return out;
}

// Letter paper, 54 pt margins: the body runs from 738 down to 54 (684 pt).
// These documents are styled without the default style sheet.
const char* blocks_css = "head { display: none } html, body, div { display: block } div { height: 300pt; break-inside: avoid }";

TEST(PackDocs, BlocksFillPagesInOrder) {
  furniture_doubles doubles;
  const auto p = paginate({"<div></div><div></div><div></div><div></div><div></div>"}, blocks_css);
  EXPECT_EQ(flow_tops(p.result), (std::vector<std::vector<double>>{{738, 438}, {738, 438}, {738}}));
  ASSERT_EQ(p.result.page_labels.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(p.result.page_labels[i].first, static_cast<std::int64_t>(i + 1));
  const auto& body = p.result.pages[0].page.body_box;
  EXPECT_EQ(body.body_pos.x, 54);
  EXPECT_EQ(body.body_pos.y, 738);
  EXPECT_EQ(p.result.page_totals, (std::vector<std::int64_t>{3}));
}

TEST(PackDocs, ForcedBreaksAndBlankPages) {
  furniture_doubles doubles;
  const struct {
    const char* what;
    std::vector<std::string> docs;
    std::string css;
    std::size_t pages;
  } cases[] = {
      {"a break before starts a page", {"<div></div><div style='break-before: page'></div>"}, blocks_css, 2},
      // Page 1 is a right page; a section that wants a right page after it
      // gets a blank left page first.
      {"right after a right page: one blank page",
       {"<div></div><div style='break-before: right'></div>"}, blocks_css, 3},
      {"left after a right page: no blank page", {"<div></div><div style='break-before: left'></div>"}, blocks_css, 2},
      {"documents continue the page sides", {"<div></div>", "<div style='break-before: right'></div>"}, blocks_css, 3},
      {"an empty body still has its root box", {"", "<div></div>"}, blocks_css, 2},
  };
  for (const auto& c : cases) {
    const auto p = paginate(c.docs, c.css);
    EXPECT_EQ(p.result.pages.size(), c.pages) << c.what;
  }
}

TEST(PackDocs, RefusesNoDocumentsAndUnbuiltFurniture) {
  wire::install_stages();
  const doc_env::doc_env none;
  const pack_docs_env env{job().log.handle, job().loader, job().fonts, hostjs::host_js_disabled{}, std::nullopt,
                          std::nullopt, none};
  EXPECT_EQ(test_support::raised_by([&] { pack_docs(env, prepack::targets::empty_target_page_nums(), {1}, {}, {}); }),
            "pack_docs: no input documents");
  // Without the furniture operations a page stops, naming what is missing.
  const page_walk::furniture_ops installed = page_walk::set_furniture({});
  const std::string missing = test_support::raised_by([] { paginate({"<div></div>"}, blocks_css); });
  page_walk::set_furniture(installed);
  EXPECT_EQ(missing.rfind("page furniture is not built yet: ", 0), 0u) << missing;
}

// The progress lines a structured log in progress mode writes.
struct progress_lines : log::out_stream {
  std::string text;
  void write(std::string_view t) override { text += t; }
  void flush() override {}
};

// What remains of a section as the pages of a long one hand it on: the
// rests of split blocks in front (a nested list's tail, a tail inside that
// one, a table's remaining body rows) and the section's own list from some
// place on. Each percentage must count every remaining block, however the
// counts of the shared lists are kept from page to page.
TEST(PackDocs, SectionProgressCountsWhatRemains) {
  namespace bc = prepack::bcontent_alt;
  const auto style = css::style::initial_style();
  const auto holder = [&](prepack::block_list content) { return prepack::block{bc::blocks{std::move(content)}, style}; };
  const prepack::block leaf = holder({});
  const auto list = [](std::vector<prepack::block> v) { return prepack::blocks(std::move(v)); };
  const prepack::blocks leaves = list({leaf, leaf, leaf});
  const prepack::blocks inner = list(std::vector<prepack::block>(10, holder(leaves)));
  prepack::cell0 c0;
  c0.cell_content.first = std::vector{leaf, leaf};
  c0.cell_style = style;
  prepack::row row;
  row.row_content = std::vector<prepack::cell>{prepack::cell_alt::cell{c0}, prepack::cell_alt::cell{c0}};
  row.row_style = style;
  const prepack::rows body_rows(std::vector<prepack::row>(10, row));
  const auto table = [&](std::size_t from) {
    prepack::computed_table t;
    t.computed_header = std::vector{row};
    t.computed_body = prepack::row_seq(prepack::tail_list<prepack::row>({}, body_rows, from));
    return prepack::block{bc::computed_table{std::move(t)}, style};
  };
  const prepack::blocks section = list({leaf, holder(inner), table(0), leaf, leaf});
  const auto tail = [&](std::vector<prepack::block> front, std::int64_t from) {
    return block_tail{list(std::move(front)), section, from};
  };
  const std::vector<block_tail> pages = {
      tail({}, 0),
      tail({holder(prepack::block_list({}, inner, 5))}, 2),
      tail({holder(prepack::block_list(list({holder(prepack::block_list({}, leaves, 1))}), inner, 8))}, 2),
      tail({table(6)}, 3),
      tail({}, 4),
      tail({}, 5),
  };

  auto out = std::make_shared<progress_lines>();
  const log::log g = log::new_log({}, log::verbosity{log::verbosity_base::normal, {}}, nullptr,
                                  log::server_log::new_server_log(log::server_log::server_log_type::server_log_progress,
                                                                  log::lock::new_lock(), out));
  const auto count = [](const block_tail& t) {
    std::int64_t n = 0;
    const prepack::blocks all = tail_blocks(t);
    for (const prepack::block& b : *all) n += prepack::content_count::block_count(b);
    return n;
  };
  const std::int64_t whole = count(pages.front());
  // With a total of 1 the percentage is a hundred times the blocks done.
  progress_stats stats;
  stats.section_counts = std::vector<std::int64_t>{whole};
  stats.total = 1;
  std::optional<progress_stats> carried = stats;
  std::string expected;
  for (const block_tail& t : pages) {
    expected += "prg|" + std::to_string((whole - count(t)) * 100) + "\n";
    carried = do_sec_progress(g, t, carried).counted;
  }
  EXPECT_EQ(out->text, expected);
}

}  // namespace
}  // namespace zelvar::pack
