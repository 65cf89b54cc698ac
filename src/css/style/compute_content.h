/*
 * Declares functions that each take the context and a specified value and return the computed one,
 * along with whatever else of the element they depend on. List functions call the item functions
 * declared beside them, as compute_content does with compute_content_item and compute_counters
 * with compute_counter_entry. The arguments set an order for callers: the font size comes before
 * content and backgrounds, the current colour before background images, and the PDF link type
 * before links and bookmark targets. compute_link also needs the parent's computed link.
 */
#pragma once
// Computing generated content, counters, strings, links, bookmarks, PDF
// annotation texts and background images. Most of it copies what the parser
// gave; computation turns attr() references into attribute text, URLs or
// fragment links, targets into locators, calc() into numbers and lengths,
// and gives gradients their computed lengths and colours.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "css/props/annot_props.h"
#include "css/props/bookmark_props.h"
#include "css/props/box.h"
#include "css/props/content.h"
#include "css/props/counter_props.h"
#include "css/props/link_props.h"
#include "css/props/pdf_props.h"
#include "css/props/structure_tree_props.h"
#include "css/props/tooltip_props.h"
#include "css/style/compute_vals.h"

namespace zelvar::css::style::compute_vals {

// The result may be a target without a locator, when a chain of fallbacks ends in one, so callers
// have to test which kind they got.
content::target compute_target(const context& ctx, const content::spec_target& s);
// A target that does not resolve makes target-counter() and target-content()
// the empty text.
content::text_content compute_text_content(const context& ctx, const content::spec_text_content& s);
// `font_size` is what font-relative lengths in a leader width are measured by.
content::content0 compute_content_item(const context& ctx, const content::spec_content0& s, double font_size);
// Targets in front of the content come back as nested fallbacks, in order and only those that
// resolved, with the computed content innermost.
content::content compute_content(const context& ctx, const content::spec_content& s, double font_size);

// counter-reset and counter-increment.
counter_props::counter_reset_or_increment compute_counters(const context& ctx,
                                                           const counter_props::spec_counter_reset_or_increment& s);
// The value for a single counter, taken from a number, a calc() or an integer attribute. Negative
// results are kept.
std::int64_t compute_counter_entry(const context& ctx, const counter_props::spec_counter_reset_or_increment_value& s);

// Entries keep their order, repeated names included.
content::string_set compute_string_set(const context& ctx, const content::spec_string_set& s);
// Copies the string's name and computes its pieces; compute_string_set calls it for each entry.
std::pair<std::string, std::vector<content::text_content>> compute_string_set_entry(
    const context& ctx, const std::pair<std::string, std::vector<content::spec_text_content>>& s);
// Contents whose pieces all come out empty remain contents, where compute_tooltip would give none.
bookmark_props::bookmark_label compute_bookmark_label(const context& ctx, const bookmark_props::spec_bookmark_label& s);
// none when no item is anything but an empty text.
tooltip_props::zelvar_tooltip compute_tooltip(const context& ctx, const tooltip_props::spec_zelvar_tooltip& s);
// Expects computed items. An item of any kind other than text counts as nonempty; an empty list
// gives false.
bool has_nonempty_item(const std::vector<content::text_content>& items);

// Text from an attribute becomes a string destination as it stands, without being read for
// keywords.
dest_props::zelvar_pdf_destination compute_pdf_destination(const context& ctx,
                                                           const dest_props::spec_zelvar_pdf_destination& s);
// Only an attr() of type string supplies text; one of another type is passed over for its
// fallback. Alt text and the annotation strings follow the same rule.
structure_tree_props::zelvar_expansion_text compute_expansion_text(
    const context& ctx, const structure_tree_props::spec_zelvar_expansion_text& s);
structure_tree_props::zelvar_alt_text compute_alt_text(const context& ctx,
                                                       const structure_tree_props::spec_zelvar_alt_text& s);
// Holds the rules for the title, the author and both dates, whose functions forward to it.
annot_props::zelvar_pdf_annotation_string compute_annotation_string(
    const context& ctx, const annot_props::spec_zelvar_pdf_annotation_string& s);
annot_props::zelvar_pdf_annotation_string compute_annotation_title(
    const context& ctx, const annot_props::spec_zelvar_pdf_annotation_string& s);
annot_props::zelvar_pdf_annotation_string compute_annotation_author(
    const context& ctx, const annot_props::spec_zelvar_pdf_annotation_string& s);
annot_props::zelvar_pdf_annotation_string compute_annotation_createdate(
    const context& ctx, const annot_props::spec_zelvar_pdf_annotation_string& s);
annot_props::zelvar_pdf_annotation_string compute_annotation_modifydate(
    const context& ctx, const annot_props::spec_zelvar_pdf_annotation_string& s);
// Gives one string for each item written, empty ones included.
annot_props::zelvar_pdf_annotation_contents compute_annotation_contents(
    const context& ctx, const annot_props::spec_zelvar_pdf_annotation_contents& s);
// Gives the literal text, or the text of the first string attribute found along the fallbacks.
std::string compute_annotation_content_item(const context& ctx,
                                            const annot_props::spec_zelvar_pdf_annotation_content0& s);

// Links do not nest: inside a link the parent's link wins.
link_props::link_type compute_link(const context& ctx, const link_props::spec_link_type& s,
                                   const link_props::link_type& parent_link,
                                   const link_props::zelvar_pdf_link_type& pdf_link_type);
// Takes no parent link: a bookmark target is worked out from the element's own value alone.
bookmark_props::bookmark_target compute_bookmark_target(const context& ctx,
                                                        const bookmark_props::spec_bookmark_target& s,
                                                        const link_props::zelvar_pdf_link_type& pdf_link_type);

// `current` is what currentcolor means in gradient stops, so the element's colour has to be
// computed before its background images.
box::background_image0 compute_background_image(const context& ctx, const box::spec_background_image0& s,
                                                double font_size, const color::color& current);
// One result for each layer, in order, all computed with the same font size and current colour.
box::background_image compute_background_images(const context& ctx, const box::spec_background_image& s,
                                                 double font_size, const color::color& current);
// The list keeps its own length, whatever the number of images.
box::background_size compute_background_sizes(const context& ctx, const box::spec_background_size& s,
                                              double font_size);
box::background_position compute_background_positions(const context& ctx, const box::spec_background_position& s,
                                                      double font_size);

}  // namespace zelvar::css::style::compute_vals
