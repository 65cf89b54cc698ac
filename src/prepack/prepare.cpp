/*
 * Prepares documents one after another: the canvas style is settled on the root and body, the tree
 * is walked into things, the things become blocks, and the blocks are split into page sections.
 * Both entry points share this path and pass one carried state through it, so a later document
 * starts with the images and formula tables of the earlier ones. They differ in where the table of
 * documents comes from and in whether page rule targets are resolved.
 */
#include "prepack/prepare.h"

#include "base/abort.h"
#include "css/style/derived.h"
#include "prepack/break_secs.h"

namespace zelvar::prepack {

namespace {

// A colour that is not transparent is enough. Otherwise the image list decides, where a single
// `none` counts the same as an empty list.
bool has_background(const css::style::style& s) {
  if (!css::color::is_transparent(css::style::background_color(s))) return true;
  const auto& images = css::style::background_image(s);
  return !(images.empty() || (images.size() == 1 && std::holds_alternative<css::box::image_none>(images.front())));
}

// Stores on the element a copy of its style with the propagation flag as
// given, when it differs.
void set_propagation_flag(const dom::element_ref& e, bool flag) {
  const css::style::style_ptr s = dom::element_style(e);
  if (!s || s->background->used_background_is_initial == flag) return;
  // Both the background group and the style around it are copied, so handles taken earlier keep
  // the old flag. document_style depends on this and reads an element's style again after changing
  // it.
  auto bg = std::make_shared<css::box::background>(*s->background);
  bg->used_background_is_initial = flag;
  auto copy = std::make_shared<css::style::style>(*s);
  copy->background = css::style::group<css::box::background>(std::move(bg));
  dom::set_element_style(e, css::style::compute_vals::canonical_style(std::move(copy)));
}

// State handed from document to document by reference; prepare_one moves it into the walk and back
// out.
struct carried {
  images::images image_cache;
  opaque<mathml::op_table::op_table> op_table{};
  opaque<mathml::special_glyphs::mglyphs> mglyphs{};
  bool math_loaded = false;
};

pack_document prepare_one(const prepare_env& env, const doc_env::doc_env& docs, const dom::document_ref& doc,
                          css::page::pages pages, carried& carry) {
  const dom::maybe_element root = dom::maybe_document_element(doc);
  if (!root) throw abort::program_error("document is missing root element");
  // Runs before the walk, so the flag is already settled on the stored styles when the elements
  // are visited.
  const css::style::style_ptr canvas = document_style(root);

  const auto url = dom::document_url(doc);
  thing::embedding embedded(env.hooks, env.embedders, url ? resource::locator::url_string(*url) : std::string(),
                             carry.math_loaded);
  thing::walk_env walk{env.g, env.loader, env.fonts, docs, env.html.iframes, env.pdf_options, env.host, &embedded};
  thing::walk_values values;
  values.image_cache = std::move(carry.image_cache);
  values.op_table = std::move(carry.op_table);
  values.mglyphs = std::move(carry.mglyphs);
  // Every top-level node is offered, not only the root element.
  values = thing::children_to_things(walk, false, dom::first_child_of_parent(doc), std::move(values));
  // Without moving these back, the next document would start with the emptied members left by the
  // moves above.
  carry.image_cache = std::move(values.image_cache);
  carry.op_table = std::move(values.op_table);
  carry.mglyphs = std::move(values.mglyphs);

  // The top level is built under the initial style, not the canvas style, which travels separately
  // in the result.
  const auto blocks = thing::things_to_blocks(env.g, env.loader, true, css::style::initial_style(), values.things);
  return pack_document{doc, std::move(pages), break_::blocks_to_page_secs(blocks), canvas,
                       std::move(values.static_flows)};
}

}  // namespace

css::style::style_ptr document_style(const dom::element_ref& root) {
  // Clearing comes before the style is read, so the canvas handle below refers to a style without
  // the flag.
  set_propagation_flag(root, false);
  css::style::style_ptr canvas = dom::element_style(root);
  if (!canvas) throw abort::program_error("document_style: root element without a computed style");
  dom::element_ref propagated = root;
  if (dom::element_name(root) == xmlname::xmlname_html_html) {
    for (dom::maybe_element c = dom::first_element_child(root); c; c = dom::next_element_sibling(c)) {
      // Just the first body child of an html root matters: the loop ends after it, whether or not
      // it has a style.
      if (dom::element_name(c) != xmlname::xmlname_html_body) continue;
      set_propagation_flag(c, false);
      const css::style::style_ptr body = dom::element_style(c);
      if (!body) break;
      // The body's whole style becomes the canvas when the root paints nothing. With a red root
      // and a right-to-left body, the canvas instead stays the root's style, red, but takes the
      // body's direction and writing mode.
      if (!has_background(*canvas)) {
        canvas = body;
        propagated = c;
      } else {
        canvas = css::style::set_writing_mode(css::style::set_direction(canvas, css::style::direction(*body)),
                                              css::style::writing_mode(*body));
      }
      break;
    }
  }
  // Comes last, because the element gets a new style while `canvas` keeps the unflagged one. If
  // neither root nor body has a background, no flag is set.
  if (has_background(*dom::element_style(propagated))) set_propagation_flag(propagated, true);
  return canvas;
}

prepared prepare_documents(const prepare_env& env, const std::vector<styledom::styled_doc>& docs,
                           images::images cache) {
  prepared out{{}, {}, {}};
  // Every document enters the table before the first is prepared, so an early one can refer to one
  // that comes later.
  for (const auto& d : docs) out.docs = doc_env::add_document(env.loader, d.doc_doc, std::move(out.docs));
  carried carry{std::move(cache)};
  for (const auto& d : docs) {
    out.documents.push_back(prepare_one(env, out.docs, d.doc_doc, d.doc_pages, carry));
    // After the walk, so that the document's own elements are all in place.
    out.documents.back().pack_doc_pages =
        resolve_page_rule_targets(env.loader, out.docs, std::move(out.documents.back().pack_doc_pages));
  }
  out.image_cache = std::move(carry.image_cache);
  return out;
}

std::pair<pack_documents, images::images> prepare_documents_again(
    const prepare_env& env, const doc_env::doc_env& docs,
    const std::vector<std::pair<dom::document_ref, css::page::pages>>& trees, images::images cache) {
  pack_documents out;
  carried carry{std::move(cache)};
  // The trees are prepared against the caller's table, which is not extended with them.
  for (const auto& [doc, pages] : trees) out.push_back(prepare_one(env, docs, doc, pages, carry));
  return {std::move(out), std::move(carry.image_cache)};
}

}  // namespace zelvar::prepack
