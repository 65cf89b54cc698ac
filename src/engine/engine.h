#pragma once
// The engine runs one conversion job from its description to the written
// output: set-up, loading and styling every input, box preparation, layout
// passes, and the write. Each job has its own engine (loader, options and
// font context); the font context is released with `free_engine`.
//
// A job goes: parallel downloads on, loaded, prepared, converted, the
// parallel part of the loader released, written, result. Any exception of
// the first four steps, and separately of the write, is caught, logged at
// level abort and makes the job errored; the canonical-value table of the
// job's thread is emptied at the end on every path.
//
// The layout stages that are still to come (the paginator, page painting,
// the script host) are reached through `job_stages`, a table filled once
// at start-up; a slot left empty makes a job that needs it fail with
// "<stage> is not built yet" and write nothing. Tests put doubles in.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "base/thread_pool.h"
#include "css/styledom/hostjs.h"
#include "css/syntax/color.h"
#include "engine/engine_options.h"
#include "fonts/font_context.h"
#include "image/images.h"
#include "job/job.h"
#include "log/log.h"
#include "pack/paginator/pack.h"
#include "prepack/doc_env.h"
#include "prepack/embedded.h"
#include "prepack/prepare.h"
#include "prepack/targets.h"
#include "resource/loader.h"
#include "writepdf/metadata.h"
#include "writepdf/writepdf.h"

namespace zelvar::css::parser {
struct env;  // the default faces' parsed sheet
}
namespace zelvar::pack {
struct margin_redos;  // the paginator's records of how margin boxes were made
}

