// The document body: everything between the file header and the
// cross-reference data. Numbers are reserved first so that the catalog can be
// written early with references to objects that follow.
#include "image/icc_files.h"
#include "pdf/outlines.h"
#include "writepdf/color_separations.h"
#include "writepdf/profile_colors.h"
#include "writepdf/attachments.h"
#include "writepdf/dests.h"
#include "writepdf/info.h"
#include "writepdf/labels.h"
#include "writepdf/name_number_tree.h"
#include "writepdf/outline_items.h"
#include "writepdf/pdf_scripts.h"
#include "writepdf/util.h"
#include "writepdf/viewer_prefs.h"
#include "writepdf/writepdf.h"
#include "writepdf/xmp.h"

namespace zelvar::writepdf {

// Runs in three stages: collect the catalog's entries and write it, set up colours, then write the
// promised objects, the pages and the closing metadata. Every optional ref reserved for the
// catalog is tested again further down to write its object, so a new catalog entry needs both
// halves. The by-value flag can be downgraded on the way, and what is left of it reaches the XMP
// and the info dictionary at the end.
body_result write_document_body(const write_context& ctx, const pdf_document& doc,
                                 const metadata::pdf_options& options, const metadata::metadata& meta,
                                 const isodate::date& conversion_time, metadata::identify_pdf_profile flag,
                                 const std::optional<output_intent::chosen_output_intent>& intent,
                                 colorspace::colorspace_map& colorspaces, raster_threads::workers* workers,
                                 pdf::pdf_writer& w) {
  const log::log& g = *ctx.log;
  const auto& profile = options.pdf_profile;
  body_result out;

  const pack::page_labels label_ranges = labels::collapse_page_labels(doc.page_labels);

  const pdf::ref catalog = pdf::new_ref(w);
  const pdf::ref page_root = pdf::new_ref(w);
  page_lookup::pages_lookup pages;
  pages.reserve(doc.pages_with_annots.size());
  std::vector<pdf::ref> page_refs;
  page_refs.reserve(doc.pages_with_annots.size());
  // Two lists in the same page order: pages pairs each ref with its page for destinations,
  // outlines and page writing, while page_refs holds the bare refs for the viewer entries and
  // Kids.
  for (const auto& [r, p] : util::assign_page_refs(w, doc.pages_with_annots)) {
    pages.push_back({r, p});
    page_refs.push_back(r);
  }

  pdf::dict view_entries = viewer_prefs::catalog_view_entries(options, page_refs);
  // The names go inline into the catalog below; the objects are kept back and written after the
  // colour set-up.
  dests::named_dests named = dests::write_named_dests(pages, doc.destinations, w);

  attachments::written_attachments attached =
      attachments::write_attachments(g, *ctx.loader, conversion_time, options.attach, w);
  // Reserved only when something was attached, so this one optional decides both the Names entry
  // and the object written later.
  std::optional<pdf::ref> embedded_files;
  if (!attached.filespecs.empty()) embedded_files = pdf::new_ref(w);

  std::optional<std::pair<pdf::ref, pdf::ref>> document_script;  // action, name tree
  std::optional<std::string> script_text;
  if (options.pdf_script) {
    script_text = pdf_scripts::load_pdf_script(g, *ctx.loader, *options.pdf_script);
    // A script that could not be loaded leaves document_script empty, and the catalog then gets no
    // JavaScript entry. Where document_script is set, script_text is set too, which the
    // dereference further down relies on.
    if (script_text) {
      const pdf::ref action = pdf::new_ref(w);
      document_script = {action, pdf::new_ref(w)};
    }
  }
  std::vector<pdf_scripts::event_entry> events;
  // The loop order fixes the order of the entries in events. The catalog's AA dictionary takes the
  // key and ref of each, and write_actions later gets the same list.
  for (auto e : {metadata::pdf_event::will_close, metadata::pdf_event::will_save, metadata::pdf_event::did_save,
                 metadata::pdf_event::will_print, metadata::pdf_event::did_print})
    if (!options.pdf_event_scripts.empty())
      pdf_scripts::event_script_action(g, *ctx.loader, options.pdf_event_scripts, e, events, w);

  pdf::dict cat{{pdf::name{"Type"}, pdf::name_obj("Catalog")}, {pdf::name{"Pages"}, page_root}};
  // This entry depends on the writer alone, not on whether there are attachments.
  if (pdf::allows_associated_files(w)) cat.emplace_back(pdf::name{"AF"}, util::ref_array(attached.filespecs));
  pdf::dict names;
  if (!named.names.empty()) names.emplace_back(pdf::name{"Dests"}, pdf::dict{{pdf::name{"Names"}, named.names}});
  if (embedded_files) names.emplace_back(pdf::name{"EmbeddedFiles"}, *embedded_files);
  if (document_script) names.emplace_back(pdf::name{"JavaScript"}, document_script->second);
  // Names is left out altogether when there are no destinations, attachments or script.
  if (!names.empty()) cat.emplace_back(pdf::name{"Names"}, std::move(names));
  if (labels::needs_page_labels(label_ranges))
    cat.emplace_back(pdf::name{"PageLabels"},
                     pdf::dict{{pdf::name{"Nums"}, labels::page_label_nums(g, label_ranges)}});
  for (auto& e : view_entries) cat.push_back(std::move(e));

  // The items are built this early because the catalog must know whether there are any; the tree
  // itself is written later under outline_root.
  const std::vector<pdf::outlines::outline> outline = outline_items::outline_items(profile, pages, doc.bookmarks);
  std::optional<pdf::ref> outline_root;
  if (!outline.empty()) {
    outline_root = pdf::new_ref(w);
    cat.emplace_back(pdf::name{"Outlines"}, *outline_root);
  }
  if (options.pdf_lang)
    cat.emplace_back(pdf::name{"Lang"}, pdf::text_string(language_tag::to_string(*options.pdf_lang)));
  std::optional<pdf::ref> metadata_ref;
  // A PDF profile forces the metadata stream even when the options ask for no XMP. Only the ref is
  // fixed here, since the content depends on the final flag.
  if (profile || !std::holds_alternative<metadata::no_pdf_xmp>(options.pdf_xmp)) {
    metadata_ref = pdf::new_ref(w);
    cat.emplace_back(pdf::name{"Metadata"}, *metadata_ref);
  }
  std::optional<pdf::ref> intent_ref;
  if (intent) {
    intent_ref = pdf::new_ref(w);
    cat.emplace_back(pdf::name{"OutputIntents"}, pdf::array{*intent_ref});
  }
  if (!events.empty()) {
    pdf::dict aa;
    for (const auto& [key, action] : events) aa.emplace_back(pdf::name{key}, action.first);
    cat.emplace_back(pdf::name{"AA"}, std::move(aa));
  }
  // The dictionary is moved out here, so every catalog entry has to be added above this line.
  pdf::write_root_object(w, catalog, std::move(cat));
  // The colour set-up comes before any content: the output intent, the
  // conversion destination, the device-colour policy, the spot colours.
  std::optional<output_intent::output_intent_in_pdf> written_intent;
  // Fills the ref already named in OutputIntents. The result steers both the conversion target and
  // the device-colour policy, so it has to come before them.
  if (intent) written_intent = output_intent::write_output_intent(*intent_ref, *intent, colorspaces, w);
  // With an output intent, the cache starts out holding the intent's profile, already loaded,
  // under its own locator. The CMYK fallback is the one from the options if given, else the
  // loader's file.
  const icc_cache::icc_cache icc = icc_cache::init_icc_cache(
      intent ? std::optional(intent->info.icc_locator) : std::nullopt,
      intent ? std::optional(icc_cache::loaded_icc_profile{intent->info.icc_locator, intent->info.bytes,
                                                           intent->info.profile})
             : std::nullopt,
      options.fallback_cmyk_profile.value_or(icc_files::fallback_cmyk_profile_file(*ctx.loader)));
  const std::optional<colorconv::colorconv> conversion = profile_colors::choose_conversion_target(
      g, *ctx.loader, icc, options.color_conversion, written_intent, colorspaces, w);
  const device_colors::device_colors device =
      device_colors::choose_device_colors(*ctx.loader, options, profile, written_intent);
  // The context holds references to these locals and is used for this call alone. The Separation
  // refs must be in colorspaces before page content looks them up.
  color_separations::write_separation_colorspaces({g, *ctx.loader, device, icc, conversion, options.color_conversion},
                                                  doc.color_rules, colorspaces, w);
  // PDF/X-1a allows no colour but CMYK: without a converter to its output
  // intent, the file cannot claim it.
  const bool pdfx_1a = profile && pdf::profile::is_pdfx_1a(*profile);
  // Writing goes on after this; the file merely stops identifying itself as conforming.
  if (pdfx_1a && !conversion) {
    log::note_failure(g, log::fail_type::pdf_profile_error_fail);
    flag = metadata::identify_pdf_profile::no_identify_pdf_profile;
  }

  for (const auto& entry : named.objects) util::write_ref_object(w, entry);
  // The callback must write through the writer it is handed, ww, since the objects may be going
  // into an object stream.
  if (outline_root)
    util::with_object_stream(options.object_streams, options.compress, w,
                             [&](pdf::pdf_writer& ww) { pdf::outlines::write_outlines(ww, *outline_root, outline); });
  if (embedded_files) pdf::write_object(w, *embedded_files, pdf::dict{{pdf::name{"Names"}, attached.names}});
  if (document_script) {
    pdf::write_object(w, document_script->first, pdf_scripts::javascript_action(*script_text));
    // A name tree with a single pair: the key "0" and the action's ref.
    pdf::write_object(w, document_script->second,
                      pdf::dict{{pdf::name{"Names"}, pdf::array{pdf::text_string("0"), document_script->first}}});
  }
  pdf_scripts::write_actions(events, w);

  // The page tree is flat: three pages give three Kids and a Count of 3, with no intermediate
  // nodes. The pages get this same ref as their parent through info.
  pdf::write_object(w, page_root,
                    pdf::dict{{pdf::name{"Type"}, pdf::name_obj("Pages")},
                              {pdf::name{"Kids"}, util::ref_array(page_refs)},
                              {pdf::name{"Count"}, pdf::int_obj(static_cast<std::int64_t>(page_refs.size()))}});

  // The struct mostly points at locals and arguments of this function, so it must not be kept
  // beyond this call.
  write_page_info info;
  info.ctx = &ctx;
  info.parent = page_root;
  info.profile = profile;
  info.compress = options.compress;
  info.object_streams = options.object_streams;
  info.pages = &pages;
  info.colorspaces = &colorspaces;
  info.device_colors = &device;
  info.icc = &icc;
  info.workers = workers;
  info.options = &options;
  info.conversion = &conversion;
  info.color_rules = &doc.color_rules;
  page_state state;
  const bool pages_ok = write_pages(info, 1, state, w);
  // Moved out before the check below, so the caller receives the tasks even when the pages failed.
  out.raster_tasks = std::move(state.raster_tasks);
  // On this path no resources, metadata, info or encryption dictionary are written, and ok is not
  // set to true.
  if (!pages_ok) return out;

  ctx.painter->write_page_resources(info, w);
  // Nor when some colour kept its own space because it could not be
  // converted.
  if (pdfx_1a && ctx.painter->unconverted_colors()) {
    log::note_failure(g, log::fail_type::pdf_profile_error_fail);
    flag = metadata::identify_pdf_profile::no_identify_pdf_profile;
  }
  // One warning for the whole document, however many images were affected. Testing w.profile also
  // guards the dereference in the message. The flag is left as it is.
  if (w.stripped_image_transparency && w.profile) {
    log::warning(g, log::internal{},
                 "stripped image transparency to comply with " +
                     pdf::profile::profile_name(pdf::profile::pdf_profile_name_alt::only_pdfa, *w.profile));
    log::note_failure(g, log::fail_type::stripped_transparency_fail);
  }
  // This is the last step that can change the flag, so it has to precede the XMP and info
  // dictionary, which must make the same claim.
  flag = report_implementation_limit(g, w, flag);
  if (metadata_ref)
    xmp::write_metadata_stream(w, xmp::document_xmp(g, *ctx.loader, options, meta, flag), *metadata_ref);
  pdf::write_info_object(w, info::make_info_dict(metadata::producer_text(options.producer), options, meta, flag));
  pdf::write_encrypt_dict(w);
  out.ok = true;
  return out;
}

}  // namespace zelvar::writepdf
