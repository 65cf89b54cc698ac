// Loading and preparing a job's documents: every input is located, loaded,
// parsed with the parser its doctype calls for, made a document tree and
// styled, in input order; the first one that fails ends the loading. Then
// the styled documents are prepared for layout together.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <utility>

#include "base/abort.h"
#include "base/stage_clock.h"
#include "css/style/style.h"
#include "css/syntax/css.h"
#include "docload/gimmexml.h"
#include "engine/engine.h"
#include "pack/costs/typ_patch.h"
#include "resource/mime.h"
#include "resource/replay.h"
#include "xmlbind/sniff.h"

namespace zelvar::engine {

namespace loader = resource::loader;
namespace locator = resource::locator;

namespace {

std::string_view parser_name(doctype::doctype d) {
  switch (d) {
    case doctype::doctype::xml: return "XML";
    case doctype::doctype::html4: return "HTML4";
    case doctype::doctype::html5: return "HTML5";
  }
  return "HTML5";
}

// The extension of a path's last component, lower-cased; empty without one.
std::string lowered_extension(std::string_view path) {
  // Looking for the dot after the last slash keeps a dot in a directory name from counting:
  // /a.b/Book.XHTML gives xhtml, /a.b/book gives nothing. A leading dot starts a hidden name, so
  // .html has no extension either.
  const auto slash = path.rfind('/');
  const std::string_view leaf = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = leaf.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string ext(leaf.substr(dot + 1));
  // tolower is undefined for negative values, which a plain char can hold for non-ASCII bytes;
  // hence the unsigned char parameter.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

bool is_xml_category(const resource::resource_category& c) {
  return std::holds_alternative<resource::category::xhtml>(c) || std::holds_alternative<resource::category::xml>(c) ||
         std::holds_alternative<resource::category::svg>(c);
}

// A locator goes straight to the parser call that takes one; standard input is read here first and
// handed over as bytes. The result is empty when the parser gives no document, which
// process_document reports.
std::optional<xml::document> parse_input(const log::log& g, const loader::loader& l, doctype::doctype dt,
                                         const job::input_doc& input) {
  const auto& opts = input.input_options;
  const bool scripting = opts.doc_style_info.use_author_scripts;
  if (const auto* loc = std::get_if<locator::locator>(&input.input_src)) {
    switch (dt) {
      case doctype::doctype::xml: return gimmexml::parse_xml_locator(g, l, opts.input_base, *loc, opts.xml_options);
      case doctype::doctype::html4: return gimmexml::parse_html4_locator(g, l, *loc);
      case doctype::doctype::html5: return gimmexml::parse_html5_locator(g, l, *loc, scripting);
    }
  }
  const locator::locator& in = locator::stdin_locator();
  const auto& replay = loader::replay_options(l);
  // A capture holds no standard input to read again; checked before the
  // stream is read, so a replay never waits on a terminal for nothing.
  if (std::holds_alternative<resource::replay::replay_load>(replay))
    abort::abort("engine.process_document: Load: standard input cannot be replayed");
  const bytes::bytes data = read_stdin(stdin);
  std::optional<xml::document> parsed;
  switch (dt) {
    case doctype::doctype::xml:
      parsed = gimmexml::parse_xml_bytes(g, l, opts.input_base, in, data, opts.xml_options);
      break;
    case doctype::doctype::html4: parsed = gimmexml::parse_html4_bytes(g, l, in, data); break;
    case doctype::doctype::html5: parsed = gimmexml::parse_html5_bytes(&l, in, data, scripting); break;
  }
  // Saved whether or not the parse succeeded, and as the raw bytes read, since the stream cannot
  // be read a second time to make the capture.
  if (const auto* save = std::get_if<resource::replay::replay_save>(&replay))
    resource::replay::save_bytes(g, data, resource::replay::data_path(save->directory, in));
  return parsed;
}

std::vector<locator::locator> user_sheets(const dom::doc_style_info& info) {
  std::vector<locator::locator> sheets;
  for (const auto& s : info.user_style_sheets)
    if (s) sheets.push_back(*s);
  return sheets;
}

metadata::pdf_options with_pdf_direction(const prepack::pack_documents& docs, metadata::pdf_options options) {
  // The first document alone decides the direction. Without documents, or when the first has no
  // style, the result is left to right; front is reached only after the emptiness test.
  const bool rtl = !docs.empty() && docs.front().doc_style &&
                   css::style::direction(*docs.front().doc_style) == css::box::direction::rtl;
  options.pdf_direction = rtl ? metadata::pdf_direction::pdf_direction_rtl : metadata::pdf_direction::pdf_direction_ltr;
  return options;
}

// Preparing the documents again under the settings of their first
// preparation, from the trees and resolved page rules it left, gives the
// same documents. Its messages were all said the first time, so it says
// none; a fail-safe event it notes was noted then too.
document_preparer preparer(const log::log& g, const loader::loader& l, const fonts::fonts& fonts, const job::job& j,
                       const pack_inputs_etc& settings, const prepack::prepared& first) {
  log::log quiet = g;
  quiet.log_file = nullptr;
  quiet.log_stderr = log::no_stderr_log{};
  std::vector<std::pair<dom::document_ref, css::page::pages>> trees;
  for (const auto& d : first.documents) trees.emplace_back(d.pack_doc, d.pack_doc_pages);
  // Everything but fonts is captured by value, so the returned function may outlive settings and
  // first; fonts must outlive it.
  return [quiet, l, &fonts, metadata = j.metadata, job_pdf_options = j.pdf_options, html = settings.html_options,
          pdf_options = settings.pdf_options, host = settings.host_js, docs = first.docs,
          trees = std::move(trees)](images::images cache) {
    const prepack::thing::embed_hooks hooks = iframe_hooks(metadata, job_pdf_options);
    prepack::prepare_env env{quiet, l, fonts};
    env.html = html;
    env.pdf_options = &pdf_options;
    env.host = host;
    env.hooks = &hooks;
    // The captured docs and trees are not moved from, so the function can be called again and
    // again; the cache alone is handed on.
    return prepack::prepare_documents_again(env, docs, trees, std::move(cache));
  };
}

}  // namespace

// Reads to the end of the stream into a buffer that doubles when full. An input of 5000 bytes
// fills the first 4096, grows the buffer to 8192, adds 904, and the next read of 0 ends the loop;
// an empty stream gives empty bytes.
bytes::bytes read_stdin(std::FILE* in) {
  std::string data(4096, '\0');
  std::size_t used = 0;
  for (;;) {
    // Growing comes before the read: asking fread for 0 bytes returns 0, which the loop would take
    // for the end of input.
    if (used == data.size()) data.resize(data.size() * 2);
    const std::size_t n = std::fread(data.data() + used, 1, data.size() - used, in);
    used += n;
    if (n == 0) break;
  }
  data.resize(used);
  return bytes::from_string(data);
}

// Without a locator the answer is HTML5; a local file is judged by its extension and then by its
// content, and anything else is loaded to learn its type. A failed load or a missing type settles
// on HTML5 rather than ending the job.
doctype::doctype sniff_doctype(const log::log& g, const loader::loader& l,
                               const std::optional<locator::locator>& loc) {
  if (!loc) return doctype::doctype::html5;
  if (auto path = loader::local_path(l, *loc)) {
    if (auto category = resource::mime::format_from_extension(lowered_extension(path->text))) {
      if (is_xml_category(*category)) return doctype::doctype::xml;
      if (std::holds_alternative<resource::category::html>(*category)) return doctype::doctype::html5;
    }
    // Reached with no known extension, or with one that is neither XML nor HTML; the file itself
    // then decides.
    return libxml::sniff::sniff_file(path->text) ? doctype::doctype::xml : doctype::doctype::html5;
  }
  auto loaded = loader::load(g, l, loader::resource_description::document, *loc);
  if (!loader::is_ok(loaded)) return doctype::doctype::html5;
  // The stream the load opened closes when the resource is dropped here.
  const auto& type = std::get<0>(loaded).resource_type;
  if (!type || std::holds_alternative<resource::category::html>(type->category)) return doctype::doctype::html5;
  return doctype::doctype::xml;
}

// One input's path from locator to styled document, used for job inputs and, through iframe_hooks,
// for embedded ones. A parse failure is reported and gives nothing back, leaving the caller to
// decide whether to stop.
std::optional<styledom::styled_doc> process_document(const log::log& g, const loader::loader& l,
                                                     const fonts::fonts& fonts, const metadata::metadata& metadata,
                                                     const metadata::pdf_options& pdf_options,
                                                     const job::input_doc& input) {
  const auto& opts = input.input_options;
  const auto* loc = std::get_if<locator::locator>(&input.input_src);
  // Declared outside the block because the block's end closes the parsing time before the styling
  // time starts.
  dom::document_ref doc;
  {
    const stage_clock::scope timed(stage_clock::stage::parsing, true);
    const doctype::doctype dt =
        opts.input_doctype ? *opts.input_doctype
                           : sniff_doctype(g, l, loc ? std::optional<locator::locator>(*loc) : std::nullopt);
    const std::string name = locator::display_string(job::input_src_locator(input.input_src));
    log::info(g, "loading " + std::string(parser_name(dt)) + " input: " + name);
    auto parsed = parse_input(g, l, dt, input);
    if (!parsed) {
      log::error_in_file(g, name, "could not load input file");
      return std::nullopt;
    }
    log::debug(g, "loaded document: " + (parsed->doc_url ? locator::display_string(*parsed->doc_url) : name));
    // Must read the tree before new_document takes it by move below.
    const doctype::xmltype xt = doctype::sniff_xmltype(*parsed);
    log::debug(g, "sniffed doctype: " + std::string(doctype::xmltype_name(xt)));
    doc = dom::new_document(dt, xt, opts.doc_style_info,
                            std::make_shared<const css::page_size_info>(css::default_page_size_info()),
                            std::move(*parsed));
  }
  // Set before styling, so the document already carries the given base when style_document
  // receives it.
  if (opts.input_base) dom::set_document_base(doc, std::make_shared<const locator::locator>(*opts.input_base));
  const stage_clock::scope timed(stage_clock::stage::styling, true);
  auto styled = styledom::style_document(g, l, metadata, {}, opts.html_options, pdf_options, doc);
  fonts::font_request::add_font_face_rules(fonts, styled.doc_fonts);
  return styled;
}

css::color::colors merge_color_rules(const std::vector<styledom::styled_doc>& docs) {
  css::color::colors merged;
  for (const auto& d : docs)
    for (const auto& [name, rule] : d.doc_colors) merged.emplace(name, rule);  // the earlier document's rule stays
  return merged;
}

// Lets preparation load an embedded document by the same route as a job input, but with default
// input options. The hook holds its own copies of the metadata and PDF options, so it does not
// depend on the arguments' lifetime.
prepack::thing::embed_hooks iframe_hooks(const metadata::metadata& metadata, const metadata::pdf_options& pdf_options) {
  prepack::thing::embed_hooks hooks;
  hooks.load_document = [metadata, pdf_options](const prepack::thing::walk_env& env, const locator::locator& where) {
    return process_document(env.g, env.loader, env.fonts, metadata, env.pdf_options ? *env.pdf_options : pdf_options,
                            job::input_doc_with_defaults(where));
  };
  return hooks;
}

std::optional<pack_inputs_etc> load_and_prepare(const log::log& g, const loader::loader& l, const fonts::fonts& fonts,
                                                const job::job& j) {
  log::status(g, "Loading document...");
  // An empty list is refused here because front is called on the styled documents below.
  if (j.input_documents.empty()) {
    log::error(g, log::internal{}, "no input documents to process");
    return std::nullopt;
  }
  std::vector<styledom::styled_doc> styled;
  for (const auto& input : j.input_documents) {
    auto doc = process_document(g, l, fonts, j.metadata, j.pdf_options, input);
    if (!doc) {
      log::error(g, log::internal{}, "failed to load all input documents");
      return std::nullopt;
    }
    styled.push_back(std::move(*doc));
  }

  // These settings come from the first document; the later ones add only colour rules under new
  // names. The reference points into styled, which must not grow from here on.
  const styledom::styled_doc& first = styled.front();
  pack_inputs_etc out{};
  out.metadata = first.doc_metadata;
  out.html_options = first.doc_html_options;
  out.pdf_options = first.doc_pdf_options;
  out.host_js = first.doc_host_js;
  out.doc_style_info = dom::document_style_info(first.doc_doc);
  out.color_rules = merge_color_rules(styled);

  const stage_clock::scope timed(stage_clock::stage::preparation, true);
  typ_patch::load_patch(g, l);
  log::status(g, "Preparing document...");

  const prepack::thing::embed_hooks hooks = iframe_hooks(j.metadata, j.pdf_options);
  prepack::prepare_env env{g, l, fonts};
  env.html = out.html_options;
  // A pointer, so out.pdf_options must stay in place until prepare_documents returns; the
  // direction is written only afterwards.
  env.pdf_options = &out.pdf_options;
  env.host = out.host_js;
  env.hooks = &hooks;
  auto prepared = prepack::prepare_documents(env, styled, images::init_images(user_sheets(out.doc_style_info)));
  // Has to precede the moves below: it copies the trees and docs out of prepared, and the PDF
  // options as they were for the first preparation, before with_pdf_direction changes them.
  out.prepare_again = preparer(g, l, fonts, j, out, prepared);
  out.pdf_options = with_pdf_direction(prepared.documents, std::move(out.pdf_options));
  out.documents = std::move(prepared.documents);
  out.target_docs = std::move(prepared.docs);
  out.image_cache = std::move(prepared.image_cache);
  return out;
}

}  // namespace zelvar::engine
