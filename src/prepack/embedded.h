#pragma once
// Content that another stage draws: inline SVG, MathML formulas, embedded
// documents (iframes) and canvas drawings. Box preparation sits below the
// SVG, MathML and engine libraries, so it reaches them through one table of
// hooks that the engine fills; tests fill fakes. A hook left empty gives a
// placeholder, never a crash or silently lost text, with one warning per
// document naming the document:
//   - inline SVG: an image wrapper holding an empty drawing;
//   - a formula: its children converted as ordinary content, so its text shows;
//   - an iframe: the empty failed-iframe block.
// A canvas converts as an ordinary element (its fallback shows) until
// scripts draw into it.
//
// Embedded documents are guarded against embedding each other without end:
// a document already on the chain of its embedders, or a chain deeper than
// `max_iframe_depth`, is refused with a warning naming its URL.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "image/images.h"
#include "prepack/thing.h"
#include "resource/locator.h"

namespace zelvar::prepack::thing {

inline constexpr std::size_t max_iframe_depth = 8;

inline constexpr std::string_view svg_placeholder_warning = "inline SVG not drawn: SVG is not built yet";
inline constexpr std::string_view math_placeholder_warning = "MathML shown as text: MathML is not built yet";
inline constexpr std::string_view iframe_placeholder_warning =
    "iframe not loaded: embedded documents are not built yet";

// A laid-out formula: its advance width, its height above and depth below
// the baseline (points), and its drawing items, which only the drawing
// stage reads.
struct formula {
  double width = 0;
  double ascent = 0;
  double descent = 0;
  std::shared_ptr<const void> items{};
};

// The frame of a formula's drawing: a viewbox in points over a viewport
// and an intrinsic size in CSS pixels.
struct formula_frame {
  double viewbox_width = 0, viewbox_height = 0;   // points, origin (0, 0)
  double viewport_width = 0, viewport_height = 0;  // CSS pixels
  double aspect_ratio = 0;                         // width over height, 0 for no height
  friend bool operator==(const formula_frame&, const formula_frame&) = default;
};
formula_frame frame_of(const formula& f);

struct math_tables {
  opaque<mathml::op_table::op_table> op_table{};
  opaque<mathml::special_glyphs::mglyphs> mglyphs{};
};

// Calls `f` on every element below `top` in document order, with a loop, so
// no depth of the tree costs the thread's stack.
void for_each_descendant(const dom::element_ref& top, const std::function<void(const dom::element_ref&)>& f);

// The elements below one that is not walked still get their counter scopes
// (the innermost empty scopes dropped), so target counters can point at them.
void set_subtree_counter_scopes(const dom::element_ref& top, const counter_scopes& scopes);

// Where a standalone SVG document's root drawing comes from: its locator,
// and the location the image cache files it under, so that the document
// and an image naming the same file share one entry. An `svg` element
// inside another document has none.
struct svg_location {
  resource::locator::locator locator;
  images::image_canon_location canonical;
};
std::optional<svg_location> svg_root_location(const resource::loader::loader& l, const dom::element_ref& svg);

struct embed_hooks {
  // Registers an inline `svg` element with the image cache for parsing on
  // first use; gives the drawing record with the element's sizing.
  std::function<std::pair<opaque<images::svg_image_info>, images::images>(
      const walk_env&, const dom::element_ref&, const std::optional<svg_location>&, images::images)>
      inline_svg;
  // Reads the operator dictionary and the stretchy-glyph table; called once
  // per job, when the first formula needs them.
  std::function<math_tables(const walk_env&)> load_math_tables;
  // Lays a formula out; nothing when it cannot be laid out.
  std::function<std::optional<formula>(const walk_env&, const dom::element_ref&, const math_tables&)> layout_formula;
  // The drawing record of a laid-out formula in its frame.
  std::function<opaque<images::svg_image_info>(const formula&, const formula_frame&)> formula_drawing;
  // Loads and styles the document an iframe points at; nothing when it
  // cannot be loaded (the loader has said why).
  std::function<std::optional<styledom::styled_doc>(const walk_env&, const resource::locator::locator&)>
      load_document;
};

// One document's view of the hooks: which placeholders it has warned of,
// and the chain of documents embedding it.
class embedding {
 public:
  // `math_loaded` is the run's record of whether the formula tables have
  // been read, shared by its documents, so that a failed read is not
  // retried for every formula.
  embedding(const embed_hooks* hooks, std::vector<std::string> embedders, std::string document_url,
            bool& math_loaded)
      : hooks_(hooks), embedders_(std::move(embedders)), url_(std::move(document_url)), math_loaded_(math_loaded) {}
  bool& math_loaded() { return math_loaded_; }
  const embed_hooks* hooks() const { return hooks_; }
  // The embedders of a document this one embeds: this one's, then this one.
  std::vector<std::string> chain_below() const;
  const std::vector<std::string>& embedders() const { return embedders_; }
  const std::string& document_url() const { return url_; }
  // Logs the placeholder warning the first time this document needs it.
  void warn_once(const log::log& g, std::string_view warning);

 private:
  const embed_hooks* hooks_;
  std::vector<std::string> embedders_;
  std::string url_;
  bool& math_loaded_;
  std::vector<std::string_view> warned_;
};

// The things of an element whose content is drawn by another stage, or
// nothing when the element's children are to be walked as usual (no such
// element, or a formula with no formula layout). `values` supplies and
// receives the image cache and the formula tables.
std::optional<std::vector<thing>> embedded_things(const walk_env& env, const dom::element_ref& e,
                                                  walk_values& values);

// The block of an embedded document: its only block with the iframe's
// anonymous box style, else the empty failed-iframe block.
prepack::block failed_iframe_block(const dom::element_ref& iframe);

// Where a canvas draws an image: the whole image's box (x, y, width,
// height) after mapping the source rectangle onto the destination, and the
// destination as clip when clipping; nothing when there is nothing to draw.
struct image_rect {
  double x = 0, y = 0, width = 0, height = 0;
  std::optional<std::array<double, 4>> clip{};  // x, y, width, height
  friend bool operator==(const image_rect&, const image_rect&) = default;
};
struct source_rect {
  double x = 0, y = 0, width = 0, height = 0;
};
std::optional<image_rect> image_rect_of(const std::optional<source_rect>& source, std::optional<double> dest_width,
                                        std::optional<double> dest_height, bool clip, double origin_x,
                                        double origin_y, double image_width, double image_height, double dest_x,
                                        double dest_y);

// Where canvas text starts: x moved by the alignment (in the element's
// direction) and y by the baseline, from the text's width and the font's
// ascent and descent.
enum class canvas_text_align : std::uint8_t { start, end, left, right, center };
enum class canvas_text_baseline : std::uint8_t { top, hanging, middle, alphabetic, ideographic, bottom };
std::pair<double, double> canvas_text_origin(double x, double y, double width, bool rtl, canvas_text_align align,
                                             canvas_text_baseline baseline, double ascent, double descent);

}  // namespace zelvar::prepack::thing