namespace zelvar::engine {

struct engine {
  resource::loader::loader loader;
  zelvar::engine::engine_options engine_options;
  fonts::fonts fonts;
};

enum class job_result { job_done, job_errored };

// The documents prepared once more, as the first preparation made them,
// for a layout pass after the first: the first pass lets go of each part
// of its documents once it is laid out.
using document_preparer = std::function<std::pair<prepack::pack_documents, images::images>(images::images)>;

// The hand-over from loading to conversion.
struct pack_inputs_etc {
  prepack::pack_documents documents;
  metadata::metadata metadata;  // of the first document
  html_options::html_options html_options;
  metadata::pdf_options pdf_options;
  dom::doc_style_info doc_style_info;
  css::color::colors color_rules;
  hostjs::opt_host_js host_js;
  doc_env::doc_env target_docs;
  images::images image_cache;
  // Empty: the documents are kept whole for every pass.
  document_preparer prepare_again;
};

// The hand-over from conversion to writing.
struct write_outputs_info {
  css::color::colors color_rules;
  images::images image_cache;
  writepdf::pdf_document document;
  metadata::identify_pdf_profile identify = metadata::identify_pdf_profile::may_identify_pdf_profile;
};

// ---- The stages a job reaches through the table ----

// What one layout pass is given.
struct pass_input {
  const log::log& g;
  const resource::loader::loader& loader;
  const fonts::fonts& fonts;
  const metadata::pdf_options& pdf_options;
  // The pass's own: the paginator may free each part once it is laid out.
  prepack::pack_documents documents;
  const doc_env::doc_env& target_docs;
  const prepack::targets::target_page_nums& target_pages;
  const std::vector<std::int64_t>& page_totals;  // one count per document
  images::images image_cache;
};

// What one layout pass yields.
struct pass_result {
  std::vector<pack::annotated_packed_page> pages;  // of all documents, in order
  prepack::targets::target_page_nums target_pages;
  // Whether content showed the page totals: content other than the margin
  // boxes' own (the body, floats, footnotes, page labels), and the margin
  // boxes' content, which nothing else on the page depends on.
  bool used_page_totals = false;
  bool margin_boxes_used_page_totals = false;
  std::shared_ptr<const pack::margin_redos> redos;  // what remaking the margin boxes needs
  std::vector<std::int64_t> page_totals;
  std::vector<std::int64_t> tooltip_totals;  // per page: the total its tooltips show
  // The targets whose page some content showed; only their moves repeat layout.
  std::vector<prepack::targets::target_name> targets_that_matter;
  // Those whose footnote number some content showed: a number that moves
  // repeats layout too.
  std::vector<prepack::targets::target_name> footnote_targets;
  links::bookmarks bookmarks;
  pack::page_labels page_labels;
  pack::destinations destinations;
  images::images image_cache;
};

// The script host as layout sees it: a post-layout function to run, the
// page count and the "complete" event.
class script_host {
 public:
  virtual ~script_host() = default;
  // Takes the registered post-layout function out of its cell and runs it
  // on the laid-out pages; no when none was registered.
  virtual bool run_post_layout_func(std::int64_t page_count) = 0;
  // Sets the page count and fires "complete" at the script object.
  virtual void complete(std::int64_t page_count) = 0;
};

struct stages {
  // The paginator: one layout pass over all prepared documents.
  std::function<pass_result(pass_input)> pack_docs;
  // The pass's margin boxes made again for its new page totals, when only
  // they showed the totals: yes when every page was refreshed (the pass
  // then holds the pages a full pass with those totals would give), no when
  // the pass is left as it was and must be laid out again. Empty: always
  // lay out again.
  std::function<bool(pass_result& pass, const std::vector<std::int64_t>& totals_before)> refresh_margin_boxes;
  // Page painting and the PDF resources, one painter per written document.
  std::function<std::unique_ptr<writepdf::page_painter>(const fonts::fonts&)> page_painter;
  // The live script host of a job whose scripts stay in use; null otherwise.
  std::function<std::shared_ptr<script_host>(const hostjs::opt_host_js&)> script_host_of;
};

const stages& job_stages();
// The built paginator in the form of the table's slots.
pass_result paginate(pass_input in);
bool refresh_margin_boxes(pass_result& pass, const std::vector<std::int64_t>& totals_before);
// Replaces the table (start-up, and tests with doubles); returns the old one.
stages set_job_stages(stages s);

// ---- Set-up and the frame of a job ----

// Process-wide settings before a job: large pages for the heap, the CSS
// pixel resolution and the DTD catalog ("unable to load DTD catalog" is
// only a warning).
void global_setup(const log::log& g, const engine_options& options);

// Starts reading the host's font configuration ahead, when the options use
// installed fonts, for get_system_fonts to take: the rest of start-up runs
// meanwhile.
void prefetch_system_fonts(const engine_options& options);
// Nothing when installed fonts are not used; "could not access system fonts"
// when they cannot be enumerated.
result<std::optional<font_system::font_system>> get_system_fonts(const log::log& g,
                                                                      const engine_options& options);

// The default faces are parsed here unless the caller parsed them already
// (fonts::parse_default_font_faces).
result<engine> new_engine(const log::log& g, const resource::loader::loader& loader, const engine_options& options,
                          const std::optional<font_system::font_system>& system_fonts);
result<engine> new_engine(const log::log& g, const resource::loader::loader& loader, const engine_options& options,
                          const std::optional<font_system::font_system>& system_fonts,
                          const css::parser::env& default_faces);
void free_engine(engine& e);

// What becomes of a job's results (its pages, boxes and drawings) once its
// output is written. An engine that runs more jobs frees them. A process
// that ends with the job keeps them (never destroyed, still reachable), and
// the system takes the whole heap back at once: freeing a book one record at
// a time costs tens of millions of instructions just before that.
enum class job_results { freed, kept_until_exit };

job_result run_job(const log::log& g, engine& e, thread_pool::thread_pool& pool, const job::job& j,
                   job_results after = job_results::freed);

// The loader to use while the job loads: parallel on the pool when the
// loader is set for parallel downloads.
resource::loader::loader enable_parallel_downloads(const log::log& g, thread_pool::thread_pool& pool,
                                                   const resource::loader::loader& loader);

// Yes when the output was written. A file appears only when the whole PDF
// was written; otherwise an earlier file at the path stays as it was.
bool write_outputs(const log::log& g, const resource::loader::loader& loader, const fonts::fonts& fonts,
                   thread_pool::thread_pool& pool, const write_outputs_info& info, const job::job& j);

// ---- Loading and preparing ----

std::optional<pack_inputs_etc> load_and_prepare(const log::log& g, const resource::loader::loader& loader,
                                                const fonts::fonts& fonts, const job::job& j);

// Loads, parses and styles one input; nothing when it cannot be loaded
// ("could not load input file" with its display name is logged).
std::optional<styledom::styled_doc> process_document(const log::log& g, const resource::loader::loader& loader,
                                                     const fonts::fonts& fonts, const metadata::metadata& metadata,
                                                     const metadata::pdf_options& pdf_options,
                                                     const job::input_doc& input);

// The parser an input without a given doctype takes: by the local file's
// extension, else by its content; by the served type for other locators.
doctype::doctype sniff_doctype(const log::log& g, const resource::loader::loader& loader,
                               const std::optional<resource::locator::locator>& loc);

// All bytes of a stream up to its end.
bytes::bytes read_stdin(std::FILE* in);

css::color::colors merge_color_rules(const std::vector<styledom::styled_doc>& docs);

// The hooks box preparation calls for content another stage draws; an
// iframe's document is loaded and styled like an input with the default
// options, under the job's metadata and PDF options.
prepack::thing::embed_hooks iframe_hooks(const metadata::metadata& metadata, const metadata::pdf_options& pdf_options);

// ---- Layout passes and the writer's input ----

// Cross-reference passes of one layout stop after this many.
inline constexpr int max_reference_passes = 10;

write_outputs_info convert(const log::log& g, const resource::loader::loader& loader, const fonts::fonts& fonts,
                           pack_inputs_etc inputs);

struct layout {
  pass_result pass;
  std::vector<writepdf::page_with_annots> pages;
};
// Lays out all documents, again while page totals, the pages of targets
// that matter or the footnote numbers shown of them still move, at most
// `max_reference_passes` times. Where the documents are prepared anew
// (`again`), passes that go round stop sooner, at the first pass that
// repeats the one at the bound. When the totals moved and
// only margin boxes showed them, the pages are kept and only their margin
// boxes are made again (the table's `refresh_margin_boxes`), which is not
// a layout pass. With `again` the first pass takes the documents and a
// later pass has them prepared anew, so that what a pass has laid out is
// not held to its end; without it every pass reads the same documents.
layout layout_documents(const log::log& g, const resource::loader::loader& loader, const fonts::fonts& fonts,
                        const metadata::pdf_options& pdf_options, prepack::pack_documents documents,
                        const doc_env::doc_env& target_docs, images::images image_cache,
                        const document_preparer& again = {});

// Whether a pass must be repeated: the page totals moved while content
// (margin boxes included) used them, or a target that matters is new or on
// another page, or a footnote number shown of one changed.
bool references_moved(const prepack::targets::target_page_nums& before, const std::vector<std::int64_t>& totals_before,
                      const pass_result& after);
// Whether what moved needs the body laid out again: a target that matters
// moved, or the totals moved while content other than the margin boxes'
// used them. Otherwise only margin-box text changed.
bool body_references_moved(const prepack::targets::target_page_nums& before,
                           const std::vector<std::int64_t>& totals_before, const pass_result& after);

}  // namespace zelvar::engine
