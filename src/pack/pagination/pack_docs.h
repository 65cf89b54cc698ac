#pragma once
// The paginator's entry: one layout pass over every prepared document of a
// job. Documents are packed in order, page by page; each page step asks the
// page-break search for a goal, packs the page (twice when the first try
// overshoots a spread goal badly), and follows the search back or on. Page
// sides run on across documents; page numbers restart per document while
// the PDF page number continues.
//
// Nothing survives a call except through its result; the engine compares
// results between passes to decide whether cross-references need another.
// Everything is immutable but the cells of the pass (column ids, link and
// tooltip identities, hyphenation dictionaries, language ranges) and the
// image cache, which is threaded through and handed back. The identities
// start afresh with each pass, so a document gives the same output however
// many documents the process converted before it.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "css/styledom/hostjs.h"
#include "fonts/font_context.h"
#include "image/images.h"
#include "log/log.h"
#include "pack/paginator/page_step.h"
#include "pdf/profile.h"
#include "prepack/bookmarks.h"
#include "prepack/doc_env.h"
#include "prepack/prepare.h"
#include "prepack/targets.h"
#include "resource/loader.h"

namespace zelvar::pack {

struct margin_redos;  // pack_page.h

// What stays the same through a pass. The references must outlive the call.
struct pack_docs_env {
  const log::log& log;
  const resource::loader::loader& loader;
  const fonts::fonts& fonts;
  hostjs::opt_host_js host_js = hostjs::host_js_disabled{};
  std::optional<pdf::profile::pdf_profile> pdf_profile;
  std::optional<std::int64_t> tagged_pdf_version;  // none for untagged output
  const doc_env::doc_env& doc_env;
};

struct pack_docs_result {
  std::vector<annotated_packed_page> pages;  // of all documents, in page order
  std::vector<std::pair<std::int64_t, std::optional<page_label>>> page_labels;  // in page order
  std::vector<destination> destinations;
  prepack::targets::target_page_nums target_page_nums;
  std::vector<prepack::opaque<prepack::bookmarks::pre_bookmark>> pre_bookmarks;  // in the order found
  // The targets whose page context counters or footnote number some text
  // shows, and whether some text shows the "pages" counter: text other than
  // margin-box content (the body, floats, footnotes, page labels), then the
  // margin boxes' own content, whose pages can be refreshed alone
  // (`refresh_margin_boxes`).
  std::vector<prepack::targets::target_page_counter> link_to_page_context_counters;
  std::vector<prepack::targets::target_name> link_to_footnote_counter;
  bool link_to_pages_counter = false;
  bool margin_boxes_link_to_pages_counter = false;
  std::shared_ptr<const margin_redos> redos;  // of these pages, for `refresh_margin_boxes`
  std::vector<std::int64_t> page_totals;  // one per group of the "pages" counter
  // Per page, in page order: the total of the page's own "pages" group,
  // which its tooltips show (0 on a page without tooltips).
  std::vector<std::int64_t> tooltip_totals;
  images::images image_cache;
  // What the page-break search cost: pages packed (a page packed again
  // counts again, one handed out again from the same start does not) and
  // the most paths its queue held at once.
  std::int64_t packings = 0;
  std::int64_t queue_peak = 0;
};

// Raises "pack_docs: no input documents" for an empty list. The pass owns
// the documents: a section's content is freed once the pass is past it,
// unless the caller keeps its own copy of the documents.
pack_docs_result pack_docs(const pack_docs_env& env, const prepack::targets::target_page_nums& prev_targets,
                           const std::vector<std::int64_t>& prev_page_totals, prepack::pack_documents docs,
                           images::images image_cache);

// The page state a pass starts from.
page_info initial_page_info(const pack_docs_env& env, const prepack::targets::target_page_nums& prev_targets,
                            const std::vector<std::int64_t>& prev_page_totals, const prepack::pack_documents& docs);

// The progress a pass reports in the structured log's progress mode: the
// current section's remaining blocks give the percentage. Returns the
// statistics to carry while the section goes on (with the counts of its
// block list kept, so later pages do not count it again) and those once it
// counts as passed; none without statistics.
struct sec_progress {
  std::optional<progress_stats> counted;
  std::optional<progress_stats> passed;
};
sec_progress do_sec_progress(const log::log& g, const block_tail& remaining,
                             const std::optional<progress_stats>& stats);

}  // namespace zelvar::pack
