/*
 * Chooses the annotation wrapped around each drawing from the marking flags, the run kind and the
 * state of its content item. Text runs and images follow the same path: a referenced item makes
 * the drawing marked content that carries the item along, and any other drawing falls through to
 * maybe_mark_artifact, which takes its annotation from artifact_annotation. The item's state is
 * only read here and nothing is kept between calls.
 */
#include "paint/artifacts.h"

#include "base/abort.h"
#include "base/utf8.h"

namespace zelvar::writepdf::page_content {

namespace ci = pdf::content_item;

gir::annotation artifact_annotation(artifact_type t) {
  switch (t) {
    case artifact_type::pagination: return gir::marked_artifact{"Pagination", std::nullopt};
    case artifact_type::pagination_header: return gir::marked_artifact{"Pagination", "Header"};
    case artifact_type::pagination_footer: return gir::marked_artifact{"Pagination", "Footer"};
    case artifact_type::layout: return gir::marked_artifact{"Layout", std::nullopt};
    case artifact_type::page: return gir::marked_artifact{"Page", std::nullopt};
    // An image the structure tree does not reference arrives here as background, and an
    // unreferenced normal text run as unknown.
    case artifact_type::unknown:
    case artifact_type::background: break;
  }
  return gir::marked_artifact{};
}

artifact_type margin_region_artifact(css::page::region r) {
  using R = css::page::region;
  switch (r) {
    case R::top_left_corner:
    case R::top_left:
    case R::top_center:
    case R::top_right:
    case R::top_right_corner: return artifact_type::pagination_header;
    case R::bottom_left_corner:
    case R::bottom_left:
    case R::bottom_center:
    case R::bottom_right:
    case R::bottom_right_corner: return artifact_type::pagination_footer;
    // Regions outside the top and bottom rows are still pagination, but get no subtype.
    default: return artifact_type::pagination;
  }
}

artifact_type run_artifact(run_kind k) {
  // The conditional binds looser than ||, so either kind gives layout; glue, for example, gives
  // unknown.
  return k == run_kind::hyphenate_chars || k == run_kind::leader ? artifact_type::layout : artifact_type::unknown;
}

gir::graphics_object maybe_mark_artifact(const marking& m, artifact_type t, gir::graphics_object g) {
  if (!m.mark_artifacts || gir::is_empty(g)) return g;
  return gir::annotated{std::move(g), artifact_annotation(t)};
}

gir::graphics_object mark_text_run(const marking& m, const ci::content_item& item, bool rtl, run_kind kind,
                                   char32_t code_point, const gir::graphics_object& text,
                                   const gir::graphics_object& secondary) {
  // Untagged output marks nothing: every word painted would otherwise pass
  // its drawing through three handles on the way out (inline content moves
  // a word without a second object out before it comes here).
  if (!m.mark_content && !m.mark_artifacts) return gir::append(text, secondary);
  gir::graphics_object drawn;
  bool marked = false;
  if (m.mark_content) {
    const ci::content_item_state st = ci::content_item_state_cell(item);
    if (std::holds_alternative<ci::content_item_finalised>(st))
      abort::abort("write_charsbox: content item already finalised");
    if (const auto* r = std::get_if<ci::content_item_referenced>(&st)) {
      // The right-to-left tag replaces the item's own tag, but the item itself still goes into the
      // marked content.
      pdf::marked_content_tag tag = rtl ? pdf::marked_content_tag{pdf::marked_content_tag_special{"ReversedChars"}} : r->tag;
      std::optional<std::string> actual;
      if (kind == run_kind::charlike_space || kind == run_kind::hyphenate_chars) {
        // The string must exist before append_encoded writes through the optional. A
        // charlike_space of U+00A0 gives the bytes C2 A0; a hyphen gives C2 AD whatever code_point
        // holds.
        actual.emplace();
        utf8::append_encoded(*actual, kind == run_kind::charlike_space ? code_point : U'\u00AD');
      }
      drawn = gir::annotated{text, gir::marked_content{std::move(tag), item, std::move(actual)}};
      marked = true;
    }
  }
  // Also reached with mark_content set, when the item is not referenced.
  if (!marked) drawn = maybe_mark_artifact(m, run_artifact(kind), text);
  // Wrapped apart from the text, so decorations stay outside its tag and replacement text.
  return gir::append(drawn, maybe_mark_artifact(m, artifact_type::layout, secondary));
}

gir::graphics_object maybe_mark_image_content_item(const marking& m, const ci::content_item& item,
                                                   const gir::graphics_object& g) {
  if (!m.mark_content) return g;
  const ci::content_item_state st = ci::content_item_state_cell(item);
  if (std::holds_alternative<ci::content_item_finalised>(st))
    abort::abort("maybe_mark_image_content_item: content item already finalised");
  if (const auto* r = std::get_if<ci::content_item_referenced>(&st))
    return gir::annotated{g, gir::marked_content{r->tag, item, std::nullopt}};
  return maybe_mark_artifact(m, artifact_type::background, g);
}

}  // namespace zelvar::writepdf::page_content
