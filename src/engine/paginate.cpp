// The paginator as the engine's layout stage: one pass over all prepared
// documents, its results put in the form the cross-reference loop compares
// and the writer takes.
#include <utility>

#include "engine/engine.h"
#include "pack/pagination/pack_docs.h"
#include "pack/pagination/pack_page.h"
#include "prepack/bookmarks.h"
#include "prepack/generated.h"

namespace zelvar::engine {

pass_result paginate(pass_input in) {
  std::optional<std::int64_t> tagged;
  if (const auto v = metadata::tagged_pdf_version(in.pdf_options)) tagged = static_cast<std::int64_t>(*v);
  // Scripts are not run yet, so layout has no script host to call.
  const pack::pack_docs_env env{in.g,    in.loader, in.fonts, hostjs::host_js_disabled{}, in.pdf_options.pdf_profile,
                                tagged, in.target_docs};
  pack::pack_docs_result r =
      pack::pack_docs(env, in.target_pages, in.page_totals, std::move(in.documents), std::move(in.image_cache));

  pass_result out;
  out.pages = std::move(r.pages);
  out.used_page_totals = r.link_to_pages_counter;
  out.margin_boxes_used_page_totals = r.margin_boxes_link_to_pages_counter;
  out.redos = std::move(r.redos);
  out.page_totals = std::move(r.page_totals);
  out.tooltip_totals = std::move(r.tooltip_totals);
  for (const auto& c : r.link_to_page_context_counters) out.targets_that_matter.push_back(c.target_name);
  out.footnote_targets = r.link_to_footnote_counter;
  for (auto& t : r.link_to_footnote_counter) out.targets_that_matter.push_back(std::move(t));

  // Bookmark labels are evaluated once every page is known, against the
  // counters of the page their target landed on. They are read where the
  // pass keeps them: a copy of each held every label twice at the end of
  // layout, with every page still held.
  std::vector<const prepack::bookmarks::pre_bookmark*> newest_first;
  newest_first.reserve(r.pre_bookmarks.size());
  for (auto it = r.pre_bookmarks.rbegin(); it != r.pre_bookmarks.rend(); ++it) newest_first.push_back(it->ptr().get());
  const auto evaluate = [](const prepack::text_things& label, const prepack::bookmarks::label_page& p) {
    const prepack::page_values values;
    return prepack::generated::text_things_to_text(
        {p.documents, values, p.page_counters, p.target_pages, p.total_pages}, label);
  };
  out.bookmarks = prepack::bookmarks::make_bookmarks(in.loader, in.target_docs,
                                                     static_cast<std::int64_t>(out.pages.size()), r.target_page_nums,
                                                     newest_first, evaluate);
  out.target_pages = std::move(r.target_page_nums);
  out.page_labels = std::move(r.page_labels);
  out.destinations = std::move(r.destinations);
  out.image_cache = std::move(r.image_cache);
  return out;
}

bool refresh_margin_boxes(pass_result& pass, const std::vector<std::int64_t>& totals_before) {
  if (!pass.redos) return false;
  return pack::refresh_margin_boxes(pass.pages, *pass.redos, totals_before, pass.page_totals, pass.image_cache);
}

}  // namespace zelvar::engine
