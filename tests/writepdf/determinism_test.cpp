/*
 * Writes one twelve-page document four times, each time through a new test_writer, and requires
 * the same bytes from every run. The runs differ in the raster thread limit and in the random
 * sleeps of the rasteriser, so page images finish in varying order while the PDF is being written.
 */
#include <gtest/gtest.h>

#include "fixture.h"

namespace zelvar::test {
namespace {

// Link and tooltip identities for the documents these tests build.
zelvar::links::identities ids;

// A document using most of what the writer makes, with its identifier fixed.
writepdf::pdf_document busy_document() {
  auto doc = simple_document(12);
  doc.pdf_options.pdf_id = "0123456789abcdef0123456789abcdef";
  doc.metadata.title = "Determinism";
  for (int i = 0; i < 12; ++i) {
    links::link l;
    l.id = ids.new_link_id();
    // Keeps the target within pages 1 to 12: i = 0 points at page 4, and i = 9 wraps round to page
    // 1.
    l.target = links::internal{(i + 3) % 12 + 1, 500};
    l.link_pos = {72, 700};
    l.link_size = {200, 14};
    doc.pages_with_annots[static_cast<std::size_t>(i)].second.page_links = {l, l};
    // The names run backwards, d11 for page 1 down to d0 for page 12, so they do not arrive in
    // sorted order.
    doc.destinations.push_back({"d" + std::to_string(11 - i), {i + 1, 300.25}});
  }
  doc.bookmarks = {{"One", links::pdf_bookmark_state::closed, links::internal{1, 800}, {},
                    {{"Two", links::pdf_bookmark_state::open, links::internal{2, 10}, {}, {}}}}};
  doc.page_labels[4].second = pack::page_label{"x-", pack::page_label_numbering{pack::page_label_counter_style::upper_alpha, 2}};
  doc.pdf_options.pdf_event_scripts = {{metadata::pdf_event::did_print, metadata::script_string{"done();"}}};
  return doc;
}

TEST(Determinism, SameBytesWhateverTheRasterWorkers) {
  std::optional<std::string> first;
  // The limit 8 comes twice, so two runs with equal settings are compared as well.
  for (std::optional<std::int64_t> threads : {std::optional<std::int64_t>{}, std::optional<std::int64_t>{1},
                                              std::optional<std::int64_t>{8}, std::optional<std::int64_t>{8}}) {
    test_writer t;
    t.ctx.raster.raster_output = raster_options::file_dest{raster_options::parse_filename_spec(U"page%d.png")};
    t.ctx.raster.max_raster_threads = threads;
    auto pdf = t.write(busy_document());
    ASSERT_TRUE(pdf) << testing::PrintToString(t.log.lines);
    // Shows that the workers really rendered every page, without which equal bytes would prove
    // little.
    EXPECT_EQ(t.rasteriser.rendered.load(), 12);
    if (!first)
      first = pdf;
    else
      EXPECT_TRUE(*pdf == *first) << "threads " << (threads ? *threads : 0);
  }
}

}  // namespace
}  // namespace zelvar::test
