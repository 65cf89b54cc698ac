// The second half of a job: the prepared documents are laid out into pages,
// again while page totals or the pages of targets that content shows are
// still moving; post-layout script passes restyle, prepare and lay out
// again; then everything the writer needs is gathered.
#include <cstddef>
#include <string>
#include <utility>

#include "base/abort.h"
#include "base/stage_clock.h"
#include "css/styledom/styledom.h"
#include "engine/engine.h"
#include "pack/furniture/page_stuff.h"
#include "pdf/profile.h"

namespace zelvar::engine {

namespace loader = resource::loader;

namespace {

// Page furniture finishes each page's annotations: links whose target did
// not resolve, or that run a named action the profile refuses, are dropped;
// tooltips are evaluated (without the page's named strings, which the pass
// does not hand back) with the total of their page's own "pages" group, and
// the writer says they are not built yet.
std::vector<writepdf::page_with_annots> resolve_pages(const loader::loader& l, const doc_env::doc_env& docs,
                                                      const metadata::pdf_options& options, pass_result& pass) {
  const std::optional<pdf::profile::pdf_profile>& profile = options.pdf_profile;
  const auto allow = [&profile](const std::string& action) {
    return !profile || pdf::profile::named_action_allowed(*profile, action);
  };
  const prepack::page_values no_values;
  std::vector<writepdf::page_with_annots> pages;
  pages.reserve(pass.pages.size());
  // The pass's pages become the writer's: each page's unfinished
  // annotations go as soon as its finished ones are made, so the two sets
  // are never held whole side by side.
  for (std::size_t i = 0; i < pass.pages.size(); ++i) {
    auto& p = pass.pages[i];
    const prepack::generated::pages_total total = i < pass.tooltip_totals.size() ? pass.tooltip_totals[i] : 1;
    const pack::page_stuff::finish_env env{l, docs, no_values, pass.target_pages, total, allow};
    pages.emplace_back(std::move(p.page), pack::page_stuff::finish_page_annots(env, p.annots));
    p.annots = {};
  }
  pass.pages.clear();
  pass.pages.shrink_to_fit();
  return pages;
}

// The final layout: its pages as the writer takes them, and nothing that
// only another pass or a margin-box refresh would read.
layout final_layout(const loader::loader& l, const doc_env::doc_env& docs, const metadata::pdf_options& options,
                    pass_result pass) {
  pass.redos.reset();
  auto pages = resolve_pages(l, docs, options, pass);
  return layout{std::move(pass), std::move(pages)};
}

// The documents with their trees, page rules, canvas styles and static
// flows, but none of their laid-out content.
prepack::pack_documents without_content(const prepack::pack_documents& docs) {
  prepack::pack_documents out;
  out.reserve(docs.size());
  for (const auto& d : docs)
    out.push_back(prepack::pack_document{d.pack_doc, d.pack_doc_pages, {}, d.doc_style, d.static_flows});
  return out;
}

// Until the structure tree is built, tagged output is written untagged, and
// a profile that needs tags is not claimed.
metadata::identify_pdf_profile settle_tagging(const log::log& g, const metadata::pdf_options& options) {
  if (!metadata::tagged_pdf_version(options)) return metadata::identify_pdf_profile::may_identify_pdf_profile;
  log::warning(g, log::internal{}, "tagged PDF is not built yet: writing an untagged PDF");
  log::note_failure(g, log::fail_type::pdf_tag_error_fail);
  if (options.pdf_profile && pdf::profile::requires_tagging(*options.pdf_profile)) {
    log::error(g, log::internal{},
               "not identifying as " +
                   pdf::profile::profile_name(pdf::profile::pdf_profile_name_alt::full, *options.pdf_profile) +
                   " due to problems in structure tree");
    log::note_failure(g, log::fail_type::pdf_profile_error_fail);
    return metadata::identify_pdf_profile::no_identify_pdf_profile;
  }
  return metadata::identify_pdf_profile::may_identify_pdf_profile;
}

// Post-layout passes: while the scripts' post-layout function changes a
// document, restyle, prepare and lay out again, up to `max_passes`.
void repeat_layout(const log::log& g, const loader::loader& l, const fonts::fonts& fonts, pack_inputs_etc& inputs,
                   layout& current, script_host& host) {
  const std::optional<int> max_passes = inputs.doc_style_info.maybe_max_passes;
  int pass = 1;
  while (host.run_post_layout_func(static_cast<std::int64_t>(current.pages.size()))) {
    bool changed = false;
    for (const auto& d : inputs.documents) changed = changed || dom::is_changed(d.pack_doc);
    if (!changed) {
      log::debug(g, "document unchanged; not repeating layout");
      return;
    }
    if (max_passes && pass >= *max_passes) {
      log::warning(g, log::internal{},
                   "maximum number of layout passes reached (" + std::to_string(*max_passes) + ")");
      return;
    }
    ++pass;
    log::status(g, "Repeating layout (pass " + std::to_string(pass) + ")...");
    fonts::font_request::reset_font_faces(fonts);
    std::vector<std::pair<dom::document_ref, css::page::pages>> trees;
    for (const auto& d : inputs.documents) {
      const stage_clock::scope timed(stage_clock::stage::styling, true);
      dom::clear_changed(d.pack_doc);
      auto restyled = styledom::restyle_document(g, l, {}, d.pack_doc);
      fonts::font_request::add_font_face_rules(fonts, restyled.fonts);
      trees.emplace_back(d.pack_doc, std::move(restyled.pages));
    }
    prepack::thing::embed_hooks hooks = iframe_hooks(inputs.metadata, inputs.pdf_options);
    prepack::prepare_env env{g, l, fonts};
    env.html = inputs.html_options;
    env.pdf_options = &inputs.pdf_options;
    env.host = inputs.host_js;
    env.hooks = &hooks;
    std::pair<prepack::pack_documents, images::images> again;
    {
      const stage_clock::scope timed(stage_clock::stage::preparation, true);
      again = prepack::prepare_documents_again(env, inputs.target_docs, trees, std::move(current.pass.image_cache));
    }
    inputs.documents = std::move(again.first);
    current = layout_documents(g, l, fonts, inputs.pdf_options, inputs.documents, inputs.target_docs,
                               std::move(again.second));
  }
}

}  // namespace

namespace {

bool targets_moved(const prepack::targets::target_page_nums& before, const pass_result& after) {
  for (const auto& name : after.targets_that_matter) {
    const auto now = after.target_pages.tpn.find(name);
    if (now == after.target_pages.tpn.end()) continue;
    const auto then = before.tpn.find(name);
    if (then == before.tpn.end() || then->second.page_num != now->second.page_num) return true;
  }
  return prepack::targets::footnote_values_changed(after.footnote_targets, before, after.target_pages);
}

// What a pass hands the next: the table of target pages and the page
// totals it ended with.
struct pass_end {
  prepack::targets::target_page_nums targets;
  std::vector<std::int64_t> totals;
};

// A pass over documents prepared anew depends on the passes before it
// only through the table and the totals the last one ended with.
// (Documents laid out again as they are also keep, on note calls'
// elements, the numbers the last pass's walks gave them, which a reference
// reads where its call was not recorded.) A pass that ends as an earlier
// one did is therefore followed by the very passes that followed that one,
// round and round, and layout never settles; from then on every pass
// repeats one a whole number of rounds back, among them the pass at the
// bound. Returns the length of the round when this pass ends as an earlier
// one did and lies a whole number of rounds before the bound, so that it
// writes what the pass at the bound would; otherwise nothing.
std::optional<int> round_to_the_bound(const std::vector<pass_end>& ended, const pass_result& result, int pass) {
  for (std::size_t i = ended.size(); i-- > 0;) {
    if (ended[i].targets != result.target_pages || ended[i].totals != result.page_totals) continue;
    const int round = pass - static_cast<int>(i + 1);
    if ((max_reference_passes - pass) % round == 0) return round;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

bool references_moved(const prepack::targets::target_page_nums& before, const std::vector<std::int64_t>& totals_before,
                      const pass_result& after) {
  if ((after.used_page_totals || after.margin_boxes_used_page_totals) && after.page_totals != totals_before)
    return true;
  return targets_moved(before, after);
}

bool body_references_moved(const prepack::targets::target_page_nums& before,
                           const std::vector<std::int64_t>& totals_before, const pass_result& after) {
  if (after.used_page_totals && after.page_totals != totals_before) return true;
  return targets_moved(before, after);
}

layout layout_documents(const log::log& g, const loader::loader& l, const fonts::fonts& fonts,
                        const metadata::pdf_options& pdf_options, prepack::pack_documents documents,
                        const doc_env::doc_env& target_docs, images::images image_cache,
                        const document_preparer& again) {
  const auto pack_docs = job_stages().pack_docs;
  if (!pack_docs) abort::abort("pagination is not built yet");
  const auto refresh = job_stages().refresh_margin_boxes;
  const stage_clock::scope timed(stage_clock::stage::layout, true);
  prepack::targets::target_page_nums targets = prepack::targets::empty_target_page_nums();
  std::vector<std::int64_t> totals{1};
  std::vector<pass_end> ended;  // by the passes so far, in order, when prepared anew
  for (int pass = 1;; ++pass) {
    // Most documents settle in one pass: that pass owns the prepared
    // documents, and a later one, which few documents need, pays for
    // preparing them again rather than every document holding all of them
    // until layout ends.
    prepack::pack_documents pass_documents;
    if (!again) {
      pass_documents = documents;
    } else if (pass == 1) {
      pass_documents = std::move(documents);
    } else {
      auto prepared = again(std::move(image_cache));
      pass_documents = std::move(prepared.first);
      image_cache = std::move(prepared.second);
    }
    log::debug(g, "pack");
    pass_result result = pack_docs(pass_input{g, l, fonts, pdf_options, std::move(pass_documents), target_docs, targets,
                                              totals, std::move(image_cache)});
    const bool moved = references_moved(targets, totals, result);
    const bool margin_only = moved && refresh && !body_references_moved(targets, totals, result);
    // A pass whose margin boxes alone are made again settles as it is.
    const std::optional<int> round =
        again && moved && !margin_only ? round_to_the_bound(ended, result, pass) : std::nullopt;
    if (moved && pass < max_reference_passes && !round) {
      log::status(g, "Resolving cross-references...");
      // Margin boxes sit in the page margins, whose sizes come from the page
      // style and not from their content: new totals shown only there leave
      // every page's body as it is, so the pass is kept and only its margin
      // boxes are made again. That settles the pass: the body, and with it
      // the totals and the targets' pages, would come out the same.
      // The pass's shaped words are all placed; what the memo still holds
      // beyond them would sit beside the pages while their margin boxes
      // are made again, and a refresh shapes only a few short texts. A run
      // without a font state (a stand-in paginator's) keeps no memo.
      if (margin_only && fonts.state) fonts::clear_text_cache(fonts);
      if (margin_only && refresh(result, totals)) {
        log::debug(g, "page totals shown only in margin boxes: margin boxes made again");
        return final_layout(l, target_docs, pdf_options, std::move(result));
      }
      targets = std::move(result.target_pages);
      totals = std::move(result.page_totals);
      image_cache = std::move(result.image_cache);
      if (again) ended.push_back(pass_end{targets, totals});
      continue;
    }
    // Content whose page numbers never settle would lay out for ever; the
    // last layout is what is written.
    if (round)
      log::warning(g, log::internal{},
                   "cross-references did not settle: layout repeats itself every " + std::to_string(*round) +
                       " passes");
    else if (moved)
      log::warning(g, log::internal{},
                   "cross-references did not settle after " + std::to_string(max_reference_passes) + " passes");
    return final_layout(l, target_docs, pdf_options, std::move(result));
  }
}

write_outputs_info convert(const log::log& g, const loader::loader& l, const fonts::fonts& fonts,
                           pack_inputs_etc inputs) {
  fonts::set_artificial_fonts(fonts, inputs.pdf_options.artificial_fonts);
  log::status(g, "Converting document...");
  for (const auto& d : inputs.documents) dom::clear_changed(d.pack_doc);
  // Layout takes the prepared content; what comes after it reads only the
  // documents' trees and page rules.
  prepack::pack_documents trees = without_content(inputs.documents);
  layout current = layout_documents(g, l, fonts, inputs.pdf_options, std::move(inputs.documents), inputs.target_docs,
                                    std::move(inputs.image_cache), inputs.prepare_again);
  inputs.documents = std::move(trees);
  inputs.prepare_again = {};
  const auto& host_of = job_stages().script_host_of;
  const std::shared_ptr<script_host> host = host_of ? host_of(inputs.host_js) : nullptr;
  if (host) repeat_layout(g, l, fonts, inputs, current, *host);
  fonts::clear_text_cache(fonts);
  const metadata::identify_pdf_profile identify = settle_tagging(g, inputs.pdf_options);
  if (host) host->complete(static_cast<std::int64_t>(current.pages.size()));

  write_outputs_info out;
  out.color_rules = inputs.color_rules;
  out.image_cache = std::move(current.pass.image_cache);
  out.document.metadata = std::move(inputs.metadata);
  out.document.pdf_options = std::move(inputs.pdf_options);
  out.document.bookmarks = std::move(current.pass.bookmarks);
  out.document.page_labels = std::move(current.pass.page_labels);
  out.document.pages_with_annots = std::move(current.pages);
  out.document.destinations = std::move(current.pass.destinations);
  out.document.color_rules = std::move(inputs.color_rules);
  out.identify = identify;
  return out;
}

}  // namespace zelvar::engine
